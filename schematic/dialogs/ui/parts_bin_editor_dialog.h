// CPartsBinEditor: "Parts Bin Editor", the window over PartsBinEditorModel
// (parts_bin_editor.h): the bin's tabs, the parts of the chosen tab and the
// part the part browser shows. CTabNameDlg: "Enter New Name", the name of a
// new or renamed tab.
#pragma once

#include "schematic/dialogs/parts_bin_editor.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace schematic {

class CTabNameDlg : public QDialog {
public:
    static constexpr int kPrompt = 1690, kName = 1691;
    CTabNameDlg(const std::string& prompt, const std::string& name, QWidget* parent = nullptr);
    std::string Name() const;
    QLineEdit* NameField() const { return m_name; }

private:
    QLineEdit* m_name = nullptr;
};

class CPartsBinEditor : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    // Control ids, as the editor's controls are named.
    static constexpr int kTabList = 1675, kRenameTab = 1686, kDeleteTab = 1682, kAddTab = 1678;
    static constexpr int kPartList = 1679, kPartDescription = 1680, kDeletePart = 1681, kEditDescription = 1683;
    static constexpr int kBrowserName = 1685, kBrowserDescription = 1684, kBrowserType = 1687;
    static constexpr int kBrowserSubType = 1688, kAddToTab = 1689;

    // folder: the bin's folder (native), where OK writes the tabs.
    CPartsBinEditor(PartsBinEditorModel model, std::string folder, QWidget* parent = nullptr);

    // Asks for a tab's name: the prompt and the name to start from; nothing
    // when cancelled. The default runs CTabNameDlg.
    using TabNamePrompt = std::function<std::optional<std::string>(const std::string&, const std::string&)>;
    void SetTabNamePrompt(TabNamePrompt prompt) { m_askName = std::move(prompt); }

    // The part browser shows another part while the editor is open.
    void SetBrowserPart(BrowserPart part);
    // Placed beside the part browser's window (screen coordinates).
    void PositionNear(const platform::Rect32& browserWindow);
    int DoModal();
    // The part browser closes the editor: asks about unsaved changes and
    // ends as OK or Cancel.
    void CloseFromBrowser();
    // The tab to show after OK; empty when the tab list was empty.
    const std::string& ChosenTab() const { return m_chosenTab; }
    const PartsBinEditorModel& Model() const { return m_model; }

    void OnRenameTab();
    void OnDeleteTab();
    void OnAddTab();
    void OnDeletePart();
    void OnEditDescription();
    void OnAddToTab();
    void accept() override;

    QWidget* Control(int id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillTabCombo();
    void FillPartCombo();
    void ShowBrowserPart();
    void FinishDescription();
    std::optional<std::string> AskName(const std::string& prompt, const std::string& name);

    PartsBinEditorModel m_model;
    std::string m_folder;
    std::string m_chosenTab;
    TabNamePrompt m_askName;
    QComboBox* m_tabs = nullptr;
    QComboBox* m_parts = nullptr;
    QLineEdit* m_description = nullptr;
    QPushButton* m_editDescription = nullptr;
    QLineEdit* m_browserFields[4] = {};
};

} // namespace schematic
