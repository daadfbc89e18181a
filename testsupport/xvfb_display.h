// A program of the suite on an X display of its own: xvfb-run starts the
// program in a scratch folder, where the display's name, its authority file
// and the program's process id are written, so that screen_grab can take
// pictures of the screen and the program can be ended on its own (a signal
// to xvfb-run itself would leave the server and the program behind).
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Polls the condition, serving this process's events between tries.
inline bool WaitFor(const std::function<bool()>& condition, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
    return condition();
}

// The first line of a file, or empty.
inline std::string FirstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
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
    // 1024 x 768 screen; false when xvfb-run does not start.
    bool Start(const std::string& program, const std::vector<std::string>& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("Marriksdir"), QStringLiteral(KORVALEN_ROOT_DIR));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder_ / "runtime").string()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder_ / "config").string()));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QString::fromStdString(folder_.string()));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        std::string script = "echo \"$DISPLAY\" > display.txt; echo \"$XAUTHORITY\" > xauthority.txt; "
                             "echo $$ > program.pid; exec '" +
                             program + "'";
        for (const std::string& argument : arguments)
            script += " '" + argument + "'";
        process_.start(QString::fromStdString(xvfbRun_),
                       {"-a", "-s", "-screen 0 1024x768x24", "sh", "-c", QString::fromStdString(script)});
        return process_.waitForStarted(10000);
    }

    // What xvfb-run and the program wrote so far.
    std::string Output() { return process_.readAll().toStdString(); }

    // A picture of the whole display, or a null image.
    QImage Screenshot() const
    {
        const std::filesystem::path shot = folder_ / "screen.png";
        std::filesystem::remove(shot);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(FirstLine(folder_ / "display.txt")));
        env.insert(QStringLiteral("XAUTHORITY"), QString::fromStdString(FirstLine(folder_ / "xauthority.txt")));
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.start(QStringLiteral(KORVALEN_BIN_DIR "/screen_grab"), {QString::fromStdString(shot.string())});
        if (!grab.waitForFinished(20000) || grab.exitCode() != 0)
            return {};
        return QImage(QString::fromStdString(shot.string()));
    }

    // The program ends first; xvfb-run then ends its server as after any
    // command.
    void Stop()
    {
        if (const pid_t program = std::atoi(FirstLine(folder_ / "program.pid").c_str()); program > 0) {
            ::kill(program, SIGTERM);
            if (!process_.waitForFinished(15000))
                ::kill(program, SIGKILL);
        }
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(15000))
            process_.kill();
        std::error_code ignored;
        std::filesystem::remove(folder_ / "program.pid", ignored);
    }

private:
    std::filesystem::path folder_;
    std::string xvfbRun_;
    QProcess process_;
};

} // namespace xvfb
