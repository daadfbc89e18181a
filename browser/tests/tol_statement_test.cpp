// The check of tolerance definitions: a table of statements with the verdict
// and the message the user is told.
#include "browser/netlist/tol_statement.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

using namespace browser;

// The expected texts also fix which fault is reported when a statement has several. A bare ".tol"
// lacks both a model name and a "dev", and the row wants the "dev" message; the missing name is
// told only once a "dev" is there, as in ".tol dev=5%".
TEST(TolStatement, Verdicts)
{
    struct Case {
        const char* statement;
        const char* message; // empty: valid
    };
    // Spacing carries meaning in some rows: "dev = 5" is valid, but in "dev=5 %" the blank cuts
    // the percent sign off from its number and makes it a stray word. Invalid values are quoted
    // with the key as typed and blanks around "=", so "DEV=5x" is told as "DEV = 5x". An empty
    // statement is valid, one of blanks alone is not.
    const Case cases[] = {
        {"", ""},
        {".tol RMOD dev=5%", ""},
        {".TOL rmod LOT=1% DEV=2% DISTRIBUTION=UNIFORM", ""},
        {"  .tol\trmod\tdev = 5 lot=0.5 distribution = binary", ""},
        {".tol rmod dev=5 dev=2.5%", ""}, // keys may repeat
        {".tol rmod distribution=normal dev=1", ""},
        {".tol rmod lot=5%", "A \"dev\" declaration is required but not found."},
        {".tol", "A \"dev\" declaration is required but not found."},
        {".tol rmod", "A \"dev\" declaration is required but not found."},
        {".tol dev=5%", "No model name found."},
        {".tol dev = 5%", "No model name found."},
        {".tol lot=1 dev=5", "No model name found."},
        {".tol Distribution dev=5", "No model name found."},
        {".tol 2N2222 dev=5%", "The model name \"2N2222\" may not begin with a digit."},
        {"tol rmod dev=5", "The string must begin with \".tol\"."},
        {".tolerance rmod dev=5", "The string must begin with \".tol\"."},
        {"   ", "The string must begin with \".tol\"."},
        {".tol rmod dev=-5", "Invalid value for \"dev = -5\"."},
        {".tol rmod DEV=5x", "Invalid value for \"DEV = 5x\"."},
        {".tol rmod dev=1.2.3", "Invalid value for \"dev = 1.2.3\"."},
        {".tol rmod dev=%", "Invalid value for \"dev = %\"."},
        {".tol rmod dev=5%5", "Invalid value for \"dev = 5%5\"."},
        {".tol rmod lot=.% dev=5", "Invalid value for \"lot = .%\"."},
        {".tol rmod dev=5 %", "Syntax error. No identification or \"=\" before \"%\"."},
        {".tol rmod dev", "Syntax error. No identification or \"=\" before \"dev\"."},
        {".tol rmod =5", "Syntax error. No identification before \"=5\"."},
        {".tol rmod dev=5 = 3", "Syntax error. No identification before \"= 3\"."},
        {".tol rmod dev=", "Empty value for \"dev=\"."},
        {".tol rmod lot= ", "Empty value for \"lot=\"."},
        {".tol rmod dev=5 distribution=", "Empty value for \"distribution=\"."},
        {".tol rmod dev=5 distribution=Gauss", "Distribution type \"Gauss\" is not recognised."},
        {".tol rmod dev=5 Spread=2", "The keyword \"Spread\" is not recognised."},
        {".tol rmod lot 5 dev=5", "The keyword \"lot 5 dev\" is not recognised."},
    };
    for (const Case& c : cases) {
        const TolStatementCheck check = ParseTolStatement(c.statement);
        // The verdict is derived from the message column, so a row cannot contradict itself; a
        // valid statement must also leave the message empty.
        EXPECT_EQ(check.valid, *c.message == '\0') << c.statement;
        EXPECT_EQ(check.message, c.message) << c.statement;
    }
}

// Both calls share one recorder, so the single entry counted after the second call shows that the
// valid statement raised no message and the faulty one raised exactly one.
TEST(TolStatement, TheUserIsToldTheFaultUnderError)
{
    platform::ScopedRecordingMessages messages;
    EXPECT_TRUE(ConfirmTolStatement(".tol rmod dev=5%"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(ConfirmTolStatement(".tol rmod dev=5% distribution=gauss"));
    // Stops the test here on a wrong count, because the lines below index the first entry.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Distribution type \"gauss\" is not recognised.");
    EXPECT_EQ(messages.shown[0].caption, "Error");
    // Tests only the icon's bits, leaving other flags in the style free.
    EXPECT_NE(messages.shown[0].style & platform::mb::IconWarning, 0u);
}
