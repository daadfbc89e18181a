// The dialogs on a set-up's configuration list: the configuration manager,
// the New and Rename Configuration dialogs and View All Controls.
#pragma once

#include "setup/sim_setup.h"
#include "setup/ui/dialog_support.h"

#include <functional>

class QComboBox;
class QListWidget;
class QPlainTextEdit;

namespace setup {

// Sorts names as the sorted list and combo boxes do (without regard to
// case) and gives the position where a name goes.
int SortedInsertPosition(const std::vector<std::string>& sorted, const std::string& name);
// The first entry that begins with prefix without regard to case; -1 when
// none does (the prefix search of the list and combo boxes).
int FindPrefix(const std::vector<std::string>& entries, const std::string& prefix);
// The first entry equal to name without regard to case; -1 when none is.
int FindExactNoCase(const std::vector<std::string>& entries, const std::string& name);
// Goes through the configurations of a set-up, after an optional first entry
// standing for none (config null), and tells insert the position at which
// each goes among those before it in the sorted order; returns the names in
// that order. The list and combo boxes are filled this way.
using SortedInsert = std::function<void(int at, const std::string& name, CConfiguration* config)>;
std::vector<std::string> InsertConfigurationsSorted(CSimSetupDlg& setup, const char* noneEntry,
                                                    const SortedInsert& insert);

class CNewConfigDlg : public IdDialog {
public:
    static constexpr int kResource = 163;
    static constexpr int kName = 1019, kBase = 1022;

    CNewConfigDlg(CSimSetupDlg& setup, std::string name, QWidget* parent = nullptr);
    void InitDialog();
    int RunModal();
    void OnOK();

    std::string name;
    CConfiguration* base = nullptr;

private:
    CSimSetupDlg& setup_;
    QComboBox* combo_ = nullptr;
    std::vector<CConfiguration*> entries_; // by combo position; nullptr for "New -Empty-"
};

class CRenameConfigDlg : public IdDialog {
public:
    static constexpr int kResource = 196;
    static constexpr int kNewName = 1020, kConfig = 1022;

    CRenameConfigDlg(CSimSetupDlg& setup, CConfiguration* config, QWidget* parent = nullptr);
    void InitDialog();
    int RunModal();
    void OnOK();

    // The configuration to rename: after OK the one chosen in the combo box.
    CConfiguration* config;
    std::string newName;

private:
    CSimSetupDlg& setup_;
    QComboBox* combo_ = nullptr;
    std::vector<CConfiguration*> entries_;
};

class CConfigManagerDlg : public IdDialog {
public:
    static constexpr int kResource = 146;
    static constexpr int kList = 1051, kDescription = 1019, kNew = 1047, kRename = 1255, kDelete = 1049;

    CConfigManagerDlg(CSimSetupDlg& setup, CConfiguration* selected, QWidget* parent = nullptr);
    void InitDialog();
    int RunModal();

    void OnSelectionChange();
    void OnDescriptionDone();
    void OnNew();
    void OnRename();
    void OnDelete();

    CConfiguration* selected;
    bool deleted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::string> Entries() const;
    void SelectPrefix(const std::string& name);
    void ShowDescription();

    CSimSetupDlg& setup_;
    QListWidget* list_ = nullptr;
};

class CViewAllControlsDlg : public IdDialog {
public:
    static constexpr int kResource = 166;
    static constexpr int kText = 1073;
    static constexpr const char* kUserHeader = "* User statements:\r\n";
    static constexpr const char* kDialogHeader = "* Control statements entered using dialogs:\r\n";

    CViewAllControlsDlg(std::string userText, std::string dialogText, QWidget* parent = nullptr);
    // The whole text shown, with its "\r\n" line ends.
    std::string Text() const;
    int RunModal();

private:
    std::string userText_;
    std::string dialogText_;
};

} // namespace setup
