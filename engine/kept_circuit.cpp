/*
 * Turns the difference between two netlists into ngspice commands, and reads the circuit anew when
 * that cannot be done. KeptCircuit::load compares the new lines with lines_ through
 * valueAlterations, which hands differing element and model lines to elementAlteration and
 * modelAlterations; both build their commands with valueCommand, which rests on exactValueText.
 * One nullopt anywhere in that chain gives up the whole attempt and leads to loadAnew. lines_
 * doubles as the permission to alter: it stays empty after a failed load or one that printed more
 * than the known value-free messages.
 */
#include "engine/kept_circuit.h"

#include "engine/ngspice_session.h"
#include "engine/output_listing.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace engine {
namespace {

// The scales of a value that are powers of ten, longest first ("meg"
// before "m"), with their exponents.
struct Scale {
    std::string_view suffix;
    int exponent;
};
// The text left after the number is compared whole with these suffixes, so "mil" or "kohm" matches
// none and is refused instead of being read as "m" or "k".
constexpr std::array<Scale, 9> kScales = {
    {{"meg", 6}, {"t", 12}, {"g", 9}, {"k", 3}, {"m", -3}, {"u", -6}, {"n", -9}, {"p", -12}, {"f", -15}}};

constexpr std::size_t kMostDigits = 15; // a whole number of these is exact in a double

bool isDecimalDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Moves `at` past the digits it returns. With no digit there, the result is empty and `at` stays,
// which is how exactValueText notices a missing part.
std::string_view digitsAt(std::string_view text, std::size_t& at)
{
    const std::size_t first = at;
    while (at < text.size() && isDecimalDigit(text[at]))
        ++at;
    return text.substr(first, at - first);
}

std::vector<std::string> blankSeparatedWords(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos)
            return words;
        // The last word has no blank after it; the search then gives npos, which min caps at the
        // line's length.
        const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
}

// A ".model" line's words with its parentheses taken as blanks and each
// '=' a word of its own.
std::vector<std::string> modelWordsOf(std::string_view line)
{
    // "D(IS=1e-14 N=1)" becomes the words D, IS, =, 1e-14, N, =, 1, so two lines that differ only
    // in spacing or parentheses compare as equal.
    std::string spaced;
    spaced.reserve(line.size() + 8);
    for (const char c : line) {
        if (c == '(' || c == ')')
            spaced += ' ';
        else if (c == '=')
            spaced += " = ";
        else
            spaced += c;
    }
    return blankSeparatedWords(spaced);
}

bool isNonZeroValue(std::string_view value)
{
    return std::any_of(value.begin(), value.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// The command that gives a changed value, or nothing when the new value
// cannot be handed over exactly.
std::optional<std::string> valueCommand(std::string_view prefix, std::string_view before, std::string_view after)
{
    const std::optional<std::string> exact = exactValueText(after);
    // The new value is cut at its exponent before the zero test, because the test accepts any
    // digit from 1 to 9: "0e5" is tested as "0" and refused, where the 5 would otherwise let it
    // pass.
    if (!exact || !exactValueText(before) || !isNonZeroValue(after.substr(0, after.find_first_of("eE"))))
        return std::nullopt;
    return std::string(prefix) + " = " + *exact;
}

enum class LineKind { Element, Model, Comment, Other };

// Expects a lower-case keyword: the element letters and ".model" are matched in lower case only.
// What falls to Other, such as a coupling or an analysis line, cannot be altered, so a change in
// it means a new load.
LineKind lineKindOf(const std::string& keyword)
{
    if (keyword.empty())
        return LineKind::Other;
    if (keyword.front() == '*')
        return LineKind::Comment;
    if (keyword == ".model")
        return LineKind::Model;
    if (std::string_view("rclvi").find(keyword.front()) != std::string_view::npos)
        return LineKind::Element;
    return LineKind::Other;
}

bool holdsCoupling(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        const std::string keyword = statementKeyword(line);
        return !keyword.empty() && keyword.front() == 'k';
    });
}

// The "alter" of an element line that differs from the loaded one in its
// value only.
std::optional<std::string> elementAlteration(const std::string& loaded, const std::string& next, bool coupled)
{
    // "R1 in out 1.5K" against "R1 in out 2.2K" differs in word 3 only and gives "alter r1 =
    // 22e2". In "V1 in 0 DC 5" the number is the fifth word, so a change there is refused.
    const std::vector<std::string> before = blankSeparatedWords(loaded);
    const std::vector<std::string> after = blankSeparatedWords(next);
    if (before.size() != after.size() || after.size() < 4)
        return std::nullopt;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i != 3 && before[i] != after[i])
            return std::nullopt;
    // The mutual inductance of a coupling follows from the inductances it joins, so a new
    // inductance would change more than the element's own value.
    if (coupled && platform::asciiLower(after[0].front()) == 'l')
        return std::nullopt;
    return valueCommand("alter " + platform::asciiLower(after[0]), before[3], after[3]);
}

// The "altermod" commands of a ".model" line that differs from the loaded
// one in parameter values only.
std::optional<std::vector<std::string>> modelAlterations(const std::string& loaded, const std::string& next)
{
    const std::vector<std::string> before = modelWordsOf(loaded);
    const std::vector<std::string> after = modelWordsOf(next);
    // ".model NAME TYPE", then "PARAMETER = VALUE" triples.
    if (before.size() != after.size() || after.size() < 3 || (after.size() - 3) % 3 != 0)
        return std::nullopt;
    const std::string type = platform::asciiLower(after[2]);
    if (type != "d" && type != "npn" && type != "pnp")
        return std::nullopt;
    // The bipolar models of other levels (VBIC, HICUM) work values out of
    // their parameters that "altermod" may not redo.
    for (std::size_t i = 3; i + 2 < after.size(); i += 3)
        if (type != "d" && platform::asciiLower(after[i]) == "level" && after[i + 2] != "1")
            return std::nullopt;
    // Stays empty when the lines differ only in spacing; that is a success without commands, not a
    // refusal.
    std::vector<std::string> commands;
    for (std::size_t i = 0; i < after.size(); ++i) {
        // From word 3 on the words come in threes, so remainder 2 marks a value. In ".model D1
        // D(IS=1e-14 N=1)" the values are words 5 and 8; a new IS of 2e-14 gives "altermod d1 is =
        // 2e-14".
        const bool isValue = i >= 3 && (i - 3) % 3 == 2;
        // The '=' is checked even where both lines agree: without it, words that are no triples
        // could have a parameter's name taken for a value.
        if (!isValue && (before[i] != after[i] || (i >= 3 && (i - 3) % 3 == 1 && after[i] != "=")))
            return std::nullopt;
        if (!isValue || before[i] == after[i])
            continue;
        const std::string parameter = platform::asciiLower(after[i - 2]);
        // Reached only for a changed value, so a line that keeps its level or version can still
        // have its other parameters altered.
        if (parameter == "level" || parameter == "version")
            return std::nullopt;
        std::optional<std::string> command =
            valueCommand("altermod " + platform::asciiLower(after[1]) + " " + parameter, before[i], after[i]);
        if (!command)
            return std::nullopt;
        commands.push_back(std::move(*command));
    }
    return commands;
}

// What ngspice prints when it reads any circuit: the title (which an
// altered circuit keeps) and a note of its settings.
bool isValueFreeLoadMessage(std::string_view text)
{
    return text.starts_with("Circuit: ") || text == "Note: No compatibility mode selected!";
}

} // namespace

std::optional<std::string> exactValueText(std::string_view value)
{
    std::size_t at = 0;
    const bool negative = at < value.size() && value[at] == '-';
    if (negative)
        ++at;
    const std::string_view whole = digitsAt(value, at);
    std::string_view fraction;
    if (at < value.size() && value[at] == '.') {
        ++at;
        fraction = digitsAt(value, at);
    }
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    // Dropping the point makes the number larger by one power of ten for each fraction digit, so
    // the exponent starts at minus their count. "4.7e-9" starts at -1, ends at -10 and becomes
    // "47e-10".
    int exponent = -static_cast<int>(fraction.size());
    if (at < value.size() && (value[at] == 'e' || value[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < value.size() && value[at] == '-';
        if (at < value.size() && (value[at] == '-' || value[at] == '+'))
            ++at;
        const std::string_view power = digitsAt(value, at);
        // Three digits at most keep stoi and the sum well inside the range of int; "1e" without a
        // power is refused.
        if (power.empty() || power.size() > 3)
            return std::nullopt;
        exponent += (negativeExponent ? -1 : 1) * std::stoi(std::string(power));
    }
    // All that is left must be one known scale or nothing. "2MEG" leaves "meg" and gives "2e6"; a
    // scale after an exponent adds to it, so "1e3k" gives "1e6".
    const std::string rest = platform::asciiLower(value.substr(at));
    if (!rest.empty()) {
        const auto scale =
            std::find_if(kScales.begin(), kScales.end(), [&](const Scale& s) { return rest == s.suffix; });
        if (scale == kScales.end())
            return std::nullopt;
        exponent += scale->exponent;
    }
    std::string digits = std::string(whole) + std::string(fraction);
    // Leading zeros go before the digits are counted, so they do not use up the limit: "0.0047"
    // becomes "47e-4". The cap at size - 1 leaves one digit of a number that is all zeros.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > kMostDigits)
        return std::nullopt;
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

std::optional<std::vector<std::string>> valueAlterations(const std::vector<std::string>& loaded,
                                                         const std::vector<std::string>& next)
{
    if (loaded.size() != next.size() || loaded.empty() || loaded.front() != next.front())
        return std::nullopt;
    const bool coupled = holdsCoupling(next);
    std::vector<std::string> commands;
    int subcircuitDepth = 0;
    for (std::size_t i = 1; i < next.size(); ++i) {
        // The depth is kept up before equal lines are skipped, because the ".subckt" and ".ends"
        // lines around a changed line are often unchanged themselves.
        const std::string keyword = statementKeyword(next[i]);
        if (keyword == ".subckt")
            ++subcircuitDepth;
        else if (keyword == ".ends")
            --subcircuitDepth;
        if (loaded[i] == next[i])
            continue;
        const LineKind kind = lineKindOf(keyword);
        // Stands before the depth test, so comments may differ inside a subcircuit too. Both lines
        // must be comments: an element turned into a comment changes the circuit.
        if (kind == LineKind::Comment && statementKeyword(loaded[i]).starts_with('*'))
            continue;
        if (subcircuitDepth != 0 || statementKeyword(loaded[i]) != keyword)
            return std::nullopt;
        if (kind == LineKind::Element) {
            std::optional<std::string> command = elementAlteration(loaded[i], next[i], coupled);
            if (!command)
                return std::nullopt;
            commands.push_back(std::move(*command));
        } else if (kind == LineKind::Model) {
            std::optional<std::vector<std::string>> modelCommands = modelAlterations(loaded[i], next[i]);
            if (!modelCommands)
                return std::nullopt;
            commands.insert(commands.end(), modelCommands->begin(), modelCommands->end());
        } else {
            return std::nullopt;
        }
    }
    return commands;
}

bool KeptCircuit::load(NgspiceSession& spice, const std::vector<std::string>& lines)
{
    if (!lines_.empty()) {
        // If a command fails, earlier ones may already have changed values. The fall through to
        // loadAnew removes that circuit, so a half-altered one is not kept.
        if (const std::optional<std::vector<std::string>> commands = valueAlterations(lines_, lines);
            commands && spice.silentCommands(*commands)) {
            // The next case must be compared with the values ngspice holds now, not with those
            // first read. Repeating the load messages makes an altered circuit report what a fresh
            // reading did.
            lines_ = lines;
            spice.repeatMessages(loadMessages_);
            return true;
        }
    }
    return loadAnew(spice, lines);
}

bool KeptCircuit::loadAnew(NgspiceSession& spice, const std::vector<std::string>& lines)
{
    // Also clears lines_, so whichever way this load ends short of the assignment below, the next
    // one starts anew as well.
    remove(spice);
    // Marks where this load's messages begin; earlier pending ones must not be stored and repeated
    // with later cases.
    const std::size_t messagesBefore = spice.pendingMessages();
    const bool loaded = spice.loadCircuit(lines);
    // Set whatever loadCircuit returned, so that the next remove sends "remcirc" after a failed
    // load too.
    inSimulator_ = true;
    // An altered circuit prints again what reading it printed; a circuit
    // whose reading printed what its values may change is not altered.
    loadMessages_ = spice.pendingMessagesFrom(messagesBefore);
    if (loaded && std::all_of(loadMessages_.begin(), loadMessages_.end(), [](const NgspiceSession::Message& message) {
            return isValueFreeLoadMessage(message.text);
        }))
        lines_ = lines;
    return loaded;
}

// Can be called repeatedly: with nothing loaded it sends no command. Clearing lines_ is what
// forces the next load to read its circuit anew.
void KeptCircuit::remove(NgspiceSession& spice)
{
    // Quietly: inside a run what it prints would be the run's.
    if (inSimulator_)
        spice.silentCommands({"remcirc"});
    inSimulator_ = false;
    lines_.clear();
}

} // namespace engine
