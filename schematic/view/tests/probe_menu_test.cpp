// The probe tool's side of the page view: the probe menu and the item
// context menu by what lies under the click, a probe click on a wire, and a
// refresh of the operating-point labels of a page, and the Alter tool's click.
#include "schematic/tests/fake_session.h"
#include "schematic/view/tests/view_window_fixture.h"

#include "common/ipc_billboard.h"
#include "common/ipc_mailbox.h"
#include "schematic/document/drawing_builder.h"
#include "schematic/model/labels.h"
#include "schematic/model/layer.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/part.h"
#include "schematic/view/op_values.h"
#include "schematic/view/view_geometry.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>

namespace schematic {
namespace {

using Entry = CDravPageView::MenuEntry;
using test::FakePartners;
using test::FakeSession;

std::set<int> EnabledIds(const std::vector<Entry>& entries)
{
    std::set<int> ids;
    for (const Entry& e : entries)
        if (e.id != 0 && e.enabled)
            ids.insert(e.id);
    return ids;
}

std::set<int> CheckedIds(const std::vector<Entry>& entries)
{
    std::set<int> ids;
    for (const Entry& e : entries)
        if (e.checked)
            ids.insert(e.id);
    return ids;
}

TEST(ProbeMenu, AnalysesEnabledByTheSessionsPlots)
{
    const auto onlyTran = CDravPageView::ProbeMenuTable(true, "tran1\n", 0, 0);
    EXPECT_EQ(EnabledIds(onlyTran), (std::set<int>{33123, 33127, 33128}));
    const auto all = CDravPageView::ProbeMenuTable(true, "tran1\nac1\ndc1\nop1\n", 0, 0);
    EXPECT_EQ(EnabledIds(all), (std::set<int>{33123, 33124, 33125, 33126, 33127, 33128, 33129}));
    const auto noSession = CDravPageView::ProbeMenuTable(false, "tran1\nac1\n", 0, 0);
    EXPECT_EQ(EnabledIds(noSession), (std::set<int>{33123}));
    EXPECT_EQ(onlyTran.size(), 9u);
    EXPECT_EQ(onlyTran[0].text, "Normal Cursor\tESC");
    EXPECT_EQ(onlyTran[1].id, 0) << "a separator";
}

TEST(ProbeMenu, CheckMarkByAnalysisAndQuantity)
{
    struct Case {
        int analysis;
        int quantity;
        std::set<int> checked;
    };
    const Case cases[] = {
        {0, 0, {33127}}, {0, 2, {33128}}, {1, 0, {33124}}, {2, 0, {33125}},
        {2, 2, {33126}}, {3, 0, {33129}}, {3, 2, {33129}}, {1, 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckedIds(CDravPageView::ProbeMenuTable(true, "", c.analysis, c.quantity)), c.checked)
            << c.analysis << "/" << c.quantity;
}

TEST(ItemMenu, CommandsEnabledByTheItem)
{
    // Commands outside the item rules are always on.
    const std::set<int> always = {33118, 32957, 32958, 32959, 32952, 32953, 32954, 32955, 32956, 33026};
    const auto with = [&](std::set<int> ids) {
        ids.insert(always.begin(), always.end());
        return ids;
    };
    using Facts = CDravPageView::ItemMenuFacts;
    struct Case {
        const char* what;
        Facts facts;
        std::set<int> enabled;
    };
    Facts part{};
    part.item = part.part = true;
    Facts sub = part;
    sub.subdrawing = true;
    Facts label{};
    label.item = label.scriptLabel = true;
    Facts wire{};
    wire.item = wire.nodeItem = true;
    Facts embedded{};
    embedded.item = embedded.embedded = true;
    Facts child{};
    child.parentKnown = true;
    const Case cases[] = {
        {"empty space", Facts{}, with({})},
        {"part", part, with({32991, 32999, 33149, 32992, 33000})},
        {"subdrawing", sub, with({32991, 32999, 33149, 32992, 33000, 33120})},
        {"script label", label, with({33000, 33108})},
        {"wire on a node", wire, with({32992, 33000})},
        {"embedded plot", embedded, with({})},
        {"empty space in a subdrawing", child, with({33181})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnabledIds(CDravPageView::ItemMenuTable(c.facts)), c.enabled) << c.what;
}

struct ProbeViewFixture : test::RecordedViewWindow {
    ProbeViewFixture()
    {
        NewDrawing(browser);
        Show();
        view->SetProbePartners(&partners);
        partners.session_->defaultReply = [](const std::string& command) {
            return FakeSession::Reply{command.starts_with("display") ? "101 long" : "", ""};
        };
    }

    std::shared_ptr<test::SessionBrowser> browser = std::make_shared<test::SessionBrowser>();
    FakePartners partners;
};

TEST(ItemMenu, RelativeLabelStandsForItsOwner)
{
    ProbeViewFixture f;
    DrawingBuilder builder(*f.drawing);
    CDravPart* part = builder.Place(1, {"in", "out"});
    ASSERT_NE(part, nullptr);
    CDravRelativeLabel label(f.Page().CurrentLayer(), kLabelPart, part);
    const CDravPageView::ItemMenuFacts facts = f.view->FactsOfItem(&label);
    EXPECT_TRUE(facts.part);
    EXPECT_FALSE(facts.scriptLabel);
}

// The context menu a right click opens at the pixel, read while it is open
// and closed without a choice: each command's id and whether it is enabled.
std::map<int, bool> ShownContextMenu(test::ViewWindow& w, QPoint pixel)
{
    std::map<int, bool> shown;
    QTimer::singleShot(0, [&shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->data().isValid())
                shown[action->data().toInt()] = action->isEnabled();
        menu->close();
    });
    w.Send(QEvent::MouseButtonPress, pixel, Qt::RightButton);
    w.Send(QEvent::MouseButtonRelease, pixel, Qt::RightButton);
    return shown;
}

// A pixel of the window where the page's hit test finds the item.
std::optional<QPoint> PixelOnItem(const test::ViewWindow& w, const CDravDrwgItem& item)
{
    for (int x = 0; x < w.view->width(); ++x)
        for (int y = 0; y < w.view->height(); ++y) {
            const Point32 at = ViewToDrawing(w.view->PixelToView(QPoint(x, y)), w.view->Zoom());
            if (w.Page().HitTestItem(at.x, at.y) == &item)
                return QPoint(x, y);
        }
    return std::nullopt;
}

// On the RC example: the context menu shows the commands whose dialog is
// not built yet greyed, as the menu bar does, whatever lies under the
// click; the others follow the item.
TEST(ItemMenu, TheShownMenuGreysTheCommandsNotBuiltYet)
{
    test::RecordedViewWindow w;
    std::string problem;
    ASSERT_TRUE(w.OpenExample("rc/rc.DWG", problem)) << problem;
    w.Show(600, 400);
    ASSERT_TRUE(w.view->FitToPage());
    const std::vector<CDravPart*> parts = test::ItemsOf<CDravPart>(w.Page());
    ASSERT_FALSE(parts.empty());
    const std::optional<QPoint> onPart = PixelOnItem(w, *parts.front());
    ASSERT_TRUE(onPart.has_value());
    const std::optional<QPoint> onWire = PixelOnItem(w, *w.Wires().front());
    ASSERT_TRUE(onWire.has_value());
    struct Case {
        const char* what;
        QPoint pixel;
        std::set<int> enabled, greyed;
    };
    const Case cases[] = {
        {"a part", *onPart, {32991, 32992, 33000, 33118, 32999, 33149}, {}},
        {"a wire", *onWire, {32992, 33000, 33118}, {32991, 32999, 33149}},
        {"the empty sheet", QPoint(1, 1), {33118, 33026, 32957}, {32991, 32992, 32999, 33149, 33000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::map<int, bool> shown = ShownContextMenu(w, c.pixel);
        ASSERT_FALSE(shown.empty()) << "no context menu opened";
        for (int id : c.enabled)
            EXPECT_TRUE(shown.at(id)) << id;
        for (int id : c.greyed)
            EXPECT_FALSE(shown.at(id)) << id;
    }
}

// The menu bar's item commands act on the single selected item: enabled by
// what it is, and reaching the browser object with the item's part id.
TEST(ItemCommands, MenuBarFormsActOnTheSingleSelectedItem)
{
    constexpr platform::DispId kDoLabel = 11;
    constexpr platform::DispId kBrowseFootprint = 107;
    constexpr platform::DispId kMechanicalProperties = 56;
    ProbeViewFixture f;
    DrawingBuilder builder(*f.drawing);
    CDravPart* part = builder.Place(7, {"in", "out"});
    ASSERT_NE(part, nullptr);
    CDravWire* wire = f.AddWire({0, 0}, {2540, 0});

    struct Case {
        const char* what;
        CDravDrwgItem* selected;
        bool propertiesAndFootprint;
        bool mechanical;
    };
    const auto deselect = [&f] {
        for (CDravDrwgItem* item : f.Page().AllItems())
            item->SetSelect(false);
    };
    const Case cases[] = {
        {"nothing selected", nullptr, false, false},
        {"a wire", wire, false, false},
        {"a part", part, true, true},
    };
    for (const Case& c : cases) {
        deselect();
        if (c.selected)
            c.selected->SetSelect(true);
        EXPECT_EQ(f.view->UpdateViewCommand(32775).enabled, c.propertiesAndFootprint) << c.what;
        EXPECT_EQ(f.view->UpdateViewCommand(33150).enabled, c.propertiesAndFootprint) << c.what;
        EXPECT_EQ(f.view->UpdateViewCommand(33002).enabled, c.mechanical) << c.what;
    }
    // Context-menu forms are always enabled as commands; their menu greys them.
    EXPECT_TRUE(f.view->UpdateViewCommand(32991).enabled);

    f.browser->calls.clear();
    EXPECT_TRUE(f.view->OnViewCommand(32775));
    const test::SessionBrowser::Call* label = f.browser->Find(kDoLabel);
    ASSERT_NE(label, nullptr) << "Part Properties did not open the part's sheet";
    EXPECT_EQ(label->first.toInt(), 7);
    EXPECT_TRUE(f.view->OnViewCommand(33150));
    const test::SessionBrowser::Call* footprint = f.browser->Find(kBrowseFootprint);
    ASSERT_NE(footprint, nullptr);
    EXPECT_EQ(footprint->first.toInt(), 7);
    EXPECT_TRUE(f.view->OnViewCommand(33002));
    const test::SessionBrowser::Call* mechanical = f.browser->Find(kMechanicalProperties);
    ASSERT_NE(mechanical, nullptr) << "Mechanical Properties did not reach the browser";
    EXPECT_EQ(mechanical->first.toInt(), 7);

    // With a wire selected nothing reaches the browser.
    deselect();
    wire->SetSelect(true);
    f.browser->calls.clear();
    EXPECT_TRUE(f.view->OnViewCommand(32775));
    EXPECT_TRUE(f.browser->calls.empty());
}

TEST(ProbeClick, PinProbesItsNodeAndEmptySpaceIsAnOrdinaryClick)
{
    ProbeViewFixture f;
    DrawingBuilder builder(*f.drawing);
    CDravPart* part = builder.Place(1, {"in", "out"});
    ASSERT_NE(part, nullptr);
    const Point32 pin = DrawingBuilder::Pin(*part, 1);
    EXPECT_TRUE(f.view->OnProbeClick(DrawingToView(pin, f.view->Zoom()), false, false));
    ASSERT_GE(f.partners.session_->commands.size(), 2u);
    EXPECT_EQ(f.partners.session_->commands[1], "display out");

    f.messages.clear();
    f.partners.session_->commands.clear();
    EXPECT_FALSE(f.view->OnProbeClick(DrawingToView({200000, -250000}, f.view->Zoom()), false, false));
    EXPECT_TRUE(f.messages.beeps.empty());
    EXPECT_TRUE(f.partners.session_->commands.empty());
}

// The menu-bar probe commands that pick another analysis: with a session
// the analysis follows; without one it stays, the quantity still follows and
// the status bar says why the analysis did not.
TEST(ProbeKind, AnotherAnalysisNeedsTheSessionAndSaysSoWithout)
{
    struct Case {
        int command;
        int analysis;
        int quantity;
    };
    const Case cases[] = {
        {33124, probe::kAc, probe::kQuantityVoltageCurrent},
        {33125, probe::kDc, probe::kQuantityVoltageCurrent},
        {33126, probe::kDc, probe::kQuantityPower},
        {33129, probe::kOp, probe::kQuantityVoltageCurrent},
    };
    for (const bool reachable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "command " << c.command << (reachable ? " with" : " without") << " a session");
            ProbeViewFixture f;
            f.partners.sessionReachable = reachable;
            std::vector<std::string> said;
            f.view->onStatusText = [&said](const std::string& text) { said.push_back(text); };
            ASSERT_EQ(f.view->ProbeSettings().analysis, probe::kTran);
            ASSERT_TRUE(f.view->OnSimulationCommand(c.command));
            EXPECT_EQ(f.view->ProbeSettings().quantity, c.quantity);
            EXPECT_EQ(f.view->UpdateSimulationCommand(c.command).checked, reachable);
            if (reachable) {
                EXPECT_EQ(f.view->ProbeSettings().analysis, c.analysis);
                EXPECT_TRUE(said.empty());
            } else {
                EXPECT_EQ(f.view->ProbeSettings().analysis, probe::kTran);
                EXPECT_EQ(said, (std::vector<std::string>{CDravPageView::kAnalysisNeedsSessionPrompt}));
            }
        }
    }
}

// A resistor R1 from "in" to "out", a wire on "out" beside it, and the
// drawing linked to a running, idle simulator whose session holds every
// vector asked for.
struct LinkedProbeFixture : ProbeViewFixture {
    LinkedProbeFixture()
    {
        DrawingBuilder builder(*drawing);
        resistor = builder.Place(1, {"in", "out"});
        const Point32 end = DrawingBuilder::Pin(*resistor, 1);
        wire = builder.Wire(end, {end.x + 5080, end.y});
        browser->answers[62] = platform::Variant::fromInt('R');
        billboard.setByte(IpcBillboard::kLauncherPresent, 1);
        billboard.setByte(IpcBillboard::kSimulatorRunning, 1);
        app.Mailbox() = &mailbox;
        drawing->SetMarriksDispatch(launcher);
    }
    ~LinkedProbeFixture() { app.Mailbox() = nullptr; }

    // The scripts the viewer's probe object was asked to plot.
    std::vector<std::string> Plotted() const
    {
        std::vector<std::string> scripts;
        for (const test::FakeViewer::Call& call : partners.viewer_->calls)
            if (call.id == 2)
                scripts.push_back(call.text);
        return scripts;
    }
    void Click(Point32 drawingPoint) { Drag({Pixel(drawingPoint)}); }

    CDravPart* resistor = nullptr;
    CDravWire* wire = nullptr;
    std::array<std::uint8_t, IpcBillboard::kSize> block{};
    IpcBillboard billboard{block};
    IpcMailbox mailbox{&billboard};
    std::shared_ptr<test::FakeViewer> launcher = std::make_shared<test::FakeViewer>();
};

// What a click of the Probe tool finds under it and the trace it asks the
// viewer for: a wire its node's voltage, a pin the voltage of the node it
// sits on; empty paper nothing. A click that probed hands the mouse back to
// the Normal tool; one that found nothing keeps the Probe tool.
TEST(ProbeTool, ClickPlotsWhatLiesUnderIt)
{
    LinkedProbeFixture f;
    ASSERT_NE(f.resistor, nullptr);
    ASSERT_NE(f.wire, nullptr);
    const Point32 firstPin = DrawingBuilder::Pin(*f.resistor, 0);
    const Point32 wireEnd = DrawingBuilder::Pin(*f.resistor, 1);
    struct Case {
        const char* what;
        Point32 at;
        std::vector<std::string> plotted;
    };
    const Case cases[] = {
        {"the wire", {wireEnd.x + 2540, wireEnd.y}, {"plot tran1.v(out)\r\n"}},
        {"the resistor's first pin", firstPin, {"plot tran1.v(in)\r\n"}},
        {"empty paper", {wireEnd.x + 2540, wireEnd.y - 20000}, {}},
    };
    for (const Case& c : cases) {
        f.partners.viewer_->calls.clear();
        f.view->ChooseEditTool(kToolProbe);
        f.Click(c.at);
        EXPECT_EQ(f.Plotted(), c.plotted) << c.what;
        EXPECT_EQ(f.view->Tool(), c.plotted.empty() ? kToolProbe : kToolNormal) << c.what;
    }
    EXPECT_TRUE(f.messages.shown.empty());
}

// The menu bar's probe commands take up the Probe tool, with its cursor,
// and probe nothing until the next click, after which the Normal tool and
// its cursor are back; Escape goes back to Normal too. Without a simulation
// to probe the tool stays as it was.
TEST(ProbeTool, MenuBarCommandArmsTheToolForTheNextClick)
{
    LinkedProbeFixture f;
    ASSERT_NE(f.wire, nullptr);
    ASSERT_EQ(f.view->Tool(), kToolNormal);
    ASSERT_TRUE(f.view->OnSimulationCommand(33127)); // Tran Voltage/Current
    EXPECT_EQ(f.view->Tool(), kToolProbe);
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(f.Plotted().empty()) << "the command itself probed a point";
    const Point32 wireEnd = DrawingBuilder::Pin(*f.resistor, 1);
    f.Click({wireEnd.x + 2540, wireEnd.y});
    EXPECT_EQ(f.Plotted(), (std::vector<std::string>{"plot tran1.v(out)\r\n"}));
    EXPECT_EQ(f.view->Tool(), kToolNormal);
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::ArrowCursor);
    ASSERT_TRUE(f.view->OnSimulationCommand(33127));
    EXPECT_EQ(f.view->Tool(), kToolProbe);
    f.Press(Qt::Key_Escape);
    EXPECT_EQ(f.view->Tool(), kToolNormal);
    EXPECT_EQ(f.view->viewport()->cursor().shape(), Qt::ArrowCursor);

    // Back to Normal with the menu's own command.
    ASSERT_TRUE(f.view->OnSimulationCommand(33128)); // Tran Power
    EXPECT_EQ(f.view->Tool(), kToolProbe);
    EXPECT_EQ(f.view->ProbeSettings().quantity, probe::kQuantityPower);
    ASSERT_TRUE(f.view->OnSimulationCommand(33123)); // Normal Cursor
    EXPECT_EQ(f.view->Tool(), kToolNormal);

    f.billboard.setByte(IpcBillboard::kSimulatorRunning, 0);
    ASSERT_TRUE(f.view->OnSimulationCommand(33127));
    EXPECT_EQ(f.view->Tool(), kToolNormal) << "a probe tool without a simulation";
}

// A click of the Alter tool asks the browser for its Alter dialog: on a
// part for that part, on empty paper for the temperature (-1).
TEST(AlterTool, ClickAltersThePartUnderItOrTheTemperature)
{
    constexpr platform::DispId kDoAlter = 98;
    LinkedProbeFixture f;
    ASSERT_NE(f.resistor, nullptr);
    f.view->ChooseEditTool(kToolAlter);
    const Point32 wireEnd = DrawingBuilder::Pin(*f.resistor, 1);
    const Point32 middle{(DrawingBuilder::Pin(*f.resistor, 0).x + wireEnd.x) / 2,
                         (DrawingBuilder::Pin(*f.resistor, 0).y + wireEnd.y) / 2};
    const struct {
        const char* what;
        Point32 at;
        int partId;
    } cases[] = {
        {"the resistor", middle, f.resistor->m_partId},
        {"empty paper", {wireEnd.x + 2540, wireEnd.y - 20000}, -1},
    };
    for (const auto& c : cases) {
        f.browser->calls.clear();
        f.Click(c.at);
        const test::SessionBrowser::Call* call = f.browser->Find(kDoAlter);
        ASSERT_NE(call, nullptr) << c.what;
        EXPECT_EQ(call->first.toInt(), c.partId) << c.what;
    }
}

TEST(OpRefresh, LabelsMadeUpdatedAndStaleOnesRemoved)
{
    ProbeViewFixture f;
    DrawingBuilder builder(*f.drawing);
    CDravPart* r1 = builder.Place(1, {"in", "out"});
    ASSERT_NE(r1, nullptr);
    f.drawing->SetPartString(1, "1");
    f.browser->answers[62] = platform::Variant::fromInt('R');
    f.drawing->Characteristics()[ItemChars::showVoltageOps] = 0;
    f.drawing->Characteristics()[ItemChars::showCurrentOps] = 1;
    f.drawing->Characteristics()[ItemChars::showPowerOps] = 0;
    FakeSession& s = *f.partners.session_;
    s.replies["setplot"] = {"Current tran1\tTransient (tran)\n", ""};
    s.replies["print i(r1)"] = {"i(r1) = 0.002", ""};

    const OpRefresh first = RefreshOpLabels(*f.drawing, f.Page(), f.partners, 3);
    EXPECT_TRUE(first.started);
    EXPECT_EQ(first.updated, 1);
    CDravLayer* opLayer = nullptr;
    for (CDravLayer* layer : f.Page().IncludedLayers())
        if (f.drawing->GetLayerName(layer->m_number).starts_with("OP:"))
            opLayer = layer;
    ASSERT_NE(opLayer, nullptr);
    auto* label = dynamic_cast<CRelOPLabel*>(opLayer->FindOpLabelByText("i(r1)"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->m_text.m_text, "2.00mA");
    EXPECT_EQ(label->m_owner, r1);
    EXPECT_TRUE(s.commands.back() == "trovaon");
    // Resting the mouse on the label tips what it is the value of.
    const Rect32 box = label->CalcBoundingRect();
    EXPECT_EQ(OpLabelTipText(*opLayer, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}), "i(r1)");
    EXPECT_EQ(OpLabelTipText(*opLayer, {box.right + 5000, box.top + 5000}), "");

    // Again with a new value: the same label, a new value; a label the run
    // does not refresh goes.
    s.replies["print i(r1)"] = {"i(r1) = 0.003", ""};
    auto stale = std::make_unique<COPLabel>(opLayer, kOpVoltage);
    stale->m_op.quantity = "v(gone)";
    f.Page().AddItemWithUndo(std::move(stale), 0, opLayer);
    const OpRefresh second = RefreshOpLabels(*f.drawing, f.Page(), f.partners, 3);
    EXPECT_EQ(second.updated, 1);
    EXPECT_EQ(second.removed, 1);
    EXPECT_EQ(opLayer->FindOpLabelByText("i(r1)"), label);
    EXPECT_EQ(label->m_text.m_text, "3.00mA");
    EXPECT_EQ(opLayer->FindOpLabelByText("v(gone)"), nullptr);
}

TEST(OpRefresh, NoOperatingPointChangesNothing)
{
    ProbeViewFixture f;
    DrawingBuilder builder(*f.drawing);
    ASSERT_NE(builder.Place(1, {"in", "out"}), nullptr);
    f.partners.session_->replies["op"] = {"", "Error: no convergence"};
    const std::size_t layers = f.drawing->LayerNames().size();
    const OpRefresh r = RefreshOpLabels(*f.drawing, f.Page(), f.partners, 3);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(f.drawing->LayerNames().size(), layers);
    EXPECT_EQ(f.partners.session_->commands.back(), "trovaon");
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
