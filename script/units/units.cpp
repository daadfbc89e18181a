/*
 * Keeps the units of a value as names above and below a line, with at most one function around
 * them, and works out the units that operators and functions give. Text is split into a term on
 * the way in, and multiplying or dividing only appends names, so equal names on both sides stay
 * until Simplify expands, cancels and rewrites the term through the rules. GetText does that on a
 * copy and leaves the stored term as built. A result that cannot be expressed becomes the single
 * unknown name, which the binary and function entry points pass on. Cancelling and rule matching
 * compare names exactly, while function names and SameAs ignore letter case.
 */
#include "script/units/units.h"

#include "common/eng_number.h"
#include "platform/archive.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace graph {

namespace {

using Names = std::vector<std::string>;

// A term never grows beyond this many names: repeated powers and
// self-referring rules would otherwise grow it without bound.
constexpr std::size_t kMaxTermNames = 1024;

bool SameName(std::string_view a, std::string_view b)
{
    return platform::equalsNoCase(a, b);
}

bool IsNaturalLog(std::string_view name)
{
    return SameName(name, "log") || SameName(name, "ln");
}

std::size_t NameCount(const Units& t)
{
    return t.numerator.size() + t.denominator.size();
}

void Append(Names& to, const Names& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// The names of one side of a unit text: names separated by '*' and ')',
// blanks and '(' before a name passed over. A bare "1" above the line stands for no
// name, so that "1 / second" reads back as it is shown.
void ParseNames(std::string_view part, Names& out, bool numerator)
{
    std::size_t i = 0;
    while (i < part.size()) {
        // Opening brackets are passed over only here, before a name starts; a '(' further inside
        // stays part of the name. "volt * (amp)" gives volt, then amp.
        i = part.find_first_not_of(" \t(", i);
        if (i == std::string_view::npos)
            break;
        std::size_t end = part.find_first_of("*)", i);
        if (end == std::string_view::npos)
            end = part.size();
        std::string name = platform::trimmed(part.substr(i, end - i));
        if (!name.empty() && !(numerator && name == "1"))
            out.push_back(std::move(name));
        // Stepping past the separator guarantees progress, even when two separators follow each
        // other and the name between them is empty.
        i = end < part.size() ? end + 1 : end;
    }
}

std::string EngText(double value)
{
    char buffer[kEngNumberBufferSize] = {};
    FormatEngNumber(0, buffer, value);
    return buffer;
}

std::string JoinNames(const Names& names, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            text += separator;
        text += names[i];
    }
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && SameName(text.substr(0, start.size()), start);
}

// Whether a numerator list just written takes a plural 's'.
bool TakesPlural(const std::string& written)
{
    // The text passed in includes a function name and its bracket, so the prefix tests below look
    // at the function when there is one. "dB" and "dBm" stay as they are, while "dB(volt" may
    // become "dB(volts".
    if (written.empty() || written.back() == 's' || written.back() == 'z')
        return false;
    if (StartsWithNoCase(written, "un") || written == "percent")
        return false;
    return !(StartsWithNoCase(written, "dB") && (written.size() == 2 || written[2] != '('));
}

// Writes a term without simplifying it. Only the side above the line takes a plural, so volt over
// second and meter reads "volts / (second meter)", and an empty upper side is written as 1 to give
// "1 / second".
std::string FormatTerm(const Units& t, bool times)
{
    const char* separator = times ? " x " : " ";
    std::string text;
    bool wrapped = false;
    if (!t.op.empty()) {
        text += t.op;
        // A function with neither argument nor names is written bare, without an empty pair of
        // brackets.
        wrapped = !(t.op_argument.empty() && t.numerator.empty() && t.denominator.empty());
        if (wrapped)
            text += '(';
    }
    text += t.op_argument;
    if (!t.numerator.empty()) {
        text += JoinNames(t.numerator, separator);
        if (TakesPlural(text))
            text += 's';
    } else if (!t.denominator.empty()) {
        text += '1';
    }
    if (!t.denominator.empty()) {
        text += " / ";
        if (t.denominator.size() > 1)
            text += '(' + JoinNames(t.denominator, separator) + ')';
        else
            text += t.denominator.front();
    }
    if (wrapped)
        text += ')';
    return text;
}

// Removes one equal name of `from` for every name of `names`; false when one
// has no partner (`from` is then partly changed: callers pass a copy).
bool RemoveEach(Names& from, const Names& names)
{
    for (const std::string& name : names) {
        auto found = std::find(from.begin(), from.end(), name);
        if (found == from.end())
            return false;
        from.erase(found);
    }
    return true;
}

// Strikes out one name below the line for each equal one above it, so volt volt / volt leaves one
// volt. Names left over keep their order.
void Cancel(Units& t)
{
    for (auto it = t.numerator.begin(); it != t.numerator.end();) {
        auto below = std::find(t.denominator.begin(), t.denominator.end(), *it);
        if (below == t.denominator.end()) {
            ++it;
            continue;
        }
        t.denominator.erase(below);
        // erase returns the following element, so the iterator must not be advanced as well.
        it = t.numerator.erase(it);
    }
}

// An empty definition must never be used: RemoveEach finds no missing partner in an empty list, so
// Rewrite would match every term, and Expand would delete the rule's name without putting anything
// in its place.
bool UsableRule(const Units* definition)
{
    return definition && NameCount(*definition) > 0;
}

// Replaces every name equal to `name` on one side by the definition's names
// (inverted below the line). Returns whether it replaced any.
bool ExpandSide(Units& t, const std::string& name, const Units& definition, bool numerator)
{
    Names& side = numerator ? t.numerator : t.denominator;
    // `name` must not refer to an element of this term, because std::remove moves elements while
    // it still compares against it.
    auto kept = std::remove(side.begin(), side.end(), name);
    std::size_t found = static_cast<std::size_t>(std::distance(kept, side.end()));
    side.erase(kept, side.end());
    // The occurrences were counted before anything is appended, so a definition that contains its
    // own name is not expanded again in this call.
    for (std::size_t i = 0; i < found && NameCount(t) < kMaxTermNames; ++i) {
        Append(numerator ? t.numerator : t.denominator, definition.numerator);
        Append(numerator ? t.denominator : t.numerator, definition.denominator);
    }
    return found > 0;
}

// Replaces rule names by their definitions until none is left. A definition that uses a later rule
// is resolved in the same pass, one that uses an earlier rule needs another pass; a chain without
// cycles cannot be deeper than the number of rules, so that many passes are enough, and cyclic
// rules stop there too.
void Expand(Units& t, const UnitRules& rules)
{
    const Names& names = rules.RuleNames();
    for (std::size_t pass = 0; pass < names.size(); ++pass) {
        bool expanded = false;
        for (const std::string& name : names) {
            const Units* definition = rules.Definition(name);
            if (!UsableRule(definition))
                continue;
            expanded |= ExpandSide(t, name, *definition, true);
            // `|=` does not short-circuit, so the lower side is expanded even when the upper side
            // already changed.
            expanded |= ExpandSide(t, name, *definition, false);
        }
        if (!expanded)
            break;
    }
}

// Replaces the names that make up a rule's definition by the rule name: above
// the line when the definition appears as written, below when inverted.
bool RewriteOnce(Units& t, const std::string& name, const Units& definition)
{
    // Each attempt works on its own copy because RemoveEach may fail halfway. If watt is defined
    // as volt amp, then volt amp / second becomes watt / second, and 1 / (volt amp) becomes 1 /
    // watt.
    Units upright = t;
    if (RemoveEach(upright.numerator, definition.numerator) &&
        RemoveEach(upright.denominator, definition.denominator)) {
        upright.numerator.push_back(name);
        t = std::move(upright);
        return true;
    }
    Units inverted = t;
    if (RemoveEach(inverted.denominator, definition.numerator) &&
        RemoveEach(inverted.numerator, definition.denominator)) {
        inverted.denominator.push_back(name);
        t = std::move(inverted);
        return true;
    }
    return false;
}

// Puts rule names back in place of their definitions. Rules are tried from last to first, so a
// later rule gets first pick of names that an earlier one could also use, and further passes let a
// name just written take part in another definition.
void Rewrite(Units& t, const UnitRules& rules)
{
    const Names& names = rules.RuleNames();
    for (std::size_t pass = 0; pass < names.size(); ++pass) {
        bool rewritten = false;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            const Units* definition = rules.Definition(*it);
            if (!UsableRule(definition))
                continue;
            // Each rewrite takes a name away unless a definition holds one
            // name only; the bound stops rules that turn into each other.
            for (std::size_t guard = NameCount(t) + 1; guard > 0 && RewriteOnce(t, *it, *definition); --guard)
                rewritten = true;
        }
        if (!rewritten)
            break;
    }
}

// One of every pair of equal names; nothing when a name has no partner.
std::optional<Names> Halved(Names names)
{
    // Equal names need not be adjacent: volt amp volt amp gives volt amp. An empty list halves to
    // an empty list, so a term with names on one side only can still have a root.
    Names half;
    while (!names.empty()) {
        auto partner = std::find(names.begin() + 1, names.end(), names.front());
        if (partner == names.end())
            return std::nullopt;
        half.push_back(names.front());
        // The partner goes first: erasing the front element before it would invalidate the
        // iterator to the partner.
        names.erase(partner);
        names.erase(names.begin());
    }
    return half;
}

void ClearFunction(Units& t)
{
    t.op.clear();
    t.op_argument.clear();
}

// The square root of the names: sqrt of volt, volt is volt.
void TakeSquareRoot(Units& t, const UnitRules* rules)
{
    // Pairs may be hidden inside rule names. With watt as volt amp and ohm as volt / amp, watt ohm
    // expands to volt amp volt / amp, cancels to volt volt and yields volt.
    if (rules)
        Expand(t, *rules);
    Cancel(t);
    std::optional<Names> top = Halved(t.numerator);
    std::optional<Names> bottom = Halved(t.denominator);
    // Both sides must halve before either is stored. Otherwise the function set by the caller
    // stays in place around the names, which are by now expanded and cancelled.
    if (!top || !bottom)
        return;
    t.numerator = std::move(*top);
    t.denominator = std::move(*bottom);
    ClearFunction(t);
}

// The finite test is needed because infinity equals its own floor and would pass as a whole
// number.
bool IsWhole(double value)
{
    return std::isfinite(value) && value == std::floor(value);
}

// A whole power: repeated names, or the inverted names for a negative one
// (one more time than the power, so that cancelling leaves the power). A
// power that would make the term too long keeps the function form.
void ApplyWholePower(Units& t, double power)
{
    if (power == 0 || power == 1)
        return;
    double count = std::fabs(power);
    // Counting at least one name also bounds the power of a term without names, which keeps the
    // casts to int and the loops below small. Three names to the power 341 make 1023 and are
    // repeated; 342 would make 1026 and keeps the function form.
    if (count * static_cast<double>(std::max<std::size_t>(NameCount(t), 1)) > static_cast<double>(kMaxTermNames)) {
        t.op = "pow";
        t.op_argument = EngText(power);
        return;
    }
    // The loops read from this copy while the term grows; reading the term itself would double the
    // names on every round.
    const Units base = t;
    if (power < 0) {
        // Runs one time more than the power, to offset the original names: volt to the power -2
        // becomes volt / (volt volt volt), which Simplify cancels to 1 / (volt volt).
        for (int i = 0; i <= static_cast<int>(count); ++i) {
            Append(t.numerator, base.denominator);
            Append(t.denominator, base.numerator);
        }
        return;
    }
    // Starts at 1 because the term already holds the first copy; a power of 3 appends the names
    // twice.
    for (int i = 1; i < static_cast<int>(count); ++i) {
        Append(t.numerator, base.numerator);
        Append(t.denominator, base.denominator);
    }
}

// Reads the stored function argument back from its text form. An empty or unreadable argument
// gives no value, which callers must tell apart from zero.
std::optional<double> ArgumentValue(const Units& t)
{
    double value = 0;
    if (t.op_argument.empty() || !ParseEngNumber(t.op_argument.c_str(), value))
        return std::nullopt;
    return value;
}

// The power that a function raises to, when it is one: pow's argument, or
// one half for sqrt, which has no argument.
std::optional<double> PowerOf(std::string_view name, const double* argument)
{
    // A given argument is taken as the power whatever the name is; the name counts only when there
    // is none.
    if (argument)
        return *argument;
    if (SameName(name, "sqrt"))
        return 0.5;
    return std::nullopt;
}

// Applies a function to a term that has none yet. Whole powers turn into repeated names; other
// functions are stored around the names, and a root is then resolved if the names pair up. A power
// of 1.5 therefore stays in function form, while 0.5 is treated like sqrt.
void ApplyToPlainTerm(Units& t, std::string_view name, const double* argument, const UnitRules* rules)
{
    bool pow = SameName(name, "pow");
    if (pow && argument && IsWhole(*argument)) {
        ApplyWholePower(t, *argument);
        return;
    }
    t.op = std::string(name);
    if (argument)
        t.op_argument = EngText(*argument);
    if (SameName(name, "sqrt") || (pow && argument && *argument == 0.5))
        TakeSquareRoot(t, rules);
}

// A function of a power: the powers multiply, and a product of 1 leaves the
// plain names. True when it decided the result.
bool ApplyToPower(CUnits& units, std::string_view name, const double* argument)
{
    std::optional<double> power = PowerOf(name, argument);
    if (!power)
        return false;
    std::optional<double> inner = ArgumentValue(units.term());
    // The inner power comes back from text, so the product is compared with a margin: a stored
    // 0.333 raised to 3 gives 0.999 and still counts as 1. A stored 0.25 raised to 2 gives 0.5,
    // which leaves the units unknown.
    double product = inner ? *inner * *power : 0;
    if (inner && product > 0.99 && product < 1.01)
        ClearFunction(units.term());
    else
        units.SetUnknown();
    return true;
}

bool InvertsLog(std::string_view name, std::string_view op)
{
    return (IsNaturalLog(name) && SameName(op, "exp")) || (SameName(name, "exp") && IsNaturalLog(op));
}

bool HasFunction(const CUnits& u)
{
    return !u.term().op.empty();
}

} // namespace

// ---------------------------------------------------------------------------
// Units

Units::Units(std::string_view text)
{
    // The first slash divides the text; without one, substr takes all of it and the lower side
    // stays empty. "volt * amp / (second * meter)" gives volt and amp above, second and meter
    // below.
    std::size_t slash = text.find('/');
    ParseNames(text.substr(0, slash), numerator, true);
    if (slash != std::string_view::npos)
        ParseNames(text.substr(slash + 1), denominator, false);
}

namespace {

// Stores a count followed by the names, and loads them in the same order. Loading replaces
// whatever the list held.
void SerializeNames(platform::Archive& ar, Names& names)
{
    if (ar.isStoring()) {
        ar.writeCount(names.size());
        for (const std::string& name : names)
            ar << name;
        return;
    }
    std::uint32_t count = ar.readCheckedCount(1);
    names.clear();
    names.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back(ar.readString());
}

} // namespace

// The order of the fields is the archive format: upper names, lower names, function, argument.
// Both branches must change together, or stored data would be read into the wrong fields.
void Units::Serialize(platform::Archive& ar)
{
    SerializeNames(ar, numerator);
    SerializeNames(ar, denominator);
    if (ar.isStoring()) {
        ar << op << op_argument;
    } else {
        ar >> op >> op_argument;
    }
}

// ---------------------------------------------------------------------------
// CUnits

CUnits::CUnits(const char* text) : term_(text ? Units(text) : Units()) {}

// Replaces the whole term, so an earlier function and its argument are dropped even when `op` is
// null.
void CUnits::SetText(std::string_view text, const char* op)
{
    term_ = Units(text);
    if (op)
        term_.op = op;
}

// Simplifies a copy, so asking for the text does not change the stored term.
std::string CUnits::GetText(const UnitRules* rules, bool times) const
{
    CUnits simple = *this;
    simple.Simplify(rules);
    return FormatTerm(simple.term_, times);
}

std::string CUnits::GetTextAsWritten(bool times) const
{
    return FormatTerm(term_, times);
}

// The name is compared exactly, letter case included, and it must stand alone above the line with
// nothing below.
bool CUnits::IsText(std::string_view text) const
{
    return term_.numerator.size() == 1 && term_.numerator.front() == text && term_.denominator.empty();
}

void CUnits::SetUnknown()
{
    term_ = Units();
    term_.numerator.push_back(kUnknown);
}

// Compares the terms as they stand, name by name in order, without simplifying: volt amp and amp
// volt count as different. Callers that need equivalent units to match must bring both into the
// same form first.
bool CUnits::SameAs(const CUnits& other) const
{
    auto same_list = [](const Names& a, const Names& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameName);
    };
    const Units& a = term_;
    const Units& b = other.term_;
    return SameName(a.op, b.op) && SameName(a.op_argument, b.op_argument) && same_list(a.numerator, b.numerator) &&
           same_list(a.denominator, b.denominator);
}

// The lists must not be this term's own, since a vector cannot insert a range of itself.
void CUnits::AppendTerms(const Names& numerator, const Names& denominator)
{
    Append(term_.numerator, numerator);
    Append(term_.denominator, denominator);
}

// Wraps the term in a function, or lets the new function undo the one already there. A term holds
// one function only, so a nested pair that does not cancel generally has to become unknown.
void CUnits::ApplyFunction(std::string_view name, const double* argument, const UnitRules* rules)
{
    Units& t = term_;
    if (t.op.empty()) {
        ApplyToPlainTerm(t, name, argument, rules);
        return;
    }
    if (SameName(t.op, "sqrt")) {
        // Squaring undoes a root that could not be resolved into plain names.
        if (SameName(name, "pow") && argument && *argument == 2)
            ClearFunction(t);
        return;
    }
    // This must come before the logarithm cases. It returns false only for a function that has no
    // argument and is not sqrt, such as log, and only those go on to the tests below.
    if (SameName(t.op, "pow") && ApplyToPower(*this, name, argument))
        return;
    if (InvertsLog(name, t.op)) {
        ClearFunction(t);
        return;
    }
    if (IsNaturalLog(name) && SameName(t.op, "pow")) {
        std::optional<double> inner = ArgumentValue(t);
        if (inner && *inner == 10)
            ClearFunction(t);
        else
            SetUnknown();
        return;
    }
    if (IsNaturalLog(t.op) && SameName(name, "pow") && argument && *argument == 10) {
        ClearFunction(t);
        return;
    }
    SetUnknown();
}

// The order matters: with watt as volt amp, watt / amp must first expand to volt amp / amp before
// amp can cancel and leave volt. Rewriting comes last, so that it works on names that have already
// been reduced. Without rules the term is only cancelled.
void CUnits::Simplify(const UnitRules* rules)
{
    if (rules)
        Expand(term_, *rules);
    Cancel(term_);
    if (rules)
        Rewrite(term_, *rules);
}

// Lists the stored fields under labels, without simplifying or adding a plural. A wholly empty
// term gives an empty string, not a bare heading.
std::string CUnits::RawText() const
{
    const Units& t = term_;
    if (t.op.empty() && t.op_argument.empty() && t.numerator.empty() && t.denominator.empty())
        return {};
    std::string text = " Units: ";
    if (!t.op.empty())
        text += "op= " + t.op + " ";
    if (!t.op_argument.empty())
        text += "oparg= " + t.op_argument + " ";
    if (!t.numerator.empty())
        text += "num= " + JoinNames(t.numerator, " ") + " ";
    if (!t.denominator.empty())
        text += "den= " + JoinNames(t.denominator, " ") + " ";
    return text;
}

// Fills the term one field at a time. Kinds 1 and 2 overwrite the function and its argument, 3 and
// 4 add a name above or below the line, and 5 repeats the kind before it.
void CUnits::AddRawField(const std::string& text, int kind)
{
    if (kind == 5)
        kind = last_raw_kind_;
    // Stored after 5 has been resolved, so a run of kinds 3, 5, 5 adds three names above the line.
    last_raw_kind_ = kind;
    switch (kind) {
    case 1: term_.op = text; break;
    case 2: term_.op_argument = text; break;
    case 3: term_.numerator.push_back(text); break;
    case 4: term_.denominator.push_back(text); break;
    default: break;
    }
}

// A count precedes the term. Storing writes 1; loading accepts 0 or 1 and throws on anything else
// before the term is touched. A count of 0 leaves the current term as it is.
void CUnits::Serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << std::int32_t{1};
        term_.Serialize(ar);
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    if (count < 0 || count > 1)
        throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                     "units hold one term; the archive names " + std::to_string(count));
    if (count == 1)
        term_.Serialize(ar);
}

// ---------------------------------------------------------------------------
// Operations on the units of vectors

void SetUnitsText(CUnits& units, std::string_view text)
{
    // Takes off the plural that FormatTerm adds, so "volts" is stored as volt and matches rule
    // names. A text of just "s" is kept, as removing it would leave no name.
    if (text.size() > 1 && text.back() == 's')
        text.remove_suffix(1);
    units.SetText(text);
}

// Sets units from a code. A code found in the rules table replaces the units passed in; otherwise
// 27 and 30 multiply those units by a scale's units, and 28 and 31 divide by them. Any other code
// gives unknown.
void SetUnitsByCode(CUnits& units, int code, const UnitRules& rules, const FunctionScales& scales)
{
    int row = rules.FindUnitCode(code);
    if (row >= 0) {
        const UnitKind& kind = rules.Kinds()[static_cast<std::size_t>(row)];
        SetUnitsText(units, kind.unit_text);
        // The function must be set after the text, because setting the text replaces the whole
        // term.
        if (!kind.op.empty())
            units.term().op = kind.op;
        return;
    }
    if (code != 27 && code != 28 && code != 30 && code != 31) {
        units.SetUnknown();
        return;
    }
    // 27 and 28 use the plot scale, 30 and 31 the default x scale. With volt passed in and a plot
    // scale in second, 27 gives volt second and 28 gives volt / second.
    const CUnits* scale = code < 30 ? scales.plot_scale : scales.default_x_scale;
    // A function of either side has no product of names to extend.
    if (!scale || scale->IsUnknown() || HasFunction(*scale) || HasFunction(units)) {
        units.SetUnknown();
        return;
    }
    const Units& s = scale->term();
    if (code == 27 || code == 30)
        units.AppendTerms(s.numerator, s.denominator);
    else
        units.AppendTerms(s.denominator, s.numerator);
}

namespace {

// Joins the names of both sides when neither has a function. `result` must not be the same object
// as `right`, since copying `left` would overwrite names that are still to be read.
void MultiplyUnits(CUnits& result, const CUnits& left, const CUnits& right)
{
    if (!HasFunction(left) && !HasFunction(right)) {
        result.CopyFrom(left);
        result.AppendTerms(right.term().numerator, right.term().denominator);
    } else if (SameName(left.term().op, "sqrt")) {
        // A root times the same root is the plain term, so dropping the function is enough.
        if (left.SameAs(right)) {
            result.CopyFrom(left);
            ClearFunction(result.term());
        }
    } else {
        result.SetUnknown();
    }
}

// Division appends the right side upside down: volt divided by volt / amp becomes volt amp / volt,
// which simplifies to amp. As in MultiplyUnits, `result` must not be the object passed as `right`.
void DivideUnits(CUnits& result, const CUnits& left, const CUnits& right)
{
    if (!HasFunction(left) && !HasFunction(right)) {
        result.CopyFrom(left);
        result.AppendTerms(right.term().denominator, right.term().numerator);
    } else if (left.SameAs(right)) {
        // Equal terms divide to no units at all, even when they carry a function.
        result.term() = Units();
    } else {
        result.SetUnknown();
    }
}

// Both HasUnits answers are taken before `result` is written. The power itself matters only when
// the base has units; it is passed by address and used only during the call.
void RaiseUnits(CUnits& result, const CUnits& left, const CUnits& right, double power, const UnitRules& rules)
{
    bool left_has = left.HasUnits(&rules);
    bool right_has = right.HasUnits(&rules);
    if (right_has)
        return;
    result.CopyFrom(left);
    if (!left_has)
        ClearFunction(result.term());
    else
        result.ApplyFunction("pow", &power, &rules);
}

} // namespace

// A missing or unknown operand makes the result unknown before any operator is looked at, so the
// helpers can rely on two known operands. `right_value` is used for '^' alone.
void UnitsBinaryResult(CUnits& result, const CUnits* left, const CUnits* right, char op, double right_value,
                       const UnitRules& rules)
{
    if (!left || !right || left->IsUnknown() || right->IsUnknown()) {
        result.SetUnknown();
        return;
    }
    switch (op) {
    case '*': MultiplyUnits(result, *left, *right); break;
    case '/': DivideUnits(result, *left, *right); break;
    case '^': RaiseUnits(result, *left, *right, right_value, rules); break;
    case '+':
    case '-':
        // Sums need matching units on both sides, in the sense of SameAs, since adding unlike
        // units has no meaningful unit.
        if (left->SameAs(*right))
            result.CopyFrom(*left);
        else
            result.SetUnknown();
        break;
    case '%':
    case ',': result.CopyFrom(*left); break;
    default: break;
    }
}

// `result` holds the units of the function's argument on entry and those of its value on return.
// Null becomes an unknown term, so the pointer is set afterwards in every case, and units already
// unknown stay so.
void UnitsFunctionResult(std::unique_ptr<CUnits>& result, int code, std::string_view function, const UnitRules& rules,
                         const FunctionScales& scales)
{
    if (!result) {
        result = std::make_unique<CUnits>();
        result->SetUnknown();
        return;
    }
    CUnits& r = *result;
    if (r.IsUnknown())
        return;
    switch (code) {
    case 1:
        // This kind of function accepts only an argument without units.
        if (r.HasUnits(&rules))
            r.SetUnknown();
        break;
    case 2: SetUnitsByCode(r, 26, rules, scales); break;
    case 3:
        if (r.HasUnits(&rules))
            r.ApplyFunction(function, nullptr, &rules);
        break;
    case 4: SetUnitsByCode(r, 3, rules, scales); break;
    case 5: SetUnitsByCode(r, 4, rules, scales); break;
    // Codes 6 and 7 divide and multiply by the plot scale's units, 9 and 10 by those of the
    // default x scale; they build on the argument's units instead of replacing them.
    case 6: SetUnitsByCode(r, 28, rules, scales); break;
    case 7: SetUnitsByCode(r, 27, rules, scales); break;
    case 8: SetUnitsByCode(r, scales.degrees ? 24 : 26, rules, scales); break;
    case 9: SetUnitsByCode(r, 31, rules, scales); break;
    case 10: SetUnitsByCode(r, 30, rules, scales); break;
    default: break;
    }
}

} // namespace graph
