// The comparison that the ngspice corpus relies on (testsupport/
// deck_agreement.h): printed values and raw files read as ngspice writes
// them, each kind of difference found, and a whole deck compared through
// stand-in launchers: one that gives exactly what ngspice gives agrees, and
// each of the others (a changed circuit, a failure status, an error of its
// own, a file the commands wrote left out) is caught.
#include "testsupport/deck_agreement.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using deckcheck::PrintedValue;

std::string differencesText(const std::vector<std::string>& differences)
{
    std::string text;
    for (const std::string& d : differences)
        text += d + "\n";
    return text;
}

// The value is complex so that one table serves both kinds: 2.25 converts to a number with
// imaginary part 0, and a braced pair gives the real and imaginary parts.
struct NamedValue {
    const char* name;
    std::complex<double> value;
};

// Each name is read once, with its value.
void expectReadOnce(const std::map<std::string, std::vector<PrintedValue>>& values,
                    const std::vector<NamedValue>& expected)
{
    // Checks the listed names and no others. A caller that wants to rule out extra names has to
    // compare the size of the map as well.
    for (const NamedValue& e : expected) {
        const auto found = values.find(e.name);
        // ASSERT leaves this helper before end() is dereferenced, but it does not stop the calling
        // test, which goes on with its own checks.
        ASSERT_NE(found, values.end()) << e.name;
        ASSERT_EQ(found->second.size(), 1u) << e.name;
        // The tolerance is relative, so an expected 0 allows no deviation: v(2)[0] must be read as
        // exactly 0.
        EXPECT_NEAR(std::abs(found->second[0].value - e.value), 0, 1e-12 * std::abs(e.value)) << e.name;
    }
}

TEST(DeckAgreementPrinted, ReadsWhatNgspicePrints)
{
    // The lines that must give nothing are chosen to look like values: "TEMP = 27.000000", "Pd =
    // 0", "Stack = 0 bytes." and ".param rr = 2k" all have a name, an equals sign and a number.
    // The measurement line gives three entries, the extra ones named "tdelay targ=" and "tdelay
    // trig=". In the second table row, the comma followed by a tab joins two numbers into one
    // complex cell.
    const std::string printed = "Doing analysis at TEMP = 27.000000 and TNOM = 27.000000\n"
                                "tdelay              =  2.783340e-07 targ=  1.328334e-06 trig=  1.050000e-06\n"
                                "v(out)[1] = 9.620209357541625e-01,-1.91145637995870e-01\n"
                                "gainsq(dc3.v(2)[6], 2) = 2.250000000000000e+00\n"
                                "t50 = 351.553200n\n"
                                "Index   v-sweep         v(2)            \n"
                                "--------------------------------------------------------------------------------\n"
                                "0\t0.000000e+00\t0.000000e+00\t\n"
                                "1\t5.000000e-01\t3.333333e-01,\t-1.0e-01\t\n"
                                "Warning: Pd = 0 is less than W.\n"
                                "Stack = 0 bytes.\n"
                                ".param rr = 2k\n";
    const auto values = deckcheck::printedValues(printed);
    const std::vector<NamedValue> expected = {
        {"tdelay", 2.78334e-07},
        {"tdelay targ=", 1.328334e-06},
        {"tdelay trig=", 1.05e-06},
        {"v(out)[1]", {9.620209357541625e-01, -1.91145637995870e-01}},
        {"gainsq(dc3.v(2)[6], 2)", 2.25},
        {"t50", 351.5532e-9},
        {"v(2)[0]", 0},
        {"v(2)[1]", {3.333333e-01, -0.1}},
    };
    expectReadOnce(values, expected);
    // expectReadOnce would not notice an extra name; the equal size is what shows that the other
    // lines were skipped.
    EXPECT_EQ(values.size(), expected.size()) << "progress lines, warnings, statements, ngspice's resource "
                                                 "report and a table's scale (print repeats it in every table "
                                                 "of a wide print) give no values";
}

// The suite's listing prints its tables in a form of its own: each cell is
// read under the column's name and under print's name of the same vector.
TEST(DeckAgreementPrinted, ReadsTheListingsTables)
{
    // An IMAGINARY column belongs to the column before it, so the first row gives v(2)[0] = (0.5,
    // -0.25). Names come out in lower case. Some cells are found under a second name as well:
    // i(v1) also as v1#branch, onoise also as onoise_spectrum, and the output impedance also under
    // its name cut to 15 characters. The operating point's value has no row index.
    const std::string listing = "* a comment\r\n.END\r\n\r\n**** AC ANALYSIS\r\n\r\n"
                                "frequency V(2) IMAGINARY i(v1) IMAGINARY\r\n\r\n"
                                "1.0e+01 5.0e-01 -2.5e-01 -1.0e-03 2.0e-04\r\n"
                                "1.0e+02 4.0e-01 -3.0e-01 -2.0e-03 3.0e-04\r\n\r\n"
                                "**** NOISE SPECTRAL DENSITY CURVES (AC ANALYSIS)\r\n\r\n"
                                "frequency onoise\r\n\r\n1.0e+01 3.0e-09\r\n\r\n"
                                "**** TF ANALYSIS\r\n\r\noutput_impedance_at_V(2)\r\n\r\n6.5e+02\r\n\r\n"
                                "**** OPERATING POINT\r\n\r\nV(2) = 6.0e-01\r\n";
    const auto values = deckcheck::printedValues(listing);
    expectReadOnce(values, {
                               {"v(2)[0]", {0.5, -0.25}},
                               {"v(2)[1]", {0.4, -0.3}},
                               {"i(v1)[1]", {-2e-3, 3e-4}},
                               {"v1#branch[1]", {-2e-3, 3e-4}},
                               {"onoise[0]", 3e-9},
                               {"onoise_spectrum[0]", 3e-9},
                               {"output_impedanc[0]", 650},
                               {"output_impedance_at_v(2)[0]", 650},
                               {"v(2)", 0.6},
                           });
    EXPECT_EQ(values.count("frequency[0]"), 0u) << "the scale";
    // The sum is 1 when i(v1)[0] is there (1) and v(2)[2] is not (0): the AC table has two rows,
    // numbered 0 and 1.
    EXPECT_EQ(values.count("i(v1)[0]") + values.count("v(2)[2]"), 1u) << "every row, and no more";
}

TEST(DeckAgreementPrinted, AgreeAsFarAsTheirDigitsSay)
{
    // The shorter number sets the precision. 6.936486224771932e-04 rounded to six digits is
    // 6.93649e-04, so the first pair agrees. 639.587218u does not agree with 639.587218905531u:
    // rounding to nine digits gives 639.587219, and the relative difference of about 1.4e-9 is
    // above 1e-9. The pair marked "within 1e-9" differs by about 7e-10 and passes. Zero has no
    // margin here, so 1e-16 is a difference, and the sign of an imaginary part counts.
    const struct {
        const char* ngspice;
        const char* suite;
        bool agree;
    } cases[] = {
        {"6.93649e-04", "6.936486224771932e-04", true},
        {"6.93649e-04", "6.936510000000000e-04", false},
        {"6.395872189055310e-04", "639.587218905531u", true},
        {"6.395872189055310e-04", "639.587218u", false},
        {"1.500000000000000e+00", "1", false},
        {"1.000000000000000e+00", "1", true},
        {"0.000000000000000e+00", "1e-16", false},
        {"1.234567890123456e+00", "1.234567891e+00", true}, // within 1e-9
        {"1.234567890123456e+00", "1.234567900000000e+00", false},
        {"2.0,-1.0", "2.0,1.0", false},
    };
    for (const auto& c : cases) {
        const auto ngspice = deckcheck::printedValues(std::string("x = ") + c.ngspice);
        const auto suite = deckcheck::printedValues(std::string("x = ") + c.suite);
        // Both counts are asserted first, because at() throws for a name that was not read and [0]
        // needs an entry.
        ASSERT_EQ(ngspice.count("x"), 1u) << c.ngspice;
        ASSERT_EQ(suite.count("x"), 1u) << c.suite;
        EXPECT_EQ(deckcheck::printedAgree(ngspice.at("x")[0], suite.at("x")[0]), c.agree)
            << c.ngspice << " | " << c.suite;
    }
}

TEST(DeckAgreementPrinted, EveryValueNgspicePrintsIsChecked)
{
    // A name printed twice keeps both values in the order of printing, so b holds 2.0 and then
    // 3.0.
    const auto ngspice = deckcheck::printedValues("a = 1.0\nb = 2.0\nb = 3.0\nc = 4.0\n");
    const struct {
        // When the suite prints a name more often than ngspice does, its last values count: b =
        // 9.0, 2.0, 3.0 is matched from 2.0 on. Too few values are a difference of their own.
        const char* suite;
        const char* difference; // a part of the one difference, or nothing
    } cases[] = {
        {"a = 1.0\nb = 2.0\nb = 3.0\nc = 4.0\n", nullptr},
        {"b = 9.0\nc = 7.0\na = 1.0\nb = 2.0\nb = 3.0\nc = 4.0\n", nullptr}, // printed earlier too
        {"a = 1.0\nb = 3.0\nc = 4.0\n", "printed \"b\": ngspice prints it 2 time(s)"},
        {"a = 1.0\nb = 3.0\nb = 2.0\nc = 4.0\n", "printed \"b\" (value 1 of 2): the suite says 3.0, ngspice 2.0"},
        {"a = 1.0\nb = 2.0\nb = 3.0\n", "printed \"c\": ngspice prints it 1 time(s) (first 4.0), the suite 0"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> differences;
        deckcheck::comparePrinted(ngspice, deckcheck::printedValues(c.suite), differences);
        if (c.difference == nullptr) {
            EXPECT_TRUE(differences.empty()) << c.suite << "\n" << differencesText(differences);
        } else {
            // Exactly one difference per name, even if several values are off: with b printed as
            // 3.0 and then 2.0 both places disagree, and the report gives the first, "value 1 of
            // 2".
            ASSERT_EQ(differences.size(), 1u) << c.suite << "\n" << differencesText(differences);
            EXPECT_NE(differences[0].find(c.difference), std::string::npos) << differences[0];
        }
    }
}

TEST(DeckAgreementProblems, ErrorsAndWarningsButNotTheBatchDisplayNotice)
{
    const std::string text = "Note: No compatibility mode selected!\n"
                             "Error: no such function as sum,\n"
                             " .meas tran tfall when v(out)=0.8 fall=1 failed!\n"
                             "ERROR: (internal)  This operation is not defined for display type PrinterOnly.\n"
                             "Warning from checkvalid: vector tmax is not available or has zero length.\n"
                             "run simulation(s) aborted\n"
                             "binary raw file \"x.raw\"\n";
    // The lines come back in lower case and without leading blanks, in the order of the text. The
    // PrinterOnly line is left out although it begins with ERROR, and the aborted run is kept
    // although it does not contain the word.
    EXPECT_EQ(
        deckcheck::problemLines(text, deckcheck::ProblemKind::Errors),
        (std::vector<std::string>{"error: no such function as sum,", ".meas tran tfall when v(out)=0.8 fall=1 failed!",
                                  "run simulation(s) aborted"}));
    // The fourth line is the checkvalid warning. The note, the raw file's name and the PrinterOnly
    // notice stay out of this kind too.
    EXPECT_EQ(deckcheck::problemLines(text, deckcheck::ProblemKind::ErrorsAndWarnings).size(), 4u);
}

// ---------------------------------------------------------------------------
// Raw files.

struct StandInVector {
    std::string name;
    std::string type;
    // One value per point. binaryRawPlot takes the number of points from the first vector, so the
    // others must have at least as many, and there must be a first vector.
    std::vector<double> values;
};

// A real plot as ngspice writes it in binary.
std::string binaryRawPlot(const std::string& plotName, const std::vector<StandInVector>& vectors,
                          const char* scaleExtra = "")
{
    std::ostringstream out;
    out << "Title: test deck\nDate: today\nPlotname: " << plotName << "\nFlags: real\nNo. Variables: " << vectors.size()
        << "\nNo. Points: " << vectors[0].values.size() << "\nVariables:\n";
    // The extra text goes on the first vector's line alone, directly after its type, so it has to
    // bring its own tab: "\tgrid=3".
    for (std::size_t v = 0; v < vectors.size(); ++v)
        out << "\t" << v << "\t" << vectors[v].name << "\t" << vectors[v].type << (v == 0 ? scaleExtra : "") << "\n";
    out << "Binary:\n";
    // Binary values are stored point by point, not vector by vector: the values of all vectors at
    // point 0, then those at point 1. Three vectors of three points make 9 doubles, 72 bytes, in
    // the machine's own byte order.
    for (std::size_t p = 0; p < vectors[0].values.size(); ++p)
        for (const StandInVector& v : vectors)
            out.write(reinterpret_cast<const char*>(&v.values[p]), sizeof(double));
    return out.str();
}

fs::path scratchFileWith(const std::string& leaf, const std::string& content)
{
    // The process id keeps test programs that run at the same time from overwriting each other's
    // files. The caller removes the file.
    const fs::path path = fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + leaf);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone reads it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::vector<deckcheck::RawPlot> readBackRaw(const std::string& leaf, const std::string& content)
{
    std::string why;
    const fs::path path = scratchFileWith(leaf, content);
    auto plots = deckcheck::readRawFile(path, why);
    // Removed before the check, so that a file that cannot be read is not left behind either. On a
    // failure the caller gets an empty list, not an empty optional to dereference.
    fs::remove(path);
    EXPECT_TRUE(plots.has_value()) << why;
    return plots.value_or(std::vector<deckcheck::RawPlot>{});
}

TEST(DeckAgreementRaw, ReadsBinaryAndAsciiPlots)
{
    const std::string ascii = "Title: t\nDate: d\nPlotname: AC Analysis\nFlags: complex\nNo. Variables: 2\n"
                              "No. Points: 2\nVariables:\n\t0\tfrequency\tfrequency\tgrid=3\n"
                              "\t1\tv(m1#body diode)\tvoltage\nValues:\n 0\t1.0e+01,0.0e+00\n\t5.0e-01,-2.5e-01\n\n"
                              " 1\t1.0e+02,0.0e+00\n\t2.0e-01,-1.0e-01\n\n";
    // The ASCII plot starts right after the one binary value, with no line break between them. The
    // reader therefore has to take exactly 1 variable x 1 point x 8 bytes before it looks for the
    // next "Title:".
    const auto plots = readBackRaw("two.raw", binaryRawPlot("Operating Point", {{"v(1)", "voltage", {2.5}}}) + ascii);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[0].plotName, "Operating Point");
    ASSERT_EQ(plots[0].vectors.size(), 1u);
    EXPECT_EQ(plots[0].vectors[0].values[0], std::complex<double>(2.5));
    EXPECT_EQ(plots[1].flags, "complex");
    ASSERT_EQ(plots[1].vectors.size(), 2u);
    EXPECT_EQ(plots[1].vectors[0].extra, "grid=3");
    // The name contains a blank, so the fields of a variable line have to be split at tabs.
    EXPECT_EQ(plots[1].vectors[1].name, "v(m1#body diode)");
    EXPECT_EQ(plots[1].vectors[1].values[1], std::complex<double>(0.2, -0.1));

    std::string why;
    // One vector of three points is 24 bytes of data. Four fewer leave 20, so the last double is
    // half there, and the whole file is refused instead of returning the two complete points.
    const std::string cut = binaryRawPlot("Transient Analysis", {{"time", "time", {0, 1, 2}}});
    const fs::path path = scratchFileWith("cut.raw", cut.substr(0, cut.size() - 4));
    EXPECT_FALSE(deckcheck::readRawFile(path, why).has_value());
    EXPECT_NE(why.find("cut short"), std::string::npos) << why;
    fs::remove(path);
}

TEST(DeckAgreementRaw, FindsEachKindOfDifference)
{
    const std::vector<StandInVector> reference = {
        {"time", "time", {0, 1e-6, 2e-6}}, {"v(out)", "voltage", {0, 0.5, 0.75}}, {"i(v1)", "current", {0, -1e-3, 0}}};
    const auto ngspice = readBackRaw("ref.raw", binaryRawPlot("Transient Analysis", reference));
    // Each call edits its own copy of the reference and sends it through a file and back, so the
    // cases do not affect one another and both sides have passed through the same reader.
    const auto changed = [&](auto change, const char* plotName = "Transient Analysis", const char* extra = "") {
        std::vector<StandInVector> vectors = reference;
        change(vectors);
        return readBackRaw("suite.raw", binaryRawPlot(plotName, vectors, extra));
    };
    // For the cases that differ in the plot's name or the scale's extra text and not in the
    // vectors.
    const auto same = [](std::vector<StandInVector>&) {};
    const struct {
        const char* what;
        std::vector<deckcheck::RawPlot> suite;
        // The limits are tried from both sides: a factor of 1 + 4e-10 passes and 1 + 1e-8 does
        // not. Unlike the printed values, 1e-17 in place of 0 is accepted here, in a current that
        // reaches 1e-3 elsewhere. Vectors are matched by name, so their order is free, but case,
        // type and grid are compared. Points are counted from 0, so "point 2" is the last of
        // three.
        const char* difference; // a part of the first difference, or nothing
    } cases[] = {
        {"the same", changed(same), nullptr},
        {"within 1e-9", changed([](auto& v) { v[1].values[2] *= 1 + 4e-10; }), nullptr},
        {"round-off around zero", changed([](auto& v) { v[2].values[2] = 1e-17; }), nullptr},
        {"the order of vectors", changed([](auto& v) { std::swap(v[1], v[2]); }), nullptr},
        {"a value", changed([](auto& v) { v[1].values[2] *= 1 + 1e-8; }),
         "v(out): 1 of 3 points differ; the first is point 2"},
        {"a missing vector", changed([](auto& v) { v.pop_back(); }), "vector \"i(v1)\" is not in the suite's"},
        {"a vector's case", changed([](auto& v) { v[1].name = "V(OUT)"; }), "the suite names it \"V(OUT)\""},
        {"a vector's type", changed([](auto& v) { v[2].type = "voltage"; }), "the suite's type is \"voltage"},
        {"a grid", changed(same, "Transient Analysis", "\tgrid=3"), "the suite's type is \"time grid=3\""},
        {"a plot's name", changed(same, "TRANSIENT ANALYSIS"), "the suite names it \"TRANSIENT ANALYSIS\""},
        {"a plot of another name in its place", changed(same, "DC transfer curves"),
         "the suite names it \"DC transfer curves\""},
        {"a missing plot", {}, "#1 is not in the suite's (its plots: none)"},
        {"a length", changed([](auto& v) {
             // Every vector is shortened, because the writer takes the number of points from the
             // first one and reads that many from the rest.
             for (auto& x : v)
                 x.values.pop_back();
         }),
         "2 points in the suite's"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> differences;
        deckcheck::compareRawFiles(ngspice, c.suite, "t.raw", differences);
        if (c.difference == nullptr) {
            EXPECT_TRUE(differences.empty()) << c.what << "\n" << differencesText(differences);
        } else {
            ASSERT_FALSE(differences.empty()) << c.what;
            // Only the first difference is looked at; a case may report more.
            EXPECT_NE(differences[0].find(c.difference), std::string::npos) << c.what << "\n"
                                                                            << differencesText(differences);
        }
    }
}

// ---------------------------------------------------------------------------
// A whole deck, through stand-in launchers made of ngspice itself.

// A plain deck (measured, and compared by its raw file) and one with a
// command block that prints and writes a raw file.
const char* const kPlainDeck = "divider\nV1 1 0 DC 1\nR1 1 2 1k\nR2 2 0 1k\n.dc V1 0 1 0.5\n"
                               ".meas dc vhalf find v(2) at=0.5\n.end\n";
const char* const kCommandDeck = "divider with commands\nV1 1 0 DC 1\nR1 1 2 1k\nR2 2 0 1k\n.control\n"
                                 "set numdgt=15\nop\nprint v(2)\nwrite divider_w.raw v(2)\n.endc\n.end\n";

// A stand-in for Marriks: the last argument is the deck; it writes the
// listing and the raw file beside it from ngspice's own runs of the deck
// (after `edit`, a sed program), and ends with `status`.
std::string standInLauncherScript(const std::string& edit, int status, const std::string& extraListing = "")
{
    // The loop leaves the last argument in deck, and stem is that path without .cir. An empty edit
    // copies the deck unchanged. Setting HOME to the working folder keeps a start-up file in the
    // user's home from changing ngspice's behaviour. The edit and the extra listing are pasted
    // between single quotes, so neither may contain one. The extra text is appended after ngspice
    // has written the listing, and the exit status is the given one whatever ngspice returned.
    return "#!/bin/sh\nfor a; do deck=$a; done\nstem=${deck%.cir}\n"
           "sed '" +
           edit +
           "' \"$deck\" > stand-in.cir\n"
           "HOME=$PWD ngspice -b stand-in.cir > \"$stem.out\" 2>&1\n"
           "if ! grep -qi '^\\.control' stand-in.cir; then HOME=$PWD ngspice -b -r \"$stem.raw\" stand-in.cir "
           ">/dev/null 2>&1; fi\n"
           "printf '%s' '" +
           extraListing +
           "' >> \"$stem.out\"\n"
           "exit " +
           std::to_string(status) + "\n";
}

class DeckAgreementWhole : public ::testing::Test {
protected:
    // Remains under the same process id are cleared first. The folders must exist before the decks
    // are written, since an ofstream does not create them.
    void SetUp() override
    {
        base_ = fs::temp_directory_path() / ("deck-agreement-" + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "corpus");
        fs::create_directories(base_ / "root");
        std::ofstream(base_ / "corpus" / "plain.cir") << kPlainDeck;
        std::ofstream(base_ / "corpus" / "commands.cir") << kCommandDeck;
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    std::vector<std::string> compareWith(const std::string& launcher, const std::string& deck)
    {
        const fs::path program = base_ / "root" / "Marriks";
        // Replaces the launcher of the case before. The temporary stream closes the file in this
        // statement, which matters because Linux refuses to execute a file that is still open for
        // writing. The new file also needs the execute permission set below.
        std::ofstream(program) << launcher;
        fs::permissions(program, fs::perms::owner_all);
        deckcheck::DeckSetup setup;
        setup.corpus = base_ / "corpus";
        setup.scratch = base_ / "scratch";
        setup.installRoot = base_ / "root";
        setup.scope = "deck-agreement-" + std::to_string(::getpid());
        return deckcheck::compareDeck(setup, deck);
    }

    fs::path base_;
};

TEST_F(DeckAgreementWhole, NgspiceItselfAgreesAndEveryFaultIsCaught)
{
    // With R2 at 1.1k the divider gives 1.1/2.1 = 0.524 of V1 instead of 0.5. The sweep visits 0,
    // 0.5 and 1 V, and at 0 V both circuits give 0, hence "2 of 3 points differ". The measurement
    // at 0.5 V moves from 0.25 to about 0.262, and the operating point in the written file from
    // 0.5 to about 0.524.
    const struct {
        const char* what;
        std::string launcher;
        const char* deck;
        const char* difference; // a part of some difference, or nothing
    } cases[] = {
        {"ngspice itself, plain deck", standInLauncherScript("", 0), "plain.cir", nullptr},
        {"ngspice itself, commands", standInLauncherScript("", 0), "commands.cir", nullptr},
        {"a changed resistor: the measurement", standInLauncherScript("s/^R2 2 0 1k/R2 2 0 1.1k/", 0), "plain.cir",
         "printed \"vhalf\" (value 1 of 1)"},
        {"a changed resistor: the raw file", standInLauncherScript("s/^R2 2 0 1k/R2 2 0 1.1k/", 0), "plain.cir",
         "v(2): 2 of 3 points differ"},
        {"a changed resistor: the written file", standInLauncherScript("s/^R2 2 0 1k/R2 2 0 1.1k/", 0), "commands.cir",
         "divider_w.raw, plot \"Operating Point\" #1, v(2)"},
        {"a failure status", standInLauncherScript("", 1), "plain.cir", "the launcher's run ended with status 1"},
        {"an error of its own", standInLauncherScript("", 0, "Error: no such vector x\n"), "commands.cir",
         "the suite reports what ngspice does not: error: no such vector x"},
        {"a command left out", standInLauncherScript("/^write/d", 0), "commands.cir",
         "the commands' file divider_w.raw is not written"},
        {"a print left out", standInLauncherScript("/^print/d", 0), "commands.cir", "printed \"v(2)\""},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> differences = compareWith(c.launcher, c.deck);
        if (c.difference == nullptr) {
            EXPECT_TRUE(differences.empty()) << c.what << "\n" << differencesText(differences);
            // Leaves before the search below, which must not be given a null text.
            continue;
        }
        // One fault can show in several places, as the changed resistor does in the measurement
        // and in the raw file, so the expected text may be in any of the differences.
        const bool found = std::any_of(differences.begin(), differences.end(),
                                       [&](const std::string& d) { return d.find(c.difference) != std::string::npos; });
        EXPECT_TRUE(found) << c.what << ": no difference says \"" << c.difference << "\"\n"
                           << differencesText(differences);
    }
}

// A deck that ngspice refuses, or on which it gives nothing to compare, is
// the deck's fault: it is said so, and nothing else.
TEST_F(DeckAgreementWhole, DecksThatCannotBeComparedSaySo)
{
    // The first deck's .tran has a step but no stop time, so ngspice itself fails. The second runs
    // its operating point but neither prints nor writes anything.
    const struct {
        const char* deck;
        const char* netlist;
        const char* said;
    } cases[] = {
        {"wrong.cir", "wrong\nV1 1 0 1\nR1 1 0 1k\n.tran 1u\n.end\n", "ngspice fails on the deck (the deck is wrong)"},
        {"quiet.cir", "quiet\nV1 1 0 1\nR1 1 0 1k\n.control\nop\n.endc\n.end\n", "nothing to compare"},
    };
    for (const auto& c : cases) {
        // Added to the corpus that SetUp made, and removed with it.
        std::ofstream(base_ / "corpus" / c.deck) << c.netlist;
        const std::vector<std::string> differences = compareWith(standInLauncherScript("", 0), c.deck);
        ASSERT_EQ(differences.size(), 1u) << c.deck << "\n" << differencesText(differences);
        EXPECT_NE(differences[0].find(c.said), std::string::npos) << differences[0];
    }
}

} // namespace
