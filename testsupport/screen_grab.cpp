// screen_grab OUT.png [DELAY-MS]: writes a picture of the whole screen of the
// display it runs on (an Xvfb server in the end-to-end checks), after an
// optional wait, so that a program's windows can be looked at and compared.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    constexpr char kUsage[] = "usage: screen_grab OUT.png [DELAY-MS]\n"
                              "Writes a picture of the whole screen of its display, after DELAY-MS.\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (argc == 3)
        QThread::msleep(static_cast<unsigned long>(std::strtoul(argv[2], nullptr, 10)));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "screen_grab: no screen\n");
        return 1;
    }
    const QPixmap picture = screen->grabWindow(0);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "screen_grab: the picture could not be taken or written\n");
        return 1;
    }
    return 0;
}
