#include "schematic/shell/ui/main_frame.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/qt_text.h"
#include "platform/registry.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/shell/about.h"
#include "schematic/shell/main_frame_rules.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/editor_shell_qt.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>

#include <algorithm>

namespace drav5 {
namespace {

// The window of a drawing until the drawing's own child frame is installed:
// its title, and the view that tells the drawing it is shown.
class DefaultDrawingChild : public QLabel {
public:
    explicit DefaultDrawingChild(schematic::CDravDrawing& drawing)
        : QLabel(platform::toQString(drawing.GetTitle())), m_drawing(drawing)
    {
        setAlignment(Qt::AlignCenter);
        setMinimumSize(320, 200);
        m_drawing.AddView(&m_view);
    }
    ~DefaultDrawingChild() override { m_drawing.RemoveView(&m_view); }
    DefaultDrawingChild(const DefaultDrawingChild&) = delete;
    DefaultDrawingChild& operator=(const DefaultDrawingChild&) = delete;

private:
    schematic::CDravDrawing& m_drawing;
    schematic::CDravView m_view;
};

constexpr const char* kCommandProperty = "korvalenCommand";

} // namespace

CMainFrame::CMainFrame(CDrav5App& app) : m_app(app)
{
    setObjectName(QStringLiteral("Dravmont5Class"));
    setWindowTitle(kAppName);
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    BuildMenus();
    statusBar()->showMessage(QStringLiteral("Ready"));
    resize(1024, 720);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        m_app.OnActiveDrawingChanged(ActiveDrawing());
        RefreshTitle();
    });
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { m_keeper.Tick(); });
    m_tick.start();
    connect(&m_autosave, &QTimer::timeout, this, [this] { AutosaveTick(ActiveDrawing()); });
}

CMainFrame::~CMainFrame()
{
    m_keeper.SetDestroying();
    m_tick.stop();
    m_autosave.stop();
}

// ---- menus ---------------------------------------------------------------------

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, const QKeySequence& keys)
{
    QAction* action = menu->addAction(text);
    action->setProperty(kCommandProperty, id);
    if (!keys.isEmpty())
        action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions[id] = action;
    return action;
}

void CMainFrame::BuildMenus()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    AddCommand(m_fileMenu, 57600, QStringLiteral("&New"), QKeySequence::New);
    AddCommand(m_fileMenu, 57601, QStringLiteral("&Open..."), QKeySequence::Open);
    AddCommand(m_fileMenu, 57602, QStringLiteral("&Close"));
    AddCommand(m_fileMenu, 57603, QStringLiteral("&Save"), QKeySequence::Save);
    AddCommand(m_fileMenu, 57604, QStringLiteral("Save &As..."));
    AddCommand(m_fileMenu, 57611, QStringLiteral("Save Cop&y As..."));
    m_fileMenu->addSeparator();
    AddCommand(m_fileMenu, 57606, QStringLiteral("Print Set&up..."));
    m_recentAnchor = m_fileMenu->addSeparator();
    AddCommand(m_fileMenu, 57665, QStringLiteral("E&xit"));

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    AddCommand(options, 32966, QStringLiteral("Show &Rulers"))->setCheckable(true);
    m_actions[32966]->setChecked(m_rulersShown);
    options->addSeparator();
    AddCommand(options, 32853, QStringLiteral("Sa&ve Preferences"));
    AddCommand(options, 32852, QStringLiteral("Restore &Default Prefs"));

    QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
    AddCommand(actions, 32888, QStringLiteral("&Marriks/Simulation Control..."));
    AddCommand(actions, 32886, QStringLiteral("Net&List Edit..."));
    AddCommand(actions, 32887, QStringLiteral("Text E&dit"));
    AddCommand(actions, 32889, QStringLiteral("&Simulate"), QKeySequence(QStringLiteral("Ctrl+G")));
    AddCommand(actions, 32890, QStringLiteral("&Trova"));

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    AddCommand(window, 57650, QStringLiteral("&Cascade"));
    AddCommand(window, 57651, QStringLiteral("Tile &Horizontal"));
    AddCommand(window, 57652, QStringLiteral("Tile &Vertical"));
    AddCommand(window, 32951, QStringLiteral("&Go To Schematic"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    AddCommand(help, 57666, QStringLiteral("&Help Index"));
    help->addSeparator();
    AddCommand(help, 57664, QString::fromLatin1(kAboutMenuText));

    for (QMenu* menu : {m_fileMenu, options, actions})
        connect(menu, &QMenu::aboutToShow, this, [this] {
            const bool drawing = ActiveDrawing() != nullptr;
            for (int id : {57602, 57603, 57604, 57611, 32853, 32852, 32888, 32886, 32887, 32889})
                m_actions[id]->setEnabled(drawing);
        });
}

QAction* CMainFrame::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::RebuildRecentMenu()
{
    for (QAction* action : m_recentActions)
        m_fileMenu->removeAction(action);
    qDeleteAll(m_recentActions);
    m_recentActions.clear();
    const std::vector<std::string>& recent = m_app.Shell().RecentFiles();
    int number = 0;
    for (const std::string& path : recent) {
        ++number;
        if (path.empty())
            continue;
        auto* action = new QAction(platform::toQString(RecentMenuText(number, path)), m_fileMenu);
        connect(action, &QAction::triggered, this, [this, path] { m_app.OpenDocumentFile(path); });
        m_fileMenu->insertAction(m_recentAnchor, action);
        m_recentActions.push_back(action);
    }
    if (!m_recentActions.empty())
        m_recentActions.push_back(m_fileMenu->insertSeparator(m_recentAnchor));
}

bool CMainFrame::OnCommand(int id)
{
    switch (id) {
    case 57600:
        m_app.OnFileNew();
        return true;
    case 57601:
        m_app.OnFileOpen();
        return true;
    case 57606:
        m_app.DoPrintSetup(this);
        return true;
    case 57664:
        m_app.OnAppAbout();
        return true;
    case 57665:
        close();
        return true;
    case 57666:
        m_app.OnHelpIndex();
        return true;
    case 32966:
        OnShowRulers();
        return true;
    default:
        return DrawingCommand(id) || WindowCommand(id) || ActionCommand(id);
    }
}

// Commands of the active drawing.
bool CMainFrame::DrawingCommand(int id)
{
    static constexpr int kDrawingCommands[] = {57602, 57603, 57604, 57611, 32853, 32852};
    if (std::find(std::begin(kDrawingCommands), std::end(kDrawingCommands), id) == std::end(kDrawingCommands))
        return false;
    schematic::CDravDrawing* drawing = ActiveDrawing();
    if (!drawing)
        return true;
    if (id == 57602) {
        if (QMdiSubWindow* child = m_mdi->currentSubWindow())
            child->close();
    } else if (id == 32853) {
        OnSavePreferences();
    } else {
        drawing->OnCommand(id);
    }
    return true;
}

bool CMainFrame::WindowCommand(int id)
{
    switch (id) {
    case 57650:
        m_mdi->cascadeSubWindows();
        return true;
    case 57651:
    case 57652:
        TileChildren(id == 57651);
        return true;
    case 32951:
        m_app.BringMainWindowToFront();
        return true;
    default:
        return false;
    }
}

// The drawing's simulation commands go to its browser object.
bool CMainFrame::ActionCommand(int id)
{
    if (id == 32890) {
        OnWaveformViewer();
        return true;
    }
    if (id != 32889 && id != 32888 && id != 32887 && id != 32886)
        return false;
    schematic::CDravDrawing* drawing = ActiveDrawing();
    if (!drawing)
        return true;
    if (id == 32889) {
        SimulateDrawing(*drawing);
        return true;
    }
    try {
        if (id == 32888)
            drawing->Browser().marriks();
        else if (id == 32887)
            drawing->Browser().textedit();
        else
            drawing->Browser().netEdit();
    } catch (const platform::DispatchError& e) {
        platform::messages().show(e.what(), "Dravmont Error", platform::mb::IconError);
    }
    return true;
}

void CMainFrame::OnShowRulers()
{
    m_rulersShown = !m_rulersShown;
    m_actions[32966]->setChecked(m_rulersShown);
    for (const auto& [child, drawing] : m_children)
        if (auto* hooks = dynamic_cast<DrawingWindowHooks*>(child->widget()))
            hooks->ShowRulers(m_rulersShown);
}

void CMainFrame::OnSavePreferences()
{
    SavePlacement();
    if (schematic::CDravDrawing* drawing = ActiveDrawing())
        drawing->OnCommand(32853);
}

// The viewer starts on its own; a failure to start is not reported.
void CMainFrame::OnWaveformViewer()
{
    const std::string root = platform::installRoot();
    if (root.empty())
        return;
    platform::Process::start(platform::installFolderPath(platform::InstallFolder::Pv) + "/Trova5", {});
}

void CMainFrame::TileChildren(bool horizontal)
{
    const QList<QMdiSubWindow*> children = m_mdi->subWindowList();
    if (children.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = static_cast<int>(children.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* child = children[i];
        child->showNormal();
        if (horizontal)
            child->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
        else
            child->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
    }
}

void CMainFrame::RefreshTitle()
{
    std::string project;
    if (schematic::CDravDrawing* current = m_app.Shell().CurrentDrawing()) {
        try {
            if (current->Browser().IsAttached())
                project = current->Browser().GetProjectName();
        } catch (const platform::DispatchError&) {
        }
    }
    const schematic::CDravDrawing* active = ActiveDrawing();
    setWindowTitle(platform::toQString(MainFrameTitle(project, active ? active->GetTitle() : std::string())));
}

// ---- child windows ---------------------------------------------------------------

QMdiSubWindow* CMainFrame::OpenChild(schematic::CDravDrawing& drawing)
{
    QWidget* content = m_factory ? m_factory(drawing) : nullptr;
    if (!content)
        content = new DefaultDrawingChild(drawing);
    QMdiSubWindow* child = m_mdi->addSubWindow(content);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(platform::toQString(drawing.GetTitle()));
    child->installEventFilter(this);
    m_children[child] = &drawing;
    if (auto* hooks = dynamic_cast<DrawingWindowHooks*>(content))
        hooks->ShowRulers(m_rulersShown);
    child->show();
    m_mdi->setActiveSubWindow(child);
    m_app.OnActiveDrawingChanged(&drawing);
    RefreshTitle();
    return child;
}

void CMainFrame::CloseChildrenOf(schematic::CDravDrawing& drawing)
{
    std::vector<QMdiSubWindow*> closing;
    for (const auto& [child, owner] : m_children)
        if (owner == &drawing)
            closing.push_back(child);
    for (QMdiSubWindow* child : closing) {
        m_children.erase(child);
        child->removeEventFilter(this);
        m_mdi->removeSubWindow(child);
        // At once: the window's view must leave the drawing before it goes.
        delete child;
    }
    if (m_app.Shell().CurrentDrawing() == &drawing)
        m_app.Shell().SetCurrentDrawing(nullptr);
    m_app.OnActiveDrawingChanged(ActiveDrawing());
    RefreshTitle();
}

void CMainFrame::CloseChildrenLater(schematic::CDravDrawing& drawing)
{
    schematic::CDravDrawing* target = &drawing;
    QTimer::singleShot(0, this, [this, target] {
        const auto open = OpenDrawings();
        if (std::find(open.begin(), open.end(), target) != open.end())
            m_app.Shell().CloseDrawing(*target);
    });
}

void CMainFrame::ActivateChildOf(schematic::CDravDrawing& drawing)
{
    for (const auto& [child, owner] : m_children)
        if (owner == &drawing) {
            m_mdi->setActiveSubWindow(child);
            return;
        }
}

schematic::CDravDrawing* CMainFrame::ActiveDrawing() const
{
    QMdiSubWindow* child = m_mdi->currentSubWindow();
    const auto it = m_children.find(child);
    return it == m_children.end() ? nullptr : it->second;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        auto* child = qobject_cast<QMdiSubWindow*>(watched);
        if (child && m_children.count(child) && !ChildMayClose(child)) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A drawing with another window open closes this one only; the last window
// asks to save and then closes the drawing (later, outside this event).
bool CMainFrame::ChildMayClose(QMdiSubWindow* child)
{
    schematic::CDravDrawing* drawing = m_children[child];
    const bool last = std::count_if(m_children.begin(), m_children.end(),
                                    [&](const auto& entry) { return entry.second == drawing; }) == 1;
    if (!last) {
        m_children.erase(child);
        return true;
    }
    if (drawing->SaveModified())
        CloseChildrenLater(*drawing);
    return false;
}

// ---- closing -------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    if ((m_closeQuestion && !m_closeQuestion()) || !AskToSaveAll(OpenDrawings())) {
        // The program goes on as before: the tick keeps serving the mailbox.
        m_closing = false;
        event->ignore();
        return;
    }
    m_keeper.SetDestroying();
    m_tick.stop();
    m_autosave.stop();
    m_app.Shell().CloseAllDrawings();
    // Drawings the shell does not own (a tool's, a test's) lose their windows.
    while (!m_children.empty())
        CloseChildrenOf(*m_children.begin()->second);
    event->accept();
}

void CMainFrame::CommitData(QSessionManager& manager)
{
    if (!manager.allowsInteraction())
        return;
    const bool saved = AskToSaveAll(OpenDrawings());
    manager.release();
    if (!saved)
        manager.cancel();
}

void CMainFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        if (QMdiSubWindow* child = m_mdi->currentSubWindow())
            if (auto* hooks = dynamic_cast<DrawingWindowHooks*>(child->widget()))
                hooks->ReturnToNormalTool();
    QMainWindow::changeEvent(event);
}

// ---- timers ----------------------------------------------------------------------

void CMainFrame::StartAutosaveTimer(int milliseconds)
{
    m_autosave.start(std::max(milliseconds, 1000));
}

void CMainFrame::PollDatabaseBuilder() { m_app.PollDatabaseBuilder(); }

bool CMainFrame::ReconnectActiveDrawing()
{
    schematic::CDravDrawing* drawing = ActiveDrawing();
    if (!drawing || !drawing->Browser().IsAttached())
        return false;
    try {
        if (!drawing->Browser().ReconnectToMarriks())
            return false;
    } catch (const platform::DispatchError&) {
        return false;
    }
    m_app.Shell().SetCurrentDrawing(drawing);
    return true;
}

std::vector<schematic::CDravDrawing*> CMainFrame::OpenDrawings() { return m_app.Shell().OpenDrawings(); }

void CMainFrame::ScheduleClose(int delayMs)
{
    if (m_closeScheduled)
        return;
    m_closeScheduled = true;
    QTimer::singleShot(delayMs, this, [this] {
        m_closeScheduled = false;
        close();
    });
}

void CMainFrame::Beep() { platform::messages().beep(platform::mb::IconWarning); }

// ---- placement -------------------------------------------------------------------

bool CMainFrame::LoadPlacement()
{
    const auto bytes = platform::getProfileBinary(schematic::kEditorProfile, schematic::kPreferences, "MainWindow");
    if (!bytes || bytes->size() < platform::WindowPlacement::kSize)
        return false;
    const platform::WindowPlacement stored = platform::WindowPlacement::decode(bytes->data());
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry() : QRect();
    if (screen.width() <= 0 || screen.height() <= 0)
        screen = QRect(0, 0, 4096, 4096);
    const platform::Rect32 placed = PlaceOnScreen(
        stored.normalPosition, {screen.left(), screen.top(), screen.left() + screen.width(), screen.top() + screen.height()});
    if (placed.width() > 0 && placed.height() > 0)
        setGeometry(placed.left, placed.top, placed.width(), placed.height());
    constexpr std::uint32_t kShowMaximized = 3;
    if (stored.showCmd == kShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void CMainFrame::SavePlacement() const
{
    platform::WindowPlacement placement;
    constexpr std::uint32_t kShowNormal = 1, kShowMaximized = 3;
    placement.showCmd = isMaximized() ? kShowMaximized : kShowNormal;
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    placement.normalPosition = {normal.left(), normal.top(), normal.left() + normal.width(),
                                normal.top() + normal.height()};
    std::uint8_t bytes[platform::WindowPlacement::kSize];
    placement.encode(bytes);
    platform::writeProfileBinary(schematic::kEditorProfile, schematic::kPreferences, "MainWindow", bytes, sizeof bytes);
}

} // namespace drav5
