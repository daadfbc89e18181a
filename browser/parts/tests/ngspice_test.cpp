// Netlists assembled from the parts' element and model lines run in ngspice
// and give the analytic answers. Skipped when ngspice is not installed.
#include "browser/parts/capacitor.h"
#include "browser/parts/inductor.h"
#include "browser/parts/resistor.h"
#include "browser/parts/source.h"

#include "platform/byte_stream.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

using namespace browser;

namespace {

const char* kNgspice = "/usr/bin/ngspice";

Part& Add(BasicPartDocument& doc, char letter, const std::string& number, std::vector<std::string> nodes,
          const char* value)
{
    Part& p = doc.Add(CreatePartForLetter(letter, 0));
    p.SetRefDesText(number, 1);
    p.SetNodes(nodes, 0);
    if (value)
        p.SetProperty(1, value);
    return p;
}

int AddModel(BasicPartDocument& doc, const char* name, char letter, std::vector<std::uint32_t> keys,
             std::vector<std::string> values)
{
    int m = doc.models.FindOrAddModel(name);
    Model& rec = *doc.models.at(m);
    rec.letter = letter;
    rec.keys = std::move(keys);
    rec.values = std::move(values);
    return m;
}

void UseModel(Part& p, int m)
{
    p.modelIndex = m;
    ++p.GetModel()->useCount;
    p.SetModelName(p.GetModel()->name);
}

// The netlist as the netlister puts it together: title, element lines with
// their save requests, the model lines of the models in use, the analysis.
std::string Netlist(BasicPartDocument& doc, const std::string& control)
{
    std::string text = "parts test circuit\r\n";
    std::string models;
    std::vector<int> written;
    for (auto& p : doc.parts) {
        std::string line;
        p->GetNetlistText(line, p->runIndex);
        text += line;
        text += p->GetSaveText();
        if (p->modelIndex >= 0 && std::find(written.begin(), written.end(), p->modelIndex) == written.end()) {
            written.push_back(p->modelIndex);
            models += p->GetModelText();
        }
    }
    return text + models + ".control\r\n" + control + ".endc\r\n.end\r\n";
}

// Runs ngspice in batch mode and returns the "name = value" results.
std::map<std::string, double> RunNgspice(const std::string& name, const std::string& netlist)
{
    const std::string dir = ::testing::TempDir();
    const std::string cir = dir + name + ".cir";
    const std::string log = dir + name + ".log";
    {
        std::ofstream out(cir, std::ios::binary | std::ios::trunc);
        out << netlist;
    }
    std::filesystem::remove(log);
    platform::StartOptions options;
    options.nullInput = true;
    options.workingFolder = dir;
    std::string error;
    platform::Process p = platform::Process::start(kNgspice, {"-b", "-o", log, cir}, options, &error);
    EXPECT_TRUE(p.started()) << error;
    EXPECT_TRUE(p.waitForExit(60000));
    auto bytes = platform::readWholeFile(log);
    std::string text(bytes.begin(), bytes.end());
    std::map<std::string, double> results;
    std::regex line(R"(^\s*([A-Za-z_][\w()]*)\s*=\s*([-+0-9.eE]+))");
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find('\n', pos);
        std::string l = text.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        std::smatch m;
        if (std::regex_search(l, m, line))
            results[m[1].str()] = std::stod(m[2].str());
        pos = e == std::string::npos ? text.size() : e + 1;
    }
    EXPECT_FALSE(results.empty()) << text << "\n--- netlist ---\n" << netlist;
    return results;
}

void ExpectWithin(const std::map<std::string, double>& results, const std::string& name, double expected)
{
    auto it = results.find(name);
    ASSERT_NE(it, results.end()) << name;
    EXPECT_NEAR(it->second, expected, std::fabs(expected) * 1e-3) << name;
}

class NgspiceRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kNgspice))
            GTEST_SKIP() << "ngspice is not installed";
    }
};

} // namespace

TEST_F(NgspiceRuns, ResistiveDivider)
{
    BasicPartDocument doc;
    Add(doc, 'V', "1", {"1", "0"}, "10");
    Add(doc, 'R', "1", {"1", "2"}, "1k");
    Part& r2 = Add(doc, 'R', "2", {"2", "0"}, "3k");
    UseModel(r2, AddModel(doc, "RMOD", 'R', {2}, {"0.001"}));
    // The parts' "*#save" requests are save commands for ngspice: they make
    // the device currents and powers available.
    auto results = RunNgspice("divider", Netlist(doc, "save all @R1[i] @R1[p] @R2[i] @R2[p]\r\nop\r\n"
                                                      "let vout = v(2)\r\nlet i1 = @R1[i]\r\n"
                                                      "let p2 = @R2[p]\r\nprint vout i1 p2\r\n"));
    ExpectWithin(results, "vout", 7.5);
    ExpectWithin(results, "i1", 2.5e-3);
    ExpectWithin(results, "p2", 7.5 * 2.5e-3);
}

TEST_F(NgspiceRuns, RcDividerAc)
{
    // First-order low-pass: |H| = 1 / sqrt(1 + (f/fc)^2), fc = 1 / (2 pi R C).
    BasicPartDocument doc;
    Part& v = Add(doc, 'V', "1", {"in", "0"}, "0");
    v.SetProperty(2, "1");
    Add(doc, 'R', "1", {"in", "out"}, "1k");
    Add(doc, 'C', "1", {"out", "0"}, "100n");
    const double fc = 1.0 / (2 * M_PI * 1e3 * 100e-9);
    auto results = RunNgspice("rcdivider", Netlist(doc, "save all\r\nac dec 10 10 100k\r\n"
                                                        "meas ac g1 find vm(out) at=1k\r\n"
                                                        "meas ac g2 find vm(out) at=10k\r\n"));
    ExpectWithin(results, "g1", 1.0 / std::sqrt(1 + std::pow(1e3 / fc, 2)));
    ExpectWithin(results, "g2", 1.0 / std::sqrt(1 + std::pow(1e4 / fc, 2)));
}

TEST_F(NgspiceRuns, RcStep)
{
    BasicPartDocument doc;
    Part& v = Add(doc, 'V', "1", {"in", "0"}, nullptr);
    static_cast<Source&>(v).SetGeneratorText("PULSE 0 1 0 1n 1n 1 2");
    Add(doc, 'R', "1", {"in", "out"}, "1k");
    Part& c = Add(doc, 'C', "1", {"out", "0"}, "1u");
    UseModel(c, AddModel(doc, "CMOD", 'C', {}, {}));
    auto results = RunNgspice("rcstep", Netlist(doc, "save all\r\ntran 1u 3m 0 1u\r\n"
                                              "meas tran v1 find v(out) at=1m\r\n"
                                              "meas tran v2 find v(out) at=2m\r\n"));
    ExpectWithin(results, "v1", 1.0 - std::exp(-1.0));
    ExpectWithin(results, "v2", 1.0 - std::exp(-2.0));
}

TEST_F(NgspiceRuns, RlcBandPass)
{
    BasicPartDocument doc;
    Part& v = Add(doc, 'V', "1", {"in", "0"}, nullptr);
    v.SetProperty(2, "1");
    Add(doc, 'L', "1", {"in", "a"}, "10m");
    Add(doc, 'C', "1", {"a", "out"}, "1u");
    Add(doc, 'R', "1", {"out", "0"}, "100");
    const double R = 100, L = 10e-3, C = 1e-6;
    const double f0 = 1.0 / (2 * M_PI * std::sqrt(L * C));
    auto gain = [&](double f) {
        double w = 2 * M_PI * f;
        return std::abs(std::complex<double>(R, 0) / std::complex<double>(R, w * L - 1.0 / (w * C)));
    };
    auto results = RunNgspice("bandpass", Netlist(doc, "save all\r\nac lin 3 1k 2k\r\n"
                                                "meas ac g1 find vm(out) at=1k\r\n"
                                                "meas ac g2 find vm(out) at=2k\r\n"
                                                "ac lin 1 1591.549430918953 1591.549430918953\r\n"
                                                "let g0 = mag(v(out))\r\nprint g0\r\n"));
    ExpectWithin(results, "g1", gain(1e3));
    ExpectWithin(results, "g2", gain(2e3));
    ExpectWithin(results, "g0", gain(f0));
}
