// Catalux: compiles the model libraries into the part database and the
// library index. With -a it compiles both at once, without a window, and
// exits with a code that says whether the builds found errors; without it,
// its main window lets the user choose and start compiles.
#include "dbbuilder/catalux_options.h"
#include "dbbuilder/compile_run.h"
#include "dbbuilder/ui/builder_window.h"
#include "platform/paths.h"

#include <QApplication>

#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace dbbuilder;
    const CataluxOptions options = ParseCataluxArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
        std::cout << CataluxUsage();
        return kExitClean;
    }
    if (!options.error.empty()) {
        std::cerr << "Catalux: " << options.error << "\n" << CataluxUsage();
        return kExitUsage;
    }
    const std::string program = std::filesystem::path(platform::programPath()).parent_path().string();
    const std::string data = !options.dataFolder.empty() ? options.dataFolder : platform::installRoot();
    const std::string programStored = platform::toStoredPath(program);
    const std::string dataStored =
        data.empty() ? std::string() : platform::toStoredPath(std::filesystem::absolute(data).string());
    // A folder named by --data holds everything the run writes, its log
    // too (the install may be read-only to the user). The install's own
    // build keeps the log beside the program (the install root's dv), where
    // the editor's Update Part Database opens it.
    const BuildFolders folders{dataStored, programStored, options.dataFolder.empty() ? programStored : dataStored};
    if (!options.automatic) {
        QApplication application(argc, argv);
        CataluxWindow window(folders, false, options.lookupSymbols);
        window.exec();
        return window.rules().errors() ? kExitBuildErrors : kExitClean;
    }
    BuildReport report([](const std::string& line) { std::cout << line << "\n"; });
    BuildProgress progress;
    const CompileOutcome outcome = RunCompile(CompileChoice::Both, folders, report, progress, options.lookupSymbols);
    return outcome.errors ? kExitBuildErrors : kExitClean;
}
