// The "Drawing Tree" window: the rows of a two-level project, where
// choosing an instance leads in each view (what each drawing on the path is
// told), switching the view re-runs it, OK keeps the view and Escape does
// not, stale or missing trees do nothing; and the window itself offscreen
// behind WidgetBrowserUi.
#include "browser/dialogs/drawing_tree.h"
#include "browser/dialogs/ui/drawing_tree_dialog.h"
#include "browser/tests/fake_drawing.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace browser;
using namespace browsertest;

namespace {

// top
//   :X1      mid (top's part midAtX1)
//     :X1:X1 leaf (mid's part leafInMid)
//   :X2      mid (top's part midAtX2)
//     :X1:X2 leaf
struct TreeProject {
    // Members are destroyed in reverse order, so the recorder outlives the application and the
    // drawings, and the drawings, which are built on app, go before it. Keep this order when
    // adding members.
    platform::ScopedRecordingMessages messages;
    CBrowserApp app;
    Drawing top{app}, mid{app}, leaf{app};
    // Part ids handed out by the drawings, -1 until the constructor has placed the parts. The
    // tests build their expected texts from these instead of fixed numbers.
    int midAtX1 = -1, midAtX2 = -1, leafInMid = -1;
    // Lives in the project and not in a navigator, so several navigators in one test can share
    // what was kept.
    DrawingTreeMemory memory;

    TreeProject()
    {
        const std::string folder = testing::TempDir() + "drawing_tree_project/";
        std::filesystem::create_directories(folder);
        for (auto* d : {&top, &mid, &leaf}) {
            const std::string file = d == &top ? "top.drw" : d == &mid ? "mid.drw" : "leaf.drw";
            std::ofstream(folder + file) << "drawing";
            d->fake->path = folder + file;
            d->fake->name = file;
        }
        // Built from the bottom up: leaf has its block before mid uses it, and mid has its own
        // before top uses it twice.
        Resistor(leaf, {"A", "0"});
        Block(leaf, "LEAF", "A");
        // There is one leaf part although the tree lists leaf twice, because both instances of mid
        // are the same drawing. Rows 2 and 4 therefore lead to this same id.
        leafInMid = Use(mid, leaf, "LEAF", "leaf.drw", {"M"});
        Resistor(mid, {"IN", "M"});
        Block(mid, "MID", "IN");
        midAtX1 = Use(top, mid, "MID", "mid.drw", {"t1"});
        midAtX2 = Use(top, mid, "MID", "mid.drw", {"t2"});
        top.doc->GetDravmont(0);
        // A plain pointer to a document that top keeps owning. Tests redirect it or set it to null
        // to change or remove the project.
        app.projectDocument = top.doc.get();
    }

    static void Resistor(Drawing& d, std::vector<std::string> nodes)
    {
        const int id = d.doc->GetNewPartId("R", 0);
        d.doc->partAt(id)->SetRefDes("");
        d.doc->partAt(id)->SetProperty(1, "1k");
        d.fake->Place(0, id, std::move(nodes));
    }
    static void Block(Drawing& d, const char* name, const char* ports)
    {
        d.doc->SelectConfig(0);
        d.doc->sendSubAssyNodes(ports, 0, false);
        d.doc->SetSubAssyName(name, 0);
    }
    static int Use(Drawing& parent, Drawing& child, const char* name, const char* file, std::vector<std::string> nodes)
    {
        // Set before the part is created, so that a request to open the child's file is answered
        // with the child's document from memory. The function stays installed after Use returns
        // and refers to both drawings, so they have to live as long as the parent's fake can call
        // it. A second Use on the same parent replaces it.
        parent.fake->openSubDrawing = [&parent, &child](const std::string&, int id) {
            parent.doc->SetChildDocument(child.doc.get(), id);
        };
        const int id = parent.doc->GetNewPartIdX(name, file, "");
        parent.fake->Place(0, id, std::move(nodes));
        return id;
    }

    // Forgets what the drawings were told so far.
    void Quiet()
    {
        // Empties the four logs that Told reads. Call it after the setup and right before the step
        // under test, otherwise traces of earlier navigation end up in the compared text.
        for (auto* d : {&top, &mid, &leaf}) {
            d->fake->found.clear();
            d->fake->selections.clear();
            d->fake->instanceNames.clear();
            d->fake->linkCalls.clear();
        }
    }
    // What a drawing was told: found parts, selected parts, instance names
    // with their flag, activations.
    static std::string Told(const Drawing& d)
    {
        // The text is grouped by kind and not by time: finds, selections, names, then activations.
        // Order within a kind is checked, but "select 3;activate;" does not show which of the two
        // came first.
        std::string text;
        for (int id : d.fake->found)
            text += "find " + std::to_string(id) + ";";
        for (int id : d.fake->selections)
            text += "select " + std::to_string(id) + ";";
        // Each name is expected to end in a line feed, which is cut off here; one without it
        // leaves a visible mark that makes the comparison fail. For example ":X2\n" with the flag
        // set becomes "name :X2 twice;".
        for (const auto& [name, flag] : d.fake->instanceNames)
            text += "name " + name.substr(0, name.size() - 1) + (name.back() == '\n' ? "" : "<no line feed>") +
                    (flag ? " twice;" : ";");
        // Link calls other than Activate are left out, so a drawing that receives them still
        // compares equal.
        for (const std::string& call : d.fake->linkCalls)
            if (call == "Activate")
                text += "activate;";
        return text;
    }
};

std::vector<std::string> TreeRowCaptions(const DrawingTreeNavigator& tree)
{
    // The depth becomes leading spaces, so one list of strings checks order, nesting and captions
    // together: a leaf at depth 2 reads "  leaf:X1:X1".
    std::vector<std::string> captions;
    for (const DrawingTreeRow& row : tree.rows())
        captions.push_back(std::string(static_cast<std::size_t>(row.depth), ' ') + row.caption);
    return captions;
}

} // namespace

TEST(DrawingTreeNavigation, EachViewTellsTheDrawingsOnThePath)
{
    TreeProject p;
    DrawingTreeNavigator tree(p.app, p.memory);
    ASSERT_TRUE(tree.Refresh());
    // Parents come before their children, and a row's position in this list is the number that
    // Select takes. Row 4 is thus the leaf below X2.
    ASSERT_EQ(TreeRowCaptions(tree),
              (std::vector<std::string>{"top", " mid:X1", "  leaf:X1:X1", " mid:X2", "  leaf:X1:X2"}));
    const std::string a = std::to_string(p.midAtX1), b = std::to_string(p.midAtX2), c = std::to_string(p.leafInMid);
    // The three strings are the complete Told text expected from each drawing; an empty one means
    // that the drawing must hear nothing.
    struct Case {
        DrawingTreeView view;
        int row;
        std::string top, mid, leaf;
    };
    // In the last case the path is top, X2, leaf. Top selects the part of X2, mid selects its leaf
    // part and is named ":X2", and leaf is named ":X1:X2", first with the used-twice flag and then
    // without it, before it is activated.
    const Case cases[] = {
        // The root is shown inside its drawing in either view.
        {DrawingTreeView::Part, 0, "activate;", "", ""},
        {DrawingTreeView::Circuit, 0, "activate;", "", ""},
        // Part view: the parent finds the instance's part; the parts above
        // are selected; only names with two ":" reach the parent.
        {DrawingTreeView::Part, 1, "find " + a + ";", "", ""},
        {DrawingTreeView::Part, 2, "select " + a + ";", "find " + c + ";name :X1;", ""},
        {DrawingTreeView::Part, 4, "select " + b + ";", "find " + c + ";name :X2;", ""},
        // Circuit view: the instance's drawing comes forward after its
        // parent, told whether it is used twice, and each drawing on the
        // path names its instance.
        {DrawingTreeView::Circuit, 3, "select " + b + ";activate;", "name :X2 twice;name :X2;activate;", ""},
        {DrawingTreeView::Circuit, 4, "select " + b + ";", "select " + c + ";name :X2;activate;",
         "name :X1:X2 twice;name :X1:X2;activate;"},
    };
    for (const Case& k : cases) {
        // Changing the view repeats the navigation for the row chosen in the previous case. Quiet
        // has to come after it, or that repeat would be counted as the result of this case's
        // Select.
        tree.SetView(k.view);
        p.Quiet();
        tree.Select(k.row);
        const std::string label = "view " + std::to_string(static_cast<int>(k.view)) + " row " + std::to_string(k.row);
        EXPECT_EQ(TreeProject::Told(p.top), k.top) << label;
        EXPECT_EQ(TreeProject::Told(p.mid), k.mid) << label;
        EXPECT_EQ(TreeProject::Told(p.leaf), k.leaf) << label;
    }
    EXPECT_TRUE(p.messages.shown.empty());
}

TEST(DrawingTreeNavigation, PartViewMakesTheInstanceConfigurationCurrentInTheParent)
{
    TreeProject p;
    DrawingTreeNavigator tree(p.app, p.memory);
    ASSERT_TRUE(tree.Refresh());
    // Any value other than 0 would do, as the project is built in configuration 0. Row 2 is the
    // leaf below X1, so its parent mid is the drawing that has to switch back.
    p.mid.fake->current = 7;
    tree.Select(2);
    EXPECT_EQ(p.mid.fake->current, 0);
}

TEST(DrawingTreeNavigation, SwitchingTheViewNavigatesAgainAtOnce)
{
    TreeProject p;
    DrawingTreeNavigator tree(p.app, p.memory);
    ASSERT_TRUE(tree.Refresh());
    p.Quiet();
    // With no row chosen there is nothing to run again, so the switch alone must stay silent.
    tree.SetView(DrawingTreeView::Circuit);
    EXPECT_EQ(TreeProject::Told(p.top), "") << "nothing chosen yet";
    tree.Select(1);
    p.Quiet();
    // Row 1 is mid:X1. Part view addresses its parent, so top is asked to find the part, while the
    // switch back to Circuit view below speaks to mid itself.
    tree.SetView(DrawingTreeView::Part);
    EXPECT_EQ(TreeProject::Told(p.top), "find " + std::to_string(p.midAtX1) + ";");
    p.Quiet();
    tree.SetView(DrawingTreeView::Circuit);
    EXPECT_EQ(TreeProject::Told(p.mid), "name :X1 twice;name :X1;activate;");
}

TEST(DrawingTreeNavigation, OkKeepsTheViewAndEscapeDoesNot)
{
    TreeProject p;
    DrawingTreeNavigator tree(p.app, p.memory);
    ASSERT_TRUE(tree.Refresh());
    tree.SetView(DrawingTreeView::Circuit);
    // Refresh takes the view from the memory, which Reject leaves alone, so the navigator falls
    // back to Part view. Accept further down writes the memory, and the same Refresh then yields
    // Circuit view.
    tree.Reject();
    ASSERT_TRUE(tree.Refresh());
    EXPECT_EQ(tree.view(), DrawingTreeView::Part);
    tree.SetView(DrawingTreeView::Circuit);
    tree.Accept();
    ASSERT_TRUE(tree.Refresh());
    EXPECT_EQ(tree.view(), DrawingTreeView::Circuit);
    // Another window on the same memory starts in the kept view too.
    DrawingTreeNavigator again(p.app, p.memory);
    // This navigator has nothing in common with the first one except the application and the
    // memory, which shows that the kept view is stored in the memory.
    ASSERT_TRUE(again.Refresh());
    EXPECT_EQ(again.view(), DrawingTreeView::Circuit);
}

TEST(DrawingTreeNavigation, ClosedStaleOrMissingTreesDoNothing)
{
    TreeProject p;
    DrawingTreeNavigator tree(p.app, p.memory);
    ASSERT_TRUE(tree.Refresh());
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"closed with OK", [&] { tree.Accept(); }},
        {"closed with Escape", [&] { tree.Reject(); }},
        {"tree freed elsewhere", [&] { p.app.FreeAssyTrees(); }},
        {"tree rebuilt for another project",
         [&] {
             // The tree is rebuilt with mid as the project and the pointer is then put back to
             // top. The project looks unchanged afterwards, so comparing the project document
             // alone would not reveal that the navigator's rows are stale.
             p.app.projectDocument = p.mid.doc.get();
             ASSERT_NE(RefreshDrawingTree(p.app), nullptr);
             p.app.projectDocument = p.top.doc.get();
         }},
    };
    for (const Case& k : cases) {
        // Every round starts from a fresh tree, so the damage done by one case does not carry over
        // into the next.
        ASSERT_TRUE(tree.Refresh()) << k.what;
        k.spoil();
        p.Quiet();
        // The project has rows 0 to 4: 4 would be a valid choice on a live tree, while -1 and 5
        // lie just outside either end.
        tree.Select(4);
        tree.Select(-1);
        tree.Select(5);
        tree.SetView(DrawingTreeView::Circuit);
        EXPECT_EQ(TreeProject::Told(p.top) + TreeProject::Told(p.mid) + TreeProject::Told(p.leaf), "") << k.what;
        // Back to Part view, so that the switch to Circuit in the next round is a real change
        // again.
        tree.SetView(DrawingTreeView::Part);
    }
    p.app.projectDocument = nullptr;
    EXPECT_FALSE(tree.Refresh());
    EXPECT_TRUE(tree.rows().empty());
    EXPECT_FALSE(tree.treeReady());
}

TEST(DrawingTreeNavigation, ProjectWithoutSubDrawingsShowsOneRootItem)
{
    platform::ScopedRecordingMessages messages;
    CBrowserApp app;
    Drawing single(app);
    // The caption comes from this name without its extension, so "alone.drw" is listed as "alone".
    single.fake->name = "alone.drw";
    app.projectDocument = single.doc.get();
    DrawingTreeMemory memory;
    DrawingTreeNavigator tree(app, memory);
    ASSERT_TRUE(tree.Refresh());
    ASSERT_EQ(TreeRowCaptions(tree), (std::vector<std::string>{"alone"}));
    tree.Select(0);
    EXPECT_EQ(TreeProject::Told(single), "activate;");
}

TEST(DrawingTreeWindow, ShownItemsDriveTheNavigationAndOkKeepsTheView)
{
    // The user interface is declared after the project and so is destroyed first, taking its
    // window away while the drawings still exist.
    TreeProject p;
    WidgetBrowserUi ui;
    ASSERT_TRUE(ui.ShowDrawingTree(*p.top.doc, 0));
    CDrawingTreeDlg* window = ui.DrawingTreeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Being modeless, the window lets ShowDrawingTree return at once, and the test can go on
    // working its controls directly.
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Drawing Tree"));
    auto* tree = korvalen::FindControl<QTreeWidget>(*window, CDrawingTreeDlg::kTree);
    auto* circuit = korvalen::FindControl<QRadioButton>(*window, CDrawingTreeDlg::kCircuit);
    auto* part = korvalen::FindControl<QRadioButton>(*window, CDrawingTreeDlg::kPart);
    ASSERT_TRUE(tree && circuit && part);
    EXPECT_TRUE(part->isChecked());
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("top"));
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* x2 = root->child(1);
    EXPECT_EQ(x2->text(0), QStringLiteral("mid:X2"));
    ASSERT_EQ(x2->childCount(), 1);
    EXPECT_EQ(x2->child(0)->text(0), QStringLiteral("leaf:X1:X2"));
    EXPECT_TRUE(x2->isExpanded());
    EXPECT_TRUE(p.messages.shown.empty());

    p.Quiet();
    // Making an item current is enough to navigate; no mouse click is needed. This is the last row
    // in Part view, so mid hears the same as in the navigator's own test.
    tree->setCurrentItem(x2->child(0));
    EXPECT_EQ(TreeProject::Told(p.mid), "find " + std::to_string(p.leafInMid) + ";name :X2;");
    p.Quiet();
    circuit->click();
    EXPECT_EQ(TreeProject::Told(p.leaf), "name :X1:X2 twice;name :X1:X2;activate;");

    korvalen::FindControl<QPushButton>(*window, CDrawingTreeDlg::kOk)->click();
    EXPECT_FALSE(window->isVisible());
    p.Quiet();
    // The items are still there after OK, so the tree widget does report a new current item. The
    // closed navigator has to ignore it.
    tree->setCurrentItem(root);
    EXPECT_EQ(TreeProject::Told(p.top), "") << "a hidden window navigates nowhere";

    // Shown again: the same window, in the kept view, with a fresh tree.
    ASSERT_TRUE(ui.ShowDrawingTree(*p.top.doc, 0));
    // Because the window is reused, the control pointers found earlier stay usable. The items
    // belong to the old tree, which is why the root is fetched again below.
    EXPECT_EQ(ui.DrawingTreeWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(circuit->isChecked());
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    window->reject();
    EXPECT_FALSE(window->isVisible());

    // Without a project there is nothing to show.
    p.app.projectDocument = nullptr;
    EXPECT_FALSE(ui.ShowDrawingTree(*p.top.doc, 0));
    EXPECT_FALSE(window->isVisible());
}

KORVALEN_TEST_APPLICATION(QApplication);
