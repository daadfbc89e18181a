// The text editor's application object: the one running editor of the
// session (a second start hands its command line over and ends), its main
// frame, and the one place where the services it hosts are registered.
#pragma once

#include "texteditor/app/lexmo_command_line.h"
#include "texteditor/app/ui/main_frame.h"
#include "texteditor/view/ui/text_view.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // Opens the files of a command line (a handed-over one too).
    void OpenFromCommandLine(const LexmoCommandLine& line);

private:
    bool ClaimSingleInstance(const LexmoCommandLine& line, std::optional<int>& exitCode);
    // The services the editor hosts (the launcher's mailbox link, the
    // "Lexmo5.Document" object) are registered here, over Frame() as their
    // DocumentOpener.
    void RegisterServices();

    TextViewShared shared_;
    std::unique_ptr<CMainFrame> frame_;
    std::shared_ptr<korvalen::CInstanceObject> instance_;
    std::vector<std::string> registered_;
};

// The arguments of a command line with its files made absolute, for the
// running editor, whose working folder is its own.
std::vector<std::string> HandedOverArguments(const LexmoCommandLine& line);

} // namespace texteditor
