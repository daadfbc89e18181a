// Field checks and number routines of the set-up statements.
#include "setup/statement_checks.h"
#include "setup/ui/statement_exchange.h"

#include "platform/data_exchange.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <cmath>
#include <string>

using namespace setup;

namespace {

// Pins down which texts the statement fields accept and how their numbers are read, then runs the
// same rules through real Qt controls. The table tests call the check and number functions
// directly and need no application object. The last test passes strings through the DDX_ routines
// in both directions, where a failed check shows a message and throws.
struct TextCase {
    const char* text;
    bool ok;
};

TEST(StatementChecks, StatementValueTable)
{
    // Letters after a number pass if they start with a scale letter, as in "10Kohm", or follow a
    // complete exponent, as in "1E5X"; "1x" has neither and fails. Blanks fail even at the end,
    // because trimming is left to the exchange routines.
    const TextCase cases[] = {
        {"1k", true},     {"1.5MEG", true}, {"-2.2e-3", true}, {"1E+5", true},  {"{rval}", true},
        {"", true},       {"10Kohm", true}, {"5ns", true},     {"2uF", true},   {".5", true},
        {"1.2.3", false}, {"1e", false},    {"1E+", false},    {"k1", false},   {"1x", false},
        {"1-2", false},   {"1,5", false},   {"1 k", false},    {"{a", false},   {"1_0", false},
        {"-", false},     {"1/2", false},   {"1E5X", true},    {"1E5 ", false}, {"\xB5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckStatementValue(c.text), c.ok) << "'" << c.text << "'";
}

TEST(StatementChecks, TestSpiceNumberStopsAtScaleLettersAndExponentLetters)
{
    EXPECT_TRUE(TestSpiceNumber("1E5X"));
    EXPECT_TRUE(TestSpiceNumber("10Kohm"));
    // An opening brace is enough here, while CheckStatementValue refuses "{a" for its missing
    // closing brace.
    EXPECT_TRUE(TestSpiceNumber("{anything at all"));
    EXPECT_FALSE(TestSpiceNumber("1Q"));
    EXPECT_FALSE(TestSpiceNumber("+"));
}

TEST(StatementChecks, SourceOutputAndListTables)
{
    struct Case {
        const char* text;
        bool enabled;
        bool ok;
    };
    // A disabled field is excused only from the first-letter test: "R1" passes, but "V 1" is still
    // refused for its blank.
    const Case sources[] = {
        {"V1", true, true},  {"i2", true, true},    {"", true, true},      {"R1", true, false},
        {"R1", false, true}, {"V 1", false, false}, {"V\t1", true, false},
    };
    for (const auto& c : sources)
        EXPECT_EQ(CheckSourceRefDes(c.text, c.enabled), c.ok) << c.text;

    const Case nodes[] = {
        {"V(1)", true, true}, {"v(out)", true, true},  {"I(R1)", true, true}, {"x(3)", true, true},
        {"", true, true},     {"V1", true, false},     {"1", true, false},    {"V( 1)", true, false},
        {"V1", false, true},  {"V( 1)", false, false},
    };
    for (const auto& c : nodes)
        EXPECT_EQ(CheckOutputNode(c.text, c.enabled), c.ok) << c.text;

    // A separator must stand between two nodes, so " ;" and a trailing ";" both fail. Disabling
    // the field relaxes the node test without removing it: "abc" is refused, "abcd" passes.
    const Case lists[] = {
        {"V(1) V(2);V(3)", true, true}, {"V(1)\tV(2)", true, true}, {"", true, true},
        {"V(1) ;V(2)", true, false},    {"V1", true, false},        {"V(1);", true, false},
        {"V(1) V(2)", true, true},      {"abc V(2)", false, false}, {"abcd V(2)", false, true},
    };
    for (const auto& c : lists)
        EXPECT_EQ(CheckOutputNodeList(c.text, c.enabled), c.ok) << c.text;
}

TEST(StatementChecks, NumberRoutines)
{
    struct Exp {
        const char* text;
        int exponent;
    };
    // Case is ignored, so "1M" is milli (-3) and only "meg" gives 6. "1mil" also counts as -3.
    const Exp exps[] = {{"1G", 9},    {"1T", 12}, {"1m", -3}, {"1meg", 6}, {"1M", -3},  {"1mil", -3},
                        {"1e-7", -7}, {"2", 0},   {"", 0},    {"k", 3},    {"1f", -15}, {"3p", -12},
                        {"3n", -9},   {"3u", -6}, {"1x", 0},  {"1E+05", 5}};
    for (const auto& e : exps)
        EXPECT_EQ(ScaleExponent(e.text), e.exponent) << e.text;

    EXPECT_TRUE(ValueLess("5G", "1T"));
    EXPECT_FALSE(ValueLess("1k", "1000"));
    // Empty text has the value 0, which makes it less than 1n.
    EXPECT_TRUE(ValueLess("", "1n"));

    EXPECT_FALSE(AllDigits(""));
    EXPECT_FALSE(AllDigits("1.0"));
    EXPECT_FALSE(AllDigits("+1"));
    EXPECT_TRUE(AllDigits("007"));

    bool empty = false;
    EXPECT_EQ(SpiceStringValue("", empty), 0.0);
    EXPECT_TRUE(empty);
    EXPECT_DOUBLE_EQ(SpiceStringValue("4.7k", empty), 4700.0);
    // The flag was left true by the empty string above, so this proves that the call also clears
    // it.
    EXPECT_FALSE(empty);
    EXPECT_DOUBLE_EQ(SpiceStringValue("100m"), 0.1);
    EXPECT_DOUBLE_EQ(SpiceStringValue("2e-3"), 0.002);
    // Absurd exponents stay defined.
    EXPECT_EQ(SpiceStringValue("1e-99999999999"), 0.0);
    // An exponent of 99999999999 does not fit a 32-bit int, so the result has to saturate to zero
    // or infinity.
    EXPECT_TRUE(std::isinf(SpiceStringValue("1e99999999999")));

    // The argument is changed in place: the number is cut off and the suffix stays. Text without a
    // leading number gives 0 and is left whole.
    std::string rest = "-12.5kHz";
    EXPECT_DOUBLE_EQ(SplitMantissa(rest), -12.5);
    EXPECT_EQ(rest, "kHz");
    rest = "{x}";
    EXPECT_EQ(SplitMantissa(rest), 0.0);
    EXPECT_EQ(rest, "{x}");
}

// The exchange routines read, trim and test the control's text; a refusal
// shows the check's message and leaves the focus on the control.
TEST(StatementChecks, DataExchangeTrimsStoresAndRefuses)
{
    // Qt keeps references to argc and argv, so they must outlive the application object, which in
    // turn must exist before the first widget.
    int argc = 1;
    char name[] = "statement_checks_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::ScopedRecordingMessages messages;

    QDialog dialog;
    auto* value = new QLineEdit(&dialog);
    auto* source = new QLineEdit(&dialog);
    auto* node = new QLineEdit(&dialog);
    auto* list = new QLineEdit(&dialog);

    // With save false the strings go to the controls, with save true they come back. A refusal
    // throws, so the routines after it do not run.
    auto exchange = [&](bool save, std::string& v, std::string& s, std::string& n, std::string& l) {
        platform::DataExchange dx(&dialog, save);
        dx.addControl(1, value);
        dx.addControl(2, source);
        dx.addControl(3, node);
        dx.addControl(4, list);
        DDX_StatementValue(dx, 1, v);
        DDX_SourceRefDes(dx, 2, s);
        DDX_OutputNode(dx, 3, n);
        DDX_OutputNodeList(dx, 4, l);
    };

    std::string v = "1k", s = "V1", n = "V(2)", l = "V(1) V(2)";
    exchange(false, v, s, n, l);
    EXPECT_EQ(value->text().toStdString(), "1k");
    EXPECT_EQ(list->text().toStdString(), "V(1) V(2)");

    value->setText("  10u \t");
    exchange(true, v, s, n, l);
    EXPECT_EQ(v, "10u");
    EXPECT_TRUE(messages.shown.empty());

    struct Bad {
        QLineEdit* control;
        const char* text;
        int id;
        const char* message;
    };
    const Bad bad[] = {
        {value, "1.2.3", 1, kMsgStatementValue},
        {source, "R1", 2, kMsgSourceRefDes},
        {node, "V1", 3, kMsgOutputNode},
        {list, "V(1) ;V(2)", 4, kMsgOutputNode},
    };
    // The old text is put back after each row; otherwise "1.2.3" would stay in the value field and
    // the next row would fail with id 1 instead of 2.
    for (const auto& b : bad) {
        messages.clear();
        QString old = b.control->text();
        b.control->setText(b.text);
        try {
            exchange(true, v, s, n, l);
            ADD_FAILURE() << b.text << " was accepted";
        } catch (const platform::DataExchangeFailure& f) {
            EXPECT_EQ(f.controlId(), b.id);
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, b.message);
        EXPECT_EQ(messages.shown[0].style & platform::mb::ButtonMask, platform::mb::Ok);
        b.control->setText(old);
    }

    // A disabled source field is not tested for its first letter.
    source->setText("R1");
    source->setEnabled(false);
    messages.clear();
    exchange(true, v, s, n, l);
    EXPECT_EQ(s, "R1");
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
