// Find: the part and node lists of the current configuration, showing a
// node on the pages that hold it and stepping through them, in the window
// offscreen and in its rules.
#include "schematic/dialogs/find_lists.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/find_dialog.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace schematic {
namespace {

// A view that stands on a page and counts what it is asked.
struct PageStand : CDravView {
    // Set by the tests to choose the page the view stands on, which decides whether showing a node
    // has to change pages.
    CDravPage* page = nullptr;
    int scrolls = 0;
    CDravPage* GetPage() const override { return page; }
    void ScrollItemIntoView(CDravDrwgItem&) override { ++scrolls; }
};

class FindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pages numbered 2 and 3 are reached below as Page(1) and Page(2), since Page() takes
        // a zero-based index.
        drawing->InsertPage(std::make_unique<CDravPage>(drawing.get(), 2));
        drawing->InsertPage(std::make_unique<CDravPage>(drawing.get(), 3));
        drawing->OnNewDocument();
        std::int32_t node = 5;
        // Nodes get the numbers 5, 6 and 7 in this order, so neither number order nor plain text
        // order, which puts "in10" before "in9", matches the list expected below.
        for (const char* name : {"out", "in10", "in9"}) {
            drawing->EnsureNode(node);
            drawing->AssignNodeName(node, name);
            nodes[name] = node++;
        }
        // "out" on pages 1 and 3, "in10" and "in9" on page 2.
        Wire(0, nodes["out"], 11);
        Wire(1, nodes["in10"], 12);
        Wire(1, nodes["in9"], 13);
        Wire(2, nodes["out"], 14);
        view.page = Page(0);
        drawing->AddView(&view);
    }
    // The drawing was given a pointer to a member declared after it, which is destroyed before it,
    // so the view has to be taken out first.
    void TearDown() override { drawing->RemoveView(&view); }
    CDravPage* Page(std::size_t index) const { return drawing->Pages()[index].get(); }
    CDravWire* Wire(std::size_t page, std::int32_t node, std::int32_t partId)
    {
        CDravLayer* layer = Page(page)->Layers().front().get();
        auto wire = std::make_unique<CDravWire>(layer, 1000, -1000, 1000, 0);
        // The plain pointer is taken before the move; from AddItem on, the layer owns the wire and
        // the tests only look at it.
        CDravWire* raw = wire.get();
        raw->m_node = node;
        raw->m_partId = partId;
        layer->AddItem(std::move(wire));
        // Tests refer to wires by order of creation: 0 and 3 are on "out", 1 on "in10" and 2 on
        // "in9".
        wires.push_back(raw);
        return raw;
    }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    // Declared after app, which its constructor takes, and so also destroyed before it.
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    std::map<std::string, std::int32_t> nodes;
    std::vector<CDravWire*> wires;
    PageStand view;
    std::map<std::int32_t, std::string> refDes{{11, "U10"}, {12, "XU1"}, {13, "U9"}, {14, "XYZ"}};
    // Looking up an id that is not in the map adds an empty name for it, so the tests keep to the
    // ids 11 to 14.
    std::function<std::string(std::int32_t)> refDesOf = [this](std::int32_t id) { return refDes[id]; };
};

TEST_F(FindTest, ListsPartsAndNodesInNaturalOrder)
{
    // The leading X goes when a letter and a number follow, as in "XA1". "XYZ" has no number and
    // "X1" no letter after the X, so both stay whole.
    EXPECT_EQ(FindListName("XA1"), "A1");
    EXPECT_EQ(FindListName("XYZ"), "XYZ");
    EXPECT_EQ(FindListName("X1"), "X1");
    // Part 12 is "XU1" but is listed and sorted as "U1". Numbers within names compare by value,
    // which puts U9 before U10.
    EXPECT_EQ(CollectFindParts(*drawing, refDesOf),
              (std::vector<FoundPart>{{"U1", 12}, {"U9", 13}, {"U10", 11}, {"XYZ", 14}}));
    EXPECT_EQ(CollectFindNodes(*drawing),
              (std::vector<FoundNode>{{"in9", nodes["in9"]}, {"in10", nodes["in10"]}, {"out", nodes["out"]}}));
}

TEST_F(FindTest, ShowingANodeSelectsItOnEveryPageAndNextPageCycles)
{
    wires[1]->m_selected = 1; // a selection elsewhere goes
    std::vector<CDravPage*> shown;
    // The result lists the pages in drawing order. The callback is for moving to the first of
    // them, and is not called when the view is already there.
    const auto pages = ShowNode(*drawing, nodes["out"], [&](CDravPage& p) { shown.push_back(&p); });
    EXPECT_EQ(pages, (std::vector<CDravPage*>{Page(0), Page(2)}));
    EXPECT_TRUE(shown.empty()); // the first page holding it is the view's own
    EXPECT_EQ(wires[0]->m_selected, 1);
    EXPECT_EQ(wires[3]->m_selected, 1);
    EXPECT_EQ(wires[1]->m_selected, 0);
    // Two wires are selected but the view scrolls once.
    EXPECT_EQ(view.scrolls, 1);

    EXPECT_EQ(NextListedPage(pages, Page(0)), Page(2));
    EXPECT_EQ(NextListedPage(pages, Page(2)), Page(0));
    // A page that is not in the list leads to the first one listed.
    EXPECT_EQ(NextListedPage(pages, Page(1)), Page(0));

    // A node on no page gives an empty list and an error beep. The null callback is acceptable
    // here because there is no page to move to.
    EXPECT_TRUE(ShowNode(*drawing, 999, nullptr).empty());
    EXPECT_EQ(messages.beeps, std::vector<std::uint32_t>{platform::mb::IconError});
}

TEST_F(FindTest, WindowStepsThroughTheNodesPages)
{
    std::vector<CDravPage*> shown;
    // The callback also moves the view, as the real window would, so that later steps start from
    // the page last shown.
    CFindDlg dialog(*drawing, refDesOf, [&](CDravPage& p) {
        shown.push_back(&p);
        view.page = &p;
    });
    EXPECT_EQ(FindControl<QLineEdit>(dialog, CFindDlg::kPartCount)->text(), QStringLiteral("4"));
    auto* next = FindControl<QPushButton>(dialog, CFindDlg::kNextPage);
    EXPECT_FALSE(next->isEnabled());
    auto* nodeList = FindControl<QListWidget>(dialog, CFindDlg::kNodeList);
    EXPECT_EQ(nodeList->item(0)->text(), QStringLiteral("in9"));
    // The view already stands on page 1, so selecting "out" records nothing; the two clicks then
    // go to page 3 and back round to page 1.
    nodeList->setCurrentRow(2); // out
    EXPECT_TRUE(next->isEnabled());
    next->click();
    next->click();
    EXPECT_EQ(shown, (std::vector<CDravPage*>{Page(2), Page(0)}));
    nodeList->setCurrentRow(0); // in9: one page
    EXPECT_FALSE(next->isEnabled());
    // A node on a single page still moves the view there, but leaves Next Page with nowhere to go.
    EXPECT_EQ(shown.back(), Page(1));

    auto* partList = FindControl<QListWidget>(dialog, CFindDlg::kPartList);
    partList->setCurrentRow(0);
    // The two lists share one selection: picking a part clears the node, and with it the pages to
    // step through.
    EXPECT_EQ(nodeList->currentRow(), -1);
    EXPECT_FALSE(next->isEnabled());
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
