// A program of the suite on an X display of its own: xvfb-run starts the
// program in a scratch folder, where the display's name, its authority file
// and the program's process id are written, so that screen_grab can take
// pictures of the screen and the program can be ended on its own (a signal
// to xvfb-run itself would leave the server and the program behind). More
// programs can join it on the same display with the same environment, as a
// user starts several programs of the suite.
#pragma once

#include "testsupport/event_wait.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace xvfb {

// The program's path on PATH, or empty.
inline std::string OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((std::filesystem::path(folder) / name).c_str(), X_OK) == 0)
            return (std::filesystem::path(folder) / name).string();
    return {};
}

// Polls the condition, serving this process's events between tries, until
// it holds or the tests' ceiling for an event has passed.
inline bool WaitFor(const std::function<bool()>& condition)
{
    return korvalen::test::WaitForEvent(condition);
}

// The first line of a file, or empty.
inline std::string FirstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

// The NAME=number lines of xdotool's --shell output.
inline std::map<std::string, int> ShellValues(const std::string& shell)
{
    std::map<std::string, int> values;
    std::stringstream lines(shell);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    return values;
}

class Display {
public:
    // folder holds the display's files, the program's runtime folder and
    // its profile (config); it must exist.
    explicit Display(std::filesystem::path folder) : folder_(std::move(folder)), xvfbRun_(OnPath("xvfb-run")) {}
    ~Display() { Stop(); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Starts program with its arguments (each quoted for the shell) on a
    // 1024 x 768 screen; false when xvfb-run does not start. The display
    // stays until Stop, also when the program ends before, so that the
    // programs launched beside it keep their screen.
    bool Start(const std::string& program, const std::vector<std::string>& arguments)
    {
        process_.setProcessEnvironment(ProgramEnvironment());
        process_.setWorkingDirectory(QString::fromStdString(folder_.string()));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        std::ofstream(folder_ / "display.hold").put('\n');
        std::string script =
            "echo \"$DISPLAY\" > display.txt; echo \"$XAUTHORITY\" > xauthority.txt; '" + program + "'";
        for (const std::string& argument : arguments)
            script += " '" + argument + "'";
        script += " & echo $! > program.pid; wait $!; while [ -e display.hold ]; do sleep 0.2; done";
        process_.start(QString::fromStdString(xvfbRun_),
                       {"-a", "-s", "-screen 0 1024x768x24", "sh", "-c", QString::fromStdString(script)});
        return process_.waitForStarted(korvalen::test::kEventCeilingMs);
    }

    // Starts one more program on the display that Start made, with the same
    // environment (install root, runtime and profile folders) and working
    // folder, as a user starts a second program of the suite; false when the
    // display does not come up or the program does not start. It ends
    // with the display.
    bool Launch(const std::string& program, const std::vector<std::string>& arguments)
    {
        if (!WaitFor([&] { return !FirstLine(folder_ / "display.txt").empty(); }))
            return false;
        QProcessEnvironment env = ProgramEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(FirstLine(folder_ / "display.txt")));
        env.insert(QStringLiteral("XAUTHORITY"), QString::fromStdString(FirstLine(folder_ / "xauthority.txt")));
        auto launched = std::make_unique<QProcess>();
        launched->setProcessEnvironment(env);
        launched->setWorkingDirectory(QString::fromStdString(folder_.string()));
        launched->setProcessChannelMode(QProcess::MergedChannels);
        QStringList args;
        for (const std::string& argument : arguments)
            args << QString::fromStdString(argument);
        launched->start(QString::fromStdString(program), args);
        if (!launched->waitForStarted(korvalen::test::kEventCeilingMs))
            return false;
        launched_.push_back(std::move(launched));
        return true;
    }

    // What xvfb-run and the program wrote so far.
    std::string Output() { return process_.readAll().toStdString(); }

    // A picture of the whole display, or a null image.
    QImage Screenshot() const
    {
        const std::filesystem::path shot = folder_ / "screen.png";
        std::filesystem::remove(shot);
        if (RunOnDisplay(KORVALEN_BIN_DIR "/screen_grab", {QString::fromStdString(shot.string())}) != 0)
            return {};
        return QImage(QString::fromStdString(shot.string()));
    }

    // Runs a helper program (screen_grab, xdotool) on this display; its exit
    // code, or -1 when it does not start or end in time. Its output goes to
    // output when given.
    int RunOnDisplay(const std::string& program, const QStringList& arguments, std::string* output = nullptr) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(FirstLine(folder_ / "display.txt")));
        env.insert(QStringLiteral("XAUTHORITY"), QString::fromStdString(FirstLine(folder_ / "xauthority.txt")));
        QProcess helper;
        helper.setProcessEnvironment(env);
        helper.start(QString::fromStdString(program), arguments);
        if (!helper.waitForFinished(korvalen::test::kEventCeilingMs)) {
            helper.kill();
            helper.waitForFinished(korvalen::test::kEventCeilingMs);
            return -1;
        }
        if (output)
            *output = helper.readAllStandardOutput().toStdString();
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    }

    // Synthetic input through the XTEST extension (xdotool), as a user's
    // keyboard and mouse give it: keys in xdotool's names ("ctrl+s", "F7",
    // "Return"), text typed letter by letter, clicks and drags at screen
    // pixels. Each returns false when xdotool fails.
    bool Key(const std::string& keys) const { return Xdotool({"key", "--delay", "60", QString::fromStdString(keys)}); }
    bool Type(const std::string& text) const
    {
        return Xdotool({"type", "--delay", "40", QString::fromStdString(text)});
    }
    bool Click(int x, int y, int button = 1) const
    {
        return Xdotool(MoveTo(x, y) << "click" << QString::number(button));
    }
    bool DoubleClick(int x, int y) const
    {
        return Xdotool(MoveTo(x, y) << "click"
                                    << "--repeat"
                                    << "2"
                                    << "1");
    }
    bool Drag(int fromX, int fromY, int toX, int toY, int button = 1) const
    {
        const QString b = QString::number(button);
        return Xdotool(MoveTo(fromX, fromY)
                       << "mousedown" << b << "mousemove"
                       << "--sync" << QString::number((fromX + toX) / 2) << QString::number((fromY + toY) / 2)
                       << "mousemove"
                       << "--sync" << QString::number(toX) << QString::number(toY) << "mouseup" << b);
    }
    // Turns the mouse wheel at a pixel: steps > 0 away from the user (up).
    bool Wheel(int x, int y, int steps, const std::string& heldKey = {}) const
    {
        QStringList args = MoveTo(x, y);
        if (!heldKey.empty())
            args << "keydown" << QString::fromStdString(heldKey);
        args << "click"
             << "--repeat" << QString::number(std::abs(steps)) << "--delay"
             << "50" << (steps > 0 ? "4" : "5");
        if (!heldKey.empty())
            args << "keyup" << QString::fromStdString(heldKey);
        return Xdotool(args);
    }

    // The visible top-level windows whose title holds the text, each as
    // its X window id.
    std::vector<std::string> WindowsNamed(const std::string& titlePart) const
    {
        std::string found;
        Xdotool({"search", "--onlyvisible", "--name", QString::fromStdString(titlePart)}, &found);
        std::vector<std::string> ids;
        std::stringstream lines(found);
        for (std::string id; std::getline(lines, id);)
            if (!id.empty())
                ids.push_back(id);
        return ids;
    }

    // Waits until a visible window with the text in its title exists; its
    // id, or empty.
    std::string WaitForWindow(const std::string& titlePart) const
    {
        std::string id;
        WaitFor([&] {
            const auto ids = WindowsNamed(titlePart);
            id = ids.empty() ? std::string() : ids.back();
            return !id.empty();
        });
        return id;
    }

    // The window's place and size on the screen, as xdotool reports it; an
    // empty rectangle when the window is gone.
    QRect WindowGeometry(const std::string& id) const
    {
        std::string shell;
        if (!Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(id)}, &shell))
            return {};
        std::map<std::string, int> values = ShellValues(shell);
        return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
    }

    // Brings the window to the front and gives it the keyboard, as a
    // user's click on its title does (there is no window manager on the
    // display to do it); false when xdotool fails.
    bool FocusWindow(const std::string& id) const
    {
        return Xdotool({"windowraise", QString::fromStdString(id)}) &&
               Xdotool({"windowfocus", "--sync", QString::fromStdString(id)});
    }

    // The window's title, or empty when it is gone.
    std::string WindowTitle(const std::string& id) const
    {
        std::string title;
        Xdotool({"getwindowname", QString::fromStdString(id)}, &title);
        while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
            title.pop_back();
        return title;
    }

    // The titles of the visible top-level windows, for telling what is on
    // the screen.
    std::vector<std::string> WindowTitles() const
    {
        std::vector<std::string> titles;
        for (const std::string& id : WindowsNamed(""))
            if (std::string title = WindowTitle(id); !title.empty())
                titles.push_back(std::move(title));
        return titles;
    }

    // The title of the window that has the keyboard focus.
    std::string ActiveWindowTitle() const
    {
        std::string title;
        Xdotool({"getactivewindow", "getwindowname"}, &title);
        while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
            title.pop_back();
        return title;
    }

    // The program ends first; xvfb-run then ends its server as after any
    // command.
    void Stop()
    {
        for (const std::unique_ptr<QProcess>& launched : launched_) {
            launched->terminate();
            if (!launched->waitForFinished(korvalen::test::kEventCeilingMs))
                launched->kill();
            launched->waitForFinished(korvalen::test::kEventCeilingMs);
        }
        launched_.clear();
        std::error_code ignored;
        std::filesystem::remove(folder_ / "display.hold", ignored);
        if (const pid_t program = std::atoi(FirstLine(folder_ / "program.pid").c_str()); program > 0) {
            ::kill(program, SIGTERM);
            if (!process_.waitForFinished(korvalen::test::kEventCeilingMs))
                ::kill(program, SIGKILL);
        }
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(korvalen::test::kEventCeilingMs))
            process_.kill();
        std::filesystem::remove(folder_ / "program.pid", ignored);
    }

private:
    // What every program of the suite on this display sees: the X platform,
    // the staged install root and the display's own runtime and profile
    // folders.
    QProcessEnvironment ProgramEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("Marriksdir"), QStringLiteral(KORVALEN_ROOT_DIR));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder_ / "runtime").string()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder_ / "config").string()));
        return env;
    }

    // The xdotool words that bring the pointer to a pixel and wait until it
    // is there; none when it is there already, since a synchronised move
    // that moves nothing waits for a motion that never comes (about 15 s).
    QStringList MoveTo(int x, int y) const
    {
        std::string shell;
        if (Xdotool({"getmouselocation", "--shell"}, &shell)) {
            std::map<std::string, int> values = ShellValues(shell);
            if (values.count("X") && values.count("Y") && values["X"] == x && values["Y"] == y)
                return {};
        }
        return {"mousemove", "--sync", QString::number(x), QString::number(y)};
    }

    bool Xdotool(const QStringList& arguments, std::string* output = nullptr) const
    {
        const std::string xdotool = OnPath("xdotool");
        return !xdotool.empty() && RunOnDisplay(xdotool, arguments, output) == 0;
    }

    std::filesystem::path folder_;
    std::string xvfbRun_;
    QProcess process_;
    std::vector<std::unique_ptr<QProcess>> launched_;
};

} // namespace xvfb
