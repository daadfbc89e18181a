// Tessaly4, the simulator engine: see engine_run.h.
#include "engine/engine_options.h"
#include "engine/engine_run.h"

#include <QCoreApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    std::string error;
    const std::optional<engine::EngineOptions> options = engine::parseEngineArguments(arguments, error);
    if (!options) {
        std::cerr << "Tessaly4: " << error << '\n' << engine::engineUsage() << '\n';
        return 2;
    }
    // The event loop serves the session object on the session bus.
    QCoreApplication application(argc, argv);
    engine::EngineRun run(*options);
    return run.execute();
}
