// The page view's probe tool, its probe menu, the item context menu, and the
// simulation and operating-point commands of a drawing window. The rules are
// in cross_probe, op_values and simulation_commands; this file finds the
// items under a click and turns the results into menus, beeps and labels.
#include "schematic/view/ui/drav_page_view.h"

#include "common/ipc_billboard.h"
#include "common/ipc_mailbox.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/drawing_command_ids.h"
#include "schematic/model/art.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/layer.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"
#include "schematic/view/op_values.h"
#include "schematic/view/view_geometry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

namespace schematic {

namespace {

// The probe menu's commands.
enum ProbeKindCommand : int {
    kProbeNormal = 33123,
    kProbeAc = 33124,
    kProbeDc = 33125,
    kProbeDcPower = 33126,
    kProbeTran = 33127,
    kProbeTranPower = 33128,
    kProbeOp = 33129,
};

// The item commands handled here.
enum ScriptItemCommand : int {
    kCmdSendScript = 33108,
    kCmdSendSelectedScript = 33109,
};

// Ties a menu command to the plot name given to the simulator session and to the analysis and
// quantity kept in m_probe.
struct ProbeKindRow {
    int id;
    const char* analysisName;
    int quantity;
    int analysis;
};
// Normal Cursor has the same analysis and quantity as Tran Voltage/Current, so code that ticks
// menu entries must leave kProbeNormal out or both would show a tick.
constexpr ProbeKindRow kProbeKinds[] = {
    {kProbeNormal, "", probe::kQuantityVoltageCurrent, probe::kTran},
    {kProbeAc, "ac", probe::kQuantityVoltageCurrent, probe::kAc},
    {kProbeDc, "dc", probe::kQuantityVoltageCurrent, probe::kDc},
    {kProbeDcPower, "dc", probe::kQuantityPower, probe::kDc},
    {kProbeTran, "tran", probe::kQuantityVoltageCurrent, probe::kTran},
    {kProbeTranPower, "tran", probe::kQuantityPower, probe::kTran},
    {kProbeOp, "op", probe::kQuantityVoltageCurrent, probe::kOp},
};

// Returns null for an id outside the table, which the command handlers also use as the test for a
// probe command.
const ProbeKindRow* FindProbeKind(int id)
{
    for (const ProbeKindRow& row : kProbeKinds)
        if (row.id == id)
            return &row;
    return nullptr;
}

// A null item is allowed: dynamic_cast turns it into a null label and the answer is false.
bool IsScriptLabel(const CDravDrwgItem* item)
{
    const auto* label = dynamic_cast<const CDravLabel*>(item);
    return label && (label->m_kind == kLabelFree || label->m_kind == kLabelComment);
}

bool CtrlHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

// The drawing is linked to a resident simulator: the mailbox is mapped, the
// launcher present, the simulator running and not busy, and the drawing
// holds the launcher's object.
bool LinkedToSimulator(const CDravDrawing& drawing)
{
    const IpcMailbox* mailbox = drawing.App().Mailbox();
    if (!mailbox || !mailbox->billboard)
        return false;
    // The bytes are read from the mapped billboard at each call, so the answer holds for this
    // moment only and is not worth caching.
    const IpcBillboard& b = *mailbox->billboard;
    return b.byte(IpcBillboard::kLauncherPresent) && b.byte(IpcBillboard::kSimulatorRunning) &&
           !b.byte(IpcBillboard::kSimulatorBusy) && drawing.LauncherDispatch() != nullptr;
}

// How long a viewer the Simulate started is looked for.
constexpr qint64 kViewerStartCeilingMs = 60000;

void StartViewerProgram()
{
    const std::string& root = platform::installRoot();
    if (root.empty())
        return;
    // A viewer that cannot be started is not reported: the probe goes on.
    platform::startDetached(root + "/pv/Trova5", {});
}

// Opens the viewer's probe object, starting the viewer when it does not run
// and waiting for it at most 5 seconds with the editor's events let through.
// started: the viewer was started here.
bool OpenViewerStartingIt(CrossProbePartners& partners, CTrovaProbeDriver& probeObject, bool& started)
{
    // Set before the first look, so that a viewer found already running, or never found, reports
    // false.
    started = false;
    if (partners.OpenViewerProbe(probeObject))
        return true;
    StartViewerProgram();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        // Lets the editor handle events for up to 100 ms. This returns early when none are
        // pending, and the sleep below then keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        if (partners.OpenViewerProbe(probeObject)) {
            started = true;
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// The Simulate asked the launcher for a run: the launcher is there and the
// drawing's run byte is set.
bool RunRequested(const CDravDrawing& drawing)
{
    const IpcMailbox* mailbox = drawing.App().Mailbox();
    return mailbox && mailbox->billboard && mailbox->billboard->byte(IpcBillboard::kLauncherPresent) &&
           mailbox->billboard->byte(IpcBillboard::kSchematicSimRequest);
}

// Hands the viewer the Simulate posted that long ago.
void SendShowRun(CTrovaProbeDriver& probeObject, qint64 sincePostedMs)
{
    try {
        // The cap keeps the value well within 32 bits: a post 75000 ms ago is passed as 60000.
        probeObject.ShowRun(static_cast<std::int32_t>(std::min<qint64>(sincePostedMs, kViewerStartCeilingMs)));
    } catch (const platform::DispatchError&) {
        // The graphs that show this circuit still take the run's results.
    }
    // Reached after a failed call too, since the catch falls through, so the viewer's object is
    // released on both paths.
    probeObject.ReleaseDispatch();
}

// After Simulate the viewer shows the run: it is asked to come to the front
// with the run's results once the run has ended, and started first when it
// does not run. A viewer that starts is looked for on a timer of the view,
// so that the editor takes input meanwhile; one not up within the ceiling
// is left to itself.
void ShowRunInViewer(QObject& view, CrossProbePartners& partners)
{
    // Shared because the timer's lambda goes on reading it after this function has returned.
    auto posted = std::make_shared<QElapsedTimer>();
    posted->start();
    CTrovaProbeDriver probeObject;
    if (partners.OpenViewerProbe(probeObject)) {
        SendShowRun(probeObject, posted->elapsed());
        return;
    }
    StartViewerProgram();
    // The view is the timer's parent and the connection's context, so closing the view ends the
    // search. partners is captured by reference and must live as long as the timer can fire.
    auto* look = new QTimer(&view);
    look->setInterval(200);
    QObject::connect(look, &QTimer::timeout, &view, [look, posted, &partners] {
        CTrovaProbeDriver started;
        const bool up = partners.OpenViewerProbe(started);
        if (up)
            SendShowRun(started, posted->elapsed());
        // Ends the search on success or after 60 s, which at one look every 200 ms is about 300
        // looks.
        if (up || posted->elapsed() > kViewerStartCeilingMs) {
            look->stop();
            // The lambda runs inside the timer's own signal, so the timer may not be deleted
            // directly here.
            look->deleteLater();
        }
    });
    look->start();
}

} // namespace

// ---- menu tables ----

std::vector<CDravPageView::MenuEntry> CDravPageView::ProbeMenuTable(bool sessionUp, const std::string& plotNames,
                                                                    int analysis, int quantity)
{
    // A plain substring search: with the names "tran op" the Tran and Operating Point entries are
    // enabled and the AC and DC ones are grey. Without a session nothing is found.
    const auto has = [&](const char* name) { return sessionUp && plotNames.find(name) != std::string::npos; };
    const auto entry = [&](const char* text, int id, const char* needs) {
        const ProbeKindRow* row = FindProbeKind(id);
        // With analysis kDc and quantity kQuantityPower only DC Power is ticked. For the operating
        // point the quantity is ignored, as it has a single entry.
        const bool checked = row && id != kProbeNormal && row->analysis == analysis &&
                             (analysis == probe::kOp || row->quantity == quantity);
        return MenuEntry{text, id, needs == nullptr || has(needs), checked, false};
    };
    return {
        entry("Normal Cursor\tESC", kProbeNormal, nullptr),
        MenuEntry{},
        entry("AC Voltage/Current", kProbeAc, "ac"),
        entry("DC Voltage/Current", kProbeDc, "dc"),
        entry("DC Power", kProbeDcPower, "dc"),
        entry("Tran Voltage/Current", kProbeTran, "tran"),
        entry("Tran Power", kProbeTranPower, "tran"),
        MenuEntry{},
        entry("Operating Point", kProbeOp, "op"),
    };
}

// Builds the menu from the facts alone, without touching the drawing. The numbers are command ids
// that ShowItemContextMenu passes on, so each must reach a handler there.
std::vector<CDravPageView::MenuEntry> CDravPageView::ItemMenuTable(const ItemMenuFacts& f)
{
    const auto cmd = [](const char* text, int id, bool enabled) { return MenuEntry{text, id, enabled, false, false}; };
    // A submenu has id 0 like a separator; the last flag is what tells FillMenu the two apart.
    const auto sub = [](const char* text) { return MenuEntry{text, 0, true, false, true}; };
    const bool propertyItem = f.part || f.testPoint || f.breakoutOrBus;
    return {
        sub("Place Preferred Part"),
        MenuEntry{},
        cmd("Part Properties...", 32991, propertyItem),
        cmd("Mechanical Properties...", 32999, f.part),
        cmd("Edit Footprint...", 33149, f.part),
        cmd("Node Names...", 32992, f.part || f.breakoutOrBus || f.nodeItem),
        cmd("Item Characteristics...", 33000, f.item && !f.embedded),
        cmd("Edit Symbol...", 33118, true),
        cmd("Send Script", kCmdSendScript, f.scriptLabel),
        sub("Move Item to Layer"),
        MenuEntry{},
        cmd("Push Into Subdrawing", 33120, f.subdrawing),
        cmd("Return to Parent Drawing", 33181, f.parentKnown),
        MenuEntry{},
        sub("Artwork Properties"),
        MenuEntry{},
        cmd("Zoom In (2 x)", 32957, true),
        cmd("Zoom Out (1/2 x)", 32958, true),
        cmd("Fit to Page", 32959, true),
        MenuEntry{},
        cmd("1/4 Default Size", 32952, true),
        cmd("1/2 Default Size", 32953, true),
        cmd("Default Size", 32954, true),
        cmd("2x Default Size", 32955, true),
        cmd("4x Default Size", 32956, true),
        MenuEntry{},
        cmd("Drawing Properties", drawcmd::DrawingProperties, true),
    };
}

// Sends commands on a relative label to the item that owns it, except for the two operating-point
// label types, which remain their own subject. A label without an owner, any other item and null
// come back unchanged.
CDravDrwgItem* CDravPageView::ItemCommandSubject(CDravDrwgItem* item)
{
    if (auto* relative = dynamic_cast<CDravRelativeLabel*>(item);
        relative && relative->m_owner && !dynamic_cast<COPLabel*>(item) && !dynamic_cast<CRelOPLabel*>(item))
        return relative->m_owner;
    return item;
}

CDravPageView::ItemMenuFacts CDravPageView::FactsOfItem(CDravDrwgItem* item) const
{
    ItemMenuFacts f;
    // From here on the facts describe the owner of a relative label, so a click on a part's label
    // offers the part's commands.
    item = ItemCommandSubject(item);
    if (!item)
        return f;
    f.item = true;
    f.part = dynamic_cast<CDravPart*>(item) != nullptr;
    f.subdrawing = dynamic_cast<CDravSubdrawing*>(item) != nullptr;
    const bool pinTestPoint = dynamic_cast<CDravCPTestPt*>(item) != nullptr;
    f.testPoint = pinTestPoint || dynamic_cast<CDravTestPoint*>(item) != nullptr;
    f.breakoutOrBus = dynamic_cast<CDravBreakout*>(item) || dynamic_cast<CDravBus*>(item);
    // A wire or a one-pin item counts as a node item only when it has a node, that is a number of
    // 0 or more. Grounds and pin test points are left out.
    if (dynamic_cast<CDravWire*>(item))
        f.nodeItem = item->GetPinNode(0, false) >= 0;
    else if (dynamic_cast<CDravUniPin*>(item) && !dynamic_cast<CDravGround*>(item) && !pinTestPoint)
        f.nodeItem = item->GetPinNode(0, false) >= 0;
    f.embedded = dynamic_cast<CDravOLEItem*>(item) != nullptr;
    f.scriptLabel = IsScriptLabel(item);
    return f;
}

// ---- partners ----

CrossProbePartners& CDravPageView::Partners()
{
    // Partners set from outside take precedence. Otherwise the drawing's own are made at first use
    // and kept, so later calls return the same object.
    if (m_partners)
        return *m_partners;
    if (!m_drawingPartners)
        m_drawingPartners = std::make_unique<DrawingProbePartners>(m_drawing);
    return *m_drawingPartners;
}

CDravDrwgItem* CDravPageView::ContextItem() const
{
    CDravPage* page = GetPage();
    if (!page)
        return nullptr;
    // m_ptContext is the point where a menu was last opened. The item is looked up afresh at each
    // call, so a command chosen from the menu acts on what lies there now.
    const Point32 p = schematic::ViewToDrawing(m_ptContext, Zoom());
    return page->HitTestItem(p.x, p.y);
}

CDravLabel* CDravPageView::FirstSelectedScriptLabel() const
{
    CDravPage* page = GetPage();
    if (!page)
        return nullptr;
    for (CDravDrwgItem* item : page->IncludedItems())
        if (item->m_selected && IsScriptLabel(item))
            return static_cast<CDravLabel*>(item);
    // The static_cast above is sound because IsScriptLabel has already found the item to be a
    // CDravLabel. With several selected, the first in the page's order wins.
    return nullptr;
}

void CDravPageView::StartViewer()
{
    StartViewerProgram();
}

void CDravPageView::EnsureViewerRuns()
{
    CTrovaProbeDriver probeObject;
    bool started = false;
    // The editor stays in front of a viewer it started: the user goes on
    // probing.
    if (OpenViewerStartingIt(Partners(), probeObject, started) && started)
        if (QWidget* top = window())
            top->raise();
}

void CDravPageView::SendLabelScript(const CDravLabel* label)
{
    if (!label || !IsScriptLabel(label))
        return;
    const std::string text = label->GetShownText();
    // A viewer script needs its receiver running before SendScript; scripts for other targets do
    // not start the viewer.
    if (SplitLabelScript(text).target == ScriptTarget::Viewer)
        EnsureViewerRuns();
    bool warn = m_drawing.App().Preferences().paramWarn != 0;
    CrossProbe(Partners(), m_probe).SendScript(text, warn, &m_drawing.Browser());
    // Written back so that a change SendScript makes to warn lasts beyond this script.
    m_drawing.App().Preferences().paramWarn = warn ? 1 : 0;
}

// ---- the probe click ----

bool CDravPageView::OnProbeClick(Point32 point, bool place, bool ctrl)
{
    CDravPage* page = GetPage();
    if (!page)
        return false;
    const Point32 p = schematic::ViewToDrawing(point, Zoom());
    PinHit hit;
    // A pin takes precedence over whatever item lies under the point, and item stays null in that
    // case. The code below must therefore test onPin before it uses item.
    const bool onPin = page->FindPinAtPoint(p.x, p.y, hit) && hit.item;
    CDravDrwgItem* item = onPin ? nullptr : page->HitTestItem(p.x, p.y);
    if (!onPin && (!item || dynamic_cast<CDravLabel*>(item)))
        return false; // nothing to probe here: the click is an ordinary one
    // An operating-point probe draws no graph and needs no viewer. When placing, PlaceWaveformAt
    // starts the viewer itself if it draws the plot.
    if (!place && m_probe.analysis != probe::kOp)
        EnsureViewerRuns();
    CrossProbe probe(Partners(), m_probe);
    // A failed browser call gives the key 0 instead of stopping the probe.
    const auto partKey = [this](const CDravDrwgItem* of) -> char {
        try {
            return static_cast<char>(m_drawing.Browser().GetPartKey(of->m_partId));
        } catch (const platform::DispatchError&) {
            return 0;
        }
    };
    const auto nodeProbe = [&](const CDravDrwgItem* of, int pin, bool wire, char letter) {
        // A pin of -1 stands for the first pin. A negative node is never probed, and node 0 only
        // while Ctrl is held, as one point of a two-point probe may be ground.
        const std::int32_t node = of->GetPinNode(pin < 0 ? 0 : pin, false);
        if (node < 0 || (node == 0 && !ctrl))
            return ProbeResult{};
        return probe.ProbeNode(m_drawing.GetNodeName(node), wire, letter, ctrl, place);
    };
    ProbeResult result;
    if (onPin) {
        result = nodeProbe(hit.item, hit.pin, true, partKey(hit.item));
    } else if (dynamic_cast<CDravPart*>(item)) {
        const char letter = partKey(item);
        std::string device;
        try {
            // If the lookup fails, device stays empty and the probe goes on with the letter alone.
            device = CutAtBlank(m_drawing.Browser().GetPropertyValue(item->m_partId, 0));
        } catch (const platform::DispatchError&) {
        }
        // A part with key Y is probed through the node at its first pin, not as a device.
        if (letter == 'Y' || letter == 'y')
            result = nodeProbe(item, -1, false, letter);
        else
            result = probe.ProbePart(device, letter, ctrl, place, {});
    } else if (dynamic_cast<CDravContinue*>(item) || dynamic_cast<CDravTestPoint*>(item) ||
               dynamic_cast<CDravWire*>(item)) {
        result = nodeProbe(item, 0, dynamic_cast<CDravWire*>(item) != nullptr, 0);
    }
    // A first point starts the watch for the Ctrl release; a finished pair ends it below, which
    // also clears the pending node.
    if (result.differentialStarted)
        StartCtrlReleaseWatch();
    if (result.differentialEnded)
        EndDifferentialProbe();
    UpdateToolCursor();
    if (result.showOp)
        ShowOpWindow(result.op);
    if (!result.placeScript.empty()) {
        m_placedScript = result.placeScript;
        PlaceWaveformAt(result.placeScript, point); // Embedded waveform plots
    }
    if (!result.probed)
        platform::messages().beep(platform::mb::IconQuestion);
    return result.probed;
}

void CDravPageView::EndDifferentialProbe()
{
    // Cleared before the cursor is updated, so that UpdateToolCursor no longer finds a first point
    // waiting.
    m_probe.pendingFirstNode.clear();
    StopCtrlReleaseWatch();
    UpdateToolCursor();
}

// Applies a probe kind in a fixed order: tool, analysis, quantity, notice to the listeners, then
// the probe itself. The click at the end relies on m_probe being complete.
void CDravPageView::OnProbeKind(int id, ProbeKindOrigin origin)
{
    const ProbeKindRow* row = FindProbeKind(id);
    if (!row)
        return;
    // The frame's tool command, so that the palette and every pane follow.
    if (id == kProbeNormal)
        SetEditToolFromKey(kToolNormal);
    else if (origin == ProbeKindOrigin::MenuBar && LinkedToSimulator(m_drawing))
        SetEditToolFromKey(kToolProbe);
    // A new analysis is taken over only if a session opens. Otherwise the old one stays in force
    // and the status text asks for a session. A rejected plot name does not hold the change back.
    if (row->analysis != m_probe.analysis) {
        CSimSessionDriver session;
        if (Partners().OpenSession(session)) {
            try {
                std::string name = row->analysisName;
                session.SetCurrentPlotName(name);
            } catch (const platform::DispatchError&) {
            }
            Partners().CloseSession(session);
            m_probe.analysis = row->analysis;
        } else if (onStatusText) {
            onStatusText(kAnalysisNeedsSessionPrompt);
        }
    }
    m_probe.quantity = row->quantity;
    if (onProbeSettingsChanged)
        onProbeSettingsChanged(m_probe);
    // The probe menu was opened over something to probe, so the choice probes that point at once;
    // Shift places the plot on the page. A choice from the menu bar has no such point.
    if (id != kProbeNormal && origin == ProbeKindOrigin::ProbeMenu)
        OnProbeClick(m_ptContext, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier, CtrlHeld());
    m_bSkipClick = false;
}

// ---- menus ----

namespace {

void FillMenu(QMenu& menu, const std::vector<CDravPageView::MenuEntry>& entries)
{
    for (const CDravPageView::MenuEntry& e : entries) {
        // Tested before the id, because a submenu also has id 0 and would otherwise turn into a
        // separator. It starts out empty and disabled.
        if (e.submenu) {
            QMenu* sub = menu.addMenu(QString::fromLatin1(e.text.c_str()));
            sub->setEnabled(false);
            continue;
        }
        if (e.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromLatin1(e.text.c_str()));
        // The callers read the command id back from here after exec, so an action without data
        // would come back as 0.
        action->setData(e.id);
        action->setEnabled(e.enabled);
        if (e.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

} // namespace

void CDravPageView::ShowProbeMenu(QPoint client)
{
    bool sessionUp = false;
    std::string plotNames;
    CSimSessionDriver session;
    if (Partners().OpenSession(session)) {
        sessionUp = true;
        try {
            // On failure the names stay empty, which leaves Normal Cursor as the only enabled
            // entry.
            plotNames = session.GetPlotNames();
        } catch (const platform::DispatchError&) {
        }
        // Closed before the menu opens, so the session is not held while the user makes up his
        // mind.
        Partners().CloseSession(session);
    }
    m_ptContext = PixelToView(client);
    QMenu menu(this);
    FillMenu(menu, ProbeMenuTable(sessionUp, plotNames, m_probe.analysis, m_probe.quantity));
    QAction* chosen = menu.exec(mapToGlobal(client));
    // Set before OnProbeKind, which clears it again. After a menu closed without a choice it stays
    // set.
    m_bSkipClick = true;
    if (chosen)
        OnProbeKind(chosen->data().toInt(), ProbeKindOrigin::ProbeMenu);
}

void CDravPageView::ShowItemContextMenu(QPoint client)
{
    // Must come before ContextItem, which looks at this point both for the menu's facts and when
    // Send Script is carried out.
    m_ptContext = PixelToView(client);
    QMenu menu(this);
    FillMenu(menu, ItemMenuTable(FactsOfItem(ContextItem())));
    FillContextLayerMenu(menu, ContextItem());
    QAction* chosen = menu.exec(mapToGlobal(client));
    if (!chosen)
        return;
    const int id = chosen->data().toInt();
    // The first handler that knows the id gets it, so the order matters if two ranges ever
    // overlap. An id that none of them takes goes to onContextCommand, if set.
    if (HandlesSimulationCommand(id))
        OnSimulationCommand(id);
    else if (HandlesLayerCommand(id))
        OnLayerCommand(id);
    else if (HandlesItemCommand(id) || IsZoomCommand(id))
        OnViewCommand(id);
    else if (id == drawcmd::DrawingProperties)
        m_drawing.OnCommand(id);
    else if (onContextCommand)
        onContextCommand(id);
}

// ---- commands ----

bool CDravPageView::HandlesSimulationCommand(int id)
{
    switch (id) {
    case kCmdSimulate:
    case kCmdSimulationControl:
    case kCmdNetListEdit:
    case kCmdTextEdit:
    case kCmdRunViewer:
    case kCmdRunViewerButton:
    case kCmdExportDsp:
    case kCmdRefreshOpValues:
    case kCmdSendScript:
    case kCmdSendSelectedScript: return true;
    // The setup commands are taken as one range, both ends included, so a new id between them is
    // treated as a setup dialog here and in the two methods below.
    default: return (id >= kCmdStandardSetup && id <= kCmdToleranceSetup) || FindProbeKind(id) != nullptr;
    }
}

CommandState CDravPageView::UpdateSimulationCommand(int id)
{
    const IpcMailbox* mailbox = m_drawing.App().Mailbox();
    const bool mailboxMapped = mailbox && mailbox->billboard;
    if (id >= kCmdStandardSetup && id <= kCmdToleranceSetup)
        return {m_drawing.Browser().IsAttached(), false};
    // Probe kinds stay enabled here without a session, unlike in the probe menu, since OnProbeKind
    // answers a missing one with a prompt. The tick follows the same rule as ProbeMenuTable.
    if (const ProbeKindRow* row = FindProbeKind(id))
        return {true, id != kProbeNormal && row->analysis == m_probe.analysis &&
                          (row->analysis == probe::kOp || row->quantity == m_probe.quantity)};
    switch (id) {
    case kCmdRunViewer:
    case kCmdRunViewerButton: return {mailboxMapped, false};
    case kCmdRefreshOpValues:
        // The link is tested first, so OpValuesCurrent is not asked when no simulator is there.
        return {LinkedToSimulator(m_drawing) && SimulationCommands(m_drawing, m_simulation).OpValuesCurrent(), false};
    case kCmdSendScript: return {IsScriptLabel(ContextItem()), false};
    case kCmdSendSelectedScript: return {FirstSelectedScriptLabel() != nullptr, false};
    default: return {true, false};
    }
}

bool CDravPageView::OnSimulationCommand(int id)
{
    if (!HandlesSimulationCommand(id))
        return false;
    EndLabelEdit(); // the typed text reaches the drawing first
    SimulationCommands commands(m_drawing, m_simulation);
    if (id >= kCmdStandardSetup && id <= kCmdToleranceSetup) {
        commands.SetupDialog(id);
        return true;
    }
    if (FindProbeKind(id)) {
        OnProbeKind(id, ProbeKindOrigin::MenuBar);
        return true;
    }
    switch (id) {
    case kCmdSimulate:
        // Each page's parameters on lines of their own.
        commands.Simulate(m_drawing.GetParametersText());
        // Tested after Simulate, so that the viewer is not brought up when no run was requested.
        if (RunRequested(m_drawing))
            ShowRunInViewer(*this, Partners());
        break;
    case kCmdSimulationControl: commands.SimulationControl(); break;
    case kCmdNetListEdit: commands.NetListEdit(); break;
    case kCmdTextEdit: commands.TextEdit(); break;
    case kCmdExportDsp: commands.ExportDsp(); break;
    case kCmdRunViewer:
    case kCmdRunViewerButton: StartViewer(); break;
    case kCmdRefreshOpValues: RefreshOpValues(); break;
    // An item that is no label becomes null in the cast, and SendLabelScript returns at once for
    // null.
    case kCmdSendScript: SendLabelScript(dynamic_cast<CDravLabel*>(ContextItem())); break;
    case kCmdSendSelectedScript: SendLabelScript(FirstSelectedScriptLabel()); break;
    default: break;
    }
    return true;
}

} // namespace schematic

namespace schematic {

void CDravPageView::RefreshOpValues()
{
    CDravPage* page = GetPage();
    if (!page)
        return;
    // Sets the analysis directly, without opening a session as OnProbeKind does, and tells the
    // listeners before the labels are refreshed.
    m_probe.analysis = probe::kOp;
    if (onProbeSettingsChanged)
        onProbeSettingsChanged(m_probe);
    RefreshOpLabels(m_drawing, *page, Partners(), m_drawing.App().Preferences().vSigDigits);
    InvalidateAll();
}

// ---- Embedded waveform plots ----

CDravLayer* CDravPageView::GetReservedLayer(const std::string& prefix, bool create)
{
    CDravPage* page = GetPage();
    return page ? ReservedLayer(m_drawing, *page, prefix, create) : nullptr;
}

CDravOLEItem* CDravPageView::PlaceWaveformAt(const std::string& script, Point32 viewPoint)
{
    CDravPage* page = GetPage();
    // Everything that can refuse the placing is tested before the wait cursor is set. Override
    // cursors are stacked, so a return between set and restore would leave the wait cursor on.
    if (!page || script.empty() || !PlaceInsideExtent(viewPoint, Extent()))
        return nullptr;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    WaveformSource* source = m_waveformSource;
    // A source set from outside is used as it is, and then the viewer is not started from here.
    if (!source) {
        // The viewer draws the plot: it is started when it does not run.
        EnsureViewerRuns();
        // Made at the first plot and kept for the later ones.
        if (!m_viewerWaveforms)
            m_viewerWaveforms = std::make_unique<ViewerWaveformSource>(Partners());
        source = m_viewerWaveforms.get();
    }
    CDravOLEItem* item =
        PlaceWaveformPlot(m_drawing, *page, *this, *source, script, schematic::ViewToDrawing(viewPoint, Zoom()));
    QGuiApplication::restoreOverrideCursor();
    return item;
}

void CDravPageView::TrackProbeHover(Point32 viewPoint)
{
    // Spares the layer lookup and hit test for moves that m_probeHover finds need no new look.
    if (!m_probeHover.NeedsLook(viewPoint))
        return;
    bool overPlot = false;
    // Passing false keeps mere hovering from creating the layer. Without one, overPlot stays
    // false.
    if (CDravLayer* plots = GetReservedLayer(kWaveformLayerPrefix, false)) {
        const Point32 p = schematic::ViewToDrawing(viewPoint, Zoom());
        overPlot = plots->HitTestItem(p.x, p.y) != nullptr;
    }
    // A result of 0 means that the tool in force stays. Otherwise the mouse handler and m_nTool
    // are both changed below, as they have to agree.
    const int tool = m_probeHover.ToolAfterLook(overPlot, m_nTool);
    if (tool == 0)
        return;
    // Not the frame's tool command: the frame's tool stays Probe.
    Mouse().SetTool(tool);
    m_nTool = tool;
    UpdateToolCursor();
}

} // namespace schematic
