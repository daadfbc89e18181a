// Where the definitions of a netlist lie, as ngspice nests them, and which
// definition a subcircuit call takes: the parameter pass's view of the scopes
// of its text.
//
// ngspice looks a called subcircuit up where the call stands: among the
// definitions directly inside the definition that holds the call, then in
// the one around that, up to the top level (of two definitions of one name
// in one scope the first counts). So two subcircuits may each hold a
// definition of the same name, and each of their calls takes its own.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The scope of the statements outside every definition: the main circuit.
constexpr std::size_t kTopLevel = static_cast<std::size_t>(-1);

// One definition of the text, its .SUBCKT line to its .ENDS line.
struct Definition {
    std::string name;                    // as its .SUBCKT line writes it
    std::size_t start = 0;               // its .SUBCKT line
    std::size_t headerEnd = 0;           // the line end that ends its .SUBCKT statement
    std::size_t end = std::string::npos; // behind its .ENDS line; npos when nothing ends it
    std::size_t parent = kTopLevel;      // the definition it lies in directly
    std::string path;                    // the names from the top level down ("P__0/SUB"): which one it is
    std::string context;                 // the name of its parameter context (NestedContextName)
};

// A statement outside the command blocks: not a comment, a continuation
// line, a .SUBCKT or an .ENDS line.
struct PlacedStatement {
    std::size_t start = 0;
    std::size_t end = 0;           // the line end that ends it (its '+' lines included)
    std::size_t owner = kTopLevel; // the definition it lies in directly
};

struct NetlistScopes {
    std::vector<Definition> definitions; // in the order of the text: one that lies in another after it
    std::vector<PlacedStatement> statements;
    // The indexes into `statements` of those each definition holds directly,
    // by the definition's index; the main circuit's last.
    std::vector<std::vector<std::size_t>> held;

    const std::vector<std::size_t>& heldBy(std::size_t scope) const
    {
        return held[scope == kTopLevel ? definitions.size() : scope];
    }
};

// The parameter context of a copy that the parameter pass made, by the
// copy's name: that of the definition it copies; nullopt for a name that
// names no copy. A copy answers to its definition's parameters, and the
// definitions inside it to those of the definitions inside the one it copies.
using CopyContext = std::function<std::optional<std::string>(const std::string& name)>;

// What ReadScopes reads: the definitions' names, places and nesting alone
// (enough to find the one a call takes, and cheaper: their paths and
// contexts are left empty, for IdentifyDefinition), or everything, the
// statements too.
enum class ScopeDetail { Definitions, Statements };

// The definitions and statements of a netlist text (its first line is the
// title), up to its .END line.
NetlistScopes ReadScopes(const std::string& text, const CopyContext& copyContext = {},
                         ScopeDetail detail = ScopeDetail::Statements);

// Gives a definition that ReadScopes read without them its path and
// context, and those around it theirs.
void IdentifyDefinition(NetlistScopes& scopes, std::size_t index, const CopyContext& copyContext = {});

// Keeps what ReadScopes read in step with an edit of the text that grew it
// by `delta` (or shrank it) at `from`: the places at `from` and behind it
// move, but for the end of a definition right at `from` (the text was put
// in behind it). The edit must not cross a .SUBCKT or .ENDS line.
void MovePlaces(NetlistScopes& scopes, std::size_t from, std::ptrdiff_t delta);

// Keeps definitions that ReadScopes read (ScopeDetail::Definitions) in step
// with `size` bytes of text put in at `at`, whole lines that may hold
// definitions: those behind move, and the definitions of the new lines
// join, the outermost ones inside `parent` (kTopLevel for the top level).
void AddDefinitions(NetlistScopes& scopes, const std::string& text, std::size_t at, std::size_t size,
                    std::size_t parent);

// The definition that `place` lies in, the innermost; kTopLevel outside all.
std::size_t ScopeAt(const NetlistScopes& scopes, std::size_t place);

// The definition a call of `name` (any case) in `scope` takes; nullopt when
// none is found there.
std::optional<std::size_t> FindDefinition(const NetlistScopes& scopes, const std::string& name, std::size_t scope);

// Whether `scope` is `definition` or lies in it.
bool LiesIn(const NetlistScopes& scopes, std::size_t scope, std::size_t definition);

// Whether a line is the netlist's .END line: ".END" as a word of its own
// (".ENDS", ".ENDC" and ".ENDL" end other things), in any case.
bool IsEndStatement(std::string_view line);

// The subcircuit a call names: its last word before its parameter list
// (braces, PARAMS: or the first bare "name=value" pair) or before the end of
// the statement ("+" lines included).
std::string CalledSubcircuit(const std::string& statement);

// Adds, in upper case, the names that the expressions of a statement use
// (in braces and in single quotes): neither the names of functions nor the
// scale factors of numbers ("1K", "2MEG", "1E-3").
void AddExpressionNames(std::string_view statement, std::set<std::string>& names);

// Whether the "=" at `i` assigns ("R=1K") rather than compares ("==", "!=",
// "<=", ">=").
bool AssignsAt(std::string_view text, std::size_t i);

// Adds, in upper case, the names that the brace lists of a statement assign
// ("{R=1K W=2}": R and W).
void AddAssignedNames(std::string_view statement, std::set<std::string>& names);

} // namespace launcher
