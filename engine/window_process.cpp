#include "engine/window_process.h"

#include "platform/library_entry.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {
namespace {

// The window's process: default signal handling (the engine's handlers
// write the engine's mailbox bytes), the window library, and its entry.
// The window's process keeps its socket and the standard streams only. An
// inherited descriptor would hold what the engine holds past the engine's
// end: the mailbox's engine lock (a run started then would take it for a
// run still going), the mailbox itself. Returns the socket's descriptor.
int keepOnlyStreamsAnd(int socket)
{
    constexpr int kSocket = STDERR_FILENO + 1;
    if (socket != kSocket && ::dup2(socket, kSocket) == kSocket)
        socket = kSocket;
    ::close_range(static_cast<unsigned>(socket) + 1, ~0U, 0);
    return socket;
}

[[noreturn]] void runWindow(int inheritedSocket, const std::string& netlistPath, bool launcherPresent)
{
    const int socket = keepOnlyStreamsAnd(inheritedSocket);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGRTMIN})
        ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::string error;
    // The program is in sm/ of the install tree.
    const std::string path = platform::libraryBesideProgram(kWindowLibrary, 1);
    const auto entry = reinterpret_cast<WindowEntry>(platform::libraryEntry(path, kWindowEntry, error));
    int status = 2;
    if (entry == nullptr) {
        const std::string packet = std::string(1, window_packet::kNoWindow) + error;
        (void)::send(socket, packet.data(), packet.size(), MSG_NOSIGNAL);
    } else {
        status = entry(socket, netlistPath.c_str(), launcherPresent ? 1 : 0);
    }
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace

std::unique_ptr<EngineWindowFront> startWindowProcess(EngineWindowModel& model, const std::string& netlistPath,
                                                      bool launcherPresent, std::string& error)
{
    auto window = std::make_unique<WindowProcess>(model, netlistPath, launcherPresent, error);
    if (!window->started())
        return nullptr;
    return window;
}

WindowProcess::WindowProcess(EngineWindowModel& model, const std::string& netlistPath, bool launcherPresent,
                             std::string& error)
    : model_(model)
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::string("no socket for the window: ") + std::strerror(errno);
        return;
    }
    std::fflush(nullptr); // nothing buffered is written twice
    child_ = ::fork();
    if (child_ < 0) {
        error = std::string("the window's process cannot be started: ") + std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    if (child_ == 0) {
        ::close(ends[0]);
        runWindow(ends[1], netlistPath, launcherPresent);
    }
    ::close(ends[1]);
    socket_ = ends[0];
}

WindowProcess::~WindowProcess()
{
    if (socket_ >= 0)
        ::close(socket_);
    if (child_ <= 0)
        return;
    // The window has nothing to show once the run is over (a window that
    // the user closed has ended already).
    ::kill(child_, SIGTERM);
    ::waitpid(child_, nullptr, 0);
}

void WindowProcess::send(char kind, const std::string& text)
{
    if (socket_ < 0)
        return;
    std::string packet(1, kind);
    packet += text;
    // The window reads as fast as it is sent; a window that does not read
    // (a full socket) loses packets rather than holding the run.
    if (::send(socket_, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN &&
        errno != EWOULDBLOCK) {
        // The window's process has ended: what it said before (why it shows
        // no window) is still to be read.
        poll();
        gone();
    }
}

void WindowProcess::gone()
{
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
    seen_ = false;
}

void WindowProcess::refresh()
{
    if (socket_ < 0 || model_.revision() == sentRevision_)
        return;
    sentRevision_ = model_.revision();
    const EngineWindowModel::Snapshot now = model_.snapshot();
    if (!snapshotSent_ || !(now == sent_)) {
        sent_ = now;
        snapshotSent_ = true;
        send(window_packet::kSnapshot, encodeSnapshot(now));
    }
    const std::vector<std::string>& lines = model_.messages();
    const std::size_t total = model_.droppedMessages() + lines.size();
    std::size_t next = sentMessages_ > model_.droppedMessages() ? sentMessages_ - model_.droppedMessages() : 0;
    for (; next < lines.size(); ++next)
        send(window_packet::kMessage, lines[next]);
    sentMessages_ = total;
}

void WindowProcess::poll()
{
    char packet[4096];
    bool resetSeen = false;
    while (socket_ >= 0) {
        const ssize_t n = ::recv(socket_, packet, sizeof packet, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        // A window's process that ends with packets of ours unread makes the
        // next read say "reset" once, before the packets it sent are read
        // (why it shows no window among them).
        if (n < 0 && errno == ECONNRESET && !resetSeen) {
            resetSeen = true;
            continue;
        }
        if (n <= 0) {
            gone(); // the window's process has ended
            return;
        }
        switch (packet[0]) {
        case window_packet::kShown:
            seen_ = n > 1 && packet[1] == '1';
            settled_ = true;
            break;
        case window_packet::kNoWindow:
            std::fprintf(stderr, "Tessaly4: the engine shows no window (%.*s)\n", static_cast<int>(n - 1), packet + 1);
            gone();
            return;
        case window_packet::kRun: model_.pressRun(); break;
        case window_packet::kPause: model_.pressPause(); break;
        case window_packet::kStop: model_.pressStop(); break;
        case window_packet::kQuit: model_.quit(); break;
        case window_packet::kClosed: model_.markClosed(); break;
        default: break; // nothing else comes from the window
        }
    }
}

void WindowProcess::close()
{
    send(window_packet::kClose, {});
}

} // namespace engine
