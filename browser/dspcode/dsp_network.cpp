/*
 * Turns a SPICE netlist into the matrix of a linear sampled network. ReadNetlist sorts the
 * statements into equations, inputs and delays, with ParseLinear breaking each behavioural source
 * into factor and node terms. BuildReducedMatrix then numbers the nodes, unknowns first in the
 * order OrderUnknowns gives, fills one row per equation and lets Eliminate clear what lies below
 * the diagonal. Node names are compared in lower case throughout but kept as written in the
 * states. The first problem found ends the run with a message and leaves ok false.
 */
#include "browser/dspcode/dsp_network.h"

#include "browser/dspcode/dsp_plan.h"
#include "browser/parts/spice_text.h"
#include "common/spice_number.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

namespace browser::dspcode {

namespace {

std::string LowerName(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct Term {
    double factor = 1;
    std::string node; // "" for a constant
};

// One behavioural source, read as v(node) = sum of factor * v(term node).
struct Equation {
    std::string part;
    std::string node;
    std::vector<Term> terms;
};

// A sum of products of numbers and at most one v(node): "0.9*v(zo1)+0.1*v(in)".
bool ParseLinear(const std::string& text, std::vector<Term>& terms, std::string& problem)
{
    std::size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    skipBlanks();
    while (at < text.size()) {
        Term term;
        // A sign is accepted only here, at the start of a term; after * or / it fails the number
        // scan below, so "2*-v(a)" is refused.
        if (text[at] == '+' || text[at] == '-') {
            term.factor = text[at] == '-' ? -1 : 1;
            ++at;
            skipBlanks();
        }
        // Multiplies out one term, with divide telling how the next factor applies. For
        // "-2*v(a)/4" the factor goes -1, -2, then -0.5, and the node is a. A second v(...) in the
        // term, or one after "/", is refused as not linear.
        for (bool divide = false;;) {
            skipBlanks();
            if (at + 1 < text.size() && std::tolower(static_cast<unsigned char>(text[at])) == 'v' &&
                text[at + 1] == '(') {
                const std::size_t close = text.find(')', at);
                if (close == std::string::npos || divide || !term.node.empty()) {
                    problem = "is not linear in node voltages";
                    return false;
                }
                term.node = text.substr(at + 2, close - at - 2);
                term.node.erase(std::remove_if(term.node.begin(), term.node.end(),
                                               [](unsigned char c) { return std::isspace(c) != 0; }),
                                term.node.end());
                if (term.node.find(',') != std::string::npos) {
                    problem = "reads a voltage between two nodes";
                    return false;
                }
                at = close + 1;
            } else {
                std::size_t end = at;
                // A + or - belongs to the number only straight after an e, so "1e-3*v(a)" reads
                // 1e-3, while in "2-v(a)" the scan stops at the 2.
                while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                             ((text[end] == '+' || text[end] == '-') && end > at &&
                                              std::tolower(static_cast<unsigned char>(text[end - 1])) == 'e')))
                    ++end;
                double number = 0;
                if (end == at || !ParseSpiceValue(text.substr(at, end - at), number) || (divide && number == 0)) {
                    problem = "is not linear in node voltages";
                    return false;
                }
                term.factor = divide ? term.factor / number : term.factor * number;
                at = end;
            }
            skipBlanks();
            if (at < text.size() && (text[at] == '*' || text[at] == '/')) {
                divide = text[at] == '/';
                ++at;
                continue;
            }
            break;
        }
        if (term.node.empty()) {
            problem = "has a constant term; feed constants in as input nodes";
            return false;
        }
        terms.push_back(term);
        skipBlanks();
        // Between terms only a sign may follow, so "v(a) v(b)" is refused and not read as a sum.
        if (at < text.size() && text[at] != '+' && text[at] != '-') {
            problem = "is not linear in node voltages";
            return false;
        }
    }
    if (terms.empty()) {
        problem = "has no expression";
        return false;
    }
    return true;
}

std::vector<std::string> Words(const std::string& statement)
{
    std::istringstream stream(statement);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

struct NetlistParts {
    std::vector<Equation> equations;
    std::vector<std::string> inputs;                          // V source nodes, in order
    std::vector<std::pair<std::string, std::string>> delays;  // input, output
    std::vector<std::pair<std::string, std::string>> aModels; // part, model token
    std::map<std::string, std::string> modelTypes;            // lower-case model name -> lower-case type
};

bool ReadNetlist(std::string_view netlist, NetlistParts& parts, std::string& problem)
{
    // Without a line break there is nothing after the title, and the loop does not run.
    std::size_t at = netlist.find('\n'); // the title line
    std::string statement;
    while (at != std::string_view::npos && at < netlist.size()) {
        const std::size_t used = GetSpiceStatement(netlist.substr(at), statement, true);
        if (used == 0)
            break;
        at += used;
        const std::vector<std::string> words = Words(statement);
        if (words.empty() || words[0][0] == '*')
            continue;
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0][0])));
        if (letter == '.') {
            if (LowerName(words[0]) == ".end")
                break;
            if (LowerName(words[0]) == ".model" && words.size() >= 3)
                parts.modelTypes[LowerName(words[1])] = LowerName(words[2].substr(0, words[2].find('(')));
            continue;
        }
        const std::string& part = words[0];
        if (letter == 'v' && words.size() >= 3) {
            // The input is the end of the source that is not ground: "V1 0 ref" gives ref, "V1 ref
            // 0" gives ref as well.
            parts.inputs.push_back(words[1] == "0" ? words[2] : words[1]);
        } else if (letter == 'a' && words.size() >= 4) {
            parts.delays.emplace_back(words[1], words[2]);
            parts.aModels.emplace_back(part, words[3]);
        } else if (letter == 'b' && words.size() >= 4) {
            if (words[2] != "0") {
                problem = "The source " + part + " must drive its node against ground (0)";
                return false;
            }
            const std::size_t third = statement.find(words[2], statement.find(words[1]) + words[1].size());
            std::string rest = statement.substr(third + words[2].size());
            const std::size_t equals = rest.find('=');
            const std::string before = equals == std::string::npos ? std::string() : rest.substr(0, equals);
            // The word before "=" must be V in either case, with or without a blank after it; "I="
            // and a statement without "=" are both refused.
            if (equals == std::string::npos || LowerName(Words(before).empty() ? "" : Words(before)[0]) != "v") {
                problem = "The source " + part + " must give a voltage (V=...)";
                return false;
            }
            Equation equation{part, words[1], {}};
            std::string why;
            if (!ParseLinear(rest.substr(equals + 1), equation.terms, why)) {
                problem = "The source " + part + " " + why;
                return false;
            }
            parts.equations.push_back(std::move(equation));
        } else {
            problem = "The part " + part + " cannot be translated into DSP code";
            return false;
        }
    }
    // Checked only after the whole netlist is read, because a ".model" line may follow the parts
    // that use it. A part passes if its model token is itself ZDELAY or names a model of that
    // type.
    for (const auto& [part, model] : parts.aModels) {
        const auto type = parts.modelTypes.find(LowerName(model));
        if (LowerName(model) != "zdelay" && (type == parts.modelTypes.end() || type->second != "zdelay")) {
            problem = "Only ZDELAY parts are legal, " + part + " is " + model;
            return false;
        }
    }
    return true;
}

// Unknowns ordered so that every node stands before the nodes it reads
// (reverse post-order of the reads), ties in netlist order.
std::vector<int> OrderUnknowns(const std::vector<Equation>& equations, const std::map<std::string, int>& driven)
{
    std::vector<int> postOrder;
    std::vector<char> seen(equations.size(), 0);
    // Marks an equation before following its reads, so an algebraic loop ends the recursion; one
    // read of the loop then points back to an earlier column, and Eliminate has to clear it. Reads
    // of nodes no equation drives are passed over.
    auto visit = [&](auto&& self, int e) -> void {
        seen[static_cast<std::size_t>(e)] = 1;
        for (const Term& term : equations[static_cast<std::size_t>(e)].terms) {
            const auto found = driven.find(LowerName(term.node));
            if (found != driven.end() && !seen[static_cast<std::size_t>(found->second)])
                self(self, found->second);
        }
        postOrder.push_back(e);
    };
    // Runs from the last equation to the first because the list is reversed afterwards. With a
    // reading b and b reading only an input, b is finished first and a second, and the reversal
    // puts a before b.
    for (int e = static_cast<int>(equations.size()) - 1; e >= 0; --e) {
        if (!seen[static_cast<std::size_t>(e)])
            visit(visit, e);
    }
    std::reverse(postOrder.begin(), postOrder.end());
    return postOrder;
}

// Rows are never exchanged, since row r must go on belonging to state r; a pivot near zero is
// therefore refused, as for V=v(a) driving a, where 1 - 1 leaves nothing. Example: y = 0.5*x and x
// = 0.5*y + in, in the order y, x, in. Clearing x's entry of -0.5 under y leaves 0.75 on its
// diagonal, and dividing by that gives -1.333 under in, so x = 1.333*in.
bool Eliminate(ReducedMatrix& matrix, int unknowns, std::string& problem)
{
    const int n = matrix.size();
    for (int r = 0; r < unknowns; ++r) {
        const double pivot = matrix.at(r, r);
        if (std::fabs(pivot) < 1e-12) {
            problem = "The algebraic loop through node " + matrix.states[r] + " cannot be solved";
            return false;
        }
        for (int c = r; c <= n; ++c)
            matrix.at(r, c) /= pivot;
        matrix.at(r, r) = 1;
        for (int i = r + 1; i < unknowns; ++i) {
            const double factor = matrix.at(i, r);
            if (factor == 0.0)
                continue;
            for (int c = r; c <= n; ++c)
                matrix.at(i, c) -= factor * matrix.at(r, c);
            // Set to an exact zero, so that no rounding remainder stays below the diagonal.
            matrix.at(i, r) = 0;
        }
    }
    // A row with nothing right of its diagonal looks like a known row, and FirstSolvedRow in the
    // plan takes the first such row as the end of the solved ones. An unknown whose terms cancel,
    // as in V=v(a)-v(a), would cut the block short, so it is refused.
    for (int r = 0; r < unknowns; ++r) {
        bool reads = false;
        for (int c = r + 1; c < n && !reads; ++c)
            reads = std::fabs(matrix.at(r, c)) > 1e-15;
        if (!reads) {
            problem = "The node " + matrix.states[r] + " depends on no state or input";
            return false;
        }
    }
    // Known rows get only their diagonal; their values come from outside the equations.
    for (int r = unknowns; r < n; ++r)
        matrix.at(r, r) = 1;
    return true;
}

} // namespace

NetworkMatrix BuildReducedMatrix(std::string_view netlist)
{
    NetworkMatrix result;
    NetlistParts parts;
    if (!ReadNetlist(netlist, parts, result.message))
        return result;
    std::map<std::string, int> driven; // lower-case node -> equation
    for (std::size_t e = 0; e < parts.equations.size(); ++e) {
        if (!driven.emplace(LowerName(parts.equations[e].node), static_cast<int>(e)).second) {
            result.message = "The node " + parts.equations[e].node + " is driven by more than one source";
            return result;
        }
    }
    std::map<std::string, int> column; // lower-case node -> state index
    ReducedMatrix& matrix = result.matrix;
    // The new index is the number of states so far, so the column must be entered before the name
    // is appended. Ground gets no column, and a node already known keeps its first place.
    auto addState = [&](const std::string& node) {
        if (node == "0" || column.count(LowerName(node)) != 0)
            return;
        column.emplace(LowerName(node), matrix.size());
        matrix.states.push_back(node);
    };
    for (const int e : OrderUnknowns(parts.equations, driven))
        addState(parts.equations[static_cast<std::size_t>(e)].node);
    // Taken before any input is added: every index below it is an unknown, every later one a known
    // state. Inputs and delay outputs must be added after this point.
    const int unknowns = matrix.size();
    for (const std::string& input : parts.inputs) {
        if (driven.count(LowerName(input)) != 0) {
            result.message = "The node " + input + " is driven by more than one source";
            return result;
        }
        addState(input);
    }
    for (const Equation& equation : parts.equations) {
        for (const Term& term : equation.terms) {
            // Delay outputs are left for the loop below, which places them after the inputs.
            const bool isDelayOutput = std::any_of(parts.delays.begin(), parts.delays.end(), [&](const auto& delay) {
                return LowerName(delay.second) == LowerName(term.node);
            });
            if (term.node == "0" || isDelayOutput || column.count(LowerName(term.node)) != 0)
                continue;
            // A node that nothing drives is accepted only if its name marks it as an input; it
            // then becomes a known state just like a source node.
            if (ClassifyState(term.node).input == StateInput::Solved) {
                result.message = "The node " + term.node + " read by " + equation.part + " is driven by nothing";
                return result;
            }
            addState(term.node);
        }
    }
    for (const auto& [input, output] : parts.delays) {
        if (column.count(LowerName(input)) == 0) {
            result.message = "The delay input " + input + " is driven by nothing";
            return result;
        }
        addState(output);
    }
    const int n = matrix.size();
    // One column more than there are states: column n holds the right-hand side.
    matrix.entries.assign(static_cast<std::size_t>(n) * (n + 1), 0.0);
    for (const Equation& equation : parts.equations) {
        const int row = column.at(LowerName(equation.node));
        // The equation is stored with all terms on the left. For V=0.9*v(zo1)+0.1*v(in) driving
        // out, the row has 1 under out, -0.1 under in and -0.9 under zo1. Adding and subtracting,
        // not assigning, lets repeated nodes sum up and lets a source read its own node:
        // 0.5*v(out) leaves 0.5 on the diagonal.
        matrix.at(row, row) += 1;
        for (const Term& term : equation.terms) {
            // Ground is zero volts and has no column, so its terms drop out.
            if (term.node != "0")
                matrix.at(row, column.at(LowerName(term.node))) -= term.factor;
        }
    }
    if (!Eliminate(matrix, unknowns, result.message))
        return result;
    result.ok = true;
    return result;
}

} // namespace browser::dspcode
