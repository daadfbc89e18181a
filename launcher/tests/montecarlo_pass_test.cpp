/*
 * Checks how toleranced netlist values become drawn or nominal ones: reading and writing the
 * numbers, the netlists that a pass writes for each lot and case, the spread of the draws, the
 * messages for bad input, and single passes that a series asks for. Most tests write a small
 * netlist into a scratch project, run a pass and compare the text it leaves. Draws come from one
 * process-wide generator, so a test that depends on drawn values seeds it first. Where messages
 * matter, a recorder must exist before the pass runs, because the test reads them from it
 * afterwards.
 */
#include "launcher/montecarlo_pass.h"

#include "launcher/error_file.h"
#include "platform/crt_rand.h"
#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace launcher;
using preptest::ScratchProject;
namespace fs = std::filesystem;

namespace {

// The run controller seeds the generator with 12345 and draws one number.
void seedAsTheRunController()
{
    platform::crtSrand(12345);
    platform::crtRand();
}

// The value written in place of a toleranced value (the fourth token of R1).
double resistorValue(const std::string& text)
{
    // The searched text is seven characters long, so at + 7 is where the value begins. The token
    // ends before the next space or newline: "R1 1 0 1.000000K" gives "1.000000K", which reads as
    // 1000. The text must hold an R1 line of exactly this form.
    std::size_t at = text.find("R1 1 0 ");
    double v = 0;
    bool rel = false;
    std::string token = text.substr(at + 7, text.find_first_of(" \n", at + 7) - at - 7);
    EXPECT_TRUE(ParseTolValue(token, v, rel)) << token;
    return v;
}

} // namespace

TEST(MonteCarlo, NumberReadingAndWriting)
{
    // A percent sign makes a value relative, so 5% reads as 0.05. M is milli and MEG is mega,
    // letters after the suffix are ignored (4.7KOHM is 4700), and an underscore in the exponent
    // counts as a minus. For refused texts only the return value is compared.
    struct Read {
        const char* text;
        bool ok;
        double value;
        bool relative;
    } reads[] = {
        {"1K", true, 1e3, false},       {"5%", true, 0.05, true},    {"1MEG", true, 1e6, false},
        {"2.2U", true, 2.2e-6, false},  {"-3M", true, -3e-3, false}, {"1.5E-3", true, 1.5e-3, false},
        {"1E_2", true, 0.01, false},    {"10", true, 10, false},     {"", true, 0, false},
        {"2*R", false, 0, false},       {"1K+5", false, 0, false},   {"RMOD", false, 0, false},
        {"4.7KOHM", true, 4700, false},
    };
    for (const auto& r : reads) {
        // Both start values differ from what the empty text must give, 0 and not relative, so that
        // row fails if the parser returns true without setting its results.
        double v = -1;
        bool rel = true;
        EXPECT_EQ(ParseTolValue(r.text, v, rel), r.ok) << r.text;
        if (r.ok) {
            EXPECT_NEAR(v, r.value, std::fabs(r.value) * 1e-12) << r.text;
            EXPECT_EQ(rel, r.relative) << r.text;
        }
    }
    // The mantissa has seven digits, with a space in the suffix's place when there is none, as for
    // 2.2. 999.7 already takes K and becomes 0.999700K, while 1e12 falls back to an exponent of
    // three digits.
    struct Write {
        double value;
        const char* text;
    } writes[] = {
        {1000, "1.000000K"},      {4700, "4.700000K"},     {47e3, "47.00000K"},
        {470e3, "470.0000K"},     {1e-9, "1.000000N"},     {2.2, "2.200000 "},
        {-1.5e6, "-1.500000MEG"}, {1e12, "1.000000e+012"}, {999.7, "0.999700K"},
    };
    for (const auto& w : writes)
        EXPECT_EQ(FormatSpiceNumber(w.value), w.text) << w.value;
}

TEST(MonteCarlo, NominalRunRemovesTolerances)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    // The three parts cover a direct percentage, a named model and an absolute tolerance set off
    // by a comma. In the result the TOL parts are gone and the values are rewritten in seven
    // digits, but the *TOL line stays.
    proj.write("AMP.cir", "T\n*TOL RMOD DEV=1% LOT=5%\nR1 1 0 1K TOL=5%\nR2 1 0 2K TOL=RMOD\nC1 1 0 1N,TOL=1P\n.END\n");
    seedAsTheRunController();
    // With the nominal flag set, the result is read from AMP/AMP.cir, without a lot or case in its
    // name, although 3 lots and 4 cases are passed.
    ASSERT_EQ(RunMonteCarloPass(proj.run(), true, 3, 4, "AMP.cir"), 0);
    EXPECT_EQ(proj.read("AMP/AMP.cir"),
              "T\n*TOL RMOD DEV=1% LOT=5%\nR1 1 0 1.000000K\nR2 1 0 2.000000K\nC1 1 0 1.000000N\n.END\n");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(MonteCarlo, LotsAndCasesAreReproducible)
{
    ScratchProject proj;
    proj.write("AMP.cir", "T\n*TOL RLOT LOT=10%\nR1 1 0 1K TOL=RLOT\nR2 1 0 1K TOL=5%\n.END\n");
    seedAsTheRunController();
    ASSERT_EQ(RunMonteCarloPass(proj.run(), false, 2, 3, "AMP.cir"), 0);
    // The texts are kept in memory because the second batch writes to the same file names.
    std::map<std::string, std::string> first;
    for (int lot = 1; lot <= 2; ++lot)
        for (int c = 1; c <= 3; ++c) {
            std::string name = "AMP/L" + std::to_string(lot) + "C" + std::to_string(c) + ".cir";
            ASSERT_TRUE(fs::exists(proj.project() / name)) << name;
            first[name] = proj.read(name);
        }
    // The lot deviation is shared by the cases of a lot (the model has no DEV).
    EXPECT_EQ(resistorValue(first["AMP/L1C1.cir"]), resistorValue(first["AMP/L1C3.cir"]));
    EXPECT_NE(resistorValue(first["AMP/L1C1.cir"]), resistorValue(first["AMP/L2C1.cir"]));
    EXPECT_NE(first["AMP/L1C1.cir"], first["AMP/L1C2.cir"]); // R2 draws per case

    // Seeding again returns the generator to the state it had before the first batch, so the same
    // order of draws must give identical files.
    seedAsTheRunController();
    ASSERT_EQ(RunMonteCarloPass(proj.run(), false, 2, 3, "AMP.cir"), 0);
    for (const auto& [name, text] : first)
        EXPECT_EQ(proj.read(name), text) << name;
}

TEST(MonteCarlo, DrawsFollowTheToleranceDistribution)
{
    MonteCarloState batch;
    // The fixed seed makes the 4000 draws the same on each run, so the statistical bounds below
    // cannot fail by chance.
    platform::crtSrand(12345);
    const int n = 4000;
    const double nominal = 1000, tol = 0.3; // 30 %: three standard deviations
    double sum = 0, sum2 = 0, worst = 0;
    for (int i = 0; i < n; ++i) {
        // The text is built anew each time because the call replaces the value and its tolerance
        // in place.
        std::string text = "T\nR1 1 0 1K TOL=30%\n";
        ASSERT_TRUE(ApplyValueTolerances(batch, text));
        double v = resistorValue(text);
        sum += v;
        sum2 += v * v;
        worst = std::max(worst, std::fabs(v - nominal));
    }
    double mean = sum / n;
    double sd = std::sqrt(sum2 / n - mean * mean);
    double expectedSd = nominal * tol * 0.33333; // the sum of 12 uniforms has unit variance
    // The standard deviation is about 100, so the mean of 4000 draws has a standard error of about
    // 1.6 and may be off by about 6.3.
    EXPECT_NEAR(mean, nominal, 4 * expectedSd / std::sqrt(n));
    EXPECT_NEAR(sd, expectedSd, 0.06 * expectedSd);
    // Twelve uniforms from 0 to 1, less their mean of 6, stay within -6 to 6, which limits the
    // deviation to about 600.
    EXPECT_LE(worst, nominal * tol * 0.33333 * 6);
    // About 0.27 % of normal draws lie beyond three standard deviations.
    EXPECT_GT(worst, 2.5 * expectedSd);
}

TEST(MonteCarlo, Failures)
{
    struct Case {
        std::string netlist;
        const char* message;
    } cases[] = {
        {"T\n*TOL RMOD DEV=5%\nR1 1 0 1K\n.END\n", "ERROR IN STATISTICAL MODEL...RMOD"},
        {"T\n*TOL RMOD LOT=5%\nR1 1 0 1K TOL=2*R\n.END\n", "ERROR, CAN'T READ PARAMETER VALUE...TOL"},
        {"T\nR1 1 0 1K TOL=NOMODEL\n.END\n", "ERROR, CAN'T READ PARAMETER VALUE...TOL"},
    };
    for (const auto& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        proj.write("A.cir", c.netlist);
        seedAsTheRunController();
        // These errors are shown to the user but do not fail the pass, which still returns 0.
        EXPECT_EQ(RunMonteCarloPass(proj.run(), false, 1, 2, "A.cir"), 0);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.netlist; // once, not once per case
        EXPECT_EQ(boxes.shown[0].text, c.message);
    }
    // A model with only LOT= is accepted.
    MonteCarloState batch;
    ReadToleranceModels(batch, "T\n*TOL RLOT LOT=5%\n");
    ASSERT_EQ(batch.models.size(), 1u);
    EXPECT_TRUE(batch.models[0].lotRelative);

    // The 101st model is refused with the limit.
    std::string many = "T\n";
    for (int i = 0; i < 101; ++i)
        many += "*TOL M" + std::to_string(i) + " LOT=1%\n";
    platform::ScopedRecordingMessages boxes;
    ScratchProject proj;
    proj.write("M.cir", many);
    MonteCarloCases writer;
    // Begin alone reads the models. Going over the limit is not fatal: it returns 0 and keeps the
    // first 100.
    ASSERT_EQ(writer.Begin(proj.run(), true, "M.cir"), 0);
    EXPECT_EQ(writer.State().models.size(), 100u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "ERROR: You have exceeded the maximum number of tolerance models in one design. The limit is 100.");
}

TEST(MonteCarlo, FatalErrorsMarkTheErrorFile)
{
    // The big netlist has 32003 characters, just over the limit. An empty text means that the file
    // is not written, which makes the absent case.
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"big.cir", "T\n" + std::string(32000, 'R') + "\n", "File length exceeds capability 32000\n"},
        {"noext", "T\n", "Filename must have an extension\nJob aborted\n"},
        {"absent.cir", "", "Can't read absent.cir\n"},
    };
    for (const auto& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        ResetErrorFile(proj.run());
        if (!c.text.empty())
            proj.write(c.name, c.text);
        EXPECT_EQ(RunMonteCarloPass(proj.run(), true, 1, 1, c.name), 1);
        // A fatal error is reported twice over: by the return value 1 and by a 1 in the error
        // file.
        EXPECT_EQ(proj.read("korvalen.err"), "1");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
    }
}

TEST(MonteCarlo, SeriesPassesDrawTheValuesOfTheBatchsCases)
{
    // The pass line may have capitals, leading blanks, a tab, a carriage return or no line end. A
    // comment line, a longer directive name, a missing or non-numeric lot and lot 0 name no pass.
    struct Line {
        const char* text;
        int lot;
        int caseNumber; // 0: no pass named
    } lines[] = {
        {"T\n.Monte Lot=2 Case=3\n.END\n", 2, 3},
        {"T\n  .monte lot=1 case=12\r\n", 1, 12},
        {"T\n.MONTE\tLOT=4 CASE=1", 4, 1},
        {"T\n*.Monte Lot=1 Case=1\n", 0, 0},
        {"T\n.MonteCarlo Lot=1 Case=1\n", 0, 0},
        {"T\n.Monte Lot=0 Case=1\n", 0, 0},
        {"T\n.Monte Case=2\n", 0, 0},
        {"T\n.Monte Lot=x Case=1\n", 0, 0},
        {"T\nR1 1 0 1K TOL=5%\n.END\n", 0, 0},
    };
    for (const Line& l : lines) {
        const auto pass = MonteCarloSeries::PassOf(l.text);
        ASSERT_EQ(pass.has_value(), l.caseNumber != 0) << l.text;
        if (pass) {
            EXPECT_EQ(pass->first, l.lot) << l.text;
            EXPECT_EQ(pass->second, l.caseNumber) << l.text;
        }
    }

    // The launcher's own batch of 2 lots x 3 cases, then the same circuit as
    // a series asks for it, one pass after another: each pass's netlist
    // holds the values of the batch's case, twice in a row.
    const std::string circuit = "*TOL RLOT LOT=10%\nR1 1 0 1K TOL=RLOT\nR2 1 0 1K TOL=5%\n.END\n";
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("AMP.cir", "T\n" + circuit);
    seedAsTheRunController();
    ASSERT_EQ(RunMonteCarloPass(proj.run(), false, 2, 3, "AMP.cir"), 0);
    // One series serves both rounds, so it must also step back from lot 2 case 3 to lot 1 case 1
    // and draw the same values again.
    MonteCarloSeries series;
    for (int round = 0; round < 2; ++round)
        for (int lot = 1; lot <= 2; ++lot)
            for (int c = 1; c <= 3; ++c) {
                const std::string passLine = ".Monte Lot=" + std::to_string(lot) + " Case=" + std::to_string(c) + "\n";
                proj.write("S.cir", "T\n" + passLine + circuit);
                platform::crtRand(); // whatever else draws between passes does not matter
                ASSERT_EQ(series.WritePass(proj.run(), "S.cir", "S.ckt"), 0);
                std::string drawn = proj.read("S.ckt");
                // The series leaves the pass line in its output. The batch's circuit never had
                // one, so it is cut out before the comparison.
                drawn.erase(drawn.find(passLine), passLine.size());
                EXPECT_EQ(drawn, proj.read("AMP/L" + std::to_string(lot) + "C" + std::to_string(c) + ".cir"))
                    << "round " << round << " lot " << lot << " case " << c;
            }
    // A netlist that names no pass is left alone.
    proj.write("N.cir", "T\n" + circuit);
    // The result -1 tells a netlist without a pass apart from a written one, which gives 0, and no
    // output file appears.
    EXPECT_EQ(series.WritePass(proj.run(), "N.cir", "N.ckt"), -1);
    EXPECT_FALSE(fs::exists(proj.project() / "N.ckt"));
    EXPECT_TRUE(boxes.shown.empty());
}
