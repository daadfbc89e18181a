/*
 * Table-driven tests run the expression evaluator, the number formatter and the whole-file
 * evaluation through their public functions. The expression and format tests work on values in
 * memory. The file tests put a bin file and a parameter file into a directory of their own, run
 * the evaluation and look for the ".evl" file beside the bin file. Error texts are compared in
 * full, so blanks and line ends in them count. The end-to-end test needs KORVALEN_TEST_DATA to
 * name the directory with nmos.bin and nmos.par.
 */
#include "binning/bsim_bin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace binning;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text)
{
    // Binary mode keeps "\n" as one byte, so the evaluator sees exactly the text given in the
    // test.
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Gives the running test an empty directory named after it. It has to be called inside a test,
// since current_test_info() is null elsewhere; old content is removed so that output of an earlier
// run cannot satisfy a check.
fs::path scratch()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(::testing::TempDir()) / "korvalen_binning" / info->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace

TEST(BsimBin, Expressions)
{
    // "A" and "a" differ on purpose: taking the wrong one would turn "-A" into -99 instead of -2.
    BinParams params{{"A", 2.0}, {"TOXN", 4e-9}, {"a", 99.0}};
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"2*3^2", 18},   {"8/2/2", 2},    {"10-2-3", 5},     {"-A", -2},     {"-A+5", 3},     {"A*(1+2)", 6},
        {"TOXN*1E9", 4}, {"2.5G", 2.5e9}, {"1MEG/1K", 1000}, {"LOG(1)", 0},  {"exp(0)+1", 2}, {"3-+2", 1},
        {"2^3^2", 64},   {"(2)", 2},      {"sin(0)", 0},     {"1\n+ +2", 3},
    };
    // Equal operators group from the left, powers included: "2^3^2" is (2^3)^2 = 64, not 2^9 =
    // 512.
    for (const auto& c : cases) {
        std::ostringstream err;
        double v = 0;
        ASSERT_TRUE(EvaluateBinExpression(c.text, params, v, err)) << c.text << err.str();
        // The tolerance is relative, with 1e-15 added so that expected zeros do not ask for an
        // exact match.
        EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12 + 1e-15) << c.text;
    }
    struct Bad {
        const char* text;
        const char* message;
    } bad[] = {
        {"NOPE+1", "Error in evaluating parameter\n"},
        {"(1+2", "Bad syntax in BinFile\n"},
        {"1+", "Missing operation in BinFile\n"},
        {"2 3", "Error in evaluating parameter\n"},
    };
    for (const auto& b : bad) {
        std::ostringstream err;
        double v = 0;
        EXPECT_FALSE(EvaluateBinExpression(b.text, params, v, err)) << b.text;
        EXPECT_EQ(err.str(), b.message) << b.text;
    }
    // An unknown function name is reported but does not fail: the call yields its argument, here
    // 5.
    std::ostringstream err;
    double v = 0;
    EXPECT_TRUE(EvaluateBinExpression("lgt(5)", params, v, err));
    EXPECT_EQ(v, 5);
    EXPECT_EQ(err.str(), "Unrecognized operation in BinFile\n");
}

TEST(BsimBin, ValueFormat)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {4700, "4.7000K"}, {0.5, "500.00M"},      {2.5, "2.5000 "},    {1e-15, "1.0000F"}, {18, "18.000 "},
        {0, "0"},          {1e12, "1.0000e+012"}, {-0.05, "-50.000M"}, {4e-9, "4.0000N"},
    };
    // Five significant digits are kept and M means milli, so 0.5 is "500.00M"; without a scale a
    // blank takes the suffix's place, and 1e12 falls back to an exponent.
    for (const auto& c : cases)
        EXPECT_EQ(FormatBinValue(c.value), c.text) << c.value;
}

TEST(BsimBin, EvaluatesABinFile)
{
    fs::path dir = scratch();
    // The inputs are copied because the result is written next to the bin file.
    fs::copy_file(fs::path(KORVALEN_TEST_DATA) / "nmos.bin", dir / "nmos.bin");
    fs::copy_file(fs::path(KORVALEN_TEST_DATA) / "nmos.par", dir / "nmos.par");
    EXPECT_EQ(InitBinning("binning.dll", 0, 0, (dir / "nmos.bin").c_str(), (dir / "nmos.par").c_str()), 0);
    EXPECT_EQ(readFile(dir / "nmos.evl"),
              "* NMOS BINS 'TOXN' ON THE TITLE LINE STAYS AS IT IS\n"
              ".MODEL NCH1 NMOS\n"
              "+ LMIN = 1E-6 LMAX = 10E-6\n"
              "+ WMIN = 1E-6 WMAX = 100E-6\n"
              "+ LEVEL = 49\n"
              "+ TOX = 4.0000N VTH0 = 500.00M\n"
              "+ U0 = 440.00  K1 = 0.5\n" // the blank of no scale, then the text
              "* A COMMENT LINE 'NOT EVALUATED'\n"
              ".MODEL NCH2 NMOS\n"
              "+ LMIN = 10E-6 LMAX = 100E-6\n"
              "+ WMIN = 1E-6 WMAX = 100E-6\n"
              "+ LEVEL = 49\n"
              "+ TOX = 4.0000N VTH0 = 450.00M\n"
              "+ U0 = 420 K1 = 500.00M\n"
              ".CONTROL\n"
              "echo kept as Written\n"
              ".ENDC\n");
}

TEST(BsimBin, Failures)
{
    fs::path dir = scratch();
    writeFile(dir / "a.bin", "title\n.MODEL X NMOS\n+ TOX = 'T*2'\n");
    writeFile(dir / "bad.par", ".param t=1 junk\n");
    writeFile(dir / "good.par", ".param q=1\n");
    writeFile(dir / "open.bin", "title\n.MODEL X NMOS\n+ TOX = '1\n+ VTH0 = 2\n");
    struct Case {
        const char* bin;
        const char* par;
        int result;
        bool evl;
    } cases[] = {
        {"a.bin", "bad.par", 0, false},        {"a.bin", "good.par", 0, false}, // T is no parameter
        {"open.bin", "good.par", 0, false},                                     // no closing quote
        {"missing.bin", "good.par", 1, false}, {"a.bin", "missing.par", 0, false},
    };
    for (const auto& c : cases) {
        // Output left by one case must not count for the next.
        fs::remove(dir / "a.evl");
        fs::remove(dir / "open.evl");
        std::ostringstream err;
        EXPECT_EQ(EvaluateBinFile((dir / c.bin).string(), (dir / c.par).string(), err), c.result) << c.bin << c.par;
        EXPECT_EQ(fs::exists(dir / "a.evl") || fs::exists(dir / "open.evl"), c.evl);
        EXPECT_FALSE(err.str().empty());
    }
    std::ostringstream err;
    EvaluateBinFile((dir / "a.bin").string(), (dir / "bad.par").string(), err);
    EXPECT_EQ(err.str(), "Bad syntax for  junk  in file  " + (dir / "bad.par").string() +
                             "Error in processing model ParamFile " + (dir / "bad.par").string() + "\n");
}
