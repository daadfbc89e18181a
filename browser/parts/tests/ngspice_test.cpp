// Netlists assembled from the parts' element and model lines run in ngspice
// and give the analytic answers. Skipped when ngspice is not installed.
#include "browser/parts/capacitor.h"
#include "browser/parts/inductor.h"
#include "browser/parts/resistor.h"
#include "browser/parts/source.h"

#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

using namespace browser;
using namespace partstest;

namespace {

// Fills a model record directly instead of parsing model text, and returns its index for UseModel.
// A name that already exists has its letter, keys and values overwritten. Keys and values pair up
// by position, so both lists need the same length; both may be empty, as for CMOD.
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
    // The index must be set first, because the next two lines reach the record through GetModel().
    // The count goes up on each call, so attach a model to a part once.
    p.modelIndex = m;
    ++p.GetModel()->useCount;
    p.SetModelName(p.GetModel()->name);
}

std::string NgspiceNetlist(BasicPartDocument& doc, const std::string& control)
{
    return partstest::Netlist(doc, control, true);
}

void ExpectWithin(const std::map<std::string, double>& results, const std::string& name, double expected)
{
    auto it = results.find(name);
    // Looking the name up with find makes a missing result fail with its name instead of reading
    // as 0. The margin below is 0.1 % of the expected value, so an expected zero would demand an
    // exact match.
    ASSERT_NE(it, results.end()) << name;
    EXPECT_NEAR(it->second, expected, std::fabs(expected) * 1e-3) << name;
}

class NgspiceRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(kNgspice)) << "ngspice is not installed; tools/install-deps.sh installs it";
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
    auto results = RunNgspice("divider", NgspiceNetlist(doc, "save all @R1[i] @R1[p] @R2[i] @R2[p]\r\nop\r\n"
                                                             "let vout = v(2)\r\nlet i1 = @R1[i]\r\n"
                                                             "let p2 = @R2[p]\r\nprint vout i1 p2\r\n"));
    // 10 V across 4k gives 2.5 mA; the 3k resistor then holds 7.5 V and takes 18.75 mW.
    ExpectWithin(results, "vout", 7.5);
    ExpectWithin(results, "i1", 2.5e-3);
    ExpectWithin(results, "p2", 7.5 * 2.5e-3);
}

TEST_F(NgspiceRuns, RcDividerAc)
{
    // First-order low-pass: |H| = 1 / sqrt(1 + (f/fc)^2), fc = 1 / (2 pi R C).
    BasicPartDocument doc;
    Part& v = Add(doc, 'V', "1", {"in", "0"}, "0");
    // Property 2 is the AC magnitude. At 1 V, vm(out) is the gain itself and needs no division by
    // the input.
    v.SetProperty(2, "1");
    Add(doc, 'R', "1", {"in", "out"}, "1k");
    Add(doc, 'C', "1", {"out", "0"}, "100n");
    // About 1592 Hz, which gives gains near 0.847 at 1 kHz and 0.157 at 10 kHz. Both frequencies
    // fall on points of the decade sweep that starts at 10 Hz.
    const double fc = 1.0 / (2 * M_PI * 1e3 * 100e-9);
    auto results = RunNgspice("rcdivider", NgspiceNetlist(doc, "save all\r\nac dec 10 10 100k\r\n"
                                                               "meas ac g1 find vm(out) at=1k\r\n"
                                                               "meas ac g2 find vm(out) at=10k\r\n"));
    ExpectWithin(results, "g1", 1.0 / std::sqrt(1 + std::pow(1e3 / fc, 2)));
    ExpectWithin(results, "g2", 1.0 / std::sqrt(1 + std::pow(1e4 / fc, 2)));
}

TEST_F(NgspiceRuns, RcStep)
{
    BasicPartDocument doc;
    Part& v = Add(doc, 'V', "1", {"in", "0"}, nullptr);
    // The pulse rises in 1 ns and stays high for 1 s, so within the 3 ms run it acts as an ideal
    // step against the time constant of 1k * 1u = 1 ms.
    static_cast<Source&>(v).SetGeneratorText("PULSE 0 1 0 1n 1n 1 2");
    Add(doc, 'R', "1", {"in", "out"}, "1k");
    Part& c = Add(doc, 'C', "1", {"out", "0"}, "1u");
    UseModel(c, AddModel(doc, "CMOD", 'C', {}, {}));
    // The last tran value limits the time step to 1 us, a thousandth of the time constant. The
    // readings at one and two time constants should be about 0.632 and 0.865.
    auto results = RunNgspice("rcstep", NgspiceNetlist(doc, "save all\r\ntran 1u 3m 0 1u\r\n"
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
    // Voltage divider of R against the whole series impedance. At 1 kHz the reactance is 62.8 -
    // 159.2 = -96.3 ohms, for a gain of about 0.72; at f0 both reactances are 100 ohms and cancel,
    // for a gain of 1.
    auto gain = [&](double f) {
        double w = 2 * M_PI * f;
        return std::abs(std::complex<double>(R, 0) / std::complex<double>(R, w * L - 1.0 / (w * C)));
    };
    // Three linear points put 1 kHz and 2 kHz exactly on the sweep. Their meas lines must come
    // before the second ac, whose results become the current ones that let and print use. The
    // literal frequency there is f0, so a change to L or C must change it too.
    auto results = RunNgspice("bandpass", NgspiceNetlist(doc, "save all\r\nac lin 3 1k 2k\r\n"
                                                              "meas ac g1 find vm(out) at=1k\r\n"
                                                              "meas ac g2 find vm(out) at=2k\r\n"
                                                              "ac lin 1 1591.549430918953 1591.549430918953\r\n"
                                                              "let g0 = mag(v(out))\r\nprint g0\r\n"));
    ExpectWithin(results, "g1", gain(1e3));
    ExpectWithin(results, "g2", gain(2e3));
    ExpectWithin(results, "g0", gain(f0));
}
