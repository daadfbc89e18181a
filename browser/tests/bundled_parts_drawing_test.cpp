// Every bundled part as a user meets it: chosen in the Part Browser from the
// install's catalogue, placed in a drawing on the nodes of its bench circuit
// (testsupport/bundled_benches.h), netlisted by the drawing's browser object
// with the model text it loaded from its library, and simulated in ngspice,
// where each bench gives the values of a working part of its kind.
#include "fake_drawing.h"

#include "browser/parts/part_index.h"
#include "platform/message_service.h"
#include "testsupport/bundled_benches.h"
#include "testsupport/install_root_scope.h"
#include "testsupport/ngspice_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace browser {
namespace {

namespace fs = std::filesystem;

TEST(BundledPartsInADrawing, EveryPartPlacedFromThePartBrowserSimulates)
{
    const std::string root = KORVALEN_ROOT_DIR;
    testsupport::InstallRootScope scope(root);
    platform::ScopedRecordingMessages messages;
    browsertest::ChosenPartSession session;
    browsertest::ChosenPartBrowser& ui = session.ui;
    CBrowserApp& app = session.app;
    const CatalogPaths catalog{root + "/index.@@@", root + "/dbase.@@@"};
    std::string circuit = partstest::BenchSupplies();
    std::vector<partstest::BenchCheck> checks;
    {
        browsertest::Drawing d(app);
        int key = 0;
        for (const partstest::BundledModel& model : partstest::ReadBundledModels(root + "/pr")) {
            SCOPED_TRACE(model.partNumber);
            partstest::ModelBench bench;
            ASSERT_TRUE(partstest::MakeModelBench(model, std::to_string(++key), bench));
            ASSERT_TRUE(LookupPartIndex(catalog, model.simulatorName, ui.choice.entry));
            ui.choice.displayName = model.partNumber;
            for (const partstest::BenchDevice& device : bench.devices) {
                EditorMenu menu;
                const int id = d.doc->DoBrowse(&menu);
                Part* part = d.doc->partAt(id);
                ASSERT_NE(part, nullptr);
                ASSERT_EQ(part->letter, partstest::DeviceLetter(model));
                if (!device.value.empty())
                    part->SetProperty(1, device.value);
                d.fake->Place(0, id, device.nodes);
            }
            circuit += bench.circuit;
            checks.insert(checks.end(), bench.checks.begin(), bench.checks.end());
        }
        ASSERT_GE(key, 150) << "the bundled libraries are not all there";
        const std::string netlist = d.doc->GetDravmont(0);
        const std::size_t end = netlist.rfind(".END");
        ASSERT_NE(end, std::string::npos);
        // The netlist begins with its title line.
        const std::string deck = netlist.substr(0, end) + circuit + partstest::BenchControl(checks) + ".end\n";
        partstest::ExpectBenchResults(checks, partstest::RunNgspice("bundled_parts_drawing", deck));
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

} // namespace
} // namespace browser
