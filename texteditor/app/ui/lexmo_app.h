// The text editor's application object: the one running editor of the
// session (a second start hands its command line over and ends), its main
// frame, and the one place where the services it hosts are registered.
#pragma once

#include "texteditor/app/lexmo_command_line.h"
#include "texteditor/app/ui/editor_link_host.h"
#include "texteditor/app/ui/main_frame.h"
#include "texteditor/link/companion_files.h"
#include "texteditor/link/editor_mailbox_link.h"
#include "texteditor/view/ui/text_view.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class IpcBillboard;
class QTimer;

namespace korvalen {
class CInstanceObject;
}

namespace texteditor {

// The ProgID under which the running editor takes later starts' command lines.
inline constexpr const char* kLexmoInstanceProgId = "Lexmo5.Application";

class CLexmoApp {
public:
    CLexmoApp();
    ~CLexmoApp();
    CLexmoApp(const CLexmoApp&) = delete;
    CLexmoApp& operator=(const CLexmoApp&) = delete;

    // Start-up: nullopt to run the event loop, or the exit code to end with
    // at once (the command line went to the running editor, or it failed).
    std::optional<int> InitInstance(const LexmoCommandLine& line);
    void ExitInstance();

    CMainFrame& Frame() noexcept { return *frame_; }
    TextViewShared& Shared() noexcept { return shared_; }
    // Opens the files of a command line (a handed-over one too): the first
    // through the mailbox link (a bare name from the search folders, the
    // launcher's circuit), the others as paths.
    void OpenFromCommandLine(const LexmoCommandLine& line);

    // The hosted link; null before InitInstance and after ExitInstance.
    EditorMailboxLink* Link() noexcept { return link_.get(); }
    CompanionFiles* Companions() noexcept { return companions_.get(); }

private:
    bool ClaimSingleInstance(const LexmoCommandLine& line, std::optional<int>& exitCode);
    // "/p FILE": the file printed on the default printer, no window shown;
    // the exit code.
    int PrintFromCommandLine(const std::string& file);
    // The services the editor hosts (the launcher's mailbox link, the
    // "Lexmo5.Document" object) are registered here, over Frame(). False
    // when the mailbox cannot be had (the user has been told).
    bool RegisterServices();
    // The first file of a command line through the link; false when the
    // link found nothing to open (the frame then tries the path itself).
    bool OpenThroughLink(const std::string& file);
    void StopServices();

    TextViewShared shared_;
    std::unique_ptr<CMainFrame> frame_;
    std::shared_ptr<korvalen::CInstanceObject> instance_;
    std::vector<std::string> registered_;
    std::unique_ptr<EditorLinkHost> linkHost_;
    std::unique_ptr<IpcBillboard> mailbox_;
    std::unique_ptr<CompanionFiles> companions_;
    std::unique_ptr<EditorMailboxLink> link_;
    std::shared_ptr<OpenLibService> openLib_;
    QTimer* idleTimer_ = nullptr;
    // "/p FOLDER": searched for bare file names after the program's folder.
    std::string optionFolder_;
};

// The arguments of a command line with its files made absolute, for the
// running editor, whose working folder is its own.
std::vector<std::string> HandedOverArguments(const LexmoCommandLine& line);

} // namespace texteditor
