// The two symbol questions that are one radio group each: "New Symbol
// Source" (modify the current symbol in the symbol editor, make a new one
// with the wizard, or take one from a library) and "Replace On Drawing"
// (the selected items only, or every item using the same symbol). The
// choice is the zero-based index of the chosen button, 0 at start.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;

namespace schematic {

class CSymbolChoiceDlg : public QDialog {
public:
    // 1 for OK, 2 for Cancel.
    int DoModal();
    int Choice() const { return m_choice; }
    void SetChoice(int choice);
    void accept() override;

protected:
    // The buttons are named firstId, firstId + 1, ...
    CSymbolChoiceDlg(const std::string& caption, int firstId, const std::vector<std::string>& texts, QWidget* parent);

private:
    QButtonGroup* m_group = nullptr;
    int m_choice = 0;
};

class CNewSymbolSourceDlg : public CSymbolChoiceDlg {
public:
    static constexpr int kFirstButton = 1599;
    enum Choice : int { kModifyCurrent = 0, kWizard = 1, kFromLibrary = 2 };
    explicit CNewSymbolSourceDlg(QWidget* parent = nullptr);
};

class CReplaceOnDrawingDlg : public CSymbolChoiceDlg {
public:
    static constexpr int kFirstButton = 1438;
    enum Choice : int { kSelectedItems = 0, kAllItems = 1 };
    explicit CReplaceOnDrawingDlg(QWidget* parent = nullptr);
};

} // namespace schematic
