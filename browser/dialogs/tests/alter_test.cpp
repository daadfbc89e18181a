// The Alter dialog's rules against a scripted session and viewer: value
// series and numbers read from a table, the commands each run sends, the
// refusals that send nothing, the restore of "Done", and the window
// offscreen over the same stubs.
#include "browser/dialogs/alter.h"
#include "browser/dialogs/ui/alter_dialog.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/spice_number.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace browser;

namespace {

// What the scripted programs were asked, in order, shared by the session
// objects the link hands out.
struct AlterScript {
    std::vector<std::string> commands;          // every SendCommand
    std::vector<std::string> executed;          // every Execute
    std::vector<std::string> plotted;           // every viewer Plot
    std::vector<int> analysisTypes;             // every SetAnalysisType
    // The key is the text after "print ", such as "@r1[resistance]". A target without an entry
    // answers with empty output, which is how the tests make a subject without data.
    std::map<std::string, std::string> printed; // "print <target>" -> output
    std::set<std::string> plots{"tran", "op"};  // what "setplot" finds
    // The byte 4 after a name marks the scale, and a byte 1 would mark a complex vector. The names
    // are deliberately unsorted: the model lists v(in) before v(out), so v(out) is row 1 of the Y
    // list.
    std::string vectors = "time\x04\nv(out)\nv(in)\n";
    std::string runReply;   // messages of an alter-and-run command
    std::string abortValue; // a run whose command holds this answers "abort"
    // Replies to the latest SendCommand alone; each new command clears both before it is answered.
    std::string lastOutput, lastErrors;
};

// Counts the runs so far. The overload further down takes the whole script and returns the
// commands themselves.
std::size_t RunCommands(const std::vector<std::string>& commands)
{
    std::size_t runs = 0;
    for (const std::string& c : commands)
        runs += c.find("run start") != std::string::npos ? 1 : 0;
    return runs;
}

// Keeps no state of its own. Everything lives in the AlterScript, so a session object handed out
// later carries on with the same plots, replies and run count.
class ScriptedAlterSession : public AlterSession {
public:
    explicit ScriptedAlterSession(AlterScript& s) : s_(s) {}
    void SendCommand(const std::string& command) override
    {
        // Recorded before it is answered, so CurrentPlot already counts this run when the model
        // asks for the plot it produced.
        s_.commands.push_back(command);
        s_.lastOutput.clear();
        s_.lastErrors.clear();
        if (command.rfind("print ", 0) == 0) {
            auto it = s_.printed.find(command.substr(6));
            s_.lastOutput = it == s_.printed.end() ? std::string() : it->second;
        } else if (command.rfind("setplot ", 0) == 0 && command.find('\r') == std::string::npos) {
            // Only a bare "setplot" gets here. A run command also begins with "setplot tran", but
            // it contains carriage returns and so falls through to the "run start" branch.
            if (!s_.plots.count(command.substr(8)))
                s_.lastErrors = "Error: no such plot";
        } else if (command.find("run start") != std::string::npos) {
            // The empty abortValue has to be tested first, because an empty string is found in
            // every command and each run would then count as aborted. An abort takes the place of
            // runReply.
            s_.lastErrors = !s_.abortValue.empty() && command.find(s_.abortValue) != std::string::npos
                                ? "simulation aborted"
                                : s_.runReply;
        }
    }
    std::string OutputText() override { return s_.lastOutput; }
    std::string ErrorText() override { return s_.lastErrors; }
    std::string Vectors() override { return s_.vectors; }
    // Imitates a simulator that opens a new plot for each run: "tran1" before the first, "tran2"
    // after it, "tran4" after the third. The expected plot commands rely on these numbers.
    std::string CurrentPlot() override { return "tran" + std::to_string(1 + RunCommands(s_.commands)); }
    void Execute(const std::string& command) override { s_.executed.push_back(command); }

private:
    AlterScript& s_;
};

class ScriptedAlterViewer : public AlterViewer {
public:
    explicit ScriptedAlterViewer(AlterScript& s) : s_(s) {}
    void SetAnalysisType(int type) override { s_.analysisTypes.push_back(type); }
    void Plot(const std::string& commands) override { s_.plotted.push_back(commands); }
    // Goes into the same list as the plot commands, so that a test can check that the reload comes
    // before the plot of each value.
    void Reload() override { s_.plotted.push_back("(reload)"); }

private:
    AlterScript& s_;
};

// The three switches are read at each call, so a test can end the session or the viewer after the
// model has been opened and see how the next Run reacts.
class ScriptedAlterLink : public AlterLink {
public:
    explicit ScriptedAlterLink(AlterScript& s) : s_(s) {}
    bool sessionRuns = true;
    bool viewerRuns = true;
    bool viewerAdvised = true;
    std::unique_ptr<AlterSession> Session() override
    {
        return sessionRuns ? std::make_unique<ScriptedAlterSession>(s_) : nullptr;
    }
    bool ViewerRuns() override { return viewerRuns; }
    bool ViewerAdvised() override { return viewerAdvised; }
    std::unique_ptr<AlterViewer> CreateViewer() override { return std::make_unique<ScriptedAlterViewer>(s_); }
    // Returns at once, so the tests do not spend time in the pauses the model asks for.
    void Pause(int) override {}

private:
    AlterScript& s_;
};

// Gathers both kinds of box, the plain ones first and then the custom ones. The result does not
// give the order between the two kinds.
std::vector<std::string> MessageTexts(const platform::RecordingMessageService& m)
{
    std::vector<std::string> texts;
    for (const auto& shown : m.shown)
        texts.push_back(shown.text);
    for (const auto& box : m.custom_shown)
        texts.push_back(box.text);
    return texts;
}

// The commands that altered and ran.
std::vector<std::string> RunCommands(const AlterScript& s)
{
    std::vector<std::string> runs;
    for (const std::string& c : s.commands)
        if (c.find("run start") != std::string::npos)
            runs.push_back(c);
    return runs;
}

// Shared stubs for the model and window tests. Tests that need other printed values or plots build
// their AlterModel directly, because OpenOn writes its three values into the script each time.
class AlterRuns : public ::testing::Test {
protected:
    // An opened model on R1 = 1k in a transient, with v(out) against the
    // scale on the plot list.
    std::unique_ptr<AlterModel> OpenOn(const std::string& name)
    {
        script.printed["@r1[resistance]"] = "@r1[resistance] = 1.000000e+03";
        script.printed["@c1[capacitance]"] = "@c1[capacitance] = 1.000000e-06";
        script.printed["$temp"] = "$temp = 27";
        auto model = std::make_unique<AlterModel>(link, name);
        // EXPECT is used since an ASSERT macro returns without a value and cannot be used in a
        // function that returns the model.
        EXPECT_EQ(model->Open(), AlterOpening::Ready);
        // Row 1 of the Y list is v(out), because the list is sorted, and row 0 of the X list is
        // the default scale.
        EXPECT_TRUE(model->AddPlot(1, 0, AlterOperation::Mag, AlterOperation::Mag)); // v(out), default
        // Drops the commands of the opening, so a test sees only what its own Run or Done sends.
        script.commands.clear();
        return model;
    }
    // Leaves the mode untouched and so relies on the list mode being the default of
    // AlterSeriesInput.
    static AlterSeriesInput List(const std::string& text)
    {
        AlterSeriesInput input;
        input.list = text;
        return input;
    }

    platform::ScopedRecordingMessages messages;
    // Must stay above `link`, which is initialised with a reference to it; members are built in
    // the order of declaration.
    AlterScript script;
    ScriptedAlterLink link{script};
};

// ---- series and numbers ----------------------------------------------------------------------

TEST(AlterSeriesTable, ValuesOfEachModeAndTheInputsRefused)
{
    using M = AlterSweepMode;
    // A sweep goes on until it reaches or passes the stop: 1 to 2 by 0.3 gives 1.9 and then 2.2,
    // and 1 to 500 by decades ends at 1000. The direction comes from start and stop, so the step's
    // sign has no effect. A step of 1f would need about 1e15 values and meets the limit of 1000.
    const struct {
        M mode;
        const char *list, *start, *stop, *step;
        // List entries keep the text as typed, while sweep values are written with three decimals
        // and an exponent.
        std::vector<std::string> values;
        // Part of the expected message; an empty string means that the series must be accepted.
        const char* refusal;
    } cases[] = {
        {M::List, "1k, 2k;3k", "", "", "", {"1k", "2k", "3k"}, ""},
        {M::List, " \r\n1k\t\t-2.5 ,;\n", "", "", "", {"1k", "-2.5"}, ""},
        {M::List, " , ;\n", "", "", "", {}, "Please enter at least one value to alter."},
        {M::Linear, "", "1", "2", "0.3", {"1.000e+00", "1.300e+00", "1.600e+00", "1.900e+00", "2.200e+00"}, ""},
        {M::Linear, "", "1", "2", "-0.3", {"1.000e+00", "1.300e+00", "1.600e+00", "1.900e+00", "2.200e+00"}, ""},
        {M::Linear, "", "2", "1", "0.3", {"2.000e+00", "1.700e+00", "1.400e+00", "1.100e+00", "8.000e-01"}, ""},
        // Steps that add up inexactly still end at stop, not one step past.
        {M::Linear,
         "",
         "0",
         "1",
         "0.1",
         {"0.000e+00", "1.000e-01", "2.000e-01", "3.000e-01", "4.000e-01", "5.000e-01", "6.000e-01", "7.000e-01",
          "8.000e-01", "9.000e-01", "1.000e+00"},
         ""},
        {M::Linear, "", "1k", "1k", "1", {"1.000e+03"}, ""},
        {M::Linear, "", "1", "2", "0", {}, "The alter step cannot be 0."},
        {M::Linear, "", "1", "2", "1f", {}, "The sweep gives more than 1000 values."},
        {M::Linear, "", "1", "2", "1e-300", {}, "The sweep gives more than 1000 values."},
        {M::Logarithmic, "", "1", "1000", "", {"1.000e+00", "1.000e+01", "1.000e+02", "1.000e+03"}, ""},
        {M::Logarithmic, "", "1", "500", "", {"1.000e+00", "1.000e+01", "1.000e+02", "1.000e+03"}, ""},
        {M::Logarithmic, "", "1k", "1", "", {"1.000e+03", "1.000e+02", "1.000e+01", "1.000e+00"}, ""},
        {M::Logarithmic, "", "5", "5", "", {"5.000e+00"}, ""},
        {M::Logarithmic, "", "0", "100", "", {}, "logarithmic sweep must be greater than 0"},
        {M::Logarithmic, "", "-1", "100", "", {}, "logarithmic sweep must be greater than 0"},
        {M::Logarithmic, "", "10", "0", "", {}, "logarithmic sweep must be greater than 0"},
        {M::None, "1k", "", "", "", {}, "Unknown alter mode."},
    };
    for (const auto& c : cases) {
        // The braces fill AlterSeriesInput in its declared order: mode, list, start, stop, step.
        const AlterSeries series = BuildAlterSeries({c.mode, c.list, c.start, c.stop, c.step});
        const std::string label = std::string(c.list) + "|" + c.start + "|" + c.stop + "|" + c.step;
        EXPECT_EQ(series.values, c.values) << label;
        if (*c.refusal)
            EXPECT_NE(series.refusal.find(c.refusal), std::string::npos) << label << ": " << series.refusal;
        else
            EXPECT_EQ(series.refusal, "") << label;
    }
}

TEST(AlterNumbers, ParsedValuesSentValuesTagsAndVectorNames)
{
    // "meg" in either case is 1e6 but a lone "m" is 1e-3. Letters after the scale letter are
    // ignored (10kohm is 1e4), an unknown letter scales by one (2x is 2), and a letter after an
    // exponent is ignored too (1e-3k stays 1e-3).
    const struct {
        const char* text;
        double value;
    } parsed[] = {{"1meg", 1e6}, {"1MEG", 1e6},   {"1m", 1e-3},   {"2.2u", 2.2e-6}, {"1e3", 1000},
                  {"3G", 3e9},   {"", 0},         {"-2n", -2e-9}, {"10kohm", 1e4},  {"4t", 4e12},
                  {"2x", 2},     {"1e-3k", 1e-3}, {"1.5E2", 150}, {"7f", 7e-15},    {"3p", 3e-12}};
    for (const auto& p : parsed)
        EXPECT_DOUBLE_EQ(AlterParseValue(p.text), p.value) << p.text;

    // The sent form reads back as the typed value, also far outside the
    // scale letters' range, where it keeps its exponent.
    for (const char* typed : {"1k", "2.2u", "1e12", "5e15", "1e-16", "-3e-18", "1.000e+00", "0"}) {
        const std::string sent = AlterSendValue(typed);
        double back = 0, expected = 0;
        ASSERT_EQ(ParseSpiceValue(sent, back), 1) << typed << " sent as " << sent;
        ParseSpiceValue(typed, expected);
        // The sent form keeps four significant digits, hence the tolerance of one part in a
        // thousand. For "0" the tolerance is itself 0, so zero must come back exactly.
        EXPECT_NEAR(back, expected, std::fabs(expected) * 1e-3) << typed << " sent as " << sent;
    }
    EXPECT_EQ(AlterSendValue("1k"), "1.000k");
    // Text that is no number yields an empty string and not "0", which keeps a typing error apart
    // from a real zero.
    EXPECT_EQ(AlterSendValue("abc"), "");
    EXPECT_EQ(AlterSendValue(""), "");

    // Tags become part of vector names, so a minus turns into "n" and the point into "p". The last
    // case pins that only the first point is replaced: 1.0e-1.5 keeps its second one.
    EXPECT_EQ(AlterValueTag("-1.5"), "n1p5");
    EXPECT_EQ(AlterValueTag("1.000k"), "1p000k");
    EXPECT_EQ(AlterValueTag("1.0e-1.5"), "1p0en1.5");

    // The operation moves behind the first letter of the inner vector, so db(v(2)) becomes vdb(2),
    // and "phase" is shortened to "ph". Matching is by lower case: DB(v(2)) is taken as a plain
    // name and just gets the suffix.
    const struct {
        const char *expression, *name;
    } names[] = {{"db(v(2))", "vdb(2)_r1_1p5k"},        {"ph(v(out))", "vph(out)_r1_1p5k"},
                 {"phase(v(out))", "vph(out)_r1_1p5k"}, {"mag(i(v1))", "imag(v1)_r1_1p5k"},
                 {"real(x)", "xreal_r1_1p5k"},          {"v(out)", "v(out)_r1_1p5k"},
                 {"DB(v(2))", "DB(v(2))_r1_1p5k"},      {"", ""}};
    for (const auto& n : names)
        EXPECT_EQ(BuildAlterVectorName(n.expression, "r1", "1p5k"), n.name) << n.expression;
}

TEST(AlterSubjects, ParameterTargetAndZeroRuleByFirstLetter)
{
    // The first letter selects the parameter, and R, C and L are the ones that refuse zero. "Temp"
    // gets the parameter of the letter T, like T1, but its target is the session variable $temp
    // and not a device.
    const struct {
        const char *name, *param, *target;
        bool zeroForbidden;
    } cases[] = {
        {"R1", "resistance", "@r1[resistance]", true},
        {"C2", "capacitance", "@c2[capacitance]", true},
        {"L3", "inductance", "@l3[inductance]", true},
        {"E1", "gain", "@e1[gain]", false},
        {"H1", "gain", "@h1[gain]", false},
        {"V1", "dc", "@v1[dc]", false},
        {"I2", "dc", "@i2[dc]", false},
        {"T1", "z0", "@t1[z0]", false},
        {"U1", "l", "@u1[l]", false},
        {"Q1", "temp", "@q1[temp]", false},
        {"Temp", "z0", "$temp", false},
    };
    for (const auto& c : cases) {
        const AlterSubject s = MakeAlterSubject(c.name);
        EXPECT_EQ(s.alterParam, c.param) << c.name;
        EXPECT_EQ(s.alterTarget, c.target) << c.name;
        EXPECT_EQ(s.zeroForbidden, c.zeroForbidden) << c.name;
    }
    EXPECT_EQ(AlterCaption(MakeAlterSubject("R1")), "Alter for R1 resistance");
    EXPECT_EQ(AlterCaption(MakeAlterSubject("Temp")), "Alter for Circuit Temperature");
}

TEST(AlterVectors, ScaleApartFlagsKeptNaturalOrderAndOperationsOnlyInAc)
{
    // Natural order puts v(2) before v(10), where plain text order would reverse them. Of the five
    // names besides the scale four remain: "frequency" is left out, otherwise it would sort ahead
    // of v(2). The empty line adds nothing.
    const AlterVectorList list = ParseAlterVectorList("v(10)\nfrequency\nv(2)\x01\nV(in)\nscalex\x04\n\nv(out)\x01");
    EXPECT_EQ(list.scale, "scalex");
    ASSERT_EQ(list.vectors.size(), 4u);
    EXPECT_EQ(list.vectors[0].name, "v(2)");
    EXPECT_EQ(list.vectors[0].flags, kAlterVectorComplex);
    EXPECT_EQ(list.vectors[1].name, "v(10)");
    EXPECT_EQ(list.vectors[3].name, "v(out)");
    EXPECT_EQ(list.vectors[3].flags, kAlterVectorComplex);

    // In an ac analysis the operation wraps the vector, but the default scale entry and a name
    // such as DB_out pass unchanged. In tran the operation is ignored, so DB on v(out) leaves
    // v(out).
    EXPECT_EQ(AlterPlotText("v(out)", "ac", AlterOperation::Mag), "mag(v(out))");
    EXPECT_EQ(AlterPlotText("v(out)", "ac", AlterOperation::DB), "db(v(out))");
    EXPECT_EQ(AlterPlotText("v(out)", "ac", AlterOperation::Phase), "ph(v(out))");
    EXPECT_EQ(AlterPlotText("default - frequency", "ac", AlterOperation::Mag), "default - frequency");
    EXPECT_EQ(AlterPlotText("DB_out", "ac", AlterOperation::Mag), "DB_out");
    EXPECT_EQ(AlterPlotText("v(out)", "tran", AlterOperation::DB), "v(out)");
}

// ---- the dialog's work against the scripted session ------------------------------------------

TEST_F(AlterRuns, OpeningReadsTheValueOffersTheAnalysesInTheirOrderAndFillsTheLists)
{
    script.plots = {"ac", "tran", "op"};
    // The blanks and the line end around the reply check that the value is trimmed to "4.7k".
    script.printed["@r1[resistance]"] = " @r1[resistance] = 4.7k \n";
    AlterModel model(link, "R1");
    ASSERT_EQ(model.Open(), AlterOpening::Ready);
    EXPECT_EQ(model.initialValue(), "4.7k");
    // Three plots exist but two analyses are offered, as "op" is probed and not listed. The order
    // offered, tran before ac, differs from the order of probing.
    ASSERT_EQ(model.analyses().size(), 2u);
    EXPECT_EQ(model.analyses()[0].name, "tran");
    EXPECT_EQ(model.analyses()[1].name, "ac");
    EXPECT_EQ(model.analysisType(), 0);
    // The four analyses are probed by selecting each one, which leaves the session on the last.
    // The closing "setplot tran" therefore has to select the first offered analysis again.
    EXPECT_EQ(script.commands, (std::vector<std::string>{"print @r1[resistance]", "setplot ac", "setplot dc",
                                                         "setplot tran", "setplot op", "setplot tran"}));
    EXPECT_EQ(model.YItems(), (std::vector<std::string>{"v(in)", "v(out)"}));
    EXPECT_EQ(model.XItems(), (std::vector<std::string>{"default - time", "v(in)", "v(out)"}));

    // The argument is the position in analyses(), where 1 is ac here.
    model.ChooseAnalysis(1);
    EXPECT_EQ(script.commands.back(), "setplot ac");
    EXPECT_EQ(model.analysisType(), 1);
}

TEST_F(AlterRuns, OpeningWithoutValueWithoutSessionOrWithoutAnalyses)
{
    AlterModel unknown(link, "R9");
    EXPECT_EQ(unknown.Open(), AlterOpening::NoData);

    link.sessionRuns = false;
    AlterModel gone(link, "R1");
    EXPECT_EQ(gone.Open(), AlterOpening::NoData);
    link.sessionRuns = true;

    // The temperature is set once when the session knows none.
    AlterModel temperature(link, "Temp");
    EXPECT_EQ(temperature.Open(), AlterOpening::NoData);
    // The opening without a session adds no command between the two subjects. The stub does not
    // learn from "set temp=25", so the second print is empty as well and the model gives up
    // instead of trying again.
    EXPECT_EQ(script.commands,
              (std::vector<std::string>{"print @r9[resistance]", "print $temp", "set temp=25", "print $temp"}));

    script.plots = {"op"};
    // The value has to be readable here, or the opening would end with NoData before it looked for
    // analyses.
    script.printed["@r1[resistance]"] = "@r1[resistance] = 1k";
    AlterModel onlyOp(link, "R1");
    EXPECT_EQ(onlyOp.Open(), AlterOpening::NoAnalyses);
    // A single message after four openings shows that the NoData cases above told the user
    // nothing.
    EXPECT_EQ(MessageTexts(messages), std::vector<std::string>{"No Spice Analyses for Alter to probe"});
}

TEST_F(AlterRuns, AListOfThreeValuesSendsOneCommandEachAndPlotsEachValue)
{
    auto model = OpenOn("R1");
    model->Run(List("1k, 2k;3k"));
    // Each value is one command whose steps are separated by carriage returns: select the plot,
    // alter, run, then copy the result to a vector named after the value. The typed 1k is sent as
    // 1.000k, and its tag is 1p000k.
    EXPECT_EQ(script.commands,
              (std::vector<std::string>{
                  "setplot tran\ralter @r1[resistance] = 1.000k\rrun start\rlet v(out)_r1_1p000k = v(out)\r\n",
                  "setplot tran\ralter @r1[resistance] = 2.000k\rrun start\rlet v(out)_r1_2p000k = v(out)\r\n",
                  "setplot tran\ralter @r1[resistance] = 3.000k\rrun start\rlet v(out)_r1_3p000k = v(out)\r\n"}));
    EXPECT_EQ(script.analysisTypes, std::vector<int>{0});
    // Each value is plotted from the plot of its own run, tran2 to tran4, after a reload. The
    // analysis type, in contrast, is set once for the whole series.
    EXPECT_EQ(script.plotted,
              (std::vector<std::string>{"(reload)", "plot tran2.v(out)_r1_1p000k\r\n", "autoscale link\r\n", "(reload)",
                                        "plot tran3.v(out)_r1_2p000k\r\n", "autoscale link\r\n", "(reload)",
                                        "plot tran4.v(out)_r1_3p000k\r\n", "autoscale link\r\n"}));
    EXPECT_EQ(model->lastValue(), "3.000k");
    EXPECT_TRUE(MessageTexts(messages).empty());

    // Done: restore, then the derived vectors go.
    messages.answer(platform::id::Yes);
    script.commands.clear();
    model->Done();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Restore?");
    // The restore sends the value exactly as it was read on opening, 1.000000e+03, and not the
    // shortened sent form. The vectors are removed in the order in which they were made.
    EXPECT_EQ(script.commands,
              (std::vector<std::string>{"alter @r1[resistance] = 1.000000e+03\rrun start", "unlet v(out)_r1_1p000k",
                                        "unlet v(out)_r1_2p000k", "unlet v(out)_r1_3p000k"}));
}

TEST_F(AlterRuns, BothCellsOfARowAreDerivedAndAnAbortedValueIsNotPlotted)
{
    auto model = OpenOn("R1");
    // Y row 0 is v(in) and X row 2 is v(out), as the X list has the default scale in front of the
    // two vectors.
    ASSERT_TRUE(model->AddPlot(0, 2, AlterOperation::Mag, AlterOperation::Mag)); // v(in) against v(out)
    // Compared with the command as sent, so it has to be "2.000k" and not the typed "2k".
    script.abortValue = "2.000k";
    script.runReply = "warning: slow\r\n";
    model->Run(List("1k 2k"));
    ASSERT_EQ(RunCommands(script).size(), 2u);
    // The copies are made cell by cell through the plot list, so v(out), used in both rows, is
    // derived twice under the same name.
    EXPECT_NE(RunCommands(script)[0].find("let v(out)_r1_1p000k = v(out)\r\nlet v(in)_r1_1p000k = v(in)\r\nlet "
                                          "v(out)_r1_1p000k = v(out)\r\n"),
              std::string::npos)
        << RunCommands(script)[0];
    // Only the first value is plotted: the second's reply said "abort".
    EXPECT_EQ(script.plotted,
              (std::vector<std::string>{
                  "(reload)", "plot tran2.v(out)_r1_1p000k\r\nplot tran2.v(in)_r1_1p000k tran2.v(out)_r1_1p000k\r\n",
                  "autoscale link\r\n"}));
    // The replies come together in one box, trailing line ends gone.
    ASSERT_EQ(messages.custom_shown.size(), 1u);
    EXPECT_EQ(messages.custom_shown[0].caption, "Spice Messages");
    EXPECT_EQ(messages.custom_shown[0].text, "warning: slow\r\nsimulation aborted");
}

TEST_F(AlterRuns, ValuesOutsideTheScaleRangeAreSentAsTheyAreNotAsZero)
{
    auto model = OpenOn("C1");
    model->Run(List("1e-16 1e12"));
    const std::vector<std::string> runs = RunCommands(script);
    ASSERT_EQ(runs.size(), 2u) << testing::PrintToString(MessageTexts(messages));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The prefix is cut off and the text up to the next carriage return is the value sent. A
        // fixed-point format would turn 1e-16 into zero, which a capacitor is not allowed to have.
        const std::string prefix = "setplot tran\ralter @c1[capacitance] = ";
        ASSERT_EQ(runs[i].rfind(prefix, 0), 0u) << runs[i];
        const std::string value = runs[i].substr(prefix.size(), runs[i].find('\r', prefix.size()) - prefix.size());
        double sent = 0;
        ASSERT_EQ(ParseSpiceValue(value, sent), 1) << value;
        // Both tolerances are a thousandth of the value. An absolute one common to both would
        // either accept zero for 1e-16 or be too strict for 1e12.
        EXPECT_NEAR(sent, i == 0 ? 1e-16 : 1e12, i == 0 ? 1e-19 : 1e9) << value;
    }
}

TEST_F(AlterRuns, RefusalsSendNothing)
{
    using M = AlterSweepMode;
    // The whole series is checked before the first command goes out: in "1k 0 2k" the 1k is valid,
    // but it is not sent either. Iterations are counted from 1, so the zero there is number 2, and
    // "0.0" counts as zero too.
    const struct {
        const char* name;
        AlterSeriesInput input;
        bool emptyPlotList;
        const char* message;
    } cases[] = {
        {"R1", {M::List, "1k", "", "", ""}, true, "Please select at least one waveform to plot."},
        {"R1", {M::List, "", "", "", ""}, false, "Please enter at least one value to alter."},
        {"R1", {M::Linear, "", "1", "", "1"}, false, "Please enter start, stop and step values."},
        {"R1", {M::Logarithmic, "", "1", "", ""}, false, "Please enter start and stop values."},
        {"R1", {M::None, "1k", "", "", ""}, false, "Please check one of the sweep modes."},
        {"R1", {M::Logarithmic, "", "0", "1k", ""}, false, "logarithmic sweep must be greater than 0"},
        {"R1", {M::Linear, "", "1", "2", "1e-12"}, false, "more than 1000 values"},
        {"R1", {M::List, "1k 0 2k", "", "", ""}, false, "Iteration number 2 would have a input value of 0."},
        {"C1", {M::List, "1u 0.0", "", "", ""}, false, "Iteration number 2 would have a input value of 0."},
        {"R1", {M::List, "1k abc", "", "", ""}, false, "Iteration number 2 has the value \"abc\""},
    };
    for (const auto& c : cases) {
        auto model = OpenOn(c.name);
        if (c.emptyPlotList)
            model->ClearPlots();
        // Clears the boxes of earlier cases, because exactly one message is expected for this one.
        messages.clear();
        model->Run(c.input);
        EXPECT_TRUE(script.commands.empty()) << c.message << ": " << testing::PrintToString(script.commands);
        const std::vector<std::string> texts = MessageTexts(messages);
        ASSERT_EQ(texts.size(), 1u) << c.message;
        EXPECT_NE(texts[0].find(c.message), std::string::npos) << texts[0];
        // Nothing was sent: Done asks nothing.
        messages.clear();
        // A refused Run must not count as an alteration, or Done would offer to restore a value
        // that had not been changed.
        model->Done();
        EXPECT_TRUE(messages.shown.empty()) << c.message;
    }
}

TEST_F(AlterRuns, TheTemperatureTakesZeroAndIsRestoredWithTheCommandOfItsRuns)
{
    auto model = OpenOn("Temp");
    model->Run(List("0 50"));
    // The temperature is changed with "set temp" in place of "alter", and the "$" appears only
    // when it is printed. Four significant digits turn 50 into 50.00 and its tag into 50p00.
    EXPECT_EQ(
        RunCommands(script),
        (std::vector<std::string>{"setplot tran\rset temp = 0\rrun start\rlet v(out)_temp_0 = v(out)\r\n",
                                  "setplot tran\rset temp = 50.00\rrun start\rlet v(out)_temp_50p00 = v(out)\r\n"}));
    messages.answer(platform::id::Yes);
    script.commands.clear();
    model->Done();
    ASSERT_FALSE(script.commands.empty());
    // Only the first command is compared, since the removal of the derived vectors follows it.
    EXPECT_EQ(script.commands[0], "set temp = 27\rrun start");
}

TEST_F(AlterRuns, DoneAnsweredNoRestoresNothingAndWithoutRunsAsksNothing)
{
    auto unused = OpenOn("R1");
    unused->Done();
    EXPECT_TRUE(messages.shown.empty());

    auto model = OpenOn("R1");
    model->Run(List("2k"));
    script.commands.clear();
    messages.answer(platform::id::No);
    model->Done();
    EXPECT_EQ(messages.shown.size(), 1u);
    // Answering No also skips the "unlet" commands, so the derived vectors stay in the session.
    EXPECT_TRUE(script.commands.empty());
}

TEST_F(AlterRuns, WithoutViewerOrSessionTheRunSaysSoOrOnlySelectsThePlot)
{
    auto model = OpenOn("R1");
    link.viewerRuns = false;
    model->Run(List("2k"));
    // The viewer does not run but is still advised, so the plot is merely selected, through
    // Execute. No message appears either, which the count of one after the next Run confirms.
    EXPECT_EQ(script.executed, std::vector<std::string>{"setplot tran\r"});
    EXPECT_TRUE(RunCommands(script).empty());

    link.viewerAdvised = false;
    model->Run(List("2k"));
    ASSERT_EQ(MessageTexts(messages).size(), 1u);
    EXPECT_EQ(MessageTexts(messages)[0].rfind("Plotvane is not running. ", 0), 0u);

    // The viewer is still absent at this point, so the message checked below also shows that a
    // lost session is reported ahead of a lost viewer.
    link.sessionRuns = false;
    messages.clear();
    model->Run(List("2k"));
    ASSERT_EQ(MessageTexts(messages).size(), 1u);
    EXPECT_EQ(MessageTexts(messages)[0].rfind("Simtrel is no longer running. ", 0), 0u);
    EXPECT_TRUE(RunCommands(script).empty());
}

TEST_F(AlterRuns, PlotListRefusesDuplicatesAndEmptySelections)
{
    auto model = OpenOn("R1"); // v(out) against the scale is listed
    messages.clear();
    EXPECT_FALSE(model->AddPlot(1, 0, AlterOperation::Mag, AlterOperation::Mag));
    // The same Y vector against another X is a different plot; a duplicate needs both to match.
    EXPECT_TRUE(model->AddPlot(1, 1, AlterOperation::Mag, AlterOperation::Mag)); // against v(in)
    EXPECT_FALSE(model->AddPlot(1, 1, AlterOperation::Mag, AlterOperation::Mag));
    // -1 is the row of a list without a selection.
    EXPECT_FALSE(model->AddPlot(-1, 0, AlterOperation::Mag, AlterOperation::Mag));
    EXPECT_EQ(MessageTexts(messages),
              (std::vector<std::string>{"The selected plot is already present in the display list.",
                                        "The selected plot is already present in the display list.",
                                        "Please select a plot from both the Y and X list before selecting the Add "
                                        "button."}));
    ASSERT_EQ(model->plots().size(), 2u);
    // The default scale is stored as an empty X and not as the text "default - time" shown in the
    // list.
    EXPECT_EQ(model->plots()[0].x, "");
    EXPECT_EQ(model->plots()[1].x, "v(in)");
    EXPECT_FALSE(model->RemovePlot(-1));
    // The remaining plot moves up to position 0, so positions kept from before a removal no longer
    // hold.
    EXPECT_TRUE(model->RemovePlot(0));
    EXPECT_EQ(model->plots()[0].x, "v(in)");
}

// ---- the window ----------------------------------------------------------------------------

TEST_F(AlterRuns, TheWindowShowsTheModelAndRunsItsList)
{
    script.printed["@r1[resistance]"] = "@r1[resistance] = 1.000000e+03";
    script.vectors = "time\x04\nv(out)\nv(in)\x01\n";
    AlterModel model(link, "R1");
    // Building the window opens the model, so there is no separate Open here. The model is
    // declared first because the window works on it and must be destroyed before it.
    CAlterDlg dialog(model);
    ASSERT_EQ(dialog.opening(), AlterOpening::Ready);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Alter for R1 resistance"));
    auto* list = korvalen::FindControl<QPlainTextEdit>(dialog, CAlterDlg::kListEdit);
    auto* ys = korvalen::FindControl<QListWidget>(dialog, CAlterDlg::kYList);
    auto* xs = korvalen::FindControl<QListWidget>(dialog, CAlterDlg::kXList);
    auto* yOperation = korvalen::FindControl<QComboBox>(dialog, CAlterDlg::kYOperation);
    ASSERT_TRUE(list && ys && xs && yOperation);
    EXPECT_EQ(list->toPlainText(), QStringLiteral("1.000000e+03"));
    EXPECT_EQ(xs->item(0)->text(), QStringLiteral("default - time"));
    // v(in) is complex, v(out) is not: the operation shows only for v(in).
    ys->setCurrentRow(0);
    EXPECT_FALSE(yOperation->isHidden());
    ys->setCurrentRow(1);
    EXPECT_TRUE(yOperation->isHidden());

    // Row 1 is still current, so the button adds v(out).
    korvalen::FindControl<QPushButton>(dialog, CAlterDlg::kAddButton)->click();
    EXPECT_EQ(korvalen::FindControl<QTreeWidget>(dialog, CAlterDlg::kPlotList)->topLevelItemCount(), 1);
    list->setPlainText(QStringLiteral("1k, 2k;3k"));
    // Removes what the opening sent, leaving only the commands of the Run button to be counted.
    script.commands.clear();
    korvalen::FindControl<QPushButton>(dialog, CAlterDlg::kRunButton)->click();
    EXPECT_EQ(RunCommands(script).size(), 3u);
    EXPECT_EQ(model.lastValue(), "3.000k");
}

TEST_F(AlterRuns, TheWindowWithoutDataCannotRun)
{
    // R7 has no printed value, so the opening ends with NoData. The window is still built, but
    // with Run disabled and "No Data" in place of the analyses.
    AlterModel model(link, "R7");
    CAlterDlg dialog(model);
    EXPECT_EQ(dialog.opening(), AlterOpening::NoData);
    EXPECT_FALSE(korvalen::FindControl<QPushButton>(dialog, CAlterDlg::kRunButton)->isEnabled());
    EXPECT_EQ(korvalen::FindControl<QComboBox>(dialog, CAlterDlg::kAnalysisCombo)->currentText(),
              QStringLiteral("No Data"));
}

} // namespace

// The window tests create widgets, and Qt requires a QApplication to exist before the first one.
KORVALEN_TEST_APPLICATION(QApplication);
