// The measurement script of a test configuration: the calls of the test
// functions, whole scripts against golden texts (runs of several analyses,
// operating points, wrapped print lines), the numbering of tests across
// analyses, measurements whose vector is missing (kept, reported, left out
// of the script) and the texts of a simulation template.
#include "fake_drawing.h"

#include "browser/netlist/measure_script.h"
#include "browser/netlist/sim_templates.h"
#include "browser/netlist/spice_doc.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace browser;
using namespace browsertest;

namespace {

// Answers from tables: set-up statements by analysis keyword, probe
// statements by analysis kind, vector names by index.
class TableMeasureSources : public MeasureScriptSources {
public:
    // An empty text means that the set-up lacks the analysis, and BuildMeasureScript then skips
    // that run.
    std::string AnalysisStatements(const char* keyword) override
    {
        const auto it = analyses.find(keyword);
        return it == analyses.end() ? std::string() : it->second;
    }
    std::string UserStatements() override { return user; }
    std::string ProbeStatements(int analysis) override
    {
        const auto it = probes.find(analysis);
        return it == probes.end() ? std::string() : it->second;
    }
    // An index without an entry gives no name at all, which makes the builder leave the
    // measurement out and report it.
    std::optional<std::string> VectorName(std::int32_t vectorIndex) override
    {
        const auto it = vectors.find(vectorIndex);
        return it == vectors.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::string ScriptText(const Script& script) override { return script.text; }

    std::map<std::string, std::string> analyses;
    std::string user;
    std::map<int, std::string> probes;
    std::map<std::int32_t, std::string> vectors;
};

// Adds one measurement per index, in the given order; indices may be -1 or unknown to the sources.
// The test is held by unique_ptr, so the returned reference survives further calls on the same
// run.
CTest& AddMeasureTest(Simulation& sim, AnalysisKind analysis, int kind, const std::string& name,
                      const std::vector<std::int32_t>& vectorIndices, const std::string& cursorScript = {})
{
    SimRun* run = sim.GetRun(static_cast<int>(analysis));
    run->tests.push_back(std::make_unique<CTest>());
    CTest& test = *run->tests.back();
    test.kind = kind;
    test.name = name;
    test.cursorScript.text = cursorScript;
    for (std::int32_t index : vectorIndices) {
        test.measurements.push_back(std::make_unique<CMeasure>());
        test.measurements.back()->vectorIndex = index;
        // The measurement points back to its test, whose address does not change when the run's
        // list grows.
        test.measurements.back()->test = &test;
    }
    return test;
}

std::string GoldenMeasureScript(const std::string& name)
{
    const std::vector<std::uint8_t> bytes =
        platform::readWholeFile(std::string(KORVALEN_TEST_DATA) + "/measure_script/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// The set-up of the golden scripts: a transient and an AC analysis, an
// operating point, user statements and the parts' probes.
TableMeasureSources GoldenSetup()
{
    TableMeasureSources s;
    // DC is absent on purpose of the skipping test below. The leading dot of a statement does not
    // reach the script: ".TRAN 10u 10m" is written there as "TRAN 10u 10m".
    s.analyses = {{"TRAN", ".TRAN 10u 10m\r\n"}, {"AC", ".AC DEC 10 10 1meg\r\n"}, {"OP", "*#op\r\n"}};
    s.user = "*#set temp=27\r\n";
    s.probes = {{3, "save v(in)\r\n"}};
    s.vectors = {{0, "v(out)"}, {1, "v(in)"}, {2, "i(v1)"}};
    return s;
}

TEST(FormatMeasureCall, AppliesTheFunctionToTheVector)
{
    struct Case {
        const char* function;
        const char* expected;
    };
    // The first "(-)" is the place of the vector; without one the vector is appended in
    // parentheses. "Mean(-" has no complete placeholder, so it gets the appended form. For the
    // cursor functions the final digit becomes the second argument, and the name is matched
    // without regard to case but written in one spelling.
    const Case cases[] = {
        {"Max", "Max(v(out))"},
        {"Max(mag(-))", "Max(mag(v(out)))"},
        {"Trise(db(-))", "Trise(db(v(out)))"},
        {"getCursorY1", "getCursorY(v(out),1)"},
        {"getCursorY0", "getCursorY(v(out),0)"},
        {"GETCURSORY0", "getCursorY(v(out),0)"},
        {"getCursorY1(ph(-))", "getCursorY(ph(v(out)),1)"},
        {"f(-)(-)", "f(v(out))(-)"}, // only the first dash
        {"Mean(-", "Mean(-(v(out))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMeasureCall(c.function, "v(out)"), c.expected) << c.function;
}

TEST(MeasureScript, NumbersTestsAcrossAnalysesAndSkipsRunsTheSetupLacks)
{
    Simulation sim;
    AddMeasureTest(sim, AnalysisKind::TRAN, 9, "Trise", {0, 1}, "homeCursors\r\n");
    AddMeasureTest(sim, AnalysisKind::TRAN, 6, "Max", {1, 2});
    AddMeasureTest(sim, AnalysisKind::DC, 6, "Max", {0});  // the set-up has no DC analysis
    AddMeasureTest(sim, AnalysisKind::All, 6, "Max", {0}); // a selector, never measured
    AddMeasureTest(sim, AnalysisKind::AC, 6, "Max(db(-))", {0});
    TableMeasureSources sources = GoldenSetup();
    const MeasureScript script = BuildMeasureScript(sim, sources);
    EXPECT_EQ(script.text, GoldenMeasureScript("tran_ac.txt"));
    // The DC and All tests are skipped as whole runs. That is not a left-out measurement, so
    // nothing is reported for them.
    EXPECT_TRUE(script.leftOut.empty());
    // Without a template request everything goes into `text`, and the optional parts stay unset.
    EXPECT_FALSE(script.simulationText || script.printText);
    EXPECT_TRUE(script.saveVectors.empty());
}

TEST(MeasureScript, OperatingPointListsNamesWithoutCursorScriptAndWrapsLongLines)
{
    Simulation sim;
    TableMeasureSources sources = GoldenSetup();
    std::vector<std::int32_t> indices;
    for (int i = 0; i < 9; ++i) {
        // Indices from 10 up avoid the three vectors of GoldenSetup. Nine names of 16 characters
        // each make about 150 characters, too long for one print line.
        sources.vectors[10 + i] = "v(node_number_" + std::to_string(i) + ")";
        indices.push_back(10 + i);
    }
    AddMeasureTest(sim, AnalysisKind::OP, 1, "OperatingPoint", indices, "setCursor 0 1m\r\n");
    // The index -1 is normal here: the test brings its own measurement script, so no vector is
    // looked up and nothing counts as left out.
    CTest& script = AddMeasureTest(sim, AnalysisKind::OP, 2, "Gain", {-1}, "setCursor 0 1m\r\n");
    script.measurementScript.text = "let gain = v(out)/v(in)\r\nprint gain";
    const MeasureScript made = BuildMeasureScript(sim, sources);
    EXPECT_EQ(made.text, GoldenMeasureScript("op_wrap.txt"));
    EXPECT_TRUE(made.leftOut.empty()) << "a script test's measurement has no vector of its own";
}

TEST(MeasureScript, AMeasurementWithoutItsVectorIsKeptReportedAndLeftOut)
{
    Simulation sim;
    TableMeasureSources sources;
    sources.analyses = {{"TRAN", ".TRAN 1u 1m\r\n"}};
    sources.vectors = {{0, "v(a)"}, {1, "v(b)"}};
    // Indices 5 and -1 have no name in the sources. They sit before and between valid ones, so the
    // positions reported below differ from the places in the print line.
    CTest& first = AddMeasureTest(sim, AnalysisKind::TRAN, 6, "Max", {5, 0, -1, 1});
    CTest& second = AddMeasureTest(sim, AnalysisKind::TRAN, 7, "Min", {7});
    const CMeasure* kept = first.measurements[0].get();

    const MeasureScript script = BuildMeasureScript(sim, sources);

    // The second test loses its only measurement and with it the print line, but keeps its heading
    // and its number.
    EXPECT_EQ(script.text, "TRAN 1u 1m\r\n"
                           "echo TRAN Analysis Measurements\r\necho\r\n"
                           "echo Test 1 Max\r\nprint  Max(v(a)) Max(v(b))\r\n"
                           "echo Test 2 Min\r\n");
    ASSERT_EQ(first.measurements.size(), 4u);
    // The measurement is the same object as before; building the script must not remove or replace
    // what the user set up.
    EXPECT_EQ(first.measurements[0].get(), kept);
    EXPECT_EQ(second.measurements.size(), 1u);
    ASSERT_EQ(script.leftOut.size(), 3u);
    EXPECT_EQ(script.leftOut[0].testNumber, 1);
    // Positions count from 0 in the record, while the description counts from 1: position 0 reads
    // "measurement 1".
    EXPECT_EQ(script.leftOut[0].measurePosition, 0);
    EXPECT_EQ(script.leftOut[0].vectorIndex, 5);
    EXPECT_EQ(script.leftOut[1].measurePosition, 2);
    EXPECT_EQ(script.leftOut[1].vectorIndex, -1);
    EXPECT_EQ(script.leftOut[2].testNumber, 2);
    EXPECT_EQ(script.leftOut[2].testName, "Min");
    EXPECT_EQ(DescribeLeftOut({script.leftOut[2]}),
              "Test 2 Min: measurement 1 (vector 7) has no vector and is not measured\r\n");
}

TEST(MeasureScript, NamesThatWouldBreakTheirLineAreLeftOutAndNamed)
{
    struct Case {
        const char* text;
        bool writable;
    };
    // Parentheses, commas, colons, equals signs and spaces occur in ordinary names and pass.
    // Refused are characters that would end the line or that the script's interpreter would treat
    // specially, such as a semicolon, a redirection or a quote.
    const Case cases[] = {
        {"Max(db(-))", true},  {"getCursorY1", true},   {"My gain, 2 = x", true}, {"v(out:x1)", true},
        {"Max; shell", false}, {"Max\r\nshell", false}, {"v(a) > f", false},      {"$home", false},
        {"a`b`", false},       {"\"q\"", false},        {"a{b}", false},          {"a\\b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WritableInMeasureScript(c.text), c.writable) << c.text;

    Simulation sim;
    TableMeasureSources sources;
    sources.analyses = {{"TRAN", ".TRAN 1u 1m\r\n"}};
    sources.vectors = {{0, "v(a)"}, {1, "v(b);shell"}};
    // Written as it stands, this name would end its echo line and start a second statement.
    CTest& refused = AddMeasureTest(sim, AnalysisKind::TRAN, 6, "Max\r\necho x > f", {0});
    AddMeasureTest(sim, AnalysisKind::TRAN, 7, "Min", {1, 0});
    const MeasureScript script = BuildMeasureScript(sim, sources);
    // A refused test name drops the whole test, yet its number stays used, so the next heading is
    // "Test 2". A refused vector name drops only its own measurement, and v(a) is still printed.
    EXPECT_EQ(script.text, "TRAN 1u 1m\r\n"
                           "echo TRAN Analysis Measurements\r\necho\r\n"
                           "echo Test 2 Min\r\nprint  Min(v(a))\r\n");
    EXPECT_EQ(refused.measurements.size(), 1u);
    ASSERT_EQ(script.leftOut.size(), 2u);
    EXPECT_EQ(script.leftOut[0].reason, LeftOutMeasure::Reason::TestNameRefused);
    EXPECT_EQ(script.leftOut[0].testNumber, 1);
    EXPECT_EQ(script.leftOut[1].reason, LeftOutMeasure::Reason::VectorNameRefused);
    // In the message the line end inside the name becomes two spaces, so each entry stays on one
    // line.
    EXPECT_EQ(DescribeLeftOut(script.leftOut),
              "Test 1 Max  echo x > f: the test's name cannot be written into the script; the test is not "
              "measured\r\n"
              "Test 2 Min: measurement 1 (vector 1)'s vector name cannot be written into the script and is not "
              "measured\r\n");
}

TEST(MeasureScript, TheTestLineHoldsAtMost64CharactersOfTheName)
{
    Simulation sim;
    TableMeasureSources sources;
    sources.analyses = {{"OP", "*#op\r\n"}};
    sources.vectors = {{0, "v(a)"}};
    const std::string name(100, 'n');
    AddMeasureTest(sim, AnalysisKind::OP, 1, name, {0});
    const MeasureScript script = BuildMeasureScript(sim, sources);
    EXPECT_NE(script.text.find("echo Test 1 " + std::string(64, 'n') + "\r\n"), std::string::npos) << script.text;
    // 65 characters in a row must not occur anywhere, which rules out the full name in other lines
    // too.
    EXPECT_EQ(script.text.find(std::string(65, 'n')), std::string::npos);
}

TEST(MeasureScript, ATemplateRunGetsTheTextsAndTheSaveListInsteadOfTheScript)
{
    struct Case {
        bool noPrint;
        const char* printText;
    };
    // With noPrint set, only the probe statement "save v(in)" disappears; the headings, the cursor
    // script and the print line remain.
    const Case cases[] = {
        {false, "save v(in)\r\necho TRAN Analysis Measurements\r\necho\r\necho Test 1 Trise\r\nhomeCursors\r\n"
                "print  Trise(v(out)) Trise(i(v1))\r\n"},
        {true, "echo TRAN Analysis Measurements\r\necho\r\necho Test 1 Trise\r\nhomeCursors\r\n"
               "print  Trise(v(out)) Trise(i(v1))\r\n"},
    };
    for (const Case& c : cases) {
        Simulation sim;
        // Of the four indices, 9 is unknown and 3 gets a name with a line end below. Both are left
        // out, and v(out) and i(v1) remain in their order.
        AddMeasureTest(sim, AnalysisKind::TRAN, 9, "Trise", {0, 9, 2, 3}, "homeCursors\r\n");
        TableMeasureSources sources = GoldenSetup();
        sources.vectors[3] = "v(x)\r\nshell";
        const MeasureScript script = BuildMeasureScript(sim, sources, {true, c.noPrint});
        // The plain script must stay empty, or a template run would contain the measurements
        // twice.
        EXPECT_EQ(script.text, "");
        EXPECT_EQ(script.simulationText.value_or("none"), "TRAN 10u 10m\r\n*#set temp=27\r\n");
        EXPECT_EQ(script.printText.value_or("none"), c.printText);
        EXPECT_EQ(script.saveVectors, (std::vector<std::string>{"v(out)", "i(v1)"}));
        EXPECT_EQ(script.leftOut.size(), 2u);

        CSpiceTemplate tmpl;
        ApplyMeasureScript(script, tmpl);
        EXPECT_EQ(tmpl.simulationText, *script.simulationText);
        EXPECT_EQ(tmpl.printText, c.printText);
        // The short form is in lower case and lacks both the probe statement and the cursor
        // script, so it is the same for both cases.
        EXPECT_EQ(tmpl.shortPrintText, "echo tran analysis measurements\r\necho\r\necho test 1 trise\r\n"
                                       "print  trise(v(out)) trise(i(v1))\r\n");
        EXPECT_EQ(tmpl.saveList, (std::vector<std::string>{"v(out)", "i(v1)"}));
    }
}

TEST(MeasureScriptInNetlist, TheControlBlockHoldsTheScriptAndAMissingVectorIsNamed)
{
    platform::ScopedRecordingMessages messages;
    CBrowserApp app;
    Drawing d{app};
    const std::string cir = testing::TempDir() + "measure_script_netlist.cir";
    // Removes the netlist of an earlier run, which could otherwise pass the checks if nothing were
    // written.
    std::remove(cir.c_str());
    d.fake->path = testing::TempDir() + "measure_script_netlist.drw";
    // The statement has no line end here; the script must supply one before its first echo.
    d.fake->analyses["TRAN"] = ".TRAN 10u 10m";
    AddPart(d, "V", "1", {"in", "0"});
    AddPart(d, "R", "1k", {"in", "out"});
    AddPart(d, "C", "1u", {"out", "0"});
    d.doc->useControlBlock = 1;
    Simulation sim;
    // A circuit of three parts has no vector 41. The netlist is still written and returns 1, with
    // the loss told in a message.
    CTest& test = AddMeasureTest(sim, AnalysisKind::TRAN, 9, "Trise", {41});

    ASSERT_EQ(d.doc->WriteNetlistFile(&sim, -1, 0), 1);
    const std::vector<std::uint8_t> bytes = platform::readWholeFile(cir);
    const std::string netlist(bytes.begin(), bytes.end());

    const std::size_t control = netlist.find(".control\r\n");
    const std::size_t script = netlist.find("TRAN 10u 10m\r\necho TRAN Analysis Measurements\r\necho\r\n"
                                            "echo Test 1 Trise\r\n");
    const std::size_t end = netlist.find(".endc\r\n");
    // The positions must be checked first: npos is the largest value and would let one of the
    // order comparisons pass by accident.
    ASSERT_NE(control, std::string::npos) << netlist;
    ASSERT_NE(script, std::string::npos) << netlist;
    ASSERT_NE(end, std::string::npos) << netlist;
    EXPECT_LT(control, script);
    EXPECT_LT(script, end);
    // The search starts at the script, so text before it does not matter.
    EXPECT_EQ(netlist.find("print", script), std::string::npos) << "no vector, no print line";
    EXPECT_EQ(test.measurements.size(), 1u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("Test 1 Trise: measurement 1 (vector 41) has no vector"), std::string::npos)
        << messages.shown[0].text;
}

TEST(MeasureScriptInNetlist, TheReaderLooksForNoValueOfAVectorTheScriptCouldNotName)
{
    CBrowserApp app;
    Drawing d{app};
    AddPart(d, "V", "1", {"in", "0"});
    // The semicolon makes the node's vector name unfit for the script. The reader must then give
    // no name for it either, or it would look in the listing for a value that was never printed.
    AddPart(d, "R", "1k", {"in", "a;b"});
    AddPart(d, "C", "1u", {"a;b", "0"});
    d.fake->analyses["TRAN"] = ".TRAN 1u 1m\r\n";
    d.doc->SelectConfig(0);
    const DocumentOutputNames names(*d.doc, 0);
    int plain = -1, refused = -1;
    for (int i = 0; i < 8; ++i) {
        const std::optional<std::string> name = names.VectorName(i);
        // An index without a name counts as refused only while it lies inside the vector list;
        // beyond the end a missing name is normal.
        if (name && platform::equalsNoCase(*name, "v(in)"))
            plain = i;
        else if (!name && d.doc->VectorListOf(0) && i < static_cast<int>(d.doc->VectorListOf(0)->references.size()))
            refused = i;
    }
    EXPECT_GE(plain, 0);
    EXPECT_GE(refused, 0) << "the node a;b has a vector the script cannot name";
    EXPECT_TRUE(names.AnalysisInSetup("TRAN"));
    EXPECT_FALSE(names.AnalysisInSetup("AC"));
    // The reader forms the call just as the script does, so the two spellings agree.
    EXPECT_EQ(names.MeasureCall("getCursorY1", "v(in)"), "getCursorY(v(in),1)");
}

TEST(MeasureScriptInNetlist, ATemplateRunCarriesTheMeasurementsInTheTemplatesPlaces)
{
    platform::ScopedRecordingMessages messages;
    CBrowserApp app;
    Drawing d{app};
    const std::string folder = testing::TempDir() + "measure_script_template";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    app.templateFolder = folder + "/";
    // The template decides the order in the netlist: the save list, then the analysis, then the
    // measurements. Its file is the template name "meas" with .scp in the template folder.
    std::ofstream(folder + "/meas.scp", std::ios::binary) << "#vector\r\n#simulation\r\n#mprint\r\n";
    d.fake->path = folder + "/rc.drw";
    d.fake->analyses["TRAN"] = ".TRAN 10u 10m\r\n";
    AddPart(d, "V", "1", {"in", "0"});
    AddPart(d, "R", "1k", {"in", "out"});
    AddPart(d, "C", "1u", {"out", "0"});
    d.doc->useControlBlock = 1;
    d.doc->runMode = 4;
    d.doc->simulationTemplateName = "meas";
    d.doc->SelectConfig(0);
    int out = -1;
    const DocumentOutputNames names(*d.doc, 0);
    // Stops at the first match. A position without a name compares as an empty string and is
    // passed over.
    for (int i = 0; i < 8 && out < 0; ++i)
        if (platform::equalsNoCase(names.VectorName(i).value_or(""), "v(out)"))
            out = i;
    ASSERT_GE(out, 0);
    Simulation sim;
    AddMeasureTest(sim, AnalysisKind::TRAN, 9, "Trise", {out});

    const std::string netlist = d.doc->BuildNetlist(0, {}, 0, &sim, false);

    const std::size_t save = netlist.find("save v(out)");
    const std::size_t analysis = netlist.find("\r\nTRAN 10u 10m\r\n");
    // The print line has V(out) while the save line has v(out), so the lookup above ignores case.
    const std::size_t print = netlist.find("echo TRAN Analysis Measurements\r\necho\r\necho Test 1 Trise\r\n"
                                           "print  Trise(V(out))\r\n");
    ASSERT_NE(save, std::string::npos) << netlist;
    ASSERT_NE(analysis, std::string::npos) << netlist;
    ASSERT_NE(print, std::string::npos) << netlist;
    EXPECT_LT(save, analysis);
    EXPECT_LT(analysis, print);
    // The first and last occurrence coincide only if the heading appears once, so the script was
    // not also added outside the template's places.
    EXPECT_EQ(netlist.find("echo Test 1"), netlist.rfind("echo Test 1")) << "the script is written once\n" << netlist;
    EXPECT_LT(print, netlist.find(".endc\r\n"));
}

} // namespace
