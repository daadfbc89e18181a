// The viewer program's rules without windows: its command line and shell
// commands, the built-in filter entries, help pages, the install root, the
// file dialog's proposals, the stored window records, the page layout of
// printing and the questions before closing.
#include "viewer/app/app_command_line.h"
#include "viewer/app/close_questions.h"
#include "viewer/app/print_layout.h"
#include "viewer/app/run_show.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/window_state.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace trova {
namespace {

using Kind = ShellCommand::Kind;

// --- Command line and shell commands

TEST(ViewerCommandLine, ReadsFilesSwitchesAndPrintRequests)
{
    // Rows hold the arguments without the program name, so the first string is already a switch or
    // a file. The three flags stand in the order automation, embedding, help.
    struct Case {
        std::vector<std::string> args;
        std::vector<ShellCommand> commands;
        bool automation, embedding, help;
    };
    // /p takes one file. /pt takes four strings, which land in the command in the order given. One
    // /dde argument may hold several bracketed commands, here parted by a line feed, and a blank
    // inside the quotes stays part of the path.
    const Case cases[] = {
        {{}, {}, false, false, false},
        {{"a.grf", "b.out"},
         {{Kind::Open, "a.grf", {}, {}, {}}, {Kind::Open, "b.out", {}, {}, {}}},
         false,
         false,
         false},
        {{"/Automation"}, {}, true, false, false},
        {{"-embedding"}, {}, false, true, false},
        {{"--help"}, {}, false, false, true},
        {{"/p", "x.grf"}, {{Kind::Print, "x.grf", {}, {}, {}}}, false, false, false},
        {{"/pt", "x.grf", "Office", "PDF", "out.pdf"},
         {{Kind::PrintTo, "x.grf", "Office", "PDF", "out.pdf"}},
         false,
         false,
         false},
        {{"/dde", "[open(\"/d/a b.grf\")]\n[print(\"/d/c.grf\")]"},
         {{Kind::Open, "/d/a b.grf", {}, {}, {}}, {Kind::Print, "/d/c.grf", {}, {}, {}}},
         false,
         false,
         false},
        // An absolute path is a file, not a switch.
        {{"/tmp/p"}, {{Kind::Open, "/tmp/p", {}, {}, {}}}, false, false, false},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        // front() of an empty vector is undefined behaviour, so the row without arguments needs a
        // label of its own.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_TRUE(line.error.empty()) << line.error;
        EXPECT_EQ(line.commands, c.commands);
        EXPECT_EQ(line.automation, c.automation);
        EXPECT_EQ(line.embedding, c.embedding);
        EXPECT_EQ(line.help, c.help);
        // Help does not end interactivity: the --help row expects Interactive() to be true, as
        // only the automation and embedding flags enter the comparison.
        EXPECT_EQ(line.Interactive(), !c.automation && !c.embedding);
    }
}

TEST(ViewerCommandLine, RefusesIncompleteSwitchesAndUnknownOptions)
{
    // The rows fail for different reasons: a switch at the end without its value, /pt with two of
    // its four strings, a /dde command of an unknown kind, and options that do not exist. A
    // leading dash is thus never read as a file name in these rows, unlike the leading slash of an
    // absolute path.
    const std::vector<std::vector<std::string>> bad = {
        {"/p"},        {"/pt", "x.grf", "printer"}, {"/dde"},      {"/dde", "[close(\"x\")]"}, {"-x"},
        {"--verbose"}, {"rc.out", "--plot"},        {"--picture"},
    };
    // Just the presence of an error text is checked, so its wording can change freely.
    for (const auto& args : bad)
        EXPECT_FALSE(ParseCommandLine(args).error.empty()) << args.front();
}

TEST(ViewerCommandLine, PictureRunTakesItsVectorsInOrderBesideTheFiles)
{
    // Switches stand before and after the file on purpose. If the parser failed to consume a
    // switch's value, v(out) or the picture path would turn up among the commands as a file to
    // open.
    const CommandLine line =
        ParseCommandLine({"--plot", "v(out)", "rc.out", "--picture", "/t/rc.png", "--plot", "v(in)"});
    ASSERT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.commands, (std::vector<ShellCommand>{{Kind::Open, "rc.out", {}, {}, {}}}));
    EXPECT_EQ(line.plot_vectors, (std::vector<std::string>{"v(out)", "v(in)"}));
    EXPECT_EQ(line.picture_path, "/t/rc.png");
}

TEST(ViewerShellCommands, AcceptOnlyTheThreeForms)
{
    // These strings go straight to the parser that reads the text behind /dde, without a command
    // line around them.
    struct Case {
        const char* text;
        bool valid;
    };
    // Command names match in any case, and printto needs exactly four quoted arguments. Blanks are
    // refused outside the quotes, and an empty text is invalid rather than an empty list of
    // commands.
    const Case cases[] = {
        {"[open(\"c:\\a.grf\")]", true},
        {"[OPEN(\"a.grf\")]", true},
        {"[printto(\"a.grf\",\"P\",\"D\",\"LPT1:\")]", true},
        {"[open(\"a.grf)]", false},            // path without its closing quote
        {"[open(\"a.grf\") ]", false},         // white space
        {"[open(\"a\",\"b\")]", false},        // too many arguments
        {"[printto(\"a.grf\",\"P\")]", false}, // too few
        {"[print(a.grf)]", false},
        {"[new()]", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseShellCommands(c.text).has_value(), c.valid) << c.text;
}

TEST(ViewerShellCommands, ArgumentsOfCommandsReadBackAsTheSameCommands)
{
    // The three kinds appear together, one with a blank in its path and one with all of its fields
    // filled, so that a lost field, a split path or a changed order makes the comparison fail.
    const std::vector<ShellCommand> commands = {{Kind::Open, "/a b/c.grf", {}, {}, {}},
                                                {Kind::Print, "d.grf", {}, {}, {}},
                                                {Kind::PrintTo, "e.grf", "P", "PDF", "/tmp/e.pdf"}};
    // CommandArguments and ParseCommandLine must stay inverses: whoever changes the form of one
    // has to change the other as well.
    EXPECT_EQ(ParseCommandLine(CommandArguments(commands)).commands, commands);
}

// --- Built-in filters, help, folders

TEST(ViewerHelp, RequestsByCommandAndData)
{
    using HK = HelpRequest::Kind;
    struct Case {
        unsigned data, command;
        std::string script;
        HK kind;
        unsigned topic;
        std::string page;
    };
    // A script's page is built from its path: for Filters/Low Pass.scp the folder name gives
    // Filters.html inside that same folder, and the file name without extension gives the anchor,
    // with blanks turned into underscores. Either kind of slash works. Among the topics, 40410 and
    // 40499 both lead to 40402 while the 0x20000 bit is kept, and 3013 passes through unchanged.
    const Case cases[] = {
        {0, kHelpIndex, "", HK::Contents, 0, ""},
        {40150, kHelpContext, "/r/scripts/Filters/Low Pass.scp", HK::ScriptPage, 0,
         "/r/scripts/Filters/Filters.html#Low_Pass"},
        {40150, kHelpContext, "c:\\r\\scripts\\Demo\\My Script.scp", HK::ScriptPage, 0,
         "c:\\r\\scripts\\Demo\\Demo.html#My_Script"},
        {40150, kHelpContext, "", HK::Nothing, 0, ""},
        {40150, kHelpContext, "/r/scripts.d/noext", HK::Nothing, 0, ""}, // the last dot before the last slash
        {40410, kHelpContext, "", HK::Topic, 40402, ""},
        {0x20000 | 40499, kHelpContext, "", HK::Topic, 0x20000 | 40402, ""},
        {3013, kHelpContext, "", HK::Topic, 3013, ""},
    };
    for (const Case& c : cases) {
        const HelpRequest r = ClassifyHelp(c.data, c.command, c.script);
        SCOPED_TRACE(c.data);
        EXPECT_EQ(r.kind, c.kind);
        // The topic counts for Topic rows alone. The page is compared in every row, so the other
        // kinds have to leave it empty.
        if (c.kind == HK::Topic) {
            EXPECT_EQ(r.topic, c.topic);
        }
        EXPECT_EQ(r.page, c.page);
    }
}

TEST(ViewerFolders, InstallRootOutputNamesAndDialogProposals)
{
    // The root is the parent of a last folder named pv, in any case, and keeps its trailing
    // separator. Another folder name gives an empty string, which callers must take as "no root".
    EXPECT_EQ(InstallRootFromProgramFolder("/opt/korvalen/pv/"), "/opt/korvalen/");
    EXPECT_EQ(InstallRootFromProgramFolder("C:\\Q\\PV\\"), "C:\\Q\\");
    EXPECT_EQ(InstallRootFromProgramFolder("/usr/bin/"), "");
    EXPECT_EQ(InstallRootFromProgramFolder("pv/"), ""); // at the start: no root

    // The extension alone decides, in any case. A folder called x.out does not make the file
    // inside it an output file, and neither does a longer extension such as .outx.
    for (const char* name : {"a.out", "/x/B.OUT", "c.Out"})
        EXPECT_TRUE(IsOutputFileName(name)) << name;
    for (const char* name : {"a.grf", "out", "/x.out/a", "a.outx"})
        EXPECT_FALSE(IsOutputFileName(name)) << name;

    // The proposal is the path with its extension cut off. Where there is none to cut, the result
    // is empty instead of the unchanged name, and the dot in the folder p.d does not count as one.
    EXPECT_EQ(ProposedSaveName("/p/rc.out"), "/p/rc");
    EXPECT_EQ(ProposedSaveName("/p.d/rc"), "");
    EXPECT_EQ(ProposedSaveName(""), "");
}

TEST(ViewerRecentFiles, MostRecentFirstWithoutTwinsAndAtMostEight)
{
    // Nine names go into a list of eight, so /g/1.grf, the oldest, falls off the end and /g/2.grf
    // becomes the last.
    std::vector<std::string> list;
    for (int i = 1; i <= 9; ++i)
        AddRecentFile(list, "/g/" + std::to_string(i) + ".grf");
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front(), "/g/9.grf");
    EXPECT_EQ(list.back(), "/g/2.grf");
    // Names that differ in case alone are the same file: the entry moves to the front in its new
    // spelling and the old spelling disappears, so the length stays eight.
    AddRecentFile(list, "/G/5.GRF");
    EXPECT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front(), "/G/5.GRF");
    EXPECT_EQ(std::count(list.begin(), list.end(), "/g/5.grf"), 0);
    // An empty name is ignored and does not push the others down.
    AddRecentFile(list, "");
    EXPECT_EQ(list.front(), "/G/5.GRF");

    testsupport::TemporaryHive hive;
    ASSERT_TRUE(SaveRecentFiles(list));
    EXPECT_EQ(LoadRecentFiles(), list);
    // Saving one name over eight has to remove the seven surplus stored entries, or they would
    // come back with the next load.
    ASSERT_TRUE(SaveRecentFiles({"/only.grf"}));
    EXPECT_EQ(LoadRecentFiles(), std::vector<std::string>{"/only.grf"});
}

// --- Window records

TEST(ViewerToolBar, ButtonsOfTheOlderToolBarAreKnownByTheirIds)
{
    // The ids 40500 to 40599 are tested at both ends together with their outer neighbours 40499
    // and 40600. 32920 lies between two obsolete ids and is still a current one, so those ids do
    // not form a range.
    const struct {
        unsigned id;
        bool obsolete;
    } cases[] = {{32919, true},  {32922, true},  {40500, true},  {40599, true},
                 {32920, false}, {40499, false}, {40600, false}, {40100, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsObsoleteButton(c.id), c.obsolete) << c.id;
}

TEST(ViewerWindowState, EditBarRecordsAreTwelveBytes)
{
    const EditBarRecord record{320, -5, true};
    EXPECT_EQ(EditBarRecord::Decode(record.Encode()), record);
    // The bytes pin the stored form, so records written earlier stay readable: three 32-bit
    // fields, low byte first. 320 is 0x140 and gives 64, 1, 0, 0; -5 is stored in two's complement
    // as FB FF FF FF; the flag takes four bytes as well.
    EXPECT_EQ(record.Encode(), (std::vector<std::uint8_t>{64, 1, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}));
    // A record one byte short or one byte long is refused as a whole, with no attempt to read the
    // part that fits.
    EXPECT_FALSE(EditBarRecord::Decode(std::vector<std::uint8_t>(11)));
    EXPECT_FALSE(EditBarRecord::Decode(std::vector<std::uint8_t>(13)));
    EXPECT_FALSE(DecodePlacement(std::vector<std::uint8_t>(43)));
}

TEST(ViewerWindowState, WindowsOffTheScreenComeBack)
{
    const platform::Rect32 screen{0, 0, 1920, 1080};
    struct Case {
        platform::Rect32 frame, dialog;
        platform::Rect32 want_frame;
    };
    // The group moves by the smallest shift that brings it onto the screen. The frame ending at
    // 2900 moves left by 980 to end at 1920. In the next row the dialog reaches further out, to
    // -950, so everything moves right by 950 and the frame starts at 50.
    const Case cases[] = {
        {{100, 100, 900, 700}, {200, 200, 400, 400}, {100, 100, 900, 700}},       // on screen: unchanged
        {{2100, 100, 2900, 700}, {2000, 150, 2300, 400}, {1120, 100, 1920, 700}}, // a second monitor on the right
        {{-900, -50, -100, 500}, {-950, 0, -800, 100}, {50, 0, 850, 550}},        // left and above
        {{0, 900, 800, 1500}, {0, 950, 10, 960}, {0, 480, 800, 1080}},            // below
        {{0, -100, 800, 2000}, {0, 0, 10, 10}, {0, 0, 800, 2100}},                // taller than the screen: top on it
    };
    for (const Case& c : cases) {
        // The empty rectangle must not count as part of the group. Joined in at 0, 0, it would
        // stretch the second row's group from 0 to 2900, wider than the screen, and the expected
        // shift of 980 would not come out.
        platform::Rect32 frame = c.frame, dialog = c.dialog, empty{};
        BringOntoScreen({&frame, &dialog, &empty}, screen);
        EXPECT_EQ(frame, c.want_frame);
        // The rectangles move together.
        EXPECT_EQ(dialog.left - frame.left, c.dialog.left - c.frame.left);
        EXPECT_EQ(dialog.top - frame.top, c.dialog.top - c.frame.top);
    }
}

// --- Printing layout

TEST(ViewerPrintLayout, MarginsCountOnlyBeyondTheUnprintableBorder)
{
    // 600 dpi letter page with quarter-inch borders all round.
    const PrinterPage page{5100, 6600, 150, 150, 4800, 6300, 600, 600};
    struct Case {
        Margins margins;
        platform::Rect32 want;
    };
    // Margins are thousandths of an inch in the order left, top, right, bottom. At 600 dpi, 1000
    // on the left is 600 dots, less the 150 of the border gives 450. The bottom's 2000 is 1200
    // dots, less 150 is 1050, and 6300 - 1050 gives 5250. A margin of 200 is 120 dots, less than
    // the border, and counts as 0 rather than going negative.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 4800, 6300}},
        {{200, 200, 200, 200}, {0, 0, 4800, 6300}},       // inside the border: nothing changes
        {{1000, 500, 250, 2000}, {450, 150, 4800, 5250}}, // 1 inch left, half top, quarter right, 2 bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageDrawingRect(page, c.margins), c.want);
}

// --- Questions before closing

class RecordingActions : public CloseActions {
public:
    // The overrides append to one shared string, so a test checks the order of the steps and the
    // absence of the others in a single comparison.
    void DiscardEverything() override { steps += "discard;"; }
    bool QueryToolBar() override
    {
        steps += "toolbar;";
        // false stands for a cancel inside the tool bar's own question, which has to stop the
        // closing.
        return toolbar_answer;
    }
    void SavePreferences() override { steps += "prefs;"; }
    bool SaveScript() override
    {
        steps += "script;";
        // Saving succeeds here, so in the table below a refused close comes from an answer and not
        // from a failed save.
        return true;
    }
    std::string steps;
    bool toolbar_answer = true;
};

TEST(ViewerClose, QuestionsFollowTheUnsavedWork)
{
    using platform::id::Cancel;
    using platform::id::No;
    using platform::id::Yes;
    struct Case {
        const char* name;
        UnsavedWork work;
        std::vector<int> answers;
        bool closes;
        std::vector<std::string> asked; // captions of the questions, in order
        std::string steps;
    };
    // The values are the number of unsaved documents, whether the script is unsaved, whether the
    // command window is empty, then the preferences and the tool bar.
    const UnsavedWork one_document{1, false, true, false, false};
    const UnsavedWork document_and_script{1, true, false, false, false};
    const UnsavedWork prefs_and_toolbar{0, false, true, true, true};
    const UnsavedWork script_only_empty{0, true, true, false, false};
    // The combined question appears from two kinds of unsaved work on, and its answer is the first
    // in the list. Yes goes on to the single questions, No discards at once, and Cancel stops. The
    // tool bar asks through its action and uses up no answer, so the second Yes or Cancel belongs
    // to the preferences. Steps done before a later Cancel remain done, as the "toolbar;" row
    // shows.
    const Case cases[] = {
        {"one kind asks no combined question", one_document, {}, true, {}, ""},
        {"two kinds, No discards all", document_and_script, {No}, true, {"Plotvane"}, "discard;"},
        {"two kinds, Cancel", document_and_script, {Cancel}, false, {"Plotvane"}, ""},
        {"two kinds, Yes asks on",
         document_and_script,
         {Yes, Yes},
         true,
         {"Plotvane", "Plotvane Command Window"},
         "script;"},
        {"script Cancel stops", document_and_script, {Yes, Cancel}, false, {"Plotvane", "Plotvane Command Window"}, ""},
        {"tool bar then preferences", prefs_and_toolbar, {Yes, Yes}, true, {"Plotvane", "Plotvane"}, "toolbar;prefs;"},
        {"preferences Cancel", prefs_and_toolbar, {Yes, Cancel}, false, {"Plotvane", "Plotvane"}, "toolbar;"},
        {"an empty command window is not asked about", script_only_empty, {}, true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is made anew for each row, so answers left unused by one row cannot reach
        // the next. They must be queued before the call that asks.
        platform::ScopedRecordingMessages messages;
        for (int a : c.answers)
            messages.answer(a);
        RecordingActions actions;
        EXPECT_EQ(QueryCloseQuestions(c.work, actions), c.closes);
        std::vector<std::string> asked;
        for (const auto& m : messages.shown)
            asked.push_back(m.caption);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(actions.steps, c.steps);
    }
}

TEST(ViewerClose, ToolBarCancelStopsAndCombinedQuestionText)
{
    platform::ScopedRecordingMessages messages;
    // Two documents and a changed tool bar are two kinds of work, so the combined question comes
    // first and takes this Yes. The tool bar then refuses, and no second message follows.
    messages.answer(platform::id::Yes);
    RecordingActions actions;
    actions.toolbar_answer = false;
    EXPECT_FALSE(QueryCloseQuestions({2, false, true, false, true}, actions));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Do you want to save ANY changes?");
    EXPECT_EQ(actions.steps, "toolbar;");
}

// --- The editor's Simulate shown when its run ends

// A request that finds the run over (the results written since the Simulate
// was posted, no run in progress) shows it at once; otherwise it waits for
// the next end of a run, which takes it once.
TEST(ViewerRunShow, ShownAtOnceOnlyWhenTheResultsAreNewerThanTheSimulate)
{
    using namespace std::chrono_literals;
    using Time = std::filesystem::file_time_type;
    const Time now = Time::clock::now();
    // The Simulate was posted 5 s before now. Results written 5.8 s ago are 0.8 s older than it
    // and still count as new, since file stamps may be coarse; results 10 s old are 5 s too early
    // and make the request wait.
    const struct {
        const char* what;
        std::optional<Time> written;
        bool in_run;
        RunShowing showing;
    } cases[] = {
        {"written after the Simulate", now - 2s, false, RunShowing::Now},
        {"written within the stamps' slack", now - 5s - 800ms, false, RunShowing::Now},
        {"written before the Simulate", now - 10s, false, RunShowing::AtRunEnd},
        {"no results yet", std::nullopt, false, RunShowing::AtRunEnd},
        {"written, but a run is in progress", now - 1s, true, RunShowing::AtRunEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunShowRequest request;
        EXPECT_EQ(request.Request(now, 5s, c.written, c.in_run), c.showing);
        const bool waits = c.showing == RunShowing::AtRunEnd;
        EXPECT_EQ(request.Waiting(), waits);
        // Taking the request clears it, so a later run that nobody asked to see does not bring up
        // its results.
        EXPECT_EQ(request.TakeAtRunEnd(), waits);
        EXPECT_FALSE(request.TakeAtRunEnd()) << "a request is taken once";
    }
    // A request shown at once drops one that waited.
    RunShowRequest request;
    // Without results this request waits. The next one is answered at once and must clear it too,
    // or the following end of a run would show the results a second time.
    request.Request(now, 0ms, std::nullopt, false);
    EXPECT_EQ(request.Request(now, 0ms, now, false), RunShowing::Now);
    EXPECT_FALSE(request.TakeAtRunEnd());
}

} // namespace
} // namespace trova
