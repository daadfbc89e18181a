// The page view's hooks of the renumbering window (the drawing's "Manual..."
// and "Automatic" commands and the clicks handed to an open window) and of
// the "Operating Point" window.
#include "view_window_fixture.h"

#include "schematic/dialogs/ui/op_window_dialog.h"
#include "schematic/model/labels.h"
#include "testsupport/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace schematic {
namespace {

// A shell that keeps one renumbering window as a flag and records clicks.
class RecordingShell : public EditorShell {
public:
    using EditorShell::EditorShell;
    // Stands in for opening and closing a real window: each call flips the flag, so a second call
    // undoes the first.
    void ToggleRefDesWindow(CDravDrawing&) override { open = !open; }
    bool RefDesWindowOpen(const CDravDrawing&) const override { return open; }
    // Answers true for every item. The list keeps plain pointers for comparison and does not own
    // the items.
    bool AssignRefDesOnClick(CDravDrawing&, CDravDrwgItem& item, CDravPage&) override
    {
        clicked.push_back(&item);
        return true;
    }
    void RenumberRefDesByLocation(CDravDrawing&) override { ++renumbered; }
    bool open = false;
    int renumbered = 0;
    std::vector<CDravDrwgItem*> clicked;
};

struct RefDesView : test::RecordedViewWindow {
    RefDesView() : shell(app)
    {
        app.SetShell(&shell);
        NewDrawing();
        Show();
    }
    // The shell is a member here and so is destroyed before the base's members. The view and the
    // drawing have to go first, while the shell still exists, and the app must then drop its
    // pointer to it.
    ~RefDesView()
    {
        view.reset();
        drawing.reset();
        app.SetShell(nullptr);
    }
    RecordingShell shell;
};

TEST(RefDesViewCommands, ManualTogglesTheWindowAndAutomaticRenumbers)
{
    RefDesView w;
    EXPECT_TRUE(w.view->HandlesViewCommand(33152));
    EXPECT_TRUE(w.view->HandlesViewCommand(33159));
    EXPECT_FALSE(w.view->UpdateViewCommand(33152).enabled) << "an empty page has nothing to renumber";
    w.AddWire({30000, -30000}, {2000, 0});
    EXPECT_TRUE(w.view->UpdateViewCommand(33152).enabled);
    EXPECT_TRUE(w.view->OnViewCommand(33152));
    EXPECT_TRUE(w.shell.open);
    EXPECT_TRUE(w.view->UpdateViewCommand(33152).checked);
    // The renumbering command carries the mark too while the window is open, although 33152 was
    // the command that opened it.
    EXPECT_TRUE(w.view->UpdateViewCommand(33159).checked);
    w.view->OnViewCommand(33152);
    EXPECT_FALSE(w.shell.open) << "the command closes an open window";
    // The window is closed by now, so the renumbering request reaches the shell without it.
    w.view->OnViewCommand(33159);
    EXPECT_EQ(w.shell.renumbered, 1);
}

TEST(RefDesViewCommands, ClicksGoToTheOpenWindowAndSelectedItemsBeep)
{
    RefDesView w;
    CDravWire* wire = w.AddWire({30000, -30000}, {4000, 0});
    // The wire runs from x = 30000 to 34000 at y = -30000, so this point is its middle, well away
    // from both ends.
    const QPoint onWire = w.Pixel({32000, -30000});
    w.Drag({onWire});
    EXPECT_TRUE(w.shell.clicked.empty()) << "no window: an ordinary click";
    // The ordinary click may have selected the wire, and a selected item is not handed to the
    // window, so the selection is cleared before the next click.
    w.drawing->Pages().front()->SelectItems(false, nullptr, 0);
    w.shell.open = true;
    w.Drag({onWire});
    ASSERT_EQ(w.shell.clicked.size(), 1u);
    EXPECT_EQ(w.shell.clicked[0], wire);
    wire->SetSelect(true);
    // Emptied so that the beep counted below can only come from the click that follows.
    w.messages.clear();
    w.Drag({onWire});
    EXPECT_EQ(w.shell.clicked.size(), 1u) << "a selected item is not handed over";
    EXPECT_EQ(w.messages.beeps.size(), 1u);
}

TEST(OperatingPointViewWindow, MadeOnceShownInTipModeAndFedEachReadout)
{
    test::RecordedViewWindow w;
    w.NewDrawing();
    w.Show();
    // The view makes the window with the first readout, not when it is shown itself.
    EXPECT_EQ(w.view->OpWindow(), nullptr);
    w.view->ShowOpWindow(OpReadout{"V(3) = 1.25", false});
    COperatingPointDlg* window = w.view->OpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Node Voltage"));
    EXPECT_FALSE(window->Control(COperatingPointDlg::kDone)->isEnabled()) << "tip mode";
    // Three lines of text are expected to make 2 rows, one for each line that has a value.
    w.view->ShowOpWindow(OpReadout{"q1\nic 1m\nvbe 0.7", true});
    EXPECT_EQ(w.view->OpWindow(), window) << "one window for the view's life";
    EXPECT_EQ(qobject_cast<QTableWidget*>(window->Control(COperatingPointDlg::kList))->rowCount(), 2);
}

} // namespace
} // namespace schematic

// Widgets can only be created once a QApplication exists, so a core application would not be
// enough here.
KORVALEN_TEST_APPLICATION(QApplication);
