// The interpreter against ngspice's own on the same raw files, for the
// functions whose definitions are the same: the running integral, the mean
// of the points, the extremes, the time-weighted average, rms and
// peak-to-peak over the whole data (cursors at the ends), linearize, the
// line diff prints, and the spectrum magnitudes of a transform without
// window. ngspice writes the transient
// raw file itself; the uniform one for the transform is written here.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "script/script.h"
#include "script/tests/test_support.h"
#include "testsupport/event_wait.h"

using namespace script;
namespace fs = std::filesystem;

namespace {

const char kRcDeck[] = "rc low pass\n"
                       "v1 in 0 pulse(-0.5 1 50u 20u 20u 400u 1m)\n"
                       "r1 in out 1k\n"
                       "c1 out 0 100n\n"
                       ".tran 2u 3m\n"
                       ".control\n"
                       "set filetype=ascii\n"
                       "run\n"
                       "write rc.raw v(in) v(out)\n"
                       ".endc\n"
                       ".end\n";

class NgspiceAgreement : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("script_ngspice_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "rc.cir") << kRcDeck;
        ASSERT_TRUE(ngspice("rc.cir")) << printed;
        ASSERT_TRUE(fs::exists(dir / "rc.raw")) << printed;
    }
    void TearDown() override { fs::remove_all(dir); }

    // ngspice in batch mode on a deck of the folder; what it printed is kept.
    bool ngspice(const std::string& deck)
    {
        platform::StartOptions options;
        options.workingFolder = dir.string();
        options.nullInput = true;
        // Its home is the folder, so that no init file of the user's takes part.
        options.environment = {{"HOME", dir.string()}};
        const std::string log = (dir / (deck + ".log")).string();
        std::string error;
        platform::Process run = platform::Process::start(
            "/bin/sh", {"-c", "exec ngspice -b \"$1\" >\"$2\" 2>&1", "sh", deck, log}, options, &error);
        if (!run.started()) {
            printed = "could not start ngspice: " + error;
            return false;
        }
        const bool ended = run.waitForExit(korvalen::test::kEventCeilingMs);
        printed = script_test::read_file(log);
        return ended && run.exitedNormally();
    }

    // The "name = value" lines that ngspice printed.
    std::map<std::string, double> printed_values() const
    {
        std::map<std::string, double> values;
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t eq = line.find(" = ");
            if (eq == std::string::npos)
                continue;
            std::string name = line.substr(0, eq);
            name.erase(name.find_last_not_of(' ') + 1);
            values[name] = std::strtod(line.c_str() + eq + 3, nullptr);
        }
        return values;
    }

    static double value_of(const std::string& expression)
    {
        const std::vector<cplx> v = script_test::let_values(expression);
        return v.size() == 1 ? v[0].real() : NAN;
    }

    fs::path dir;
    std::string printed;
    StringSink sink;
    ScriptSession session{&sink};
};

// The largest difference between two equally long series, relative to the
// largest magnitude of the first.
double relative_gap(const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0, gap = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::fabs(a[i]));
        gap = std::max(gap, std::fabs(a[i] - b[i]));
    }
    return largest > 0 ? gap / largest : gap;
}

TEST_F(NgspiceAgreement, IntegralAndWholeWindowMeasurements)
{
    std::ofstream(dir / "measure.cir") << "measure\n.control\nset numdgt=15\nset filetype=ascii\nload rc.raw\n"
                                          "let ig = integ(v(out))\nlet m = mean(v(out))\n"
                                          "let mx = vecmax(v(out))\nlet mn = vecmin(v(out))\n"
                                          "meas tran avgout AVG v(out) from=0 to=3m\n"
                                          "meas tran rmsout RMS v(out) from=0 to=3m\n"
                                          "meas tran ppout PP v(out) from=0 to=3m\n"
                                          "print m mx mn avgout rmsout ppout\n"
                                          "write ig.raw ig\n.endc\n.end\n";
    ASSERT_TRUE(ngspice("measure.cir")) << printed;
    const std::map<std::string, double> theirs = printed_values();
    for (const char* name : {"m", "mx", "mn", "avgout", "rmsout", "ppout"})
        ASSERT_EQ(theirs.count(name), 1u) << name << " not printed:\n" << printed;

    cp_evloop("load " + (dir / "ig.raw").string());
    const std::vector<double> theirIntegral = script_test::real_values("v(ig)");
    cp_evloop("load " + (dir / "rc.raw").string());
    // The cursors at the two ends of the data, as a graph with two cursors sets them.
    RecordingGraphHooks graph;
    graph.cursorCount = 2;
    set_graph_hooks(&graph);
    cp_evloop("setcursor 0 0");
    cp_evloop("setcursor 1 1");
    set_graph_hooks(nullptr);
    ASSERT_EQ(plot_cur()->cursors, (std::vector<double>{0, 3e-3})) << sink.transcript;
    cp_evloop("let ig = integrate(v(out))");
    const std::vector<double> ourIntegral = script_test::real_values("ig");
    ASSERT_EQ(ourIntegral.size(), theirIntegral.size());
    ASSERT_GT(ourIntegral.size(), 100u);
    EXPECT_LT(relative_gap(theirIntegral, ourIntegral), 1e-9);

    // Values ngspice prints with all their digits agree closely. Its
    // measurements keep only seven digits, and its rms of this pulse comes
    // out 2e-6 (relative) apart from the trapezoid sum of squares here.
    struct Case {
        const char* ours;
        const char* theirs;
        double tolerance;
    } cases[] = {
        {"meanpts(v(out))", "m", 1e-12},  {"max(v(out))", "mx", 1e-12},    {"min(v(out))", "mn", 1e-12},
        {"mean(v(out))", "avgout", 1e-6}, {"rms(v(out))", "rmsout", 1e-5}, {"pk_pk(v(out))", "ppout", 1e-6},
    };
    for (const Case& c : cases) {
        const double expected = theirs.at(c.theirs);
        EXPECT_NEAR(value_of(c.ours), expected, c.tolerance * std::max(1.0, std::fabs(expected))) << c.ours;
    }
}

// The constants are ngspice's own, to the last bit: ngspice writes its
// values into a binary raw file, which keeps every bit of a double.
TEST_F(NgspiceAgreement, ConstantsHoldNgspicesValues)
{
    const struct {
        const char* written;
        const char* constant;
    } constants[] = {
        {"kb", "boltz"}, {"q", "echarge"}, {"h", "planck"}, {"cl", "c"}, {"k0", "kelvin"}, {"p", "pi"},
        {"ee", "e"},     {"im", "i"},      {"y", "yes"},    {"n", "no"}, {"t", "TRUE"},    {"f", "FALSE"},
    };
    std::string deck = "constants\n.control\nsetplot new\n";
    std::string written;
    for (const auto& c : constants) {
        deck += "let " + std::string(c.written) + " = " + c.constant + "\n";
        written += std::string(" ") + c.written;
    }
    deck += "set filetype=binary\nwrite consts.raw" + written + "\n.endc\n.end\n";
    std::ofstream(dir / "consts.cir") << deck;
    ASSERT_TRUE(ngspice("consts.cir")) << printed;
    cp_evloop("load " + (dir / "consts.raw").string());
    for (const auto& c : constants) {
        const ScriptVector* theirs = vec_get(c.written);
        const ScriptVector* ours = vec_get(c.constant);
        ASSERT_TRUE(theirs && theirs->length == 1) << c.written << "\n" << printed << sink.transcript;
        ASSERT_TRUE(ours && ours->length == 1) << c.constant;
        EXPECT_EQ(ours->cxpart(0), theirs->cxpart(0)) << c.constant;
    }
    // i is the imaginary unit in expressions too.
    EXPECT_EQ(script_test::let_values("(2 + 3*i) * i"), std::vector<cplx>{cplx(-3, 2)});
}

TEST_F(NgspiceAgreement, LinearizeOntoTheSameEvenPoints)
{
    std::ofstream(dir / "linearize.cir") << "linearize\n.control\nset filetype=ascii\nload rc.raw\n"
                                            "linearize v(out)\nwrite even.raw v(out)\n.endc\n.end\n";
    ASSERT_TRUE(ngspice("linearize.cir")) << printed;
    cp_evloop("load " + (dir / "even.raw").string());
    const std::vector<double> theirTime = script_test::real_values("time");
    const std::vector<double> theirs = script_test::real_values("v(out)");
    ASSERT_GT(theirs.size(), 100u) << printed;

    cp_evloop("load " + (dir / "rc.raw").string());
    cp_evloop("linearize " + std::to_string(theirs.size()) + " v(out)");
    EXPECT_LT(relative_gap(theirTime, script_test::real_values("time")), 1e-12);
    EXPECT_LT(relative_gap(theirs, script_test::real_values("v(out)")), 1e-9);
}

TEST_F(NgspiceAgreement, DiffReportsTheSameDifference)
{
    std::ofstream(dir / "diff.cir") << "diff\n.control\nload rc.raw\nload rc.raw\nlet v(out)[5] = 1\n"
                                       "diff tran1 tran2\n.endc\n.end\n";
    ASSERT_TRUE(ngspice("diff.cir")) << printed;
    const std::string line = "tran1.v(out)[5] = ";
    const std::size_t theirs = printed.find(line);
    ASSERT_NE(theirs, std::string::npos) << printed;

    for (int i = 0; i < 2; ++i)
        cp_evloop("load " + (dir / "rc.raw").string());
    cp_evloop("let v(out)[5] = 1");
    sink.transcript.clear();
    cp_evloop("diff tran1 tran2");
    const std::size_t ours = sink.transcript.find(line);
    ASSERT_NE(ours, std::string::npos) << sink.transcript;
    const auto line_at = [](const std::string& text, std::size_t at) {
        return text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(line_at(sink.transcript, ours), line_at(printed, theirs));
}

TEST_F(NgspiceAgreement, SpectrumMagnitudesWithoutWindow)
{
    // 1024 even points: the time companion of radix 10 holds the same
    // samples, so both transforms see the same data.
    const std::string raw = (dir / "even.raw").string();
    cp_evloop("set units = radians");
    cp_evloop("setplot new");
    cp_evloop("compose time start = 0 stop = 1023u step = 1u");
    cp_evloop("let v1 = 0.5 + 2*cos(2*pi*5*time/1024u) + 0.25*sin(2*pi*17*time/1024u) + exp(-time/100u)");
    cp_evloop("setunits time seconds");
    cp_evloop("write " + raw + " v1");
    ASSERT_TRUE(fs::exists(raw));

    std::ofstream(dir / "spectrum.cir") << "spectrum\n.control\nset filetype=ascii\nload even.raw\n"
                                           "set specwindow=none\nfft v1\nlet mg = mag(v1)\n"
                                           "write spectrum.raw mg\n.endc\n.end\n";
    ASSERT_TRUE(ngspice("spectrum.cir")) << printed;
    cp_evloop("load " + (dir / "spectrum.raw").string());
    const std::vector<double> theirs = script_test::real_values("v(mg)");
    ASSERT_EQ(theirs.size(), 513u) << printed;

    cp_evloop("load " + raw);
    cp_evloop("fftinit 10");
    cp_evloop("timetofreq v1");
    cp_evloop("let mg = mag(v1)");
    const std::vector<double> ours = script_test::real_values("mg");
    ASSERT_EQ(ours.size(), 512u);
    // The bins between the mean and half the sampling rate carry the same
    // amplitudes; the first bin is defined apart by each (see timetofreq).
    const std::vector<double> theirBins(theirs.begin() + 1, theirs.begin() + 512);
    const std::vector<double> ourBins(ours.begin() + 1, ours.end());
    EXPECT_LT(relative_gap(theirBins, ourBins), 1e-9);
}

} // namespace
