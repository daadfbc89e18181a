#pragma once
// CFindDlg: "Find". The top-level parts and the nodes of the current
// configuration (find_lists.h); choosing a part shows and selects it,
// choosing a node selects what carries it on every page, and "Next Page"
// steps through the pages that hold it.

#include "schematic/dialogs/find_lists.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace korvalen {
class CSortedListBox;
}

namespace schematic {

class CFindDlg : public QDialog {
public:
    static constexpr int IDOK = 1;
    static constexpr int kPartList = 1612, kNodeList = 1613, kNextPage = 1615, kPartCount = 1719;

    // refDesOf: a part's designator; showPage: brings up a window on a page.
    CFindDlg(CDravDrawing& drawing, const std::function<std::string(std::int32_t)>& refDesOf,
             std::function<void(CDravPage& page)> showPage, QWidget* parent = nullptr);
    int DoModal();

    const std::vector<CDravPage*>& NodePages() const { return m_nodePages; }
    void OnPartSelected(int row);
    void OnNodeSelected(int row);
    void OnNextPage();

private:
    CDravDrawing& m_drawing;
    std::function<void(CDravPage&)> m_showPage;
    std::vector<FoundPart> m_parts;
    std::vector<FoundNode> m_nodes;
    std::vector<CDravPage*> m_nodePages;
    korvalen::CSortedListBox* m_partList;
    korvalen::CSortedListBox* m_nodeList;
    QPushButton* m_nextPage;
    QLineEdit* m_count;
};

} // namespace schematic
