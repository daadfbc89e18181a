// The editor's document object "Lexmo5.Document" on the session bus, whose
// one method openLib(file name, text) opens a file in the editor and
// searches it for the text: the schematic editor opens the model database
// builder's log with it, the browser a model library at a part's entry or
// a written report.
//
// The call answers 0 at once and the work follows from the program's event
// loop, so that the calling program never waits on the editor's windows or
// on the message that says what the search found. The object is served
// only on a session bus whose daemon belongs to the editor's own user (that
// daemon admits no other user's programs).
//
// A file name is a path (relative ones below the program's folder; the
// editor's current folder is neither used nor changed) or a bare name
// looked up in the search folders (CompanionFiles::OpenDocumentWithSearch).
#pragma once

#include "texteditor/link/companion_files.h"

#include "platform/automation.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace texteditor {

inline constexpr const char* kEditorDocumentProgId = "Lexmo5.Document";

// What openLib asks of the program besides opening the file.
class OpenLibHost {
public:
    virtual ~OpenLibHost() = default;
    // Marks the document as serving an automation client (it is never
    // closed as an untouched Untitled one), brings the main window to the
    // front, restored, with the caret of the active view shown.
    virtual void ShowForAutomation(DocumentId id) = 0;
    // Searches the document's active view for text from its start (the
    // caret at (0, 0), then Find Again) and leaves the text in the find
    // bar, the view keeping its own find text. True when found.
    virtual bool FindFromStart(DocumentId id, const std::string& text) = 0;
    // Tells the user what happened, in a message that holds nobody up.
    virtual void ShowNotice(const std::string& text) = 0;
};

// The message after openLib: "File Found" for an empty text, else "Found
// <text>" or "Couldn't find <text>".
std::string OpenLibNotice(const std::string& text, bool found);

class OpenLibService : public platform::Dispatch, public std::enable_shared_from_this<OpenLibService> {
public:
    // Runs a piece of work later, from the program's event loop. The default
    // posts it to the QCoreApplication's loop.
    using Defer = std::function<void(std::function<void()>)>;

    // The host, the frame host and the companions outlive the service, and
    // so does programFolder's meaning: the folder below which relative
    // names are found.
    OpenLibService(OpenLibHost& host, EditorFrameHost& frames, CompanionFiles& companions, std::string programFolder,
                   Defer defer = {});

    const platform::DispatchTable& dispatchTable() const override;

    // dispatch id 1: queues the work and answers 0.
    int openLib(const std::string& fileName, const std::string& text);
    // The work of one call: open, show, search, tell. A call whose work
    // comes up while another's is still running (inside its message's or
    // error's event loop) waits, and the waiting ones run in order after it.
    void OpenAndSearch(const std::string& fileName, const std::string& text);

    // Serves the object as the active "Lexmo5.Document". False, with the
    // reason, when the bus cannot be reached, its daemon belongs to another
    // user, or another program serves the name.
    static bool Serve(const std::shared_ptr<OpenLibService>& service, std::string* error = nullptr);
    static void StopServing();

private:
    void Serve(const std::string& fileName, const std::string& text);

    OpenLibHost& host_;
    EditorFrameHost& frames_;
    CompanionFiles& companions_;
    std::string programFolder_;
    Defer defer_;
    bool working_ = false;
    std::deque<std::pair<std::string, std::string>> waiting_; // file name, text
};

// Whether the session bus's daemon runs as this process's user. nullopt
// when the bus cannot be reached or does not say.
std::optional<bool> SessionBusOfThisUser();

} // namespace texteditor
