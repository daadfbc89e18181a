/*
 * Ties one drawing to its window: a splitter makes page panes through MakePane, two rulers follow
 * the active pane, and commands from the main frame are sent to the part that handles them. Panes
 * report back through callbacks, and the window passes a change of tool or probe setting on to the
 * other panes, so m_tool, m_drawingAnalysis and m_probeQuantity are the values that new panes
 * start with. ActiveView decides which pane the rulers, layer list, title and pane commands refer
 * to. After creation, InitialUpdateFrame shows and fits the window, and RestoreViewState can then
 * replace that fit with stored values.
 */
#include "schematic/shell/ui/child_frame.h"

#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/drawing_command_ids.h"
#include "schematic/model/config.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/shell/child_frame_rules.h"
#include "schematic/shell/command_feedback.h"
#include "schematic/shell/editor_menus.h"
#include "schematic/shell/ruler.h"
#include "schematic/shell/ui/ruler_bar.h"
#include "schematic/shell/ui/special_splitter.h"
#include "schematic/view/border_zones.h"
#include "schematic/view/ui/drav_page_view.h"

#include "common/ipc_mailbox.h"
#include "platform/message_service.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QTimer>

namespace schematic {

namespace {
constexpr int kPushIntoSubdrawing = 33082;
} // namespace

CChildFrame::CChildFrame(CDravApp& app, CDravDrawing& drawing, QWidget* parent)
    : QMdiSubWindow(parent), m_app(app), m_drawing(drawing), m_tool(ID_TOOL_NORMAL), m_ownLink(drawing)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(drawing.GetTitle()));
    m_body = new QWidget(this);
    m_topRuler = new CRulerBar(CRulerBar::Side::Top, platform::MM_HIMETRIC, true, m_body);
    m_leftRuler = new CRulerBar(CRulerBar::Side::Left, platform::MM_HIMETRIC, false, m_body);
    // The splitter makes its panes through this callback, which reads m_drawing and m_tool; both
    // are set in the initialiser list. The ActiveView()->Zoom() call at the end of the constructor
    // needs at least one pane to exist by then.
    m_splitter = new CSpecialSplitterWnd([this](QWidget* p) { return MakePane(p); }, m_body);
    auto* grid = new QGridLayout(m_body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The top ruler spans both columns and so begins above the left ruler, not above the pane.
    // SyncRulers makes up for that distance.
    grid->addWidget(m_topRuler, 0, 0, 1, 2);
    grid->addWidget(m_leftRuler, 1, 0);
    grid->addWidget(m_splitter, 1, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    setWidget(m_body);
    SetRulerUnits(RulerUnitsText(app.Preferences().units));
    FollowZoom(ActiveView()->Zoom());
}

CChildFrame::~CChildFrame()
{
    // The panes go with the window; the drawing stops reaching them now.
    for (QWidget* pane : m_splitter->Panes())
        m_drawing.RemoveView(static_cast<CDravPageView*>(pane));
}

// Each pane is one of the drawing's views while it lives: the drawing
// repaints it when the model changes.
QWidget* CChildFrame::MakePane(QWidget* parent)
{
    auto* view = new CDravPageView(m_drawing, parent);
    view->OnInitialUpdate();
    // The tool is chosen before the callbacks are attached, so nothing in this first setup can
    // call back into SetEditTool.
    view->ChooseEditTool(m_tool);
    view->onChooseTool = [this](int tool) { SetEditTool(tool); };
    view->onSetEditTool = [this](int tool) { SetEditTool(tool); };
    view->onScrolled = [this, view](int code) { FollowScroll(view, code); };
    view->ProbeSettings().analysis = m_drawingAnalysis;
    view->ProbeSettings().quantity = m_probeQuantity;
    view->onProbeSettingsChanged = [this](const ProbeState& probe) {
        FollowProbeSettings(probe.analysis, probe.quantity);
    };
    // The window's own onStatusText is read when the text arrives, not when the pane is made, so a
    // handler set later still works for panes that exist already.
    view->onStatusText = [this](const std::string& text) {
        if (onStatusText)
            onStatusText(text);
    };
    // A layers or configurations dialog changed what the layer list and the
    // title show.
    view->onLayersChanged = [this] {
        FillLayerList();
        RefreshTitle();
    };
    // Zooming a pane that is not active leaves the rulers alone, since they show the scale of the
    // active one.
    view->onZoomed = [this, view](double zoom) {
        if (view == ActiveView())
            FollowZoom(zoom);
    };
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
    // Mouse events of a scroll area go to its viewport and key events to the view itself, so the
    // filter has to watch both.
    view->viewport()->installEventFilter(this);
    // The conversion to the base pointer is made while the view is whole. When destroyed is
    // emitted the derived parts are already gone, and RemoveView needs this same pointer value to
    // find the entry.
    CDravView* model = view;
    m_drawing.AddView(model);
    // This takes a pane off the drawing's list when it is deleted while the window stays open, as
    // an unsplit does.
    connect(view, &QObject::destroyed, this, [this, model] { m_drawing.RemoveView(model); });
    if (!m_active)
        m_active = view;
    // A pane made by a later split gets the main frame's hooks here; panes that existed before the
    // binder was set get them in SetPaneBinder.
    if (m_bindPane)
        m_bindPane(*view);
    return view;
}

void CChildFrame::SetPaneBinder(std::function<void(CDravPageView& view)> bind)
{
    m_bindPane = std::move(bind);
    if (m_bindPane)
        for (QWidget* pane : m_splitter->Panes())
            m_bindPane(*static_cast<CDravPageView*>(pane));
}

// The active-layer list follows the active pane's page and makes the
// chosen layer the page's current one.
void CChildFrame::UseLayerList(QComboBox* list)
{
    m_layerList = list;
    if (!list)
        return;
    FillLayerList();
    // The activated signal comes from the user's choice and not from setCurrentIndex, so refilling
    // the list does not change the page's current layer. The layer is found by the number stored
    // with the item, because the position in the list need not equal it.
    connect(list, &QComboBox::activated, this, [this, list](int index) {
        if (CDravPage* page = ActiveView()->GetPage())
            page->SetCurrentLayerByNumber(list->itemData(index).toInt());
    });
}

void CChildFrame::FillLayerList()
{
    if (!m_layerList)
        return;
    // The list is emptied before the page is looked up, so a window without a page shows no layers
    // left from an earlier one.
    m_layerList->clear();
    const CDravPage* page = ActiveView() ? ActiveView()->GetPage() : nullptr;
    if (!page)
        return;
    for (const auto& layer : page->Layers()) {
        m_layerList->addItem(QString::fromStdString(m_drawing.GetLayerName(layer->m_number)), layer->m_number);
        // The item just added is the last one, so count() - 1 is its index.
        if (layer.get() == page->CurrentLayer())
            m_layerList->setCurrentIndex(m_layerList->count() - 1);
    }
}

// Updates the remembered pane although it is const, which is why m_active is mutable. When the
// focus is outside the panes, for example in the layer list, the last focused pane stays active.
// Callers must allow for null, the result when there are no panes.
CDravPageView* CChildFrame::ActiveView() const
{
    for (QWidget* pane : m_splitter->Panes()) {
        if (pane->hasFocus())
            m_active = static_cast<CDravPageView*>(pane);
    }
    // The remembered pane may have gone with an unsplit.
    const auto panes = m_splitter->Panes();
    // The pointer is compared with the living panes and not dereferenced, since its pane may be
    // deleted. If it is not among them the first pane takes over.
    if (std::find(panes.begin(), panes.end(), m_active) == panes.end())
        m_active = panes.empty() ? nullptr : static_cast<CDravPageView*>(panes.front());
    return m_active;
}

void CChildFrame::SetToolPalette(QWidget* palette)
{
    m_splitter->SetPalette(palette);
}

void CChildFrame::SetLayerBar(QWidget* layerBar, QComboBox* activeLayerList)
{
    QWidget* old = m_splitter->LayerBar();
    m_splitter->SetLayerBar(layerBar);
    // Deletion waits for the event loop, so a signal from the old bar can finish first and
    // m_layerList has moved to the new list by then. Passing the same bar again must not delete
    // it, hence the comparison.
    if (old && old != layerBar)
        old->deleteLater();
    UseLayerList(activeLayerList);
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease) && onUserInput)
        onUserInput();
    // While Undo (Redo) can run its shortcut takes Ctrl+Z before the pane
    // sees it; a pane that gets the key has nothing to undo (redo).
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        CDravPageView* view = ActiveView();
        if (key->key() == Qt::Key_Z && (key->modifiers() & Qt::ControlModifier) && view && view->GetPage() &&
            UndoKeyBeeps(key->modifiers() & Qt::ShiftModifier, view->GestureRunning(), view->GetPage()->HasUndo(),
                         view->GetPage()->HasRedo()))
            platform::messages().beep(platform::mb::IconInformation);
    }
    // The beep does not use up the key: the event still goes to the base class, whose result
    // decides whether the pane receives it.
    return QMdiSubWindow::eventFilter(watched, event);
}

void CChildFrame::SetEditTool(int tool)
{
    // Stored first, so that a pane made by a later split starts with the same tool.
    m_tool = tool;
    for (QWidget* pane : m_splitter->Panes())
        static_cast<CDravPageView*>(pane)->ChooseEditTool(tool);
}

void CChildFrame::SetRulerScale(double spacing, unsigned ticksPerLabel, bool repaint)
{
    for (CRulerBar* ruler : {m_topRuler, m_leftRuler}) {
        ruler->SetScale({spacing, ticksPerLabel});
        if (repaint)
            ruler->update();
    }
}

void CChildFrame::SyncRulers(int code, int x, int y, const CDravPageView* view)
{
    if (!view || view != ActiveView())
        return;
    // The scale's start stands where the pane's left (top) edge is: the
    // origin is the scroll position less the distance between the two.
    const QPoint corner = view->viewport()->mapTo(m_body, QPoint(0, 0));
    // Suppose the pane's top edge is at 60 in m_body, the left ruler's at 50 and its scale starts
    // 4 pixels in: the offset is 6. If 6 pixels are 150 logical units and y is -1000, the origin
    // becomes 1000 - 150 = 850, and the ruler reads 1000 level with the pane's edge.
    if (code == 1 || code == 3) {
        const int offset = corner.y() - m_leftRuler->mapTo(m_body, QPoint(0, 0)).y() - m_leftRuler->ScaleStart();
        // y is logical, upwards: the distance scrolled down is -y.
        m_leftRuler->SetOrigin(-y - m_leftRuler->ToLogical(offset));
        // A hidden ruler still gets its new origin; just the repaint is left out.
        if (m_leftRuler->isVisible())
            m_leftRuler->update();
    }
    if (code == 0 || code == 3) {
        const int offset = corner.x() - m_topRuler->mapTo(m_body, QPoint(0, 0)).x() - m_topRuler->ScaleStart();
        m_topRuler->SetOrigin(x - m_topRuler->ToLogical(offset));
        if (m_topRuler->isVisible())
            m_topRuler->update();
    }
}

void CChildFrame::FollowScroll(const CDravPageView* view, int code)
{
    const platform::Point32 at = view->ScrollOrigin();
    SyncRulers(code, at.x, at.y, view);
}

void CChildFrame::FollowZoom(double zoom)
{
    const RulerScale scale = RulerScaleForZoom(zoom);
    SetRulerScale(scale.spacing, scale.ticksPerLabel, true);
}

void CChildFrame::ShowRulers(bool show)
{
    m_topRuler->ShowRuler(show);
    m_leftRuler->ShowRuler(show);
    // Showing or hiding the rulers can move the pane's corner within m_body, so both origins are
    // worked out again.
    if (CDravPageView* view = ActiveView())
        FollowScroll(view, 3);
}

bool CChildFrame::RulersShown() const
{
    // ShowRulers switches both rulers together, so the top one answers for the pair.
    return m_topRuler->IsRulerShown();
}

void CChildFrame::SetRulerUnits(const std::string& text)
{
    m_topRuler->SetUnitsText(text);
    m_leftRuler->SetUnits(text);
}

QRect CChildFrame::GetViewArea() const
{
    const QRect c = m_body->rect();
    // The right and bottom edges are exclusive, so they are built from left plus width: a body 800
    // wide at 0 gives 800, where QRect::right() would give 799.
    const platform::Rect32 area =
        ViewArea({c.left(), c.top(), c.left() + c.width(), c.top() + c.height()}, m_leftRuler->sizeHint().width(),
                 m_topRuler->sizeHint().height(), RulersShown());
    return {area.left, area.top, area.width(), area.height()};
}

std::int32_t CChildFrame::PageNumber() const
{
    const CDravPage* page = ActiveView() ? ActiveView()->GetPage() : nullptr;
    // 0 stands for no page, both here and in the stored view record.
    return page ? page->m_number : 0;
}

platform::WindowPlacement PlacementOf(const QWidget& window)
{
    platform::WindowPlacement placement;
    constexpr std::uint32_t kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3;
    // Maximized is tested first, so a window that reports both states is stored as maximized.
    placement.showCmd = window.isMaximized() ? kShowMaximized : window.isMinimized() ? kShowMinimized : kShowNormal;
    // A window inside the MDI area keeps its own geometry while shown normally.
    const bool normalKept = window.isWindow() || window.isMaximized() || window.isMinimized();
    // For a maximized or minimized window the normal rectangle is the one to store, since its
    // present geometry is not the size it returns to. If Qt has no valid normal geometry, the
    // present one is used.
    const QRect normal = normalKept && window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    // The edges are exclusive here too: left 10 and width 300 give right 310, which
    // PlaceChildWindow turns back into a width of 300.
    placement.normalPosition = {normal.left(), normal.top(), normal.left() + normal.width(),
                                normal.top() + normal.height()};
    return placement;
}

platform::Size32 ChildWindowArea(const QMdiArea& area)
{
    QSize size = area.viewport()->size();
    // A hidden area, or one under 200 by 150 pixels, counts as not laid out yet. The estimate is
    // then the main window's size less 120 in height, so 1280 by 800 gives 1280 by 680.
    if (!area.isVisible() || size.width() < 200 || size.height() < 150)
        size = area.window()->size() - QSize(0, 120);
    return {size.width(), size.height()};
}

bool PlaceChildWindow(QMdiSubWindow& child, const QMdiArea& area, const platform::Rect32& stored)
{
    const std::optional<platform::Rect32> r = UsableChildPlacement(stored, ChildWindowArea(area));
    if (!r)
        return false;
    child.setGeometry(r->left, r->top, r->width(), r->height());
    return true;
}

ViewStateRecord CChildFrame::ViewState() const
{
    const platform::WindowPlacement placement = PlacementOf(*this);
    ViewStateRecord record;
    record.page = PageNumber();
    record.showCmd = static_cast<std::int32_t>(placement.showCmd);
    record.normalPosition = placement.normalPosition;
    // Without a pane, the zoom and scroll position keep the defaults of ViewStateRecord.
    if (const CDravPageView* view = ActiveView()) {
        record.scaleFactor = view->Zoom();
        record.scroll = view->ScrollOrigin();
    }
    return record;
}

void CChildFrame::ShowPage(std::int32_t page)
{
    // Asking for the page already shown does nothing, so the user's zoom and scroll position are
    // kept. Otherwise the page is switched first, because the fit, the layer list and the title
    // all read it from the pane.
    if (CDravPageView* view = ActiveView(); view && PageNumber() != page) {
        view->SetPageNumber(page);
        FitView(*view);
        FillLayerList();
        RefreshTitle();
    }
}

// "<drawing>, Page 2 of 3", with the configuration's name after the
// drawing's when it has more than one.
void CChildFrame::RefreshTitle()
{
    const CDravPageView* view = ActiveView();
    const CDravPage* page = view ? view->GetPage() : nullptr;
    const CDravConfig* config = m_drawing.CurrentConfig();
    const std::string title = FrameTitle(m_drawing.GetTitle(), config ? config->m_name : std::string(),
                                         static_cast<int>(m_drawing.Configs().size()), page ? page->m_number : 0,
                                         m_drawing.GetPageCount(), page != nullptr);
    // An empty result from FrameTitle falls back to the drawing's plain title.
    setWindowTitle(QString::fromStdString(title.empty() ? m_drawing.GetTitle() : title));
}

void CChildFrame::RestoreViewState(const ViewStateRecord& record, const platform::WindowPlacement& placement)
{
    // Drops the waiting fit, which would otherwise replace the stored zoom at the first showing.
    // InitialUpdateFrame has to run before this function, as it fits the window or sets the flag
    // again.
    m_fitPending = false;
    ShowPage(record.page);
    // The normal rectangle is set before the window is maximized or minimized, so that it is the
    // one the window later returns to. State and rectangle come from the placement argument; those
    // in the record are not read here.
    if (const QMdiArea* area = mdiArea())
        PlaceChildWindow(*this, *area, placement.normalPosition);
    if (placement.showCmd == 3)
        showMaximized();
    else if (placement.showCmd == 2)
        showMinimized();
    // Zoom and scroll come last because ShowPage may have fitted the page and the placement
    // changes the pane's size.
    if (CDravPageView* view = ActiveView())
        view->SetZoomAndScroll(record.scaleFactor, record.scroll);
}

void CChildFrame::PostCloseOnce()
{
    if (m_closePosted)
        return;
    m_closePosted = true;
    // The zero timer closes the window after control returns to the event loop, so the handler
    // that asked for it can finish with the window alive. With this as context, the call is
    // dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { close(); });
}

void CChildFrame::InitialUpdateFrame(bool makeVisible, bool rulersShown)
{
    if (!makeVisible)
        return;
    // The rulers are set before the window shows and is fitted, because they take room from the
    // pane.
    ShowRulers(rulersShown);
    show();
    // Before the main window shows, the panes have no size of their own
    // yet: the fit waits for the window's first showing.
    if (window()->isVisible())
        FitToWindow();
    else
        m_fitPending = true;
}

void CChildFrame::FitToWindow()
{
    m_fitPending = false;
    // Layout changes normally wait for the event loop. Activating the outer layout and then the
    // body's gives the pane its real size before the fit measures it.
    if (layout())
        layout()->activate();
    m_body->layout()->activate();
    if (CDravPageView* view = ActiveView())
        FitView(*view);
}

// The page's items fill the pane; a page without items shows whole.
void CChildFrame::FitView(CDravPageView& view)
{
    if (!view.FitToPage())
        view.ZoomToPage(m_drawing.m_pageWidth, m_drawing.m_pageHeight);
}

void CChildFrame::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    // FitToWindow clears the flag, so hiding and showing the window again keeps the user's zoom.
    if (m_fitPending && window()->isVisible())
        FitToWindow();
}

SimulatorSessionLink& CChildFrame::Link()
{
    return m_link ? *m_link : m_ownLink;
}

bool CChildFrame::SimulationLinkUp() const
{
    const IpcMailbox* mailbox = m_app.Mailbox();
    // The qualified name picks the free function; without it the call would find this member,
    // which takes no arguments. No mailbox is passed on as a null billboard.
    return schematic::SimulationLinkUp(mailbox ? mailbox->billboard : nullptr, m_drawing.LauncherDispatch() != nullptr);
}

bool CChildFrame::RefreshAnalyses(int number)
{
    return m_analyses.RefreshAnalyses(number, Link());
}

void CChildFrame::SetSimulatorPlot(const std::string& name)
{
    AnalysisChoice::SetSimulatorPlot(name, Link(), m_drawingAnalysis);
}

std::string CChildFrame::GetSimulatorPlot()
{
    return AnalysisChoice::GetSimulatorPlot(Link());
}

// One analysis and probe quantity per window: its buttons and every pane's
// probe show the same.
void CChildFrame::FollowProbeSettings(int analysis, int quantity)
{
    // The members are set first, for panes made later. The loop then writes plain fields of each
    // pane's ProbeState, which calls no callback, so a change reported by one pane does not come
    // round again.
    m_drawingAnalysis = analysis;
    m_probeQuantity = quantity;
    SelectAnalysis(analysis);
    for (QWidget* pane : m_splitter->Panes()) {
        ProbeState& probe = static_cast<CDravPageView*>(pane)->ProbeSettings();
        probe.analysis = analysis;
        probe.quantity = quantity;
    }
}

bool CChildFrame::HandlesCommand(int id)
{
    // This list, UpdateCommand and OnCommand test the same groups of commands. A new group has to
    // be added to all three, or it will be claimed without being carried out, or have no state.
    return IsToolCommand(id) || AnalysisOfCommand(id) >= 0 || id == ID_PROBE_VOLTAGE_CURRENT || id == ID_PROBE_POWER ||
           CDravPageView::HandlesViewCommand(id) || CDravPageView::HandlesSimulationCommand(id) ||
           CDravPageView::IsPreferredPartCommand(id) || HandlesPaneCommand(id);
}

CommandState CChildFrame::UpdateCommand(int id)
{
    const bool linkUp = SimulationLinkUp();
    if (IsToolCommand(id))
        return ToolCommandState(id, m_tool, linkUp);
    // The plots are refreshed only while the link is up; the && keeps a missing session from being
    // asked.
    if (const int analysis = AnalysisOfCommand(id); analysis >= 0)
        return m_analyses.AnalysisCommandState(analysis, linkUp, linkUp && RefreshAnalyses(analysis));
    if (id == ID_PROBE_VOLTAGE_CURRENT)
        return VoltageCurrentState(linkUp, m_drawingAnalysis, m_probeQuantity);
    if (id == ID_PROBE_POWER)
        return PowerState(linkUp, m_drawingAnalysis, m_probeQuantity);
    if (CDravPageView::HandlesViewCommand(id)) {
        CDravPageView* view = ActiveView();
        return view ? view->UpdateViewCommand(id) : CommandState{};
    }
    if (CDravPageView::HandlesSimulationCommand(id)) {
        CDravPageView* view = ActiveView();
        return view ? view->UpdateSimulationCommand(id) : CommandState{};
    }
    if (CDravPageView::IsPreferredPartCommand(id))
        return {ActiveView() != nullptr, false};
    if (HandlesPaneCommand(id))
        return UpdatePaneCommand(id);
    return {};
}

bool CChildFrame::OnCommand(int id)
{
    if (IsToolCommand(id)) {
        SetEditTool(id);
        return true;
    }
    if (const int analysis = AnalysisOfCommand(id); analysis >= 0) {
        SetSimulatorPlot(PlotNameOfAnalysis(analysis));
        // Choosing the AC analysis sets the quantity back to voltage and current, even if power
        // was chosen before; the other analyses keep the present quantity.
        FollowProbeSettings(analysis, analysis == kAc ? kProbeVoltageCurrent : m_probeQuantity);
        return true;
    }
    if (id == ID_PROBE_VOLTAGE_CURRENT || id == ID_PROBE_POWER) {
        FollowProbeSettings(m_drawingAnalysis, id == ID_PROBE_POWER ? kProbePower : kProbeVoltageCurrent);
        return true;
    }
    if (CDravPageView::HandlesViewCommand(id)) {
        // Without a pane nothing happens, yet the result is true: the command belongs to this
        // window, and false would tell the caller that it does not.
        if (CDravPageView* view = ActiveView())
            view->OnViewCommand(id);
        return true;
    }
    if (CDravPageView::HandlesSimulationCommand(id)) {
        if (CDravPageView* view = ActiveView())
            view->OnSimulationCommand(id);
        return true;
    }
    if (CDravPageView::IsPreferredPartCommand(id)) {
        if (CDravPageView* view = ActiveView())
            view->OnPreferredPart(id);
        return true;
    }
    if (HandlesPaneCommand(id)) {
        OnPaneCommand(id);
        return true;
    }
    return false;
}

bool CChildFrame::HandlesPaneCommand(int id)
{
    return FindLetterPlacement(id) || IsTestPointCommand(id) || id == kPlaceGround || id == kPlaceContinuation ||
           id == kPartsBrowser || id == kPushIntoSubdrawing || id == drawcmd::ReNetAll;
}

CommandState CChildFrame::UpdatePaneCommand(int id)
{
    CDravPageView* view = ActiveView();
    const CDravPage* page = view ? view->GetPage() : nullptr;
    if (!page)
        return {};
    if (id == kPartsBrowser)
        return {m_drawing.Browser().IsAttached(), false};
    if (id == kPushIntoSubdrawing)
        return {PushIntoTarget(*page) != nullptr, false};
    // Re Net All has no test of its own here and follows the pane's answer for fitting to the
    // page.
    if (id == drawcmd::ReNetAll)
        return {view->ZoomCommandEnabled(kFitToPage), false};
    return {true, false};
}

// Placing by letter as the keys place (the digit typed before is the
// variant where the letter takes one); grounds, continuations and test
// points turn an unknown variant into 0.
void CChildFrame::OnPaneCommand(int id)
{
    CDravPageView* view = ActiveView();
    CDravPage* page = view ? view->GetPage() : nullptr;
    if (!page)
        return;
    const int prefix = view->DigitPrefix();
    try {
        // With 2 typed before, a ground gets variant 2; with 5 it gets 0, as just 0 to 3 are kept.
        // Id 32828 places "Y" with 5 as variant 5 but turns 3 into 0, and 32829 uses variant 2
        // whatever was typed. Both are tested before IsTestPointCommand, whose branch gives 6 to
        // an id other than 32830 and 32831.
        if (const LetterPlacement* letter = FindLetterPlacement(id))
            view->PlacePart(letter->letter, letter->variant < 0 ? prefix : letter->variant);
        else if (id == kPlaceGround)
            view->PlaceGround(prefix >= 0 && prefix <= 3 ? prefix : 0);
        else if (id == kPlaceContinuation)
            view->PlaceContinuation(prefix >= 0 && prefix <= 3 ? prefix : 0);
        else if (id == 32828)
            view->PlacePart("Y", prefix < 0 || prefix == 2 || prefix == 3 || prefix == 4 || prefix == 6 ? 0 : prefix);
        else if (id == 32829)
            view->PlacePart("Y", 2);
        else if (IsTestPointCommand(id))
            view->PlaceTestPoint(id == 32830 ? 3 : id == 32831 ? 4 : 6);
        else if (id == kPartsBrowser)
            OnPartsBrowser(*view, *page);
        else if (id == kPushIntoSubdrawing)
            m_drawing.OnPushIntoSubdrawing(PushIntoTarget(*page));
        else if (id == drawcmd::ReNetAll) {
            // The nets are rebuilt before CountNetsInUse runs, so the report in the status bar
            // gives the new count.
            m_drawing.OnCommand(drawcmd::ReNetAll);
            view->SimulationSettings().reNet = true;
            if (onStatusText)
                onStatusText(ReNetAllReport(CountNetsInUse(m_drawing), m_drawing.GetPageCount()));
        }
    } catch (const platform::DispatchError& e) {
        // The browser object failed: nothing was placed.
        platform::messages().show(e.what(), "Dravmont Error", platform::mb::IconError);
    }
}

void CChildFrame::OnPartsBrowser(CDravPageView& view, CDravPage& page)
{
    // Tested before the browser opens, so the user does not pick a part that could not be placed
    // on the current layer.
    if (CheckReservedLayer(m_drawing, page))
        return;
    const std::int32_t partId = m_drawing.Browser().DoBrowse(nullptr);
    // A negative id means that there is no part to place, while 0 is a valid one. A DispatchError
    // from the browser is caught in OnPaneCommand.
    if (partId >= 0)
        view.PlacePartById(partId);
}

} // namespace schematic
