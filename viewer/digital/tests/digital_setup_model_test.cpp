/*
 * Exercises the set-up model without its dialog: counts forced into range, display choices that
 * depend on the node count, the size of new mnemonic tables and the checks made before a set-up is
 * accepted. Validation cases start from a set-up with several gaps and close them one by one,
 * which also fixes the order in which gaps are reported.
 */
#include "viewer/digital/digital_setup_model.h"

#include <gtest/gtest.h>

namespace digital {
namespace {

TEST(DigitalSetupModel, CountsAreBroughtIntoRangeWithAMessage)
{
    DigitalSetupModel m{DigitalSetup{}};
    // The cases share one model, so each resizes the buses the one before left: 17 is cut to 16,
    // while 0 and -5 are raised to 1.
    struct Case {
        int bus_count, kept_buses;
        bool message;
    } cases[] = {{17, 16, true}, {0, 1, true}, {3, 3, false}, {-5, 1, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.SetBusCount(c.bus_count).has_value(), c.message) << c.bus_count;
        EXPECT_EQ(m.Setup().buses.size(), static_cast<std::size_t>(c.kept_buses));
    }
    EXPECT_EQ(*m.SetNodeCount(30), "Please enter an integer between 1 and 24.");
    EXPECT_EQ(m.Bus().nodes.size(), 24u);
}

TEST(DigitalSetupModel, DisplayChoicesFollowTheNodeCount)
{
    DigitalSetup s;
    // A table fits a bus when it has one row for each value the nodes can form: 8 rows for three
    // nodes, 4 rows for two.
    s.tables.Set("EIGHT", MnemonicTable(8, "undefined"));
    s.tables.Set("FOUR", MnemonicTable(4, "undefined"));
    DigitalSetupModel m{s};
    m.Bus().display = "Analog";
    EXPECT_EQ(m.DisplayChoices(), (std::vector<std::string>{"Decimal", "Hexadecimal", "Octal", "Binary", "Analog"}));
    m.SetNodeCount(2);
    EXPECT_EQ(m.Bus().display, "Decimal"); // Analog is for one node only
    EXPECT_EQ(m.DisplayChoices().back(), "FOUR");
    m.SetNodeCount(3);
    EXPECT_EQ(m.FittingTables(3), (std::vector<std::string>{"EIGHT"}));
}

TEST(DigitalSetupModel, NewTablesAreBounded)
{
    DigitalSetupModel m{DigitalSetup{}};
    m.SetNodeCount(16);
    ASSERT_TRUE(m.NewTable());
    // Sixteen nodes form 2^16 values, hence 65536 rows.
    EXPECT_EQ(m.NewTable()->size(), 65536u);
    m.SetNodeCount(24);
    EXPECT_FALSE(m.NewTable()); // no table of 16.7 M rows
}

TEST(DigitalSetupModel, ValidationReportsTheFirstGap)
{
    DigitalSetup s;
    s.buses.resize(2);
    s.buses[0] = {"A", {"a"}, 0, "Decimal", 0, 0, 0, 0};
    // Bus 2 has both equal levels and an unnamed second node. The levels are reported first, and
    // the node only once level 1 is raised to 4.0.
    s.buses[1] = {"B", {"b", ""}, 0, "Decimal", 1, 2.0, 2.0, 0};
    struct Case {
        std::string clock;
        bool levels_ok;
        std::string text;
        // These indexes count from 0, while the message texts count from 1; node -1 means the gap
        // belongs to no single node.
        int bus, node;
    } cases[] = {
        {"", true, "Error: The clock node is not defined.", 0, -1},
        {"clk", false, "Error: Logic 1 votage must be higher than Logic 0 for Bus 2.", 1, -1},
        {"clk", true, "Error: No node defined for Node 2 in Bus B", 1, 1},
    };
    for (const Case& c : cases) {
        DigitalSetup t = s;
        t.clock_node = c.clock;
        if (c.levels_ok)
            t.buses[1].level1 = 4.0;
        const auto problem = DigitalSetupModel(t).Validate();
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->text, c.text);
        EXPECT_EQ(problem->bus, c.bus);
        EXPECT_EQ(problem->node, c.node);
    }
    s.clock_node = "clk";
    // The equal levels and the unnamed node are still there, so this also shows that a missing bus
    // name is reported before either.
    s.buses[1].name.clear();
    EXPECT_EQ(DigitalSetupModel(s).Validate()->text, "Error: No bus name for Bus 2");
    // Two buses with the same name and nodes are accepted.
    s.buses[1] = s.buses[0];
    EXPECT_FALSE(DigitalSetupModel(s).Validate());
}

TEST(DigitalSetupModel, MnemonicTableNames)
{
    const MnemonicTable defined{"A", "undefined"};
    EXPECT_EQ(CheckMnemonicTable("", defined)->text, "To save this mnemonic table, you must give it a name.");
    EXPECT_EQ(CheckMnemonicTable("hexadecimal", defined)->text,
              "The name \"hexadecimal\" is reserved. Please choose another name.");
    EXPECT_TRUE(CheckMnemonicTable("ANALOG", defined));
    // A table whose entries are all undefined may still be saved, but the user is asked first.
    EXPECT_TRUE(CheckMnemonicTable("T", MnemonicTable(2, "undefined"))->question);
    EXPECT_FALSE(CheckMnemonicTable("T", defined));
}

} // namespace
} // namespace digital
