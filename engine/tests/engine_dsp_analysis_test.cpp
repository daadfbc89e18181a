// The DSP analysis end to end: Tessaly4 started on a netlist with a ".DSP"
// statement writes the network's reduced matrix into its listing (from the
// library beside it), hands ngspice nothing it cannot read, and reports a
// network it cannot reduce as an error.
#include "platform/process.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kDspEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";

// An RC low-pass sampled at a tenth of its time constant: out = (1 - a) vin
// + a zo1 with a = exp(-0.1), the delay zi1 -> zo1 holding out.
constexpr const char* kRcNetwork = "rc low-pass\n"
                                   "V1 vin 0 0\n"
                                   "B1 out 0 V=0.0951625819640404*v(vin)+0.90483741803596*v(zo1)\n"
                                   "B2 zi1 0 V=v(out)\n"
                                   "A1 zi1 zo1 delay\n"
                                   ".model delay zdelay\n"
                                   ".DSP out\n"
                                   "+ zi1\n"
                                   ".end\n";

class DspAnalysisProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tessaly4-dsp-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the deck through the engine alone; its exit code (-1 when it did
    // not start or end) and its listing's lines.
    int runDeck(const std::string& text, std::vector<std::string>& listing)
    {
        const fs::path deck = folder_ / "net.ckt";
        std::ofstream(deck, std::ios::binary) << text;
        std::string error;
        platform::Process engine = platform::Process::start(
            kDspEngine, {"-automode", "-nographics", "-uniquebill", "/xa", deck.string()}, {}, &error);
        if (!engine.started() || !engine.waitForExit(korvalen::test::kEventCeilingMs)) {
            ADD_FAILURE() << "the engine did not run: " << error;
            return -1;
        }
        std::ifstream in(folder_ / "net.out", std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            listing.push_back(line);
        }
        return engine.exitCode();
    }

    fs::path folder_;
};

std::vector<std::string> linesFrom(const std::vector<std::string>& listing, const std::string& first, std::size_t count)
{
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (listing[i] == first)
            return std::vector<std::string>(listing.begin() + static_cast<std::ptrdiff_t>(i),
                                            listing.begin() +
                                                static_cast<std::ptrdiff_t>(std::min(listing.size(), i + count)));
    return {};
}

bool mentions(const std::vector<std::string>& listing, const std::string& text)
{
    for (const std::string& line : listing)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(DspAnalysisProgramTest, TheListingHoldsTheReducedMatrixOfTheNetwork)
{
    std::vector<std::string> listing;
    ASSERT_EQ(runDeck(kRcNetwork, listing), 0);
    // Unknowns first (zi1 reads out, so out is solved after it in the
    // back-substitution), then the input and the delay's output; the
    // coefficients as the netlist reader takes SPICE numbers (7 digits).
    const std::vector<std::string> expected = {
        "##### Reduced Matrix After Gauss Elimination",
        " zi1 out vin zo1",
        " 1.000000000e+00 -1.000000000e+00 0.000000000e+00 0.000000000e+00 0.000000000e+00",
        " 0.000000000e+00 1.000000000e+00 -9.516258000e-02 -9.048374100e-01 0.000000000e+00",
        " 0.000000000e+00 0.000000000e+00 1.000000000e+00 0.000000000e+00 0.000000000e+00",
        " 0.000000000e+00 0.000000000e+00 0.000000000e+00 1.000000000e+00 0.000000000e+00",
    };
    EXPECT_EQ(linesFrom(listing, expected.front(), expected.size()), expected);
    // The echo keeps the statement as written; ngspice never saw it.
    EXPECT_TRUE(mentions(listing, ".DSP out"));
    EXPECT_FALSE(mentions(listing, "unimplemented"));
    EXPECT_FALSE(mentions(listing, "MIF-ERROR"));
    EXPECT_FALSE(mentions(listing, "Error"));
}

// The low-pass's sum in a subcircuit of B sources reduces like the flat
// network: the call's pins are the nodes it connects.
TEST_F(DspAnalysisProgramTest, ASubcircuitOfSourcesReducesLikeItsFlatNetwork)
{
    std::vector<std::string> flat;
    ASSERT_EQ(runDeck(kRcNetwork, flat), 0);
    std::vector<std::string> called;
    ASSERT_EQ(runDeck("rc low-pass in a subcircuit\n"
                      "V1 vin 0 0\n"
                      "X1 vin zo1 out lowpass\n"
                      "B2 zi1 0 V=v(out)\n"
                      "A1 zi1 zo1 delay\n"
                      ".model delay zdelay\n"
                      ".subckt lowpass in previous y\n"
                      "B1 y 0 V=0.0951625819640404*v(in)+0.90483741803596*v(previous)\n"
                      ".ends lowpass\n"
                      ".DSP out\n"
                      ".end\n",
                      called),
              0);
    const std::string heading = "##### Reduced Matrix After Gauss Elimination";
    const std::vector<std::string> section = linesFrom(flat, heading, 6);
    ASSERT_EQ(section.size(), 6u);
    EXPECT_EQ(linesFrom(called, heading, 6), section);
}

TEST_F(DspAnalysisProgramTest, ANetworkThatCannotBeReducedIsAnErrorWithItsReason)
{
    struct Case {
        const char* label;
        const char* deck;
        const char* reason;
    } cases[] = {
        {"a resistor", "r\nV1 vin 0 0\nR1 vin out 1k\nB1 zi1 0 V=v(out)\nA1 zi1 zo1 zdelay\n.DSP out\n.end\n",
         "The part R1 cannot be translated into DSP code"},
        {"a subcircuit with a resistor",
         "s\nV1 vin 0 0\nX1 vin out rdiv\nB1 zi1 0 V=v(out)\nA1 zi1 zo1 zdelay\n.subckt rdiv a b\nR1 a b 1k\n.ends\n"
         ".DSP out\n.end\n",
         "The subcircuit rdiv can only contain B elements (it holds R1)"},
        {"a delay of another model",
         "m\nV1 vin 0 0\nB1 zi1 0 V=v(vin)\nA1 zi1 zo1 hold\n.model hold sine\n.dsp zi1\n.end\n",
         "Only ZDELAY parts are legal, A1 is hold"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> listing;
        EXPECT_EQ(runDeck(c.deck, listing), 1) << c.label;
        EXPECT_TRUE(mentions(listing, std::string("Error: the DSP analysis cannot be made: ") + c.reason)) << c.label;
        EXPECT_FALSE(mentions(listing, "##### Reduced Matrix")) << c.label;
    }
}

} // namespace
