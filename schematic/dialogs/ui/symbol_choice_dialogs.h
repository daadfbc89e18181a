// The two symbol questions that are one radio group each: "New Symbol
// Source" (modify the current symbol in the symbol editor, make a new one
// with the wizard, or take one from a library) and "Replace On Drawing"
// (the selected items only, or every item using the same symbol). The
// choice is the zero-based index of the chosen button, 0 at start. Help
// calls onHelp with the dialog's help context; it is greyed without one.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QPushButton;

namespace schematic {

class CSymbolChoiceDlg : public QDialog {
public:
    // 1 for OK, 2 for Cancel.
    int DoModal();
    int Choice() const { return m_choice; }
    void SetChoice(int choice);
    void accept() override;

    static constexpr int kHelpButton = 57670;
    std::function<void(std::int32_t helpContext)> onHelp;

protected:
    // The buttons are named firstId, firstId + 1, ...; helpContext is the
    // help topic of the dialog's resource.
    CSymbolChoiceDlg(const std::string& caption, int firstId, const std::vector<std::string>& texts,
                     std::int32_t helpContext, QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    QButtonGroup* m_group = nullptr;
    QPushButton* m_help = nullptr;
    std::function<void()> m_helpPressed;
    int m_choice = 0;
};

// A dialog's help context: its resource id above the base of the dialogs' topics.
inline constexpr std::int32_t kDialogHelpContextBase = 0x20000;

class CNewSymbolSourceDlg : public CSymbolChoiceDlg {
public:
    static constexpr int kFirstButton = 1599;
    static constexpr std::int32_t kHelpContext = kDialogHelpContextBase + 246;
    enum Choice : int { kModifyCurrent = 0, kWizard = 1, kFromLibrary = 2 };
    explicit CNewSymbolSourceDlg(QWidget* parent = nullptr);
};

class CReplaceOnDrawingDlg : public CSymbolChoiceDlg {
public:
    static constexpr int kFirstButton = 1438;
    static constexpr std::int32_t kHelpContext = kDialogHelpContextBase + 206;
    enum Choice : int { kSelectedItems = 0, kAllItems = 1 };
    explicit CReplaceOnDrawingDlg(QWidget* parent = nullptr);
};

} // namespace schematic
