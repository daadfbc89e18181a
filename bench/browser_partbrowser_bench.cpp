// The Part Browser opening: its rules (category table, index, the first
// part list and the chosen part) and the whole window offscreen with its
// symbol preview drawn, on the bundled catalogue of the staged install root
// and on a generated catalogue of 20,000 parts.
#include "browser/partbrowser/part_browser_model.h"
#include "browser/partbrowser/tests/catalog_fixture.h"
#include "browser/partbrowser/ui/part_browser_dialog.h"
#include "platform/message_service.h"
#include "platform/paths.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace browser;

namespace {

// A catalogue of 20 types x 10 sub types x 100 parts, every part indexed.
std::string GeneratedRoot()
{
    // The process id keeps runs at the same time apart. The closing slash is needed because file
    // names are appended to this text directly.
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/korvalen_pb_bench_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder + "dv");
    // Every index row below names symlib.sym, so the generated root gets a copy of the real one.
    // Overwriting keeps a folder left under the same process id from stopping the run.
    std::filesystem::copy_file(std::string(KORVALEN_ROOT_DIR) + "/dv/symlib.sym", folder + "dv/symlib.sym",
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<testing_catalog::Type> types;
    // Binary mode writes the \r\n line ends exactly as given.
    std::ofstream index(folder + kPartIndexName, std::ios::binary);
    index << "..\\lib\r\n..\\dv\r\n";
    for (int t = 0; t < 20; ++t) {
        testing_catalog::Type type{"Type" + std::to_string(t), {}};
        for (int s = 0; s < 10; ++s) {
            testing_catalog::SubType sub{"Sub" + std::to_string(s), {}};
            for (int p = 0; p < 100; ++p) {
                // For type 3, sub type 4, part 57 the name is P3_4_57. The database record and the
                // index row both carry MP3_4_57, so each part has one row in either file.
                const std::string name = "P" + std::to_string(t) + "_" + std::to_string(s) + "_" + std::to_string(p);
                sub.records.push_back(name + ";M" + name + ";Q;0;Generated part " + name);
                index << "Q0 M" << name << " \\parts.lib \\symlib.sym\r\n";
            }
            type.subTypes.push_back(std::move(sub));
        }
        types.push_back(std::move(type));
    }
    // The temporary stream is closed at the end of this statement and the index stream on return,
    // so both files are complete before a caller opens them.
    std::ofstream(folder + kPartDatabaseName, std::ios::binary) << testing_catalog::BuildDatabase(types);
    return folder;
}

// The folder must end in a slash, as the catalogue names are joined to it without one.
struct Root {
    std::string folder;
    CatalogPaths Catalog() const
    {
        return {platform::nativePathFor(folder + kPartIndexName), platform::nativePathFor(folder + kPartDatabaseName)};
    }
};

void ModelOpen(benchmark::State& state, const Root& root)
{
    platform::ScopedRecordingMessages messages;
    // The install root is shared by the whole process, so each benchmark sets its own before
    // building a model; otherwise it would keep the root of the one run before.
    platform::setInstallRoot(root.folder);
    for (auto _ : state) {
        // A new memory in each iteration means no choice carries over, so every opening does the
        // same work.
        PartBrowserMemory memory;
        PartBrowserModel model(root.Catalog(), platform::installRootStored(), memory);
        // The order matters: the remembered part is shown only once the catalogue has opened.
        if (!model.Open() || !model.ShowRemembered()) {
            state.SkipWithError("the catalogue cannot be opened");
            return;
        }
        benchmark::DoNotOptimize(model.partTexts().data());
    }
}

void DialogOpen(benchmark::State& state, const Root& root)
{
    platform::ScopedRecordingMessages messages;
    platform::setInstallRoot(root.folder);
    for (auto _ : state) {
        PartBrowserMemory memory;
        PartBrowserModel model(root.Catalog(), platform::installRootStored(), memory);
        if (!model.Open()) {
            state.SkipWithError("the catalogue cannot be opened");
            return;
        }
        EditorMenu menu{{"Browse..."}};
        std::vector<std::string> preferred(8);
        PartBrowserServices services;
        services.billboardName = "pb_bench_" + std::to_string(::getpid());
        // The dialog is declared last and so is destroyed before the model, menu, list and
        // services it was given.
        CPartBrowserDlg dialog(model, menu, preferred, services);
        dialog.resize(700, 450);
        dialog.show();
        // No event loop runs here, so the preview is asked for directly rather than left to a
        // later repaint. Reading it through constBits avoids the copy that bits could make.
        const QImage picture = dialog.PreviewPicture();
        benchmark::DoNotOptimize(picture.constBits());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the variable when the application object is constructed, so it must be set before
    // that. A platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Root bundled{std::string(KORVALEN_ROOT_DIR) + "/"};
    // The benchmarks hold references to both roots, which therefore have to live until the runs
    // are over. The catalogue is generated at every start, whichever benchmarks are selected.
    const Root generated{GeneratedRoot()};
    benchmark::RegisterBenchmark("PartBrowserModelOpen/bundled", ModelOpen, std::cref(bundled))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PartBrowserModelOpen/20000_parts", ModelOpen, std::cref(generated))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PartBrowserDialogOpen/bundled", DialogOpen, std::cref(bundled))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PartBrowserDialogOpen/20000_parts", DialogOpen, std::cref(generated))
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Only the generated folder is deleted, after the last run has used it; the bundled root is
    // the staged installation itself.
    std::filesystem::remove_all(generated.folder);
    return 0;
}
