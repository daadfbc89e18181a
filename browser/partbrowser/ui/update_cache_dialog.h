// The "Update Cache" window over UpdateCacheModel, and the one-line "Enter
// Data" and "Enter Expression" dialogs of the part property pages.
#pragma once

#include "browser/partbrowser/update_cache.h"

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QRadioButton;

namespace korvalen {
class CSortedListBox;
}

namespace browser {

class CUpdateCacheDlg : public QDialog {
public:
    CUpdateCacheDlg(UpdateCacheModel& model, UpdateCacheMemory& memory, QWidget* parent = nullptr);

    void accept() override; // Apply

    korvalen::CSortedListBox* changedList() const noexcept { return changed_; }
    korvalen::CSortedListBox* notInDatabaseList() const noexcept { return notInDatabase_; }
    korvalen::CSortedListBox* unchangedList() const noexcept { return unchanged_; }
    // Help (57670) calls this when set.
    std::function<void()> onHelp;

private:
    UpdateCacheModel& model_;
    UpdateCacheMemory& memory_;
    korvalen::CSortedListBox* changed_ = nullptr;
    korvalen::CSortedListBox* notInDatabase_ = nullptr;
    korvalen::CSortedListBox* unchanged_ = nullptr;
    QRadioButton* always_ = nullptr;
};

// "Enter Data" (label "Data") or "Enter Expression" (label "Expression
// Only:"): one text in edit 1028, wholly selected when the dialog opens.
class CEnterTextDlg : public QDialog {
public:
    enum class Kind { Data, Expression };
    CEnterTextDlg(Kind kind, const std::string& text, QWidget* parent = nullptr);
    std::string text() const;

private:
    QLineEdit* edit_ = nullptr;
};

} // namespace browser
