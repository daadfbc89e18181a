// The Edit Library window: one library's parts, their "*SRC=" fields and
// "*SYM=" symbol in two tabs, the part's listing, Apply, Save (also Escape
// and the close box, which do not close it) and Done, over LibraryEditRules.
#pragma once

#include "dbbuilder/library_edit_rules.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace dbbuilder {

class EditLibraryDialog : public QDialog {
public:
    // The rules must be open (LibraryEditRules::Open).
    EditLibraryDialog(LibraryEditRules& rules, QWidget* parent = nullptr);

    // The fields as the edits show them.
    PartFields ShownFields() const;
    void SetShownFields(const PartFields& fields);

    // The controls, for the tests.
    QTreeWidget* partsList() const noexcept { return parts_; }
    QListWidget* listing() const noexcept { return listing_; }
    QPushButton* applyButton() const noexcept { return apply_; }
    QPushButton* saveButton() const noexcept { return save_; }
    QPushButton* doneButton() const noexcept { return done_; }

    void reject() override; // Escape saves and stays

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillParts();
    void ShowCurrent();
    void OnSelectionChanged();
    void OnApply();
    void OnSave();
    void OnDone();

    LibraryEditRules& rules_;
    QTreeWidget* parts_ = nullptr;
    QListWidget* listing_ = nullptr;
    std::array<QLineEdit*, 6> edits_{};
    QPushButton* apply_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* done_ = nullptr;
};

} // namespace dbbuilder
