// The entry of the window library (see window_services.h): the window's
// process mirrors the engine's model from the packets it is sent and sends
// back what the user presses.
#include "engine/engine_window.h"
#include "engine/window_services.h"
#include "platform/widget_message_service.h"

#include <QApplication>
#include <QSocketNotifier>

#include <sys/socket.h>

#include <clocale>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

using namespace engine;

// Qt's own notes (a run-time folder it defaults, what a platform plug-in
// does not support) are no messages of the engine, whose error stream the
// user and the launcher read; its failures are.
void engineQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << "Tessaly4: " << text.toLocal8Bit().constData() << '\n';
}

bool platformAsked()
{
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    return asked != nullptr && asked[0] != '\0';
}

void sendPacket(int socket, char kind, const std::string& text = {})
{
    const std::string packet = std::string(1, kind) + text;
    (void)::send(socket, packet.data(), packet.size(), MSG_NOSIGNAL);
}

// The engine as the window's process reaches it: each request a packet.
class PacketControl : public EngineControl {
public:
    PacketControl(int socket, std::string netlist) : socket_(socket), netlist_(std::move(netlist)) {}
    void requestRun() override { sendPacket(socket_, window_packet::kRun); }
    void requestPause() override { sendPacket(socket_, window_packet::kPause); }
    void requestStop() override { sendPacket(socket_, window_packet::kStop); }
    void requestQuit() override { sendPacket(socket_, window_packet::kQuit); }
    bool analysisRunning() const override { return false; }
    bool paused() const override { return false; }
    std::string netlistPath() const override { return netlist_; }
    std::string circuitTitle() const override { return {}; }
    void analyseNewPlots() override {}

private:
    int socket_;
    std::string netlist_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int tessaly4_window_run(int socket, const char* netlistPath,
                                                                          int launcherPresent)
{
    if (netlistPath == nullptr)
        return 2;
    try {
        // Without QT_QPA_PLATFORM the desktop's own platform is taken, and
        // "offscreen" last, so that a display that cannot be reached ends
        // in a message instead of Qt's ending of the process.
        static int argc = 1;
        static char name[] = "Tessaly4";
        static char platformOption[] = "-platform";
        static char platforms[] = "wayland;xcb;offscreen";
        static char* argv[] = {name, nullptr, nullptr, nullptr};
        if (!platformAsked()) {
            argv[1] = platformOption;
            argv[2] = platforms;
            argc = 3;
        }
        qInstallMessageHandler(engineQtMessages);
        QApplication application(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        if (!platformAsked() && QGuiApplication::platformName() == QLatin1String("offscreen")) {
            sendPacket(socket, window_packet::kNoWindow, "no display can be reached");
            return 0;
        }
        platform::WidgetMessageService boxes;
        platform::setMessageService(&boxes);
        PacketControl control(socket, netlistPath);
        EngineWindowModel model(control, netlistPath, launcherPresent != 0);
        EngineWindow window(model);
        window.onClosed = [socket] {
            sendPacket(socket, window_packet::kClosed);
            QCoreApplication::quit();
        };
        window.showOnScreen();
        sendPacket(socket, window_packet::kShown, window.seen() ? "1" : "0");

        QSocketNotifier incoming(socket, QSocketNotifier::Read);
        QObject::connect(&incoming, &QSocketNotifier::activated, [&] {
            char packet[65536];
            for (;;) {
                const ssize_t n = ::recv(socket, packet, sizeof packet, MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                    break;
                if (n <= 0) { // the engine has ended
                    window.close();
                    QCoreApplication::quit();
                    return;
                }
                const std::string_view text(packet + 1, static_cast<std::size_t>(n - 1));
                switch (packet[0]) {
                case window_packet::kSnapshot:
                    if (const auto snapshot = decodeSnapshot(text))
                        model.apply(*snapshot);
                    break;
                case window_packet::kMessage: model.addMessage(std::string(text)); break;
                case window_packet::kClose:
                    window.close();
                    QCoreApplication::quit();
                    return;
                default: break; // nothing else comes from the engine
                }
            }
            window.refresh();
        });
        const int status = QApplication::exec();
        platform::setMessageService(nullptr);
        return status;
    } catch (const std::exception& e) {
        std::cerr << "Tessaly4: the window cannot be shown: " << e.what() << '\n';
        return 2;
    }
}
