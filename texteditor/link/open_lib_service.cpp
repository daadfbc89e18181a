/*
 * Takes openLib calls from the bus, answers them at once and does the opening and searching later
 * from the event loop. Each call becomes a queue entry, and one loop serves the entries in order
 * even when dialogs let new calls in. The service must be owned by a shared_ptr, because pending
 * work holds only a weak reference to it.
 */
#include "texteditor/link/open_lib_service.h"

#include "platform/automation_bus.h"
#include "platform/scoped_value.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <unistd.h>

namespace texteditor {

namespace {

void PostToEventLoop(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no loop to post to, so the work runs before this
    // returns.
    if (app == nullptr) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

std::string OpenLibNotice(const std::string& text, bool found)
{
    // No text means nothing was searched for, so found is ignored. With "Q1" and false the notice
    // reads "Couldn't find Q1".
    if (text.empty())
        return "File Found";
    return (found ? "Found " : "Couldn't find ") + text;
}

OpenLibService::OpenLibService(OpenLibHost& host, EditorFrameHost& frames, CompanionFiles& companions,
                               std::string programFolder, Defer defer)
    : host_(host), frames_(frames), companions_(companions), programFolder_(std::move(programFolder)),
      defer_(defer ? std::move(defer) : Defer(PostToEventLoop))
{
}

const platform::DispatchTable& OpenLibService::dispatchTable() const
{
    using platform::VarType;
    static const platform::DispatchTable table = {
        {"openLib",
         platform::MemberKind::Method,
         {VarType::String, VarType::String},
         VarType::Int32,
         [](platform::Dispatch& self, platform::CallKind, platform::DispatchArgs& args) {
             return platform::Variant::fromInt(
                 static_cast<OpenLibService&>(self).openLib(args[0].toString(), args[1].toString()));
         }},
    };
    return table;
}

// The 0 says only that the request was taken; a failure to open is shown to the user, not returned
// to the caller.
int OpenLibService::openLib(const std::string& fileName, const std::string& text)
{
    // The work runs after the answer has left; a service that is gone by
    // then does nothing.
    std::weak_ptr<OpenLibService> self = weak_from_this();
    defer_([self, fileName, text] {
        if (std::shared_ptr<OpenLibService> service = self.lock())
            service->OpenAndSearch(fileName, text);
    });
    return 0;
}

void OpenLibService::OpenAndSearch(const std::string& fileName, const std::string& text)
{
    waiting_.emplace_back(fileName, text);
    // A call that arrives during a dialog of Serve ends here, and the outer loop picks its entry
    // up afterwards.
    if (working_)
        return;
    platform::ScopedValue<bool> working(working_, true);
    while (!waiting_.empty()) {
        // Moved out before the pop, so Serve holds nothing that belongs to the queue.
        const auto [nextFile, nextText] = std::move(waiting_.front());
        waiting_.pop_front();
        Serve(nextFile, nextText);
    }
}

void OpenLibService::Serve(const std::string& fileName, const std::string& text)
{
    companions_.RefreshSearchFolders();
    const std::optional<DocumentId> id = companions_.OpenDocumentWithSearch(fileName, programFolder_);
    if (!id) {
        frames_.ShowError("Unable to open file:\r\n" + fileName);
        return;
    }
    host_.ShowForAutomation(*id);
    // An empty text skips the search.
    const bool found = !text.empty() && host_.FindFromStart(*id, text);
    host_.ShowNotice(OpenLibNotice(text, found));
}

std::optional<bool> SessionBusOfThisUser()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr)
        return std::nullopt;
    // Asks which user runs the bus daemon itself; an empty result means that this could not be
    // learned, false that it is another user.
    const QDBusReply<uint> daemon = bus.interface()->serviceUid(QStringLiteral("org.freedesktop.DBus"));
    if (!daemon.isValid())
        return std::nullopt;
    return daemon.value() == ::getuid();
}

bool OpenLibService::Serve(const std::shared_ptr<OpenLibService>& service, std::string* error)
{
    const std::optional<bool> ownBus = SessionBusOfThisUser();
    if (!ownBus || !*ownBus) {
        if (error != nullptr)
            *error = ownBus ? "the session bus belongs to another user" : "the session bus cannot be reached";
        return false;
    }
    return platform::registerActiveObject(kEditorDocumentProgId, service, error);
}

void OpenLibService::StopServing()
{
    // Work already posted still runs while something owns the service.
    platform::revokeActiveObject(kEditorDocumentProgId);
}

} // namespace texteditor
