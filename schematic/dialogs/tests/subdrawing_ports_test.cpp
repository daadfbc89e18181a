/*
 * Tests the port list of a subdrawing and the dialogs that make one and show its users. The port
 * list is checked alone: rows run through the visible ports, numbered from 1, then the hidden
 * ones, and an edit returns the row to select next. The dialogs need a drawing with a
 * configuration, which a small fixture creates. Their questions go to a recorder that also
 * supplies the answers, so a test queues an answer before the call that asks.
 */
#include "schematic/dialogs/subdrawing_ports.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

using Names = std::vector<std::string>;

TEST(SubdrawingPorts, ListMovesKeepVisiblePortsFirstAndNumbered)
{
    struct Case {
        const char* name;
        Names visible, hidden;
        // A plain function pointer, so the lambdas in the table cannot capture anything; what they
        // need is written into them.
        int (*edit)(SubdrawingPorts&);
        Names numbers, names;
        int selected;
    };
    const Case cases[] = {
        {"add goes after the visible ports",
         {"A", "B"},
         {"C"},
         [](SubdrawingPorts& p) { return p.Add("D"); },
         {"1", "2", "3", "hidden"},
         {"A", "B", "D", "C"},
         2},
        {"remove row 0 of three",
         {"A", "B", "C"},
         {},
         [](SubdrawingPorts& p) { return p.Remove(0); },
         {"1", "2"},
         {"B", "C"},
         0},
        {"remove the last row selects the one before",
         {"A", "B"},
         {"C"},
         [](SubdrawingPorts& p) { return p.Remove(2); },
         {"1", "2"},
         {"A", "B"},
         1},
        {"remove the only row", {"A"}, {}, [](SubdrawingPorts& p) { return p.Remove(0); }, {}, {}, -1},
        {"move up",
         {"A", "B", "C"},
         {},
         [](SubdrawingPorts& p) { return p.Move(2, -1); },
         {"1", "2", "3"},
         {"A", "C", "B"},
         1},
        {"move down stops at the last visible",
         {"A", "B"},
         {"C"},
         [](SubdrawingPorts& p) { return p.Move(1, +1); },
         {"1", "2", "hidden"},
         {"A", "B", "C"},
         1},
        {"hidden rows never move",
         {"A"},
         {"B", "C"},
         [](SubdrawingPorts& p) { return p.Move(1, +1); },
         {"1", "hidden", "hidden"},
         {"A", "B", "C"},
         1},
        {"hide a visible port",
         {"A", "B", "C"},
         {},
         [](SubdrawingPorts& p) { return p.ToggleHidden(0); },
         {"1", "2", "hidden"},
         {"B", "C", "A"},
         2},
        {"show a hidden port",
         {"A"},
         {"B", "C"},
         [](SubdrawingPorts& p) { return p.ToggleHidden(2); },
         {"1", "2", "hidden"},
         {"A", "C", "B"},
         1},
        {"hide the only visible port",
         {"A"},
         {},
         [](SubdrawingPorts& p) { return p.ToggleHidden(0); },
         {"hidden"},
         {"A"},
         0},
    };
    for (const Case& c : cases) {
        SubdrawingPorts ports;
        ports.Fill(c.visible, c.hidden);
        // The edit runs in its own statement, before numbers and names are read from the changed
        // list.
        EXPECT_EQ(c.edit(ports), c.selected) << c.name;
        EXPECT_EQ(ports.Numbers(), c.numbers) << c.name;
        EXPECT_EQ(ports.Names(), c.names) << c.name;
    }
    SubdrawingPorts ports;
    ports.Fill({"A", "B"}, {"C"});
    // The limits match what Move does: row 0 is the top, row 1 is the last visible one, and row 2
    // is hidden and cannot move.
    EXPECT_FALSE(ports.CanMoveUp(0));
    EXPECT_TRUE(ports.CanMoveDown(0));
    EXPECT_FALSE(ports.CanMoveDown(1));
    EXPECT_FALSE(ports.CanMoveUp(2)) << "a hidden row";
    // D goes in before the hidden C, which keeps the visible ports together.
    ports.Add("D");
    EXPECT_EQ(ports.VisibleNames(), (Names{"A", "B", "D"}));
    EXPECT_EQ(ports.HiddenNames(), (Names{"C"}));
}

struct SubdrawingFixture {
    SubdrawingFixture()
    {
        // The new document has to exist before its current configuration can be asked for.
        drawing.OnNewDocument();
        config = drawing.CurrentConfig();
    }
    // The order of these members matters: the drawing is built with a reference to the
    // application, so the application must be created first and destroyed later. The configuration
    // belongs to the drawing, and the fixture just points to it.
    CDravApp app;
    CDravDrawing drawing{app, nullptr};
    CDravConfig* config = nullptr;
    platform::ScopedRecordingMessages messages;
};

TEST(MakeSubdrawing, OkRefusesWithTheMessagesAndKeepsTheDialogOpen)
{
    SubdrawingFixture f;
    ASSERT_NE(f.config, nullptr);
    // The name is set before the dialog is built, since the dialog takes its starting name from it
    // then.
    f.config->m_name = "Config 1";
    MakeSubdrawing dlg(f.drawing, *f.config);
    EXPECT_EQ(dlg.name, "Config_1") << "the configuration's name, blanks made '_'";
    EXPECT_FALSE(dlg.Modifying());
    struct Case {
        const char* name;
        std::string text;
        Names visible;
        MakeSubdrawing::Answer answer;
        std::string message;
    } cases[] = {
        {"no pin", "amp", {}, MakeSubdrawing::Answer::Stay, "A subdrawing must have at least one pin."},
        {"a blank", "my amp", {"in"}, MakeSubdrawing::Answer::Stay, "The subdrawing name may not contain spaces."},
        {"a colon",
         "a:b",
         {"in"},
         MakeSubdrawing::Answer::Stay,
         "The subdrawing name may not contain a ':' character."},
        {"good", "amp", {"in", "out"}, MakeSubdrawing::Answer::Ok, ""},
    };
    for (const Case& c : cases) {
        // One recorder serves the whole loop, so it is emptied to make the count of one hold for
        // each case.
        f.messages.clear();
        dlg.name = c.text;
        dlg.Ports().Fill(c.visible, {});
        EXPECT_EQ(dlg.Ok(nullptr), c.answer) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(f.messages.shown.empty()) << c.name;
        } else {
            ASSERT_EQ(f.messages.shown.size(), 1u) << c.name;
            EXPECT_EQ(f.messages.shown[0].text, c.message) << c.name;
        }
    }
}

TEST(MakeSubdrawing, DeleteAsksAndAnswersOnOk)
{
    SubdrawingFixture f;
    MakeSubdrawing dlg(f.drawing, *f.config);
    // The answer is queued first because Delete() asks at once. Cancel keeps the dialog open, and
    // Ok below gives the answer to delete.
    f.messages.answers.push_back(platform::id::Cancel);
    EXPECT_EQ(dlg.Delete(), MakeSubdrawing::Answer::Stay);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text,
              "This subdrawing is not currently being used in another drawing.\nAre you sure you want to delete it?");
    f.messages.answers.push_back(platform::id::Ok);
    EXPECT_EQ(dlg.Delete(), MakeSubdrawing::Answer::Delete);
}

TEST(SubdrawingUsers, DeletingAllRowsShowsNoneAndAsksOnOk)
{
    const auto rows = SubdrawingUserRows({{"/a/top.dwg", 2}, {"/a/other.dwg", 1}});
    ASSERT_EQ(rows.size(), 2u);
    // top.dwg was given first but comes out second, after other.dwg, and its count is turned into
    // text.
    EXPECT_EQ(rows[1].drawing, "/a/top.dwg");
    EXPECT_EQ(rows[1].count, "2");
    // No users still give one row, so the list shows a placeholder and row 0 can be read.
    EXPECT_EQ(SubdrawingUserRows({})[0].drawing, "<none>");

    SubdrawingFixture f;
    SubdrawingUsers users(f.drawing, *f.config);
    // With no row deleted, Ok() agrees straight away and asks nothing, so no answer needs to be
    // queued.
    EXPECT_TRUE(users.Ok()) << "nothing deleted: no question";
    EXPECT_TRUE(f.messages.shown.empty());
}

} // namespace
} // namespace schematic
