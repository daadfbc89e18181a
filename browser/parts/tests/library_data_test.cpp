// The model libraries of the install tree: every part entry is found and read
// by the library reader, and the models run in ngspice with the answers their
// parameters give.
#include "browser/parts/resistor.h"

#include "platform/byte_stream.h"
#include "platform/paths.h"
#include "testsupport/ngspice_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

using namespace browser;

namespace {

const std::string kLibraries = std::string(KORVALEN_ROOT_DIR) + "/pr";

std::string ReadText(const std::string& path)
{
    auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

struct Entry {
    std::string library;
    std::string partNumber;
    std::string simulatorName;
    bool subcircuit = false;
};

std::vector<Entry> LibraryEntries()
{
    std::vector<Entry> entries;
    for (const auto& file : std::filesystem::directory_iterator(kLibraries)) {
        if (file.path().extension() != ".lib")
            continue;
        const std::string text = ReadText(file.path().string());
        std::size_t pos = 0;
        while ((pos = text.find("\n*SRC=", pos)) != std::string::npos) {
            pos += 6;
            std::string line = text.substr(pos, text.find('\r', pos) - pos);
            Entry e;
            e.library = file.path().string();
            std::size_t semi = line.find(';');
            e.partNumber = line.substr(0, semi);
            e.simulatorName = line.substr(semi + 1, line.find(';', semi + 1) - semi - 1);
            std::size_t end = text.find("*****", pos);
            e.subcircuit = text.substr(pos, end - pos).find(".SUBCKT") != std::string::npos;
            entries.push_back(e);
        }
    }
    return entries;
}

// ngspice's results of a netlist over the libraries; a listing that reports
// an error fails the test.
std::map<std::string, double> RunLibraryNetlist(const std::string& name, const std::string& netlist)
{
    std::string listing;
    auto results = partstest::RunNgspice(name, netlist, &listing);
    EXPECT_EQ(listing.find("rror"), std::string::npos) << listing;
    return results;
}

} // namespace

TEST(ModelLibraries, EveryEntryIsFoundAndRead)
{
    std::vector<Entry> entries = LibraryEntries();
    ASSERT_GE(entries.size(), 14u);
    std::map<std::string, int> kinds;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.partNumber);
        EXPECT_EQ(e.partNumber, e.simulatorName);
        if (e.subcircuit)
            continue;
        BasicPartDocument doc;
        // A carrier part reads the model record (the reader is the same for
        // every element class; rows it does not know go to its last row).
        Part& p = doc.Add(std::make_unique<Resistor>());
        p.name = e.simulatorName;
        p.libraryPath = platform::toStoredPath(e.library);
        p.LoadModelFromLibrary(0, 1);
        ASSERT_GE(p.modelIndex, 0);
        const Model& m = *p.GetModel();
        EXPECT_EQ(m.name, e.simulatorName);
        ASSERT_FALSE(m.values.empty());
        const std::string kind = m.values.front();
        ++kinds[kind];
        // A passive model's parameters (TC1, TC2, TNOM) are rows of the
        // carrier's own table; a device model's go to its last row.
        const bool passive = kind == "R" || kind == "C" || kind == "L";
        EXPECT_NE(p.GetModelParamValue(passive ? 2 : 8), "unknown") << "parameters read";
        EXPECT_TRUE(doc.messages.empty());
    }
    for (const char* kind : {"D", "NPN", "PNP", "NJF", "NMOS", "PMOS", "R", "C", "L"})
        EXPECT_GE(kinds[kind], 1) << kind;
}

class LibrariesInNgspice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists("/usr/bin/ngspice"))
            << "ngspice is not installed; tools/install-deps.sh installs it";
    }
    static std::string Include(const char* lib) { return ".include " + kLibraries + "/" + lib + "\n"; }
};

TEST_F(LibrariesInNgspice, DiodeForwardVoltage)
{
    // 1 mA into a 1N4148: V = N Vt ln(I/IS + 1) + I RS at 27 degrees.
    auto r = RunLibraryNetlist("d1n4148",
                               "diode\n" + Include("diodes.lib") +
                                   "I1 0 a DC=1m\nD1 a 0 1N4148\n.control\nop\nlet vd = v(a)\nprint vd\n.endc\n.end\n");
    const double vt = 1.380649e-23 * 300.15 / 1.602176634e-19;
    const double expected = 1.752 * vt * std::log(1e-3 / 2.52e-9 + 1) + 1e-3 * 0.568;
    ASSERT_TRUE(r.count("vd"));
    EXPECT_NEAR(r["vd"], expected, expected * 1e-3);
}

TEST_F(LibrariesInNgspice, TransistorsConduct)
{
    auto r = RunLibraryNetlist("actives", "actives\n" + Include("bipolar.lib") + Include("jfet.lib") +
                                              Include("mosfet.lib") +
                                              "VCC vcc 0 DC=5\nVB b 0 DC=0.65\nVBN bn 0 DC=4.35\n"
                                              "RQ1 vcc c1 1k\nQ1 c1 b 0 2N3904\n"
                                              "RQ2 c2 0 1k\nQ2 c2 bn vcc 2N3906\n"
                                              "RJ vcc d1 100\nJ1 d1 0 0 2N5457\n"
                                              "RM vcc d2 1k\nVG g 0 DC=5\nM1 d2 g 0 0 2N7000\n"
                                              ".control\nop\nlet ic1 = (v(vcc)-v(c1))/1k\nlet ic2 = v(c2)/1k\n"
                                              "let id1 = (v(vcc)-v(d1))/100\nlet id2 = (v(vcc)-v(d2))/1k\n"
                                              "print ic1 ic2 id1 id2\n.endc\n.end\n");
    for (const char* name : {"ic1", "ic2", "id1", "id2"}) {
        ASSERT_TRUE(r.count(name)) << name;
        EXPECT_GT(r[name], 1e-6) << name;
    }
    // The JFET at VGS = 0: BETA (VTO)^2 (1 + LAMBDA VDS), within the effect
    // of its source and drain resistances.
    const double vds = 5 - 100 * r["id1"];
    EXPECT_NEAR(r["id1"], 1.125e-3 * 1.372 * 1.372 * (1 + 2.3e-3 * vds), 2.1421e-3 * 0.01);
}

TEST_F(LibrariesInNgspice, PassivesFollowTheirTemperatureCoefficients)
{
    // At 127 degrees, 100 K above TNOM: R, C and L change by 100 x TC1.
    auto r = RunLibraryNetlist("passives", "passives\n" + Include("resistors.lib") + Include("capacitors.lib") +
                                               Include("inductors.lib") +
                                               ".options temp=127\nV1 a 0 DC=1\nR1 a 0 RCF 1k\n"
                                               "V2 b 0 DC=0 AC=1\nC1 b 0 CPP 1u\nI3 0 c DC=0 AC=1\nL1 c 0 LFER 1m\n"
                                               ".control\nop\nlet ir = -i(v1)\nprint ir\nac lin 1 1k 1k\n"
                                               "let ic = mag(i(v2))\nlet zl = mag(v(c))\nprint ic zl\n.endc\n.end\n");
    const double twoPiF = 2 * 3.14159265358979 * 1e3;
    const struct {
        const char* name;
        double expected;
    } cases[] = {{"ir", 1 / (1e3 * (1 - 300e-6 * 100))},
                 {"ic", twoPiF * 1e-6 * (1 - 200e-6 * 100)},
                 {"zl", twoPiF * 1e-3 * (1 + 300e-6 * 100)}};
    for (const auto& c : cases) {
        ASSERT_TRUE(r.count(c.name)) << c.name;
        EXPECT_NEAR(r[c.name], c.expected, c.expected * 1e-4) << c.name;
    }
}

TEST_F(LibrariesInNgspice, OpAmpInvertingAmplifier)
{
    auto r = RunLibraryNetlist("opamp", "opamp\n" + Include("opamp.lib") +
                                            "VP vcc 0 DC=15\nVN vee 0 DC=-15\nVI in 0 DC=0.5\n"
                                            "R1 in n 1k\nR2 n out 10k\nX1 0 n vcc vee out OPAMP1\n"
                                            ".control\nop\nlet vo = v(out)\nprint vo\n.endc\n.end\n");
    ASSERT_TRUE(r.count("vo"));
    EXPECT_NEAR(r["vo"], -5.0, 5.0 * 1e-3);
}
