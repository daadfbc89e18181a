// Tessaly4, the simulator engine: see engine_run.h.
#include "engine/engine_options.h"
#include "engine/engine_run.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    if (arguments.size() == 1 && (arguments[0] == "-h" || arguments[0] == "--help")) {
        std::cout << engine::engineUsage() << '\n'
                  << "Runs a netlist with ngspice; writes <netlist>.out (the listing) and <netlist>.raw.\n"
                     "  /xa          run at once (without it the engine waits for the launcher's run)\n"
                     "  -automode    run at once and end when the run is done\n"
                     "  -uniquebill  use the mailbox named after the netlist\n"
                     "  -nographics  show no window\n";
        return 0;
    }
    std::string error;
    const std::optional<engine::EngineOptions> options = engine::parseEngineArguments(arguments, error);
    if (!options) {
        std::cerr << "Tessaly4: " << error << '\n' << engine::engineUsage() << '\n';
        return 2;
    }
    int status = 0;
    {
        engine::EngineRun run(*options);
        status = run.execute();
    }
    // Every file is written and closed, the mailbox released and the session
    // taken back: the process ends here, without taking down ngspice's
    // circuit and plots piece by piece.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}
