#include "engine/dsp_subcircuits.h"

#include "platform/text.h"

#include <cctype>
#include <map>
#include <sstream>

namespace engine {

namespace {

struct Definition {
    std::string name;
    std::vector<std::string> pins;
    std::vector<std::string> sources; // the B statements
};

std::vector<std::string> wordsOf(const std::string& statement)
{
    std::istringstream stream(statement);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Statements with their "+" lines joined (the title stays apart).
std::vector<std::string> statementsOf(const std::vector<std::string>& lines)
{
    std::vector<std::string> statements;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = platform::trimmedLeft(lines[i]);
        if (i > 0 && !line.empty() && line.front() == '+' && statements.size() > 1)
            statements.back() += " " + platform::trimmedLeft(std::string_view(line).substr(1));
        else
            statements.push_back(lines[i]);
    }
    return statements;
}

// The words of a call or definition that name nodes: those before the first
// parameter ("PARAMS:" or a word with "=").
std::size_t nodeWordsEnd(const std::vector<std::string>& words, std::size_t first)
{
    std::size_t end = first;
    while (end < words.size() && words[end].find('=') == std::string::npos && lowered(words[end]) != "params:")
        ++end;
    return end;
}

bool isIdentifierCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The expression with the node of every "v(...)" renamed.
template <class Rename>
std::string renamedVoltages(const std::string& expression, Rename rename)
{
    std::string out;
    std::size_t at = 0;
    while (at < expression.size()) {
        const char c = expression[at];
        std::size_t open = at + 1;
        while (open < expression.size() && expression[open] == ' ')
            ++open;
        const bool voltage = (c == 'v' || c == 'V') && (at == 0 || !isIdentifierCharacter(expression[at - 1])) &&
                             open < expression.size() && expression[open] == '(';
        const std::size_t close = voltage ? expression.find(')', open) : std::string::npos;
        if (close == std::string::npos) {
            out += c;
            ++at;
            continue;
        }
        std::string nodes;
        std::istringstream list(expression.substr(open + 1, close - open - 1));
        for (std::string node; std::getline(list, node, ',');) {
            node = std::string(platform::trimmed(node));
            nodes += (nodes.empty() ? "" : ",") + rename(node);
        }
        out += "v(" + nodes + ")";
        at = close + 1;
    }
    return out;
}

// The definitions, and the statements outside them; false with a message.
bool readDefinitions(const std::vector<std::string>& statements, std::map<std::string, Definition>& definitions,
                     std::vector<std::string>& outside, std::string& message)
{
    Definition* open = nullptr;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::vector<std::string> words = i == 0 ? std::vector<std::string>() : wordsOf(statements[i]);
        const std::string keyword = words.empty() ? std::string() : lowered(words[0]);
        if (keyword == ".subckt" && words.size() >= 2) {
            Definition definition{words[1], {}, {}};
            definition.pins.assign(words.begin() + 2,
                                   words.begin() + static_cast<std::ptrdiff_t>(nodeWordsEnd(words, 2)));
            open = &(definitions[lowered(words[1])] = std::move(definition));
        } else if (keyword == ".ends" && open != nullptr) {
            open = nullptr;
        } else if (open == nullptr) {
            outside.push_back(statements[i]);
        } else if (!keyword.empty() && keyword[0] == 'b') {
            open->sources.push_back(statements[i]);
        } else if (!keyword.empty() && keyword[0] != '*' && keyword[0] != '.') {
            message = "The subcircuit " + open->name + " can only contain B elements (it holds " + words[0] + ")";
            return false;
        }
    }
    if (open != nullptr) {
        message = "The subcircuit " + open->name + " has no .ends";
        return false;
    }
    return true;
}

// The B statements of one call; false with a message.
bool expandCall(const std::vector<std::string>& words, const std::map<std::string, Definition>& definitions,
                std::vector<std::string>& lines, std::string& message)
{
    const std::string& call = words[0];
    const std::size_t end = nodeWordsEnd(words, 1);
    if (end < 3) {
        message = "The call " + call + " names no subcircuit";
        return false;
    }
    const auto found = definitions.find(lowered(words[end - 1]));
    if (found == definitions.end()) {
        message = "The subcircuit " + words[end - 1] + " called by " + call + " is not defined in the netlist";
        return false;
    }
    const Definition& definition = found->second;
    const std::vector<std::string> nodes(words.begin() + 1, words.begin() + static_cast<std::ptrdiff_t>(end - 1));
    if (nodes.size() != definition.pins.size()) {
        message = "The call " + call + " connects " + std::to_string(nodes.size()) + " nodes to the " +
                  std::to_string(definition.pins.size()) + " pins of " + definition.name;
        return false;
    }
    const auto rename = [&](const std::string& node) {
        if (node == "0")
            return node;
        for (std::size_t p = 0; p < nodes.size(); ++p)
            if (platform::equalsNoCase(definition.pins[p], node))
                return nodes[p];
        return call + "_" + node;
    };
    for (const std::string& source : definition.sources) {
        const std::vector<std::string> inner = wordsOf(source);
        if (inner.size() < 3) {
            lines.push_back(inner.empty() ? source : inner[0] + "_" + call);
            continue;
        }
        // name, the two nodes, then the rest as written (its voltages renamed)
        std::size_t rest = source.find(inner[0]) + inner[0].size();
        for (int w = 1; w <= 2; ++w)
            rest = source.find(inner[static_cast<std::size_t>(w)], rest) + inner[static_cast<std::size_t>(w)].size();
        lines.push_back(inner[0] + "_" + call + " " + rename(inner[1]) + " " + rename(inner[2]) +
                        renamedVoltages(source.substr(rest), rename));
    }
    return true;
}

} // namespace

FlatCircuit flattenDspSubcircuits(const std::vector<std::string>& circuit)
{
    FlatCircuit flat;
    std::map<std::string, Definition> definitions;
    std::vector<std::string> outside;
    if (!readDefinitions(statementsOf(circuit), definitions, outside, flat.message))
        return flat;
    for (std::size_t i = 0; i < outside.size(); ++i) {
        const std::vector<std::string> words = i == 0 ? std::vector<std::string>() : wordsOf(outside[i]);
        if (!words.empty() && (words[0][0] == 'x' || words[0][0] == 'X')) {
            if (!expandCall(words, definitions, flat.lines, flat.message))
                return flat;
        } else {
            flat.lines.push_back(outside[i]);
        }
    }
    flat.ok = true;
    return flat;
}

} // namespace engine
