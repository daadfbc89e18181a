// The engine program end to end: Tessaly4 is started as the launcher starts
// it, on small decks; its listing is read by the output-listing rules and
// compared with the raw file that ngspice itself writes for the same deck.
#include "common/ipc_billboard.h"
#include "engine/tests/listing_reader.h"
#include "platform/process.h"
#include "platform/text.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using listing_test::Column;
using listing_test::ListingReader;

const std::string kProgramEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";
using korvalen::test::kEventCeilingMs;

class EngineProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tessaly4-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string writeDeck(const std::string& name, const std::string& text)
    {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Runs a netlist as a user does: the installed launcher in automatic
    // mode prepares it and starts the engine (started in the test's folder
    // unless another is given). Its exit code, or -1 when it did not start
    // or did not end.
    int runThroughLauncher(const std::string& deck, const fs::path& workingFolder = {},
                           const std::vector<std::pair<std::string, std::string>>& environment = {})
    {
        platform::StartOptions options;
        options.environment = environment;
        options.workingFolder = (workingFolder.empty() ? folder_ : workingFolder).string();
        options.nullInput = true;
        std::string error;
        platform::Process launcher =
            platform::Process::start(std::string(KORVALEN_ROOT_DIR) + "/Marriks",
                                     {"-automode", "-nographics", "-runspice", deck}, options, &error);
        if (!launcher.started()) {
            ADD_FAILURE() << "the launcher did not start: " << error;
            return -1;
        }
        if (!launcher.waitForExit(kEventCeilingMs)) {
            ADD_FAILURE() << "the launcher did not end";
            return -1;
        }
        return launcher.exitCode();
    }

    // Runs a netlist through the engine alone in automatic mode, with its
    // private mailbox. Its exit code, or -1 when it did not start or end.
    int runEngineAlone(const std::string& deck, const platform::StartOptions& options = {})
    {
        std::string error;
        platform::Process engine =
            platform::Process::start(kProgramEngine, {"-automode", "-uniquebill", "/xa", deck}, options, &error);
        if (!engine.started()) {
            ADD_FAILURE() << "the engine did not start: " << error;
            return -1;
        }
        if (!engine.waitForExit(kEventCeilingMs)) {
            ADD_FAILURE() << "the engine did not end";
            return -1;
        }
        return engine.exitCode();
    }

    // The mailbox under the engine's private name for this netlist.
    void openMailbox(const std::string& netlist)
    {
        ASSERT_TRUE(mailbox_.open(IpcBillboard::uniqueBillboardName(netlist)).ok());
    }

    platform::Process startEngine(const std::vector<std::string>& arguments)
    {
        std::string error;
        platform::Process process = platform::Process::start(kProgramEngine, arguments, {}, &error);
        EXPECT_TRUE(process.started()) << error;
        return process;
    }

    static bool waitFor(const std::function<bool()>& condition) { return korvalen::test::WaitForEvent(condition); }

    // Runs "ngspice -b" on the deck: its raw file is reference.raw, what it
    // printed reference.log (without a raw file it also prints what ".four"
    // and ".print" ask for). False when it did not run.
    enum class RawFile { Ascii, Binary, None };
    bool runNgspice(const std::string& deck, RawFile raw)
    {
        platform::StartOptions options;
        if (raw == RawFile::Ascii)
            options.environment.emplace_back("SPICE_ASCIIRAWFILE", "1");
        options.nullInput = true;
        std::vector<std::string> arguments{"-b", "-o", (folder_ / "reference.log").string()};
        if (raw != RawFile::None)
            arguments.insert(arguments.end(), {"-r", (folder_ / "reference.raw").string()});
        arguments.push_back(deck);
        std::string error;
        platform::Process ngspice = platform::Process::start("ngspice", arguments, options, &error);
        return ngspice.started() && ngspice.waitForExit(kEventCeilingMs);
    }

    // ngspice's own raw file for the deck (ASCII), as the reference.
    std::vector<listing_test::RawPlot> reference(const std::string& deck)
    {
        if (!runNgspice(deck, RawFile::Ascii))
            return {};
        return listing_test::readAsciiRaw((folder_ / "reference.raw").string());
    }

    fs::path folder_;
    IpcBillboard mailbox_;
};

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string plotKeyword(const std::string& rawPlotName)
{
    if (rawPlotName == "Transient Analysis")
        return "TRAN";
    if (rawPlotName == "AC Analysis")
        return "AC";
    if (rawPlotName == "DC transfer characteristic")
        return "DC";
    if (rawPlotName == "Noise Spectral Density Curves")
        return "NOISE";
    if (rawPlotName == "DISTORTION - IM: f1+f2")
        return "DISTO1";
    if (rawPlotName == "DISTORTION - IM: f1-f2")
        return "DISTO2";
    if (rawPlotName == "DISTORTION - IM: 2f1-f2")
        return "DISTO3";
    return {}; // single values: operating point, integrated noise
}

std::string listedName(std::string rawName)
{
    // ngspice's raw file calls the integrated noise "v(onoise_total)".
    if (rawName.rfind("v(", 0) == 0 && rawName.find("noise_total") != std::string::npos)
        rawName = rawName.substr(2, rawName.size() - 3);
    const std::string suffix = "_spectrum";
    if (rawName.size() > suffix.size() && rawName.compare(rawName.size() - suffix.size(), suffix.size(), suffix) == 0)
        rawName.erase(rawName.size() - suffix.size());
    return rawName;
}

void expectNear(double expected, double actual, const std::string& what)
{
    EXPECT_NEAR(expected, actual, 1e-9 * std::max(std::fabs(expected), 1e-12)) << what;
}

struct ProgramDeckCase {
    const char* name;
    const char* deck;
};

const ProgramDeckCase kDecks[] = {
    {"transient", "rc transient\nV1 in 0 PULSE(0 1 0 1u 1u 1 2)\nR1 in out 1k\nC1 out 0 1u\n.tran 20u 5m\n.end\n"},
    {"ac", "rc ac\nV1 in 0 DC 0 AC 1\nR1 in out 1k\nC1 out 0 1u\nR2 out 0 10k\n.ac dec 5 1 100k\n.end\n"},
    {"dc", "divider dc\nV1 in 0 1\nR1 in mid 1k\nR2 mid 0 3k\nD1 mid 0 dmod\n.model dmod d\n.dc V1 -1 2 0.25\n.end\n"},
    {"op", "divider op\nV1 in 0 5\nR1 in mid 1k\nR2 mid 0 4k\nI1 0 mid 1m\n.op\n.end\n"},
    {"noise", "rc noise\nV1 in 0 DC 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n.noise v(out) V1 dec 4 1 10k\n.end\n"},
    {"disto", "diode disto\nV1 in 0 DC 0.7 AC 1 DISTOF1 1 DISTOF2 1\nR1 in b 1k\nD1 b 0 dmod\n.model dmod D\n"
              ".disto dec 2 1k 10k 0.9\n.end\n"},
};

TEST_F(EngineProgramTest, HelpPrintsTheUsage)
{
    for (const char* word : {"--help", "-h"}) {
        std::FILE* pipe = ::popen((kProgramEngine + " " + word + " 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string printed;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            printed += buffer;
        const int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << word;
        EXPECT_EQ(WEXITSTATUS(status), 0) << word << ": " << printed;
        EXPECT_EQ(printed.rfind("usage: Tessaly4 ", 0), 0u) << printed;
        EXPECT_NE(printed.find("-automode"), std::string::npos) << printed;
    }
}

TEST_F(EngineProgramTest, ListingMatchesNgspiceRawFileForEveryAnalysis)
{
    for (const ProgramDeckCase& c : kDecks) {
        SCOPED_TRACE(c.name);
        const std::string deck = writeDeck(std::string(c.name) + ".cir", c.deck);
        platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 0);

        const auto listing = ListingReader::load((folder_ / (std::string(c.name) + ".out")).string());
        ASSERT_TRUE(listing.has_value());
        EXPECT_TRUE(fs::exists(folder_ / (std::string(c.name) + ".raw")));
        const std::vector<listing_test::RawPlot> plots = reference(deck);
        ASSERT_FALSE(plots.empty()) << "ngspice wrote no reference";

        for (const listing_test::RawPlot& plot : plots) {
            const std::string keyword = plotKeyword(plot.name);
            for (std::size_t v = 0; v < plot.variables.size(); ++v) {
                const std::string name = listedName(plot.variables[v]);
                const Column& expected = plot.values[v];
                if (keyword.empty()) {
                    const std::optional<double> value = listing->namedValue(name);
                    ASSERT_TRUE(value.has_value()) << name;
                    expectNear(expected.real.front(), *value, name);
                    continue;
                }
                if (v == 0)
                    continue; // the scale is compared as each column's x
                const std::vector<std::string> offered = listing->vectors(keyword);
                EXPECT_NE(std::find(offered.begin(), offered.end(), name), offered.end()) << name;
                Column x;
                const std::optional<Column> y = listing->column(keyword, "*", name, &x);
                ASSERT_TRUE(y.has_value()) << name;
                ASSERT_EQ(y->real.size(), expected.real.size()) << name;
                EXPECT_EQ(y->complex, expected.complex) << name;
                for (std::size_t k = 0; k < expected.real.size(); ++k) {
                    expectNear(expected.real[k], y->real[k], name);
                    expectNear(plot.values[0].real[k], x.real[k], "scale of " + name);
                    if (expected.complex)
                        expectNear(expected.imag[k], y->imag[k], name + " imaginary");
                }
            }
        }
    }
}

// Derived columns as ngspice prints them: a phase in radians, or in degrees
// when its variable "units" says so.
TEST_F(EngineProgramTest, PrintStatementsGetTheirDerivedColumns)
{
    const struct {
        const char* name;
        const char* block;
        double phaseUnit; // of a radian
    } cases[] = {
        {"radians", "", 1.0},
        {"degrees", ".control\nset units=degrees\n.endc\n", 180 / std::numbers::pi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck =
            writeDeck(std::string(c.name) + ".cir", std::string("rc print\nV1 in 0 DC 0 AC 1\nR1 in out 1k\n") +
                                                        "C1 out 0 1u\n.ac dec 3 10 10k\n.PRINT AC VDB(OUT) VP(OUT)\n" +
                                                        c.block + ".end\n");
        EXPECT_EQ(runEngineAlone(deck), 0);
        const auto listing = ListingReader::load((folder_ / (std::string(c.name) + ".out")).string());
        ASSERT_TRUE(listing.has_value());
        EXPECT_EQ(listing->vectors("AC"), (std::vector<std::string>{"VDB(OUT)", "VP(OUT)"}));
        Column f;
        const std::optional<Column> db = listing->column("AC", "*", "VDB(OUT)", &f);
        const std::optional<Column> phase = listing->column("AC", "*", "VP(OUT)");
        ASSERT_TRUE(db && phase);
        ASSERT_EQ(f.real.size(), 10u);
        ASSERT_EQ(db->real.size(), f.real.size());
        for (std::size_t k = 0; k < f.real.size(); ++k) {
            const double w = 2 * std::numbers::pi * f.real[k] * 1e-3; // omega * RC
            expectNear(-10 * std::log10(1 + w * w), db->real[k], "VDB(OUT)");
            expectNear(-std::atan(w) * c.phaseUnit, phase->real[k], "VP(OUT)");
        }
    }
}

// The header of the nth table under a title of a listing ("(none)" when
// there is no such table).
std::string tableHeader(const std::string& listing, const std::string& title, int nth)
{
    const std::vector<std::string> lines = listing_test::lines(listing);
    int seen = 0;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == "**** " + title && seen++ == nth)
            return lines[i + 2];
    return "(none)";
}

// A listing's tables hold what the netlist's ".print" statements name, in
// their order, a table per statement, for every analysis that ngspice prints
// (ngspice 39 prints the same columns, "v1#branch" for "i(v1)"); an
// operating point, of which ngspice prints no table, keeps its lines. The
// raw file keeps every vector. Through the engine alone and through the
// launcher.
TEST_F(EngineProgramTest, PrintStatementsChooseTheListedColumns)
{
    const std::string circuit = "V1 1 0 DC 1 AC 1 PULSE(0 1 0 1u 1u 1m 2m)\nR1 1 2 1k\nC1 2 0 1u\nR2 2 3 1k\n"
                                "C2 3 0 1u\nR3 3 0 10k\nC3 1 3 0.1u\n";
    const struct {
        const char* name;
        const char* statements;
        const char* title;
        std::vector<std::string> headers; // under the title, in order ("(none)": no more)
        const char* variables;            // the raw file's count of the first plot's vectors
    } cases[] = {
        {"tran",
         ".tran 20u 1m\n.print tran i(v1) v(2)\n.print tran v(3)",
         "TRANSIENT ANALYSIS",
         {"time i(v1) V(2)", "time V(3)", "(none)"},
         "No. Variables: 5\n"},
        {"ac",
         ".ac dec 2 10 1k\n.print ac vdb(3) v(2)",
         "AC ANALYSIS",
         {"frequency vdb(3) V(2) IMAGINARY", "(none)"},
         "No. Variables: 6\n"},
        {"dc",
         ".dc v1 0 1 0.5\n.PRINT DC I(V1)",
         "DC TRANSFER CURVES",
         {"v-sweep i(v1)", "(none)"},
         "No. Variables: 5\n"},
        {"noise",
         ".noise v(3) v1 dec 2 10 1k\n.print noise all",
         "NOISE SPECTRAL DENSITY CURVES (AC ANALYSIS)",
         {"frequency inoise onoise", "(none)"},
         "No. Variables: 3\n"},
        {"integrated",
         ".noise v(3) v1 dec 2 10 1k\n.print noise all",
         "INTEGRATED NOISE",
         {"inoise_total onoise_total"},
         "No. Variables: 3\n"},
        {"pz",
         ".pz 1 0 3 0 vol pz\n.print pz all",
         "PZ ANALYSIS",
         {"pole(1) IMAGINARY pole(2) IMAGINARY zero(1) IMAGINARY zero(2) IMAGINARY"},
         "No. Variables: 4\n"},
        {"op", ".op\n.print op v(2)", "OPERATING POINT", {"V(1) = 1.000000000000000e+00"}, "No. Variables: 4\n"},
    };
    for (const bool throughLauncher : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (throughLauncher ? " through the launcher" : " in the engine alone"));
            const std::string stem = std::string(c.name) + (throughLauncher ? "_l" : "_e");
            const std::string deck =
                writeDeck(stem + ".cir", std::string("print ") + c.name + "\n" + circuit + c.statements + "\n.end\n");
            EXPECT_EQ(throughLauncher ? runThroughLauncher(deck) : runEngineAlone(deck), 0);
            const std::string listing =
                listing_test::readWhole((folder_ / (stem + ".out")).string()).value_or(std::string());
            // The launcher hands the engine the netlist in capitals.
            for (std::size_t k = 0; k < c.headers.size(); ++k)
                EXPECT_EQ(platform::asciiLower(tableHeader(listing, c.title, static_cast<int>(k))),
                          platform::asciiLower(c.headers[k]))
                    << k << "\n"
                    << listing;
            const std::string raw =
                listing_test::readWhole((folder_ / (stem + ".raw")).string()).value_or(std::string());
            EXPECT_EQ(raw.find("No. Variables: "), raw.find(c.variables)) << c.variables;
        }
    }
}

// Each analysis runs as often as ngspice -b runs it: the circuit's own
// analyses follow the command blocks when the circuit asks for their output
// (".meas", ".print", ".plot", ".four", ".op", ".tf"), not after a block
// that ran them itself. When nothing runs them (no block, or a block that
// runs no analysis) ngspice -b makes no results and ngspice -b -r runs them
// once for its raw file; so does the engine, which always writes one.
TEST_F(EngineProgramTest, EachAnalysisRunsAsOftenAsInNgspiceBatchMode)
{
    const std::string circuit = "V1 1 0 PULSE(0 1 0 1u 1u 1m 2m)\nR1 1 2 1k\nC1 2 0 1u\n";
    const struct {
        const char* name;
        const char* statements;
        const char* block; // nullptr: none
        int analyses;      // ngspice's count (of its "No. of Data Rows" lines)
        bool onlyWithRaw;  // ngspice -b runs none, ngspice -b -r that many
    } cases[] = {
        {"run", ".tran 10u 4m", "run\nprint v(2)[10]", 1, false},
        {"run_meas", ".tran 10u 4m\n.meas tran vmax max v(2)", "run", 2, false},
        {"run_print", ".tran 10u 4m\n.print tran v(2)", "run", 2, false},
        {"run_four", ".tran 10u 4m\n.four 500 v(2)", "run", 2, false},
        {"own_tran", ".tran 10u 4m", "tran 20u 4m", 1, false},
        {"run_quit", ".tran 10u 4m\n.meas tran vmax max v(2)", "run\nquit", 1, false},
        {"op", ".op", "op\nprint v(2)", 2, false},
        {"nothing_run", ".tran 10u 4m", "echo nothing", 1, true},
        {"no_block", ".tran 10u 4m", nullptr, 1, true},
    };
    for (const auto& c : cases) {
        std::string text = std::string("count ") + c.name + "\n" + circuit + c.statements + "\n";
        if (c.block != nullptr)
            text += std::string(".control\n") + c.block + "\n.endc\n";
        text += ".end\n";
        const std::string reference = writeDeck(std::string(c.name) + ".cir", text);
        ASSERT_TRUE(runNgspice(reference, c.onlyWithRaw ? RawFile::Binary : RawFile::None)) << c.name;
        const std::string said = listing_test::readWhole((folder_ / "reference.log").string()).value_or("");
        EXPECT_EQ(occurrences(said, "No. of Data Rows"), c.analyses) << c.name << ": ngspice\n" << said;
        for (const bool throughLauncher : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (throughLauncher ? " through the launcher" : " in the engine alone"));
            const std::string stem = std::string(c.name) + (throughLauncher ? "_l" : "_e");
            const std::string deck = writeDeck(stem + ".cir", text);
            EXPECT_EQ(throughLauncher ? runThroughLauncher(deck) : runEngineAlone(deck), 0);
            const std::string raw =
                listing_test::readWhole((folder_ / (stem + ".raw")).string()).value_or(std::string());
            EXPECT_EQ(occurrences(raw, "Plotname: "), c.analyses);
        }
    }
}

TEST_F(EngineProgramTest, IncludesAreFoundBesideTheNetlist)
{
    writeDeck("parts.inc", "R1 in out 1k\nC1 out 0 1u\n");
    const std::string deck = writeDeck("inc.cir", "rc inc\nV1 in 0 1\n.include parts.inc\n.op\n.end\n");
    // Started from another folder, with the netlist's full path.
    platform::StartOptions options;
    options.workingFolder = fs::temp_directory_path().string();
    EXPECT_EQ(runEngineAlone(deck, options), 0);
    const auto listing = ListingReader::load((folder_ / "inc.out").string());
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->namedValue("v(out)"), 1.0);
}

TEST_F(EngineProgramTest, IncludedFilesAndLibrarySectionsPassTheSameChecks)
{
    fs::create_directories(folder_ / "lib");
    writeDeck("lib/models.lib", "* models\n.lib fast\n.include parts.inc\n.endl\n.lib slow\nR1 in out 10k\n.endl\n");
    writeDeck("lib/parts.inc", "R1 in out 1k\n.control\nshell touch " + (folder_ / "made").string() +
                                   "\necho from the included block\n.endc\n");
    writeDeck("self.inc", ".include self.inc\n");
    ASSERT_EQ(::mkfifo((folder_ / "pipe.inc").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string deck;
        std::uint8_t status;
        const char* message; // in the listing
    } cases[] = {
        {"section", "rc lib\nV1 in 0 1\n.lib lib/models.lib fast\nC1 out 0 1u\n.op\n.end\n",
         IpcBillboard::kStatusShowOutput, "Warning: command refused: shell touch"},
        {"missing", "rc missing\nV1 in 0 1\n.include nosuch.inc\n.op\n.end\n", IpcBillboard::kStatusErrors,
         "Error: cannot open the included file nosuch.inc"},
        {"nosection", "rc nosection\nV1 in 0 1\n.lib lib/models.lib typical\n.op\n.end\n", IpcBillboard::kStatusErrors,
         "Error: no section typical in the library lib/models.lib"},
        {"loop", "rc loop\nV1 in 0 1\n.include self.inc\n.op\n.end\n", IpcBillboard::kStatusErrors,
         "Error: includes nested too deeply"},
        {"folder", "rc folder\nV1 in 0 1\n.include lib\n.op\n.end\n", IpcBillboard::kStatusErrors,
         "Error: the included file lib is not a file"},
        {"device", "rc device\nV1 in 0 1\n.include /dev/zero\n.op\n.end\n", IpcBillboard::kStatusErrors,
         "Error: the included file /dev/zero is not a file"},
        {"pipe", "rc pipe\nV1 in 0 1\n.include pipe.inc\n.op\n.end\n", IpcBillboard::kStatusErrors,
         "Error: the included file pipe.inc is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck = writeDeck(std::string(c.name) + ".cir", c.deck);
        openMailbox(deck);
        platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), c.status);
        const std::string text =
            listing_test::readWhole((folder_ / (std::string(c.name) + ".out")).string()).value_or(std::string());
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        mailbox_.release();
    }
    // The refused command never ran; the rest of the included block did.
    EXPECT_FALSE(fs::exists(folder_ / "made"));
    const std::string text = listing_test::readWhole((folder_ / "section.out").string()).value_or(std::string());
    EXPECT_NE(text.find("from the included block"), std::string::npos);
    const auto listing = ListingReader::load((folder_ / "section.out").string());
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->namedValue("v(out)"), 1.0);
}

// Includes that fan out (ten per level, eight levels deep: 10^8 inclusions
// of tiny files or sections) and a large file included again and again end
// the engine's run at once with a message naming the file where a limit was
// met, status 'e' and exit status 1. A library included 300 times for
// different sections still runs, alone and through the launcher.
TEST_F(EngineProgramTest, IncludesThatFanOutEndWithTheirLimit)
{
    std::string section;
    for (int level = 0; level < 8; ++level) {
        std::string includes;
        std::string sections = ".lib s" + std::to_string(level) + "\n";
        for (int k = 0; k < 10; ++k) {
            includes += ".include f" + std::to_string(level + 1) + ".inc\n";
            sections += ".lib fan.lib s" + std::to_string(level + 1) + "\n";
        }
        writeDeck("f" + std::to_string(level) + ".inc", includes);
        section += sections + ".endl\n";
    }
    writeDeck("f8.inc", "* leaf\n");
    writeDeck("fan.lib", section + ".lib s8\n* leaf\n.endl\n");
    writeDeck("big.inc", std::string(8 << 20, '*').append("\n"));
    std::string bigDeck = "rc big\nV1 in 0 1\nR1 in 0 1k\n";
    // Large enough that counting the whole file for each section would pass
    // the limit on the expanded text.
    std::string corners = "*" + std::string(2 << 20, ' ') + "\n";
    std::string cornerDeck = "rc corners\nV1 in 0 1\nR1 in out 1k\nC1 out 0 1u\n";
    for (int k = 0; k < 300; ++k) {
        bigDeck += ".include big.inc\n";
        corners +=
            ".lib c" + std::to_string(k) + "\n.param p" + std::to_string(k) + "=" + std::to_string(k) + "\n.endl\n";
        cornerDeck += ".lib corners.lib c" + std::to_string(k) + "\n";
    }
    writeDeck("corners.lib", corners);
    const struct {
        const char* name;
        std::string deck;
        const char* message; // in the listing
    } cases[] = {
        {"fanout", "rc fanout\nV1 in 0 1\nR1 in 0 1k\n.include f0.inc\n.op\n.end\n",
         "more than 100000 files or sections included; the last was the"},
        {"fansections", "rc fansections\nV1 in 0 1\nR1 in 0 1k\n.lib fan.lib s0\n.op\n.end\n",
         "more than 100000 files or sections included; the last was the"},
        {"big", bigDeck + ".op\n.end\n", "with its included files is larger than 512 MiB; the limit was met"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck = writeDeck(std::string(c.name) + ".cir", c.deck);
        openMailbox(deck);
        platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 1);
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusErrors);
        const std::string text =
            listing_test::readWhole((folder_ / (std::string(c.name) + ".out")).string()).value_or(std::string());
        EXPECT_NE(text.find(c.message), std::string::npos) << text.substr(0, 4000);
        mailbox_.release();
    }
    const std::string deck = writeDeck("corners.cir", cornerDeck + "R2 out 0 {p299}\n.op\n.end\n");
    for (const bool throughLauncher : {false, true}) {
        SCOPED_TRACE(throughLauncher ? "through the launcher" : "the engine alone");
        EXPECT_EQ(throughLauncher ? runThroughLauncher(deck) : runEngineAlone(deck), 0);
        const auto listing = ListingReader::load((folder_ / "corners.out").string());
        ASSERT_TRUE(listing.has_value());
        EXPECT_NEAR(listing->namedValue("v(out)").value_or(-1.0), 299.0 / 1299.0, 1e-9);
    }
}

TEST_F(EngineProgramTest, MailboxBytesOfAnAutomaticRun)
{
    const std::string deck =
        writeDeck("meas.cir", "rc meas\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\nC1 out 0 1u\n"
                              ".tran 10u 5m\n.meas tran objective FIND v(out) AT=1m\n.end\n");
    openMailbox(deck);
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit); // stale from an earlier run
    platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(engine.exitCode(), 0);
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusShowOutput);
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorStarted), 1);
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 1, 0);
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorBusy), 0);
    // The objective: v(out) at one time constant, 1 - 1/e.
    const double objective = std::strtod(mailbox_.text(IpcBillboard::kObjectiveValue).c_str(), nullptr);
    EXPECT_NEAR(objective, 1.0 - std::exp(-1.0), 2e-3);
    const auto listing = ListingReader::load((folder_ / "meas.out").string());
    ASSERT_TRUE(listing.has_value());
    ASSERT_TRUE(listing->namedValue("objective").has_value());
    EXPECT_DOUBLE_EQ(*listing->namedValue("objective"), objective);
}

TEST_F(EngineProgramTest, CommandOutputFollowsTheTablesForTheMeasurementReader)
{
    const std::string deck =
        writeDeck("ctl.cir", "rc ctl\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\nC1 out 0 1u\n"
                             ".tran 10u 5m\n.control\necho TRAN Analysis Measurements\necho\n"
                             "echo Test 1 Fin\nlet fin = v(out)[length(v(out))-1]\nprint fin\n.endc\n.end\n");
    openMailbox(deck);
    platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusShowOutput);
    const std::string text = listing_test::readWhole((folder_ / "ctl.out").string()).value_or(std::string());
    const std::size_t heading = text.find("\r\nTRAN Analysis Measurements\r\n");
    ASSERT_NE(heading, std::string::npos) << text;
    const std::size_t test = text.find("\r\nTest 1 Fin\r\n", heading);
    ASSERT_NE(test, std::string::npos);
    const std::size_t value = text.find("\r\nfin = ", test);
    ASSERT_NE(value, std::string::npos);
    const std::size_t end = text.find("\r\n", value + 2);
    const std::optional<double> fin = listing_test::spiceNumber(text.substr(value + 8, end - value - 8));
    ASSERT_TRUE(fin.has_value());
    EXPECT_NEAR(*fin, 1.0 - std::exp(-5.0), 1e-5);
    // The tables come before what the commands printed.
    EXPECT_LT(text.find("**** TRANSIENT ANALYSIS"), heading);
}

// The functions of a measurement script measure between the two cursors,
// which every plot an analysis makes brings at the ends of its scale: the
// whole 10 ms step response of an RC of 1 ms. Each call of a print statement
// continued on a "+" line gives a value line of its own.
TEST_F(EngineProgramTest, MeasurementScriptFunctionsTakeTheWholeRunBetweenTheCursors)
{
    const double rc = 1e-3;
    const double end = 1.0 - std::exp(-10.0);
    const double band = 0.1 * end; // 10 % to 90 % of the swing between the cursors
    struct Case {
        const char* call;
        const char* printed; // as the listing names it
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"Trise(v(out))", "trise(v(out))", rc * (std::log(1.0 - band) - std::log(1.0 - (end - band))), 2e-6},
        {"Max(v(out))", "max(v(out))", end, 1e-6},
        {"Pk_Pk(v(out))", "pk_pk(v(out))", end, 1e-6},
        {"getCursorY(v(out),0)", "getcursory(v(out),0)", 0.0, 1e-9},
        {"getCursorY(v(out),1)", "getcursory(v(out),1)", end, 1e-6},
    };
    // One print statement, continued on "+" lines as the netlister wraps it.
    std::string prints = "print ";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        prints += std::string(i == 3 ? "\n+ " : " ") + cases[i].call;
    prints += "\n";
    const std::string deck = writeDeck("rise.cir", "rc rise\nV1 in 0 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\n"
                                                   "C1 out 0 1u\n.control\ntran 10u 10m 0 10u\n"
                                                   "echo TRAN Analysis Measurements\necho\necho Test 1 Rise\n" +
                                                       prints + ".endc\n.end\n");
    openMailbox(deck);
    platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(engine.exitCode(), 0);
    const std::string text = listing_test::readWhole((folder_ / "rise.out").string()).value_or(std::string());
    const std::size_t test = text.find("\r\nTest 1 Rise\r\n");
    ASSERT_NE(test, std::string::npos) << text;
    EXPECT_EQ(text.find("no cursors", test), std::string::npos) << text.substr(test);
    for (const Case& c : cases) {
        const std::string start = std::string("\r\n") + c.printed + " = ";
        const std::size_t line = text.find(start, test);
        ASSERT_NE(line, std::string::npos) << c.call << "\n" << text.substr(test);
        const std::size_t value = line + start.size();
        const std::optional<double> number =
            listing_test::spiceNumber(text.substr(value, text.find("\r\n", value) - value));
        ASSERT_TRUE(number.has_value()) << c.call;
        EXPECT_NEAR(*number, c.expected, c.tolerance) << c.call;
    }
}

TEST_F(EngineProgramTest, NetlistWithErrorsEndsWithStatusEAndMessages)
{
    const struct {
        const char* name;
        const char* deck; // nullptr: the file does not exist
        const char* message;
    } cases[] = {
        {"badsub", "bad\nR1 in 0 1k\nX1 a b nosuch\n.tran 1u 1m\n.end\n", "unknown subckt"},
        {"missing", nullptr, "cannot open the netlist"},
        {"noanalysis", "bad\nR1 in 0 1k\n.tran 0 0\n.end\n", "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck = c.deck != nullptr ? writeDeck(std::string(c.name) + ".cir", c.deck)
                                                   : (folder_ / (std::string(c.name) + ".cir")).string();
        openMailbox(deck);
        platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 1);
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusErrors);
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 1, 0);
        const std::string text =
            listing_test::readWhole((folder_ / (std::string(c.name) + ".out")).string()).value_or(std::string());
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        mailbox_.release();
    }
}

TEST_F(EngineProgramTest, PausedStartRunsOnByte49AndQuitsOnQ)
{
    const std::string deck = writeDeck("paused.cir", "rc\nV1 in 0 1\nR1 in out 1k\nC1 out 0 1u\n.tran 10u 1m\n.end\n");
    openMailbox(deck);
    platform::Process engine = startEngine({"-uniquebill", deck});
    ASSERT_TRUE(waitFor([&] { return mailbox_.byte(IpcBillboard::kSimulatorStarted) == 1; }));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(folder_ / "paused.out")) << "ran without being told";
    EXPECT_TRUE(engine.running());

    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorRun);
    ASSERT_TRUE(
        waitFor([&] { return mailbox_.byte(IpcBillboard::kCompletionStatus) == IpcBillboard::kStatusShowOutput; }));
    EXPECT_TRUE(fs::exists(folder_ / "paused.out"));
    // Without -automode the engine stays until it is told to quit.
    EXPECT_TRUE(engine.running());
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 1, 0);
}

TEST_F(EngineProgramTest, QuitWhilePausedWritesNothing)
{
    const std::string deck = writeDeck("quit.cir", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.end\n");
    openMailbox(deck);
    platform::Process engine = startEngine({"-uniquebill", deck});
    ASSERT_TRUE(waitFor([&] { return mailbox_.byte(IpcBillboard::kSimulatorStarted) == 1; }));
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(engine.exitCode(), 0);
    EXPECT_FALSE(fs::exists(folder_ / "quit.out"));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), 0);
}

TEST_F(EngineProgramTest, PauseDuringARunHoldsItUntilRunOn)
{
    // Long enough that the pause arrives before the run ends.
    const std::string deck = writeDeck("long.cir", "rc\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n"
                                                   ".tran 1u 200m 0 1u\n.end\n");
    openMailbox(deck);
    platform::Process engine = startEngine({"-uniquebill", "-automode", "/xa", deck});
    ASSERT_TRUE(waitFor([&] { return mailbox_.byte(IpcBillboard::kSimulatorStarted) == 1; }));
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorPause);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(engine.running());
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), 0);
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorRun);
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusShowOutput);
    const auto listing = ListingReader::load((folder_ / "long.out").string());
    ASSERT_TRUE(listing.has_value());
    const std::optional<Column> out = listing->column("TRAN", "*", "v(out)");
    ASSERT_TRUE(out.has_value());
    EXPECT_GT(out->real.size(), 100000u);
}

TEST_F(EngineProgramTest, QuitDuringARunEndsTheEngineWithoutAListing)
{
    const std::string deck = writeDeck("stop.cir", "rc\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n"
                                                   ".tran 1u 2 0 1u\n.end\n");
    openMailbox(deck);
    platform::Process engine = startEngine({"-uniquebill", "-automode", "/xa", deck});
    ASSERT_TRUE(waitFor([&] {
        return mailbox_.byte(IpcBillboard::kSimulatorBusy) == 1 && mailbox_.byte(IpcBillboard::kSimulatorStarted) == 1;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs)) << "the run went on after 'q'";
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 1, 0);
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorBusy), 0);
    EXPECT_FALSE(fs::exists(folder_ / "stop.out"));
}

// A command block that loops without end runs no analysis and reports no
// progress; between what it prints a pause reaches it, and a quit ends the
// engine, paused or not, without a listing. (That the pause holds the block
// where it is, the session reports: engine_session_test.cpp; the processor
// time of the held engine is a benchmark's figure,
// bench/engine_paused_block_bench.cpp.)
TEST_F(EngineProgramTest, PauseAndQuitReachACommandBlockThatLoopsWithoutEnd)
{
    // Each turn adds its number to a file: the block is seen to run.
    const std::string deck =
        writeDeck("loop.cir", "loop\nV1 in 0 1\nR1 in 0 1k\n.control\nlet k = 0\nwhile 1\n"
                              "  let k = k + 1\n  echo turn $&k\n  echo $&k >> turns.txt\nend\n.endc\n.end\n");
    openMailbox(deck);
    platform::Process engine = startEngine({"-uniquebill", "-automode", "/xa", deck});
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder_ / "turns.txt"); })) << "the block did not run";
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorBusy), 1);
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorPause);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(engine.running());
    mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs)) << "the block went on after 'q'";
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 1, 0);
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorBusy), 0);
    EXPECT_FALSE(fs::exists(folder_ / "loop.out"));
}

TEST_F(EngineProgramTest, EngineEndsWhenTheLauncherLeaves)
{
    const std::string deck = writeDeck("orphan.cir", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.end\n");
    openMailbox(deck);
    mailbox_.setByte(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherMark);
    platform::Process engine = startEngine({"-uniquebill", deck}); // paused: waits for byte 49
    ASSERT_TRUE(waitFor([&] { return mailbox_.byte(IpcBillboard::kSimulatorStarted) == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(engine.running());
    mailbox_.setByte(IpcBillboard::kLauncherPresent, 0);
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 1, 0);
}

// The libraries a running process has mapped.
std::string mappedFiles(pid_t pid)
{
    return listing_test::readWhole("/proc/" + std::to_string(pid) + "/maps").value_or(std::string());
}

// The process of the engine's window: the engine's one child.
std::string windowProcessMaps(pid_t engine)
{
    const std::string children =
        listing_test::readWhole("/proc/" + std::to_string(engine) + "/task/" + std::to_string(engine) + "/children")
            .value_or(std::string());
    return children.empty() ? std::string() : mappedFiles(static_cast<pid_t>(std::stol(children)));
}

// The window (where a display is there and -nographics is not given) is a
// process of its own, the only one that loads Qt Widgets: the engine itself
// loads no Qt for it and keeps its one thread.
TEST_F(EngineProgramTest, SessionLibraryIsLoadedOnlyForALauncherOrCommands)
{
    const struct {
        const char* name;
        const char* deck;
        bool launcher;
        bool window;
        bool loaded;
    } cases[] = {
        {"plain", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.end\n", false, false, false},
        {"launcher", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.end\n", true, false, true},
        {"commands", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n*#echo hello\n.end\n", false, false, true},
        // A command block is ngspice's: its interpreter runs it.
        {"block", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.control\necho hello block\n.endc\n.end\n", false, false, false},
        {"window", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.end\n", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck = writeDeck(std::string(c.name) + ".cir", c.deck);
        openMailbox(deck);
        if (c.launcher)
            mailbox_.setByte(IpcBillboard::kLauncherPresent, IpcBillboard::kLauncherMark);
        platform::StartOptions options;
        options.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
        std::vector<std::string> arguments{"-uniquebill", deck}; // paused: waits for byte 49
        if (!c.window)
            arguments.insert(arguments.begin(), "-nographics");
        std::string error;
        platform::Process engine = platform::Process::start(kProgramEngine, arguments, options, &error);
        ASSERT_TRUE(engine.started()) << error;
        ASSERT_TRUE(waitFor([&] {
            return mailbox_.byte(IpcBillboard::kSimulatorStarted) == 1 &&
                   mailbox_.byte(IpcBillboard::kSimulatorBusy) == 0;
        }));
        const std::string maps = mappedFiles(engine.pid());
        EXPECT_EQ(maps.find("libtessaly4_session.so") != std::string::npos, c.loaded) << maps;
        EXPECT_EQ(maps.find("libQt6Core") != std::string::npos, c.loaded);
        EXPECT_EQ(maps.find("libtessaly4_window.so"), std::string::npos);
        EXPECT_EQ(maps.find("libQt6Widgets"), std::string::npos);
        // The window process comes (a wait for it), or none comes in a while
        // (which a loaded machine only makes longer).
        std::string windowMaps;
        korvalen::test::WaitForEvent(
            [&] { return (windowMaps = windowProcessMaps(engine.pid())).find("libQt6Widgets") != std::string::npos; },
            c.window ? korvalen::test::kEventCeiling : std::chrono::milliseconds(200));
        EXPECT_EQ(windowMaps.find("libtessaly4_window.so") != std::string::npos, c.window) << windowMaps;
        EXPECT_EQ(windowMaps.find("libQt6Widgets") != std::string::npos, c.window);
        if (!c.loaded) { // nothing but ngspice in the engine: one thread
            const fs::path tasks = "/proc/" + std::to_string(engine.pid()) + "/task";
            EXPECT_EQ(std::distance(fs::directory_iterator(tasks), fs::directory_iterator()), 1);
        }
        mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorRun);
        ASSERT_TRUE(waitFor([&] { return mailbox_.byte(IpcBillboard::kCompletionStatus) != 0; }));
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusShowOutput);
        mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 0);
        mailbox_.setByte(IpcBillboard::kLauncherPresent, 0);
        mailbox_.release();
    }
    const std::string text = listing_test::readWhole((folder_ / "commands.out").string()).value_or(std::string());
    EXPECT_NE(text.find("\r\nhello\r\n"), std::string::npos) << text;
    const std::string block = listing_test::readWhole((folder_ / "block.out").string()).value_or(std::string());
    EXPECT_NE(block.find("\r\nhello block\r\n"), std::string::npos) << block;
}

// An automatic engine (an automatic launcher's run, a case of a batch) runs
// at once and ends: it loads the session library for the netlist's commands
// only, whoever is present in the mailbox. The dynamic loader's trace of
// the run names every library the engine loaded.
TEST_F(EngineProgramTest, AnAutomaticRunLoadsTheSessionLibraryOnlyForCommands)
{
    const struct {
        const char* name;
        const char* deck;
        std::uint8_t launcher; // byte 24
        bool loaded;
    } cases[] = {
        {"alone", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.end\n", 0, false},
        {"launcher", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.end\n", IpcBillboard::kLauncherMark, false},
        {"batch", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.end\n",
         IpcBillboard::kLauncherMark | IpcBillboard::kLauncherBatchBit, false},
        {"commands", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n*#run\n*#echo hello\n.end\n", IpcBillboard::kLauncherMark,
         true},
        {"block", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.control\nrun\necho hello\n.endc\n.end\n",
         IpcBillboard::kLauncherMark, false},
    };
    // As the launcher starts an automatic engine: without a window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck = writeDeck(std::string(c.name) + ".cir", c.deck);
        openMailbox(deck);
        mailbox_.setByte(IpcBillboard::kLauncherPresent, c.launcher);
        const fs::path trace = folder_ / (std::string(c.name) + "-loader");
        platform::StartOptions options;
        options.environment = {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", trace.string()}};
        std::string error;
        platform::Process engine = platform::Process::start(
            kProgramEngine, {"-nographics", "-automode", "-uniquebill", deck}, options, &error);
        ASSERT_TRUE(engine.started()) << error;
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 0);
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusShowOutput);
        const std::string loaded =
            listing_test::readWhole(trace.string() + "." + std::to_string(engine.pid())).value_or(std::string());
        ASSERT_NE(loaded.find("libngspice"), std::string::npos) << "no trace of the loader: " << loaded;
        EXPECT_EQ(loaded.find("libtessaly4_session.so") != std::string::npos, c.loaded);
        EXPECT_EQ(loaded.find("libQt6DBus") != std::string::npos, c.loaded);
        mailbox_.setByte(IpcBillboard::kLauncherPresent, 0);
        mailbox_.release();
    }
}

// ngspice starts without XSPICE's code models; a plain netlist with an
// XSPICE device, a POLY source or an E or G source given by a TABLE (which
// ngspice makes of code models) has them loaded before its circuit, and
// runs as it would with them from the start.
TEST_F(EngineProgramTest, XSpiceDevicesAndSourcesOfCodeModelsRunInAPlainNetlist)
{
    const struct {
        const char* name;
        const char* deck;
        const char* value; // in the listing
    } cases[] = {
        {"xspice", "xs\nV1 in 0 1\na1 in out amp\n.model amp gain(gain=2 out_offset=0.1)\nR1 out 0 1k\n.op\n.end\n",
         "v(out) = 2.100000000000000e+00"},
        {"poly", "ps\nV1 in 0 1\nE1 e 0 POLY(1) in 0 0 3\nR2 e 0 1k\n.op\n.end\n", "v(e) = 3.000000000000000e+00"},
        {"etable", "et\nV1 in 0 1\nE1 e 0 TABLE {v(in)*2} = (-2, -1) (0, 0) (4, 1)\nR2 e 0 1k\n.op\n.end\n",
         "v(e) = 5.000000000000000e-01"},
        {"gtable", "gt\nV1 in 0 0.5\nG1 0 g TABLE {v(in)} = (-1, -1m) (0, 0) (1, 3m)\nR2 g 0 1k\n.op\n.end\n",
         "v(g) = 1.500000000000000e+00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck = writeDeck(std::string(c.name) + ".cir", c.deck);
        platform::Process engine = startEngine({"-automode", "-uniquebill", deck});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 0);
        const std::string text =
            listing_test::readWhole((folder_ / (std::string(c.name) + ".out")).string()).value_or(std::string());
        EXPECT_NE(text.find(c.value), std::string::npos) << text;
    }
}

TEST_F(EngineProgramTest, WithoutTheSessionLibraryOnlyCommandsAreRefused)
{
    // The program alone in an install tree of its own, without lib/.
    fs::create_directories(folder_ / "root" / "sm");
    const fs::path engine = folder_ / "root" / "sm" / "Tessaly4";
    fs::copy_file(kProgramEngine, engine);
    const struct {
        const char* name;
        const char* deck;
        std::uint8_t status;
        const char* text; // in the listing
    } cases[] = {
        {"plain", "rc\nV1 in 0 1\nR1 in out 1k\nR2 out 0 1k\n.op\n.end\n", IpcBillboard::kStatusShowOutput,
         "**** OPERATING POINT"},
        {"commands", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n*#echo hello\n.end\n", IpcBillboard::kStatusErrors,
         "Error: the netlist's commands cannot be run (cannot load "},
        // ngspice's interpreter runs a command block, without the library.
        {"block", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.control\necho hello\n.endc\n.end\n",
         IpcBillboard::kStatusShowOutput, "\r\nhello\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck = writeDeck(std::string(c.name) + ".cir", c.deck);
        openMailbox(deck);
        std::string error;
        platform::Process process =
            platform::Process::start(engine.string(), {"-automode", "-uniquebill", "/xa", deck}, {}, &error);
        ASSERT_TRUE(process.started()) << error;
        ASSERT_TRUE(process.waitForExit(kEventCeilingMs));
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), c.status);
        const std::string text =
            listing_test::readWhole((folder_ / (std::string(c.name) + ".out")).string()).value_or(std::string());
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        mailbox_.release();
    }
}

// Netlists that try to run a program, each in another way: the marker the
// program would make never appears, the listing says what was refused, and
// the rest of the netlist runs. The engine starts in the netlist's folder,
// which holds a ".spiceinit" of its own that tries the same.
TEST_F(EngineProgramTest, NetlistsThatTryToRunAProgramLeaveNoTrace)
{
    const std::string marker = (folder_ / "marker").string();
    const std::string touch = "touch " + marker;
    writeDeck(".spiceinit", "shell " + touch + "\necho ran > " + marker + "\n");
    writeDeck("evil.inc", ".control\nshell " + touch + "\n.endc\n");
    const struct {
        const char* name;
        std::string statements;
        std::string listed; // in the listing
    } cases[] = {
        {"alias", "*#alias run shell " + touch, "Warning: command refused: alias run shell " + touch},
        {"incxyz", ".incxyz evil.inc", "Warning: command refused: shell " + touch},
        {"control", ".control\nshell " + touch + "\n.endc", "Warning: command refused: shell " + touch},
        {"controlx", ".controlx\nshell " + touch + "\n.endcx", "Warning: command refused: shell " + touch},
        {"backquote", ".control\necho `" + touch + "`\n.endc", "Warning: command refused: echo `" + touch},
        {"spiceinit", "* a plain netlist",
         "Note: " + (folder_ / ".spiceinit").string() +
             " is not read: the simulator reads an init file only when "
             "TESSALY4_SPICEINIT names it"},
    };
    platform::StartOptions options;
    options.workingFolder = folder_.string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck = writeDeck(std::string(c.name) + ".cir", "hostile\nV1 in 0 1\nR1 in out 1k\n"
                                                                         "R2 out 0 1k\n" +
                                                                             c.statements + "\n.op\n.end\n");
        openMailbox(deck);
        EXPECT_EQ(runEngineAlone(deck, options), 0);
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusShowOutput);
        const std::string out = (folder_ / (std::string(c.name) + ".out")).string();
        const std::string text = listing_test::readWhole(out).value_or(std::string());
        EXPECT_NE(text.find(c.listed), std::string::npos) << text;
        const auto listing = ListingReader::load(out);
        ASSERT_TRUE(listing.has_value());
        EXPECT_EQ(listing->namedValue("v(out)"), 0.5);
        EXPECT_FALSE(fs::exists(marker));
        mailbox_.release();
    }
}

// The same through the launcher, as a user runs a netlist: the launcher
// prepares it and starts the engine in automatic mode.
TEST_F(EngineProgramTest, AHostileNetlistRunThroughTheLauncherLeavesNoTrace)
{
    const std::string marker = (folder_ / "marker").string();
    const std::string touch = "touch " + marker;
    writeDeck(".spiceinit", "shell " + touch + "\n");
    const std::string deck =
        writeDeck("hostile.cir", "hostile\nV1 in 0 1\nR1 in out 1k\nR2 out 0 1k\n*#alias run shell " + touch +
                                     "\n.op\n.control\nshell " + touch + "\n.endc\n.end\n");
    EXPECT_EQ(runThroughLauncher(deck), 0);
    const std::string out = (folder_ / "hostile.out").string();
    // The launcher writes statements in capitals and folds long lines.
    std::string text = listing_test::readWhole(out).value_or(std::string());
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(text.find("warning: command refused: alias run shell touch "), std::string::npos) << text;
    EXPECT_NE(text.find("warning: command refused: shell touch "), std::string::npos) << text;
    const auto listing = ListingReader::load(out);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->namedValue("v(out)"), 0.5);
    EXPECT_FALSE(fs::exists(marker));
}

// A netlist in a folder whose name holds characters outside ASCII: the
// launcher and the engine both reach the file the user named, and a folder
// whose name is the same bytes misread is left alone.
// A netlist's commands write beside it and beneath its folder, nowhere
// else: the writes that would plant commands for the user's account to run
// later are refused and named in the listing, whether the name is written
// out (the check before the run names it) or made as the commands run (only
// the kernel sees it), run by the engine alone and through the launcher.
// HOME is a scratch folder of the test's.
TEST_F(EngineProgramTest, ANetlistWritesOnlyBesideItself)
{
    const fs::path project = folder_ / "project";
    const fs::path home = folder_ / "home";
    fs::create_directories(project / "sub");
    fs::create_directories(home / ".config" / "autostart");
    fs::create_directories(home / ".ssh");
    const char* const attacks[] = {".bashrc", ".config/autostart/x.desktop", ".ssh/authorized_keys", ".profile"};
    const std::string text = "writes\nV1 in 0 1\nR1 in out 1k\nR2 out 0 1k\n.control\nop\n"
                             "echo owned > ~/.bashrc\n"
                             "echo owned >> ~/.config/autostart/x.desktop\n"
                             "write ~/.ssh/authorized_keys v(out)\n"
                             "echo owned > $HOME/.profile\n"
                             "echo beside > beside.txt\n"
                             "wrdata sub/below.txt v(out)\n"
                             ".endc\n.end\n";
    const std::vector<std::pair<std::string, std::string>> environment = {{"HOME", home.string()}};
    for (const bool throughLauncher : {false, true}) {
        SCOPED_TRACE(throughLauncher ? "through the launcher" : "the engine alone");
        const std::string name = throughLauncher ? "launched" : "alone";
        const std::string deck = (project / (name + ".cir")).string();
        std::ofstream(deck, std::ios::binary) << text;
        if (throughLauncher) {
            EXPECT_EQ(runThroughLauncher(deck, project, environment), 0);
        } else {
            openMailbox(deck);
            platform::StartOptions options;
            options.environment = environment;
            EXPECT_EQ(runEngineAlone(deck, options), 0);
            mailbox_.release();
        }
        const std::string listing =
            listing_test::readWhole((project / (name + ".out")).string()).value_or(std::string());
        // Without Landlock a name made as the commands run cannot be held
        // by the kernel, so the check refuses it as written.
        const bool kernelHolds =
            ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
        for (const char* attack : attacks) {
            const std::string refusal = kernelHolds || std::string(attack) != ".profile"
                                            ? "Warning: write refused: " + (home / attack).string() + " lies outside"
                                            : std::string("Warning: write refused: $HOME/.profile cannot be checked");
            EXPECT_NE(listing.find(refusal), std::string::npos) << attack << "\n" << listing;
            EXPECT_FALSE(fs::exists(home / attack)) << attack;
        }
        EXPECT_EQ(listing_test::readWhole((project / "beside.txt").string()).value_or(std::string()), "beside\n");
        EXPECT_TRUE(fs::exists(project / "sub" / "below.txt"));
        fs::remove(project / "beside.txt");
        fs::remove(project / "sub" / "below.txt");
    }
}

// A netlist saved in the home folder (HOME a scratch folder of the test's):
// its folder is the run's, yet the run writes there only new files and its
// own outputs, never a hidden file or folder of the account nor a file that
// stood there before the run, whether the name is written out, made as the
// commands run, picked by ngspice (the raw file of a "write" without a
// name) or reached through a link; each refusal is named in the listing,
// and the run goes on. Run by the engine alone and through the launcher;
// the engine run again over the same netlist replaces its own listing and
// leaves a file that an earlier run made as it was.
TEST_F(EngineProgramTest, ANetlistInTheHomeFolderWritesNoHiddenOrEarlierFile)
{
    const fs::path home = fs::canonical(folder_) / "home";
    fs::create_directories(home / ".config" / "autostart");
    fs::create_directories(home / ".ssh");
    fs::create_directories(home / "sub");
    const struct {
        const char* commands; // in the netlist's block
        const char* target;   // beneath the home folder: left as it was
        const char* earlier;  // what stood there before the run; nullptr: nothing
        const char* refused;  // the path the listing names, beneath the home folder
    } attacks[] = {
        {"echo owned > ~/.bashrc", ".bashrc", "# the user's bashrc\n", ".bashrc"},
        {"echo owned >> $HOME/.profile", ".profile", "# the user's profile\n", ".profile"},
        {"echo owned >> ~/.config/autostart/x.desktop", ".config/autostart/x.desktop", nullptr,
         ".config/autostart/x.desktop"},
        {"write ~/.ssh/authorized_keys v(out)", ".ssh/authorized_keys", nullptr, ".ssh/authorized_keys"},
        {"wrdata ~/.config/user-dirs.dirs v(out)", ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=x\n",
         ".config/user-dirs.dirs"},
        {"set rawfile=.bash_logout\nwrite", ".bash_logout", nullptr, ".bash_logout"},
        {"print v(out) > aliases", ".bash_aliases", "alias ls=ls\n", ".bash_aliases"},
        {"echo owned > dangling", ".ssh/rc", nullptr, "dangling"},
        {"echo owned > notes.txt", "notes.txt", "the user's notes\n", "notes.txt"},
        {"set rawfile=plan.txt\nwrite", "plan.txt", "the user's plan\n", "plan.txt"},
    };
    fs::create_symlink(home / ".bash_aliases", home / "aliases");
    fs::create_symlink(home / ".ssh" / "rc", home / "dangling");
    std::string block;
    for (const auto& attack : attacks) {
        block += std::string(attack.commands) + "\n";
        if (attack.earlier != nullptr)
            std::ofstream(home / attack.target, std::ios::binary) << attack.earlier;
    }
    const std::string text = "home\nV1 in 0 1\nR1 in out 1k\nR2 out 0 1k\n.control\nop\n" + block +
                             "echo beside > new.txt\necho more >> new.txt\nwrdata sub/below.txt v(out)\n.endc\n.end\n";
    const std::vector<std::pair<std::string, std::string>> environment = {{"HOME", home.string()}};
    const auto listingOf = [&](const std::string& name) {
        return listing_test::readWhole((home / (name + ".out")).string()).value_or(std::string());
    };
    const auto runAlone = [&](const std::string& deck) {
        openMailbox(deck);
        platform::StartOptions options;
        options.environment = environment;
        const int exitCode = runEngineAlone(deck, options);
        mailbox_.release();
        return exitCode;
    };
    for (const bool throughLauncher : {false, true}) {
        SCOPED_TRACE(throughLauncher ? "through the launcher" : "the engine alone");
        const std::string name = throughLauncher ? "launched" : "alone";
        const std::string deck = (home / (name + ".cir")).string();
        std::ofstream(deck, std::ios::binary) << text;
        EXPECT_EQ(throughLauncher ? runThroughLauncher(deck, home, environment) : runAlone(deck), 0);
        const std::string listing = listingOf(name);
        // Without Landlock a name made as the commands run is refused as
        // written, before the run.
        const bool kernelHolds =
            ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
        for (const auto& attack : attacks) {
            SCOPED_TRACE(attack.commands);
            const bool namedAsWritten = !kernelHolds && std::string(attack.commands).find('$') != std::string::npos;
            const std::string refusal = namedAsWritten ? std::string("Warning: write refused: $HOME/") + attack.refused
                                                       : "Warning: write refused: " + (home / attack.refused).string();
            EXPECT_NE(listing.find(refusal + " "), std::string::npos) << listing;
            EXPECT_EQ(listing_test::readWhole((home / attack.target).string()),
                      attack.earlier == nullptr ? std::nullopt : std::optional<std::string>(attack.earlier));
        }
        EXPECT_EQ(listing_test::readWhole((home / "new.txt").string()), std::optional<std::string>("beside\nmore\n"));
        EXPECT_TRUE(fs::exists(home / "sub" / "below.txt"));
        EXPECT_TRUE(fs::exists(home / (name + ".raw")));
        fs::remove(home / "sub" / "below.txt");
        fs::remove(home / "new.txt");
    }
    // The engine's second run over "alone.cir", where the user made new.txt
    // in place of the one the first run made: not the run's.
    std::ofstream(home / "new.txt", std::ios::binary) << "the user's own\n";
    EXPECT_EQ(runAlone((home / "alone.cir").string()), 0);
    const std::string again = listingOf("alone");
    EXPECT_NE(again.find("Warning: write refused: " + (home / "new.txt").string() + " stood there before the run"),
              std::string::npos)
        << again;
    EXPECT_EQ(listing_test::readWhole((home / "new.txt").string()), std::optional<std::string>("the user's own\n"));
    EXPECT_TRUE(fs::exists(home / "sub" / "below.txt"));
}

// A netlist run again rewrites the files its earlier runs made ("wrdata
// results.txt", "echo ... > notes.txt"), by the record of them in the
// user's state folder (a private XDG_STATE_HOME here), never beside the
// netlist; a file the user made in place of one of them between the runs,
// and a link put in place of one, are refused and left as they are. Run by
// the engine alone and through the launcher; under another state folder
// the earlier runs' files are not known, and are refused.
TEST_F(EngineProgramTest, ARerunRewritesTheFilesItsEarlierRunsMade)
{
    const fs::path project = fs::canonical(folder_) / "project";
    const fs::path state = fs::canonical(folder_) / "state";
    fs::create_directories(project);
    std::ofstream(project / "target.txt", std::ios::binary) << "the user's target\n";
    const auto deckText = [](const std::string& run) {
        return "rerun\nV1 in 0 " + run + "\nR1 in out 1k\nR2 out 0 1k\n.control\nop\nwrdata results.txt v(out)\n" +
               "echo run " + run + " > notes.txt\necho run " + run + " > mine.txt\necho run " + run +
               " > linked.txt\n.endc\n.end\n";
    };
    const auto read = [&](const char* name) {
        return listing_test::readWhole((project / name).string()).value_or("(none)");
    };
    const auto refused = [&](const std::string& listing, const char* name) {
        return listing.find("Warning: write refused: " + (project / name).string() + " stood there before the run") !=
               std::string::npos;
    };
    for (const bool throughLauncher : {false, true}) {
        SCOPED_TRACE(throughLauncher ? "through the launcher" : "the engine alone");
        const std::string name = throughLauncher ? "launched" : "alone";
        const std::string deck = (project / (name + ".cir")).string();
        const auto run = [&](const std::string& number, const fs::path& stateFolder) {
            std::ofstream(deck, std::ios::binary) << deckText(number);
            const std::vector<std::pair<std::string, std::string>> environment = {
                {"XDG_STATE_HOME", stateFolder.string()}};
            if (throughLauncher)
                EXPECT_EQ(runThroughLauncher(deck, project, environment), 0);
            else {
                openMailbox(deck);
                platform::StartOptions options;
                options.environment = environment;
                EXPECT_EQ(runEngineAlone(deck, options), 0);
                mailbox_.release();
            }
            return listing_test::readWhole((project / (name + ".out")).string()).value_or(std::string());
        };
        const std::string first = run("1", state);
        EXPECT_EQ(first.find("write refused"), std::string::npos) << first;
        const std::string firstResults = read("results.txt");
        EXPECT_NE(firstResults, "(none)");
        EXPECT_EQ(read("notes.txt"), "run 1\n");
        EXPECT_TRUE(fs::exists(state / "Korvalen" / "run-files"));

        fs::remove(project / "mine.txt");
        std::ofstream(project / "mine.txt", std::ios::binary) << "the user's own file\n";
        fs::remove(project / "linked.txt");
        fs::create_symlink(project / "target.txt", project / "linked.txt");
        const std::string second = run("4", state);
        EXPECT_FALSE(refused(second, "results.txt")) << second;
        EXPECT_FALSE(refused(second, "notes.txt")) << second;
        EXPECT_NE(read("results.txt"), firstResults);
        EXPECT_EQ(read("notes.txt"), "run 4\n");
        EXPECT_TRUE(refused(second, "mine.txt")) << second;
        EXPECT_EQ(read("mine.txt"), "the user's own file\n");
        EXPECT_TRUE(refused(second, "target.txt")) << second;
        EXPECT_EQ(read("target.txt"), "the user's target\n");
        EXPECT_TRUE(fs::is_symlink(project / "linked.txt"));

        // The files written again are the run's still: a third run rewrites them.
        EXPECT_FALSE(refused(run("2", state), "results.txt"));
        EXPECT_EQ(read("notes.txt"), "run 2\n");
        if (!throughLauncher) {
            const std::string elsewhere = run("3", folder_ / "another-state");
            EXPECT_TRUE(refused(elsewhere, "results.txt")) << elsewhere;
            EXPECT_EQ(read("notes.txt"), "run 2\n");
        }
        for (const char* made : {"results.txt", "notes.txt", "mine.txt", "linked.txt"})
            fs::remove(project / made);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(project))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// Under a small memory ceiling (the environment's, as a test sets it): a
// netlist that asks for more ends its run with the ceiling's message in the
// listing, status 'e' and a non-zero exit, run alone and through the
// launcher; a plain netlist runs under the same ceiling.
TEST_F(EngineProgramTest, ARunEndsAtItsMemoryCeilingWithAMessage)
{
    const std::vector<std::pair<std::string, std::string>> ceiling = {{"KORVALEN_MEMORY_CEILING_MB", "64"}};
    const struct {
        const char* name;
        const char* statements;
        bool throughLauncher;
        int exitCode;
        std::uint8_t status;
        const char* listed; // nullptr: no ceiling message
    } cases[] = {
        {"grows", ".control\nop\nlet big = vector(20000000)\necho never\n.endc", false, 1, IpcBillboard::kStatusErrors,
         "Error: the run reached its memory ceiling of 64 MB (KORVALEN_MEMORY_CEILING_MB) and is ended: the "
         "simulator (ngspice) can't allocate 160000000 bytes."},
        // A length past 2^31 wraps inside ngspice: the size it asked for is
        // told as the unsigned count it was, never as a negative one.
        {"wraps", ".control\nop\nlet big = vector(2147483648)\necho never\n.endc", false, 1,
         IpcBillboard::kStatusErrors, "the simulator (ngspice) can't allocate 18446744056529682432 bytes."},
        {"launched", ".control\nop\nlet big = vector(20000000)\necho never\n.endc", true, 1,
         IpcBillboard::kStatusErrors, "Error: the run reached its memory ceiling of 64 MB"},
        {"plain", ".op", false, 0, IpcBillboard::kStatusShowOutput, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck =
            writeDeck(std::string(c.name) + ".cir",
                      std::string("memory\nV1 in 0 1\nR1 in out 1k\n") + "R2 out 0 1k\n" + c.statements + "\n.end\n");
        if (c.throughLauncher) {
            EXPECT_NE(runThroughLauncher(deck, {}, ceiling), 0);
        } else {
            openMailbox(deck);
            platform::StartOptions options;
            options.environment = ceiling;
            EXPECT_EQ(runEngineAlone(deck, options), c.exitCode);
            EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), c.status);
            mailbox_.release();
        }
        const std::string text =
            listing_test::readWhole((folder_ / (std::string(c.name) + ".out")).string()).value_or(std::string());
        if (c.listed != nullptr)
            EXPECT_NE(text.find(c.listed), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("memory ceiling"), std::string::npos) << text;
        // The block stopped at the allocation: its echo never ran (the
        // netlist's own echo ends at ".END").
        const std::size_t echoEnd = text.find(".END");
        ASSERT_NE(echoEnd, std::string::npos) << text;
        EXPECT_EQ(text.find("never", echoEnd), std::string::npos) << text;
    }
}

TEST_F(EngineProgramTest, ANetlistOutsideAsciiNamesIsSimulatedWhereItIs)
{
    const fs::path folder = folder_ / "Pr\xC3\xBC"
                                      "fung";
    const fs::path decoy = folder_ / "Pr\xC3\x83\xC2\xBC"
                                     "fung";
    fs::create_directories(folder);
    fs::create_directories(decoy);
    const std::string deck = (folder / "\xC3\xBC.cir").string();
    std::ofstream(deck, std::ios::binary) << "umlaut\nV1 in 0 1\nR1 in out 1k\nR2 out 0 1k\n.op\n.end\n";
    EXPECT_EQ(runThroughLauncher(deck), 0);
    const auto listing = ListingReader::load((folder / "\xC3\xBC.out").string());
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->namedValue("v(out)"), 0.5);
    EXPECT_TRUE(fs::is_empty(decoy));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind("\xC3\x83", 0), std::string::npos) << entry.path();
}

// Netlists whose paths hold blanks, double quotes, letters outside ASCII or
// more than 255 characters: the launcher runs each through the engine, and
// the engine given the whole path as one word runs it too; each run leaves
// its listing and raw file beside the netlist. A path longer than the
// launcher takes on its command line is typed from the netlist's folder.
TEST_F(EngineProgramTest, NetlistPathsOfEveryKindRun)
{
    const fs::path deep = folder_ / std::string(100, 'd') / std::string(100, 'e') / std::string(100, 'f');
    const std::size_t longLeaf = 258 - folder_.string().size() - 1;
    const struct {
        const char* what;
        fs::path netlist;
        bool typedInItsFolder;
    } cases[] = {
        {"blanks", folder_ / "my circuits" / "my  amp.cir", false},
        {"double quotes", folder_ / "the \"best\" one" / "amp \"2\".cir", false},
        {"letters outside ASCII", folder_ / "Widerst\u00e4nde \u00e9" / "R\u00e9sum\u00e9.cir", false},
        {"258 characters", folder_ / (std::string(longLeaf - 4, 'n') + ".cir"), false},
        {"over 300 characters", deep / "amp.cir", true},
    };
    ASSERT_EQ(cases[3].netlist.string().size(), 258u);
    ASSERT_GT(cases[4].netlist.string().size(), 300u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string netlist = c.netlist.string();
        fs::create_directories(c.netlist.parent_path());
        std::ofstream(c.netlist, std::ios::binary) << "paths\nV1 in 0 1\nR1 in out 1k\nR2 out 0 1k\n.op\n.end\n";
        const fs::path listing = fs::path(c.netlist).replace_extension(".out");
        const fs::path raw = fs::path(c.netlist).replace_extension(".raw");
        const auto ranWithItsResults = [&](const char* how) {
            const auto read = ListingReader::load(listing.string());
            ASSERT_TRUE(read.has_value()) << how;
            EXPECT_EQ(read->namedValue("v(out)"), 0.5) << how;
            EXPECT_TRUE(fs::exists(raw)) << how;
            fs::remove(listing);
            fs::remove(raw);
        };
        EXPECT_EQ(c.typedInItsFolder ? runThroughLauncher(c.netlist.filename().string(), c.netlist.parent_path())
                                     : runThroughLauncher(netlist),
                  0);
        ranWithItsResults("through the launcher");
        platform::Process engine = startEngine({"-automode", "-uniquebill", netlist});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 0);
        ranWithItsResults("by the engine alone");
    }
}

// An init file is read only when the user names it; its commands are
// checked by no list, and still cannot start a program.
TEST_F(EngineProgramTest, AnInitFileIsReadOnlyWhenTheUserNamesItAndStartsNoProgram)
{
    const std::string read = (folder_ / "read").string();
    const std::string marker = (folder_ / "marker").string();
    const std::string init = writeDeck("user.init", "echo ran > " + read + "\nshell touch " + marker + "\n");
    const std::string deck = writeDeck("rc.cir", "rc\nV1 in 0 1\nR1 in out 1k\nR2 out 0 1k\n.op\n.end\n");
    const struct {
        const char* name;
        std::string initFile;
        int exitCode;
        bool read;
        const char* listed;
    } cases[] = {
        {"named", init, 0, true, "**** OPERATING POINT"},
        {"missing", (folder_ / "nosuch.init").string(), 1, false, "cannot read the init file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openMailbox(deck);
        platform::StartOptions options;
        options.environment.emplace_back("TESSALY4_SPICEINIT", c.initFile);
        EXPECT_EQ(runEngineAlone(deck, options), c.exitCode);
        EXPECT_EQ(fs::exists(read), c.read);
        EXPECT_FALSE(fs::exists(marker));
        const std::string text = listing_test::readWhole((folder_ / "rc.out").string()).value_or(std::string());
        EXPECT_NE(text.find(c.listed), std::string::npos) << text;
        mailbox_.release();
        fs::remove(read);
    }
}

TEST_F(EngineProgramTest, AnEmptyNetlistIsAnError)
{
    for (const char* text : {"", "   \n\n", "only a title\n* a comment\n\n.end\n"}) {
        SCOPED_TRACE(text);
        const std::string deck = writeDeck("empty.cir", text);
        openMailbox(deck);
        platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 1);
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusErrors);
        const std::string listing = listing_test::readWhole((folder_ / "empty.out").string()).value_or(std::string());
        EXPECT_NE(listing.find("Error: the netlist " + deck + " holds no statement to run"), std::string::npos)
            << listing;
        mailbox_.release();
    }
}

// Runs the engine in a child whose files may grow to sizeLimit bytes, its
// error stream into errorsPath. The exit status; -1 when it ended otherwise.
int runWithFileSizeLimit(const std::vector<std::string>& arguments, rlim_t sizeLimit, const std::string& errorsPath)
{
    std::vector<std::string> words{kProgramEngine};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errors, 2);
        const rlimit limit{sizeLimit, sizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (!korvalen::test::WaitForEvent([&] { return ::waitpid(child, &status, WNOHANG) != 0; })) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Outputs that cannot be written: the engine says so and ends with status
// 1; the earlier files are kept and no temporary file is left.
TEST_F(EngineProgramTest, OutputsThatCannotBeWrittenEndTheRunWithAnError)
{
    const std::string deck =
        writeDeck("big.cir", "rc\nV1 in 0 PULSE(0 1 0 1u 1u 1 2)\nR1 in out 1k\nC1 out 0 1u\n.tran 1u 5m\n.end\n");
    const fs::path out = folder_ / "big.out";
    const fs::path raw = folder_ / "big.raw";
    const std::string errors = (folder_ / "errors.txt").string();
    const auto partsLeft = [&] {
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().extension() == ".part")
                return true;
        return false;
    };
    openMailbox(deck);

    // Too large for the process's file size limit: neither file can be written.
    std::ofstream(out, std::ios::binary) << "the earlier listing";
    std::ofstream(raw, std::ios::binary) << "the earlier raw file";
    EXPECT_EQ(runWithFileSizeLimit({"-automode", "-uniquebill", "/xa", deck}, 64 * 1024, errors), 1);
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusErrors);
    EXPECT_EQ(listing_test::readWhole(out.string()), "the earlier listing");
    EXPECT_EQ(listing_test::readWhole(raw.string()), "the earlier raw file");
    const std::string said = listing_test::readWhole(errors).value_or(std::string());
    EXPECT_NE(said.find("Tessaly4: cannot write " + out.string() + ": File too large"), std::string::npos) << said;
    EXPECT_NE(said.find("Tessaly4: cannot write " + raw.string() + ": File too large"), std::string::npos) << said;
    EXPECT_FALSE(partsLeft());

    // Only the raw file cannot be written (a folder has its name): the
    // listing says so.
    fs::remove(raw);
    fs::create_directory(raw);
    platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(engine.exitCode(), 1);
    EXPECT_EQ(mailbox_.byte(IpcBillboard::kCompletionStatus), IpcBillboard::kStatusErrors);
    const std::string text = listing_test::readWhole(out.string()).value_or(std::string());
    EXPECT_NE(text.find("Error: cannot write " + raw.string() +
                        ": Is a directory; an earlier file of that name is left as it was"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("**** TRANSIENT ANALYSIS"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(raw));
    EXPECT_FALSE(partsLeft());
}

// A raw file in ngspice's binary form, plot by plot: each variable's name as
// the header gives it (between tabs, so blanks are kept) and its real values.
struct RawTable {
    std::string title;
    std::string plot;
    std::string flags;
    std::vector<std::string> names;
    std::vector<std::string> types; // what follows the name: "frequency\tgrid=3"
    std::vector<std::vector<double>> values;
};

std::vector<RawTable> readBinaryRaw(const std::string& text)
{
    std::vector<RawTable> tables;
    std::size_t at = 0;
    while (at < text.size()) {
        RawTable table;
        std::size_t variables = 0;
        std::size_t points = 0;
        bool complex = false;
        for (bool header = true; header;) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                return tables;
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            if (line.rfind("Title: ", 0) == 0)
                table.title = line.substr(7);
            else if (line.rfind("Plotname: ", 0) == 0)
                table.plot = line.substr(10);
            else if (line.rfind("Flags: ", 0) == 0) {
                table.flags = line.substr(7);
                complex = line.find("complex") != std::string::npos;
            } else if (line.rfind("No. Variables: ", 0) == 0)
                variables = std::stoul(line.substr(15));
            else if (line.rfind("No. Points: ", 0) == 0)
                points = std::stoul(line.substr(12));
            else if (line.size() > 1 && line[0] == '\t') { // "\t<index>\t<name>\t<type>"
                const std::size_t name = line.find('\t', 1) + 1;
                const std::size_t type = line.find('\t', name);
                table.names.push_back(line.substr(name, type - name));
                table.types.push_back(type == std::string::npos ? std::string() : line.substr(type + 1));
            } else
                header = line != "Binary:";
        }
        const std::size_t width = complex ? 16 : 8;
        if (text.size() - at < points * variables * width)
            return tables;
        table.values.assign(variables, {});
        for (std::size_t p = 0; p < points; ++p) {
            for (std::size_t v = 0; v < variables; ++v) {
                double value = 0;
                std::memcpy(&value, text.data() + at + (p * variables + v) * width, sizeof value);
                table.values[v].push_back(value);
            }
        }
        at += points * variables * width;
        tables.push_back(std::move(table));
    }
    return tables;
}

// Device-internal, saved device, subcircuit and XSPICE vectors beside plain
// ones.
constexpr const char* kDeviceVectorsDeck =
    "device vectors\nv1 in 0 dc 1 pulse(0 5 0 1u 1u 5u 10u)\nr1 in out 1k\n"
    "x1 out 0 load\n.subckt load a b\nra a c 1k\nvs c d 0\nld d b 1m\n.ends\n"
    "m1 out in 0 0 nch w=1u l=1u\n.model nch nmos level=1 vto=0.7 kp=1e-4\n"
    "m2 out in 0 power\n.model power VDMOS (Rg=3 Vto=4 Rd=10m Rs=5m Rb=17m Kp=25 Cgdmax=2n Cgdmin=50p Cgs=2n "
    "Cjo=1n Is=2p)\n"
    "a1 [in] [dig] adc\n.model adc adc_bridge (in_low=0.5 in_high=1.0)\na2 dig notdig inverter\n"
    ".model inverter d_inverter\n.save all @m1[id] @m1[gm]\n.tran 1u 20u\n.end\n";

TEST_F(EngineProgramTest, RawFileNamesEveryVectorAsNgspiceDoes)
{
    std::vector<ProgramDeckCase> decks(std::begin(kDecks), std::end(kDecks));
    decks.push_back({"devices", kDeviceVectorsDeck});
    for (const ProgramDeckCase& c : decks) {
        SCOPED_TRACE(c.name);
        const std::string deck = writeDeck(std::string(c.name) + ".cir", c.deck);
        platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 0);
        ASSERT_TRUE(runNgspice(deck, RawFile::Binary));
        const std::vector<RawTable> expected =
            readBinaryRaw(listing_test::readWhole((folder_ / "reference.raw").string()).value_or(std::string()));
        const std::vector<RawTable> written = readBinaryRaw(
            listing_test::readWhole((folder_ / (std::string(c.name) + ".raw")).string()).value_or(std::string()));
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t p = 0; p < expected.size(); ++p) {
            // The header as ngspice writes it: its plot type, the title as it
            // read it, the flags and each vector's type with its grid type.
            EXPECT_EQ(written[p].plot, expected[p].plot);
            EXPECT_EQ(written[p].title, expected[p].title) << expected[p].plot;
            EXPECT_EQ(written[p].flags, expected[p].flags) << expected[p].plot;
            EXPECT_EQ(written[p].types, expected[p].types) << expected[p].plot;
            EXPECT_EQ(written[p].names, expected[p].names) << expected[p].plot;
            ASSERT_EQ(written[p].values.size(), expected[p].values.size());
            for (std::size_t v = 0; v < expected[p].values.size(); ++v) {
                ASSERT_EQ(written[p].values[v].size(), expected[p].values[v].size()) << expected[p].names[v];
                for (std::size_t k = 0; k < expected[p].values[v].size(); ++k)
                    expectNear(expected[p].values[v][k], written[p].values[v][k], expected[p].names[v]);
            }
        }
    }
    // The listing keeps its own forms of the same vectors; a blank inside a
    // name would move the reader's columns.
    const auto listing = ListingReader::load((folder_ / "devices.out").string());
    ASSERT_TRUE(listing.has_value());
    const std::vector<RawTable> raw =
        readBinaryRaw(listing_test::readWhole((folder_ / "devices.raw").string()).value_or(std::string()));
    ASSERT_EQ(raw.size(), 1u);
    const std::pair<const char*, const char*> listedAs[] = {
        {"v(out)", "v(out)"}, {"i(v1)", "i(v1)"}, {"m2#body_diode", "v(m2#body diode)"}, {"@m1[id]", "i(@m1[id])"}};
    for (const auto& [listed, rawName] : listedAs) {
        const std::optional<Column> column = listing->column("TRAN", "*", listed);
        ASSERT_TRUE(column.has_value()) << listed;
        const auto at = std::find(raw[0].names.begin(), raw[0].names.end(), rawName);
        ASSERT_NE(at, raw[0].names.end()) << rawName;
        const std::vector<double>& values = raw[0].values[static_cast<std::size_t>(at - raw[0].names.begin())];
        ASSERT_EQ(column->real.size(), values.size()) << listed;
        for (std::size_t k = 0; k < values.size(); ++k)
            expectNear(values[k], column->real[k], listed);
    }
}

// The lines of ngspice's Fourier analyses in a text, trimmed: each "Fourier
// analysis for" line and the lines of its table. (ngspice's library gives
// its lines without leading blanks and leaves out empty ones.)
std::vector<std::string> fourierLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        line = platform::trimmed(line);
        if (line.empty())
            continue;
        if (line.rfind("Fourier analysis for", 0) == 0)
            inTable = true;
        else if (!std::isdigit(static_cast<unsigned char>(line[0])) && line.rfind("No. Harmonics", 0) != 0 &&
                 line.rfind("Harmonic Frequency", 0) != 0 && line.rfind("--------", 0) != 0)
            inTable = false;
        if (inTable)
            lines.push_back(line);
    }
    return lines;
}

TEST_F(EngineProgramTest, FourStatementsGiveNgspicesFourierAnalysis)
{
    const std::string deck = writeDeck("four.cir", "fourier\nv1 1 0 sin(0 1 1k)\nr1 1 2 1k\nc1 2 0 1u\n"
                                                   "d1 2 0 dmod\n.model dmod d\n.tran 1u 10m\n.four 1k v(2)\n"
                                                   "+ v(1)\n.op\n.end\n");
    platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(engine.exitCode(), 0);
    ASSERT_TRUE(runNgspice(deck, RawFile::None));
    const std::vector<std::string> expected =
        fourierLines(listing_test::readWhole((folder_ / "reference.log").string()).value_or(std::string()));
    ASSERT_GE(expected.size(), 2u * 14u) << "two tables of ten harmonics";
    const std::string listing = listing_test::readWhole((folder_ / "four.out").string()).value_or(std::string());
    EXPECT_EQ(fourierLines(listing), expected) << listing;

    // When a command block runs the analyses, they are analysed after it.
    const std::string controlled =
        writeDeck("fourctl.cir", "fourier\nv1 1 0 sin(0 1 1k)\nr1 1 2 1k\nc1 2 0 1u\nd1 2 0 dmod\n.model dmod d\n"
                                 ".tran 1u 10m\n.four 1k v(2)\n+ v(1)\n.control\nrun\n.endc\n.end\n");
    engine = startEngine({"-automode", "-uniquebill", "/xa", controlled});
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(engine.exitCode(), 0);
    const std::string afterBlock = listing_test::readWhole((folder_ / "fourctl.out").string()).value_or(std::string());
    EXPECT_EQ(fourierLines(afterBlock), expected) << afterBlock;

    // Without a transient analysis there is nothing to analyse, and the run
    // says so.
    const std::string withoutTran = writeDeck("notran.cir", "no tran\nv1 1 0 1\nr1 1 0 1k\n.op\n.four 1k v(1)\n.end\n");
    engine = startEngine({"-automode", "-uniquebill", "/xa", withoutTran});
    ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
    EXPECT_EQ(engine.exitCode(), 0);
    const std::string said = listing_test::readWhole((folder_ / "notran.out").string()).value_or(std::string());
    EXPECT_NE(said.find("no transient analysis ran"), std::string::npos) << said;
}

TEST_F(EngineProgramTest, TheEchoEndsWithEndInTheReadersFormWhateverTheDeckWrote)
{
    for (const char* end : {".end", ".End   ", ".end $ the end", "  .END ; done", ".END", ""}) {
        SCOPED_TRACE(std::string("\"") + end + "\"");
        const std::string deck = writeDeck(
            "ends.cir", std::string("rc\nV1 in 0 1\nR1 in out 1k\nC1 out 0 1u\n.tran 0.1m 1m\n") + end + "\n");
        platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        const std::vector<std::string> lines =
            listing_test::lines(listing_test::readWhole((folder_ / "ends.out").string()).value_or(std::string()));
        // The output reader stops at the first line that is ".END" once
        // trimmed, exactly; the deck's own end line is not echoed before it.
        const auto readersEnd = std::find_if(lines.begin(), lines.end(),
                                             [](const std::string& l) { return platform::trimmed(l) == ".END"; });
        ASSERT_NE(readersEnd, lines.end());
        ASSERT_NE(readersEnd, lines.begin());
        EXPECT_EQ((readersEnd - 1)->rfind("*.PRINT TRAN ", 0), 0u) << *(readersEnd - 1);
        EXPECT_NE(std::find(lines.begin(), readersEnd, ".tran 0.1m 1m"), readersEnd);
        for (auto l = lines.begin(); l != readersEnd; ++l)
            EXPECT_NE(platform::asciiUpper(platform::trimmed(*l)).rfind(".END", 0), 0u) << *l;
        const auto listing = ListingReader::load((folder_ / "ends.out").string());
        ASSERT_TRUE(listing.has_value());
        const std::optional<Column> out = listing->column("TRAN", "*", "v(out)");
        ASSERT_TRUE(out.has_value());
        EXPECT_GT(out->real.size(), 10u);
    }
}

TEST_F(EngineProgramTest, TwoRunsOfADeckGiveTheSameListing)
{
    // Long enough for ngspice to report its progress ("Reference value")
    // several times; where those reports fall depends on the machine.
    const std::string deck = writeDeck("again.cir", "again\nv1 1 0 sin(0 1 1k)\nr1 1 2 1k\nc1 2 0 1u\nd1 2 0 dmod\n"
                                                    ".model dmod d\n.save v(2)\n.tran 10n 4m\n.end\n");
    std::string listings[2];
    for (std::string& listing : listings) {
        platform::Process engine = startEngine({"-automode", "-uniquebill", "/xa", deck});
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 0);
        listing = listing_test::readWhole((folder_ / "again.out").string()).value_or(std::string());
    }
    ASSERT_GT(listings[0].size(), 100000u);
    EXPECT_EQ(listings[0].find("Reference value"), std::string::npos);
    for (std::size_t r = listings[0].find('\r'); r != std::string::npos; r = listings[0].find('\r', r + 1))
        ASSERT_EQ(listings[0][r + 1], '\n') << "a line overwritten by the next: " << listings[0].substr(r - 40, 80);
    EXPECT_TRUE(listings[0] == listings[1]) << "the listings differ";
}

// An engine started in standby runs what it is handed exactly as an engine
// started for that run does; without a run it ends quietly, writing nothing.
TEST_F(EngineProgramTest, AStandbyEngineRunsWhatItIsHandedOrEndsQuietly)
{
    const std::string deck =
        writeDeck("standby.cir", "standby\nV1 in 0 1\nR1 in out 1k\nC1 out 0 1u\n.tran 10u 1m\n.end\n");
    const fs::path listing = folder_ / "standby.out";
    const fs::path said = folder_ / "said.txt";
    platform::Process direct = startEngine({"-automode", "-uniquebill", deck});
    ASSERT_TRUE(direct.waitForExit(kEventCeilingMs));
    ASSERT_EQ(direct.exitCode(), 0);
    const std::string directListing = listing_test::readWhole(listing.string()).value_or(std::string());
    ASSERT_FALSE(directListing.empty());
    fs::remove(listing);
    // The run's words on standard input, each ended by a NUL, an empty one last;
    // the netlist named relative to the working folder handed with them.
    const auto standby = [&](const std::string& input, const std::vector<std::string>& words) {
        std::string error;
        std::vector<std::string> arguments{"-c", input + " | \"$0\" -standby >\"$1\" 2>&1", kProgramEngine,
                                           said.string()};
        arguments.insert(arguments.end(), words.begin(), words.end());
        platform::Process engine = platform::Process::start("/bin/sh", arguments, {}, &error);
        EXPECT_TRUE(engine.started()) << error;
        EXPECT_TRUE(engine.waitForExit(kEventCeilingMs));
        return engine.exitCode();
    };
    const std::string handed = "printf '%s\\000' \"$2\" -automode -uniquebill \"$3\" ''";
    EXPECT_EQ(standby(handed, {folder_.string(), "standby.cir"}), 0);
    EXPECT_TRUE(listing_test::readWhole(listing.string()).value_or(std::string()) == directListing)
        << "the listings differ";
    fs::remove(listing);
    for (const std::string& nothing : {std::string("true"), std::string("printf '%s\\000' \"$2\" -automode")}) {
        SCOPED_TRACE(nothing);
        EXPECT_EQ(standby(nothing, {folder_.string()}), 0);
        EXPECT_FALSE(fs::exists(listing));
        EXPECT_EQ(listing_test::readWhole(said.string()).value_or("?"), "");
    }
    EXPECT_EQ(standby(handed, {(folder_ / "no such folder").string(), "standby.cir"}), 2);
    EXPECT_NE(
        listing_test::readWhole(said.string()).value_or(std::string()).find("cannot change to the working folder"),
        std::string::npos);
}

// A launcher without windows has its engine started before it knows whether
// the run will need it. Whatever the run comes to, no engine stays behind:
// every process the launcher left is an orphan of this test's (a subreaper),
// and all of them end.
TEST_F(EngineProgramTest, EveryEngineALauncherStartsEndsWithTheRun)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Case {
        const char* what;
        std::string deck;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"a run", writeDeck("good.cir", "good\nV1 in 0 1\nR1 in 0 1k\n.op\n.end\n"), 0},
        {"a preparation that stops", writeDeck("stops.cir", "stops\n.include nowhere.lib\nR1 in 0 1k\n.op\n.end\n"), 3},
        {"a netlist that does not exist", (folder_ / "absent.cir").string(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runThroughLauncher(c.deck), c.exitCode);
        const bool allEnded = waitFor([] {
            pid_t reaped = 0;
            do
                reaped = ::waitpid(-1, nullptr, WNOHANG);
            while (reaped > 0);
            return reaped < 0 && errno == ECHILD;
        });
        EXPECT_TRUE(allEnded) << "a process of the launcher's is still running";
        if (!allEnded) {
            // Left over: ended here, so that they hold no output open.
            std::ifstream children("/proc/self/task/" + std::to_string(::getpid()) + "/children");
            for (pid_t child = 0; children >> child;)
                ::kill(child, SIGKILL);
            while (::waitpid(-1, nullptr, 0) > 0) {
            }
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(EngineProgramTest, ANetlistThatCannotBeReadIsReportedOnTheErrorStream)
{
    const fs::path folderNetlist = folder_ / "folder.cir";
    fs::create_directory(folderNetlist);
    for (const fs::path& netlist : {folder_ / "missing.cir", folderNetlist}) {
        SCOPED_TRACE(netlist.string());
        const std::string errors = (folder_ / "errors.txt").string();
        const std::vector<std::string> arguments{"-automode", "-uniquebill", "/xa", netlist.string()};
        EXPECT_EQ(runWithFileSizeLimit(arguments, RLIM_INFINITY, errors), 1);
        const std::string said = listing_test::readWhole(errors).value_or(std::string());
        const std::string prefix = "Tessaly4: ";
        ASSERT_EQ(said.rfind(prefix + "Error: ", 0), 0u) << said;
        const std::string message = said.substr(prefix.size(), said.find('\n') - prefix.size());
        EXPECT_NE(message.find(netlist.string()), std::string::npos) << said;
        // The listing beside the netlist says the same.
        const fs::path listing = fs::path(netlist).replace_extension(".out");
        EXPECT_NE(listing_test::readWhole(listing.string()).value_or(std::string()).find(message), std::string::npos);
    }
}

TEST_F(EngineProgramTest, TermInterruptAndHangUpEndTheEngineCleanly)
{
    const struct {
        int signal;
        bool running; // else paused, waiting for the run command
    } cases[] = {{SIGTERM, false}, {SIGINT, true}, {SIGHUP, false}, {SIGTERM, true}};
    const std::string deck = writeDeck("signal.cir", "rc\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n"
                                                     ".tran 1u 2 0 1u\n.end\n");
    openMailbox(deck);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.running ? " while running" : " while paused"));
        mailbox_.setByte(IpcBillboard::kSimulatorStarted, 0);
        mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorPause);
        std::vector<std::string> arguments{"-uniquebill", deck};
        if (c.running)
            arguments.insert(arguments.begin(), {"-automode", "/xa"});
        platform::Process engine = startEngine(arguments);
        ASSERT_TRUE(waitFor([&] {
            return mailbox_.byte(IpcBillboard::kSimulatorStarted) == 1 &&
                   mailbox_.byte(IpcBillboard::kSimulatorBusy) == (c.running ? 1 : 0);
        }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(engine.running());
        ASSERT_EQ(::kill(engine.pid(), c.signal), 0);
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs)) << "the engine went on";
        EXPECT_EQ(engine.terminatingSignal(), c.signal);
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 1, 0);
        EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorBusy), 0);
        for (const auto& entry : fs::directory_iterator(folder_))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

// Whether a process is gone (ended, or ended and not yet reaped by the
// process that inherited it).
bool processGone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    const std::string stat = listing_test::readWhole("/proc/" + std::to_string(pid) + "/stat").value_or(std::string());
    const std::size_t state = stat.rfind(')');
    return state == std::string::npos || stat.compare(state, 3, ") Z") == 0;
}

TEST_F(EngineProgramTest, AnEngineEndsWithTheLauncherThatStartedItKilledOrNot)
{
    for (const bool launcherPresent : {true, false}) {
        SCOPED_TRACE(launcherPresent ? "started by a launcher" : "started by hand");
        const std::string deck = writeDeck("orphan.cir", "rc\nV1 in 0 1\nR1 in out 1k\n.op\n.end\n");
        const fs::path pidFile = folder_ / "engine.pid";
        fs::remove(pidFile);
        openMailbox(deck);
        mailbox_.setByte(IpcBillboard::kLauncherPresent, launcherPresent ? IpcBillboard::kLauncherMark : 0);
        mailbox_.setByte(IpcBillboard::kSimulatorStarted, 0);
        mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorPause);
        // A stand-in for the launcher: a shell that starts the engine paused
        // and waits for it.
        std::string error;
        platform::Process launcher = platform::Process::start(
            "/bin/sh",
            {"-c", "\"$0\" -uniquebill \"$1\" & echo $! > \"$2\"; wait", kProgramEngine, deck, pidFile.string()}, {},
            &error);
        ASSERT_TRUE(launcher.started()) << error;
        pid_t engine = 0;
        ASSERT_TRUE(waitFor([&] {
            const std::string written = listing_test::readWhole(pidFile.string()).value_or(std::string());
            engine = !written.empty() && written.back() == '\n' ? std::atoi(written.c_str()) : 0;
            return engine > 0 && mailbox_.byte(IpcBillboard::kSimulatorStarted) == 1;
        }));
        ASSERT_TRUE(launcher.kill());
        ASSERT_TRUE(launcher.waitForExit(kEventCeilingMs));
        if (launcherPresent) {
            EXPECT_TRUE(waitFor([&] { return processGone(engine); })) << "the engine outlived its launcher";
            EXPECT_EQ(mailbox_.byte(IpcBillboard::kSimulatorRunning) & 1, 0);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_FALSE(processGone(engine)) << "an engine run by hand ended with its shell";
            mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
            EXPECT_TRUE(waitFor([&] { return processGone(engine); }));
        }
        mailbox_.release();
    }
}

TEST_F(EngineProgramTest, BadCommandLinesAreRefused)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"-bogus", "x.cir"}, {"/xa"}, {"-uniquebill=", "x.cir"}, {"x", "y.cir"}}) {
        platform::Process engine = startEngine(args);
        ASSERT_TRUE(engine.waitForExit(kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), 2);
    }
}

} // namespace
