// Every model of the bundled libraries, run once in ngspice: one deck holds
// the bench circuit of each model (testsupport/bundled_benches.h), one
// operating point solves them all, and each bench's values must be those of
// a working part of its kind.
#include "testsupport/bundled_benches.h"
#include "testsupport/ngspice_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string BundledLibraryFolder()
{
    return (fs::path(KORVALEN_ROOT_DIR) / "pr").string();
}

std::string LibraryIncludes()
{
    std::vector<std::string> libraries;
    for (const auto& file : fs::directory_iterator(BundledLibraryFolder()))
        if (file.path().extension() == ".lib")
            libraries.push_back(file.path().string());
    std::sort(libraries.begin(), libraries.end());
    std::string includes;
    for (const std::string& library : libraries)
        includes += ".include " + library + "\n";
    return includes;
}

TEST(BundledModels, EveryModelWorksInNgspice)
{
    std::string deck = "bundled models\n" + LibraryIncludes() + partstest::BenchSupplies();
    std::vector<partstest::BenchCheck> checks;
    int key = 0;
    for (const partstest::BundledModel& model : partstest::ReadBundledModels(BundledLibraryFolder())) {
        partstest::ModelBench bench;
        const std::string k = std::to_string(++key);
        if (!partstest::MakeModelBench(model, k, bench)) {
            ADD_FAILURE() << "no bench for " << model.partNumber << " (" << model.type << ", " << model.modelType
                          << ") in " << model.library;
            continue;
        }
        deck += bench.circuit;
        for (std::size_t d = 0; d < bench.devices.size(); ++d)
            deck += partstest::DeviceLine(
                model, std::string(1, partstest::DeviceLetter(model)) + k + "D" + std::to_string(d), bench.devices[d]);
        checks.insert(checks.end(), bench.checks.begin(), bench.checks.end());
    }
    deck += partstest::BenchControl(checks) + ".end\n";
    std::string listing;
    partstest::ExpectBenchResults(checks, partstest::RunNgspice("bundled_models", deck, &listing));
    // Every model converges from a cold start by Newton's method alone, so
    // that circuits of many of them solve quickly.
    EXPECT_EQ(listing.find("stepping"), std::string::npos) << listing.substr(0, 4000);
}

TEST(BundledModels, CatalogueHoldsTheCommonPartsOfEveryKind)
{
    // At least so many parts of each kind (type, and sub-type where one
    // kind has several), and 150 semiconductors in all.
    std::map<std::string, int> counts;
    int semiconductors = 0;
    for (const partstest::BundledModel& m : partstest::ReadBundledModels(BundledLibraryFolder())) {
        ++counts[m.type];
        ++counts[m.type + "/" + m.subType];
        if (m.type != "Resistors" && m.type != "Capacitors" && m.type != "Inductors")
            ++semiconductors;
    }
    EXPECT_GE(semiconductors, 150);
    const struct {
        const char* kind;
        int least;
    } wanted[] = {
        {"Resistors", 3},
        {"Capacitors", 3},
        {"Inductors", 3},
        {"Diodes/Small signal", 5},
        {"Diodes/Rectifier", 5},
        {"Diodes/Schottky", 5},
        {"Diodes/Zener", 20},
        {"Diodes/LED", 5},
        {"BJTs NPN/General purpose", 5},
        {"BJTs NPN/Power", 5},
        {"BJTs PNP/General purpose", 5},
        {"BJTs PNP/Power", 5},
        {"JFETs N", 10},
        {"JFETs P", 5},
        {"MOSFETs N/Small signal", 3},
        {"MOSFETs N/Power", 10},
        {"MOSFETs P/Small signal", 3},
        {"MOSFETs P/Power", 5},
        {"Op-Amps", 15},
        {"Comparators", 5},
        {"References", 10},
        {"Regulators", 10},
    };
    for (const auto& w : wanted)
        EXPECT_GE(counts[w.kind], w.least) << w.kind;
}

} // namespace
