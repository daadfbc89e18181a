/*
 * Checks a tolerance statement in one pass from left to right and reports the first fault it
 * meets. A TolReader keeps the only position, which moves over ".tol", the model name and then one
 * pair after another, so each step relies on the previous one having left it at the start of a
 * word. Comparisons use the lower-case copy, while messages mostly quote the text as typed. The
 * helpers hand back a TolStatementCheck, and an invalid one is returned at once.
 */
#include "browser/netlist/tol_statement.h"

#include "platform/message_service.h"
#include "platform/text.h"

#include <cctype>

namespace browser {

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";

// The statement as typed and in lower case, side by side (lowering keeps
// every position), with what is left to read.
class TolReader {
public:
    // Only the lower-case copy is owned; the typed text is a view, so the caller's statement must
    // outlive the reader.
    explicit TolReader(std::string_view statement) : typed_(statement), lower_(platform::asciiLower(statement)) {}

    void SkipWhiteSpace()
    {
        const std::size_t next = lower_.find_first_not_of(kWhiteSpace, at_);
        at_ = next == std::string::npos ? lower_.size() : next;
    }
    bool AtEnd() const { return at_ >= lower_.size(); }
    // The next word, up to white space; the reader moves behind it.
    std::size_t WordEnd() const
    {
        // Standing on white space this gives an empty word, so callers skip blanks first.
        const std::size_t end = lower_.find_first_of(kWhiteSpace, at_);
        return end == std::string::npos ? lower_.size() : end;
    }
    std::string_view LowerWord() const { return std::string_view(lower_).substr(at_, WordEnd() - at_); }
    std::string_view TypedWord() const { return typed_.substr(at_, WordEnd() - at_); }
    void SkipWord() { at_ = WordEnd(); }
    std::string_view TypedRest() const { return typed_.substr(at_); }
    // The result counts from the start of the statement, not from the current position, and is
    // npos when the character does not follow.
    std::size_t Find(char c) const { return lower_.find(c, at_); }
    std::size_t position() const { return at_; }
    void MoveTo(std::size_t at) { at_ = at; }
    std::string_view Lower(std::size_t from, std::size_t to) const
    {
        return std::string_view(lower_).substr(from, to - from);
    }
    std::string_view Typed(std::size_t from, std::size_t to) const { return typed_.substr(from, to - from); }

private:
    std::string_view typed_;
    std::string lower_;
    std::size_t at_ = 0;
};

TolStatementCheck Fault(std::string message)
{
    return {false, std::move(message)};
}

TolStatementCheck MissingDev()
{
    return Fault("A \"dev\" declaration is required but not found.");
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Digits with at most one ".", at least one digit, maybe one "%" at the end.
bool IsToleranceNumber(std::string_view value)
{
    // One "%" is taken off: "5%%" leaves "5%" and fails in the loop, and "%" alone leaves no
    // digits.
    if (!value.empty() && value.back() == '%')
        value.remove_suffix(1);
    int digits = 0, dots = 0;
    for (const char c : value) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            ++digits;
        else if (c == '.')
            ++dots;
        else
            return false;
    }
    // "5." and ".5" pass and "." does not; signs and exponents such as "1e-3" were already
    // rejected in the loop.
    return digits > 0 && dots <= 1;
}

// The check of one "key = value" pair; valid when the pair is.
TolStatementCheck CheckPair(std::string_view key, std::string_view typedKey, std::string_view value,
                            std::string_view typedValue)
{
    // An empty value is reported as such only for known keys; an unknown key falls through to the
    // keyword fault, whatever its value.
    const bool number = key == "lot" || key == "dev";
    if (number || key == "distribution") {
        if (value.empty())
            return Fault("Empty value for \"" + std::string(key) + "=\".");
    }
    if (number && !IsToleranceNumber(value))
        return Fault("Invalid value for \"" + std::string(typedKey) + " = " + std::string(typedValue) + "\".");
    if (key == "distribution" && value != "normal" && value != "binary" && value != "uniform")
        return Fault("Distribution type " + Quoted(typedValue) + " is not recognised.");
    if (!number && key != "distribution")
        return Fault("The keyword " + Quoted(typedKey) + " is not recognised.");
    return {};
}

// The model name, the word after ".tol"; the reader moves behind it.
TolStatementCheck CheckModelName(TolReader& reader)
{
    const std::string_view name = reader.LowerWord();
    // front() needs a non-empty word, so the caller must have skipped white space and ruled out
    // the end of the text.
    if (std::isdigit(static_cast<unsigned char>(name.front())))
        return Fault("The model name " + Quoted(reader.TypedWord()) + " may not begin with a digit.");
    // Catches a pair standing where the name belongs: "dev=5%" by its "=", "dev = 5%" by the bare
    // keyword.
    if (name.find('=') != std::string_view::npos || name == "lot" || name == "dev" || name == "distribution")
        return Fault("No model name found.");
    reader.SkipWord();
    return {};
}

} // namespace

TolStatementCheck ParseTolStatement(std::string_view statement)
{
    // Only a text of length zero passes here; one made of blanks fails the ".tol" test below.
    if (statement.empty())
        return {};
    TolReader reader(statement);
    reader.SkipWhiteSpace();
    if (reader.LowerWord() != ".tol")
        return Fault("The string must begin with \".tol\".");
    reader.SkipWord();
    reader.SkipWhiteSpace();
    if (reader.AtEnd())
        return MissingDev();
    if (TolStatementCheck name = CheckModelName(reader); !name.valid)
        return name;
    reader.SkipWhiteSpace();
    if (reader.AtEnd())
        return MissingDev();
    bool devSeen = false;
    while (!reader.AtEnd()) {
        // In ".tol m lot = 5% dev=10%" the first round starts at 7 and finds "=" at 11; the key is
        // [7, 10), the value [13, 15), and the next round starts at 16.
        const std::size_t equals = reader.Find('=');
        if (equals == std::string::npos)
            return Fault("Syntax error. No identification or \"=\" before " + Quoted(reader.TypedRest()) + ".");
        if (equals == reader.position())
            return Fault("Syntax error. No identification before " + Quoted(reader.TypedRest()) + ".");
        const std::size_t keyStart = reader.position();
        // All text before the "=" is the key, inner blanks included, so "foo dev = 5" is refused
        // as the unknown keyword "foo dev".
        const std::size_t keyEnd = keyStart + platform::trimmedRight(reader.Lower(keyStart, equals)).size();
        reader.MoveTo(equals + 1);
        reader.SkipWhiteSpace();
        // With nothing after the "=", start and end both equal the text length and the value is
        // empty.
        const std::size_t valueStart = reader.position();
        const std::size_t valueEnd = reader.WordEnd();
        reader.MoveTo(valueEnd);
        // Trailing blanks must go here, or the loop would run again with no pair left and report a
        // syntax error.
        reader.SkipWhiteSpace();
        const std::string_view key = reader.Lower(keyStart, keyEnd);
        devSeen = devSeen || key == "dev";
        if (TolStatementCheck pair = CheckPair(key, reader.Typed(keyStart, keyEnd), reader.Lower(valueStart, valueEnd),
                                               reader.Typed(valueStart, valueEnd));
            !pair.valid)
            return pair;
    }
    // A missing "dev" is reported only once every pair has passed, so a faulty pair takes
    // precedence.
    return devSeen ? TolStatementCheck{} : MissingDev();
}

bool ConfirmTolStatement(std::string_view statement)
{
    const TolStatementCheck check = ParseTolStatement(statement);
    if (!check.valid)
        platform::messages().show(check.message, "Error", platform::mb::Ok | platform::mb::IconWarning);
    return check.valid;
}

} // namespace browser
