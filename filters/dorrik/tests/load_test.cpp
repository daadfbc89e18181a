// Loading CSDF files: result codes, plot names, vector lists and name-filter
// categories.
#include "filters/dorrik/dorrik_reader.h"

#include "csdf_fixture.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace filters;
using csdftest::HeaderOptions;
using csdftest::ScratchFile;

namespace {

// One row of the result code table: text is the whole content of the file to load and code is what
// Load must return for it. what is used just to name the row in a failure message.
struct LoadCase {
    const char* what;
    std::string text;
    std::int32_t code;
};

// Starts from the default header each time, so a case differs from a good file in just what its
// lambda sets. The parameter is a plain function pointer, so a lambda passed here cannot capture
// anything.
HeaderOptions with(void (*change)(HeaderOptions&))
{
    HeaderOptions o;
    change(o);
    return o;
}

// Most rows break one thing in a good section, and the code tells which rule was hit. The default
// names record holds three names, so NODES of 4 or 2 disagrees with it and gives
// kDorrikVectorData, while a NODES that is zero, missing or not a number gives kDorrikNoData. A
// missing "#;" at the end of the file is accepted. Errors in a later section fail the whole load,
// even though the first section was good.
std::vector<LoadCase> loadCases()
{
    using csdftest::header;
    using csdftest::kNames;
    using csdftest::records;
    using csdftest::section;
    return {
        {"good single section", section(), kDorrikOk},
        {"empty file", "", kDorrikReadFailed},
        {"blank lines only", "\n\n  \r\n", kDorrikReadFailed},
        {"no header tag", "junk\n" + section(), kDorrikBadFormat},
        {"no ANALYSIS", section(with([](HeaderOptions& o) { o.analysis.clear(); })), kDorrikBadFormat},
        {"no SWEEPVAR", section(with([](HeaderOptions& o) { o.sweepVar.clear(); })), kDorrikNoSweepVar},
        {"empty SWEEPVAR", section(with([](HeaderOptions& o) { o.sweepVar = " "; })), kDorrikNoSweepVar},
        {"NODES is 0", section(with([](HeaderOptions& o) { o.nodes = "0"; })), kDorrikNoData},
        {"NODES missing", section(with([](HeaderOptions& o) { o.nodes.clear(); })), kDorrikNoData},
        {"NODES not a number", section(with([](HeaderOptions& o) { o.nodes = "many"; })), kDorrikNoData},
        {"fewer names than NODES", section(with([](HeaderOptions& o) { o.nodes = "4"; })), kDorrikVectorData},
        {"more names than NODES", section(with([](HeaderOptions& o) { o.nodes = "2"; })), kDorrikVectorData},
        {"no names record", header({}) + records(3) + "#;\n", kDorrikBadFormat},
        {"no records", header({}) + kNames + "#;\n", kDorrikVectorData},
        {"section not closed", header({}) + kNames + records(3), kDorrikOk},
        {"blank lines between sections", section() + "\n\n" + section(), kDorrikOk},
        {"garbage after the last section", section() + "trailing words\n", kDorrikBadFormat},
        {"later section without SWEEPVAR", section() + section(with([](HeaderOptions& o) { o.sweepVar.clear(); })),
         kDorrikNoSweepVar},
        {"later section without records", section() + header({}) + kNames + "#;\n", kDorrikVectorData},
        {"header only, file ends", header({}), kDorrikBadFormat},
    };
}

TEST(DorrikLoad, ResultCodes)
{
    for (const LoadCase& c : loadCases()) {
        ScratchFile file("load", c.text);
        // A new reader per row, so that no plots of an earlier row can hide a failure.
        CDorrikReader reader;
        EXPECT_EQ(reader.Load(file.name()), c.code) << c.what;
        std::string plots;
        // A file that fails offers no plots at all.
        EXPECT_EQ(reader.Plots(plots) == kDorrikOk, c.code == kDorrikOk) << c.what;
    }
}

TEST(DorrikLoad, NoNameAndMissingFile)
{
    CDorrikReader reader;
    EXPECT_EQ(reader.Load(""), kDorrikCancelled);
    EXPECT_EQ(reader.Load("/nonexistent/folder/file.csd"), kDorrikOpenFailed);
    // The name is kept as the source even though the open failed.
    EXPECT_EQ(reader.GetSource(), "/nonexistent/folder/file.csd");
    std::string plots;
    EXPECT_EQ(reader.Plots(plots), kDorrikNoData);
    // An unknown plot name normally falls back on the first plot; with nothing loaded there is
    // none, so the length is 0.
    EXPECT_EQ(reader.GetVectorLength("anything"), 0);
}

TEST(DorrikLoad, ReloadReplacesEverything)
{
    // The first file gives two stepped plots with "ref" and "sweep", and a test point category.
    // The second file has one section and another source, so anything left over from the first
    // load would show up in the plot names or the filters.
    ScratchFile two("two", csdftest::section() + csdftest::section());
    ScratchFile one("one", csdftest::section(with([](HeaderOptions& o) { o.source = "Other"; })));
    CDorrikReader reader;
    ASSERT_EQ(reader.Load(two.name()), kDorrikOk);
    ASSERT_EQ(reader.Load(one.name()), kDorrikOk);
    std::string plots;
    reader.Plots(plots);
    EXPECT_EQ(plots, "Transient_Analysis");
    EXPECT_EQ(reader.UsableFilters(), "Volts\nAmperes");
    EXPECT_EQ(reader.GetSource(), one.name());
}

// plots is the expected list exactly as Plots returns it, one name per line and without a final
// line break.
struct PlotsCase {
    const char* what;
    std::string text;
    const char* plots;
};

// Blanks in the analysis text become underscores, and a repeated name gets the first free number
// from 1 up. In the last row the second "X" would become "X1", but the first section already has
// that name, so it becomes "X2". The extra "ref" and "sweep" entries need several sections of one
// analysis in the default VAR_STEP mode; with LIN they are not added.
TEST(DorrikLoad, PlotNames)
{
    using csdftest::section;
    const HeaderOptions ac = with([](HeaderOptions& o) { o.analysis = "AC Sweep"; });
    const HeaderOptions linear = with([](HeaderOptions& o) { o.sweepMode = "LIN"; });
    const PlotsCase cases[] = {
        {"one section", section(), "Transient_Analysis"},
        {"stepped run", section() + section() + section(),
         "Transient_Analysis\nTransient_Analysis1\nTransient_Analysis2\nref\nsweep"},
        {"same analysis, not stepped", section(linear) + section(linear), "Transient_Analysis\nTransient_Analysis1"},
        {"different analyses", section() + section(ac), "Transient_Analysis\nAC_Sweep"},
        {"a name already taken",
         section(with([](HeaderOptions& o) { o.analysis = "X1"; })) +
             section(with([](HeaderOptions& o) { o.analysis = "X"; })) +
             section(with([](HeaderOptions& o) { o.analysis = "X"; })),
         "X1\nX\nX2"},
    };
    for (const PlotsCase& c : cases) {
        ScratchFile file("plots", c.text);
        CDorrikReader reader;
        ASSERT_EQ(reader.Load(file.name()), kDorrikOk) << c.what;
        std::string plots;
        EXPECT_EQ(reader.Plots(plots), kDorrikOk);
        EXPECT_EQ(plots, c.plots) << c.what;
    }
}

TEST(DorrikLoad, HeaderTexts)
{
    ScratchFile file("header", csdftest::section());
    CDorrikReader reader;
    ASSERT_EQ(reader.Load(file.name()), kDorrikOk);
    const DorrikPlot& p = reader.plots().front();
    EXPECT_EQ(p.title, "RC test"); // not SUBTITLE's value
    EXPECT_EQ(p.time, "13:05:07");
    EXPECT_EQ(p.date, "12/01/2026");
    EXPECT_EQ(p.analysis, "Transient Analysis");
    // The last character is a flag, not text: 4 marks the sweep variable, 2 a test point and 1 a
    // complex vector, and they add up. A \x escape swallows every hex digit that follows it, so in
    // these expected strings a flag stands before a line break or the closing quote.
    EXPECT_EQ(p.sweepVariable, std::string("time\x04"));
    EXPECT_EQ(p.sweepMode, "VAR_STEP");
    EXPECT_DOUBLE_EQ(p.sweepEnd, 1e-3);
    EXPECT_EQ(p.recordCount, 20);
    EXPECT_EQ(reader.GetVectorLength("Transient_Analysis"), 20);
    EXPECT_EQ(reader.GetVectorLength("no such plot"), 20); // the first plot
}

struct VectorsCase {
    const char* filters;
    const char* vectors;
};

// Selecting a unit category lists the sweep variable and the vectors of that unit in their stored
// order. "Test Pts Only" narrows the selection instead of adding to it: with Volts it leaves tp1,
// with Amperes nothing, and then the sweep variable is dropped too. Category names match by exact
// case, but blanks around them are ignored.
TEST(DorrikLoad, VectorsFollowTheSelectedCategories)
{
    ScratchFile file("vectors", csdftest::section());
    CDorrikReader reader;
    ASSERT_EQ(reader.Load(file.name()), kDorrikOk);
    EXPECT_EQ(reader.UsableFilters(), "Test Pts Only\nVolts\nAmperes");
    // One letter per line of UsableFilters, in the same order: F leaves "Test Pts Only" off, T
    // recommends Volts and Amperes. Loading does not apply this recommendation, as the empty list
    // below shows.
    EXPECT_EQ(reader.RecommendedFilters(), "FTT");
    std::string out;
    EXPECT_EQ(reader.Vectors("Transient_Analysis", out), kDorrikOk);
    EXPECT_EQ(out, "") << "nothing selected yet";
    const VectorsCase cases[] = {
        {"Volts", "time\x04\nv(1)\nv(2)\ntp1\x02"},
        {"Amperes", "time\x04\ni(v1)"},
        {"  Volts\n\tAmperes", "time\x04\nv(1)\nv(2)\ni(v1)\ntp1\x02"},
        {"Volts\nTest Pts Only", "time\x04\ntp1\x02"},
        {"Amperes\nTest Pts Only", ""},
        {"Test Pts Only", ""},
        {"volts", ""},
    };
    for (const VectorsCase& c : cases) {
        reader.SetFilters(c.filters);
        // The unknown plot name is deliberate: the list must then be that of the first plot.
        EXPECT_EQ(reader.Vectors("no such plot", out), kDorrikOk);
        EXPECT_EQ(out, c.vectors) << c.filters;
    }
}

struct CategoryCase {
    const char* what;
    std::string text;
    const char* filters;
    const char* recommended;
};

TEST(DorrikLoad, CategoriesFromUnitsAndTestPoints)
{
    const std::string otherSource = csdftest::section(with([](HeaderOptions& o) { o.source = "Other"; }));
    // The second unit is empty, so it is taken from the name V(2) and joins Volts. The third is
    // given as 'mA', which becomes a category of its own in place of Amperes.
    const std::string unitBlock =
        csdftest::header({}) + csdftest::kNames + "#U\n'Volts' ''\n'mA'\n" + csdftest::records(2) + "#;\n";
    // The second section brings W(R1) for Watts and 'x', whose name tells no unit, for Unknown.
    // V(9) is Volts again and must not be listed twice. New categories go after those of the first
    // section.
    const std::string wattsLater =
        csdftest::section() + csdftest::header({}) + "#N\n'W(R1)' 'x' 'V(9)'\n" + csdftest::records(2) + "#;\n";
    const CategoryCase cases[] = {
        {"test points off for another source", otherSource, "Volts\nAmperes", "TT"},
        {"units block, empty unit by name", unitBlock, "Test Pts Only\nVolts\nmA", "FTT"},
        {"units of later sections added", wattsLater, "Test Pts Only\nVolts\nAmperes\nWatts\nUnknown", "FTTTT"},
    };
    for (const CategoryCase& c : cases) {
        ScratchFile file("categories", c.text);
        CDorrikReader reader;
        ASSERT_EQ(reader.Load(file.name()), kDorrikOk) << c.what;
        EXPECT_EQ(reader.UsableFilters(), c.filters) << c.what;
        EXPECT_EQ(reader.RecommendedFilters(), c.recommended) << c.what;
    }
}

// A list entry's last character below 0x21 is its flag, so kept names
// never end (or begin) with a blank.
TEST(DorrikLoad, NamesAreKeptWithoutBlanksAtTheirEnds)
{
    // Names are also lower-cased. The third one is a lone blank and shrinks to an empty name, but
    // it keeps its place, so the section still has the three vectors that NODES promises.
    ScratchFile file("blanks", csdftest::header({}) + "#N\n' V(1) ' 'I(V1)\t' ' '\n" + csdftest::records(2) + "#;\n");
    CDorrikReader reader;
    ASSERT_EQ(reader.Load(file.name()), kDorrikOk);
    EXPECT_EQ(reader.plots().front().names, (std::vector<std::string>{"time\x04", "v(1)", "i(v1)", ""}));
    DorrikVectorData data;
    EXPECT_EQ(reader.GetVector("", "*", "v(1)", "", data), kDorrikOk);
    EXPECT_EQ(reader.GetVector("", "*", "", "", data), kDorrikOk);
    // The data is that of the last call, for the empty name, which proves that such a vector can
    // still be fetched. Two records give two values.
    EXPECT_EQ(data.y.values, (std::vector<double>{0.0, 0.5}));
}

TEST(DorrikLoad, TestPointTakesTheUnitOfItsVector)
{
    // The label after the semicolon makes an extra entry behind all vectors: index 0 is the sweep
    // variable, 1 to 3 are the vectors and 4 is the test point.
    ScratchFile file("units",
                     csdftest::header({}) + "#N\n'I(V1)';'probe' 'V(2)' 'V(3)'\n" + csdftest::records(2) + "#;\n");
    CDorrikReader reader;
    ASSERT_EQ(reader.Load(file.name()), kDorrikOk);
    const DorrikPlot& p = reader.plots().front();
    // Stops the test here on a wrong count, because the lines below index up to 4.
    ASSERT_EQ(p.names.size(), 5u);
    EXPECT_EQ(p.names[4], std::string("probe\x02"));
    EXPECT_EQ(p.units[0], "Seconds");
    EXPECT_EQ(p.units[4], "Amperes");
    EXPECT_EQ(p.testPointIndexes, std::vector<std::int32_t>{4});
}

// The first section is complex and the second real, so flags and modifiers are shown to belong to
// a plot and not to the file. The sweep variable carries 4 + 1 = 5 and the test point 2 + 1 = 3.
TEST(DorrikLoad, ComplexPlotFlagsAndModifiers)
{
    HeaderOptions o;
    o.analysis = "AC Sweep";
    o.sweepVar = "Frequency";
    o.complexValues = "Yes";
    o.sweepMode = "LIN";
    ScratchFile file("complex",
                     csdftest::header(o) + csdftest::kNames + "#C 1.0 3 1.0/2.0 3/4 5/6\n#;\n" + csdftest::section());
    CDorrikReader reader;
    ASSERT_EQ(reader.Load(file.name()), kDorrikOk);
    reader.SetFilters("Volts\nAmperes");
    std::string out;
    reader.Vectors("AC_Sweep", out);
    EXPECT_EQ(out, "frequency\x05\nv(1)\x01\nv(2)\x01\ni(v1)\x01\ntp1\x03");
    EXPECT_EQ(reader.plots().front().units[0], "Hertz");
    EXPECT_EQ(reader.UsableModifiers("AC_Sweep"), "Mag*\nReal*\nImag*\nPhase*\ndB*");
    EXPECT_EQ(reader.UsableModifiers("Transient_Analysis"), "");
    // Unlike Vectors and GetVectorLength, this call does not fall back on the first plot, which
    // would have given the complex modifiers.
    EXPECT_EQ(reader.UsableModifiers("no such plot"), "");
}

// Two stepped sections add the plots "ref" and "sweep". "ref" lists the same vectors as a real
// plot but has length 0; "sweep" succeeds with an empty list. out still holds the list of "ref"
// when "sweep" is asked for, so the last text check also proves that Vectors clears it.
TEST(DorrikLoad, MarkerPlotsOfAStep)
{
    ScratchFile file("step", csdftest::section() + csdftest::section());
    CDorrikReader reader;
    ASSERT_EQ(reader.Load(file.name()), kDorrikOk);
    reader.SetFilters("Volts");
    std::string out;
    reader.Vectors("ref", out);
    EXPECT_EQ(out, "time\x04\nv(1)\nv(2)\ntp1\x02");
    EXPECT_EQ(reader.GetVectorLength("ref"), 0);
    EXPECT_EQ(reader.Vectors("sweep", out), kDorrikOk);
    EXPECT_EQ(out, "");
    EXPECT_EQ(reader.GetVectorLength("sweep"), 0);
}

} // namespace

namespace {

// Files that could be read without end: a device, a pipe, and a line that
// never ends. Each is refused with a message that says why, before the
// reader holds more than a bounded part of it.
TEST(DorrikLoad, EndlessSourcesAreRefusedWithAMessage)
{
    ScratchFile pipe("load-pipe", "");
    // mkfifo fails on a path that exists, so the scratch file makes way and just its name is used.
    // Nobody writes to the pipe, so a plain blocking open for reading would hang the test.
    std::filesystem::remove(pipe.name());
    ASSERT_EQ(::mkfifo(pipe.name().c_str(), 0600), 0);
    std::string endless = csdftest::section();
    // One character over the limit. The good section before it shows that a valid start does not
    // save the file.
    endless.append(CsdfLineReader::kMaxLineLength + 1, 'x');
    ScratchFile longLine("load-long", endless + "\n");
    const struct {
        const char* what;
        std::string name;
        std::int32_t code;
        const char* message;
    } cases[] = {
        {"a device", "/dev/zero", kDorrikOpenFailed, "is not a regular file"},
        {"a folder", "/", kDorrikOpenFailed, "is not a regular file"},
        {"a pipe", pipe.name(), kDorrikOpenFailed, "is not a regular file"},
        {"a line that never ends", longLine.name(), kDorrikBadFormat, "has a line longer than 16 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so the count of one message below belongs to this load alone.
        platform::ScopedRecordingMessages messages;
        CDorrikReader reader;
        EXPECT_EQ(reader.Load(c.name), c.code);
        ASSERT_EQ(messages.shown.size(), 1U);
        EXPECT_NE(messages.shown[0].text.find(c.name + " " + c.message), std::string::npos) << messages.shown[0].text;
    }
}

} // namespace
