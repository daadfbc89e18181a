// Units of measure of waveform vectors: symbolic lists of unit names in a
// numerator and a denominator, optionally wrapped in one function ("sqrt",
// "pow", "dB" ...), kept up to date as vectors are combined and shown in axis
// titles ("volts / hertz", "dB(volts)").
//
// The unit kinds of the choice lists and the rules that rewrite products of
// base units into named units (volt over ampere shows as ohm) belong to a
// UnitRules object that its owner loads from the rule files of the program
// folder and passes to the operations that need it; nothing here is global.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Archive;
}

namespace graph {

class UnitRules;

// One term: numerator and denominator names (repeated names are powers), the
// function applied to them and that function's argument as an engineering
// number text ("2.00", "500m").
struct Units {
    std::vector<std::string> numerator;
    std::vector<std::string> denominator;
    std::string op;
    std::string op_argument;

    Units() = default;
    // Parses "volt*volt/hertz", "(volt*ampere)/second" and the like.
    explicit Units(std::string_view text);

    bool operator==(const Units&) const = default;
    void Serialize(platform::Archive& ar);
};

// The units of one vector. Every object holds exactly one term.
class CUnits {
public:
    CUnits() = default;
    // One term parsed from text; the empty term for null.
    explicit CUnits(const char* text);
    explicit CUnits(Units term) : term_(std::move(term)) {}

    const Units& term() const { return term_; }
    Units& term() { return term_; }

    // Replaces the term by one parsed from text; op, when given, becomes its
    // function.
    void SetText(std::string_view text, const char* op = nullptr);
    // The display text of the simplified units ("volts / second"); times
    // puts " x " instead of a blank between names. Without rules, names are
    // only cancelled. The text depends on nothing else, so a caller may keep
    // it until the units or the rules change.
    std::string GetText(const UnitRules* rules, bool times = false) const;
    // The display text without simplifying (how a rule definition is shown).
    std::string GetTextAsWritten(bool times = false) const;
    bool HasUnits(const UnitRules* rules) const { return !GetText(rules).empty(); }
    // Exactly one numerator name equal to text and no denominator.
    bool IsText(std::string_view text) const;
    bool IsUnknown() const { return IsText(kUnknown); }
    void SetUnknown();
    // Same function, argument and names in the same order, ignoring case.
    bool SameAs(const CUnits& other) const;
    void CopyFrom(const CUnits& other) { term_ = other.term_; }
    void AppendTerms(const std::vector<std::string>& numerator, const std::vector<std::string>& denominator);
    // The units of function name applied to these units; argument is the
    // function's numeric argument when it has one ("pow").
    void ApplyFunction(std::string_view name, const double* argument, const UnitRules* rules);
    // Expands named units into their definitions, cancels names above and
    // below the line and rewrites what is left into named units.
    void Simplify(const UnitRules* rules);

    // The units group of a raw-file variable line (" Units: op= ... num= ...
    // den= ... "), empty when there is nothing to write.
    std::string RawText() const;
    // Adds one word of a raw-file units group: kind 1 the function, 2 its
    // argument, 3 a numerator name, 4 a denominator name, 5 the kind of the
    // previous word (a word before any kind was named is dropped).
    void AddRawField(const std::string& text, int kind);

    // Stored as a term count and the terms; a count other than 1 is refused
    // when read.
    void Serialize(platform::Archive& ar);

    static constexpr const char* kUnknown = "unknown";

private:
    Units term_;
    int last_raw_kind_ = 0;
};

// A row of the unit choice lists: display name, unit text parsed into the
// term, function. Built-in rows carry a code; rows from rule.unt do not.
struct UnitKind {
    std::optional<int> code;
    std::string name;
    std::string unit_text;
    std::string op;
};

// Outcome of loading the rule files. A missing or unreadable "rule.plt"
// leaves the object without rules (units then show unsimplified) and gives
// the warning to show; detail says what was wrong with a file that exists.
struct UnitRulesLoad {
    bool loaded = false;
    std::string warning;
    std::string detail;
};

// The rule kinds and rules: the built-in unit kinds, the kinds of
// "rule.unt", the rule names of "rule.srt" and the definitions of "rule.plt"
// (a raw data file whose variables are named after the derived units and
// carry their definitions as units).
class UnitRules {
public:
    UnitRules();

    // LoadUnitRules: reads the three rule files from folder. When the rules
    // are already loaded, nothing changes: the kinds from rule.unt stay.
    UnitRulesLoad LoadUnitRules(const std::filesystem::path& folder);
    // Reads the rule files from texts (rule_plt null: no rules file); the
    // same checks as LoadUnitRules.
    UnitRulesLoad LoadUnitRuleTexts(const std::string* rule_plt, std::string_view rule_srt, std::string_view rule_unt,
                                    const std::string& plt_path = "rule.plt");
    // ClearUnitRuleNames: drops the rules and the rule.unt kinds, so that the
    // next load reads the files again.
    void ClearUnitRuleNames();
    bool Loaded() const { return loaded_; }

    // FindUnitCode: the row of a built-in code, -1 when absent.
    int FindUnitCode(int code) const;
    const std::vector<UnitKind>& Kinds() const { return kinds_; }
    const std::vector<std::string>& RuleNames() const { return rule_names_; }
    // The definition of a rule name from rule.plt; null when it has none.
    const Units* Definition(std::string_view name) const;

private:
    struct Rule {
        std::string name;
        Units definition;
    };
    void ResetKinds();

    std::vector<UnitKind> kinds_;
    std::vector<Rule> definitions_;
    std::vector<std::string> rule_names_;
    bool loaded_ = false;
};

// Units of the vectors a units rule refers to, besides the result itself.
struct FunctionScales {
    const CUnits* plot_scale = nullptr;      // the plot's own scale (codes 6, 7)
    const CUnits* default_x_scale = nullptr; // the plot's default x scale (codes 9, 10)
    bool degrees = false;                    // angles are in degrees (code 8)
};

// vec_set_units_text on units: drops one trailing 's' of a text longer than
// one character and parses the rest.
void SetUnitsText(CUnits& units, std::string_view text);

// vec_set_units_by_code: a built-in kind, or a derived kind (27 times and 28
// per the plot's scale, 30 times and 31 per the default x scale); any other
// code gives "unknown".
void SetUnitsByCode(CUnits& units, int code, const UnitRules& rules, const FunctionScales& scales);

// units_binary_result: result holds the result's units before the
// operation and is changed by the rule of op; null operands have no units.
// right_value is the right operand's first value (for '^').
void UnitsBinaryResult(CUnits& result, const CUnits* left, const CUnits* right, char op, double right_value,
                       const UnitRules& rules);

// units_function_result: the units of a built-in function's result from the
// function's units-rule code (0 to 10) and name. A vector without units
// (result null) is given "unknown" units.
void UnitsFunctionResult(std::unique_ptr<CUnits>& result, int code, std::string_view function, const UnitRules& rules,
                         const FunctionScales& scales);

} // namespace graph
