// The "Subdrawings" window over the rules of subdrawing_browser.h: the
// current folder above a list of folders and subdrawings ("Files",
// "Subdrawings"), the "Open"/"Place" button, "Directory ^", Cancel and Help.
// It ends with kPlace once a subdrawing was chosen; DrawingPath and
// SubdrawingName then say which.
#pragma once

#include "schematic/dialogs/subdrawing_browser.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace schematic {

class CSubdrawingBrowserDlg : public QDialog {
public:
    static constexpr int kList = 1589, kFolder = 1336, kOpen = 1583, kUp = 1586, kCancel = 2, kHelp = 57670;
    // The result when a subdrawing was chosen.
    static constexpr int kPlace = 1583;

    // Lists the start folder (the places when it cannot be listed).
    CSubdrawingBrowserDlg(const std::string& startFolder, std::vector<std::string> places, QWidget* parent = nullptr);

    // Help is greyed until a handler is set.
    void SetHelpHandler(std::function<void()> handler);
    // The list's selected row, none when nothing is selected.
    std::optional<std::size_t> SelectedRow() const;
    // The button and a double click on a row.
    void OnOpen();

    const std::string& DrawingPath() const { return m_rules.DrawingPath(); }
    const std::string& SubdrawingName() const { return m_rules.SubdrawingName(); }

private:
    void Fill();
    void OnSelectionChanged();

    SubdrawingBrowser m_rules;
    std::function<void()> m_help;
    QLineEdit* m_folder;
    QTreeWidget* m_list;
    QPushButton* m_open;
    QPushButton* m_helpButton;
};

} // namespace schematic
