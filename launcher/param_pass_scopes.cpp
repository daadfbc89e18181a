/*
 * Finds where the definitions and statements of a netlist text lie and answers which definition a
 * name stands for at a given place. ReadScopes walks the text once with a stack of open
 * definitions and fills NetlistScopes, whose entries refer to each other by index and to the text
 * by byte offset. FindDefinition, ScopeAt and LiesIn then work on those indexes and offsets alone,
 * without reading the text again. Whoever edits the text must therefore call MovePlaces or
 * AddDefinitions for the edit before the next lookup. The remaining functions take single
 * statements apart: the called subcircuit, the names its expressions use and the names its brace
 * lists assign.
 */
#include "launcher/param_pass_scopes.h"

#include "launcher/netlist_case.h"
#include "launcher/param_reader.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>

namespace launcher {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
char upperLetter(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Names and keywords compared without regard to case; inline, since every
// line and every lookup compares some.
bool sameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Equal bytes pass without being folded; the folding runs only where two bytes differ.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && upperLetter(a[i]) != upperLetter(b[i]))
            return false;
    return true;
}

// Tests a prefix, not a whole word. A caller that needs the keyword to end there checks the next
// character itself, as IsEndStatement does.
bool beginsWithNoCase(std::string_view line, std::string_view keyword)
{
    return line.size() >= keyword.size() && sameNoCase(line.substr(0, keyword.size()), keyword);
}

bool separatesNames(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == ',';
}

std::size_t lineEndAt(const std::string& text, std::size_t p)
{
    // find gives npos, the largest value, when no line end follows, so min turns that into the end
    // of the text.
    return std::min(text.find('\n', p), text.size());
}

// The line end that ends the statement at `p`, its '+' lines included.
std::size_t statementEndAt(const std::string& text, std::size_t p)
{
    std::size_t e = lineEndAt(text, p);
    // Only a '+' in the first column continues a statement. The test of e + 1 keeps a last line
    // with or without a line end from reading past the text.
    while (e + 1 < text.size() && text[e + 1] == '+')
        e = lineEndAt(text, e + 1);
    return e;
}

// The first word after a .SUBCKT keyword.
std::string definedName(std::string_view line)
{
    // 7 is the length of ".SUBCKT".
    std::size_t p = 7;
    while (p < line.size() && separatesNames(line[p]))
        ++p;
    std::size_t e = p;
    // A '{' or '=' ends the name too, so "SUB{R=1}" gives SUB.
    while (e < line.size() && !separatesNames(line[e]) && line[e] != '{' && line[e] != '=')
        ++e;
    return std::string(line.substr(p, e - p));
}

// Leaves `end` at npos until ReadScopes meets the matching .ENDS line, and `path` and `context`
// empty for IdentifyDefinition.
Definition definitionAt(const std::string& text, std::size_t start, std::size_t parent)
{
    Definition d;
    d.name = definedName(std::string_view(text).substr(start, lineEndAt(text, start) - start));
    d.start = start;
    d.headerEnd = statementEndAt(text, start);
    d.parent = parent;
    return d;
}

// At most how many definitions a text holds: its lines that begin with ".S"
// in any case. Reserving that many spares the moves of a growing list.
std::size_t definitionsAtMost(const std::string& text)
{
    // An upper bound is enough here: ".SAVE" and ".STEP" lines are counted as well, which costs
    // some reserved space and changes no result.
    std::size_t count = 0;
    for (std::size_t p = text.find("\n."); p != std::string::npos; p = text.find("\n.", p + 2))
        count += p + 2 < text.size() && upperLetter(text[p + 2]) == 'S' ? 1 : 0;
    return count;
}

bool startsName(std::string_view text, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    return std::isalpha(c) || c == '_';
}

bool continuesName(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Adds the names of one expression.
void addNamesOfExpression(std::string_view expression, std::set<std::string>& names)
{
    // Each turn takes a whole number, a whole name or one other character. In "2K*R1+max(W,L)" the
    // number branch swallows 2K, so K is not taken for a name; max is dropped because "(" follows;
    // R1, W and L are added. "1E-3" passes as the number 1E, a sign and the number 3.
    for (std::size_t i = 0; i < expression.size();) {
        const unsigned char c = static_cast<unsigned char>(expression[i]);
        if (std::isdigit(c) || c == '.') {
            // a number with its exponent letter or scale factor
            while (i < expression.size() && (continuesName(expression[i]) || expression[i] == '.'))
                ++i;
        } else if (startsName(expression, i)) {
            std::size_t e = i;
            while (e < expression.size() && continuesName(expression[e]))
                ++e;
            // a function's name, and the name a list assigns, name no value
            const std::size_t next = expression.find_first_not_of(" \t", e);
            const bool called = next != std::string_view::npos && expression[next] == '(';
            const bool assigned = next != std::string_view::npos && AssignsAt(expression, next);
            if (!called && !assigned)
                names.insert(platform::asciiUpper(expression.substr(i, e - i)));
            i = e;
        } else {
            ++i;
        }
    }
}

} // namespace

NetlistScopes ReadScopes(const std::string& text, const CopyContext& copyContext, ScopeDetail detail)
{
    NetlistScopes scopes;
    scopes.definitions.reserve(definitionsAtMost(text));
    std::vector<std::size_t> open;
    CommandBlocks blocks;
    const std::size_t title = text.find('\n');
    // Reading starts behind the title line. A text without any line end is all title and yields
    // nothing.
    for (std::size_t p = title == std::string::npos ? text.size() : title + 1; p < text.size();) {
        const std::size_t lineEnd = lineEndAt(text, p);
        const std::string_view line = std::string_view(text).substr(p, lineEnd - p);
        const std::size_t next = lineEnd + 1;
        // blocks.Next comes first in the condition because it follows the command blocks from line
        // to line and has to see every line, comments and '+' lines included.
        if (blocks.Next(line) != BlockLine::Statement || line.empty() || line[0] == '*' || line[0] == '+') {
            p = next;
            continue;
        }
        if (IsEndStatement(line))
            break;
        // Taken before a .SUBCKT line is pushed, so that a new definition gets the one around it
        // as its parent and not itself.
        const std::size_t owner = open.empty() ? kTopLevel : open.back();
        if (beginsWithNoCase(line, ".SUBCKT")) {
            open.push_back(scopes.definitions.size());
            scopes.definitions.push_back(definitionAt(text, p, owner));
            // The enclosing definitions come earlier in the list and were identified when they
            // were read, so this fills in the new one alone.
            if (detail == ScopeDetail::Statements)
                IdentifyDefinition(scopes, scopes.definitions.size() - 1, copyContext);
        } else if (beginsWithNoCase(line, ".ENDS")) {
            if (!open.empty()) {
                // `next` lies one past the text when the .ENDS line is the last and has no line
                // end. An .ENDS line with nothing open is passed over.
                scopes.definitions[open.back()].end = std::min(next, text.size());
                open.pop_back();
            }
        } else if (detail == ScopeDetail::Statements && line.find_first_not_of(" \t\r") != std::string_view::npos) {
            // The end already covers the '+' lines; the loop skips those lines when it reaches
            // them.
            scopes.statements.push_back({p, statementEndAt(text, p), owner});
        }
        p = next;
    }
    // One list more than there are definitions: the last belongs to the main circuit, whose index
    // kTopLevel could not serve as a position. The lists exist, empty, even when no statements
    // were read, so heldBy stays valid.
    scopes.held.resize(scopes.definitions.size() + 1);
    for (std::size_t k = 0; k < scopes.statements.size(); ++k) {
        const std::size_t owner = scopes.statements[k].owner;
        scopes.held[owner == kTopLevel ? scopes.definitions.size() : owner].push_back(k);
    }
    return scopes;
}

// Works from the outside in, since path and context both build on the parent's; a path that is
// already filled marks a finished definition. For SUB inside the copy OUTER__0 of OUTER the path
// is "OUTER__0/SUB", but the context is "OUTER/SUB", because copyContext answers OUTER for the
// copy.
void IdentifyDefinition(NetlistScopes& scopes, std::size_t index, const CopyContext& copyContext)
{
    if (!scopes.definitions[index].path.empty())
        return;
    const std::size_t parent = scopes.definitions[index].parent;
    if (parent != kTopLevel)
        IdentifyDefinition(scopes, parent, copyContext);
    Definition& d = scopes.definitions[index];
    const Definition* around = parent == kTopLevel ? nullptr : &scopes.definitions[parent];
    d.path = around ? around->path + "/" + d.name : d.name;
    const std::optional<std::string> copied = copyContext ? copyContext(d.name) : std::nullopt;
    d.context = copied ? *copied : NestedContextName(around ? around->context : std::string(), d.name);
}

// With 40 bytes put in at 100, a definition that ends at 100 keeps its end, while one that starts
// at 100 moves to 140. An end of npos stays npos, so an unclosed definition still reaches to the
// end of the text.
void MovePlaces(NetlistScopes& scopes, std::size_t from, std::ptrdiff_t delta)
{
    const auto move = [&](std::size_t& place, bool isEnd) {
        if (place != std::string::npos && place >= from && !(isEnd && place == from))
            place = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(place) + delta);
    };
    for (Definition& d : scopes.definitions) {
        move(d.start, false);
        move(d.headerEnd, false);
        move(d.end, true);
    }
    for (PlacedStatement& s : scopes.statements) {
        move(s.start, false);
        move(s.end, false);
    }
}

// Expects `text` with the new lines already in it and `scopes` still describing the text before
// them. `parent` is an index from before the call; it stays right because the definition around
// `at` starts before `at` and so comes before the insertion point in the list.
void AddDefinitions(NetlistScopes& scopes, const std::string& text, std::size_t at, std::size_t size,
                    std::size_t parent)
{
    MovePlaces(scopes, at, static_cast<std::ptrdiff_t>(size));
    // Read as a text of its own behind a title line of one byte.
    NetlistScopes added = ReadScopes("\n" + text.substr(at, size), {}, ScopeDetail::Definitions);
    std::vector<Definition>& definitions = scopes.definitions;
    // After the move, the definitions behind the new lines start at `at` + `size` or later and
    // those before them start below `at`, so this is the index at which the new ones belong.
    const auto first = static_cast<std::size_t>(
        std::find_if(definitions.begin(), definitions.end(), [&](const Definition& d) { return d.start >= at; }) -
        definitions.begin());
    const std::size_t count = added.definitions.size();
    // Indexes from `first` on are about to shift by `count`. This has to happen before the
    // insertion, or the parents of the new definitions would be shifted as well.
    for (Definition& d : definitions)
        if (d.parent != kTopLevel && d.parent >= first)
            d.parent += count;
    for (Definition& d : added.definitions) {
        // The title byte put in front shifts every place by one: a definition at 1 in the small
        // text stands at `at` in the whole text.
        d.start += at - 1;
        d.headerEnd += at - 1;
        d.end = d.end == std::string::npos ? d.end : d.end + at - 1;
        d.parent = d.parent == kTopLevel ? parent : d.parent + first;
    }
    // Inserting here keeps the list in text order, which ScopeAt and FindDefinition depend on.
    definitions.insert(definitions.begin() + static_cast<std::ptrdiff_t>(first), added.definitions.begin(),
                       added.definitions.end());
    scopes.held.assign(definitions.size() + 1, {}); // no statements were read
}

// The definitions are in order of their start, so of those that contain `place` the last one found
// is the innermost, and the search can stop at the first that starts behind it.
std::size_t ScopeAt(const NetlistScopes& scopes, std::size_t place)
{
    std::size_t scope = kTopLevel;
    for (std::size_t i = 0; i < scopes.definitions.size() && scopes.definitions[i].start <= place; ++i)
        if (place < scopes.definitions[i].end)
            scope = i;
    return scope;
}

std::optional<std::size_t> FindDefinition(const NetlistScopes& scopes, const std::string& name, std::size_t scope)
{
    const std::vector<Definition>& definitions = scopes.definitions;
    // Looks among the direct children of `scope`, then moves one definition outward. A call inside
    // B, which lies in A, tries B's own definitions, then A's, then the top level. The lowest
    // index wins, which is the first in the text. The depth limit ends the loop even if parents
    // formed a ring.
    for (std::size_t depth = 0; depth <= definitions.size(); ++depth) {
        for (std::size_t i = 0; i < definitions.size(); ++i)
            if (definitions[i].parent == scope && sameNoCase(definitions[i].name, name))
                return i;
        if (scope == kTopLevel || scope >= definitions.size())
            return std::nullopt;
        scope = definitions[scope].parent;
    }
    return std::nullopt;
}

bool LiesIn(const NetlistScopes& scopes, std::size_t scope, std::size_t definition)
{
    // kTopLevel is larger than any index, so the walk outward ends there. With kTopLevel as
    // `definition` the answer is therefore false.
    for (std::size_t depth = 0; scope < scopes.definitions.size() && depth <= scopes.definitions.size(); ++depth) {
        if (scope == definition)
            return true;
        scope = scopes.definitions[scope].parent;
    }
    return false;
}

bool IsEndStatement(std::string_view line)
{
    // '\r' is among the separators, so a line that still carries one from a CR LF ending is
    // recognized too.
    return beginsWithNoCase(line, ".END") && (line.size() == 4 || separatesNames(line[4]) || line[4] == ';');
}

std::string CalledSubcircuit(const std::string& statement)
{
    // The earliest of the possible list starts counts; a find without a match gives npos, which
    // the statement's size undercuts. In "X1 a b SUB R=1K" the list starts at 11, and the steps
    // back over the blank and then over the word give SUB.
    const std::size_t list = std::min({statement.find('{'), platform::asciiUpper(statement).find("PARAMS:"),
                                       FirstAssignmentAt(statement), statement.size()});
    std::size_t e = list;
    // A '+' is stepped over as well, since the list may stand on a continuation line of its own.
    while (e > 0 && (separatesNames(statement[e - 1]) || statement[e - 1] == '+'))
        --e;
    std::size_t b = e;
    while (b > 0 && !separatesNames(statement[b - 1]))
        --b;
    return statement.substr(b, e - b);
}

void AddExpressionNames(std::string_view statement, std::set<std::string>& names)
{
    for (std::size_t p = 0; p < statement.size();) {
        const char open = statement[p];
        if (open != '{' && open != '\'') {
            ++p;
            continue;
        }
        const std::size_t close = statement.find(open == '{' ? '}' : '\'', p + 1);
        // An opening character without its partner ends the scan; the names found before it stay
        // in the set.
        if (close == std::string_view::npos)
            return;
        addNamesOfExpression(statement.substr(p + 1, close - p - 1), names);
        p = close + 1;
    }
}

bool AssignsAt(std::string_view text, std::size_t i)
{
    // Both characters of "==" must fail: the first because of the '=' behind it, the second
    // because of the one before it.
    if (i >= text.size() || text[i] != '=' || (i + 1 < text.size() && text[i + 1] == '='))
        return false;
    const char before = i > 0 ? text[i - 1] : ' ';
    return before != '=' && before != '!' && before != '<' && before != '>';
}

void AddAssignedNames(std::string_view statement, std::set<std::string>& names)
{
    for (std::size_t open = statement.find('{'); open != std::string_view::npos; open = statement.find('{', open)) {
        // A list that nothing closes runs to the end of the statement.
        const std::size_t close = std::min(statement.find('}', open), statement.size());
        for (std::size_t eq = statement.find('=', open); eq < close; eq = statement.find('=', eq + 1)) {
            if (!AssignsAt(statement, eq))
                continue;
            // Goes back from the '=' over blanks and then over the name, so "{R = 1K}" gives R. A
            // word that begins with a digit is not added.
            std::size_t e = eq;
            while (e > open && (statement[e - 1] == ' ' || statement[e - 1] == '\t'))
                --e;
            std::size_t b = e;
            while (b > open && continuesName(statement[b - 1]))
                --b;
            if (b < e && startsName(statement, b))
                names.insert(platform::asciiUpper(statement.substr(b, e - b)));
        }
        // `close` is a '}' or the end of the statement, so the next search for '{' moves forward.
        open = close;
    }
}

} // namespace launcher
