#include "launcher/param_pass.h"

#include "launcher/brace_expr.h"
#include "launcher/error_file.h"
#include "launcher/netlist_case.h"
#include "launcher/param_pass_scopes.h"
#include "launcher/prep_files.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace launcher {

namespace {

constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kBreakColumn = 79;
// Copies made for calls inside copies deeper than this come from a
// subcircuit that calls itself, which ngspice refuses too.
constexpr std::size_t kMaxCopyDepth = 100;

struct ParamStop {};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isParamSeparator(char c)
{
    return c == '\0' || c == '\n' || c == ' ' || c == '(' || c == ')' || c == ',';
}

std::string format(const char* fmt, const std::string& a, const std::string& b = {}, const std::string& c = {},
                   const std::string& d = {})
{
    std::string out;
    std::string args[] = {a, b, c, d};
    int n = 0;
    for (const char* p = fmt; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += args[std::min(n++, 3)].substr(0, 256);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string firstWord(const std::string& s, std::size_t from)
{
    std::size_t p = from;
    while (p < s.size() && (isBlank(s[p]) || s[p] == '(' || s[p] == ')' || s[p] == ','))
        ++p;
    std::size_t e = p;
    while (e < s.size() && !isParamSeparator(s[e]) && s[e] != '\t' && s[e] != '{' && s[e] != '=')
        ++e;
    return s.substr(p, e - p);
}

bool lineBeginsWith(const std::string& t, std::size_t ls, std::string_view kw)
{
    if (ls + kw.size() > t.size())
        return false;
    for (std::size_t i = 0; i < kw.size(); ++i)
        if (platform::asciiUpper(t[ls + i]) != kw[i])
            return false;
    return true;
}

// What the command blocks change while the simulator runs with alterparam,
// in upper case: parameters of the netlist ("alterparam rl = 3k") and
// subcircuits whose parameters they change ("alterparam sub rl = 3k").
struct AlteredByCommands {
    std::set<std::string> parameters;
    std::set<std::string> subcircuits;
};

// The blank-separated words between "alterparam" and the "=" of a command
// line; empty for a line without "=".
std::vector<std::string> alterparamTargets(const std::string& line)
{
    std::vector<std::string> words;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return words;
    for (std::size_t p = line.find_first_not_of(" \t", 10); p < eq;) {
        const std::size_t end = std::min(line.find_first_of(" \t", p), eq);
        words.push_back(platform::asciiUpper(line.substr(p, end - p)));
        p = line.find_first_not_of(" \t", end);
    }
    return words;
}

// An expression that names an altered parameter stays for ngspice to
// evaluate, so that each analysis sees the value of its time; a subcircuit
// whose parameters are altered goes to ngspice as written.
AlteredByCommands alteredByCommands(const std::string& t)
{
    AlteredByCommands altered;
    CommandBlocks blocks;
    for (std::size_t p = 0; p < t.size();) {
        std::size_t end = t.find('\n', p);
        if (end == std::string::npos)
            end = t.size();
        const std::size_t first = std::min(t.find_first_not_of(" \t", p), end);
        if (blocks.Next(std::string_view(t).substr(p, end - p)) == BlockLine::Command &&
            lineBeginsWith(t, first, "ALTERPARAM") && (first + 10 >= end || isBlank(t[first + 10]))) {
            const std::vector<std::string> words = alterparamTargets(t.substr(first, end - first));
            if (words.size() == 1)
                altered.parameters.insert(words[0]);
            else if (words.size() == 2)
                altered.subcircuits.insert(words[0]);
        }
        p = end + 1;
    }
    return altered;
}

// The number of "name=value" assignments in a parameter list: its "=" signs
// but those of the comparisons.
std::size_t assignmentsIn(const std::string& list)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        count += AssignsAt(list, i) ? 1 : 0;
    return count;
}

// Whether an expression names one of `names` (upper case) in any case.
bool mentionsAnyOf(const ExprNode* tree, const std::set<std::string>& names)
{
    if (!tree || names.empty())
        return false;
    if (tree->type == kNodeName && names.count(platform::asciiUpper(tree->name)) != 0)
        return true;
    return mentionsAnyOf(tree->left.get(), names) || mentionsAnyOf(tree->right.get(), names);
}

// Adds to `altered` the parameters of `circuit` whose expressions use one of
// them, directly or through another: ngspice recomputes those after
// "alterparam" and "reset", so they stay names for it as well.
void addParametersThatFollow(std::set<std::string>& altered, const ParamContext* circuit)
{
    if (!circuit || altered.empty())
        return;
    for (bool grew = true; grew;) {
        grew = false;
        for (const ParamEntry& e : circuit->entries)
            if (altered.count(platform::asciiUpper(e.name)) == 0 && e.expression &&
                mentionsAnyOf(e.expression->root.get(), altered))
                grew = altered.insert(platform::asciiUpper(e.name)).second || grew;
    }
}

class ParamPass {
public:
    ParamPass(PrepRun& run, const std::string& input, const std::string& output, ParamReadResult& params)
        : run_(run), input_(input), output_(output), params_(params)
    {
    }

    int run();

private:
    // ---- text helpers
    std::size_t lineStart(std::size_t p) const
    {
        if (p == 0)
            return 0;
        std::size_t nl = text_.rfind('\n', p - 1);
        return nl == std::string::npos ? 0 : nl + 1;
    }
    std::size_t lineEnd(std::size_t p) const
    {
        std::size_t nl = text_.find('\n', p);
        return nl == std::string::npos ? text_.size() : nl;
    }
    std::size_t nextLine(std::size_t p) const
    {
        std::size_t e = lineEnd(p);
        return e < text_.size() ? e + 1 : text_.size();
    }
    std::size_t statementStart(std::size_t p) const
    {
        std::size_t ls = lineStart(p);
        while (ls > 0 && text_[ls] == '+')
            ls = lineStart(ls - 1);
        return ls;
    }
    std::string_view lineAt(std::size_t p) const { return std::string_view(text_).substr(p, lineEnd(p) - p); }
    // The line end that ends the statement holding `p`.
    std::size_t statementEnd(std::size_t p) const
    {
        std::size_t e = lineEnd(p);
        while (e + 1 < text_.size() && text_[e + 1] == '+')
            e = lineEnd(e + 1);
        return e;
    }

    std::size_t copyStart(const std::string& copy) const;
    std::string copyNameFor(const std::string& subckt, int number) const;
    bool isCopy(const std::string& circuit) const { return copies_.count(circuit) != 0; }
    std::string ownerOf(const std::string& circuit) const;
    // The definitions and statements of the text as it stands.
    NetlistScopes scopes(ScopeDetail detail = ScopeDetail::Statements) const;
    // The parameter context of a copy, by its name (see CopyContext).
    CopyContext copyContext() const;
    std::string statementText(const PlacedStatement& s) const { return text_.substr(s.start, s.end - s.start); }
    bool isCall(const PlacedStatement& s) const { return platform::asciiUpper(text_[s.start]) == 'X'; }
    // Whether ngspice gets `scope` as written (see findLeftToNgspice); the
    // main circuit is never left.
    bool leftToNgspice(const NetlistScopes& scopes, std::size_t scope) const
    {
        return scope != kTopLevel && leftToNgspice_.count(scopes.definitions[scope].context) != 0;
    }
    bool callLeftToNgspice(NetlistScopes& scopes, const PlacedStatement& call) const;
    void findLeftToNgspice();
    void braceParameterLists();
    void giveCallsTheirCopies();
    std::vector<bool> definitionsNeedingCopies(const NetlistScopes& scopes);
    bool hasParameters(const std::string& context) const;
    void collectNamesCallersGive();
    const std::set<std::string>& inheritedNames(const NetlistScopes& scopes, std::size_t definition);
    void instantiateAll();
    void instantiateInCircuit(const std::string& circuit);
    // Where text was put in, and how much: a copy beside its definition.
    struct Inserted {
        std::size_t at = std::string::npos;
        std::size_t size = 0;
    };
    Inserted instantiateInstance(std::size_t brace, std::size_t stmt, const std::string& circuit);
    void commentOutList(std::size_t brace);
    InstanceRecord passedValues(std::string list, const std::string& subckt, const std::string& instance,
                                const std::string& circuit);
    Inserted copyForCall(InstanceRecord record, std::size_t stmt, std::size_t nameStart, std::size_t nameEnd);
    PassedParam evaluatePassed(const std::string& list, std::size_t& pos, const std::string& subckt,
                               const std::string& instance, const std::string& circuit);
    bool mayShare(const InstanceRecord& earlier, const InstanceRecord& call, bool inherits) const;
    void nameTheCopy(std::size_t nameStart, std::size_t nameEnd, const std::string& copyName);
    // The definitions' places while the copies are made (see places_).
    void movePlaces(std::size_t from, std::ptrdiff_t delta)
    {
        if (places_)
            MovePlaces(*places_, from, delta);
    }
    Inserted createCopy(InstanceGroup& group, InstanceRecord record, std::size_t nameStart, std::size_t nameEnd,
                        const NetlistScopes& found, std::size_t definition, int number);
    std::size_t definitionEnd(std::size_t start) const;
    std::size_t nextOwnLine(std::size_t p, std::size_t start, std::size_t end) const;
    std::size_t expandCurly(std::size_t start, std::size_t end, InstanceRecord* record, const std::string& subckt);
    std::size_t writeQuotedWithValues(std::size_t line, std::size_t end, InstanceRecord& record,
                                      const std::string& subckt);
    void expandMainCircuit();
    std::size_t applyDefaults(std::size_t start, std::size_t end, InstanceRecord& record, const std::string& subckt);
    std::size_t declareParameters(std::size_t start, std::size_t end, InstanceRecord& record,
                                  const std::string& subckt);
    std::string inheritedDeclarations(InstanceRecord& record, const std::string& subckt);
    bool holdsWhatNgspiceGetsAsWritten(std::size_t start) const;
    InstanceRecord* callerOf(const InstanceRecord& record) { return recordFor(record.parent); }
    ArgumentList environment(InstanceRecord* record);
    bool followsAlteration(const CompiledExpr& expr) const
    {
        return mentionsAnyOf(expr.root.get(), alteredByCommands_);
    }
    bool resolveInCopy(const std::string& name, InstanceRecord& record, const std::string& owner, BraceName& result);
    BraceName resolve(const std::string& name, InstanceRecord* record, const std::string& subckt);
    BraceResult evaluateBraces(const std::string& expr, InstanceRecord* record, const std::string& subckt);
    std::string forNgspice(const std::string& expr, const std::string& circuit);
    bool removeUnused();
    void wrapLines();
    void writeParFile(bool header);

    [[noreturn]] void report(std::size_t place, const std::string& message);
    [[noreturn]] void fail(const std::string& message)
    {
        writeText();
        RaisePassErrorWith(run_, 1, message);
    }
    // Fails with the system's reason why `stored` could not be written.
    [[noreturn]] void failWriting(const std::string& stored)
    {
        const int error = errno; // before the path lookup can change it
        fail(FileFailureText("write", PrepNativePath(run_, stored), error));
    }
    [[noreturn]] void failBox(const std::string& message)
    {
        ShowPassError(message);
        SetPassErrorCode(run_, 1);
        throw ParamStop{};
    }
    // Writes the text over the output file; false when the writing failed.
    bool writeText()
    {
        if (!out_)
            return false;
        std::rewind(out_.get());
        for (std::size_t p = 0; p < text_.size(); p += 32000) {
            std::size_t n = std::min<std::size_t>(32000, text_.size() - p);
            if (std::fwrite(text_.data() + p, 1, n, out_.get()) != n)
                return false;
        }
        return std::fflush(out_.get()) == 0;
    }

    // The group of the copies of a definition: one group per definition, so
    // that the namesakes in different subcircuits keep theirs apart.
    InstanceGroup& groupFor(const Definition& definition)
    {
        for (auto& g : groups_)
            if (g.definition == definition.path)
                return g;
        groups_.push_back(InstanceGroup{definition.name, definition.path, definition.context, {}});
        return groups_.back();
    }
    InstanceRecord* recordFor(const std::string& copyName)
    {
        const auto found = copies_.find(copyName);
        return found == copies_.end() ? nullptr : &groups_[found->second.group].records[found->second.record];
    }
    ParamContext* context(const std::string& name)
    {
        for (auto& c : params_.chain)
            if (c.name == name)
                return &c;
        return nullptr;
    }

    std::string formatValue(double v) const { return FormatExponent(v, params_.digits); }

    PrepRun& run_;
    const std::string& input_;
    const std::string& output_;
    ParamReadResult& params_;
    std::string text_;
    std::set<std::string> alteredByCommands_;  // parameters, see alteredByCommands
    std::set<std::string> alteredSubcircuits_; // the same for subcircuits
    std::set<std::string> leftToNgspice_;      // contexts of the definitions ngspice gets as written
    std::map<std::string, int> callsByName_;   // parameterized calls so far, by subcircuit name in upper case
    std::set<std::string> namesCallersGive_;   // see collectNamesCallersGive
    std::map<std::string, std::set<std::string>> inherited_; // see inheritedNames, by context
    PrepFile out_;
    PrepFile par_;
    std::vector<InstanceGroup> groups_;
    std::vector<std::string> generated_; // the copies' names, in the order they were made
    struct CopyPlace {
        std::size_t group;
        std::size_t record;
    };
    std::unordered_map<std::string, CopyPlace> copies_; // where each copy's record is, by its name
    bool expandedAny_ = false;
    // While the copies are made, the definitions of the text (without their
    // statements), kept in step with the text as each call and copy changes
    // it, so that a call's definition is found without reading the text anew.
    std::optional<NetlistScopes> places_;
    std::set<std::string> definedNames_; // the names of the definitions and copies, in upper case
};

// The .SUBCKT line of a copy the pass made; npos when the text has none.
// The copy's name is its own, so only the places that name it are looked at
// (its calls and its .SUBCKT line), not every line of the text.
std::size_t ParamPass::copyStart(const std::string& copy) const
{
    for (std::size_t at = text_.find(copy); at != std::string::npos; at = text_.find(copy, at + 1)) {
        const std::size_t p = lineStart(at);
        if (lineBeginsWith(text_, p, ".SUBCKT") && firstWord(text_, p + 7) == copy)
            return p;
    }
    return std::string::npos;
}

// The name of a subcircuit's copy: the subcircuit's name, "__" and the
// copy's number. ngspice takes only letters, digits and "_" in the name of a
// subcircuit that holds parameters, so any other character of the name
// (KV-S14K275) becomes "_"; while a definition of the netlist or an earlier
// copy has the name already, the separator grows by one "_".
std::string ParamPass::copyNameFor(const std::string& subckt, int number) const
{
    const auto foreign = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; };
    std::string base = subckt;
    std::replace_if(base.begin(), base.end(), foreign, '_');
    std::string separator = "__";
    for (;;) {
        std::string name = base + separator + std::to_string(number);
        if (definedNames_.count(platform::asciiUpper(name)) == 0)
            return name;
        separator += '_';
    }
}

// The parameter context a circuit's own parameters are in: the subcircuit a
// copy was made of, or the circuit itself.
std::string ParamPass::ownerOf(const std::string& circuit) const
{
    const auto found = copies_.find(circuit);
    return found == copies_.end() ? circuit : groups_[found->second.group].context;
}

CopyContext ParamPass::copyContext() const
{
    return [this](const std::string& name) -> std::optional<std::string> {
        if (!isCopy(name))
            return std::nullopt;
        return ownerOf(name);
    };
}

NetlistScopes ParamPass::scopes(ScopeDetail detail) const
{
    return ReadScopes(text_, copyContext(), detail);
}

void ParamPass::instantiateAll()
{
    places_ = scopes(ScopeDetail::Definitions);
    for (const Definition& d : places_->definitions)
        definedNames_.insert(platform::asciiUpper(d.name));
    instantiateInCircuit("mainckt");
    // By value: the copies made in a circuit grow the list.
    for (std::size_t i = 0; i < generated_.size(); ++i)
        instantiateInCircuit(std::string(generated_[i]));
    places_.reset();
}

// The calls with parameter lists that a circuit (the main circuit or a copy)
// holds itself, in order: each gets a copy, or shares an earlier one.
void ParamPass::instantiateInCircuit(const std::string& circuit)
{
    const bool main = circuit == "mainckt";
    const std::size_t start = main ? 0 : copyStart(circuit);
    if (start == std::string::npos)
        return;
    CommandBlocks blocks; // only the main circuit holds command blocks
    // A copy's statements end at its own .ENDS line (it has one: it is made
    // only of a definition that ends).
    for (std::size_t p = nextLine(start); p < text_.size();) {
        const std::string_view line = lineAt(p);
        if (main && (blocks.Next(line) != BlockLine::Statement || line.empty() || line[0] == '*')) {
            p = nextLine(p);
            continue;
        }
        if ((main && IsEndStatement(line)) || (!main && lineBeginsWith(text_, p, ".ENDS")))
            return;
        if (lineBeginsWith(text_, p, ".SUBCKT")) {
            p = definitionEnd(p); // it holds its own calls
            continue;
        }
        const std::size_t end = statementEnd(p);
        const std::size_t brace = std::string_view(text_).substr(0, end).find('{', p);
        if (platform::asciiUpper(text_[p]) != 'X' || brace == std::string_view::npos ||
            (!leftToNgspice_.empty() && callLeftToNgspice(*places_, {p, end, kTopLevel}))) {
            p = nextLine(end);
            continue;
        }
        const Inserted copy = instantiateInstance(brace, p, circuit);
        p += copy.at <= p ? copy.size : 0; // the call, which passes no list now
    }
}

PassedParam ParamPass::evaluatePassed(const std::string& list, std::size_t& pos, const std::string& subckt,
                                      const std::string& instance, const std::string& circuit)
{
    PassedParam param;
    if (NextAssignedName(list, pos, param.name) != 0 || param.name.empty())
        failBox(format("bad call for subckt  '%s' ", subckt));
    std::size_t valueStart = pos;
    while (valueStart < list.size() && (isBlank(list[valueStart]) || list[valueStart] == '='))
        ++valueStart;
    std::size_t valueEnd = valueStart;
    while (valueEnd < list.size() && !isBlank(list[valueEnd]))
        ++valueEnd;
    std::string valueText = list.substr(valueStart, valueEnd - valueStart);
    std::unique_ptr<CompiledExpr> expr;
    if (params_.expressions.Parse(list, pos, expr) != 0 || !expr)
        failBox(format("bad passed parameter  '%s'  in calling subckt  '%s' ", param.name, subckt));
    const std::string written = list.substr(valueStart, std::max(pos, valueStart) - valueStart);
    bool isTol = platform::asciiUpper(param.name.substr(0, 3)) == "TOL";
    if (isTol && valueText.find('%') != std::string::npos)
        param.name += 'P';
    ParamContext* current = context(ownerOf(circuit));
    if (!current && !params_.chain.empty())
        current = &params_.chain.front();
    // The caller's values, and those of the circuits that call it.
    const ArgumentList callers = environment(recordFor(circuit));
    // A value that follows a parameter the commands alter is ngspice's.
    const bool altered = followsAlteration(*expr);
    double v = 0.0;
    int status = altered ? -1 : params_.expressions.Evaluate(params_.chain, current, &callers, *expr, v);
    if (status == 0) {
        param.value = v;
    } else if (status == -1) {
        // The value follows a swept parameter: it keeps that parameter's
        // name. A value that only ngspice gives keeps its expression.
        param.swept = true;
        param.text = altered ? std::string() : params_.expressions.LastSweptName();
        if (param.text->empty())
            param.ngspiceExpression = forNgspice(written, circuit);
    } else if (platform::asciiUpper(param.name) == "TOL" || platform::asciiUpper(param.name) == "TOLP") {
        param.swept = true;
        param.text = valueText;
    } else {
        failBox(format("undefined value for '%s' when calling subckt '%s' instance '%s' in '%s'", param.name, subckt,
                       instance, circuit));
    }
    return param;
}

ParamPass::Inserted ParamPass::instantiateInstance(std::size_t brace, std::size_t stmt, const std::string& circuit)
{
    std::size_t close = text_.find('}', brace);
    if (close == std::string::npos)
        report(brace, "Parameter list too long or unterminated\r");
    const std::string list = text_.substr(brace, close - brace + 1);
    const std::string instance = firstWord(text_, stmt);

    // The subcircuit name: the word before the list.
    std::size_t nameEnd = brace;
    while (nameEnd > stmt && (isBlank(text_[nameEnd - 1]) || text_[nameEnd - 1] == '+' || text_[nameEnd - 1] == '\n'))
        --nameEnd;
    std::size_t nameStart = nameEnd;
    while (nameStart > stmt && !isParamSeparator(text_[nameStart - 1]) && text_[nameStart - 1] != '\t')
        --nameStart;
    const std::string subckt = text_.substr(nameStart, nameEnd - nameStart);

    const std::size_t before = text_.size();
    commentOutList(brace);
    movePlaces(stmt + 1, static_cast<std::ptrdiff_t>(text_.size() - before));
    InstanceRecord record = passedValues(list, subckt, instance, circuit);
    record.callers.push_back(instance);
    return copyForCall(std::move(record), stmt, nameStart, nameEnd);
}

// Turns the parameter list of a call, from its brace on, into comment lines.
void ParamPass::commentOutList(std::size_t brace)
{
    std::size_t ls = lineStart(brace);
    bool onContinuation = text_[ls] == '+' && std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(ls + 1),
                                                          text_.begin() + static_cast<std::ptrdiff_t>(brace),
                                                          [](char c) { return isParamSeparator(c) && c != '\n'; });
    std::size_t commentLine;
    if (onContinuation) {
        text_.insert(ls, "*");
        commentLine = ls;
    } else {
        std::size_t at = isBlank(text_[brace - 1]) ? brace - 1 : brace;
        text_.insert(at, "\n*");
        commentLine = at + 1;
    }
    for (std::size_t p = nextLine(commentLine); p < text_.size() && text_[p] == '+'; p = nextLine(p))
        text_.insert(p, "*");
}

// The values a call in `circuit` passes with its list (braces included).
InstanceRecord ParamPass::passedValues(std::string list, const std::string& subckt, const std::string& instance,
                                       const std::string& circuit)
{
    const std::size_t count = assignmentsIn(list);
    for (std::size_t p = list.find("\n+"); p != std::string::npos; p = list.find("\n+", p))
        list.replace(p, 2, "  ");
    ParenthesizeQuotes(list);
    BlankBracesAndCommas(list);
    InstanceRecord record;
    record.parent = circuit;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i)
        record.passed.push_back(evaluatePassed(list, pos, subckt, instance, circuit));
    record.written = record.passed.size();
    return record;
}

// The call at `stmt`, of the subcircuit named at nameStart..nameEnd, gets
// the copy of its definition (found where ngspice looks for it) that its
// values call for: an earlier one it may share, or a new one.
ParamPass::Inserted ParamPass::copyForCall(InstanceRecord record, std::size_t stmt, std::size_t nameStart,
                                           std::size_t nameEnd)
{
    NetlistScopes& found = *places_;
    const std::optional<std::size_t> definition =
        FindDefinition(found, text_.substr(nameStart, nameEnd - nameStart), ScopeAt(found, stmt));
    if (!definition)
        fail("Can't find the subckt\r");
    IdentifyDefinition(found, *definition, copyContext());
    InstanceGroup& group = groupFor(found.definitions[*definition]);
    const int number = callsByName_[platform::asciiUpper(group.subckt)]++;
    const auto known = inherited_.find(group.context);
    const bool inherits = !(known != inherited_.end() ? known->second : inheritedNames(scopes(), *definition)).empty();
    expandedAny_ = true;
    for (auto& earlier : group.records) {
        if (mayShare(earlier, record, inherits)) {
            nameTheCopy(nameStart, nameEnd, earlier.copyName);
            earlier.callers.push_back(record.callers.front());
            return {};
        }
    }
    return createCopy(group, std::move(record), nameStart, nameEnd, found, *definition, number);
}

// Whether a call may use an earlier copy: the parameters the calls wrote are
// the same (the defaults that a copy added to its own list do not count),
// and so are the names the definition takes from its caller, when it takes
// any: the calls then lie in one circuit.
bool ParamPass::mayShare(const InstanceRecord& earlier, const InstanceRecord& call, bool inherits) const
{
    if (earlier.written != call.written || (inherits && earlier.parent != call.parent))
        return false;
    for (const auto& p : call.passed) {
        auto it = std::find_if(earlier.passed.begin(), earlier.passed.end(),
                               [&](const PassedParam& q) { return q.name == p.name; });
        // A value that follows a swept parameter equals only one that
        // follows the same swept parameter. A value that only ngspice gives
        // equals none: each call draws its own.
        if (it == earlier.passed.end() || !p.ngspiceExpression.empty() || it->swept != p.swept ||
            (p.swept && it->text != p.text) || std::fabs(it->value - p.value) >= 1e-20)
            return false;
    }
    return true;
}

// A copy of the definition for the call at nameStart..nameEnd: it lies right
// behind the definition, in the same subcircuit, so that the call finds it
// where ngspice looks (and a definition inside the subcircuit, the copy's
// neighbours, is found from the copy too).
ParamPass::Inserted ParamPass::createCopy(InstanceGroup& group, InstanceRecord record, std::size_t nameStart,
                                          std::size_t nameEnd, const NetlistScopes& found, std::size_t index,
                                          int number)
{
    std::size_t depth = 0;
    for (const InstanceRecord* caller = recordFor(record.parent); caller; caller = recordFor(caller->parent))
        if (++depth > kMaxCopyDepth)
            failBox("\r*** ERROR *** Subckt  " + group.subckt + "  calls itself");
    record.copyName = copyNameFor(group.subckt, number);
    generated_.push_back(record.copyName);
    definedNames_.insert(platform::asciiUpper(record.copyName));
    nameTheCopy(nameStart, nameEnd, record.copyName); // moves the definition's places
    const Definition& definition = found.definitions[index];
    const std::size_t ds = definition.start;
    const std::size_t de = definition.end;
    const std::size_t parent = definition.parent;
    if (de == std::string::npos)
        fail("Can't find the subckt\r");
    std::string copy = text_.substr(ds, de - ds);
    if (copy.empty() || copy.back() != '\n')
        copy += '\n';
    const std::size_t n = copy.find(definition.name, 7);
    copy.replace(n, definition.name.size(), record.copyName);
    std::size_t at = de;
    if (at == text_.size() && !text_.empty() && text_.back() != '\n') {
        text_ += '\n';
        at = text_.size();
    }
    const std::size_t before = text_.size();
    text_.insert(at, copy);
    copies_[record.copyName] = {static_cast<std::size_t>(&group - groups_.data()), group.records.size()};
    group.records.push_back(std::move(record));
    InstanceRecord& stored = group.records.back();
    expandCurly(at, at + copy.size(), &stored, group.context);
    AddDefinitions(*places_, text_, at, text_.size() - before, parent);
    return {at, text_.size() - before};
}

// Writes the name of the copy a call takes in place of the name it calls.
void ParamPass::nameTheCopy(std::size_t nameStart, std::size_t nameEnd, const std::string& copyName)
{
    text_.replace(nameStart, nameEnd - nameStart, copyName);
    movePlaces(nameStart + 1,
               static_cast<std::ptrdiff_t>(copyName.size()) - static_cast<std::ptrdiff_t>(nameEnd - nameStart));
}

// The values of the circuits from `record` up the chain of its callers, the
// nearest first: where ngspice looks for a name that a subcircuit does not
// define.
ArgumentList ParamPass::environment(InstanceRecord* record)
{
    ArgumentList values;
    for (InstanceRecord* r = record; r; r = callerOf(*r))
        values.insert(values.end(), r->passed.begin(), r->passed.end());
    return values;
}

// A name that a copy defines: a value passed to it (defaults included) or a
// .PARAM of its definition (`context`), computed with its values and its
// callers'. False when the copy does not define it.
bool ParamPass::resolveInCopy(const std::string& name, InstanceRecord& record, const std::string& owner,
                              BraceName& result)
{
    auto tolerance = [&](const ArgumentList& list, std::size_t i) {
        if (i + 1 >= list.size())
            return std::string();
        const PassedParam& t = list[i + 1];
        bool percent = t.name == "TOLP";
        if (!percent && t.name != "TOL")
            return std::string();
        std::string value;
        if (t.text) {
            value = *t.text;
        } else {
            FormatParamNumber(value, t.value, params_.digits);
            if (!value.empty() && value.back() == ' ')
                value.pop_back();
        }
        return "TOL=" + value + (percent ? "%" : "");
    };
    for (std::size_t i = 0; i < record.passed.size(); ++i) {
        const PassedParam& p = record.passed[i];
        if (p.name != name)
            continue;
        if (!p.swept && !params_.expressions.IsSweepName(name)) {
            result.status = 0;
            result.value = p.value;
            result.tolerance = tolerance(record.passed, i);
        } else {
            result.status = -1;
            result.sweptName = p.text ? *p.text : name;
        }
        return true;
    }
    ParamContext* ctx = context(owner);
    if (!ctx)
        return false;
    for (auto& e : ctx->entries) {
        if (e.name != name || !e.expression)
            continue;
        if (followsAlteration(*e.expression)) {
            result.status = -1; // the .PARAM stays for ngspice, which follows the alteration
            return true;
        }
        const ArgumentList values = environment(&record);
        double v = 0.0;
        int status = params_.expressions.Evaluate(params_.chain, ctx, &values, *e.expression, v);
        if (status == -1) {
            // The .PARAM follows a swept parameter through a passed value.
            result.status = -1;
            result.sweptName = params_.expressions.LastSweptName();
            return true;
        }
        if (status != 0)
            failBox("\r*** ERROR *** Can not evaluate .PARAM for  \r " + name);
        e.value = v;
        record.passed.insert(record.passed.begin(), PassedParam{name, v, std::nullopt, false, {}});
        result.status = 0;
        result.value = v;
        return true;
    }
    return false;
}

BraceName ParamPass::resolve(const std::string& name, InstanceRecord* record, const std::string& subckt)
{
    BraceName result;
    if (alteredByCommands_.count(platform::asciiUpper(name)) != 0) {
        result.status = -1; // ngspice gives its value as the commands change it
        return result;
    }
    // A name the copy does not define is its caller's, as ngspice finds it.
    for (InstanceRecord* r = record; r; r = callerOf(*r))
        if (resolveInCopy(name, *r, r == record ? subckt : ownerOf(r->copyName), result))
            return result;
    if (ParamContext* main = context("mainckt")) {
        for (const auto& e : main->entries) {
            if (!platform::equalsNoCase(e.name, name))
                continue;
            if (!e.value) {
                // A .PARAM that follows a value ngspice gives while it
                // simulates stays a name for ngspice.
                double v = 0.0;
                if (e.expression &&
                    params_.expressions.Evaluate(params_.chain, main, nullptr, *e.expression, v) == -1 &&
                    params_.expressions.LastSweptName().empty())
                    result.status = -1;
                return result;
            }
            result.status = 0;
            result.value = *e.value;
            return result;
        }
    }
    if (params_.expressions.IsSweepName(name) || IsSimulatorName(name)) {
        // A swept parameter itself, or a name ngspice gives a value while it
        // simulates: the expression stays as written.
        result.status = -1;
        result.sweptName.clear();
    }
    return result;
}

// A brace expression's value, its names resolved in a copy (`record`) or in
// the main circuit (none).
BraceResult ParamPass::evaluateBraces(const std::string& expr, InstanceRecord* record, const std::string& subckt)
{
    return EvaluateBraceExpression(
        expr, [&](const std::string& n) { return resolve(n, record, subckt); },
        [&](const std::string& n) { return params_.expressions.IsNgspiceFunction(n); });
}

// The expression of a value only ngspice gives, written in `circuit`, as
// ngspice is to read it in a copy: without blanks and "=" around it, and
// with the values of the names the pass knows in place of the names (the
// calling copy's parameters are not ngspice's).
std::string ParamPass::forNgspice(const std::string& expr, const std::string& circuit)
{
    const std::size_t first = expr.find_first_not_of(" \t=");
    if (first == std::string::npos)
        return {};
    const std::string text = expr.substr(first, expr.find_last_not_of(" \t") + 1 - first);
    InstanceRecord* caller = circuit == "mainckt" ? nullptr : recordFor(circuit);
    const BraceResult r = evaluateBraces(text, caller, ownerOf(circuit));
    return r.status == -1 && r.keepAsWritten ? r.withKnownValues : text;
}

std::size_t ParamPass::applyDefaults(std::size_t start, std::size_t end, InstanceRecord& record,
                                     const std::string& subckt)
{
    std::size_t stmtEnd = statementEnd(start);
    std::size_t open = text_.find('{', start);
    if (open == std::string::npos || open > stmtEnd)
        return end;
    std::size_t close = open + 1;
    while (close < text_.size() && text_[close] != '}') {
        if (text_[close] == '\n' && !(close + 1 < text_.size() && text_[close + 1] == '+'))
            failBox("\r*** ERROR *** Missing right curly brace for subckt\r   " + subckt);
        ++close;
    }
    if (close >= text_.size())
        failBox("\r*** ERROR *** Missing right curly brace for subckt\r   " + subckt);
    std::string defaults = text_.substr(open + 1, close - open - 1);
    // "W==1" reads "W=1"; in parentheses (a value in braces) "==" compares.
    for (std::size_t p = 0; (p = defaults.find("==", p)) != std::string::npos; ++p)
        if (std::count(defaults.begin(), defaults.begin() + static_cast<std::ptrdiff_t>(p), '(') ==
            std::count(defaults.begin(), defaults.begin() + static_cast<std::ptrdiff_t>(p), ')'))
            defaults.erase(p, 1);
    for (std::size_t p; (p = defaults.find("\n+")) != std::string::npos;)
        defaults.replace(p, 2, "  ");
    BlankBracesAndCommas(defaults); // commas between a function's arguments stay
    std::size_t count = assignmentsIn(defaults);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        if (NextAssignedName(defaults, pos, name) != 0)
            break;
        std::size_t eq = defaults.find('=', pos);
        std::size_t q = defaults.find("???", pos);
        bool required = eq != std::string::npos && q != std::string::npos && q < eq + 3;
        double v = 0.0;
        bool haveValue = false;
        std::string ngspiceExpression; // a default only ngspice gives
        if (required) {
            pos = q + 3;
        } else {
            std::unique_ptr<CompiledExpr> expr;
            ParamContext* mainContext = params_.chain.empty() ? nullptr : &params_.chain.front();
            const std::size_t valueStart = pos;
            if (params_.expressions.Parse(defaults, pos, expr) == 0 && expr) {
                // A default that follows a parameter the commands alter is ngspice's.
                const bool altered = followsAlteration(*expr);
                const int status =
                    altered ? -1 : params_.expressions.Evaluate(params_.chain, mainContext, nullptr, *expr, v);
                haveValue = status == 0;
                if (status == -1 && (altered || params_.expressions.LastSweptName().empty()))
                    ngspiceExpression = forNgspice(defaults.substr(valueStart, pos - valueStart), "mainckt");
            }
        }
        bool passed = std::any_of(record.passed.begin(), record.passed.end(),
                                  [&](const PassedParam& p) { return p.name == name; });
        if (passed)
            continue;
        if (required)
            failBox("\r*** ERROR *** Undefined parameter  " + name + "  for \r subckt  " + subckt);
        if (haveValue)
            record.passed.push_back(PassedParam{name, v, std::nullopt, false, {}});
        else if (!ngspiceExpression.empty())
            record.passed.push_back(PassedParam{name, 0.0, std::string(), true, ngspiceExpression});
    }
    std::size_t from = open > 0 && isBlank(text_[open - 1]) ? open - 1 : open;
    text_.erase(from, close + 1 - from);
    return end - (close + 1 - from);
}

// What ngspice evaluates in a copy needs the subcircuit's parameters: its
// .PARAM statements, the expressions that use a value only ngspice gives (a
// random function, a ".func" function), and what ngspice gets as written in
// it or from it (see holdsWhatNgspiceGetsAsWritten). A copy with any of
// these declares the values of its call (defaults included) as its
// parameters on its .SUBCKT line, where ngspice reads them: numbers at full
// precision, a value only ngspice gives as its expression in braces.
// Tolerances and swept values are the preprocessor's own and are not
// declared. Returns `end` moved by what the line grew.
std::size_t ParamPass::declareParameters(std::size_t start, std::size_t end, InstanceRecord& record,
                                         const std::string& subckt)
{
    bool needed = std::any_of(record.passed.begin(), record.passed.end(),
                              [](const PassedParam& p) { return !p.ngspiceExpression.empty(); });
    for (std::size_t p = nextOwnLine(start, start, end); p < end && p < text_.size() && !needed;
         p = nextOwnLine(p, start, end))
        needed = lineBeginsWith(text_, p, ".PARAM");
    if (!needed && !holdsWhatNgspiceGetsAsWritten(start))
        return end;
    std::string declared;
    for (const PassedParam& p : record.passed)
        if (!p.ngspiceExpression.empty())
            declared += " " + p.name + "={" + p.ngspiceExpression + "}";
        else if (!p.swept && p.name != "TOL" && p.name != "TOLP")
            declared += " " + p.name + "=" + ShortestNumberText(p.value);
    declared += inheritedDeclarations(record, subckt);
    text_.insert(statementEnd(start), declared);
    return end + declared.size();
}

// Whether the copy whose .SUBCKT line is at `start` holds a definition that
// ngspice gets as written (at any depth) or a call of one: such a
// definition may use the parameters of the copy around it or of its caller,
// which ngspice must then find on the copy's .SUBCKT line.
bool ParamPass::holdsWhatNgspiceGetsAsWritten(std::size_t start) const
{
    if (leftToNgspice_.empty())
        return false;
    NetlistScopes found = scopes();
    const std::size_t copy = ScopeAt(found, start);
    if (copy == kTopLevel)
        return false;
    for (std::size_t i = 0; i < found.definitions.size(); ++i)
        if (i != copy && LiesIn(found, i, copy) && leftToNgspice(found, i))
            return true;
    const std::vector<std::size_t>& held = found.heldBy(copy);
    return std::any_of(held.begin(), held.end(), [&](std::size_t k) {
        return isCall(found.statements[k]) && callLeftToNgspice(found, found.statements[k]);
    });
}

// The names a copy's definition takes from its caller, with the values the
// caller gives them, for the copy's .SUBCKT line: ngspice evaluates the
// copy's .PARAM statements where the caller's parameters are gone.
std::string ParamPass::inheritedDeclarations(InstanceRecord& record, const std::string& subckt)
{
    const auto names = inherited_.find(subckt);
    if (names == inherited_.end())
        return {};
    std::string declared;
    for (const std::string& name : names->second) {
        const bool passed = std::any_of(record.passed.begin(), record.passed.end(),
                                        [&](const PassedParam& p) { return platform::equalsNoCase(p.name, name); });
        InstanceRecord* caller = callerOf(record);
        const BraceName value = passed ? BraceName{} : resolve(name, caller, caller ? ownerOf(caller->copyName) : "");
        if (!passed && value.status == 0)
            declared += " " + name + "=" + ShortestNumberText(value.value);
    }
    return declared;
}

// Behind the .ENDS line that ends the definition whose .SUBCKT line is at
// `start`; the end of the text when none does.
std::size_t ParamPass::definitionEnd(std::size_t start) const
{
    int depth = 0;
    for (std::size_t p = start; p < text_.size(); p = nextLine(p)) {
        if (lineBeginsWith(text_, p, ".SUBCKT"))
            ++depth;
        else if (lineBeginsWith(text_, p, ".ENDS") && --depth == 0)
            return nextLine(p);
    }
    return text_.size();
}

// The line after `p` that the definition from `start` to `end` holds
// itself: one nested in it is skipped whole (it is evaluated where a call of
// it is); `end` or behind it once there is none.
std::size_t ParamPass::nextOwnLine(std::size_t p, std::size_t start, std::size_t end) const
{
    p = nextLine(p);
    while (p < end && p != start && lineBeginsWith(text_, p, ".SUBCKT"))
        p = definitionEnd(p);
    return p;
}

std::size_t ParamPass::expandCurly(std::size_t start, std::size_t end, InstanceRecord* record,
                                   const std::string& subckt)
{
    if (record) {
        end = applyDefaults(start, end, *record, subckt);
        end = declareParameters(start, end, *record, subckt);
    }
    bool parSeen = false;
    std::size_t p = start;
    while (p < end && p < text_.size()) {
        if (p != start && lineBeginsWith(text_, p, ".SUBCKT")) {
            p = definitionEnd(p); // evaluated where a call of it is
            continue;
        }
        char first = text_[p];
        if (first == 'X') {
            p = std::min(text_.size(), statementEnd(p) + 1);
            continue;
        }
        if (first == '*') {
            p = nextLine(p);
            continue;
        }
        std::size_t le = lineEnd(p);
        // ngspice's measurements take an expression, never a bare number,
        // after "PARAM=": their evaluated braces keep their braces.
        const bool inMeasurement = lineBeginsWith(text_, statementStart(p), ".MEAS");
        // .PARAM and .FUNC statements go to ngspice as written.
        if (text_.substr(p, le - p).find(".PAR") != std::string::npos || lineBeginsWith(text_, p, ".FUNC")) {
            parSeen = true;
            p = nextLine(p);
            continue;
        }
        if (parSeen && first == '+') {
            p = nextLine(p);
            continue;
        }
        std::size_t b = text_.find('{', p);
        while (b != std::string::npos && b < lineEnd(p) && b < end) {
            std::string expr;
            std::size_t q = b + 1;
            for (;;) {
                if (q >= text_.size())
                    report(b, "Can't find right curly brace\n");
                char c = text_[q];
                if (c == '}')
                    break;
                if (c == '{')
                    report(b, "Impropper curly brace nesting\n");
                if (c == '\n') {
                    if (q + 1 < text_.size() && text_[q + 1] == '+') {
                        q += 2;
                        continue;
                    }
                    report(b, "Missing right curly brace\n");
                }
                expr += c;
                if (expr.size() >= 500)
                    report(b, "Expression too long\n");
                ++q;
            }
            BraceResult r = evaluateBraces(expr, record, subckt);
            if (r.status == 1)
                report(b, r.message);
            if (r.status == -1 && r.keepAsWritten) {
                // In a copy the subcircuit's parameters are gone: their
                // values take their place in what ngspice evaluates.
                if (record && r.withKnownValues != expr) {
                    const std::string written = "{" + r.withKnownValues + "}";
                    text_.replace(b, q + 1 - b, written);
                    end = end + written.size() - (q + 1 - b);
                    q = b + written.size() - 1;
                }
                b = text_.find('{', q + 1);
                continue;
            }
            std::string replacement;
            if (r.status == -1) {
                replacement = r.sweptText;
            } else if (inMeasurement) {
                replacement = "{" + ShortestNumberText(r.value) + "}";
            } else {
                replacement = BraceReplacementText(r.value, r.tolerance);
            }
            std::size_t old = q + 1 - b;
            text_.replace(b, old, replacement);
            end = end + replacement.size() - old;
            b = text_.find('{', b + replacement.size());
        }
        if (record)
            end = writeQuotedWithValues(p, end, *record, subckt);
        p = nextLine(p);
    }
    return end;
}

// In a copy the subcircuit's parameters are gone, so each single-quoted
// expression of the line (ngspice's spelling, which ngspice evaluates) gets
// every name the pass knows replaced by its value; the quotes stay. Returns
// `end` moved by what the line grew.
std::size_t ParamPass::writeQuotedWithValues(std::size_t line, std::size_t end, InstanceRecord& record,
                                             const std::string& subckt)
{
    // Offsets into the line, which grows as values take the places of names.
    for (std::size_t open = lineAt(line).find('\''); open != std::string::npos;) {
        const std::size_t close = lineAt(line).find('\'', open + 1);
        if (close == std::string::npos)
            break; // an apostrophe without its pair is no expression
        const std::string expr = text_.substr(line + open + 1, close - open - 1);
        const BraceResult r = evaluateBraces(expr, &record, subckt);
        if (r.status == 1)
            report(line + open, r.message);
        const std::string& written = r.status == 0 || r.keepAsWritten ? r.withKnownValues : expr;
        text_.replace(line + open + 1, expr.size(), written);
        end = end + written.size() - expr.size();
        open = lineAt(line).find('\'', open + written.size() + 2);
    }
    return end;
}

// Removes the definitions no call of the circuit reaches (copies stay):
// the main circuit's calls reach their definitions, and the calls in a
// definition reached reach theirs, each found where ngspice looks for it.
bool ParamPass::removeUnused()
{
    const NetlistScopes found = scopes();
    const std::vector<Definition>& definitions = found.definitions;
    std::vector<bool> kept(definitions.size(), false);
    std::vector<std::size_t> reached{kTopLevel};
    while (!reached.empty()) {
        const std::size_t scope = reached.back();
        reached.pop_back();
        for (const std::size_t k : found.heldBy(scope)) {
            const PlacedStatement& call = found.statements[k];
            const std::optional<std::size_t> d =
                isCall(call) ? FindDefinition(found, CalledSubcircuit(statementText(call)), scope) : std::nullopt;
            if (d && !kept[*d]) {
                kept[*d] = true;
                reached.push_back(*d);
            }
        }
    }
    bool removed = false;
    for (std::size_t i = definitions.size(); i-- > 0;) {
        const Definition& d = definitions[i];
        const bool around = d.parent == kTopLevel || kept[d.parent] || isCopy(definitions[d.parent].name);
        if (kept[i] || isCopy(d.name) || !around)
            continue;
        if (d.end == std::string::npos)
            fail("Can't find .ENDS\r ");
        text_.erase(d.start, d.end - d.start);
        removed = true;
    }
    return removed;
}

void ParamPass::wrapLines()
{
    std::size_t lastInputFile = platform::asciiUpper(text_).rfind("INPUT_FILE");
    CommandBlocks blocks;        // their lines stay as written
    std::size_t p = nextLine(0); // the title line stays
    while (p < text_.size()) {
        std::size_t le = lineEnd(p);
        if (blocks.Next(lineAt(p)) == BlockLine::Statement && le - p > kLineWidth && text_[p] != '*' &&
            text_[p] != 'V' && (lastInputFile == std::string::npos || p > lastInputFile)) {
            std::size_t brk = std::string::npos;
            for (std::size_t i = std::min(p + kBreakColumn - 1, le - 1); i > p; --i) {
                char c = text_[i], before = text_[i - 1];
                if ((c == ' ' && before != '{') ||
                    ((c == '-' || c == '+') && before != 'E' && before != 'e' && before != '{') || c == '*') {
                    brk = i;
                    break;
                }
            }
            if (brk != std::string::npos) {
                text_.insert(brk, "\n+");
                p = brk + 1; // measure the continuation line again
                continue;
            }
        }
        p = nextLine(p);
    }
}

void ParamPass::writeParFile(bool header)
{
    std::FILE* f = par_.get();
    auto put = [f](const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); };
    auto putParams = [&](const ArgumentList& list) {
        for (const auto& p : list)
            put(p.name + " = " +
                (p.ngspiceExpression.empty() ? FormatExponent(p.value, params_.digits) : p.ngspiceExpression) + "\n");
    };
    if (header) {
        put(params_.title + "\n\n");
        put("**************************\n*   DEFAULT PARAMETERS   *\n**************************\n\n");
        for (const auto& ctx : params_.chain) {
            if (ctx.entries.empty())
                continue;
            put("***** " + ctx.name + "\n\n");
            for (const auto& e : ctx.entries) {
                if (e.value)
                    put(e.name + " = " + formatValue(*e.value) + "\n");
                else
                    put(e.name + " = ???\n");
            }
            put("\n");
        }
        return;
    }
    ParamContext* main = context("mainckt");
    bool mainHas = main && !main->entries.empty();
    if (!expandedAny_ && !mainHas)
        return;
    put("\n**************************\n*   PASSED  PARAMETERS   *\n**************************\n\n");
    if (mainHas) {
        put("***** xinstance \tmainckt\t\n***** xcallname(s) \tmainckt\n***** xparentname \tmainckt\n\n");
        for (const auto& e : main->entries)
            put(e.name + " = " + (e.value ? formatValue(*e.value) : std::string("???")) + "\n");
        put("\n");
    }
    for (const auto& g : groups_) {
        for (const auto& r : g.records) {
            put("***** xinstance \t" + r.copyName + "\t\n");
            std::string callers;
            for (std::size_t i = r.callers.size(); i-- > 0;)
                callers += (callers.empty() ? "" : ",") + r.callers[i];
            put("***** xcallname(s) \t" + callers + "\t\n");
            put("***** xparentname \t" + r.parent + "\n\n");
            if (r.passed.empty()) {
                put("Passed Params = None\n\n");
            } else {
                putParams(r.passed);
                put("\n");
            }
        }
    }
}

void ParamPass::report(std::size_t place, const std::string& message)
{
    text_.insert(place, " ***ERROR*** " + message + "->");
    std::size_t from = place >= 10 ? place - 10 : 0;
    std::string snippet = text_.substr(from, 65);
    for (char& c : snippet) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u == 127)
            c = ' ';
    }
    int line =
        1 + static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(place), '\n'));
    char buf[600];
    std::snprintf(buf, sizeof buf, "\rJob Aborted, see error message in line %d of %s\r   %s", line,
                  output_.substr(0, 260).c_str(), snippet.c_str());
    ShowPassError(buf);
    writeText();
    SetPassErrorCode(run_, 1);
    throw ParamStop{};
}

bool ParamPass::hasParameters(const std::string& owner) const
{
    for (const auto& context : params_.chain)
        if (platform::equalsNoCase(context.name, owner))
            return !context.entries.empty();
    return false;
}

// Whether a call goes to ngspice as written: it lies in a definition that
// does, or calls one. The definitions may have been read without their
// contexts (ScopeDetail::Definitions): the two asked about get theirs.
bool ParamPass::callLeftToNgspice(NetlistScopes& found, const PlacedStatement& call) const
{
    if (leftToNgspice_.empty())
        return false;
    const std::size_t scope = ScopeAt(found, call.start);
    if (scope != kTopLevel)
        IdentifyDefinition(found, scope, copyContext());
    if (leftToNgspice(found, scope))
        return true;
    const std::optional<std::size_t> called = FindDefinition(found, CalledSubcircuit(statementText(call)), scope);
    if (called)
        IdentifyDefinition(found, *called, copyContext());
    return called && leftToNgspice(found, *called);
}

// The definitions ngspice gets as written: those whose parameters the
// command blocks alter ("alterparam SUB R = 3k"), which keep the names that
// alterparam gives, with the definitions inside them and those they call.
void ParamPass::findLeftToNgspice()
{
    if (alteredSubcircuits_.empty())
        return;
    const NetlistScopes found = scopes();
    const std::vector<Definition>& definitions = found.definitions;
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (alteredSubcircuits_.count(platform::asciiUpper(definitions[i].name)) != 0)
            pending.push_back(i);
    while (!pending.empty()) {
        const std::size_t d = pending.back();
        pending.pop_back();
        if (!leftToNgspice_.insert(definitions[d].context).second)
            continue;
        for (std::size_t i = 0; i < definitions.size(); ++i)
            if (definitions[i].parent == d)
                pending.push_back(i);
        for (const std::size_t k : found.heldBy(d))
            if (isCall(found.statements[k]))
                if (const auto called = FindDefinition(found, CalledSubcircuit(statementText(found.statements[k])), d))
                    pending.push_back(*called);
    }
}

// Parameter lists written after PARAMS: or as bare "name=value" pairs on
// subcircuit definitions and calls take the brace form that the copies are
// made from, but where ngspice gets the definition as written.
void ParamPass::braceParameterLists()
{
    findLeftToNgspice();
    NetlistScopes found = scopes();
    std::vector<std::pair<std::size_t, std::size_t>> statements; // start, end
    for (std::size_t i = 0; i < found.definitions.size(); ++i)
        if (!leftToNgspice(found, i))
            statements.emplace_back(found.definitions[i].start, found.definitions[i].headerEnd);
    for (const PlacedStatement& s : found.statements)
        if (isCall(s) && !callLeftToNgspice(found, s))
            statements.emplace_back(s.start, s.end);
    // From the last statement back, so that the places before stay.
    std::sort(statements.begin(), statements.end(), std::greater<>());
    for (const auto& [start, end] : statements) {
        std::string statement = text_.substr(start, end - start);
        if (BraceParameterList(statement))
            text_.replace(start, end - start, statement);
    }
    collectNamesCallersGive();
    giveCallsTheirCopies();
}

// A call without a parameter list gets an empty one when its definition
// needs a copy, so that it is given one, with the definition's defaults.
void ParamPass::giveCallsTheirCopies()
{
    NetlistScopes found = scopes();
    const std::vector<bool> needed = definitionsNeedingCopies(found);
    for (std::size_t k = found.statements.size(); k-- > 0;) {
        const PlacedStatement& s = found.statements[k];
        if (!isCall(s) || statementText(s).find('{') != std::string::npos || callLeftToNgspice(found, s))
            continue;
        const std::optional<std::size_t> called = FindDefinition(found, CalledSubcircuit(statementText(s)), s.owner);
        if (called && needed[*called])
            text_.insert(s.end, " {}");
    }
}

// The definitions whose calls each need a copy of their own: those with
// parameters, with names they take from their callers, with a call that
// passes parameters, or with a call of one that needs a copy. The others are
// evaluated where they stand.
std::vector<bool> ParamPass::definitionsNeedingCopies(const NetlistScopes& found)
{
    const std::vector<Definition>& definitions = found.definitions;
    std::vector<bool> needed(definitions.size(), false);
    for (std::size_t i = 0; i < definitions.size(); ++i)
        needed[i] =
            !leftToNgspice(found, i) && (hasParameters(definitions[i].context) || !inheritedNames(found, i).empty());
    for (bool grew = true; grew;) {
        grew = false;
        for (const PlacedStatement& s : found.statements) {
            if (s.owner == kTopLevel || needed[s.owner] || leftToNgspice(found, s.owner) || !isCall(s))
                continue;
            const std::string call = statementText(s);
            const std::optional<std::size_t> called = FindDefinition(found, CalledSubcircuit(call), s.owner);
            if (call.find('{') != std::string::npos || (called && needed[*called]))
                grew = needed[s.owner] = true;
        }
    }
    return needed;
}

// The names a caller may give a definition: the parameters of subcircuits
// and the names the calls pass.
void ParamPass::collectNamesCallersGive()
{
    for (const auto& context : params_.chain)
        if (context.name != "mainckt")
            for (const auto& e : context.entries)
                namesCallersGive_.insert(platform::asciiUpper(e.name));
    const NetlistScopes found = scopes();
    for (const PlacedStatement& s : found.statements)
        if (isCall(s))
            AddAssignedNames(statementText(s), namesCallersGive_);
}

// The names that a definition's expressions use (its calls' and those of
// the definitions it calls included), that it does not define itself and
// that a caller may give it: ngspice takes such a name from the circuit that
// calls the definition, so its value may differ from call to call.
const std::set<std::string>& ParamPass::inheritedNames(const NetlistScopes& found, std::size_t definition)
{
    const Definition& d = found.definitions[definition];
    if (const auto known = inherited_.find(d.context); known != inherited_.end())
        return known->second;
    // Empty while it is worked out: a definition that calls itself ends there.
    std::set<std::string>& names = inherited_[d.context];
    std::set<std::string> used;
    AddExpressionNames(std::string_view(text_).substr(d.start, d.headerEnd - d.start), used);
    for (const std::size_t k : found.heldBy(definition)) {
        const PlacedStatement& s = found.statements[k];
        const std::string statement = statementText(s);
        AddExpressionNames(statement, used);
        const std::optional<std::size_t> called =
            isCall(s) ? FindDefinition(found, CalledSubcircuit(statement), definition) : std::nullopt;
        if (called) {
            const std::set<std::string>& theirs = inheritedNames(found, *called);
            used.insert(theirs.begin(), theirs.end());
        }
    }
    const ParamContext* own = context(d.context);
    for (const std::string& name : used) {
        const bool defined = own && std::any_of(own->entries.begin(), own->entries.end(), [&](const ParamEntry& e) {
                                 return platform::equalsNoCase(e.name, name);
                             });
        if (!defined && namesCallersGive_.count(name) != 0)
            names.insert(name);
    }
    return names;
}

// The remaining brace expressions of the main circuit and of the
// definitions that need no copy, line by line up to the .END line. Comment
// lines keep theirs, and so do the lines of command blocks, where braces are
// ngspice's variable syntax ("print {$pl}.v(1)"), the copies, whose
// expressions were evaluated with their call's values (what is left there is
// ngspice's), and the definitions ngspice gets as written.
void ParamPass::expandMainCircuit()
{
    const NetlistScopes found = scopes();
    // From the last line back, so that the places before stay.
    for (std::size_t k = found.statements.size(); k-- > 0;) {
        const PlacedStatement& s = found.statements[k];
        if (s.owner != kTopLevel && (isCopy(found.definitions[s.owner].name) || leftToNgspice(found, s.owner)))
            continue;
        std::vector<std::size_t> lines;
        for (std::size_t p = s.start; p <= s.end && p < text_.size(); p = nextLine(p))
            lines.push_back(p);
        for (std::size_t i = lines.size(); i-- > 0;)
            if (lineAt(lines[i]).find('{') != std::string::npos)
                expandCurly(lines[i], lineEnd(lines[i]), nullptr, {});
    }
}

int ParamPass::run()
{
    run_.selected = PrepFolder::Project;
    std::string parName = ReplaceExtension(input_, ".par");
    par_ = OpenPrepFile(run_, parName, "w");
    if (!par_)
        failWriting(parName);
    writeParFile(true);

    auto in = ReadPrepFile(run_, input_);
    if (!in)
        fail("can't open " + input_ + " for input");
    text_ = *in;
    // Line ends as the text-mode reader delivers them.
    text_.erase(std::remove(text_.begin(), text_.end(), '\r'), text_.end());
    out_ = OpenPrepFile(run_, output_, "w");
    if (!out_)
        failWriting(output_);

    AlteredByCommands altered = alteredByCommands(text_);
    alteredByCommands_ = std::move(altered.parameters);
    alteredSubcircuits_ = std::move(altered.subcircuits);
    addParametersThatFollow(alteredByCommands_, context("mainckt"));
    braceParameterLists();
    instantiateAll();
    removeUnused();
    wrapLines();

    expandMainCircuit();
    if (!writeText())
        failWriting(output_);
    writeParFile(false);
    if (std::fflush(par_.get()) != 0 || std::ferror(par_.get()))
        failWriting(parName);
    return 0;
}

} // namespace

int RunParamPass(PrepRun& run, const std::string& inputPath, const std::string& outputPath, ParamReadResult& params)
{
    ParamPass pass(run, inputPath, outputPath, params);
    try {
        return pass.run();
    } catch (const ParamStop&) {
        return 1;
    } catch (const PassAbort&) {
        return 1;
    }
}

} // namespace launcher
