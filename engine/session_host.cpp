#include "engine/session_host.h"

#include "engine/ngspice_session.h"
#include "platform/automation_bus.h"

#include <QEventLoop>
#include <QTimer>

#include <clocale>
#include <iostream>

namespace engine {
namespace {

// The running-object name the other programs look for while the simulator
// runs (a drawing that links to the launcher clears the simulator's mailbox
// bytes when nothing answers to it).
constexpr const char* kSimulatorProgId = "Simtrel4.Application.1";

QCoreApplication* newApplication()
{
    static int argc = 1;
    static char name[] = "Tessaly4";
    static char* argv[] = {name, nullptr};
    auto* application = new QCoreApplication(argc, argv);
    // The application object takes the user's locale; numbers stay in the
    // C form for ngspice, the listing and the interpreter, as in a run
    // without the session.
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

} // namespace

SessionHost::SessionHost(EngineControl& control)
    : application_(QCoreApplication::instance() == nullptr ? newApplication() : nullptr),
      script_(NgspiceSession::instance())
{
    script_.simulatorFree = [&control] { return !control.analysisRunning(); };
    script_.analysisDone = [&control] { control.analyseNewPlots(); };
    script_.setSource(control.netlistPath());
    script_.setTitle(control.circuitTitle());
    session_ = std::make_shared<CSimSession>(script_, control);
}

SessionHost::~SessionHost()
{
    withdraw();
}

CommandsDone SessionHost::execute(const std::string& commands)
{
    EngineScript::Reply reply = script_.execute(commands);
    return {std::move(reply.transcript), reply.failed()};
}

std::vector<std::string> SessionHost::loadMonteCarloResults(const std::string& folder, int lots, int cases)
{
    return script_.loadBatch(monteCarloRuns(folder, lots, cases)).problems;
}

void SessionHost::syncPlots()
{
    script_.syncPlots();
}

void SessionHost::handOver()
{
    if (!platform::sessionBusAvailable())
        return;
    // A second engine of the same user leaves the name with the first one.
    registered_ = platform::registerActiveObject(kSimulatorProgId, session_);
    try {
        const std::shared_ptr<platform::Dispatch> launcher = platform::getActiveObject("Marriks.Application");
        launcher->put("SpiceAdvise", platform::Variant::fromObject(session_));
        handedOver_ = true;
    } catch (const platform::DispatchError& e) {
        // Without a launcher the engine runs as well; nobody reaches its session.
        if (e.status() != platform::DispatchStatus::ObjectNotRunning)
            std::cerr << "Tessaly4: the session could not be handed to the launcher: " << e.what() << '\n';
    }
}

void SessionHost::withdraw()
{
    if (registered_) {
        registered_ = false;
        platform::revokeActiveObject(kSimulatorProgId);
    }
    if (!handedOver_)
        return;
    handedOver_ = false;
    try {
        const std::shared_ptr<platform::Dispatch> launcher = platform::getActiveObject("Marriks.Application");
        // Only our own session is taken back; a later engine's stays.
        if (launcher->get("SpiceAdvise").toObject() == session_)
            launcher->call("ReleaseSpiceAdvise");
    } catch (const platform::DispatchError&) {
        // The launcher is gone: nothing to take back.
    }
    platform::finishServing();
}

void SessionHost::serveWaiting()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SessionHost::serve(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace engine
