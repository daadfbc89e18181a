/*
 * Collects the parameters of a netlist into a chain of contexts, one for the main circuit and one
 * for each definition that needs it, gives them values, and writes a copy of the netlist in which
 * parameter lists stand in braces. ReadParams drives it: the function names are gathered,
 * firstReading takes the .PARAM statements, secondReading the defaults of the .SUBCKT lines,
 * evaluateAll computes values over the whole chain, and thirdReading writes the ".prm" file. The
 * order matters, because an expression may use a name that another context or a later line
 * defines. A syntax or parameter fault throws ReaderStop, which ReadParams turns into the run's
 * error code and its own return value. The helpers behind the second namespace block rewrite
 * single statements and keep to text outside quotes and groups.
 */
#include "launcher/param_reader.h"

#include "launcher/error_file.h"
#include "launcher/prep_progress.h"
#include "platform/text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace launcher {

namespace {

// Returns nullopt only when the file ends before a single byte was read; an empty line is an empty
// string with `hadLineEnd` set. A '\r' at the end is dropped, so lines look the same for both
// kinds of line ending. getc_unlocked takes no lock, so no other thread may use the stream
// meanwhile.
std::optional<std::string> readRawLine(std::FILE* f, bool& hadLineEnd)
{
    std::string line;
    int c;
    hadLineEnd = false;
    bool any = false;
    while ((c = getc_unlocked(f)) != EOF) {
        any = true;
        if (c == '\n') {
            hadLineEnd = true;
            break;
        }
        line += static_cast<char>(c);
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// '=' belongs to the set, so a name ends at its assignment even without a blank: "R=1" gives R.
bool isSkipChar(char c)
{
    return c == ' ' || c == '\t' || c == '(' || c == ')' || c == ',' || c == '=';
}

// Ends the loops over a parameter list: true as well when `from` is at or past the end of the
// text.
bool onlyBlanks(const std::string& s, std::size_t from)
{
    for (std::size_t i = from; i < s.size(); ++i)
        if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
            return false;
    return true;
}

// Lines of a file with one line of look-ahead.
class LineSource {
public:
    LineSource(std::FILE* f, bool whole) : f_(f), whole_(whole) {}

    std::optional<std::string> next()
    {
        if (pending_) {
            auto l = std::move(pending_);
            // Moving from an optional leaves it engaged, so without the reset the next call would
            // hand out an emptied line.
            pending_.reset();
            lastLine_ = pendingLine_;
            return l;
        }
        // The first line is the title, so a ';' in it is text and not the start of a comment.
        bool keep = first_;
        first_ = false;
        std::optional<std::string> line;
        if (whole_) {
            line = ReadWholeLine(f_, keep);
            ++linesRead_;
        } else {
            // The count goes in by address because one call may pass several empty lines, which
            // have to count for the numbers to match the file.
            line = ReadNetlistLine(f_, keep, &linesRead_);
        }
        lastLine_ = linesRead_;
        return line;
    }
    void pushBack(std::string line)
    {
        pending_ = std::move(line);
        pendingLine_ = lastLine_;
    }
    // The number of the line next() returned last (1 for the first line).
    std::size_t lastLine() const { return lastLine_; }

private:
    std::FILE* f_;
    bool whole_;
    bool first_ = true;
    std::optional<std::string> pending_;
    std::size_t linesRead_ = 0;
    std::size_t lastLine_ = 0;
    std::size_t pendingLine_ = 0;
};

// Appends the following "+" lines to a statement, without their "+".
void joinContinuations(LineSource& src, std::string& statement)
{
    // The '+' gives way to a blank, so that ".PARAM A=1" and "+B=2" become ".PARAM A=1 B=2" and
    // not "A=1B=2". The first line that does not continue the statement goes back to the source
    // for the caller's loop.
    while (auto l = src.next()) {
        if (!l->empty() && (*l)[0] == '+') {
            statement += ' ';
            statement += l->substr(1);
        } else {
            src.pushBack(std::move(*l));
            break;
        }
    }
}

// Ends the reading at a fault the user has been shown; ReadParams records
// the failure in the run's error code and returns `result`.
struct ReaderStop {
    int result;
};

// Stops with result 0, the value a successful reading returns too; what sets the two apart is the
// error code that ReadParams records.
[[noreturn]] void badSyntax(const std::string& what)
{
    ShowPassError("\r*** ERROR *** Bad syntax for \r " + what);
    throw ReaderStop{0};
}

// The pointer leads into the chain's vector, so it holds only until the next context is added. Of
// several contexts with one name the first is found.
ParamContext* findContext(ParamChain& chain, const std::string& name)
{
    for (auto& c : chain)
        if (c.name == name)
            return &c;
    return nullptr;
}

// The definitions open at a line of the netlist, as ngspice nests them: a
// .SUBCKT line opens one inside the innermost open one, an .ENDS line closes
// the innermost.
class DefinitionNesting {
public:
    // Follows one line; true for a .SUBCKT or .ENDS line.
    bool take(const std::string& line)
    {
        // The name is the first word behind the seven characters of ".subckt". With OUTER open, a
        // line for SUB opens "OUTER/SUB", and the matching .ENDS makes OUTER the context again.
        if (StartsWithNoCase(".subckt", line)) {
            std::size_t p = 7;
            std::string name;
            NextToken(line, p, name, false);
            open_.push_back(NestedContextName(context(), name));
            return true;
        }
        if (!StartsWithNoCase(".ends", line))
            return false;
        if (!open_.empty())
            open_.pop_back();
        return true;
    }
    // The context that owns the parameters of the line: the innermost open
    // definition's, or the main circuit's.
    std::string context() const { return open_.empty() ? std::string("mainckt") : open_.back(); }

private:
    std::vector<std::string> open_;
};

// Reads the number behind the word, as in ".option paramdigits=6", which sets r.digits to 6. A
// line without the word leaves the setting as it is.
void readParamDigits(const std::string& line, ParamReadResult& r)
{
    std::string low = platform::asciiLower(line);
    std::size_t at = low.find("paramdigits");
    if (at == std::string::npos)
        return;
    std::size_t p = at + std::strlen("paramdigits");
    while (p < low.size() && (low[p] == ' ' || low[p] == '\t' || low[p] == ')' || low[p] == ',' || low[p] == '='))
        ++p;
    int d = std::atoi(low.c_str() + p);
    // A digit count outside what a number format can take is ignored.
    if (d >= 0 && d <= 20)
        r.digits = d;
}

// The names of the functions that ".func" statements define for ngspice
// (".func name(args) = body" or "{body}"), in upper case.
void collectNetlistFunctions(std::FILE* f, ExprEvaluation& expressions)
{
    LineSource src(f, false);
    bool firstLine = true;
    while (auto line = src.next()) {
        // The exchange stands first so that the title is passed over whatever it holds, even if it
        // begins with ".func".
        if (std::exchange(firstLine, false) || !StartsWithNoCase(".func", *line))
            continue;
        std::size_t start = line->find_first_not_of(" \t", 5);
        if (start == 5 || start == std::string::npos)
            continue; // ".function..." or nothing defined
        // The name ends at a blank, '(' or '=': ".func gain(x) = 2*x" adds GAIN. When none of them
        // follows, the rest of the line is the name.
        const std::size_t end = line->find_first_of(" \t(=", start);
        expressions.netlistFunctions.insert(platform::asciiUpper(line->substr(start, end - start)));
    }
}

void firstReading(std::FILE* f, ParamReadResult& r)
{
    LineSource src(f, false);
    DefinitionNesting nesting;
    bool newDefinition = false;
    // An index and not a pointer, since adding a context may move the chain's storage.
    std::ptrdiff_t previous = -1; // index of the context of the previous .PARAM
    bool firstLine = true;
    while (auto line = src.next()) {
        if (firstLine) {
            r.title = *line;
            firstLine = false;
            continue;
        }
        std::string& l = *line;
        if (nesting.take(l)) {
            // Set by a .SUBCKT line and cleared by an .ENDS line. While it is set, the next .PARAM
            // opens a context of its own even when one of that name exists, so two definitions
            // with the same name do not share their entries.
            newDefinition = StartsWithNoCase(".subckt", l);
        } else if (StartsWithNoCase(".option", l)) {
            readParamDigits(l, r);
        } else if (StartsWithNoCase(".param", l)) {
            // Taken before the continuation lines are joined, because the look-ahead moves
            // lastLine() on to a later line.
            const std::size_t statementLine = src.lastLine();
            std::string statement = l;
            joinContinuations(src, statement);
            std::string text = statement.substr(6);
            // Quotes turn into parentheses before the commas are blanked, so that a comma inside
            // quotes counts as nested and stays in its expression.
            ParenthesizeQuotes(text);
            BlankBracesAndCommas(text);
            std::size_t pos = 0;
            // One statement may assign several parameters: ".PARAM A=1 B=2" goes round twice and
            // adds two entries. Each turn relies on Parse to leave `pos` behind the expression it
            // read.
            while (!onlyBlanks(text, pos)) {
                std::string name;
                if (NextAssignedName(text, pos, name) != 0)
                    badSyntax(statement);
                const std::string owner = nesting.context();
                // A .PARAM after the end of a definition belongs to its own
                // owner, not to the definition's context.
                if (previous < 0 || newDefinition || r.chain[static_cast<std::size_t>(previous)].name != owner) {
                    ParamContext* existing = newDefinition ? nullptr : findContext(r.chain, owner);
                    if (existing) {
                        previous = existing - r.chain.data();
                    } else {
                        r.chain.push_back(ParamContext{owner, {}});
                        previous = static_cast<std::ptrdiff_t>(r.chain.size()) - 1;
                    }
                }
                ParamContext& ctx = r.chain[static_cast<std::size_t>(previous)];
                // The entry is added before its expression is parsed; from here on it is the last
                // one of the context, and line and expression are filled in there.
                AppendParamEntry(ctx, name);
                ctx.entries.back().line = statementLine;
                std::unique_ptr<CompiledExpr> expr;
                if (r.expressions.Parse(text, pos, expr) != 0)
                    badSyntax(name);
                // Catches a parameter whose own expression names it, such as A=A+1. The tree is
                // searched before it is moved into the entry.
                bool recursive = expr && ExprMentionsName(expr->root.get(), name);
                ctx.entries.back().expression = std::move(expr);
                newDefinition = false;
                if (recursive) {
                    ShowPassError("\r*** ERROR *** Recursion not allowed in .PARAM for  \r " + name);
                    throw ReaderStop{4};
                }
            }
        }
    }
}

// Adds the defaults behind the .PARAM entries that firstReading has put into the same context.
void secondReading(std::FILE* f, ParamReadResult& r)
{
    LineSource src(f, false);
    DefinitionNesting nesting;
    bool firstLine = true;
    while (auto line = src.next()) {
        if (firstLine) {
            firstLine = false;
            continue;
        }
        // take() has to run for every line to keep the nesting right, so it comes first. After a
        // .SUBCKT line the context is the new definition's own, which is the one its defaults
        // belong to.
        if (!nesting.take(*line) || !StartsWithNoCase(".subckt", *line))
            continue;
        std::string statement = *line;
        joinContinuations(src, statement);
        // Brings a bare "R=1K" into the PARAMS: form, so that only two forms are left to look for
        // below.
        MarkBareParameters(statement);
        const std::string owner = nesting.context();
        ParamContext* ctx = findContext(r.chain, owner);
        if (!ctx) {
            // A definition without .PARAM statements gets its context here, even when its line
            // turns out to have no defaults. `ctx` is taken after the chain has grown and stays
            // valid in the loop below, which adds entries but no contexts.
            r.chain.push_back(ParamContext{owner, {}});
            ctx = &r.chain.back();
        }
        // Defaults are written in braces, or after PARAMS: before the netlist
        // has been turned into the brace form.
        std::size_t brace = statement.find('{');
        std::size_t params = statement.find("PARAMS:");
        std::string text;
        // Values after PARAMS: may be written in braces themselves.
        if (params != std::string::npos && (brace == std::string::npos || params < brace))
            text = statement.substr(params + 7);
        else if (brace != std::string::npos)
            text = statement.substr(brace);
        else
            continue;
        // Commas inside parentheses separate a function's arguments and stay.
        ParenthesizeQuotes(text);
        BlankBracesAndCommas(text);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        std::size_t pos = 0;
        while (!onlyBlanks(text, pos)) {
            std::string pname;
            if (NextAssignedName(text, pos, pname) != 0)
                badSyntax(statement);
            AppendParamEntry(*ctx, pname);
            std::size_t eq = text.find('=', pos);
            std::size_t q = text.find("???", pos);
            if (eq != std::string::npos && q != std::string::npos && q < eq + 3) {
                pos = q + 3;
                continue;
            }
            std::unique_ptr<CompiledExpr> expr;
            if (r.expressions.Parse(text, pos, expr) != 0)
                badSyntax(statement);
            ctx->entries.back().expression = std::move(expr);
        }
    }
}

// A .PARAM of the main circuit that uses a name nothing defines stops the
// reading; a parameter of a subcircuit may still get the name from its
// instances, where the parameter pass evaluates it again.
[[noreturn]] void undefinedInMain(const ParamEntry& e, const std::string& netlistPath)
{
    // Without a line number the message names the netlist alone.
    std::string where = e.line != 0 ? "Line " + std::to_string(e.line) + " of " + netlistPath : netlistPath;
    ShowPassError("\r*** ERROR *** " + where + ":\r the parameter " + e.name +
                  " uses a name that no .PARAM defines, so it has no value.");
    throw ReaderStop{4};
}

// Goes through the chain in order but hands Evaluate the whole chain, together with the context
// whose parameter is computed. An entry without an expression, or one that has a value already, is
// left alone.
void evaluateAll(ParamReadResult& r, const std::string& netlistPath)
{
    for (auto& ctx : r.chain)
        for (auto& e : ctx.entries) {
            if (!e.expression || e.value)
                continue;
            double v = 0.0;
            int s = r.expressions.Evaluate(r.chain, &ctx, nullptr, *e.expression, v);
            // Status 0 gives the value. -1 without a swept name leaves the entry without one. Any
            // status besides these two stops the reading for a parameter of the main circuit. What
            // remains, a failure in a subcircuit or -1 with a swept name, takes 0 as a stand-by
            // value and warns.
            if (s == 0) {
                e.value = v;
            } else if (s == -1 && r.expressions.LastSweptName().empty()) {
                continue; // follows a value ngspice gives: passed on as written
            } else if (s != -1 && ctx.name == "mainckt") {
                undefinedInMain(e, netlistPath);
            } else {
                e.value = 0.0;
                ShowPassWarning("\r*** WARNING ***: Parameter \r" + e.name + " may contain undefined parameters");
            }
        }
}

bool startsWithChar(const std::string& s, char c)
{
    return !s.empty() && s[0] == c;
}

// Unlike joinContinuations, keeps each '+' and line end, because the statement is written out
// again in its own lines.
void appendContinuationsWhole(LineSource& src, std::string& s)
{
    while (auto l = src.next()) {
        if (startsWithChar(*l, '+')) {
            s += *l;
        } else {
            src.pushBack(std::move(*l));
            break;
        }
    }
}

// thirdReading does not look at the result. A failed write stays in the stream's error flag, which
// ReadParams tests once after the last line.
bool writeAll(std::FILE* out, const std::string& s)
{
    return std::fwrite(s.data(), 1, s.size(), out) == s.size();
}

// Writes a statement whose parameter list takes the brace form, always with
// a final line end; false (nothing written) when it has no such list.
bool writeBraced(std::FILE* out, std::string statement)
{
    if (!BraceParameterList(statement))
        return false;
    if (statement.back() != '\n')
        statement += '\n';
    writeAll(out, statement);
    return true;
}

// Writes the netlist statement by statement and reads ahead where '+' lines may follow. Calls and
// .SUBCKT lines get their list in braces, .PARAM statements become comments, and other lines pass
// nearly as they are, up to the .END line.
void thirdReading(std::FILE* in, std::FILE* out)
{
    LineSource src(in, true);
    // Between ".cont" and ".endc" a line that begins with x need not be a subcircuit call, so it
    // gets no parameter list there.
    bool control = false;
    int depth = 0;
    while (auto cur = src.next()) {
        std::string line = std::move(*cur);
        if (StartsWithNoCase(".cont", line))
            control = true;
        bool isX = startsWithChar(line, 'x') || startsWithChar(line, 'X');
        // Takes calls without PARAMS: that have no braces yet or still carry a bare "name=value".
        // A call that has only its brace list falls through and is copied by the code at the end
        // of the loop.
        if (isX && line.find("PARAMS:") == std::string::npos && !control &&
            (line.find('{') == std::string::npos || FirstAssignmentAt(line) != std::string::npos)) {
            bool appended = false;
            while (auto l = src.next()) {
                if (startsWithChar(*l, '+')) {
                    line += *l;
                    appended = true;
                } else if (startsWithChar(*l, '*')) {
                    // A comment line here would split the statement from its '+' lines once they
                    // are gathered, so it is left out.
                    continue;
                } else {
                    src.pushBack(std::move(*l));
                    break;
                }
            }
            if (writeBraced(out, line))
                continue;
            // A call on one line without parameters gets an empty list: "X1 a b SUB" becomes "X1 a
            // b SUB {}". The line end comes off first so that the braces land on the same line. A
            // call with '+' lines is written as gathered.
            if (!appended) {
                if (!line.empty() && line.back() == '\n')
                    line.pop_back();
                line += " {}\n";
            }
            writeAll(out, line);
            continue;
        }
        if (StartsWithNoCase(".param", line)) {
            // The values now live in the chain, so the statement stays in the output as a comment.
            // Its '+' lines need a star of their own; without one they would continue whatever
            // statement was written before.
            writeAll(out, "*" + line);
            while (auto l = src.next()) {
                if (*l == "\n" || l->empty())
                    continue;
                if (startsWithChar(*l, '+')) {
                    writeAll(out, "*" + *l);
                } else {
                    src.pushBack(std::move(*l));
                    break;
                }
            }
            continue;
        }
        if (StartsWithNoCase(".subckt", line)) {
            ++depth;
            if (line.find("PARAMS:") != std::string::npos) {
                appendContinuationsWhole(src, line);
                writeBraced(out, line);
            } else {
                while (auto l = src.next()) {
                    // Empty lines between the header and its '+' lines are dropped, so they do not
                    // cut the header short.
                    if (*l == "\n" || l->empty())
                        continue;
                    if (startsWithChar(*l, '+')) {
                        line += *l;
                    } else {
                        src.pushBack(std::move(*l));
                        break;
                    }
                }
                // A header without parameters is written with its lines as gathered; no empty
                // braces are added, unlike for a call.
                if (!writeBraced(out, line))
                    writeAll(out, line);
            }
            continue;
        }
        if (StartsWithNoCase(".ends", line))
            depth = 0;
        if (StartsWithNoCase(".endc", line))
            control = false;
        if (isX && line.find("PARAMS:") != std::string::npos) {
            appendContinuationsWhole(src, line);
            writeBraced(out, line);
            continue;
        }
        // Trailing blanks go; empty lines and comments that mention a
        // definition are not written.
        bool hasEnd = !line.empty() && line.back() == '\n';
        std::string body = hasEnd ? line.substr(0, line.size() - 1) : line;
        if (line.size() > 2)
            while (!body.empty() && (body.back() == ' ' || body.back() == '\t'))
                body.pop_back();
        if (body.empty())
            continue;
        if (body[0] == '*' && (body.find(".subckt") != std::string::npos || body.find(".SUBCKT") != std::string::npos))
            continue;
        // The line end goes back on only if the input line had one, so an unterminated last line
        // stays unterminated.
        writeAll(out, body + (hasEnd ? "\n" : ""));
        if (StartsWithNoCase(".end", body) && !StartsWithNoCase(".ends", body) && !StartsWithNoCase(".endc", body))
            break;
    }
    (void)depth;
}

} // namespace

// Empty lines are skipped before the comment is cut off, so a line that holds nothing but a ';'
// comment comes back as an empty string. Callers must be ready for one before they look at its
// first character.
std::optional<std::string> ReadNetlistLine(std::FILE* file, bool keepComments, std::size_t* linesRead)
{
    bool hadEnd = false;
    while (auto line = readRawLine(file, hadEnd)) {
        if (linesRead)
            ++*linesRead;
        if (line->empty())
            continue;
        if (!keepComments) {
            std::size_t semi = line->find(';');
            if (semi != std::string::npos)
                line->erase(semi);
        }
        return line;
    }
    return std::nullopt;
}

// Returns one line for each line of the file, empty ones too. The line end is added after the
// comment is cut, so it survives the cut, and it is a plain '\n' because readRawLine has taken off
// any '\r'.
std::optional<std::string> ReadWholeLine(std::FILE* file, bool keepComments)
{
    bool hadEnd = false;
    auto line = readRawLine(file, hadEnd);
    if (!line)
        return std::nullopt;
    if (!keepComments) {
        std::size_t semi = line->find(';');
        if (semi != std::string::npos)
            line->erase(semi);
    }
    if (hadEnd)
        *line += '\n';
    return line;
}

// The prefix is the first argument. The casts matter because tolower is undefined for negative
// values, which a plain char above 127 may have.
bool StartsWithNoCase(const std::string& prefix, const std::string& text)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(prefix[i])) != std::tolower(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Overwrites characters in place, so positions in the text stay valid. "A=1,B=max(2,3)" becomes
// "A=1 B=max(2,3)": the comma at depth 0 goes, the one between the arguments stays. A ')' without
// its '(' does not take the depth below 0.
void BlankBracesAndCommas(std::string& text)
{
    int depth = 0;
    for (char& c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        if (c == '{' || c == '}' || (c == ',' && depth == 0))
            c = ' ';
    }
}

int NextAssignedName(const std::string& text, std::size_t& pos, std::string& name)
{
    if (text.find('=', pos) == std::string::npos)
        return -1;
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == ')' || text[pos] == ',' || text[pos] == '='))
        ++pos;
    std::size_t start = pos;
    while (pos < text.size() && !isSkipChar(text[pos]))
        ++pos;
    name = text.substr(start, pos - start);
    return 0;
}

// At the end of the text the token is empty; the return value is 0 in either case. With `trailing`
// the '=', ')' and ',' behind the token are passed too, so `pos` lands on what follows them.
int NextToken(const std::string& text, std::size_t& pos, std::string& token, bool trailing)
{
    while (pos < text.size() && isSkipChar(text[pos]))
        ++pos;
    std::size_t start = pos;
    while (pos < text.size() && !isSkipChar(text[pos]))
        ++pos;
    token = text.substr(start, pos - start);
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' ||
                                 (trailing && (text[pos] == '=' || text[pos] == ')' || text[pos] == ','))))
        ++pos;
    return 0;
}

// The main circuit adds no prefix: SUB at the top level is "SUB", and inside OUTER it is
// "OUTER/SUB".
std::string NestedContextName(const std::string& enclosing, const std::string& name)
{
    return enclosing.empty() || enclosing == "mainckt" ? name : enclosing + "/" + name;
}

void AppendParamEntry(ParamContext& context, const std::string& name)
{
    ParamEntry e;
    e.name = name;
    context.entries.push_back(std::move(e));
}

namespace {

// Nesting of braces, parentheses and quotes while a statement is scanned.
struct Grouping {
    int depth = 0;
    char quote = 0;

    // Takes one character; true when it stands outside every group.
    bool outside(char c)
    {
        if (quote) {
            if (c == quote)
                quote = 0;
            return false;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            return false;
        }
        // The delimiters of a group count as inside it. A closing one without an opening one
        // reaches the last branch instead, so the depth never becomes negative.
        if (c == '{' || c == '(')
            ++depth;
        else if ((c == '}' || c == ')') && depth > 0)
            --depth;
        else
            return depth == 0;
        return false;
    }
};

bool separatesWords(const std::string& s, std::size_t i)
{
    char c = s[i];
    // A '+' separates only in the first column of a later line; anywhere else it is part of a
    // word.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || (c == '+' && i > 0 && s[i - 1] == '\n');
}

} // namespace

// Returns where the name of the first bare pair starts. In "X1 a SUB R=1K" the '=' lies in the
// word that starts at 9, so the result is 9. In "X1 a SUB R = 1K" the '=' begins a word of its own
// and the word before it counts, again 9. Blanks and '=' inside braces, parentheses or quotes are
// passed over, and so is an '=' in the first word.
std::size_t FirstAssignmentAt(const std::string& statement)
{
    Grouping grouping;
    std::size_t word = std::string::npos, previousWord = std::string::npos;
    std::size_t words = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < statement.size(); ++i) {
        const bool freeChar = grouping.outside(statement[i]);
        if (freeChar && separatesWords(statement, i)) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            previousWord = word;
            word = i;
            ++words;
        }
        if (!freeChar || statement[i] != '=' || words < 2)
            continue;
        // A word that begins with "=" follows the word that names the
        // parameter, which is never the statement's first word.
        if (word == i)
            return words >= 3 ? previousWord : std::string::npos;
        return word;
    }
    return std::string::npos;
}

// Takes out blanks and tabs on both sides of an '=' outside groups, so "R = 1K" becomes "R=1K".
// Line ends stay, and so do the blanks inside quoted or bracketed expressions.
void JoinAssignments(std::string& statement)
{
    std::string joined;
    joined.reserve(statement.size());
    Grouping grouping;
    for (std::size_t i = 0; i < statement.size(); ++i) {
        const char c = statement[i];
        if (grouping.outside(c) && c == '=') {
            while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t'))
                joined.pop_back();
            joined += '=';
            while (i + 1 < statement.size() && (statement[i + 1] == ' ' || statement[i + 1] == '\t'))
                ++i;
            continue;
        }
        joined += c;
    }
    statement = std::move(joined);
}

// "X1 a SUB R = 1K" becomes "X1 a SUB PARAMS: R=1K". False means the statement is unchanged,
// either because it has PARAMS: in some case already or because it has no bare pair.
bool MarkBareParameters(std::string& statement)
{
    if (platform::asciiUpper(statement).find("PARAMS:") != std::string::npos)
        return false;
    const std::size_t at = FirstAssignmentAt(statement);
    if (at == std::string::npos)
        return false;
    std::string pairs = statement.substr(at);
    JoinAssignments(pairs);
    statement = statement.substr(0, at) + "PARAMS: " + pairs;
    return true;
}

// Turns "PARAMS: R={2*W}" into a list in braces with R=(2*W) in it. Bare pairs are first given
// their PARAMS: by MarkBareParameters; when that finds none either, the result is false and the
// statement is unchanged.
bool BraceParameterList(std::string& statement)
{
    std::size_t p = statement.find("PARAMS:");
    if (p == std::string::npos) {
        if (!MarkBareParameters(statement))
            return false;
        p = statement.find("PARAMS:");
    }
    // Values in braces or quotes inside the list become parenthesized
    // expressions, so that the list's own braces stay the only ones.
    ParenthesizeQuotes(statement, p + 7);
    for (std::size_t i = p + 7; i < statement.size(); ++i) {
        char& c = statement[i];
        if (c == '{')
            c = '(';
        else if (c == '}')
            c = ')';
    }
    // Seven characters replace the seven of "PARAMS:", so the text behind them keeps its position.
    statement.replace(p, 7, "{      ");
    const bool lineEnd = !statement.empty() && statement.back() == '\n';
    // The line end comes off before the closing brace is added and goes on again behind it;
    // otherwise the brace would start a line of its own.
    if (lineEnd)
        statement.pop_back();
    statement += lineEnd ? " }\n" : " }";
    return true;
}

// Quotes alternate between opening and closing, counted from `from`: "'2*W'" becomes "(2*W)". The
// length does not change, and text before `from` is left as it is.
void ParenthesizeQuotes(std::string& text, std::size_t from)
{
    bool inQuotes = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\'') {
            text[i] = inQuotes ? ')' : '(';
            inQuotes = !inQuotes;
        }
    }
}

// Searches the whole tree, left branch first; a null branch ends the descent.
bool ExprMentionsName(const ExprNode* tree, const std::string& name)
{
    if (!tree)
        return false;
    if (tree->type == kNodeName && tree->name == name)
        return true;
    return ExprMentionsName(tree->left.get(), name) || ExprMentionsName(tree->right.get(), name);
}

// A return value of 0 does not mean success: a file that cannot be opened or written and a syntax
// fault return it too, with the run's error code set to 1. The value 4 stands for a recursive
// parameter or an undefined name in the main circuit.
int ReadParams(PrepRun& run, const std::string& netlistPath, PrepFolder folder, ParamReadResult& result)
{
    // Set aside before the result is reset, which would otherwise discard it along with the old
    // chain.
    ExprEvaluation expressions = std::move(result.expressions); // the caller's swept names and messages
    result = ParamReadResult{};
    result.expressions = std::move(expressions);
    run.selected = folder;
    auto cantOpen = [&] {
        AppendErrorText(run, "can't open " + netlistPath + " for input");
        SetPassErrorCode(run, 1);
        return 0;
    };
    try {
        {
            PrepFile in = OpenPrepFile(run, netlistPath, "r");
            if (!in)
                return cantOpen();
            ReportPrepProgress(run, "reading in " + netlistPath.substr(0, 260));
            // The evaluation state outlives a call, so function names from an earlier netlist have
            // to go before this one's are gathered. They are complete before firstReading parses
            // the first expression.
            result.expressions.netlistFunctions.clear();
            collectNetlistFunctions(in.get(), result.expressions);
            std::rewind(in.get());
            firstReading(in.get(), result);
            std::rewind(in.get());
            secondReading(in.get(), result);
        }
        // Runs when both readings are done, since the chain has to be complete for names to be
        // found. A fault up to this point stops before the ".prm" file is opened for writing.
        evaluateAll(result, netlistPath);
        PrepFile in = OpenPrepFile(run, netlistPath, "r");
        if (!in)
            return cantOpen();
        const std::string prmName = ReplaceExtension(netlistPath, ".prm");
        PrepFile out = OpenPrepFile(run, prmName, "w");
        if (out)
            thirdReading(in.get(), out.get());
        // The test of `out` comes first because fflush(nullptr) would flush every open stream
        // instead. The flush pushes buffered text out, so that a write that fails late is still
        // noticed.
        if (!out || std::fflush(out.get()) != 0 || std::ferror(out.get())) {
            const int error = errno; // before the path lookup can change it
            const std::string message = FileFailureText("write", PrepNativePath(run, prmName), error);
            AppendErrorText(run, message);
            ShowPassError(message);
            SetPassErrorCode(run, 1);
        }
        return 0;
    } catch (const ReaderStop& stop) {
        SetPassErrorCode(run, 1);
        return stop.result;
    }
}

} // namespace launcher
