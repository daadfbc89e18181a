// The twelve statements: their texts, the checks of their dialogs' OK, their
// records and the operations the wizards use.
#include "setup/configuration.h"

#include "platform/errors.h"
#include "platform/message_service.h"

#include "stream_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

using namespace setup;
using setup_test::ByteBuilder;
using setup_test::Bytes;

namespace {

// Calls GetStatementText directly, which does not ask for the enabled flag: the sensitivity,
// Fourier and distortion cases set only fields and still give text.
TEST(StatementTexts, EachStatementAsTheNetlistTakesIt)
{
    CConfiguration c;
    struct Case {
        std::function<void(CConfiguration&)> set;
        CControlStatement& (*pick)(CConfiguration&);
        std::string text;
    };
    // Each picker names its return type, because a deduced one would be a copy of the concrete
    // statement instead of a reference to the base class. Without captures they convert to the
    // plain function pointer in Case.
    auto ac = [](CConfiguration& x) -> CControlStatement& { return x.ac; };
    auto dc = [](CConfiguration& x) -> CControlStatement& { return x.dc; };
    auto tran = [](CConfiguration& x) -> CControlStatement& { return x.tran; };
    auto op = [](CConfiguration& x) -> CControlStatement& { return x.op; };
    auto temp = [](CConfiguration& x) -> CControlStatement& { return x.temp; };
    auto sens = [](CConfiguration& x) -> CControlStatement& { return x.sens; };
    auto save = [](CConfiguration& x) -> CControlStatement& { return x.save; };
    auto noise = [](CConfiguration& x) -> CControlStatement& { return x.noise; };
    auto tf = [](CConfiguration& x) -> CControlStatement& { return x.tf; };
    auto four = [](CConfiguration& x) -> CControlStatement& { return x.four; };
    auto disto = [](CConfiguration& x) -> CControlStatement& { return x.disto; };
    auto opts = [](CConfiguration& x) -> CControlStatement& { return x.options; };

    // Interval codes 0, 1 and 2 print as DEC, OCT and LIN. The printed order is not that of
    // SetValues: start 10, end 1Meg, interval 0 and 100 points give ".AC DEC 100 10 1Meg". An
    // empty field leaves its blank behind, as in ".AC LIN 5 1 ". An inner DC sweep that lacks its
    // end is dropped as a whole.
    const Case cases[] = {
        {[](CConfiguration& x) { x.ac.SetValues("10", "1Meg", 0, "100"); }, ac, ".AC DEC 100 10 1Meg"},
        {[](CConfiguration& x) { x.ac.SetValues("1", "", 2, "5"); }, ac, ".AC LIN 5 1 "},
        {[](CConfiguration& x) { x.dc.SetValues("V1", "0", "5", "0.1", "", "", "", ""); }, dc, ".DC V1 0 5 0.1"},
        {[](CConfiguration& x) { x.dc.SetValues("V1", "0", "5", "0.1", "I2", "0", "1m", "0.5m"); }, dc,
         ".DC V1 0 5 0.1 I2 0 1m 0.5m"},
        {[](CConfiguration& x) { x.dc.SetValues("V1", "", "5", "1", "I2", "0", "", "0.5m"); }, dc, ".DC V1  5 1"},
        {[](CConfiguration& x) { x.tran.SetValues("1n", "1u", "", "", 0); }, tran, ".TRAN 1n 1u"},
        {[](CConfiguration& x) { x.tran.SetValues("1n", "1u", "", "10p", 0); }, tran, ".TRAN 1n 1u 0 10p"},
        {[](CConfiguration& x) { x.tran.SetValues("1n", "1u", "100n", "", 1); }, tran, ".TRAN 1n 1u 100n UIC"},
        {[](CConfiguration& x) {
             // The transient values are positional, so an empty one before a filled one must print
             // as 0. Here both the start time and the maximum step are filled in this way before
             // the sweep buffer, which is set off by two blanks.
             x.tran.SetValues("1n", "1u", "", "", 0);
             x.tran.sweepBuffer = "10n";
         },
         tran, ".TRAN 1n 1u 0 0  10n"},
        {[](CConfiguration& x) {
             // With a start time of 5n given, only the missing maximum step becomes 0.
             x.tran.SetValues("1n", "1u", "5n", "", 0);
             x.tran.sweepBuffer = "10n";
         },
         tran, ".TRAN 1n 1u 5n 0  10n"},
        {[](CConfiguration& x) { x.op.SetFlags(0, 0, 1); }, op, "*#op\r\n*#showmod all : all"},
        {[](CConfiguration& x) { x.op.SetFlags(1, 1, 1); }, op, "*#op\r\n*#show all : all\r\n*#showmod all : all"},
        {[](CConfiguration& x) { x.op.SetFlags(1, 0, 0); }, op, "*#op"},
        {[](CConfiguration& x) { x.temp.value = "50"; }, temp, ".OPTIONS Temp=50 "},
        {[](CConfiguration& x) { x.sens.dcOutput = "V(3)"; }, sens, "*#sens V(3)\r\n*#print all"},
        {[](CConfiguration& x) {
             // The DC and AC sensitivities are separate directives, each followed by its own print
             // line. Interval 1 prints as OCT here as well.
             x.sens.dcOutput = "V(3)";
             x.sens.acOutput = "V(4)";
             x.sens.interval = 1;
             x.sens.points = "10";
             x.sens.start = "1";
             x.sens.end = "1k";
         },
         sens, "*#sens V(3)\r\n*#print all\r\n*#sens V(4) AC OCT 10 1 1k \r\n*#print all"},
        {[](CConfiguration& x) {
             // The flags become words after "*#save". Without node voltages the word "all" is
             // missing but its blank stays, hence the two blanks in "*#save  allcur" in the next
             // case.
             x.save.nodeVoltages = 1;
             x.save.power = 1;
         },
         save, "*#save all allpow"},
        {[](CConfiguration& x) { x.save.currents = 1; }, save, "*#save  allcur"},
        {[](CConfiguration& x) { x.save.csdf = 1; }, save, ".probe/csdf"},
        {[](CConfiguration& x) {
             // CSDF is a directive of its own, so it goes on a second line instead of joining the
             // save words.
             x.save.nodeVoltages = 1;
             x.save.csdf = 1;
         },
         save, "*#save all\r\n.probe/csdf"},
        {[](CConfiguration& x) { x.noise.SetValues("V(5)", "V1", 0, "10", "1", "1Meg", 0); }, noise,
         ".NOISE V(5) V1 DEC 10 1 1Meg \r\n.PRINT NOISE INOISE ONOISE"},
        {[](CConfiguration& x) { x.noise.SetValues("V(5)", "V1", 2, "10", "1", "1Meg", 1); }, noise,
         ".NOISE V(5) V1 LIN 10 1 1Meg  1\r\n.PRINT NOISE INOISE ONOISE"},
        {[](CConfiguration& x) { x.noise.SetValues("", "V1", 2, "10", "1", "1Meg", 1); }, noise, ""},
        {[](CConfiguration& x) { x.tf.SetValues("V(8)", "V1"); }, tf, ".TF V(8) V1 "},
        {[](CConfiguration& x) {
             x.four.fundamental = "1k";
             x.four.outputs = "V(2) V(3)";
         },
         four, ".FOUR 1k V(2) V(3)"},
        {[](CConfiguration& x) {
             // The interval is not set and stays at 0, which gives DEC. The missing frequency
             // ratio leaves a trailing blank.
             x.disto.points = "10";
             x.disto.start = "1k";
             x.disto.stop = "10Meg";
         },
         disto, ".DISTO DEC 10 1k 10Meg "},
        {[](CConfiguration& x) {
             // The frequency ratio is the last value on the line, in the place where the case
             // before ends with a blank.
             x.disto.interval = 1;
             x.disto.points = "10";
             x.disto.start = "1k";
             x.disto.stop = "10Meg";
             x.disto.f2OverF1 = "0.9";
         },
         disto, ".DISTO OCT 10 1k 10Meg 0.9"},
        {[](CConfiguration&) {}, opts, ".OPTIONS acct"},
        {[](CConfiguration& x) {
             // The output order is fixed by the statement and not by the order of ticking: ITL1 is
             // ticked second but printed first. The two options fall into different groups, each
             // with its own .OPTIONS line, and acct comes last.
             x.options.Checked(COptionsStatementDlg::RELTOL) = 1;
             x.options.Value(COptionsStatementDlg::RELTOL) = "0.01";
             x.options.Checked(COptionsStatementDlg::ITL1) = 1;
             x.options.Value(COptionsStatementDlg::ITL1) = "500";
         },
         opts, ".OPTIONS itl1=500\r\n.OPTIONS reltol=0.01\r\n.OPTIONS acct"},
        {[](CConfiguration& x) {
             // With ACCT cleared its line disappears. Method 1 prints as GEAR, and METHOD and
             // ALTINIT share a line.
             x.options.Checked(COptionsStatementDlg::ACCT) = 0;
             x.options.Checked(COptionsStatementDlg::METHOD) = 1;
             x.options.method = 1;
             x.options.Checked(COptionsStatementDlg::ALTINIT) = 1;
             x.options.Value(COptionsStatementDlg::ALTINIT) = "1u";
         },
         opts, ".OPTIONS method=GEAR altinit=1u"},
        {[](CConfiguration& x) {
             // The method is chosen but its option is not ticked, so nothing is printed for it. An
             // option from the sheet's pages gives a line that already ends with a line break,
             // unlike the text of the main options.
             x.options.Checked(COptionsStatementDlg::ACCT) = 0;
             x.options.method = 1;
             x.options.Sheet().Simulation().Checked(0) = 1;
         },
         opts, ".OPTIONS Chgtol=1E-14 \r\n"},
        {[](CConfiguration& x) {
             // The pages follow the main options in a fixed order: Simulation comes before Model
             // although Model is ticked first, and Pivrel before Pivtol. The values are the ones
             // the pages start with, since only the ticks are set.
             auto& m = x.options.Sheet().Model();
             m.Checked(m.IndexOf("BYPASS")) = 1;
             auto& s = x.options.Sheet().Simulation();
             s.Checked(s.IndexOf("PIVTOL")) = 1;
             s.Checked(s.IndexOf("PIVREL")) = 1;
         },
         opts, ".OPTIONS acct\r\n.OPTIONS Pivrel=1E-3 Pivtol=1E-13 \r\n.OPTIONS Bypass=0 \r\n"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A new configuration for each case keeps fields set by one from showing up in the text of
        // the next.
        CConfiguration fresh;
        cases[i].set(fresh);
        EXPECT_EQ(cases[i].pick(fresh).GetStatementText(), cases[i].text) << "case " << i;
    }
}

// Checks what a new configuration holds, which decides the generated text before the user has
// opened a dialog.
TEST(StatementTexts, EmptinessAndStartState)
{
    CConfiguration c;
    // Only the Save Data statement starts enabled; the options statement
    // starts with ACCT and so is not empty.
    for (int k = 0; k < kStatementCount; ++k) {
        // The cast relies on the kinds being numbered without gaps from 0 up to kStatementCount -
        // 1.
        auto kind = static_cast<StatementKind>(k);
        EXPECT_EQ(c.Statement(kind).GetEnabled(), kind == StatementKind::Save) << k;
        // Temp counts as filled because its value starts with a text; clearing that text below
        // makes it empty.
        bool expectEmpty = kind != StatementKind::Options && kind != StatementKind::Temp;
        EXPECT_EQ(c.Statement(kind).TestEmpty(), expectEmpty) << k;
    }
    // ACCT is the only option ticked at the start, so clearing it leaves the whole options
    // statement empty.
    c.options.Checked(COptionsStatementDlg::ACCT) = 0;
    EXPECT_TRUE(c.options.TestEmpty());
    c.temp.value.clear();
    EXPECT_TRUE(c.temp.TestEmpty());

    // The alternate view of the Save Data statement shows only the CSDF part.
    c.save.nodeVoltages = 1;
    // In this view the node voltages set above do not count, and the statement reports itself
    // disabled although its flag started on. Setting CSDF gives it both text and an enabled state
    // again.
    c.save.SetAlternateView(true);
    EXPECT_EQ(c.save.GetStatementText(), "");
    EXPECT_FALSE(c.save.GetEnabled());
    EXPECT_EQ(c.save.GetSyntaxLine(), "Syntax:\t.probe/csdf");
    c.save.SetCsdf(1);
    EXPECT_EQ(c.save.GetStatementText(), ".probe/csdf");
    EXPECT_TRUE(c.save.GetEnabled());
    c.save.SetAlternateView(false);
    EXPECT_EQ(c.save.GetSyntaxLine(), "Syntax:\t[*#save all | allcur | allpow] | [.probe/csdf]");
}

// ---- The checks of OK ----

struct OkCase {
    // One press of OK on one statement: the values to enter and what must come of it. The name
    // appears in the failure output.
    const char* name;
    // Puts the entered values into the configuration; runOkCases calls it between PrepareAccept
    // and FinishAccept.
    std::function<void(CConfiguration&)> fill;
    StatementKind kind;
    bool accepted;
    const char* message; // nullptr: none
    // The control that FinishAccept asks to have the focus; 0 stands for no particular control, as
    // after an accepted OK or a missing value.
    int focus;
    // Kept apart from accepted because the two can differ: a refused DC sweep leaves the statement
    // enabled, and an accepted but empty transfer function leaves it disabled.
    bool enabledAfter;
};

// Runs the dialog's order of calls on a new configuration for each case: BeginEdit, PrepareAccept,
// the entered values, then FinishAccept.
void runOkCases(const std::vector<OkCase>& cases)
{
    for (const auto& c : cases) {
        // Records the messages so that they can be compared; a new recorder for each case makes
        // the count start at zero.
        platform::ScopedRecordingMessages messages;
        CConfiguration config;
        CControlStatement& s = config.Statement(c.kind);
        s.BeginEdit();
        s.PrepareAccept();
        // The values go in after PrepareAccept, so FinishAccept judges exactly what the case
        // entered.
        c.fill(config);
        EditOutcome out = s.FinishAccept();
        EXPECT_EQ(out.accepted, c.accepted) << c.name;
        if (c.message) {
            // This must be an ASSERT, because the next line reads the first message. A failure
            // leaves the function, so the remaining cases of the list do not run.
            ASSERT_EQ(messages.shown.size(), 1u) << c.name;
            EXPECT_EQ(messages.shown[0].text, c.message) << c.name;
        } else {
            // The first message is read only when the check fails, that is, when there is at least
            // one; googletest does not evaluate the streamed part otherwise.
            EXPECT_TRUE(messages.shown.empty()) << c.name << ": " << messages.shown[0].text;
        }
        EXPECT_EQ(out.focusControl, c.focus) << c.name;
        // Reads the stored flag through Enabled() instead of asking GetEnabled(), whose answer can
        // also depend on other state, as in the alternate view of Save Data.
        EXPECT_EQ(s.Enabled() != 0, c.enabledAfter) << c.name;
    }
}

// Zero has two messages: a lone "0" gets the "cannot be 0" text, while other spellings such as
// "0.0" or "0u" get the text that asks for a positive number.
constexpr const char* kPointsZero = "The number of data points cannot be 0.";
constexpr const char* kPointsInt = "The number of data points must be a positive integer.";
constexpr const char* kStartZero = "The start frequency cannot be 0.";
constexpr const char* kStartPos = "The start frequency must be positive non-zero number.";
constexpr const char* kEndZero = "The end frequency cannot be 0.";
constexpr const char* kEndPos = "The end frequency must be positive non-zero number.";
constexpr const char* kOrder = "The start frequency must be less than the end frequency.";

// The checks have three outcomes: an accepted statement is switched on, a bad value names its
// control, and an incomplete or reversed entry gives focus 0. Leaving all fields empty is accepted
// and still switches the statement on.
TEST(StatementOk, AcAnalysis)
{
    using K = CACStatementDlg;
    // Takes points, start and end in that order. The setter keeps the bare pointers, which works
    // because the cases pass string literals.
    auto set = [](const char* p, const char* s, const char* e) {
        return [=](CConfiguration& c) {
            c.ac.points = p;
            c.ac.start = s;
            c.ac.end = e;
        };
    };
    // Suffixes count in the order check: 1Meg to 1k is refused as reversed. An expression in
    // braces has no number to compare, so "{fmax}" passes as an end frequency.
    runOkCases({
        {"all empty", set("", "", ""), StatementKind::AC, true, nullptr, 0, true},
        {"complete", set("10", "1", "1Meg"), StatementKind::AC, true, nullptr, 0, true},
        {"lone zero points", set("0", "1", "1k"), StatementKind::AC, false, kPointsZero, K::kPoints, false},
        {"zero point zero", set("0.0", "1", "1k"), StatementKind::AC, false, kPointsInt, K::kPoints, false},
        {"fractional points", set("1.5", "1", "1k"), StatementKind::AC, false, kPointsInt, K::kPoints, false},
        {"zero start", set("10", "0", "1k"), StatementKind::AC, false, kStartZero, K::kStart, false},
        {"0u start", set("10", "0u", "1k"), StatementKind::AC, false, kStartPos, K::kStart, false},
        {"zero end", set("10", "1", "0"), StatementKind::AC, false, kEndZero, K::kEnd, false},
        {"negative end", set("10", "1", "-1"), StatementKind::AC, false, kEndPos, K::kEnd, false},
        {"reversed", set("10", "1Meg", "1k"), StatementKind::AC, false, kOrder, 0, false},
        {"expression end", set("10", "1k", "{fmax}"), StatementKind::AC, true, nullptr, 0, true},
        {"incomplete", set("10", "1", ""), StatementKind::AC, false,
         "Please enter values for all fields before selecting OK.", 0, false},
    });
}

// Only the step is checked for zero, and a start value may be missing in either sweep. Unlike the
// AC checks, a refused OK leaves the sweep enabled, although a new one starts disabled.
TEST(StatementOk, DcSweepCatchesEveryZeroStep)
{
    using K = CDCStatementDlg;
    // The inner sweep defaults to empty, so the outer cases name four values only.
    auto set = [](const char* src, const char* start, const char* end, const char* step, const char* isrc = "",
                  const char* istart = "", const char* iend = "", const char* istep = "") {
        return [=](CConfiguration& c) {
            c.dc.outerSource = src;
            c.dc.outerStart = start;
            c.dc.outerEnd = end;
            c.dc.outerStep = step;
            c.dc.innerSource = isrc;
            c.dc.innerStart = istart;
            c.dc.innerEnd = iend;
            c.dc.innerStep = istep;
        };
    };
    const char* outerZero = "The data step for the outer sweep cannot be set to 0.";
    const char* innerZero = "The data step for the inner sweep cannot be set to 0.";
    const char* outerMissing = "Please complete all values for the outer sweep before selecting OK.";
    const char* innerMissing = "Please complete all values for the inner sweep before selecting OK.";
    // Without an outer sweep the inner one is ignored: OK is accepted without a message but the
    // statement ends up disabled. The steps "0.5" and "{s}" guard against a check that is too
    // eager, one starting with the digit 0 and the other holding no readable number.
    std::vector<OkCase> cases = {
        {"outer empty, inner filled", set("", "", "", "", "I1", "0", "1", "1"), StatementKind::DC, true, nullptr, 0,
         false},
        {"start optional", set("V1", "", "5", "1"), StatementKind::DC, true, nullptr, 0, true},
        {"outer incomplete", set("V1", "0", "5", ""), StatementKind::DC, false, outerMissing, 0, true},
        {"inner without step", set("V1", "0", "5", "1", "I1", "0", "1", ""), StatementKind::DC, false, innerMissing, 0,
         true},
        {"inner without start", set("V1", "0", "5", "1", "I1", "", "1", "1m"), StatementKind::DC, true, nullptr, 0,
         true},
        {"step 0.5", set("V1", "0", "5", "0.5"), StatementKind::DC, true, nullptr, 0, true},
        {"inner zero", set("V1", "0", "5", "1", "I1", "0", "1", "0.0"), StatementKind::DC, false, innerZero, 0, true},
        {"inner step expression", set("V1", "0", "5", "1", "I1", "0", "1", "{s}"), StatementKind::DC, true, nullptr, 0,
         true},
    };
    // Zero comes in many spellings, with repeated digits, a unit, a sign, an exponent or no
    // leading digit. Each one must be caught as the value 0, and a comparison with the text "0"
    // would miss all but the first. The spelling serves as the case name too.
    for (const char* zero : {"0", "00", "000", "0.0", "0mV", "0m", "-0", "0e3", ".0", "0.000"})
        cases.push_back({zero, set("V1", "0", "5", zero), StatementKind::DC, false, outerZero, 0, true});
    runOkCases(cases);
    (void)K::kOuterStep;
}

// A maker of case setters for one statement: given a text for each of the
// named fields, a setter that puts them into the configuration's statement.
template <class Statement, std::size_t N>
auto fieldSetter(Statement CConfiguration::*statement, std::array<std::string Statement::*, N> fields)
{
    // Works in two steps: the first call binds the statement and its fields, the second the texts,
    // and the result is a setter for any configuration.
    return [statement, fields](auto... texts) {
        // A wrong number of texts stops the build here instead of leaving a field empty at run
        // time.
        static_assert(sizeof...(texts) == N, "a text for each field");
        // The texts are copied into strings, so the finished setter owns them and does not depend
        // on the arguments still existing.
        const std::array<std::string, N> values{texts...};
        return [statement, fields, values](CConfiguration& c) {
            // The first pointer to member selects the statement in the configuration, the second
            // the field in that statement; text i goes to field i.
            for (std::size_t i = 0; i < N; ++i)
                (c.*statement).*fields[i] = values[i];
        };
    };
}

// The remaining statements share the rules for points and frequencies, but each has its own text
// for missing values and its own treatment of an empty dialog.
TEST(StatementOk, TransientNoiseTfFourierDistoSensOptions)
{
    using T = CTranStatementDlg;
    using N = CNoiseStatementDlg;
    using D = CDistoStatementDlg;
    using S = CSensStatementDlg;
    // The order of the fields here is the order of the texts in the cases below: tran("1n", "1u",
    // "", "10p") sets no start time and a maximum step of 10p.
    auto tran = fieldSetter(&CConfiguration::tran, std::array{&T::dataStep, &T::totalTime, &T::startTime, &T::maxStep});
    auto noise = fieldSetter(&CConfiguration::noise, std::array{&N::output, &N::input, &N::points, &N::start, &N::end});
    auto disto = fieldSetter(&CConfiguration::disto, std::array{&D::points, &D::start, &D::stop, &D::f2OverF1});
    // The DC output is left out, so these cases exercise the AC sensitivity fields alone.
    auto sens = fieldSetter(&CConfiguration::sens, std::array{&S::acOutput, &S::points, &S::start, &S::end});
    const char* noiseAll = "All fields except \"Output component noise contributions\" will require data before "
                           "selecting OK.";
    const char* distoAll = "Please enter values for all non-optional fields before selecting OK.";
    const char* f2 = "The F2 over F1 parameter must be greater than 0 and less than 1.";
    // Empty transient, distortion and sensitivity statements are accepted and enabled, while an
    // empty transfer function or Fourier statement is accepted but stays disabled. The F2 over F1
    // limits are exclusive, so both 0 and 1 are refused. Reversed or equal frequencies point to
    // the start control for noise and distortion, but give focus 0 for sensitivity.
    runOkCases({
        {"tran ok", tran("1n", "1u", "", "10p"), StatementKind::Tran, true, nullptr, 0, true},
        {"tran step too long", tran("1u", "1n", "", ""), StatementKind::Tran, false,
         "The data step time must be less than the total analysis time.", T::kDataStep, false},
        {"tran late start", tran("1n", "1u", "2u", ""), StatementKind::Tran, false,
         "The data start time must be less than the total analysis time.", T::kStartTime, false},
        {"tran expression", tran("{ts}", "1u", "", ""), StatementKind::Tran, true, nullptr, 0, true},
        {"tran total only", tran("", "1u", "", ""), StatementKind::Tran, false,
         "Please enter both the \"Data Step Time\" and \"Total Analysis Time\" before selecting OK.", 0, false},
        {"tran empty", tran("", "", "", ""), StatementKind::Tran, true, nullptr, 0, true},
        {"noise missing output", noise("", "V1", "10", "1", "1Meg"), StatementKind::Noise, false, noiseAll, 0, false},
        {"noise 1.5 points", noise("V(1)", "V1", "1.5", "1", "1Meg"), StatementKind::Noise, false, kPointsInt,
         N::kPoints, false},
        {"noise reversed", noise("V(1)", "V1", "10", "1Meg", "1k"), StatementKind::Noise, false, kOrder, N::kStart,
         false},
        {"noise complete", noise("V(1)", "V1", "10", "1", "1Meg"), StatementKind::Noise, true, nullptr, 0, true},
        {"tf both empty", [](CConfiguration&) {}, StatementKind::TF, true, nullptr, 0, false},
        {"tf one", [](CConfiguration& c) { c.tf.output = "V(8)"; }, StatementKind::TF, false,
         "Please enter values for all fields before selecting OK.", 0, false},
        {"four outputs only", [](CConfiguration& c) { c.four.outputs = "V(2)"; }, StatementKind::Four, false,
         "Please enter values for all fields before selecting OK.", 0, false},
        {"four cleared", [](CConfiguration&) {}, StatementKind::Four, true, nullptr, 0, false},
        {"disto 2.5 points", disto("2.5", "1k", "1Meg", ""), StatementKind::Disto, false, kPointsInt, D::kPoints,
         false},
        {"disto zero points", disto("0", "1k", "1Meg", ""), StatementKind::Disto, false, kPointsZero, D::kPoints,
         false},
        {"disto equal", disto("10", "1k", "1k", ""), StatementKind::Disto, false, kOrder, D::kStart, false},
        {"disto f2 0", disto("10", "1k", "1Meg", "0"), StatementKind::Disto, false, f2, D::kF2OverF1, false},
        {"disto f2 1", disto("10", "1k", "1Meg", "1"), StatementKind::Disto, false, f2, D::kF2OverF1, false},
        {"disto f2 1.5", disto("10", "1k", "1Meg", "1.5"), StatementKind::Disto, false, f2, D::kF2OverF1, false},
        {"disto f2 0.5", disto("10", "1k", "1Meg", "0.5"), StatementKind::Disto, true, nullptr, 0, true},
        {"disto f2 expr", disto("10", "1k", "1Meg", "{r}"), StatementKind::Disto, true, nullptr, 0, true},
        {"disto start only", disto("", "1k", "", ""), StatementKind::Disto, false, distoAll, 0, false},
        {"disto empty", disto("", "", "", ""), StatementKind::Disto, true, nullptr, 0, true},
        {"sens missing start", sens("V(1)", "10", "", "1k"), StatementKind::Sens, false,
         "Please enter values for all AC sensitivity fields before selecting OK.", 0, false},
        {"sens expression start", sens("V(1)", "10", "{fstart}", "1k"), StatementKind::Sens, true, nullptr, 0, true},
        {"sens zero end", sens("V(1)", "10", "1", "0"), StatementKind::Sens, false, kEndZero, S::kEnd, false},
        {"sens reversed", sens("V(1)", "10", "1k", "1"), StatementKind::Sens, false, kOrder, 0, false},
        {"sens all empty", sens("", "", "", ""), StatementKind::Sens, true, nullptr, 0, true},
        {"options checked but empty",
         [](CConfiguration& c) {
             // GMIN starts with a value, so ticking it would pass; the value has to be cleared for
             // the case to hold a ticked option without one.
             c.options.Checked(COptionsStatementDlg::GMIN) = 1;
             c.options.Value(COptionsStatementDlg::GMIN).clear();
         },
         StatementKind::Options, false, "Please make sure that all checked options are assigned a value.", 0, false},
        {"options ok", [](CConfiguration&) {}, StatementKind::Options, true, nullptr, 0, true},
    });
}

// For each listed statement, BeginEdit must remember all the fields its dialog can change and
// CancelEdit must bring them back. A field added to a dialog needs a place in both functions and
// in these cases.
TEST(StatementOk, CancelPutsBackEveryFieldOfItsDialog)
{
    using Setter = std::function<void(CConfiguration&)>;
    using DC = CDCStatementDlg;
    using S = CSensStatementDlg;
    // Both sweeps are filled and changed, since an incomplete inner sweep would not appear in the
    // text that the test compares.
    auto dc =
        fieldSetter(&CConfiguration::dc, std::array{&DC::outerSource, &DC::outerStart, &DC::outerEnd, &DC::outerStep,
                                                    &DC::innerSource, &DC::innerStart, &DC::innerEnd, &DC::innerStep});
    auto sens =
        fieldSetter(&CConfiguration::sens, std::array{&S::dcOutput, &S::acOutput, &S::points, &S::start, &S::end});
    auto four =
        fieldSetter(&CConfiguration::four, std::array{&CFourStatementDlg::fundamental, &CFourStatementDlg::outputs});
    auto temp = fieldSetter(&CConfiguration::temp, std::array{&CTempStatementDlg::value});
    // Runs two setters in turn. It is needed for the sensitivity interval, a number, which
    // fieldSetter cannot set because it takes string fields only.
    auto also = [](Setter first, Setter then) {
        return [first, then](CConfiguration& c) {
            first(c);
            then(c);
        };
    };
    // Each case: the statement, its dialog's fields all set, and all changed.
    const struct {
        // The filled state must give a different text from the changed one, and the changes should
        // reach each field, so that one left out of the restore shows up.
        StatementKind kind;
        Setter fill;
        Setter change;
    } cases[] = {
        {StatementKind::AC, [](CConfiguration& c) { c.ac.SetValues("1", "1k", 1, "10"); },
         [](CConfiguration& c) { c.ac.SetValues("2", "2k", 2, "20"); }},
        {StatementKind::DC, dc("V1", "0", "5", "1", "V2", "1", "2", "0.5"),
         dc("V3", "1", "6", "2", "V4", "2", "3", "0.25")},
        {StatementKind::Tran, [](CConfiguration& c) { c.tran.SetValues("1n", "1u", "0", "10p", 0); },
         [](CConfiguration& c) { c.tran.SetValues("2n", "2u", "1n", "20p", 1); }},
        {StatementKind::Temp, temp("50"), temp("60")},
        {StatementKind::Sens, sens("V(1)", "V(2)", "10", "1", "1k"),
         also(sens("V(3)", "V(4)", "20", "2", "2k"), [](CConfiguration& c) { c.sens.interval = 1; })},
        {StatementKind::Noise, [](CConfiguration& c) { c.noise.SetValues("V(1)", "V1", 0, "10", "1", "1Meg", 0); },
         [](CConfiguration& c) { c.noise.SetValues("V(2)", "V2", 2, "20", "2", "2Meg", 1); }},
        {StatementKind::TF, [](CConfiguration& c) { c.tf.SetValues("V(8)", "V1"); },
         [](CConfiguration& c) { c.tf.SetValues("V(9)", "V2"); }},
        {StatementKind::Four, four("1k", "V(2)"), four("2k", "V(3)")},
        {StatementKind::Options, [](CConfiguration& c) { c.options.Checked(COptionsStatementDlg::RELTOL) = 1; },
         [](CConfiguration& c) {
             // Covers three kinds of change at once: newly ticked options, a new value for RELTOL,
             // which was already ticked, and another method.
             c.options.Checked(COptionsStatementDlg::GMIN) = 1;
             c.options.Value(COptionsStatementDlg::RELTOL) = "0.01";
             c.options.Checked(COptionsStatementDlg::METHOD) = 1;
             c.options.method = 1;
         }},
    };
    for (const auto& test : cases) {
        // Adds the number of the statement kind to failures in the loop, since the cases have no
        // names.
        SCOPED_TRACE(static_cast<int>(test.kind));
        CConfiguration c;
        CControlStatement& statement = c.Statement(test.kind);
        test.fill(c);
        // Taken after the fill and before BeginEdit, so it is the state that Cancel has to
        // reproduce.
        const std::string opened = statement.GetStatementText();
        statement.BeginEdit();
        test.change(c);
        // Shows that the change is visible in the text; without this, the comparison after
        // CancelEdit could pass with nothing restored.
        ASSERT_NE(statement.GetStatementText(), opened);
        statement.CancelEdit();
        EXPECT_EQ(statement.GetStatementText(), opened);
    }
}

// Follows Cancel through less simple paths: after a refused OK, with changes on the option pages,
// and with a dialog that changes its own state on opening.
TEST(StatementOk, CancelPutsBackWhatTheDialogOpenedWith)
{
    CConfiguration c;
    c.ac.SetValues("1", "1k", 1, "10");
    c.ac.BeginEdit();
    // Zero points make the OK below fail, so Cancel has to go back to the state at BeginEdit and
    // not to the one OK had refused: 10 points and interval 1, not 0 and 2.
    c.ac.points = "0";
    c.ac.interval = 2;
    {
        // The recorder takes the refusal message and lives only for this block.
        platform::ScopedRecordingMessages messages;
        EXPECT_FALSE(c.ac.FinishAccept().accepted);
    }
    c.ac.CancelEdit();
    EXPECT_EQ(c.ac.GetStatementText(), ".AC OCT 10 1 1k");
    // A refused OK cleared the flag and Cancel does not set it again.
    EXPECT_FALSE(c.ac.GetEnabled());

    // BeginEdit and CancelEdit of the options cover the main dialog's ticks; the sheet with the
    // further pages is outside what they restore.
    c.options.BeginEdit();
    c.options.Checked(COptionsStatementDlg::GMIN) = 1;
    c.options.Sheet().Boolean().Checked(0) = 1;
    c.options.CancelEdit();
    EXPECT_EQ(c.options.Checked(COptionsStatementDlg::GMIN), 0);
    EXPECT_EQ(c.options.Sheet().Boolean().Checked(0), 1); // pages keep what they took

    // Opening the operating-point dialog with nothing set ticks node voltages.
    c.op.BeginEdit();
    // The tick is made by BeginEdit itself, so pressing OK without touching anything already
    // yields a statement that is not empty.
    EXPECT_EQ(c.op.nodeVoltages, 1);
    EXPECT_TRUE(c.op.FinishAccept().accepted);
    EXPECT_EQ(c.op.GetStatementText(), "*#op");
}

// ---- Wizard operations ----

TEST(StatementOperations, DcConvergenceAdjustment)
{
    // The step is multiplied by one plus the given factor: 100m with .25 gives 0.1 * 1.25 = 0.125.
    // The start at zero becomes 0.1 and the end of 5 stays.
    CDCStatementDlg dc;
    dc.SetValues("V1", "0", "5", "100m", "", "", "", "");
    dc.AdjustForConvergence(".25");
    EXPECT_EQ(dc.outerStart, "0.1");
    EXPECT_EQ(dc.outerEnd, "5");
    EXPECT_EQ(dc.outerStep, "0.125");
    // An empty factor undoes the adjustment and brings back the typed texts, 0 and 100m, instead
    // of computing them from the adjusted numbers.
    dc.AdjustForConvergence("");
    EXPECT_EQ(dc.GetStatementText(), ".DC V1 0 5 100m");

    // Only bounds at zero move: 0.5 and 05 stay as typed.
    dc.SetValues("V1", "0.5", "05", "2", "I1", "0.0", "0m", "1m");
    // A negative factor shortens the step: 2 * 0.75 = 1.50. Of the inner sweep only the bounds
    // move, "0.0" and "0m" both being read as zero; its step of 1m is not scaled.
    dc.AdjustForConvergence("-.25");
    EXPECT_EQ(dc.outerStart, "0.5");
    EXPECT_EQ(dc.outerEnd, "05");
    EXPECT_EQ(dc.outerStep, "1.50");
    EXPECT_EQ(dc.innerStart, "0.1");
    EXPECT_EQ(dc.innerEnd, "0.1");
    EXPECT_EQ(dc.innerStep, "1m");

    // An expression step is left alone rather than read as zero.
    dc.SetValues("V1", "0", "5", "{st}", "", "", "", "");
    dc.AdjustForConvergence(".25");
    EXPECT_EQ(dc.outerStep, "{st}");
}

TEST(StatementOperations, TransientMaximumStepAndUic)
{
    // The maximum step is derived as 0.1 divided by the frequency, and the one set by SetValues is
    // kept so that it can be put back.
    CTranStatementDlg t;
    t.SetValues("1n", "1u", "", "10p", 0);
    // The suffix is read as a number: 0.1 / 100000 is 1e-06, printed with three decimals.
    t.SetMaxStepFromFrequency("100k");
    EXPECT_EQ(t.maxStep, "1.000e-06");
    // A lone "0" withdraws the derived step and restores the original 10p.
    t.SetMaxStepFromFrequency("0");
    EXPECT_EQ(t.maxStep, "10p");
    t.SetMaxStepFromFrequency("");
    EXPECT_EQ(t.maxStep, "1.000e+08"); // 0.1 / 1n: the data step stands in
    // Set again by hand, because the call before left 1.000e+08 there and the next checks have to
    // show that 10p is left alone.
    t.maxStep = "10p";
    t.SetMaxStepFromFrequency("{f}");
    EXPECT_EQ(t.maxStep, "10p");
    t.SetMaxStepFromFrequency("0.0");
    EXPECT_EQ(t.maxStep, "10p");

    // The call returns the setting it was given. Only the word UIC at the end of the line comes
    // and goes; the empty start time prints as 0 in both texts, because the maximum step follows
    // it.
    EXPECT_EQ(t.OverrideUIC(1), 1);
    EXPECT_EQ(t.GetStatementText(), ".TRAN 1n 1u 0 10p UIC");
    EXPECT_EQ(t.OverrideUIC(0), 0);
    EXPECT_EQ(t.GetStatementText(), ".TRAN 1n 1u 0 10p");
}

// These setters serve several options in one call: they choose tolerances, tick what was given and
// enable the statement.
TEST(StatementOperations, OptionSetters)
{
    struct Case {
        const char* current;
        const char* voltage;
        const char* abstol;
        const char* vntol;
    };
    // The tolerances grow with the current and voltage named, and suffixes are read: a current of
    // 10 gives an ABSTOL of 1E-8 and 1k gives 1E-5. The voltages 1 and 100 share a VNTOL of 1E-6,
    // and 5k gives 1E-5.
    const Case cases[] = {{"10", "100", "1E-8", "1E-6"}, {"1k", "5k", "1E-5", "1E-5"}, {"1p", "1", "1E-12", "1E-6"}};
    for (const auto& c : cases) {
        COptionsStatementDlg o;
        // The method name is matched without regard to case, so "Gear" selects method 1, which
        // prints as GEAR.
        o.SetSlowSimulationOptions("", "Gear", "", c.current, c.voltage);
        EXPECT_EQ(o.Value(COptionsStatementDlg::ABSTOL), c.abstol) << c.current;
        EXPECT_EQ(o.Value(COptionsStatementDlg::VNTOL), c.vntol) << c.voltage;
        EXPECT_EQ(o.method, 1);
        EXPECT_TRUE(o.GetEnabled());
    }

    COptionsStatementDlg o;
    // Cleared so that the text below shows the setter ticking ACCT again on its own.
    o.Checked(COptionsStatementDlg::ACCT) = 0;
    o.SetOperatingPointOptions("200", "", "1G", "", "", "");
    EXPECT_EQ(o.GetStatementText(), ".OPTIONS itl1=200\r\n.OPTIONS rshunt=1G\r\n.OPTIONS acct");
    // A new statement stores this value as 1E-12, so the call has written it anew in lower case;
    // the option is still missing from the text above because it is not ticked.
    EXPECT_EQ(o.Value(COptionsStatementDlg::ABSTOL), "1e-12");

    // The volt-second tolerance is the product of the time and voltage arguments, 10n * 5 = 50.0n,
    // and takes precedence over the 1u passed last. The options from the earlier call stay ticked,
    // and the Bypass=0 line from the option pages is new.
    o.SetTransientOptions("", "", "", "", "trap", "10n", "5", "", "", "1u");
    EXPECT_EQ(o.Value(COptionsStatementDlg::VSECTOL), "50.0n");
    EXPECT_EQ(o.GetStatementText(),
              ".OPTIONS itl1=200 method=TRAP\r\n.OPTIONS rshunt=1G vsectol=50.0n\r\n.OPTIONS acct\r\n"
              ".OPTIONS Bypass=0 \r\n");
    // A value the reader cannot take leaves the volt-second value as given.
    o.SetTransientOptions("", "", "", "", "", "{tmax}", "5", "", "", "2u");
    EXPECT_EQ(o.Value(COptionsStatementDlg::VSECTOL), "2u");
    o.SetTransientOptions("", "", "", "", "", "10X", "5", "", "", "3u");
    EXPECT_EQ(o.Value(COptionsStatementDlg::VSECTOL), "3u");
    // The unit in "10ns" is accepted, as the next call shows, so here it is "5V" that cannot be
    // read and makes the setter fall back to 4u.
    o.SetTransientOptions("", "", "", "", "", "10ns", "5V", "", "", "4u");
    EXPECT_EQ(o.Value(COptionsStatementDlg::VSECTOL), "4u");
    // With the last argument empty the product is still stored, but the option is no longer ticked
    // and so does not appear in the text.
    o.SetTransientOptions("", "", "", "", "", "10ns", "5", "", "", "");
    EXPECT_EQ(o.Value(COptionsStatementDlg::VSECTOL), "50.0n");
    EXPECT_EQ(o.Checked(COptionsStatementDlg::VSECTOL), 0);
}

// Covers the option pages as a whole: resetting them, checking their values and copying them along
// with the main options.
TEST(StatementOperations, MoreOptionsResetAndCopy)
{
    COptionsStatementDlg a;
    auto& b = a.Sheet().Boolean();
    // Resetting is not the same as starting new: the first Boolean value is 5.0 in a new statement
    // and 3.5 after ResetMoreOptions.
    EXPECT_EQ(b.Value(0), "5.0");
    a.ResetMoreOptions();
    EXPECT_EQ(b.Value(0), "3.5");
    EXPECT_EQ(b.Value(1), "1.5");
    EXPECT_EQ(b.Value(2), "0.3");

    platform::ScopedRecordingMessages messages;
    auto& sim = a.Sheet().Simulation();
    // NOISETEMP and TRYTOCOMPACT pass the check just by being ticked. MINSTEP starts without a
    // value, so ticking it makes CheckValues fail, with a single message over both calls.
    sim.Checked(sim.IndexOf("NOISETEMP")) = 1;
    sim.Checked(sim.IndexOf("TRYTOCOMPACT")) = 1;
    EXPECT_TRUE(sim.CheckValues());
    sim.Checked(sim.IndexOf("MINSTEP")) = 1;
    EXPECT_FALSE(sim.CheckValues());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Please make sure that all checked options are assigned a value.");

    // CopyFrom has to carry the ticks, the temperature copy and the pages. The Boolean value is
    // compared directly, because its option is not ticked and a loss would not show in the text.
    COptionsStatementDlg copy;
    a.Checked(COptionsStatementDlg::TRTOL) = 1;
    a.SetTemperatureCopy("85", 1);
    EXPECT_TRUE(copy.CopyFrom(a));
    EXPECT_EQ(copy.GetStatementText(), a.GetStatementText());
    EXPECT_EQ(copy.GetTemperatureCopy(), "85");
    EXPECT_EQ(copy.Sheet().Boolean().Value(0), "3.5");
}

// ---- Records ----

template <class S>
Bytes record(S& s, int format = 18)
{
    // Stores one statement on its own and returns the bytes. The format is the version of the
    // drawing being written, which decides the fields the record holds.
    return setup_test::storeBytes([&](platform::Archive& ar) { s.Serialize(ar); }, format);
}

// Pins the stored form byte by byte, since existing drawings depend on it. A record begins with
// its version and its enabled flag, then come the fields.
TEST(StatementRecords, ByteLayouts)
{
    CACStatementDlg ac;
    // The record keeps interval, points, start and end in this order, which differs from the order
    // of the arguments. The second word is 1 because SetValues enables the statement.
    ac.SetValues("1", "1Meg", 2, "10");
    EXPECT_EQ(record(ac), ByteBuilder().u32(1).u32(1).u32(2).str("10").str("1").str("1Meg").bytes);

    CDistoStatementDlg disto;
    // Filled by assignment, so the enabled word is 0, and empty texts are stored in their places
    // instead of being left out.
    disto.points = "5";
    disto.f2OverF1 = "0.9";
    EXPECT_EQ(record(disto), ByteBuilder().u32(1).u32(0).u32(0).str("5").str("").str("").str("0.9").bytes);

    CSaveDataDlg save;
    // The record has five words: version, enabled and three flags, although the statement has four
    // flags. Of the two set here only one is written.
    save.currents = 1;
    save.csdf = 1;
    EXPECT_EQ(record(save), ByteBuilder().u32(1).u32(1).u32(0).u32(1).u32(0).bytes);

    CTranStatementDlg tran;
    tran.SetValues("1n", "1u", "", "", 1);
    // Set in both records below but written only from format 10 on, where the record version rises
    // from 2 to 3. At format 9 the value is dropped without an error.
    tran.sweepBuffer = "5n";
    {
        EXPECT_EQ(record(tran, 9), ByteBuilder().u32(2).u32(1).u32(1).str("1n").str("1u").str("").str("").bytes);
    }
    {
        EXPECT_EQ(record(tran, 10),
                  ByteBuilder().u32(3).u32(1).u32(1).str("1n").str("1u").str("").str("").str("5n").bytes);
    }

    // The options record of a drawing of version 9: record version 1, no
    // volt-second pair, nothing of the later options.
    COptionsStatementDlg opts;
    opts.Checked(COptionsStatementDlg::RELTOL) = 1;
    opts.method = 1;
    {
        ByteBuilder b;
        // The second word is 0, because assigning the options directly does not enable the
        // statement.
        b.u32(1).u32(0);
        b.u32(0).str("1E-12"); // ABSTOL
        b.u32(1).str("0.001"); // RELTOL
        b.u32(0).str("1E-6");  // VNTOL
        b.u32(1);              // ACCT
        b.u32(0).str(".025");  // ISCALE
        b.u32(0).str("100");   // ITL1
        b.u32(0).str("50");    // ITL2
        b.u32(0).str("10");    // ITL4
        b.u32(0).str("60");    // LOGSCALE
        // ACCT has a flag and no value, while METHOD has a number in place of a text. The chosen
        // method is written even though the option is not ticked, so the choice survives saving.
        b.u32(0).u32(1);       // METHOD, GEAR
        b.u32(0).str("1E-12"); // GMIN
        b.u32(0).str("1E12");  // RSHUNT
        b.u32(0).str("27");    // temperature copy
        b.u32(0).str("2");     // VSCALE
        EXPECT_EQ(record(opts, 9), b.bytes);
    }
}

TEST(StatementRecords, OptionVersionGatesRoundTrip)
{
    // Fields a record does not hold keep the reader's values.
    struct Gate {
        // The drawing version used for both writing and reading, followed by the fields that
        // should come through at that version.
        int format;
        bool vsectol, altinit, autotol;
    };
    // The versions lie around the points where fields were added: VSECTOL comes through from 10 on
    // and ALTINIT from 13 on, while AUTOTOL is absent at 13 and present at 15.
    const Gate gates[] = {{9, false, false, false}, {10, true, false, false}, {12, true, false, false},
                          {13, true, true, false},  {15, true, true, true},   {18, true, true, true}};
    for (const auto& g : gates) {
        COptionsStatementDlg out;
        // These values differ from the starting ones, so a field that was read can be told from
        // one that kept its start value: 5u against 1E-6, 3 against 0, -4 against -2.
        out.Checked(COptionsStatementDlg::VSECTOL) = 1;
        out.Value(COptionsStatementDlg::VSECTOL) = "5u";
        out.Value(COptionsStatementDlg::ALTINIT) = "3";
        out.Value(COptionsStatementDlg::AUTOTOL) = "-4";
        Bytes bytes = record(out, g.format);
        COptionsStatementDlg in;
        // The reader is given the same format as the writer; with another one it would look for
        // fields in the wrong places.
        setup_test::loadBytes(
            bytes, [&](platform::Archive& ar) { in.Serialize(ar); }, g.format);
        EXPECT_EQ(in.Value(COptionsStatementDlg::VSECTOL), g.vsectol ? "5u" : "1E-6") << g.format;
        EXPECT_EQ(in.Checked(COptionsStatementDlg::VSECTOL), g.vsectol ? 1 : 0) << g.format;
        EXPECT_EQ(in.Value(COptionsStatementDlg::ALTINIT), g.altinit ? "3" : "0") << g.format;
        EXPECT_EQ(in.Value(COptionsStatementDlg::AUTOTOL), g.autotol ? "-4" : "-2") << g.format;
    }
}

// The pages have a record of their own, written by SerializeMoreOptions, and gain options with
// later drawing versions.
TEST(StatementRecords, MoreOptionsPagesByVersion)
{
    COptionsStatementDlg out;
    auto& sim = out.Sheet().Simulation();
    sim.Checked(sim.IndexOf("NOISETEMP")) = 1;
    sim.Checked(sim.IndexOf("PIVREL")) = 1;
    auto& screen = out.Sheet().ScreenFile();
    screen.Checked(screen.IndexOf("NOACBIASPRINT")) = 1;
    // Only the value is changed, without a tick, to show that values of unticked options are
    // stored too.
    screen.Value(screen.IndexOf("PARAMDIGITS")) = "4";

    struct Gate {
        int format;
        bool noisetemp, paramdigits;
    };
    // Nothing is written before version 7. NOISETEMP joins at 12, and NOACBIASPRINT and
    // PARAMDIGITS are there from 18 on; 11 and 17 test the last version before each step.
    const Gate gates[] = {{6, false, false}, {7, false, false}, {11, false, false},
                          {12, true, false}, {17, true, false}, {18, true, true}};
    std::size_t previous = 0;
    for (const auto& g : gates) {
        Bytes bytes = setup_test::storeBytes([&](platform::Archive& ar) { out.SerializeMoreOptions(ar); }, g.format);
        if (g.format < 7)
            EXPECT_TRUE(bytes.empty());
        else
            EXPECT_GE(bytes.size(), previous);
        previous = bytes.size();
        COptionsStatementDlg in;
        // For format 6 there are no bytes at all, so the reader must return without trying to
        // read.
        setup_test::loadBytes(
            bytes, [&](platform::Archive& ar) { in.SerializeMoreOptions(ar); }, g.format);
        auto& s = in.Sheet().Simulation();
        auto& f = in.Sheet().ScreenFile();
        EXPECT_EQ(s.Checked(s.IndexOf("NOISETEMP")), g.noisetemp ? 1 : 0) << g.format;
        EXPECT_EQ(s.Checked(s.IndexOf("PIVREL")), g.format >= 7 ? 1 : 0) << g.format;
        // Shares the gate of PARAMDIGITS, because both options of this page come through from the
        // same version.
        EXPECT_EQ(f.Checked(f.IndexOf("NOACBIASPRINT")), g.paramdigits ? 1 : 0) << g.format;
        EXPECT_EQ(f.Value(f.IndexOf("PARAMDIGITS")), g.paramdigits ? "4" : "2") << g.format;
    }

    // The flag order of the Simulation page: PIVREL's flag comes before
    // PIVTOL's, NOISETEMP's only at the end.
    COptionsStatementDlg one;
    auto& p = one.Sheet().Simulation();
    p.Checked(p.IndexOf("PIVREL")) = 1;
    Bytes bytes = setup_test::storeBytes([&](platform::Archive& ar) { one.SerializeMoreOptions(ar); }, 12);
    // The expected start of the record holds thirteen flags, then the value texts, then the late
    // flag of NOISETEMP. PIVREL's flag is at index 8, counted from 0, and is the only one set.
    ByteBuilder expect;
    for (int i = 0; i < 13; ++i)
        expect.u32(i == 8 ? 1 : 0);
    for (const char* v : {"1E-14", "10", "2", "", "", "1", "6", "1E-3", "1E-13", "0", "27"})
        expect.str(v);
    expect.u32(0);
    // Only the beginning is compared, so what the record holds after these fields is not fixed by
    // this check.
    Bytes first(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(expect.bytes.size()));
    EXPECT_EQ(first, expect.bytes);
}

// Bad records must end in an ArchiveError instead of leaving a statement with a version, interval
// or method it has no meaning for.
TEST(StatementRecords, UnplaceableRecordsAreArchiveErrors)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(CConfiguration&, platform::Archive&)> read;
    };
    // The cases cover unknown versions above and below the supported one, numbers outside their
    // choices and a record that stops early. Interval 3 is just past LIN, which is 2. The word
    // 0x80000000 is negative when taken as a signed 32-bit number, so checking the upper limit
    // alone would let it through.
    const Case cases[] = {
        {"operating point version 2", ByteBuilder().u32(2).u32(1).u32(1).u32(0).u32(0).bytes,
         [](CConfiguration& c, platform::Archive& ar) { c.op.Serialize(ar); }},
        {"save data version 0", ByteBuilder().u32(0).u32(1).u32(1).u32(0).u32(0).bytes,
         [](CConfiguration& c, platform::Archive& ar) { c.save.Serialize(ar); }},
        {"fourier version 7", ByteBuilder().u32(7).u32(1).str("1k").str("V(1)").bytes,
         [](CConfiguration& c, platform::Archive& ar) { c.four.Serialize(ar); }},
        {"ac interval 3", ByteBuilder().u32(1).u32(1).u32(3).str("").str("").str("").bytes,
         [](CConfiguration& c, platform::Archive& ar) { c.ac.Serialize(ar); }},
        {"noise interval huge", ByteBuilder().u32(1).u32(1).u32(0x80000000u).bytes,
         [](CConfiguration& c, platform::Archive& ar) { c.noise.Serialize(ar); }},
        {"options method 2", Bytes{}, [](CConfiguration& c, platform::Archive& ar) { c.options.Serialize(ar); }},
        {"truncated dc", ByteBuilder().u32(1).u32(1).str("V1").bytes,
         [](CConfiguration& c, platform::Archive& ar) { c.dc.Serialize(ar); }},
    };
    for (const auto& c : cases) {
        // A copy, because the cases are const and the options record is filled in below.
        Bytes bytes = c.bytes;
        // Empty bytes mark the options case, whose record is long enough that it is written by the
        // statement itself and then altered.
        if (bytes.empty()) {
            // A whole options record with the method word set to 2.
            COptionsStatementDlg o;
            bytes = record(o, 8);
            // version, enabled, 3 pairs, ACCT, 5 pairs, METHOD flag: the method word follows.
            std::size_t at = 4 + 4;
            for (const char* s : {"1E-12", "0.001", "1E-6"})
                at += 4 + 1 + std::string(s).size();
            at += 4;
            // These must match the starting values of the options in length; a changed default
            // would move the method word, and the byte would be set in the wrong place.
            for (const char* s : {".025", "100", "50", "10", "60"})
                at += 4 + 1 + std::string(s).size();
            at += 4;
            // The word was 0, the starting method, and its low byte is stored first, so changing
            // this one byte makes it 2, one past GEAR.
            bytes[at] = 2;
        }
        CConfiguration config;
        // Read with format 8, the same one the options record above was written with, so the
        // altered word is the only thing wrong with that record.
        EXPECT_THROW(setup_test::loadBytes(
                         bytes, [&](platform::Archive& ar) { c.read(config, ar); }, 8),
                     platform::ArchiveError)
            << c.name;
    }
}

} // namespace
