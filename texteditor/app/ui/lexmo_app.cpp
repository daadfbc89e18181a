/*
 * Takes the program from its command line to a running editor and back down again. InitInstance
 * makes the frame first, because the callbacks registered after it use the frame; then it prints
 * and ends, hands the command line to a running editor, or registers the services, applies the
 * preferences and opens the files. Callbacks that arrive later reach the services through members
 * they test for null, and StopServices clears those in reverse order of dependence. The destructor
 * runs the same shutdown.
 */
#include "texteditor/app/ui/lexmo_app.h"

#include "common/ipc_billboard.h"
#include "common/single_instance.h"
#include "platform/automation_bus.h"
#include "platform/paths.h"
#include "texteditor/link/search_folders.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace texteditor {

namespace {

QFont DefaultEditorFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}

} // namespace

std::vector<std::string> HandedOverArguments(const LexmoCommandLine& line)
{
    std::vector<std::string> arguments;
    if (line.line) {
        arguments.push_back("-line");
        arguments.push_back(std::to_string(*line.line));
    }
    for (const std::string& file : line.files) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
        arguments.push_back(ec ? file : absolute.lexically_normal().string());
    }
    return arguments;
}

CLexmoApp::CLexmoApp()
{
    shared_.defaultFont = DefaultEditorFont();
}

CLexmoApp::~CLexmoApp()
{
    ExitInstance();
}

// Returns true when this process should go on as the editor, registered or alone. On false,
// exitCode has been set: success when the running editor took the command line, failure when it
// did not.
bool CLexmoApp::ClaimSingleInstance(const LexmoCommandLine& line, std::optional<int>& exitCode)
{
    instance_ = std::make_shared<korvalen::CInstanceObject>(
        [this](const std::vector<std::string>& arguments) {
            // A command line that does not parse is refused with false, before anything is queued.
            const LexmoCommandLine handed = ParseLexmoCommandLine(arguments);
            if (!handed.error.empty())
                return false;
            // Runs after the call has answered, so that the caller is free.
            QTimer::singleShot(0, QApplication::instance(), [this, handed] {
                frame_->BringToFront();
                OpenFromCommandLine(handed);
            });
            return true;
        },
        [this] {
            std::vector<std::string> titles;
            for (CChildFrame* child : frame_->Children())
                titles.push_back(child->Title());
            return titles;
        });
    std::string error;
    switch (korvalen::ClaimSingleInstance(kLexmoInstanceProgId, instance_, HandedOverArguments(line), &error)) {
    // Recorded so that ExitInstance revokes the name; when running alone there is nothing to
    // revoke.
    case korvalen::InstanceClaim::Registered: registered_.push_back(kLexmoInstanceProgId); return true;
    case korvalen::InstanceClaim::RunAlone: instance_.reset(); return true;
    case korvalen::InstanceClaim::HandedOver:
        instance_.reset();
        exitCode = kLexmoExitOk;
        return false;
    case korvalen::InstanceClaim::Failed: break;
    }
    instance_.reset();
    std::fprintf(stderr, "Lexmo5: the running editor did not take the command line: %s\n", error.c_str());
    exitCode = kLexmoExitStartFailed;
    return false;
}

// The order follows the references: the companions need the link host, the link needs the mailbox
// and both of those, and the document service needs the host and the companions.
bool CLexmoApp::RegisterServices()
{
    linkHost_ = std::make_unique<EditorLinkHost>(*frame_);
    mailbox_ = std::make_unique<IpcBillboard>();
    if (!mailbox_->open().ok()) {
        linkHost_->ShowError(std::string(kMailboxUnavailable));
        return false;
    }
    companions_ = std::make_unique<CompanionFiles>(*linkHost_, ProgramSearchFolderSources(optionFolder_));
    link_ = std::make_unique<EditorMailboxLink>(*mailbox_, *linkHost_, *companions_);
    // A second start hands its command line over on the session bus
    // (ClaimSingleInstance, before this): the editor that gets here is the
    // only one, and takes over whatever presence the mailbox shows.
    const auto claim = link_->OpenEditorBillboard({}, [] { return false; });
    if (claim != ClaimResult::Claimed) {
        linkHost_->ShowError(std::string(kMailboxUnavailable));
        return false;
    }
    openLib_ =
        std::make_shared<OpenLibService>(*linkHost_, *linkHost_, *companions_, FolderOf(platform::programPath()));
    std::string error;
    // Failing to serve this object is reported on stderr but does not stop the start, unlike a
    // failing mailbox.
    if (!OpenLibService::Serve(openLib_, &error))
        std::fprintf(stderr, "Lexmo5: %s is not served: %s\n", kEditorDocumentProgId, error.c_str());
    // The menu callbacks outlive the services for a moment during shutdown, so they test the
    // pointers on each call instead of capturing the objects.
    frame_->SetLinkCommands({[this] { return link_ && link_->LauncherCommandsEnabled(); },
                             [this](LauncherCommand command) {
                                 if (link_)
                                     link_->RunLauncherCommand(command);
                             },
                             [this] { return companions_ && companions_->CompanionCommandsEnabled(); },
                             [this](CompanionFile file) {
                                 if (companions_)
                                     companions_->OpenCompanion(file);
                             }});
    // The frame owns the timer; idleTimer_ only borrows it.
    idleTimer_ = new QTimer(frame_.get());
    QObject::connect(idleTimer_, &QTimer::timeout, frame_.get(), [this] {
        if (link_)
            link_->OnIdle();
    });
    idleTimer_->start(10);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, frame_.get(), [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && link_)
            link_->NoteActivated();
    });
    return true;
}

// Cuts off the callers first, the timer and the menu commands, then drops the objects that hold
// references to the companions and the mailbox, and those two last. Null tests let it run after a
// start that stopped halfway, or a second time.
void CLexmoApp::StopServices()
{
    if (idleTimer_)
        idleTimer_->stop();
    if (frame_)
        frame_->SetLinkCommands({});
    if (openLib_) {
        OpenLibService::StopServing();
        openLib_.reset();
    }
    if (link_) {
        link_->ReleaseEditorBillboard();
        link_.reset();
    }
    companions_.reset();
    mailbox_.reset();
}

std::optional<int> CLexmoApp::InitInstance(const LexmoCommandLine& line)
{
    std::optional<int> exitCode;
    frame_ = std::make_unique<CMainFrame>(shared_);
    if (!line.printOrFolder.empty()) {
        // A folder is searched; anything else is a file to print, which
        // this start does on its own, whatever editor runs.
        std::error_code ec;
        const std::filesystem::path named = std::filesystem::absolute(line.printOrFolder, ec).lexically_normal();
        if (!std::filesystem::is_directory(named, ec))
            return PrintFromCommandLine(named.string());
        optionFolder_ = named.string();
    }
    if (!ClaimSingleInstance(line, exitCode))
        return exitCode;
    if (!RegisterServices())
        return kLexmoExitStartFailed;
    // Has to come before the first document opens, since new windows take their font and saved
    // place from the preferences.
    frame_->ApplyPreferences(LoadLexmoPreferences());
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, frame_.get(), [this] {
        if (!SaveLexmoPreferences(frame_->CurrentPreferences()))
            std::fprintf(stderr, "Lexmo5: the preferences could not be saved\n");
    });
    if (line.automation) {
        // No window until a client asks; the editor ends when its last
        // client lets go while no window shows.
        if (instance_)
            platform::setLastClientReleaseHandler(instance_, [this] {
                if (!frame_->isVisible())
                    QTimer::singleShot(0, QApplication::instance(), [] { QApplication::quit(); });
            });
        return std::nullopt;
    }
    OpenFromCommandLine(line);
    // Nothing named, or nothing could be opened: the editor then starts with a blank document.
    if (frame_->Children().empty())
        frame_->NewDocument();
    frame_->show();
    return std::nullopt;
}

int CLexmoApp::PrintFromCommandLine(const std::string& file)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) {
        std::fprintf(stderr, "Lexmo5: no printer is set up; %s was not printed\n", file.c_str());
        return kLexmoExitStartFailed;
    }
    std::string error;
    if (!frame_->PrintFile(file, printer, error)) {
        std::fprintf(stderr, "Lexmo5: %s was not printed: %s\n", file.c_str(), error.c_str());
        return kLexmoExitStartFailed;
    }
    return kLexmoExitOk;
}

// The line number belongs to the first file alone. When the link opened that file, its path is
// read back from the active window, because the link may have found it in another folder than the
// one named.
void CLexmoApp::OpenFromCommandLine(const LexmoCommandLine& line)
{
    bool first = true;
    for (const std::string& file : line.files) {
        if (first && OpenThroughLink(file)) {
            if (line.line)
                if (CChildFrame* child = frame_->ActiveChild())
                    frame_->OpenAtLine(child->Document().PathName(), *line.line);
        } else if (first && line.line) {
            frame_->OpenAtLine(file, *line.line);
        } else {
            frame_->OpenDocumentFile(file);
        }
        first = false;
    }
}

bool CLexmoApp::OpenThroughLink(const std::string& file)
{
    if (!link_)
        return false;
    // If the working folder cannot be read, the start folder is passed on empty and the attempt
    // still goes ahead.
    std::error_code ec;
    const std::string startFolder = std::filesystem::current_path(ec).string();
    const auto text = HandOverCommandLine(platform::programPath(), file, startFolder);
    return text && link_->OpenFromCommandLine(*text);
}

// May run twice, once called directly and again from the destructor; the second run finds empty
// members and does nothing.
void CLexmoApp::ExitInstance()
{
    StopServices();
    for (const std::string& progId : registered_)
        platform::revokeActiveObject(progId);
    registered_.clear();
    instance_.reset();
}

} // namespace texteditor
