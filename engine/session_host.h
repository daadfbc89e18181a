// The session services (see session_services.h) as the session library
// makes them: the suite's interpreter over the engine's plots, the session
// object, the hand-over to the launcher over the session bus, and the Qt
// event loop that serves the bus (with an application object of its own
// when the process has none).
#pragma once

#include "engine/engine_script.h"
#include "engine/session_services.h"
#include "engine/sim_session.h"

#include <QCoreApplication>

#include <memory>
#include <string>

namespace engine {

class SessionHost : public SessionServices {
public:
    explicit SessionHost(EngineControl& control);
    ~SessionHost() override;
    SessionHost(const SessionHost&) = delete;
    SessionHost& operator=(const SessionHost&) = delete;

    CommandsDone execute(const std::string& commands) override;
    void syncPlots() override;
    void handOver() override;
    void withdraw() override;
    void serveWaiting() override;
    void serve(int ms) override;
    std::vector<std::string> loadMonteCarloResults(const std::string& folder, int lots, int cases) override;

private:
    std::unique_ptr<QCoreApplication> application_;
    EngineScript script_;
    std::shared_ptr<CSimSession> session_;
    bool handedOver_ = false;
    bool registered_ = false;
};

} // namespace engine
