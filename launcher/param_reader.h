// The parameter reader: collects ".PARAM" values and the defaults of ".SUBCKT"
// lines into parameter contexts, evaluates them once, and writes the ".prm"
// copy of the netlist with the PARAMS: syntax turned into braces. Also the
// small text routines the passes share.
#pragma once

#include "launcher/expr_evaluator.h"
#include "launcher/prep_run.h"

#include <cstdio>
#include <optional>
#include <string>

namespace launcher {

// What ReadParams hands to the parameter pass.
struct ParamReadResult {
    ParamChain chain;
    ExprEvaluation expressions; // the swept names and messages of the chain's evaluation
    int digits = 2;             // "paramdigits" of the .option line
    std::string title;          // the netlist's first line
};

// The next non-empty line without its line end (a carriage return before the
// line end is dropped too), cut at its first ';' unless `keepComments`;
// nullopt at the end of the file. `linesRead`, when given, counts the lines
// taken from the file (empty ones included).
std::optional<std::string> ReadNetlistLine(std::FILE* file, bool keepComments, std::size_t* linesRead = nullptr);
// The next line with its line end ("\n"); empty lines are returned. A ';'
// comment is cut in front of the line end.
std::optional<std::string> ReadWholeLine(std::FILE* file, bool keepComments);

bool StartsWithNoCase(const std::string& prefix, const std::string& text);
// Every "{" and "}" and every "," outside parentheses becomes a blank.
void BlankBracesAndCommas(std::string& text);
// -1 when no '=' follows; otherwise skips blanks, tabs, ")", ",", "=" and
// takes the name up to blank, tab, "(", ")", "," or "="; `pos` moves behind it.
int NextAssignedName(const std::string& text, std::size_t& pos, std::string& name);
// Skips blanks, tabs, "(", ")", ",", "=", takes the token up to the next of
// these, then skips blanks and tabs (with `trailing` also "=", ")", ",").
int NextToken(const std::string& text, std::size_t& pos, std::string& token, bool trailing);
void AppendParamEntry(ParamContext& context, const std::string& name);
// The name of the parameter context of a definition `name` that lies in the
// definition whose context is `enclosing` ("mainckt" or empty at the top
// level): a definition of the top level answers to its own name, a nested
// one to the names of its enclosing definitions and its own, "OUTER/INNER",
// so that two definitions of one name in different subcircuits keep their
// parameters apart, as ngspice keeps them.
std::string NestedContextName(const std::string& enclosing, const std::string& name);

// Where the parameters of a subcircuit call or definition begin when they are
// written as bare "name=value" pairs, as ngspice reads them: the offset of the
// first word, after the statement's first word, that is followed by "=" (in
// it or after blanks) outside braces, parentheses and quotes; npos when there
// is none. A brace list ("{P=1}") is not such a pair. Continuation marks
// ("\n+") separate words like blanks.
std::size_t FirstAssignmentAt(const std::string& statement);
// Removes the blanks around each "=" that stands outside braces, parentheses
// and quotes: ngspice reads "w = 10u" on any statement as "w=10u".
void JoinAssignments(std::string& statement);
// Writes bare parameters in the PARAMS: form the passes read: "PARAMS: " is
// put before the first pair and the blanks around each "=" outside braces,
// parentheses and quotes are removed. A statement that holds PARAMS: (in any
// case) or no bare pair is left alone; returns whether it changed.
bool MarkBareParameters(std::string& statement);
// The brace form of a statement's parameter list written after PARAMS: or as
// bare pairs: "PARAMS:" becomes "{" and six blanks, and " }" closes the
// statement (before its final line end, which is kept). Returns whether the
// statement had such a list.
bool BraceParameterList(std::string& statement);
// A value written in single quotes, ngspice's and HSPICE's spelling of an
// expression, is read as one in parentheses: from `from` on, each pair of
// single quotes becomes "(" and ")".
void ParenthesizeQuotes(std::string& text, std::size_t from = 0);
bool ExprMentionsName(const ExprNode* tree, const std::string& name);

// Reads the netlist (a stored path, taken in `folder`), fills `result` (its
// `expressions` are kept) and writes the ".prm" file. Returns 0, or 4 when a parameter refers to itself or
// a .PARAM of the main circuit uses a name nothing defines (after a message
// that names the file and the line); other failures set the pass error code
// to 1 and return 0.
int ReadParams(PrepRun& run, const std::string& netlistPath, PrepFolder folder, ParamReadResult& result);

} // namespace launcher
