// The cursor commands: placing, homing and listing cursor slots, moves to
// a level crossing, triggers, and the calls they make into the graph
// document.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"

using namespace script;

namespace {

// Runs the cursor commands as script lines and checks what each one prints, where it leaves the
// cursor slots of the current plot, and which calls it makes on the recording graph hooks. Slots
// and graph are checked separately because some commands change only one of them. The tests share
// a plot over 0..1 with a ramp, a constant and a sine, whose crossings are known in advance. Each
// case sets the slots first, since the command before it may have moved them.
class Cursors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setcursor and movecursor commands ask the graph for this count and stop at 0.
        hooks.cursorCount = 2;
        run("set units=radians");
        run("setplot new");
        // The 101 points do not fall on the crossings of the wave, so those are found between
        // samples and compared to 1e-4.
        run("compose time start=0 stop=1 step=0.01");
        // Crosses a level L at (L + 1)/2: level 0 at 0.5 and level -0.5 at 0.25.
        run("let ramp = 2*time - 1");
        // Multiplying time by 0 keeps the length of the scale and gives a vector whose range is
        // zero, which the moves refuse.
        run("let flat = time*0 + 1");
        // Two periods, rising through 0 at 0.5k - 0.3/(4 pi).
        run("let wave = sin(4*pi*time + 0.3)");
        // Gives the plot its x range; the tests set the slots themselves.
        run("setcursor 0 0");
        // Removes the slot that setcursor just made, so each test starts with none.
        slots().clear();
    }

    void run(const std::string& line) { cp_evloop(line); }

    // Returns what this one line printed. The recorded hook calls are cleared as well, so
    // hooks.calls afterwards also belongs to this line alone.
    std::string output(const std::string& line)
    {
        sink.transcript.clear();
        hooks.calls.clear();
        run(line);
        return sink.transcript;
    }

    // A reference into whichever plot is current at the call, so tests can assign to it; ask again
    // after changing plots.
    std::vector<double>& slots() { return plot_cur()->cursors; }

    // The slots hold the wanted positions (up to the rounding of numbers
    // read from script text).
    void expectSlots(const std::vector<double>& want, const std::string& what)
    {
        // A wrong size ends this helper before the loop could index past the slots.
        ASSERT_EQ(slots().size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(slots()[i], want[i], 1e-12) << what << ", slot " << i;
    }

    StringSink sink;
    RecordingGraphHooks hooks;
    ScriptSession session{&sink, &hooks};
};

// What setcursor leaves in the slots it had to add below the one it was asked to set.
constexpr double kUnset = CURSOR_UNSET;
// The wave's argument 4*pi*t + 0.3 reaches 2*pi here, at about 0.476.
const double kFirstRise = 0.5 - 0.3 / (4 * 3.141592653589793);

TEST_F(Cursors, SetcursorAddsSlotsUpToTheNumberOrOverwritesOne)
{
    struct Case {
        std::vector<double> before;
        const char* line;
        std::vector<double> after;
    };
    // Setting slot 2 when there are none makes three slots, the first two unset. Setting it when
    // five exist changes that one and keeps the later ones.
    const Case cases[] = {
        {{0.1, 0.2}, "setcursor 2 0.5", {0.1, 0.2, 0.5}},
        {{0.1, 0.2, 0.3, 0.4, 0.5}, "setcursor 2 0.75", {0.1, 0.2, 0.75, 0.4, 0.5}},
        {{}, "setcursor 2 0.5", {kUnset, kUnset, 0.5}},
        // Clamped into the data's x range.
        {{0.1, 0.2}, "setcursor 0 -5", {0, 0.2}},
        {{0.1, 0.2}, "setcursor 1 7", {0.1, 1}},
        // Both words are expressions.
        {{0.1, 0.2}, "setcursor 2-1 0.5/2", {0.1, 0.25}},
    };
    for (const Case& c : cases) {
        slots() = c.before;
        EXPECT_EQ(output(c.line), "") << c.line;
        expectSlots(c.after, c.line);
    }
}

TEST_F(Cursors, CommandsReportTheirBadWords)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // A negative cursor number is only warned about and replaced, and the command goes on:
    // movecursorleft -1 ramp -0.8 moves cursor 0 from 0.2 to the crossing at 0.1, so nothing
    // follows the warning. The number is checked before the missing words, which is why
    // movecursorright -1 prints two messages.
    const Case cases[] = {
        {"setcursor", "Error: Bad syntax for setcursor, ignored\n"},
        {"setcursor 1", "Error: Bad syntax for setcursor, ignored\n"},
        {"setcursor -1 0.5", "Warning: invalid cursor number -1, set to 0\n"},
        {"movecursorright", "Error: Bad syntax for movecursorright, ignored\n"},
        {"movecursorright 0 ramp", "Error: Bad syntax for movecursorright, ignored\n"},
        {"movecursorleft 0", "Error: Bad syntax for movecursorleft, ignored\n"},
        {"movecursorright -1", "Warning: invalid cursor number for movecursorright, set to 1\n"
                               "Error: Bad syntax for movecursorright, ignored\n"},
        {"movecursorleft -1 ramp -0.8", "Warning: invalid cursor number for movecursorleft, set to 0\n"},
        {"settrigger -1 ramp postrig 0.5 0.1", "Warning: invalid cursor number for settrigger, set to 0\n"},
        {"movecursorright 0 flat 1", "Error: Vector has zero range can not move cursor\n"},
        {"movecursorleft 0 flat 1", "Error: Vector has zero range can not move cursor\n"},
        {"settrigger 0 ramp postrig 0", "Error: Bad syntax for settrigger, ignored\n"},
        {"setnthtrigger 0 ramp postrig 0 0.1", "Error: Bad syntax for setnthtrigger, ignored\n"},
        {"settriggera", "Error: Bad syntax for settrigger, ignored\n"},
        {"settriggera 0 ramp", ""},
        {"setnthtriggera", "Error: Bad syntax for setnthtrigger, ignored\n"},
        {"setnthtriggera 0 ramp postrig 0 0.1", "Error: Bad syntax for setnthtrigger, ignored\n"},
        {"homecursors", ""},
    };
    for (const Case& c : cases) {
        // Slots must exist here, or the commands would warn about missing cursors instead.
        slots() = {0.2, 0.8};
        EXPECT_EQ(output(c.line), c.message) << c.line;
    }
    // A failed expression is reported by the evaluator before the command.
    slots() = {0.2, 0.8};
    // Searched for rather than compared, because the evaluator's own message comes first.
    EXPECT_NE(output("setcursor 1 nosuch").find("Error: Bad cursor value for setcursor, ignored\n"), std::string::npos);
    EXPECT_NE(output("movecursorright 0 ramp nosuch").find("Error: Cannot evaluate nosuch in movecursorright\n"),
              std::string::npos);
    // Neither failed command may have moved a slot. Exact comparison works because these values
    // were assigned, not read from script text.
    EXPECT_EQ(slots(), (std::vector<double>{0.2, 0.8}));
}

TEST_F(Cursors, CommandsWithoutSlotsWarn)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // The two commands ending in a report under the name without it.
    const Case cases[] = {
        {"homecursors", "Warning: no cursors are active, homecursors ignored\n"},
        {"movecursorright 0 ramp 0", "Warning: no cursors are active, movecursorright ignored\n"},
        {"movecursorleft 0 ramp 0", "Warning: no cursors are active, movecursorleft ignored\n"},
        {"settrigger 0 ramp postrig 0 0.1", "Warning: no cursors are active, settrigger ignored\n"},
        {"setnthtrigger 0 ramp postrig 0 0.1 2", "Warning: no cursors are active, setnthtrigger ignored\n"},
        {"settriggera 0", "Warning: no cursors are active, settrigger ignored\n"},
        {"setnthtriggera 0", "Warning: no cursors are active, setnthtrigger ignored\n"},
        // Only the empty line.
        {"printcursors", "\n"},
    };
    for (const Case& c : cases) {
        slots().clear();
        EXPECT_EQ(output(c.line), c.message) << c.line;
        // A refused command must not add a slot either.
        EXPECT_TRUE(slots().empty()) << c.line;
    }
}

TEST_F(Cursors, PrintcursorsListsEverySlot)
{
    slots() = {0.25, 1};
    // An empty line ends the list, and it is all that is printed when there are no slots.
    EXPECT_EQ(output("printcursors"), "cursor 0 set to 2.500000e-01\ncursor 1 set to 1.000000e+00\n\n");
}

TEST_F(Cursors, MovesGoToTheNextCrossingInTheirDirection)
{
    struct Case {
        std::vector<double> before;
        const char* line;
        double want; // cursor 0 afterwards
        const char* message;
    };
    // Moves stop at a crossing of either slope: from 0.6 the next zero of the wave is the falling
    // one at about 0.726. When none lies ahead, the cursor goes to the end of the data in its
    // direction of travel and the command warns.
    const Case cases[] = {
        {{0.1}, "movecursorright 0 ramp 0", 0.5, ""},
        {{0.9}, "movecursorleft 0 ramp 0", 0.5, ""},
        {{0.1}, "movecursorright 0 ramp -0.5", 0.25, ""},
        {{0.6}, "movecursorright 0 wave 0", kFirstRise + 0.25, ""},
        // A crossing behind the cursor does not count.
        {{0.6}, "movecursorright 0 ramp 0", 1, "Warning: movecursorright failed, cursor 0 set to TSTOP\n"},
        {{0.4}, "movecursorleft 0 ramp 0", 0, "Warning: movecursorleft failed, cursor 0 set to TSTART\n"},
        {{0.1}, "movecursorright 0 ramp 5", 1, "Warning: movecursorright failed, cursor 0 set to TSTOP\n"},
    };
    for (const Case& c : cases) {
        slots() = c.before;
        run("setcursor 0 " + std::to_string(c.before[0]));
        EXPECT_EQ(output(c.line), c.message) << c.line;
        EXPECT_NEAR(slots()[0], c.want, 1e-4) << c.line;
    }
}

TEST_F(Cursors, MovesRefuseAConstantVectorAndSlotsThatDoNotExist)
{
    slots() = {0.3, 0.6};
    run("setcursor 0 0.3");
    // The level equals the vector everywhere, yet the zero range makes the move refuse before it
    // looks for a crossing.
    output("movecursorright 0 flat 1");
    expectSlots({0.3, 0.6}, "constant vector");
    // Unlike setcursor, a move does not create the slot it names.
    EXPECT_EQ(output("movecursorright 4 ramp 0"), "Warning: cursor 4 is not set, movecursorright ignored\n");
    expectSlots({0.3, 0.6}, "no slot 4");
}

// The nth count takes in only crossings of the requested slope, so the second negtrig is at about
// 0.726, after the one at 0.226. The slope word ignores case, and an unknown one is treated as
// postrig. The wave rises through 0 twice, so asking for the ninth rise ends at the last point, 1.
TEST_F(Cursors, TriggersFindCrossingsOfTheirSlope)
{
    struct Case {
        const char* line;
        double want;
        const char* message;
    };
    // The wave rises through 0 at kFirstRise and kFirstRise + 0.5 and falls
    // through it 0.25 later.
    const Case cases[] = {
        {"settrigger 0 wave postrig 0 0.1", kFirstRise, ""},
        {"settrigger 0 wave negtrig 0 0.1", kFirstRise - 0.25, ""},
        {"settrigger 0 wave NEGTRIG 0 0.1", kFirstRise - 0.25, ""},
        {"settrigger 0 wave up 0 0.1", kFirstRise, "Warning: invalid slope for settrigger, set to POSTRIG\n"},
        {"setnthtrigger 0 wave postrig 0 0.1 2", kFirstRise + 0.5, ""},
        {"setnthtrigger 0 wave negtrig 0 0.1 2", kFirstRise + 0.25, ""},
        {"setnthtrigger 0 wave postrig 0 0.1 0", kFirstRise, "Warning: invalid num for setnthtrigger, set to 1\n"},
        // The level is crossed but the hysteresis band is never left.
        {"settrigger 0 wave postrig 0 5", 1, "Warning: settrigger failed, cursor 0 set to TSTOP\n"},
        // Never crossed at all.
        {"settrigger 0 wave postrig 3 0.1", 1, "Warning: settrigger failed, cursor 0 set to end of data\n"},
        {"setnthtrigger 0 wave postrig 0 0.1 9", 1, "Warning: setnthtrigger failed, cursor 0 set to end of data\n"},
    };
    for (const Case& c : cases) {
        slots() = {0.05, 0.95};
        EXPECT_EQ(output(c.line), c.message) << c.line;
        EXPECT_NEAR(slots()[0], c.want, 1e-4) << c.line;
    }
}

TEST_F(Cursors, PeriodFromTwoTriggers)
{
    // The triggers only warn when there are no slots, so both are made first. The first and second
    // rise, at about 0.476 and 0.976, then lie one period of the wave apart.
    run("setcursor 0 0.01");
    run("setcursor 1 0.01");
    run("settrigger 0 wave postrig 0 0.1");
    run("setnthtrigger 1 wave postrig 0 0.1 2");
    EXPECT_NEAR(slots()[1] - slots()[0], 0.5, 1e-4);
}

TEST_F(Cursors, SetnthtriggeraMovesToTheLevelLessTheSlopeTimesTheChange)
{
    slots() = {0.05, 0.95};
    // For postrig the target level is 0 - 0.2, which 2*t - 1 reaches at 0.4; for negtrig the
    // change is added, giving level 0.2 at 0.6.
    EXPECT_EQ(output("setnthtriggera 0 ramp postrig 0 0.2 1"), "");
    EXPECT_NEAR(slots()[0], 0.4, 1e-9);
    // The first command moved slot 0 to 0.4, so the start is restored.
    slots() = {0.05, 0.95};
    EXPECT_EQ(output("setnthtriggera 0 ramp negtrig 0 0.2 1"), "");
    EXPECT_NEAR(slots()[0], 0.6, 1e-9);
}

TEST_F(Cursors, CommandsShowTheNamedSlotOnTheGraph)
{
    struct Case {
        const char* line;
        std::vector<std::string> calls;
    };
    // The lists are compared whole, order included. The setcursor and movecursor commands ask for
    // the cursor count before showing a slot; the triggers show theirs without asking, and
    // settriggera makes no call at all.
    const Case cases[] = {
        {"setcursor 1 0.5", {"cursor_count", "apply_cursor 1"}},
        {"movecursorright 0 ramp 0", {"cursor_count", "apply_cursor 0"}},
        {"movecursorleft 1 ramp 0", {"cursor_count", "apply_cursor 1"}},
        {"settrigger 0 wave postrig 0 0.1", {"apply_cursor 0"}},
        {"setnthtrigger 1 wave postrig 0 0.1 1", {"apply_cursor 1"}},
        // No slot 3: nothing to show.
        {"movecursorright 3 ramp 0", {"cursor_count"}},
        // The slot shown is the one the first word starts with as a
        // whole number: 1 for 1.7, 2 (not set) for 2-1.
        {"setcursor 1.7 0.5", {"cursor_count", "apply_cursor 1"}},
        {"setcursor 2-1 0.5", {"cursor_count"}},
        {"homecursors", {"apply_cursor 0", "apply_cursor 1"}},
        {"homecursors view", {"home_cursors_view"}},
        {"settriggera 0 wave postrig 0 0.1", {}},
        {"printcursors", {}},
    };
    for (const Case& c : cases) {
        slots() = {0.2, 0.8};
        output(c.line);
        EXPECT_EQ(hooks.calls, c.calls) << c.line;
    }
}

TEST_F(Cursors, WithoutGraphCursorsTheMovesDoNothing)
{
    // With a count of 0 the commands stop right after asking, so the slots stay untouched and no
    // other hook is called.
    hooks.cursorCount = 0;
    for (const char* line : {"setcursor 1 2u", "movecursorright 0 ramp 0", "movecursorleft 1 ramp 0"}) {
        slots() = {0.2, 0.8};
        EXPECT_EQ(output(line), "Error: No active cursors.\n") << line;
        EXPECT_EQ(hooks.calls, std::vector<std::string>{"cursor_count"}) << line;
        EXPECT_EQ(slots(), (std::vector<double>{0.2, 0.8})) << line;
    }
    // The triggers do not ask.
    output("settrigger 0 wave postrig 0 0.1");
    // The trigger still finds its crossing although the graph has no cursors.
    EXPECT_NEAR(slots()[0], kFirstRise, 1e-4);
}

TEST_F(Cursors, AnAbortedScriptLeavesTheGraphCursorsAlone)
{
    slots() = {0.2, 0.8};
    abort_flag_set(true);
    output("setcursor 1 0.5");
    // Lowered straight after the command, so nothing later runs under the abort.
    abort_flag_set(false);
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"cursor_count"});
    // The slot is written even so; only the call that would show it on the graph is left out.
    EXPECT_NEAR(slots()[1], 0.5, 1e-12);
}

TEST_F(Cursors, HomecursorsSendsSlotsToTheEndsOfTheScale)
{
    // Three slots show that only the first two go to the ends of the scale, 0 and 1, while the
    // third keeps its 0.5.
    slots() = {0.2, 0.8, 0.5};
    EXPECT_EQ(output("homecursors"), "");
    EXPECT_EQ(slots(), (std::vector<double>{0, 1, 0.5}));
    slots() = {0.3};
    output("homecursors");
    // The missing second slot was added and placed at the end of the scale.
    EXPECT_EQ(slots(), (std::vector<double>{0, 1}));
    // The view form moves only the graph's cursors.
    slots() = {0.2, 0.8};
    output("homecursors view");
    EXPECT_EQ(slots(), (std::vector<double>{0.2, 0.8}));
}

TEST_F(Cursors, HomecursorsWantsARealTimeAndAComplexFrequencyScale)
{
    struct Case {
        const char* scale;
        const char* message;
        std::vector<double> after;
    };
    const Case cases[] = {
        {"time", "", {1, 3}},
        {"sweep", "", {1, 3}},
        {"frequency", "Warning: invlaid plot scale for cursor, homecursors ignored\n", {1.5, 2.5}},
        {"FREQ", "Warning: invlaid plot scale for cursor, homecursors ignored\n", {1.5, 2.5}},
    };
    for (const Case& c : cases) {
        run("setplot new");
        // The values made here are real in each case, so only the name of the scale decides: the
        // frequency names, in either letter case, want complex values and are refused, leaving the
        // slots alone.
        run(std::string("compose ") + c.scale + " values 1 2 3");
        // Must come after setplot new, because slots() refers to the plot that is current.
        slots() = {1.5, 2.5};
        EXPECT_EQ(output("homecursors"), c.message) << c.scale;
        EXPECT_EQ(slots(), c.after) << c.scale;
    }
}

} // namespace
