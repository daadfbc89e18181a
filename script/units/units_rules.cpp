// The unit kinds and the rules of UnitRules, and the reader of the three
// rule files.
#include "script/units/units.h"

#include "platform/text.h"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

namespace graph {

namespace {

// A row of the fixed kind table. The pointers refer to string literals, and ResetKinds copies them
// into the strings of a UnitKind.
struct BuiltInKind {
    int code;
    const char* name;
    const char* unit_text;
    const char* op;
};

// The table order is the row order that Kinds() shows, and the codes are neither sorted nor
// without gaps, so a code has to be looked up: code 7 stands in row 5, counted from 0. A squared
// unit is written as a repeated name, as in "volt*volt/hertz".
constexpr std::array<BuiltInKind, 15> kBuiltInKinds = {{
    {1, "amperes", "ampere", ""},
    {2, "volts", "volt", ""},
    {3, "seconds", "second", ""},
    {4, "hertz", "hertz", ""},
    {5, "ohms", "ohm", ""},
    {7, "watts", "watt", ""},
    {8, "coulombs", "coulomb", ""},
    {9, "joules", "joule", ""},
    {24, "degrees", "degree", ""},
    {21, "dB(volts)", "volt", "dB"},
    {20, "dB(amperes)", "ampere", "dB"},
    {19, "dB", "", "dB"},
    {22, "volts^2 / hertz", "volt*volt/hertz", ""},
    {23, "amperes^2 / hertz", "ampere*ampere/hertz", ""},
    {26, "(none)", "", ""},
}};

// Rule files are a few lines; anything much larger is not one.
constexpr std::uintmax_t kMaxRuleFileBytes = 1 << 20;
// Upper bound for the count a rule file may declare; VariableCount refuses a larger one before any
// variable line is read.
constexpr int kMaxRuleVariables = 10000;

// The same warning serves a missing file and a malformed one, since the effect on the display is
// the same. What was wrong with an existing file travels separately in UnitRulesLoad::detail.
std::string NotFoundWarning(const std::string& path)
{
    return "Warning: File \"" + path + "\" not found.\nSome units will not be displayed correctly";
}

// The whole file, or nothing when it cannot be read or is too large.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::string& problem)
{
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    // The size is checked before the file is opened, so an oversized file is not read into memory.
    // This is the one failure that sets problem; a file that is missing or cannot be opened leaves
    // it empty. A file of exactly 1048576 bytes still passes.
    if (size > kMaxRuleFileBytes) {
        problem = "the file is larger than a rule file can be";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs of separators count as one and those at either end are skipped, so no empty word results:
// "\t0\tohm" split at blanks and tabs gives "0" and "ohm".
std::vector<std::string> Words(std::string_view text, std::string_view separators)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = text.find_first_not_of(separators, i);
        if (start == std::string_view::npos)
            break;
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = text.size();
        words.emplace_back(text.substr(start, end - start));
        i = end;
    }
    return words;
}

bool RuleStartsWithNoCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && platform::equalsNoCase(text.substr(0, start.size()), start);
}

// The units group of a variable line: "op=", "oparg=", "num=" and "den="
// name the part that the following words go to.
constexpr std::array<const char*, 4> kKeys = {"op=", "oparg=", "num=", "den="};

// Turns the words from index first on into one term. For "num= volt volt den= ampere" the first
// volt goes in as kind 3, the second as kind 5 (same as the one before), and ampere as kind 4,
// which gives volt*volt/ampere.
Units UnitsOfWords(const std::vector<std::string>& words, std::size_t first)
{
    CUnits units;
    int kind = 0;
    for (std::size_t i = first; i < words.size(); ++i) {
        // The position in kKeys plus one is the kind number that AddRawField expects, so the order
        // of kKeys must not change. Zero means the word is not a key.
        int key = 0;
        for (std::size_t k = 0; k < kKeys.size(); ++k)
            if (words[i] == kKeys[k])
                key = static_cast<int>(k) + 1;
        if (key) {
            kind = key;
            continue;
        }
        units.AddRawField(words[i], kind ? kind : 5);
        // A key governs just the next word; later words pass 5 and rely on the kind that the
        // CUnits object remembers.
        kind = 0;
    }
    return units.term();
}

// Thrown by the parsing helpers below and caught in LoadUnitRuleTexts, which turns the text into
// the detail of the result. It does not derive from std::exception, so a handler for that type
// would not catch it.
struct RuleFileError {
    std::string text;
};

int VariableCount(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        if (!RuleStartsWithNoCase(line, "No. Variables:"))
            continue;
        // 14 is the length of "No. Variables:".
        std::string number = platform::trimmed(std::string_view(line).substr(14));
        int count = -1;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
        // The whole rest of the line must be a number: "12x", an empty text and a value too large
        // for int are all refused. Zero is accepted.
        if (error != std::errc() || end != number.data() + number.size() || count < 0 || count > kMaxRuleVariables)
            throw RuleFileError{"bad variable count \"" + number + "\""};
        return count;
    }
    throw RuleFileError{"no \"No. Variables:\" line"};
}

// Gives the index of the line after the heading. That index equals lines.size() when the heading
// is the last line, so the caller must test it before use.
std::size_t VariablesStart(const std::vector<std::string>& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (platform::equalsNoCase(platform::trimmed(lines[i]), "Variables:"))
            return i + 1;
    throw RuleFileError{"no \"Variables:\" line"};
}

bool EndsVariables(const std::string& line)
{
    std::string word = platform::trimmed(line);
    return RuleStartsWithNoCase(word, "Values:") || RuleStartsWithNoCase(word, "Binary:");
}

// Reads the variable lines of a raw data file ("\t0\tohm\tnotype Units: num=
// volt den= ampere"): one rule definition each.
std::vector<std::pair<std::string, Units>> ReadRuleDefinitions(std::string_view text)
{
    std::vector<std::string> lines = platform::linesOf(text);
    int count = VariableCount(lines);
    std::size_t at = VariablesStart(lines);
    std::vector<std::pair<std::string, Units>> rules;
    for (int n = 0; n < count; ++n, ++at) {
        // Checked before the line is touched, because a declared count larger than the lines
        // present would otherwise run past the end or take the values section for variables.
        if (at >= lines.size() || EndsVariables(lines[at]))
            throw RuleFileError{"truncated: " + std::to_string(n) + " of " + std::to_string(count) + " variables"};
        std::vector<std::string> words = Words(lines[at], " \t");
        if (words.size() < 3)
            throw RuleFileError{"line " + std::to_string(at + 1) +
                                ": a variable line needs an index, a name and a type"};
        // Words 0 to 2 are index, name and type. Without "Units:" as the fourth word the start
        // moves to the end of the list, and the rule gets an empty definition.
        std::size_t units_at = 3;
        if (units_at < words.size() && words[units_at] == "Units:")
            ++units_at;
        else
            units_at = words.size();
        rules.emplace_back(words[1], UnitsOfWords(words, units_at));
    }
    // A cut inside the last variable line would pass unnoticed without the
    // values section that follows the variables in every raw file.
    if (at >= lines.size() || !EndsVariables(lines[at]))
        throw RuleFileError{"no \"Values:\" or \"Binary:\" line after the variables"};
    return rules;
}

// Lines "name,unit text,operator"; an empty name ends the list.
std::vector<UnitKind> ReadExtraKinds(std::string_view text)
{
    std::vector<UnitKind> kinds;
    for (const std::string& line : platform::linesOf(text)) {
        std::array<std::string, 3> fields;
        std::size_t pos = 0;
        for (std::size_t k = 0; k < fields.size() && pos != std::string::npos; ++k) {
            // The third field takes the rest of the line, further commas included. A line with
            // fewer commas leaves the remaining fields empty: "abc" gives a name without unit text
            // or function.
            std::size_t comma = k + 1 < fields.size() ? line.find(',', pos) : std::string::npos;
            std::size_t length = comma == std::string::npos ? std::string::npos : comma - pos;
            fields[k] = platform::trimmed(std::string_view(line).substr(pos, length));
            pos = comma == std::string::npos ? comma : comma + 1;
        }
        if (fields[0].empty())
            break;
        kinds.push_back(UnitKind{std::nullopt, fields[0], fields[1], fields[2]});
    }
    return kinds;
}

} // namespace

UnitRules::UnitRules()
{
    ResetKinds();
}

void UnitRules::ResetKinds()
{
    kinds_.clear();
    for (const BuiltInKind& row : kBuiltInKinds)
        kinds_.push_back(UnitKind{row.code, row.name, row.unit_text, row.op});
}

// The result is a position in Kinds(), not a code. Rows from rule.unt have no code, and an empty
// optional compares unequal to any number, so they are passed over.
int UnitRules::FindUnitCode(int code) const
{
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i].code == code)
            return static_cast<int>(i);
    return -1;
}

// The name must match exactly, case included, and the first of several equal names wins. The
// pointer leads into definitions_ and is invalid once the rules are cleared.
const Units* UnitRules::Definition(std::string_view name) const
{
    for (const Rule& rule : definitions_)
        if (rule.name == name)
            return &rule.definition;
    return nullptr;
}

void UnitRules::ClearUnitRuleNames()
{
    rule_names_.clear();
    definitions_.clear();
    ResetKinds();
    loaded_ = false;
}

UnitRulesLoad UnitRules::LoadUnitRules(const std::filesystem::path& folder)
{
    // Tested here as well as in LoadUnitRuleTexts, so that a repeated call does not touch the
    // disk.
    if (loaded_)
        return UnitRulesLoad{true, {}, {}};
    std::filesystem::path plt = folder / "rule.plt";
    std::string problem;
    std::optional<std::string> plt_text = ReadSmallFile(plt, problem);
    std::string ignored;
    // The two side files are optional: if one cannot be read it counts as empty, and its problem
    // text is dropped.
    std::string srt = ReadSmallFile(folder / "rule.srt", ignored).value_or("");
    std::string unt = ReadSmallFile(folder / "rule.unt", ignored).value_or("");
    UnitRulesLoad result = LoadUnitRuleTexts(plt_text ? &*plt_text : nullptr, srt, unt, plt.string());
    // An oversized rule.plt reaches the text loader as null, just like a missing one; the reason
    // is added here.
    if (!problem.empty())
        result.detail = problem;
    return result;
}

UnitRulesLoad UnitRules::LoadUnitRuleTexts(const std::string* rule_plt, std::string_view rule_srt,
                                           std::string_view rule_unt, const std::string& plt_path)
{
    if (loaded_)
        return UnitRulesLoad{true, {}, {}};
    if (!rule_plt)
        return UnitRulesLoad{false, NotFoundWarning(plt_path), {}};
    // Parsing goes into a local list first, so a file that fails halfway leaves the object
    // unchanged and loaded_ false, and a later call can try again.
    std::vector<std::pair<std::string, Units>> read;
    try {
        read = ReadRuleDefinitions(*rule_plt);
    } catch (const RuleFileError& error) {
        return UnitRulesLoad{false, NotFoundWarning(plt_path), plt_path + ": " + error.text};
    }
    for (auto& [name, definition] : read)
        definitions_.push_back(Rule{std::move(name), std::move(definition)});
    rule_names_ = Words(rule_srt, " ,\t\r\n");
    // Appended after the built-in rows, whose positions therefore stay the same.
    for (UnitKind& kind : ReadExtraKinds(rule_unt))
        kinds_.push_back(std::move(kind));
    loaded_ = true;
    return UnitRulesLoad{true, {}, {}};
}

} // namespace graph
