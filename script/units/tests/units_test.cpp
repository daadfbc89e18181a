// Units of measure: parsing, display, the rules that name derived units, the
// units of operators and functions, and the reader of the rule files.
#include "script/units/units.h"

#include "platform/archive.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using graph::CUnits;
using graph::FunctionScales;
using graph::UnitRules;
using graph::Units;

namespace {

using Names = std::vector<std::string>;

// Fills the term directly instead of parsing text, so a test of display or arithmetic does not
// depend on the parser, and terms with a function and its argument can be built too.
CUnits Made(const Names& numerator, const Names& denominator = {}, const std::string& op = {},
            const std::string& argument = {})
{
    Units t;
    t.numerator = numerator;
    t.denominator = denominator;
    t.op = op;
    t.op_argument = argument;
    return CUnits(t);
}

// The root directory is a macro that the build must define; the tests that load these rules need
// the real files in that folder.
std::filesystem::path StagedRuleFolder()
{
    return std::filesystem::path(KORVALEN_ROOT_DIR) / "pv";
}

// The rule files as the install root holds them.
class StagedRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph::UnitRulesLoad load = rules.LoadUnitRules(StagedRuleFolder());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its rules.
        ASSERT_TRUE(load.loaded) << load.warning << "\n" << load.detail;
    }

    // Passing the rules lets derived names appear; the tests that pass null see the units without
    // them.
    std::string Shown(const CUnits& u) const { return u.GetText(&rules); }

    UnitRules rules;
};

} // namespace

// ---------------------------------------------------------------------------
// Parsing and display

TEST(UnitsText, ParsesNumeratorAndDenominator)
{
    struct Case {
        const char* text;
        Names numerator;
        Names denominator;
    };
    // Blanks and extra parentheses disappear, a numerator of 1 means no names, and the empty
    // factor in volt**ampere is skipped. Text made of parentheses alone gives an empty term and no
    // error.
    const Case cases[] = {
        {"volt*volt/hertz", {"volt", "volt"}, {"hertz"}},
        {"(volt*ampere)/second", {"volt", "ampere"}, {"second"}},
        {"volt/(hertz*hertz)", {"volt"}, {"hertz", "hertz"}},
        {" volt ", {"volt"}, {}},
        {"1/second", {}, {"second"}},
        {"1 / (second*second)", {}, {"second", "second"}},
        {"volt**ampere", {"volt", "ampere"}, {}},
        {"", {}, {}},
        {"((((", {}, {}},
        {"((volt*ampere))/second", {"volt", "ampere"}, {"second"}},
    };
    for (const Case& c : cases) {
        // The names are checked as parsed, before any simplification: volt*volt stays two entries.
        Units t(c.text);
        EXPECT_EQ(t.numerator, c.numerator) << c.text;
        EXPECT_EQ(t.denominator, c.denominator) << c.text;
    }
}

TEST(UnitsText, DisplaysWithPluralsAndParentheses)
{
    struct Case {
        CUnits units;
        const char* shown;
    };
    // Only the last numerator name takes a plural s, and the denominator takes none. Names such as
    // percent, dBm and siemens stay as they are. The argument of pow stands directly before the
    // units, equal names above and below cancel, and an empty numerator with a denominator shows
    // as 1.
    const Case cases[] = {
        {Made({"volt"}), "volts"},
        {Made({"volt", "ampere"}), "volt amperes"},
        {Made({"volt"}, {"second"}), "volts / second"},
        {Made({}, {"second", "second"}), "1 / (second second)"},
        {Made({"volt"}, {}, "dB"), "dB(volts)"},
        {Made({}, {}, "dB"), "dB"},
        {Made({"hertz"}, {}, "sqrt"), "sqrt(hertz)"},
        {Made({"volt"}, {}, "pow", "500m"), "pow(500mvolts)"},
        {Made({"percent"}), "percent"},
        {Made({"unknown"}), "unknown"},
        {Made({"dBm"}), "dBm"},
        {Made({"siemens"}), "siemens"},
        {Made({"volt"}, {"volt"}), ""},
        {Made({}), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.units.GetText(nullptr), c.shown) << c.units.GetTextAsWritten();
    // The second argument puts an x between the factors where a blank would stand.
    EXPECT_EQ(Made({"volt", "ampere"}, {"second", "second"}).GetText(nullptr, true),
              "volt x amperes / (second x second)");
}

TEST(UnitsText, SetUnitsTextDropsOnePluralS)
{
    CUnits u;
    // The s is dropped because display adds it again. The single letter s is kept, since dropping
    // it would leave no name at all.
    graph::SetUnitsText(u, "volts");
    EXPECT_TRUE(u.IsText("volt"));
    EXPECT_EQ(u.GetText(nullptr), "volts");
    graph::SetUnitsText(u, "s");
    EXPECT_TRUE(u.IsText("s"));
    EXPECT_EQ(u.GetText(nullptr), "s");
    // The function name is handed over separately and wraps the units on display.
    u.SetText("volt", "dB");
    EXPECT_EQ(u.GetText(nullptr), "dB(volts)");
}

TEST(UnitsText, RawLineRoundTrip)
{
    const CUnits samples[] = {
        Made({"volt", "volt"}, {"hertz"}),
        Made({"volt"}, {}, "pow", "500m"),
        Made({}, {"second"}),
        Made({}, {}, "dB"),
    };
    for (const CUnits& u : samples) {
        std::string raw = u.RawText();
        // A search limited to position 0 tests whether the text starts with the prefix.
        ASSERT_EQ(raw.rfind(" Units: ", 0), 0u) << raw;
        // Read back word by word as the raw-file reader feeds them.
        CUnits back;
        // 1 to 4 stand for the four markers and 5 for a word with no marker directly before it. In
        // "num= volt volt" the first volt is passed as 3 and the second as 5, which goes on with
        // the numerator.
        int kind = 5;
        // Skips the 8 characters of the prefix checked above.
        std::string words = raw.substr(8);
        for (std::size_t at = 0; at < words.size();) {
            std::size_t end = words.find(' ', at);
            std::string word = words.substr(at, end - at);
            at = end + 1;
            if (word == "op=" || word == "oparg=" || word == "num=" || word == "den=") {
                kind = word == "op=" ? 1 : word == "oparg=" ? 2 : word == "num=" ? 3 : 4;
                continue;
            }
            back.AddRawField(word, kind);
            kind = 5;
        }
        // Comparing whole terms covers the function and its argument as well as the names.
        EXPECT_EQ(back.term(), u.term()) << raw;
    }
    // Empty units write nothing, not even the prefix.
    EXPECT_EQ(CUnits().RawText(), "");
}

TEST(UnitsText, RawFieldBeforeAnyKindIsDropped)
{
    CUnits u;
    // No kind is known yet, so this word is dropped. The later 5 follows a 3 and adds a second
    // volt to the numerator.
    u.AddRawField("stray", 5);
    u.AddRawField("volt", 3);
    u.AddRawField("volt", 5);
    u.AddRawField("hertz", 4);
    EXPECT_EQ(u.term(), Made({"volt", "volt"}, {"hertz"}).term());
}

TEST(UnitsText, ArchiveRoundTripAndRefusals)
{
    CUnits stored = Made({"volt"}, {"hertz", "hertz"}, "sqrt", "2.00");
    platform::MemoryStream stream;
    {
        platform::Archive out(stream, platform::Archive::Store);
        stored.Serialize(out);
        out.close();
    }
    // Copied only after the archive is closed, when the store is finished. The bad inputs below
    // are made from these good bytes, so each differs from them in one respect.
    std::vector<std::uint8_t> bytes = stream.data();
    {
        platform::MemoryStream in_stream(bytes);
        platform::Archive in(in_stream, platform::Archive::Load);
        CUnits loaded;
        loaded.Serialize(in);
        EXPECT_EQ(loaded.term(), stored.term());
    }
    // A term count other than one, and data cut short, are archive errors.
    std::vector<std::uint8_t> two = bytes;
    two[0] = 2;
    // Seven bytes are fewer than the stored term needs, so the load runs out of data partway.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 7);
    for (const auto& bad : {two, cut}) {
        platform::MemoryStream in_stream(bad);
        platform::Archive in(in_stream, platform::Archive::Load);
        CUnits loaded;
        EXPECT_THROW(loaded.Serialize(in), platform::ArchiveError);
    }
}

// ---------------------------------------------------------------------------
// Rules

TEST_F(StagedRules, NamesDerivedUnits)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    // Several rows need more than one rule. With ohm = volt/ampere, ampere*ampere*ohm becomes
    // ampere*volt, which is a watt, and volt*volt/ohm becomes volt*ampere, a watt again.
    // ampere/volt is an ohm upside down and shows as 1 / ohm. volt/hertz has no name and stays.
    const Case cases[] = {
        {"volt/ampere", "ohms"},       {"volt*ampere", "watts"},   {"ampere*ampere*ohm", "watts"},
        {"volt*volt/ohm", "watts"},    {"coulomb/volt", "farads"}, {"volt*second/ampere", "henrys"},
        {"ampere*second", "coulombs"}, {"watt*second", "joules"},  {"volt/hertz", "volts / hertz"},
        {"ampere/volt", "1 / ohm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(CUnits(c.text)), c.shown) << c.text;
}

TEST_F(StagedRules, SquareRootOfASquareIsThePlainUnits)
{
    // Each name occurs twice, so the root can take one of each pair. The single volt further down
    // cannot be halved, so it stays inside sqrt.
    std::unique_ptr<CUnits> u = std::make_unique<CUnits>("volt*volt/(hertz*hertz)");
    graph::UnitsFunctionResult(u, 3, "sqrt", rules, {});
    EXPECT_EQ(Shown(*u), "volts / hertz");
    u = std::make_unique<CUnits>("volt");
    graph::UnitsFunctionResult(u, 3, "sqrt", rules, {});
    EXPECT_EQ(Shown(*u), "sqrt(volts)");
}

TEST_F(StagedRules, KindsOfTheRuleFileStayWhenLoadedAgain)
{
    const std::size_t kinds = rules.Kinds().size();
    // Guards the index 15 in the next check: places 0 to 14 are the built-in kinds, and those read
    // from a file follow.
    ASSERT_GT(kinds, 15u);
    EXPECT_EQ(rules.Kinds()[15].name, "farads");
    // A second document loads the rules again: nothing is lost or doubled.
    EXPECT_TRUE(rules.LoadUnitRules(StagedRuleFolder()).loaded);
    EXPECT_EQ(rules.Kinds().size(), kinds);
    // Drops the rule names and the kinds from the file and leaves the 15 built-in ones; a later
    // load brings the same total back.
    rules.ClearUnitRuleNames();
    EXPECT_EQ(rules.Kinds().size(), 15u);
    EXPECT_TRUE(rules.RuleNames().empty());
    EXPECT_TRUE(rules.LoadUnitRules(StagedRuleFolder()).loaded);
    EXPECT_EQ(rules.Kinds().size(), kinds);
}

TEST(UnitRulesFiles, SortAndKindFilesAreRead)
{
    UnitRules rules;
    // The text has the form of a raw-file header in which each variable is a rule: its name is the
    // derived unit, and the num= and den= words are its definition, here ohm = volt/ampere.
    const std::string plt = "No. Variables: 1\nVariables:\n\t0\tohm\tnotype Units: num= volt den= ampere\nValues:\n";
    ASSERT_TRUE(
        rules.LoadUnitRuleTexts(&plt, " ohm,\tnosuch\r\nohm2", "ohms2 , volt/ampere \nplain,watt\n,x,y\nafter,a,b\n")
            .loaded);
    // Commas, blanks and both kinds of line end separate the names.
    EXPECT_EQ(rules.RuleNames(), (Names{"ohm", "nosuch", "ohm2"}));
    // The 15 built-in kinds and two more. The line without a name ends the reading, so "after" is
    // not added although it is well formed.
    ASSERT_EQ(rules.Kinds().size(), 17u);
    // A kind read from a file has no number code, and the blanks around its fields are removed.
    EXPECT_FALSE(rules.Kinds()[15].code.has_value());
    EXPECT_EQ(rules.Kinds()[15].unit_text, "volt/ampere");
    EXPECT_EQ(rules.Kinds()[16].name, "plain");
    // A left-out third field means no function.
    EXPECT_EQ(rules.Kinds()[16].op, "");
    EXPECT_EQ(rules.FindUnitCode(21), 9);
    // -1 answers for a code that no kind has.
    EXPECT_EQ(rules.FindUnitCode(27), -1);
    // A rule name without a definition takes no part.
    EXPECT_EQ(CUnits("volt/nosuch").GetText(&rules), "volts / nosuch");
    // Here ohm has both a listed name and a definition, so it replaces the quotient.
    EXPECT_EQ(CUnits("volt/ampere").GetText(&rules), "ohms");
}

TEST(UnitRulesFiles, BadRuleFilesGiveAWarningAndNoRules)
{
    struct Case {
        const char* text;
        const char* detail;
    };
    // The count must be a number that is not negative and fits, and as many variable lines must
    // follow. After them a "Values:" or "Binary:" line is required; it proves that the last
    // definition was not cut short, as "num= vo" is.
    const Case cases[] = {
        {"Title: x\nNo. Variables: 1\n", "no \"Variables:\" line"},
        {"Variables:\n\t0\tohm\tnotype\n", "no \"No. Variables:\" line"},
        {"No. Variables: many\nVariables:\n", "bad variable count \"many\""},
        {"No. Variables: -1\nVariables:\n", "bad variable count \"-1\""},
        {"No. Variables: 99999999999\nVariables:\n", "bad variable count"},
        {"No. Variables: 3\nVariables:\n\t0\tohm\tnotype\nValues:\n", "truncated: 1 of 3 variables"},
        {"No. Variables: 2\nVariables:\n\t0\tohm\tnotype\n", "truncated: 1 of 2 variables"},
        {"No. Variables: 1\nVariables:\n\t0\tohm\n", "line 3: a variable line needs"},
        {"No. Variables: 1\nVariables:\n\t0\tohm\tnotype Units: num= vo", "no \"Values:\" or \"Binary:\" line"},
        {"No. Variables: 1\nVariables:\n\t0\tohm\tnotype\n\t1\tx\tnotype\n", "no \"Values:\" or \"Binary:\" line"},
        {"\x01\x02\xff\xfe\n\x00\x00", "no \"No. Variables:\" line"},
    };
    for (const Case& c : cases) {
        UnitRules rules;
        // A C string ends at its first zero byte, so the last case reaches the loader as its first
        // five bytes.
        const std::string plt(c.text);
        graph::UnitRulesLoad load = rules.LoadUnitRuleTexts(&plt, "ohm", "extra,volt,\n", "/x/rule.plt");
        EXPECT_FALSE(load.loaded) << c.text;
        EXPECT_FALSE(rules.Loaded());
        // The warning is the same for each of these failures, even where the text was found but is
        // malformed; the actual reason is given only in the detail.
        EXPECT_EQ(load.warning, "Warning: File \"/x/rule.plt\" not found.\nSome units will not be displayed correctly");
        EXPECT_NE(load.detail.find(c.detail), std::string::npos) << load.detail;
        // The kind "extra" is well formed but is not added: a bad rule text keeps the other two
        // from taking effect.
        EXPECT_EQ(rules.Kinds().size(), 15u);
        // Without rules the units still show, unsimplified.
        EXPECT_EQ(CUnits("volt/ampere").GetText(&rules), "volts / ampere");
    }
}

// Every cut of the staged rule file either loads the variables it still
// holds or reports what is missing.
TEST(UnitRulesFiles, EveryTruncationOfTheRuleFileIsHandled)
{
    // Binary mode keeps the line ends as they are in the file, so the cuts fall on its real bytes.
    std::ifstream in(StagedRuleFolder() / "rule.plt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string whole = text.str();
    // A file that could not be opened gives empty text, which would leave the loop with nothing
    // worth testing.
    ASSERT_FALSE(whole.empty());
    const std::size_t values = whole.find("Values:");
    ASSERT_NE(values, std::string::npos);
    // The upper bound is included, so the uncut file is tried too. A new rule set for each length
    // keeps one load from helping the next.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        UnitRules rules;
        const std::string cut = whole.substr(0, length);
        graph::UnitRulesLoad load = rules.LoadUnitRuleTexts(&cut, "", "");
        // Only a cut after the "Values:" line keeps every definition whole.
        bool complete = length >= values + 7;
        // The 7 is the length of "Values:", so a cut straight after the colon already loads and
        // the data below that line is not needed. The detail must be empty exactly when the load
        // succeeds.
        EXPECT_EQ(load.loaded, complete) << length << ": " << load.detail;
        EXPECT_EQ(load.detail.empty(), complete) << length;
    }
}

TEST(UnitRulesFiles, MissingFolderGivesTheNotFoundWarning)
{
    UnitRules rules;
    std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "no_rules_here";
    graph::UnitRulesLoad load = rules.LoadUnitRules(folder);
    EXPECT_FALSE(load.loaded);
    // A missing folder is reported through the result like a missing file, with the full path of
    // the rule file that was looked for.
    EXPECT_EQ(load.warning, "Warning: File \"" + (folder / "rule.plt").string() +
                                "\" not found.\nSome units will not be displayed correctly");
}

TEST(UnitRulesFiles, RulesThatReferToThemselvesEnd)
{
    UnitRules rules;
    // Rule a is defined by itself twice over, so putting in its definition would make the term
    // longer each time, while b and c lead to each other in a circle. The simplifier must stop in
    // both situations.
    const std::string plt = "No. Variables: 3\nVariables:\n"
                            "\t0\ta\tnotype Units: num= a a\n"
                            "\t1\tb\tnotype Units: num= c\n"
                            "\t2\tc\tnotype Units: num= b\n"
                            "Binary:\n";
    ASSERT_TRUE(rules.LoadUnitRuleTexts(&plt, "a b c", "").loaded);
    // The exact text is left open; what matters is that the call returns and shows something.
    EXPECT_FALSE(CUnits("a*b").GetText(&rules).empty());
}

// ---------------------------------------------------------------------------
// Operators and functions

TEST(UnitsOperators, BinaryResults)
{
    // No files are loaded, so volt times ampere stays "volt amperes" and does not become watts.
    UnitRules rules;
    const CUnits volt = Made({"volt"});
    const CUnits ampere = Made({"ampere"});
    const CUnits db = Made({}, {}, "dB");
    const CUnits root = Made({"hertz"}, {}, "sqrt");
    const CUnits none;
    const CUnits unknown = Made({"unknown"});
    // A null operand has no units object and gives unknown, whereas the empty term none is a plain
    // number. The right value matters for ^, where it is the exponent.
    struct Case {
        const CUnits* left;
        char op;
        const CUnits* right;
        double right_value;
        const char* shown;
    };
    // Sums and differences need equal units. A dB or a root cannot be combined with plain volts,
    // but two equal roots multiply to the units inside and divide to nothing. A comma keeps the
    // left units. volt^-1 is the reciprocal, volt^3 writes the name three times, and a power of a
    // plain number stays plain.
    const Case cases[] = {
        {&db, '+', &db, 0, "dB"},
        {&db, '*', &volt, 0, "unknown"},
        {&volt, '/', &volt, 0, ""},
        {&volt, '-', &ampere, 0, "unknown"},
        {&volt, '*', &ampere, 0, "volt amperes"},
        {&volt, '/', &ampere, 0, "volts / ampere"},
        {&root, '*', &root, 0, "hertz"},
        {&root, '/', &root, 0, ""},
        {&root, '/', &volt, 0, "unknown"},
        {&volt, '*', nullptr, 0, "unknown"},
        {nullptr, '+', &volt, 0, "unknown"},
        {&unknown, '%', &volt, 0, "unknown"},
        {&volt, ',', &ampere, 0, "volts"},
        {&volt, '^', &none, -1, "1 / volt"},
        {&volt, '^', &none, 3, "volt volt volts"},
        {&none, '^', &none, 2, ""},
    };
    for (const Case& c : cases) {
        CUnits result;
        graph::UnitsBinaryResult(result, c.left, c.right, c.op, c.right_value, rules);
        EXPECT_EQ(result.GetText(&rules), c.shown) << (c.left ? c.left->GetText(nullptr) : "-") << " " << c.op;
    }
    // Operators that set no units leave the result as it was.
    CUnits kept = Made({"watt"});
    graph::UnitsBinaryResult(kept, &volt, &ampere, '<', 0, rules);
    EXPECT_EQ(kept.GetText(&rules), "watts");
    // An exponent that has units is no plain number, so this ^ leaves the result alone too.
    graph::UnitsBinaryResult(kept, &volt, &volt, '^', 2, rules);
    EXPECT_EQ(kept.GetText(&rules), "watts");
}

TEST(UnitsOperators, WholePowersOfAnySizeKeepTheirSign)
{
    struct Case {
        double power;
        std::size_t numerator;
        std::size_t denominator;
    };
    // 32 and more once turned into the reciprocal.
    const Case cases[] = {{3, 3, 0},  {31, 31, 0},  {32, 32, 0}, {40, 40, 0},
                          {-1, 0, 1}, {-32, 0, 32}, {0, 1, 0},   {1, 1, 0}};
    for (const Case& c : cases) {
        CUnits u = Made({"volt"});
        // The argument is passed by address, so that a function without one can pass null.
        u.ApplyFunction("pow", &c.power, nullptr);
        u.Simplify(nullptr);
        EXPECT_EQ(u.term().numerator.size(), c.numerator) << c.power;
        EXPECT_EQ(u.term().denominator.size(), c.denominator) << c.power;
        // An empty function name shows that the power was written out in names and not kept as
        // pow.
        EXPECT_TRUE(u.term().op.empty()) << c.power;
    }
    // A power too large to write out stays a function of the names.
    CUnits huge = Made({"volt"});
    const double power = 1e9;
    // Written out, this would take a billion names, so the term keeps the single volt under pow.
    huge.ApplyFunction("pow", &power, nullptr);
    EXPECT_EQ(huge.term().op, "pow");
    EXPECT_EQ(huge.term().numerator, (Names{"volt"}));
}

TEST(UnitsOperators, FunctionsOfPowers)
{
    struct Case {
        const char* function;
        const char* argument;
        const char* shown;
    };
    // sqrt of a square, and functions without an argument, once read a
    // missing argument.
    const Case cases[] = {
        {"sqrt", "2.00", "volts"},  {"sqrt", "3.00", "unknown"}, {"db", "2.00", "unknown"},
        {"exp", "2.00", "unknown"}, {"ln", "10.0", "volts"},     {"ln", "2.00", "unknown"},
    };
    UnitRules rules;
    for (const Case& c : cases) {
        auto u = std::make_unique<CUnits>(Made({"volt"}, {}, "pow", c.argument));
        graph::UnitsFunctionResult(u, 3, c.function, rules, {});
        EXPECT_EQ(u->GetText(&rules), c.shown) << c.function << " " << c.argument;
    }
    CUnits half = Made({"volt"});
    const double a = 0.5;
    half.ApplyFunction("pow", &a, &rules);
    EXPECT_EQ(half.GetText(&rules), "pow(500mvolts)");
    // Exponents of nested powers multiply: 0.5 times 2 is 1, so pow disappears and plain volts are
    // left.
    const double two = 2;
    half.ApplyFunction("pow", &two, &rules);
    EXPECT_EQ(half.GetText(&rules), "volts");
    CUnits logged = Made({"volt"}, {}, "ln");
    // exp undoes ln, and having no argument it gets null.
    logged.ApplyFunction("exp", nullptr, &rules);
    EXPECT_EQ(logged.GetText(&rules), "volts");
}

TEST(UnitsOperators, FunctionResultsByRuleCode)
{
    UnitRules rules;
    const CUnits second = Made({"second"});
    // Both scales are seconds, so the table does not show which of the two a code uses. The struct
    // points at second, which therefore has to outlive it.
    FunctionScales scales{&second, &second, false};
    struct Case {
        CUnits units;
        int code;
        const char* function;
        bool degrees;
        const char* shown;
    };
    // Code 0 keeps the units, 1 accepts only a plain number, 2 removes the units and 3 wraps them
    // in the function's name. Code 4 takes the scale's units; 6 and 9 divide by them, 7 and 10
    // multiply. Code 8 depends on the degrees flag. Unknown units stay unknown even under code 2,
    // and an unlisted code such as 42 changes nothing.
    const Case cases[] = {
        {Made({"volt"}), 0, "mag", false, "volts"},
        {Made({"volt"}), 1, "sin", false, "unknown"},
        {Made({}), 1, "sin", false, ""},
        {Made({"volt"}), 2, "norm", false, ""},
        {Made({"volt"}), 3, "db", false, "db(volts)"},
        {Made({}), 3, "sqrt", false, ""},
        {Made({"volt"}), 4, "trise", false, "seconds"},
        {Made({"volt"}), 5, "", false, "hertz"},
        {Made({"volt"}), 6, "deriv", false, "volts / second"},
        {Made({"volt"}), 7, "integrate", false, "volt seconds"},
        {Made({"volt"}), 8, "ph", true, "degrees"},
        {Made({"volt"}), 8, "ph", false, ""},
        {Made({"volt"}), 9, "derivx", false, "volts / second"},
        {Made({"volt"}), 10, "integratex", false, "volt seconds"},
        {Made({"unknown"}), 2, "norm", false, "unknown"},
        {Made({"volt"}), 42, "", false, "volts"},
    };
    for (const Case& c : cases) {
        scales.degrees = c.degrees;
        auto u = std::make_unique<CUnits>(c.units);
        graph::UnitsFunctionResult(u, c.code, c.function, rules, scales);
        EXPECT_EQ(u->GetText(&rules), c.shown) << c.code;
    }
    std::unique_ptr<CUnits> none;
    // The pointer is passed by reference, so the call can create the missing units; with nothing
    // to work from they are marked unknown.
    graph::UnitsFunctionResult(none, 0, "mag", rules, scales);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->IsUnknown());
}

TEST(UnitsOperators, UnitsByCode)
{
    UnitRules rules;
    const CUnits second = Made({"second"});
    const CUnits db = Made({"volt"}, {}, "dB");
    struct Case {
        int code;
        const CUnits* scale;
        const char* shown;
    };
    // Codes 19 to 26 here give fixed units and need no scale. 28 and 31 put the scale's units
    // under the volt. A combining code gives unknown when the scale is missing, as for 27, or
    // carries a function such as dB, as for 30. So does the unlisted 99.
    const Case cases[] = {
        {21, nullptr, "dB(volts)"},
        {19, nullptr, "dB"},
        {22, nullptr, "volt volts / hertz"},
        {26, nullptr, ""},
        {24, nullptr, "degrees"},
        {99, nullptr, "unknown"},
        {28, &second, "volts / second"},
        {31, &second, "volts / second"},
        {27, nullptr, "unknown"},
        {30, &db, "unknown"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because the call overwrites the units it is given.
        CUnits u = Made({"volt"});
        graph::SetUnitsByCode(u, c.code, rules, FunctionScales{c.scale, c.scale, false});
        EXPECT_EQ(u.GetText(&rules), c.shown) << c.code;
    }
}
