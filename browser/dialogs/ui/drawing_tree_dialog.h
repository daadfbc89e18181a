// The modeless "Drawing Tree" window over DrawingTreeNavigator: the
// project's drawing instances as a tree; choosing an item navigates to the
// instance, the "View" buttons choose how, "Refresh" rebuilds the tree, OK
// keeps the view and hides the window, Escape hides it.
#pragma once

#include "browser/dialogs/drawing_tree.h"

#include <QDialog>

class QRadioButton;
class QTreeWidget;

namespace browser {

class CDrawingTreeDlg : public QDialog {
public:
    static constexpr int kTree = 1292;
    static constexpr int kCircuit = 1293;
    static constexpr int kPart = 1294;
    static constexpr int kRefresh = 1035;
    static constexpr int kOk = 1;

    CDrawingTreeDlg(CBrowserApp& app, DrawingTreeMemory& memory, QWidget* parent = nullptr);
    // Rebuilds the tree and fills the items; true when a tree is shown.
    bool Refresh();
    const DrawingTreeNavigator& navigator() const { return navigator_; }

    void accept() override;
    void reject() override;

private:
    void FillItems();
    void ViewChosen();

    DrawingTreeNavigator navigator_;
    QTreeWidget* tree_;
    QRadioButton* part_;
    QRadioButton* circuit_;
};

} // namespace browser
