#include "launcher/param_pass.h"

#include "launcher/brace_expr.h"
#include "launcher/error_file.h"
#include "launcher/netlist_case.h"
#include "launcher/prep_files.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <set>

namespace launcher {

namespace {

constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kBreakColumn = 79;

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

// The last word of a statement: the subcircuit that a call without a
// parameter list calls.
std::string lastWord(const std::string& statement)
{
    std::size_t end = statement.find_last_not_of(" \t");
    if (end == std::string::npos)
        return {};
    std::size_t start = statement.find_last_of(" \t\n+", end);
    start = start == std::string::npos ? 0 : start + 1;
    return statement.substr(start, end + 1 - start);
}

bool isEndLine(const std::string& t, std::size_t ls)
{
    return lineBeginsWith(t, ls, ".END") && !lineBeginsWith(t, ls, ".ENDS") && !lineBeginsWith(t, ls, ".ENDC");
}

// The parameters that the command blocks change while the simulator runs
// ("alterparam rl=3k", "alterparam sub rl = 3k"), in upper case: an
// expression that names one stays for ngspice to evaluate, so that each
// analysis sees the value of its time.
std::set<std::string> parametersAlteredByCommands(const std::string& t)
{
    std::set<std::string> names;
    CommandBlocks blocks;
    for (std::size_t p = 0; p < t.size();) {
        std::size_t end = t.find('\n', p);
        if (end == std::string::npos)
            end = t.size();
        const std::size_t first = std::min(t.find_first_not_of(" \t", p), end);
        if (blocks.Next(std::string_view(t).substr(p, end - p)) == BlockLine::Command &&
            lineBeginsWith(t, first, "ALTERPARAM")) {
            const std::string line = t.substr(first, end - first);
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) {
                const std::size_t nameEnd = line.find_last_not_of(" \t", eq - 1);
                const std::size_t nameStart = nameEnd == std::string::npos ? 0 : line.find_last_of(" \t", nameEnd);
                if (nameEnd != std::string::npos && nameStart != std::string::npos && nameStart >= 10)
                    names.insert(platform::asciiUpper(line.substr(nameStart + 1, nameEnd - nameStart)));
            }
        }
        p = end + 1;
    }
    return names;
}

// Adds to `altered` the parameters of `circuit` whose expressions use one of
// them, directly or through another: ngspice recomputes those after
// "alterparam" and "reset", so they stay names for it as well.
void addParametersThatFollow(std::set<std::string>& altered, const ParamContext* circuit)
{
    if (!circuit || altered.empty())
        return;
    auto followsAltered = [&](const ParamEntry& e) {
        return e.expression && std::any_of(altered.begin(), altered.end(), [&](const std::string& name) {
                   return ExprMentionsName(e.expression->root.get(), name);
               });
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (const ParamEntry& e : circuit->entries)
            if (altered.count(platform::asciiUpper(e.name)) == 0 && followsAltered(e))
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
    bool inCommandBlock(std::size_t place) const;
    // The line end that ends the statement holding `p`.
    std::size_t statementEnd(std::size_t p) const
    {
        std::size_t e = lineEnd(p);
        while (e + 1 < text_.size() && text_[e + 1] == '+')
            e = lineEnd(e + 1);
        return e;
    }

    std::string enclosingCircuitOf(std::size_t place) const;
    bool definesSubcircuit(const std::string& name) const;
    std::string copyNameFor(const std::string& subckt, int number) const;
    bool isCopy(const std::string& circuit) const
    {
        return std::find(generated_.begin(), generated_.end(), circuit) != generated_.end();
    }
    std::string ownerOf(const std::string& circuit) const;
    void braceParameterLists();
    bool hasDefaults(const std::string& subckt) const;
    void instantiateAll();
    void instantiateInCircuit(const std::string& circuit);
    void instantiateInstance(std::size_t brace, std::size_t stmt, const std::string& circuit);
    PassedParam evaluatePassed(const std::string& list, std::size_t& pos, const std::string& subckt,
                               const std::string& instance, const std::string& circuit);
    void createCopy(InstanceGroup& group, InstanceRecord record, std::size_t nameStart, std::size_t nameEnd,
                    std::size_t place);
    std::size_t expandCurly(std::size_t start, std::size_t end, InstanceRecord* record, const std::string& subckt);
    std::size_t writeQuotedWithValues(std::size_t line, std::size_t end, InstanceRecord& record,
                                      const std::string& subckt);
    void expandMainCircuit();
    std::size_t applyDefaults(std::size_t start, std::size_t end, InstanceRecord& record, const std::string& subckt);
    std::size_t declareParameters(std::size_t start, std::size_t end, const InstanceRecord& record);
    BraceName resolve(const std::string& name, InstanceRecord* record, const std::string& subckt);
    BraceResult evaluateBraces(const std::string& expr, InstanceRecord* record, const std::string& subckt);
    std::string forNgspice(const std::string& expr, const std::string& circuit);
    bool removeUnused();
    void wrapLines();
    void unnest(const std::string& prm);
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

    InstanceGroup& groupFor(const std::string& subckt)
    {
        for (auto& g : groups_)
            if (g.subckt == subckt)
                return g;
        groups_.push_back(InstanceGroup{subckt, {}, 0});
        return groups_.back();
    }
    InstanceRecord* recordFor(const std::string& copyName)
    {
        for (auto& g : groups_)
            for (auto& r : g.records)
                if (r.copyName == copyName)
                    return &r;
        return nullptr;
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
    std::set<std::string> alteredByCommands_; // see parametersAlteredByCommands
    PrepFile out_;
    PrepFile par_;
    std::vector<InstanceGroup> groups_;
    std::vector<std::string> generated_;
    bool expandedAny_ = false;
};

std::string ParamPass::enclosingCircuitOf(std::size_t place) const
{
    std::vector<std::string> stack;
    std::size_t p = 0;
    while (p < place && p < text_.size()) {
        if (lineBeginsWith(text_, p, ".SUBCKT"))
            stack.push_back(firstWord(text_, p + 7));
        else if (lineBeginsWith(text_, p, ".ENDS") && !stack.empty())
            stack.pop_back();
        p = nextLine(p);
    }
    return stack.empty() ? "mainckt" : stack.back();
}

// Whether a .SUBCKT line of the text defines `name` (any case).
bool ParamPass::definesSubcircuit(const std::string& name) const
{
    for (std::size_t p = 0; p < text_.size(); p = nextLine(p))
        if (lineBeginsWith(text_, p, ".SUBCKT") && platform::equalsNoCase(firstWord(text_, p + 7), name))
            return true;
    return false;
}

// The name of a subcircuit's copy: the subcircuit's name, "__" and the
// copy's number. ngspice takes only letters, digits and "_" in the name of a
// subcircuit that holds parameters; while a definition of the netlist has
// the name already, the separator grows by one "_".
std::string ParamPass::copyNameFor(const std::string& subckt, int number) const
{
    std::string separator = "__";
    for (;;) {
        std::string name = subckt + separator + std::to_string(number);
        if (!definesSubcircuit(name))
            return name;
        separator += '_';
    }
}

// The parameter context a circuit's own parameters are in: the subcircuit a
// copy was made of, or the circuit itself.
std::string ParamPass::ownerOf(const std::string& circuit) const
{
    for (const auto& g : groups_)
        for (const auto& r : g.records)
            if (r.copyName == circuit)
                return g.subckt;
    return circuit;
}

// Whether `place` lies in a command block, its .control and .endc lines
// included.
bool ParamPass::inCommandBlock(std::size_t place) const
{
    CommandBlocks blocks;
    for (std::size_t p = 0; p < text_.size(); p = nextLine(p)) {
        const BlockLine kind = blocks.Next(lineAt(p));
        if (lineEnd(p) >= place)
            return kind != BlockLine::Statement;
    }
    return false;
}

void ParamPass::instantiateAll()
{
    instantiateInCircuit("mainckt");
    for (std::size_t i = 0; i < generated_.size(); ++i)
        instantiateInCircuit(generated_[i]);
}

void ParamPass::instantiateInCircuit(const std::string& circuit)
{
    std::size_t p = 0;
    for (;;) {
        std::size_t b = text_.find('{', p);
        if (b == std::string::npos)
            return;
        std::size_t stmt = statementStart(b);
        if (text_[stmt] != 'X' || enclosingCircuitOf(b) != circuit || inCommandBlock(b)) {
            p = b + 1;
            continue;
        }
        instantiateInstance(b, stmt, circuit);
        p = stmt;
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
    InstanceRecord* parent = circuit == "mainckt" ? nullptr : recordFor(circuit);
    double v = 0.0;
    int status = params_.expressions.Evaluate(params_.chain, current, parent ? &parent->passed : nullptr, *expr, v);
    if (status == 0) {
        param.value = v;
    } else if (status == -1) {
        // The value follows a swept parameter: it keeps that parameter's
        // name. A value that only ngspice gives keeps its expression.
        param.swept = true;
        param.text = params_.expressions.LastSweptName();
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

void ParamPass::instantiateInstance(std::size_t brace, std::size_t stmt, const std::string& circuit)
{
    std::size_t close = text_.find('}', brace);
    if (close == std::string::npos)
        report(brace, "Parameter list too long or unterminated\r");
    std::string list = text_.substr(brace, close - brace + 1);
    std::size_t count = static_cast<std::size_t>(std::count(list.begin(), list.end(), '='));
    std::string instance = firstWord(text_, stmt);

    // The subcircuit name: the word before the list.
    std::size_t nameEnd = brace;
    while (nameEnd > stmt && (isBlank(text_[nameEnd - 1]) || text_[nameEnd - 1] == '+' || text_[nameEnd - 1] == '\n'))
        --nameEnd;
    std::size_t nameStart = nameEnd;
    while (nameStart > stmt && !isParamSeparator(text_[nameStart - 1]) && text_[nameStart - 1] != '\t')
        --nameStart;
    std::string subckt = text_.substr(nameStart, nameEnd - nameStart);

    // Turn the list into comment lines.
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

    std::string list2 = list;
    for (std::size_t p = list2.find("\n+"); p != std::string::npos; p = list2.find("\n+", p))
        list2.replace(p, 2, "  ");
    ParenthesizeQuotes(list2);
    BlankBracesAndCommas(list2);
    InstanceRecord record;
    record.parent = circuit;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i)
        record.passed.push_back(evaluatePassed(list2, pos, subckt, instance, circuit));
    record.written = record.passed.size();

    InstanceGroup& group = groupFor(subckt);
    ++group.calls;
    expandedAny_ = true;
    for (auto& earlier : group.records) {
        // Compared are the parameters the calls wrote: the defaults that a
        // copy added to its own list do not count.
        if (earlier.written != record.written)
            continue;
        bool equal = true;
        for (const auto& p : record.passed) {
            auto it = std::find_if(earlier.passed.begin(), earlier.passed.end(),
                                   [&](const PassedParam& q) { return q.name == p.name; });
            // A value that follows a swept parameter equals only one that
            // follows the same swept parameter.
            // A value that only ngspice gives equals none: each call draws
            // its own.
            if (it == earlier.passed.end() || !p.ngspiceExpression.empty() || it->swept != p.swept ||
                (p.swept && it->text != p.text) || std::fabs(it->value - p.value) >= 1e-20) {
                equal = false;
                break;
            }
        }
        if (equal) {
            text_.replace(nameStart, nameEnd - nameStart, earlier.copyName);
            earlier.callers.push_back(instance);
            return;
        }
    }
    record.callers.push_back(instance);
    createCopy(group, std::move(record), nameStart, nameEnd, brace);
}

void ParamPass::createCopy(InstanceGroup& group, InstanceRecord record, std::size_t nameStart, std::size_t nameEnd,
                           std::size_t place)
{
    std::string subckt = group.subckt;
    record.copyName = copyNameFor(subckt, group.calls - 1);
    generated_.push_back(record.copyName);
    text_.replace(nameStart, nameEnd - nameStart, record.copyName);
    (void)place;

    // The definition: the first .SUBCKT line that names it, to its .ENDS.
    std::size_t ds = std::string::npos;
    for (std::size_t p = 0; p < text_.size(); p = nextLine(p)) {
        if (lineBeginsWith(text_, p, ".SUBCKT") && firstWord(text_, p + 7) == subckt) {
            ds = p;
            break;
        }
    }
    if (ds == std::string::npos)
        fail("Can't find the subckt\r");
    std::size_t de = std::string::npos;
    int depth = 0;
    for (std::size_t p = ds; p < text_.size(); p = nextLine(p)) {
        if (lineBeginsWith(text_, p, ".SUBCKT"))
            ++depth;
        else if (lineBeginsWith(text_, p, ".ENDS") && --depth == 0) {
            de = nextLine(p);
            break;
        }
    }
    if (de == std::string::npos)
        fail("Can't find the subckt\r");
    std::string copy = text_.substr(ds, de - ds);
    if (copy.empty() || copy.back() != '\n')
        copy += '\n';
    std::size_t n = copy.find(subckt, 7);
    copy.replace(n, subckt.size(), record.copyName);
    std::size_t at = de;
    if (at == text_.size() && !text_.empty() && text_.back() != '\n') {
        text_ += '\n';
        at = text_.size();
    }
    text_.insert(at, copy);
    group.records.push_back(std::move(record));
    InstanceRecord& stored = group.records.back();
    expandCurly(at, at + copy.size(), &stored, subckt);
}

BraceName ParamPass::resolve(const std::string& name, InstanceRecord* record, const std::string& subckt)
{
    BraceName result;
    if (alteredByCommands_.count(platform::asciiUpper(name)) != 0) {
        result.status = -1; // ngspice gives its value as the commands change it
        return result;
    }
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
    if (record) {
        for (std::size_t i = 0; i < record->passed.size(); ++i) {
            const PassedParam& p = record->passed[i];
            if (p.name != name)
                continue;
            if (!p.swept && !params_.expressions.IsSweepName(name)) {
                result.status = 0;
                result.value = p.value;
                result.tolerance = tolerance(record->passed, i);
            } else {
                result.status = -1;
                result.sweptName = p.text ? *p.text : name;
            }
            return result;
        }
        if (ParamContext* ctx = context(subckt)) {
            for (auto& e : ctx->entries) {
                if (e.name != name || !e.expression)
                    continue;
                double v = 0.0;
                int status = params_.expressions.Evaluate(params_.chain, ctx, &record->passed, *e.expression, v);
                if (status == -1) {
                    // The .PARAM follows a swept parameter through a passed value.
                    result.status = -1;
                    result.sweptName = params_.expressions.LastSweptName();
                    return result;
                }
                if (status != 0)
                    failBox("\r*** ERROR *** Can not evaluate .PARAM for  \r " + name);
                e.value = v;
                record->passed.insert(record->passed.begin(), PassedParam{name, v, std::nullopt, false, {}});
                result.status = 0;
                result.value = v;
                return result;
            }
        }
    }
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
    for (std::size_t p; (p = defaults.find("==")) != std::string::npos;)
        defaults.erase(p, 1);
    for (std::size_t p; (p = defaults.find("\n+")) != std::string::npos;)
        defaults.replace(p, 2, "  ");
    BlankBracesAndCommas(defaults); // commas between a function's arguments stay
    std::size_t count = static_cast<std::size_t>(std::count(defaults.begin(), defaults.end(), '='));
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
                const int status = params_.expressions.Evaluate(params_.chain, mainContext, nullptr, *expr, v);
                haveValue = status == 0;
                if (status == -1 && params_.expressions.LastSweptName().empty())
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
// .PARAM statements, and the expressions that use a value only ngspice
// gives (a random function, a ".func" function). A copy with either
// declares the values of its call (defaults included) as its parameters on
// its .SUBCKT line, where ngspice reads them: numbers at full precision, a
// value only ngspice gives as its expression in braces. Tolerances and
// swept values are the preprocessor's own and are not declared. Returns
// `end` moved by what the line grew.
std::size_t ParamPass::declareParameters(std::size_t start, std::size_t end, const InstanceRecord& record)
{
    bool needed = std::any_of(record.passed.begin(), record.passed.end(),
                              [](const PassedParam& p) { return !p.ngspiceExpression.empty(); });
    for (std::size_t p = nextLine(start); p < end && p < text_.size() && !needed; p = nextLine(p))
        needed = lineBeginsWith(text_, p, ".PARAM");
    if (!needed)
        return end;
    std::string declared;
    for (const PassedParam& p : record.passed)
        if (!p.ngspiceExpression.empty())
            declared += " " + p.name + "={" + p.ngspiceExpression + "}";
        else if (!p.swept && p.name != "TOL" && p.name != "TOLP")
            declared += " " + p.name + "=" + ShortestNumberText(p.value);
    text_.insert(statementEnd(start), declared);
    return end + declared.size();
}

std::size_t ParamPass::expandCurly(std::size_t start, std::size_t end, InstanceRecord* record,
                                   const std::string& subckt)
{
    if (record) {
        end = applyDefaults(start, end, *record, subckt);
        end = declareParameters(start, end, *record);
    }
    bool parSeen = false;
    std::size_t p = start;
    while (p < end && p < text_.size()) {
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

bool ParamPass::removeUnused()
{
    bool removedAny = false;
    for (;;) {
        std::set<std::string> called;
        CommandBlocks blocks;
        for (std::size_t p = 0; p < text_.size(); p = nextLine(p)) {
            if (blocks.Next(lineAt(p)) != BlockLine::Statement || text_[p] != 'X')
                continue;
            std::size_t e = p;
            while (e < text_.size()) {
                if (text_[e] == '{' || (text_[e] == '\n' && !(e + 1 < text_.size() && text_[e + 1] == '+')))
                    break;
                ++e;
            }
            if (e >= text_.size() && text_.back() != '\n')
                e = text_.size();
            else if (e >= text_.size())
                fail("Can't find logical end of this line\r");
            std::size_t we = e;
            while (we > p && (isParamSeparator(text_[we - 1]) || text_[we - 1] == '\t' || text_[we - 1] == '+'))
                --we;
            std::size_t ws = we;
            while (ws > p && !isParamSeparator(text_[ws - 1]) && text_[ws - 1] != '\t')
                --ws;
            called.insert(text_.substr(ws, we - ws));
        }
        bool removed = false;
        for (std::size_t p = 0; p < text_.size(); p = nextLine(p)) {
            if (!lineBeginsWith(text_, p, ".SUBCKT"))
                continue;
            std::string name = firstWord(text_, p + 7);
            if (called.count(name) || isCopy(name))
                continue;
            int depth = 0;
            std::size_t end = std::string::npos;
            for (std::size_t q = p; q < text_.size(); q = nextLine(q)) {
                if (lineBeginsWith(text_, q, ".SUBCKT"))
                    ++depth;
                else if (lineBeginsWith(text_, q, ".ENDS") && --depth == 0) {
                    end = q;
                    break;
                }
            }
            if (end == std::string::npos)
                fail("Can't find .ENDS\r ");
            std::size_t cut = lineEnd(end);
            if (cut >= text_.size())
                fail("Can't find CR after .ENDS\r");
            text_.erase(p, cut + 1 - p);
            removed = true;
            break;
        }
        if (!removed)
            return removedAny;
        removedAny = true;
    }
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

void ParamPass::unnest(const std::string& prm)
{
    struct Held {
        std::vector<std::string> lines;
        std::vector<std::string> models;
    };
    std::vector<std::string> out;
    std::vector<Held> taken;
    std::vector<std::size_t> open; // indexes into `taken` for nested definitions, or npos at top level
    std::string lastEnds = ".ENDS";
    std::string topName;
    bool inModel = false;
    std::size_t start = 0;
    std::vector<std::string> lines;
    while (start < prm.size()) {
        std::size_t nl = prm.find('\n', start);
        std::string line = prm.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::size_t semi = line.find(';');
        if (semi != std::string::npos && !lines.empty())
            line.erase(semi);
        lines.push_back(line);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    for (const std::string& line : lines) {
        std::string upper = platform::asciiUpper(line);
        bool isModel = upper.rfind(".MODEL", 0) == 0;
        bool continuation = !line.empty() && line[0] == '+';
        if (!open.empty() && open.back() != std::string::npos) {
            Held& h = taken[open.back()];
            if (isModel || (inModel && continuation)) {
                h.models.push_back(line);
                inModel = true;
                continue;
            }
        }
        inModel = false;
        if (upper.rfind(".SUBCKT", 0) == 0) {
            if (open.empty()) {
                open.push_back(std::string::npos);
                topName = firstWord(upper, 7);
                out.push_back(line);
            } else {
                taken.push_back({{line}, {}});
                open.push_back(taken.size() - 1);
            }
            continue;
        }
        if (upper.rfind(".ENDS", 0) == 0 && !open.empty()) {
            lastEnds = line;
            if (open.back() == std::string::npos)
                out.push_back(line);
            open.pop_back();
            continue;
        }
        if (upper.rfind(".END", 0) == 0 && upper.rfind(".ENDC", 0) != 0) {
            if (!open.empty())
                break;
            for (const Held& h : taken) {
                out.insert(out.end(), h.lines.begin(), h.lines.end());
                out.insert(out.end(), h.models.begin(), h.models.end());
                out.push_back(lastEnds);
            }
            out.push_back(line);
            text_.clear();
            for (const auto& l : out)
                text_ += l + "\n";
            return;
        }
        if (!open.empty() && open.back() != std::string::npos)
            taken[open.back()].lines.push_back(line);
        else
            out.push_back(line);
    }
    if (open.empty()) {
        // No .END line: the definitions taken out close the text.
        for (const Held& h : taken) {
            out.insert(out.end(), h.lines.begin(), h.lines.end());
            out.insert(out.end(), h.models.begin(), h.models.end());
            out.push_back(lastEnds);
        }
        text_.clear();
        for (const auto& l : out)
            text_ += l + "\n";
        return;
    }
    failBox(format("Read past end of file looking for .ends%s", " inside " + topName));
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

bool ParamPass::hasDefaults(const std::string& subckt) const
{
    for (const auto& context : params_.chain)
        if (platform::equalsNoCase(context.name, subckt))
            return !context.entries.empty();
    return false;
}

// Parameter lists written after PARAMS: or as bare "name=value" pairs on
// subcircuit definitions and calls take the brace form that the copies are
// made from; a call without a list to a subcircuit with defaults gets an
// empty one, so that it is given a copy with those defaults.
void ParamPass::braceParameterLists()
{
    CommandBlocks blocks;
    for (std::size_t p = nextLine(0); p < text_.size(); p = nextLine(p)) {
        const bool command = blocks.Next(lineAt(p)) != BlockLine::Statement;
        if (isEndLine(text_, p))
            break;
        const bool call = platform::asciiUpper(text_[p]) == 'X';
        if (command || !(call || lineBeginsWith(text_, p, ".SUBCKT")))
            continue;
        const std::size_t e = statementEnd(p);
        std::string statement = text_.substr(p, e - p);
        if (!BraceParameterList(statement)) {
            if (!call || statement.find('{') != std::string::npos || !hasDefaults(lastWord(statement)))
                continue;
            statement += " {}";
        }
        text_.replace(p, e - p, statement);
    }
}

// The remaining brace expressions, line by line up to the .END line. Comment
// lines keep theirs, and so do the lines of command blocks, where braces are
// ngspice's variable syntax ("print {$plot}.v(1)"), and the copies, whose
// expressions were evaluated with their call's values: what is left there
// is ngspice's.
void ParamPass::expandMainCircuit()
{
    CommandBlocks blocks;
    bool inCopy = false;
    for (std::size_t p = nextLine(0); p < text_.size() && !isEndLine(text_, p); p = nextLine(p)) {
        if (blocks.Next(lineAt(p)) != BlockLine::Statement || text_[p] == '*')
            continue;
        if (lineBeginsWith(text_, p, ".SUBCKT"))
            inCopy = isCopy(firstWord(text_, p + 7));
        else if (lineBeginsWith(text_, p, ".ENDS"))
            inCopy = false;
        if (inCopy)
            continue;
        if (lineAt(p).find('{') != std::string::npos)
            expandCurly(p, lineEnd(p), nullptr, {});
    }
}

int ParamPass::run()
{
    run_.selected = PrepFolder::Project;
    std::string prmName = ReplaceExtension(input_, ".prm");
    std::string parName = ReplaceExtension(input_, ".par");
    par_ = OpenPrepFile(run_, parName, "w");
    if (!par_)
        failWriting(parName);
    writeParFile(true);

    if (params_.nested) {
        auto prm = ReadPrepFile(run_, prmName);
        if (!prm)
            fail("can't open " + prmName + " for input");
        unnest(*prm);
    } else {
        auto in = ReadPrepFile(run_, input_);
        if (!in)
            fail("can't open " + input_ + " for input");
        text_ = *in;
    }
    // Line ends as the text-mode reader delivers them.
    text_.erase(std::remove(text_.begin(), text_.end(), '\r'), text_.end());
    out_ = OpenPrepFile(run_, output_, "w");
    if (!out_)
        failWriting(output_);

    alteredByCommands_ = parametersAlteredByCommands(text_);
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
