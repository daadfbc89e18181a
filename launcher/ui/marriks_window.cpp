/*
 * Puts the launcher's selector window and tray icon on screen and turns clicks, menu entries and
 * shortcuts into launcher commands. Menu entries and three of the four buttons meet in
 * RunLauncherCommand, which posts a request code on the billboard, opens a dialog or calls the
 * controller; the simulation button goes through the automation object instead. In the other
 * direction, preparation texts and the polled engine state both arrive in one status pane. The
 * window, the icon and their handlers keep references to the LauncherState, so it has to outlive
 * them.
 */
#include "launcher/ui/marriks_window.h"

#include "common/dialogs/message_box.h"

#include "launcher/engine_status.h"
#include "launcher/launcher_help.h"
#include "launcher/launcher_state.h"
#include "launcher/prep_progress.h"
#include "launcher/run_controller.h"
#include "launcher/tool_launch.h"
#include "launcher/ui/marriks_automation.h"
#include "launcher/ui/run_options_dialog.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "platform/text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace launcher {

namespace {

// The selector window's status display: the preprocessor's progress texts
// and the optimizer's lines, the latest at the bottom.
class StatusDisplay : public PrepProgressSink {
public:
    explicit StatusDisplay(QPlainTextEdit* view) : view_(view) {}
    void ShowProgress(const std::string& text) override
    {
        // appendPlainText starts a new paragraph by itself, so trailing line ends are cut first:
        // "done\r\n" is shown as "done" with no blank line after it.
        std::string line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        view_->appendPlainText(QString::fromStdString(platform::messageTextToUtf8(line)));
    }
    // Lets the window repaint and take input during a long preparation. Button, menu and timer
    // handlers can therefore run inside this call, while the caller is still at work.
    void KeepAlive() override { QCoreApplication::processEvents(); }

private:
    QPlainTextEdit* view_;
};

class SelectorWindow : public QMainWindow {
public:
    ~SelectorWindow() override
    {
        // display_ goes away with this window, so the preparation must not keep a pointer to it.
        // The comparison leaves a sink alone that something else has registered since.
        PrepRun& prep = launcher_.prep;
        if (prep.progress == &display_)
            prep.progress = nullptr;
    }

    explicit SelectorWindow(LauncherState& launcher) : launcher_(launcher)
    {
        auto* central = new QWidget(this);
        auto* grid = new QGridLayout(central);
        grid->addWidget(new QLabel(QStringLiteral("Marriks vers 8.0 Program Selector")), 0, 0, 1, 4);
        struct Button {
            int id;
            const char* label;
        };
        const Button buttons[] = {
            {107, "Edit Text Files"}, {108, "Launch Simtrel"}, {109, "Launch Trova"}, {106, "Launch Dravmont"}};
        int column = 0;
        for (const Button& b : buttons) {
            auto* button = new QPushButton(QString::fromLatin1(b.label), central);
            button->setMinimumSize(96, 64);
            // The handler runs long after the loop has ended, so it captures a copy of the id and
            // not the loop's reference.
            int id = b.id;
            connect(button, &QPushButton::clicked, this, [this, id] { buttonClicked(id); });
            grid->addWidget(button, 1, column++);
        }
        status_->setReadOnly(true);
        // Beyond 200 paragraphs the oldest are dropped, which keeps the pane bounded in a long
        // session.
        status_->setMaximumBlockCount(200);
        grid->addWidget(status_, 2, 0, 1, 4);
        launcher_.prep.progress = &display_;
        setCentralWidget(central);
        // The engine's state as the mailbox shows it: a line when it waits
        // for Run, is paused or runs after a wait.
        auto* engineWatch = new QTimer(this);
        // Polled four times a second. engineNotice_ lives as long as the window and carries what
        // it needs from one poll to the next; an empty answer means there is nothing to add to the
        // pane.
        connect(engineWatch, &QTimer::timeout, this, [this] {
            const std::string line = engineNotice_.Next(ReadEngineBytes(launcher_.billboard));
            if (!line.empty())
                display_.ShowProgress(line);
        });
        engineWatch->start(250);

        QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
        addCommand(file, 4000, "New", QKeySequence(Qt::CTRL | Qt::Key_N));
        addCommand(file, 10002, "Open", QKeySequence(Qt::CTRL | Qt::Key_O));
        addCommand(file, 10006, "E&xit/Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));
        QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
        addCommand(run, 4001, "Schematic", QKeySequence(Qt::CTRL | Qt::Key_D));
        addCommand(run, 4002, "Text Editor", {});
        addCommand(run, 4003, "Simulate", QKeySequence(Qt::CTRL | Qt::Key_G));
        addCommand(run, 4004, "Trova", {});
        addCommand(run, 4005, "Simulation Control...", {});
        addCommand(run, 4006, "Reset", {});
        QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
        addCommand(help, 10013, "&Contents", QKeySequence(Qt::Key_F1));
        addCommand(help, 10015, "&About...", {});
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ExitLauncher(launcher_);
        event->ignore(); // the close sequence ends the launcher
    }

private:
    LauncherState& launcher_;
    // Must stay declared before display_, whose initializer takes this pointer; members are
    // initialized in the order of their declaration.
    QPlainTextEdit* status_ = new QPlainTextEdit(this);
    StatusDisplay display_{status_};
    EngineStatusNotice engineNotice_;

    // The id travels in the handler and the window is passed as the parent for dialogs. An empty
    // key sequence leaves the entry without a shortcut.
    void addCommand(QMenu* menu, int id, const char* text, const QKeySequence& keys)
    {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, [this, id] { RunLauncherCommand(launcher_, id, this); });
    }

    // Button ids are translated to the menu's command ids, so a button and its menu entry behave
    // alike: 107 becomes 4002, the text editor request. Button 108 is the exception and posts no
    // request itself.
    void buttonClicked(int id)
    {
        LauncherState& L = launcher_;
        switch (id) {
        case 107: RunLauncherCommand(L, 4002, this); break;
        case 109: RunLauncherCommand(L, 4004, this); break;
        case 106: RunLauncherCommand(L, 4001, this); break;
        case 108:
            // With a registered automation object the click calls its member 7, the same entry a
            // client program would reach. Without one the controller is restarted directly, and
            // with neither the click does nothing.
            if (auto o = MarriksObject(L))
                o->invoke(7, platform::CallKind::Method);
            else if (L.controller)
                L.controller->Restart();
            break;
        default: break;
        }
    }
};

// The request is a single byte, so a second one written before the first is picked up replaces it.
// When the billboard is not open the command is dropped silently.
void writeRequest(LauncherState& L, std::uint8_t code)
{
    IpcBillboard& b = L.billboard;
    if (b.isOpen())
        b.setByte(IpcBillboard::kRequestCode, code);
}

// Shared by Open and New; `create` selects the save dialog and is passed on to the path
// resolution. The launcher state is changed after both early returns, so a cancelled or unresolved
// choice keeps the current project.
bool chooseProject(LauncherState& L, QWidget* parent, bool create)
{
    QString start =
        L.projectFolder.empty() ? QString() : QString::fromStdString(platform::nativePathFor(L.projectFolder));
    QString filter = QStringLiteral("Project Files (*.CIR *.cir)");
    QString chosen = create ? QFileDialog::getSaveFileName(parent, QStringLiteral("Name New Project"), start, filter)
                            : QFileDialog::getOpenFileName(parent, QStringLiteral("Select Project"), start, filter);
    if (chosen.isEmpty())
        return false;
    std::string name = platform::toStoredPath(chosen.toStdString());
    // The dialog's filter does not stop a user from typing another extension or none, so the name
    // is brought to .cir before it is resolved.
    name = ReplaceFileExtension(name, ".cir");
    std::string folder = ResolveProjectPath(name, create);
    if (folder.empty())
        return false;
    L.projectFolder = folder;
    SetProject(L, name);
    // Filled by the first project chosen while it is empty; later choices move projectFolder but
    // leave this folder as it is.
    if (L.launcherFolder.empty())
        L.launcherFolder = folder;
    return true;
}

} // namespace

bool ShowAboutMarriks(QWidget*)
{
    return korvalen::CustomMessageBox("Marriks vers 8.0 Program Selector", "Exit Marriks", "Cancel", nullptr, 0,
                                      "About Marriks") == platform::id::Button1;
}

std::unique_ptr<QObject> CreateTrayIcon(LauncherState& L)
{
    // Callers have to expect a null result on desktops without a notification area.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    auto tray = std::make_unique<QSystemTrayIcon>();
    tray->setToolTip(QStringLiteral("Marriks"));
    auto* menu = new QMenu;
    // setContextMenu does not take ownership and the menu has no parent, so it is deleted when the
    // icon is destroyed. Using the menu as context drops the connection should the menu go first.
    QObject::connect(tray.get(), &QObject::destroyed, menu, [menu] { delete menu; });
    QObject::connect(menu->addAction(QStringLiteral("About Marriks...")), &QAction::triggered, [&L] {
        if (ShowAboutMarriks(nullptr))
            QuitAllTools(L);
    });
    QObject::connect(menu->addAction(QStringLiteral("Exit Marriks")), &QAction::triggered, [&L] { QuitAllTools(L); });
    tray->setContextMenu(menu);
    QObject::connect(tray.get(), &QSystemTrayIcon::activated, [&L](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is the plain click. Other activations, such as the context-menu click or a
        // double click, are ignored here, and the box has to be confirmed before the tools are
        // ended.
        if (reason == QSystemTrayIcon::Trigger && ShowAboutMarriks(nullptr))
            QuitAllTools(L);
    });
    tray->show();
    return tray;
}

bool OpenProjectDialog(LauncherState& launcher, QWidget* parent)
{
    return chooseProject(launcher, parent, false);
}
bool NewProjectDialog(LauncherState& launcher, QWidget* parent)
{
    return chooseProject(launcher, parent, true);
}

std::unique_ptr<QWidget> CreateSelectorWindow(LauncherState& launcher)
{
    auto w = std::make_unique<SelectorWindow>(launcher);
    w->setWindowTitle(QString::fromStdString(launcher.circuitFile));
    return w;
}

void RunLauncherCommand(LauncherState& L, int id, QWidget* parent)
{
    // Commands 4001 to 4004 merely post a request and return at once; the work is done by whoever
    // reads the billboard. Unknown ids are ignored.
    switch (id) {
    case 4000: NewProjectDialog(L, parent); break;
    case 10002: OpenProjectDialog(L, parent); break;
    case 10006: ExitLauncher(L); break;
    case 4001: writeRequest(L, IpcBillboard::kRequestSchematic); break;
    case 4002: writeRequest(L, IpcBillboard::kRequestTextEditor); break;
    case 4003: writeRequest(L, IpcBillboard::kRequestSimulate); break;
    case 4004: writeRequest(L, IpcBillboard::kRequestViewer); break;
    case 4005: ShowSimulationControl(L, parent); break;
    case 4006:
        if (L.controller)
            L.controller->ResetRun();
        break;
    case 10013: ShowLauncherHelp(L, LauncherHelp::FirstTopic); break;
    case 10014: ShowLauncherHelp(L, LauncherHelp::Contents); break;
    case 10015:
    case 40001:
        // 10015 and 40001 ask through the About box first, whereas 40002 ends the tools without a
        // question.
        if (ShowAboutMarriks(parent))
            QuitAllTools(L);
        break;
    case 40002: QuitAllTools(L); break;
    default: break;
    }
}

} // namespace launcher
