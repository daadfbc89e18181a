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

} // namespace browser
