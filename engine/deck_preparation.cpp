#include "engine/deck_preparation.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

namespace engine {
namespace {

using platform::asciiLower;
using platform::trimmedView;

// The first word of a line, lower-cased.
std::string firstWord(std::string_view line)
{
    line = trimmedView(line);
    const std::size_t end = line.find_first_of(" \t(=");
    return asciiLower(line.substr(0, end));
}

bool startsWithWord(std::string_view line, std::string_view word)
{
    const std::string first = firstWord(line);
    return first == word;
}

// ngspice takes a statement by the beginning of its line, whatever
// follows: ".incxyz" is an include, ".libx" a library, ".controls" opens a
// command block and ".endcx" closes one. The checks here follow the same
// rule, so that no line ngspice would read as one of these escapes them.
bool beginsWith(std::string_view body, std::string_view keyword)
{
    return body.size() >= keyword.size() && asciiLower(body.substr(0, keyword.size())) == keyword;
}

bool opensControl(std::string_view body)
{
    return beginsWith(body, ".control");
}

bool closesControl(std::string_view body)
{
    return beginsWith(body, ".endc");
}

bool isAnalysis(const std::string& word)
{
    static constexpr std::array<std::string_view, 10> kAnalyses = {".tran", ".ac",   ".dc",    ".op", ".noise",
                                                                   ".tf",   ".sens", ".disto", ".pz", ".sp"};
    return std::find(kAnalyses.begin(), kAnalyses.end(), word) != kAnalyses.end();
}

bool isSetupCommand(const std::string& word)
{
    static constexpr std::array<std::string_view, 8> kSetup = {"save",    "set",   "unset",    "option",
                                                               "options", "alter", "altermod", "alterparam"};
    return std::find(kSetup.begin(), kSetup.end(), word) != kSetup.end();
}

} // namespace

bool commandAllowed(std::string_view command)
{
    static constexpr std::array<std::string_view, 13> kRefused = {
        "shell", "edit",      "gnuplot", "xgraph",   "hardcopy", "aspice", "rspice",
        "jobs",  "codemodel", "osdi",    "pre_osdi", "source",   "alias"};
    if (command.find('`') != std::string_view::npos)
        return false;
    std::string word = firstWord(command);
    // ngspice also takes a command with a path in front of it.
    if (const std::size_t slash = word.find_last_of("/\\"); slash != std::string::npos)
        word.erase(0, slash + 1);
    return std::find(kRefused.begin(), kRefused.end(), word) == kRefused.end();
}

namespace {

bool aliasAllowed(std::string_view alias)
{
    // "alias <name> <words>": the words are what the name would run.
    std::string_view rest = trimmedView(trimmedView(alias).substr(std::string_view("alias").size()));
    const std::size_t blank = rest.find_first_of(" \t");
    rest = blank == std::string_view::npos ? std::string_view() : trimmedView(rest.substr(blank));
    return commandAllowed(rest);
}

} // namespace

namespace {

// Commands whose lines ngspice's deck reader leaves in their case: they name
// files or print text.
bool keepsCase(std::string_view command)
{
    static constexpr std::array<std::string_view, 12> kKeepCase = {
        "write", "wrdata", ".lib", ".inc", "codemodel", "osdi", "echo", "shell", "source", "cd ", "load", "setcs"};
    return std::any_of(kKeepCase.begin(), kKeepCase.end(),
                       [command](std::string_view keyword) { return beginsWith(command, keyword); });
}

// A command as it goes on: the "=" rule of ngspice's reader (echo prints its
// words as they are).
std::string finishedCommand(std::string_view command)
{
    return firstWord(command) == "echo" ? std::string(command) : equalsJoined(command);
}

bool isParameterStatement(const std::string& word)
{
    return word == ".param";
}

// The names that the ".param" statements of the circuit define, lower-cased
// (functions, "name(args)=...", left out).
std::vector<std::string> parameterNames(const std::vector<std::string>& circuit)
{
    std::vector<std::string> names;
    bool inParam = false;
    for (const std::string& line : circuit) {
        std::string_view body = trimmedView(line);
        const std::string word = firstWord(body);
        if (!body.empty() && body.front() == '+') {
            if (!inParam)
                continue;
            body.remove_prefix(1);
        } else {
            inParam = isParameterStatement(word);
            if (!inParam)
                continue;
            body.remove_prefix(word.size());
        }
        const std::string assignments = equalsJoined(body);
        std::size_t at = 0;
        while (at < assignments.size()) {
            const std::size_t end = std::min(assignments.size(), assignments.find_first_of(" \t", at));
            const std::string_view item(assignments.data() + at, end - at);
            const std::size_t eq = item.find('=');
            if (eq != std::string_view::npos && eq > 0 && item.substr(0, eq).find('(') == std::string_view::npos)
                names.push_back(asciiLower(item.substr(0, eq)));
            at = end + 1;
        }
    }
    return names;
}

// Where a parameter value after "=" at `eq` ends, and the expression it
// stands for; nothing when the value is a number or a vector, as ngspice
// leaves those.
struct ParameterValue {
    std::size_t end = 0;
    std::string expression;
};

std::optional<ParameterValue> parameterValueAt(const std::string& text, std::size_t eq,
                                               const std::vector<std::string>& names)
{
    const std::size_t first = eq + 1;
    if (first >= text.size())
        return std::nullopt;
    if (text[first] == '\'' || text[first] == '{') {
        const char close = text[first] == '\'' ? '\'' : '}';
        const std::size_t last = text.find(close, first + 1);
        if (last == std::string::npos)
            return std::nullopt;
        return ParameterValue{last + 1, text.substr(first + 1, last - first - 1)};
    }
    const std::size_t end = std::min(text.size(), text.find_first_of(" \t", first));
    const std::string word = text.substr(first, end - first);
    if (std::find(names.begin(), names.end(), word) == names.end())
        return std::nullopt;
    return ParameterValue{end, word};
}

// The ".meas" statement (without its keyword, as ngspice reads it) as a
// command: its parameter values become names of constant vectors that
// ".csparam" lines added to `circuit` define. "param" and "expr"
// measurements, whose expressions name other measurements, stay as they are.
PreparedDeck::Measure measureCommand(const std::string& statement, const std::vector<std::string>& names,
                                     std::vector<std::string>& circuit, int& parameterCount)
{
    PreparedDeck::Measure measure;
    std::string text = equalsJoined(statement);
    measure.analysis = firstWord(text);
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size() && words.size() < 3;) {
        const std::size_t begin = text.find_first_not_of(" \t", at);
        if (begin == std::string::npos)
            break;
        const std::size_t end = std::min(text.size(), text.find_first_of(" \t", begin));
        words.push_back(text.substr(begin, end - begin));
        at = end;
    }
    const bool computed = words.size() == 3 && (words[2].rfind("param", 0) == 0 || words[2].rfind("expr", 0) == 0);
    for (std::size_t eq = text.find('='); !computed && eq != std::string::npos; eq = text.find('=', eq + 1)) {
        const std::optional<ParameterValue> value = parameterValueAt(text, eq, names);
        if (!value)
            continue;
        const std::string name = "korvalen_meas_" + std::to_string(++parameterCount) + "_value";
        circuit.push_back(".csparam " + name + "={" + value->expression + "}");
        text.replace(eq + 1, value->end - eq - 1, name);
        measure.parameters.push_back(name);
    }
    measure.command = "meas " + text;
    return measure;
}

} // namespace

std::string ngspiceCommandText(std::string_view line)
{
    line = trimmedView(line);
    if (line.empty() || line.front() == '*')
        return {};
    std::size_t end = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (line[i] == ';' || (line[i] == '$' && next == ' ') || (line[i] == '/' && next == '/')) {
            end = i;
            break;
        }
    }
    const std::string_view text = trimmedView(line.substr(0, end));
    return keepsCase(text) ? std::string(text) : asciiLower(text);
}

std::string equalsJoined(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
                out.pop_back();
            out += c;
            while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t'))
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// The deck's lines without their CRs; a zero byte becomes a blank, as
// ngspice takes C strings and would cut the line silently.
std::vector<std::string> deckLines(std::string_view text)
{
    std::vector<std::string> lines = platform::linesOf(text);
    for (std::string& line : lines)
        std::replace(line.begin(), line.end(), '\0', ' ');
    return lines;
}

// Sorts the lines of a deck into the circuit, the commands and the
// measurements; a "+" line continues what the line before it started.
class DeckSorter {
public:
    explicit DeckSorter(PreparedDeck& deck) : m_deck(deck) {}

    // False once the deck's ".end" is read.
    bool Take(const std::string& line)
    {
        const std::string_view body = trimmedView(line);
        if (m_inControl) {
            TakeControlLine(body);
            return true;
        }
        if (opensControl(body)) {
            m_inControl = true;
            return true;
        }
        const std::string word = firstWord(body);
        if (word == ".end")
            return false;
        if (!body.empty() && body.front() == '+')
            TakeContinuation(line, body);
        else if (body.size() >= 2 && body[0] == '*' && body[1] == '#')
            TakeStarHashLine(line, body);
        else if (word == ".meas" || word == ".measure") {
            m_measures.emplace_back(trimmedView(std::string_view(ngspiceCommandText(body)).substr(word.size())));
            m_last = Target::Measure;
        } else
            TakeStatement(line, word);
        return true;
    }

    // The statements after ".meas", as ngspice reads them.
    const std::vector<std::string>& Measures() const { return m_measures; }

private:
    enum class Target { Circuit, Command, Measure };

    void AddCommand(const std::string& command)
    {
        if (command.empty())
            return;
        m_lastList = isSetupCommand(firstWord(command)) ? &m_deck.setup : &m_deck.commands;
        m_lastList->push_back(command);
    }

    // A "+" line continues the last command (its blank stands for the "+").
    void ContinueCommand(const std::string& continuation)
    {
        if (m_lastList != nullptr && !m_lastList->empty())
            m_lastList->back() += " " + std::string(trimmedView(std::string_view(continuation).substr(1)));
    }

    void TakeControlLine(std::string_view body)
    {
        if (closesControl(body)) {
            m_inControl = false;
            return;
        }
        const std::string command = ngspiceCommandText(body);
        if (!command.empty() && command.front() == '+') {
            ContinueCommand(command);
        } else if (!command.empty()) {
            // Block commands keep their place among the others.
            m_lastList = &m_deck.commands;
            m_lastList->push_back(command);
        }
    }

    void TakeContinuation(const std::string& line, std::string_view body)
    {
        if (m_last == Target::Command)
            ContinueCommand(ngspiceCommandText(body));
        else if (m_last == Target::Measure && !m_measures.empty())
            m_measures.back() += " " + std::string(trimmedView(std::string_view(ngspiceCommandText(body)).substr(1)));
        else
            m_deck.circuit.push_back(line);
    }

    void TakeStarHashLine(const std::string& line, std::string_view body)
    {
        if (startsWithWord(body.substr(2), "alias")) {
            // A name for the output reader (which reads it from the echo);
            // ngspice would define a command alias from it.
            m_deck.circuit.push_back("*" + line);
            if (!aliasAllowed(body.substr(2)))
                m_deck.refused.emplace_back(trimmedView(body.substr(2)));
            m_last = Target::Circuit;
        } else {
            // "*#" lines stand alone: their set-up commands act before the run.
            AddCommand(ngspiceCommandText(body.substr(2)));
            m_last = Target::Command;
        }
    }

    void TakeStatement(const std::string& line, const std::string& word)
    {
        m_last = Target::Circuit;
        if (word.rfind(".probe", 0) == 0 || word == ".monte") {
            m_deck.circuit.push_back("*" + line);
            return;
        }
        if (isAnalysis(word))
            m_deck.hasAnalysis = true;
        m_deck.circuit.push_back(line);
    }

    PreparedDeck& m_deck;
    Target m_last = Target::Circuit;
    bool m_inControl = false;
    std::vector<std::string> m_measures;
    std::vector<std::string>* m_lastList = nullptr; // the list that took the last command
};

// Commands are checked whole, continuation lines included; then the deck
// notes whether they run the simulation and how many set-up commands lead.
void checkCommands(PreparedDeck& deck)
{
    for (std::vector<std::string>* list : {&deck.setup, &deck.commands}) {
        std::vector<std::string> kept;
        for (std::string& command : *list) {
            if (!commandAllowed(command))
                deck.refused.push_back(std::move(command));
            else
                kept.push_back(finishedCommand(command));
        }
        *list = std::move(kept);
    }
    for (const std::vector<std::string>* list : {&deck.setup, &deck.commands})
        deck.commandsRun = deck.commandsRun || std::any_of(list->begin(), list->end(),
                                                           [](const std::string& c) { return firstWord(c) == "run"; });
    while (deck.commandsBeforeRun < deck.commands.size() &&
           isSetupCommand(firstWord(deck.commands[deck.commandsBeforeRun])))
        ++deck.commandsBeforeRun;
}

} // namespace

PreparedDeck prepareDeck(std::string_view text)
{
    PreparedDeck deck;
    const std::vector<std::string> lines = deckLines(text);
    DeckSorter sorter(deck);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        deck.echo.push_back(lines[i]);
        if (i == 0)
            deck.circuit.push_back(lines[i]); // the title line is never a statement
        else if (!sorter.Take(lines[i]))
            break;
    }
    checkCommands(deck);
    if (deck.circuit.empty())
        deck.circuit.emplace_back("*");
    const std::vector<std::string> names = parameterNames(deck.circuit);
    int parameterCount = 0;
    for (const std::string& statement : sorter.Measures())
        deck.measures.push_back(measureCommand(statement, names, deck.circuit, parameterCount));
    deck.circuit.emplace_back(".end");
    return deck;
}

namespace {

// Where the first word of a statement ends (at a blank or the line's end).
std::size_t wordEnd(std::string_view body)
{
    return std::min(body.size(), body.find_first_of(" \t"));
}

// The words after a statement's keyword; a quoted word may hold blanks.
std::vector<std::string> statementWords(std::string_view rest)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t'))
            ++i;
        if (i >= rest.size())
            break;
        if (rest[i] == '"' || rest[i] == '\'') {
            const char quote = rest[i];
            const std::size_t end = rest.find(quote, i + 1);
            words.emplace_back(rest.substr(i + 1, (end == std::string_view::npos ? rest.size() : end) - i - 1));
            i = end == std::string_view::npos ? rest.size() : end + 1;
        } else {
            const std::size_t end = rest.find_first_of(" \t", i);
            words.emplace_back(rest.substr(i, (end == std::string_view::npos ? rest.size() : end) - i));
            i = end == std::string_view::npos ? rest.size() : end;
        }
    }
    return words;
}

class IncludeExpander {
public:
    explicit IncludeExpander(std::vector<std::string>& errors) : errors_(errors) {}

    // Copies lines into out, expanding the statements that name files.
    // first: the index of the first statement line (the netlist's title is none).
    void expand(const std::vector<std::string>& lines, std::size_t first, const std::filesystem::path& folder,
                int depth, std::vector<std::string>& out)
    {
        bool inControl = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (i < first) {
                out.push_back(line);
                continue;
            }
            const std::string_view body = trimmedView(line);
            if (opensControl(body))
                inControl = true;
            else if (closesControl(body))
                inControl = false;
            const bool library = beginsWith(body, ".lib");
            if (inControl || (!library && !beginsWith(body, ".inc"))) {
                out.push_back(line);
                continue;
            }
            // ngspice takes the file name after the statement's first word.
            const std::vector<std::string> words = statementWords(body.substr(wordEnd(body)));
            if (library && (words.empty() || (words.size() == 1 && depth > 0))) {
                out.push_back(line); // a section start inside a library file: not a reference
                continue;
            }
            if (words.empty()) {
                fail(line, "Error: no file named in: " + line, out);
                continue;
            }
            include(line, words[0], library && words.size() > 1 ? words[1] : std::string(), folder, depth, out);
        }
    }

private:
    void include(const std::string& line, const std::string& name, const std::string& section,
                 const std::filesystem::path& folder, int depth, std::vector<std::string>& out)
    {
        if (depth >= kMaxIncludeDepth) {
            fail(line, "Error: includes nested too deeply at: " + line, out);
            return;
        }
        std::filesystem::path path(platform::toNativePath(name));
        if (path.is_relative())
            path = folder / path;
        path = std::filesystem::path(platform::resolveNativePath(path.lexically_normal().string()));
        std::string text;
        std::string error;
        if (!readDeckFile(path.string(), "included file", name, text, error)) {
            fail(line, error, out);
            return;
        }
        std::vector<std::string> lines = platform::linesOf(text);
        if (!section.empty()) {
            // The lines between ".lib <section>" and its ".endl".
            std::vector<std::string> kept;
            bool inside = false;
            bool found = false;
            for (std::string& l : lines) {
                const std::string_view body = trimmedView(l);
                const std::string word = firstWord(body);
                if (!inside && word == ".lib") {
                    const std::vector<std::string> words = statementWords(body.substr(word.size()));
                    if (words.size() == 1 && asciiLower(words[0]) == asciiLower(section)) {
                        inside = found = true;
                        continue;
                    }
                } else if (inside && word == ".endl") {
                    inside = false;
                    continue;
                }
                if (inside)
                    kept.push_back(std::move(l));
            }
            if (!found) {
                fail(line, "Error: no section " + section + " in the library " + name, out);
                return;
            }
            lines = std::move(kept);
        } else {
            // An included file ends at its own ".end".
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (firstWord(lines[i]) == ".end") {
                    lines.resize(i);
                    break;
                }
        }
        out.push_back("*" + line);
        expand(lines, 0, path.parent_path(), depth + 1, out);
    }

    void fail(const std::string& line, std::string message, std::vector<std::string>& out)
    {
        out.push_back("*" + line);
        errors_.push_back(std::move(message));
    }

    std::vector<std::string>& errors_;
};

} // namespace

bool readDeckFile(const std::string& path, const std::string& what, const std::string& name, std::string& text,
                  std::string& error)
{
    // The kind is looked at before the file is opened: opening a pipe
    // without a writer would wait for ever.
    std::error_code status;
    const std::filesystem::file_status kind = std::filesystem::status(path, status);
    if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind)) {
        error = "Error: the " + what + " " + name + " is not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Error: cannot open the " + what + " " + name;
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    if (status || size > kMaxDeckFileBytes) {
        error = "Error: the " + what + " " + name + " is too large";
        return false;
    }
    text.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(text.data(), static_cast<std::streamsize>(size))) {
        error = "Error: cannot read the " + what + " " + name;
        return false;
    }
    return true;
}

std::string expandIncludes(std::string_view text, const std::string& folder, std::vector<std::string>& errors)
{
    std::vector<std::string> out;
    IncludeExpander(errors).expand(platform::linesOf(text), 1, folder, 0, out);
    std::string result;
    for (const std::string& line : out)
        result += line + "\n";
    return result;
}

} // namespace engine
