#include "engine/deck_preparation.h"

#include "engine/dsp_analysis.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>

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

// The statements for which ngspice -b runs a circuit's analyses after its
// command blocks: its reader takes ".four" by the beginning of the word.
bool asksForOutput(const std::string& word)
{
    static constexpr std::array<std::string_view, 6> kOutput = {".meas", ".measure", ".print", ".plot", ".op", ".tf"};
    return beginsWith(word, ".four") || std::find(kOutput.begin(), kOutput.end(), word) != kOutput.end();
}

bool isSetupCommand(const std::string& word)
{
    static constexpr std::array<std::string_view, 8> kSetup = {"save",    "set",   "unset",    "option",
                                                               "options", "alter", "altermod", "alterparam"};
    return std::find(kSetup.begin(), kSetup.end(), word) != kSetup.end();
}

} // namespace

namespace {

// Whether lower-case text holds the word (not part of a longer name).
bool holdsWord(const std::string& text, std::string_view word)
{
    const auto partOfName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !partOfName(text[at - 1])) && (end == text.size() || !partOfName(text[end])))
            return true;
    }
    return false;
}

} // namespace

bool circuitNeedsCodeModels(const std::vector<std::string>& lines)
{
    char device = 0; // the first letter of the statement a line belongs to
    for (const std::string& line : lines) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        if (line[first] != '+')
            device = static_cast<char>(std::tolower(static_cast<unsigned char>(line[first])));
        const std::string lower = platform::asciiLower(line);
        if (device == 'a' || lower.find("poly") != std::string::npos ||
            ((device == 'e' || device == 'g') && holdsWord(lower, "table")))
            return true;
    }
    return false;
}

bool commandAllowed(std::string_view command)
{
    static constexpr std::array<std::string_view, 14> kRefused = {
        "shell", "edit",      "gnuplot", "xgraph",   "hardcopy", "aspice", "rspice",
        "jobs",  "codemodel", "osdi",    "pre_osdi", "source",   "alias",  "unalias"};
    if (command.find('`') != std::string_view::npos)
        return false;
    const std::string word = ngspiceCommandName(firstWord(command));
    // "bg_" commands run in a thread of ngspice's own.
    if (word.rfind("bg_", 0) == 0)
        return false;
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

// One command of a block: its line and the "+" lines that continue it, as
// written, and the command they make as ngspice reads it (empty for a
// comment).
struct BlockCommand {
    std::vector<std::string> lines;
    std::string text;
};

std::vector<BlockCommand> blockCommands(const std::vector<std::string>& lines)
{
    std::vector<BlockCommand> commands;
    for (const std::string& line : lines) {
        // ngspice runs a "*#" line at the start of a line as a command, in a
        // block as elsewhere; other "*" lines are comments.
        const bool starHash = line.rfind("*#", 0) == 0;
        const std::string text = ngspiceCommandText(starHash ? std::string_view(line).substr(2) : line);
        if (!text.empty() && text.front() == '+' && !commands.empty() && !commands.back().text.empty()) {
            commands.back().lines.push_back(line);
            commands.back().text += " " + std::string(trimmedView(std::string_view(text).substr(1)));
        } else {
            commands.push_back({{line}, text});
        }
    }
    return commands;
}

// The words that open a loop or branch of ngspice's commands, and those that
// end one (ngspice's start script makes "endif", "endwhile", ... names of
// "end", and "begin" one of "if 1").
bool opensBlockStructure(const std::string& word)
{
    static constexpr std::array<std::string_view, 6> kOpening = {"if",      "while",   "repeat",
                                                                 "dowhile", "foreach", "begin"};
    return std::find(kOpening.begin(), kOpening.end(), word) != kOpening.end();
}

bool endsBlockStructure(const std::string& word)
{
    static constexpr std::array<std::string_view, 6> kEnding = {"end",       "endif",      "endwhile",
                                                                "endrepeat", "endforeach", "enddowhile"};
    return std::find(kEnding.begin(), kEnding.end(), word) != kEnding.end();
}

// The measurement script that the suite's netlister writes into the command
// block of a test configuration: it prints each test's values in the
// suite's command language, under the heading "echo <analysis> Analysis
// Measurements" (AC, DC, OP or TRAN), for the test workbench to read back.
// Such a block is the suite's own, not ngspice's.
bool isMeasurementScript(const std::vector<std::string>& lines)
{
    static constexpr std::array<std::string_view, 4> kAnalyses = {"AC", "DC", "OP", "TRAN"};
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        const std::string_view text = trimmedView(line);
        return std::any_of(kAnalyses.begin(), kAnalyses.end(), [text](std::string_view analysis) {
            return text == "echo " + std::string(analysis) + " Analysis Measurements";
        });
    });
}

// Sorts the lines of a deck into the circuit, the "*#" commands and the
// lines of the command blocks; a "+" line continues what the line before it
// started.
class DeckSorter {
public:
    explicit DeckSorter(PreparedDeck& deck) : m_deck(deck) {}

    // False once the deck's ".end" is read.
    bool Take(const std::string& line)
    {
        const std::string_view body = trimmedView(line);
        if (m_inControl) {
            if (closesControl(body))
                FinishBlock();
            else
                m_block.push_back(line);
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
        else
            TakeStatement(line, word);
        return true;
    }

    // The lines of ngspice's command blocks, as written.
    const std::vector<std::string>& BlockLines()
    {
        if (m_inControl)
            FinishBlock(); // a block that the deck never closes
        return m_blockLines;
    }

private:
    // A block at its end: ngspice's, unless it is the suite's measurement
    // script, whose commands are the suite's, in their place among the "*#"
    // commands.
    void FinishBlock()
    {
        m_inControl = false;
        if (isMeasurementScript(m_block)) {
            for (const BlockCommand& command : blockCommands(m_block))
                if (!command.text.empty())
                    m_deck.commands.push_back(command.text);
            m_lastList = &m_deck.commands;
        } else {
            m_blockLines.insert(m_blockLines.end(), m_block.begin(), m_block.end());
        }
        m_block.clear();
    }

    // Where a "+" line goes: to the circuit, to the last command, or, after
    // a statement kept as a comment, into a comment too.
    enum class Target { Circuit, Command, Comment };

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

    void TakeContinuation(const std::string& line, std::string_view body)
    {
        if (m_last == Target::Command)
            ContinueCommand(ngspiceCommandText(body));
        else if (m_last == Target::Comment)
            m_deck.circuit.push_back("*" + line); // ngspice would join it to the statement before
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
        // ".probe/csdf" is the suite's (its output in CSDF form); a plain
        // ".probe" is ngspice's.
        // ".DSP" asks for the DSP analysis, which the engine makes itself
        // (dsp_analysis.h); ngspice does not know the statement.
        const bool dsp = isDspStatement(word);
        if ((word.rfind(".probe", 0) == 0 && word != ".probe") || word == ".monte" || dsp) {
            m_deck.circuit.push_back("*" + line);
            m_deck.dspAnalysis = m_deck.dspAnalysis || dsp;
            m_last = Target::Comment;
            return;
        }
        if (isAnalysis(word))
            m_deck.hasAnalysis = true;
        if (word == ".subckt")
            ++m_subcircuitDepth;
        else if (word == ".ends" && m_subcircuitDepth > 0)
            --m_subcircuitDepth;
        else if (m_subcircuitDepth == 0 && asksForOutput(word))
            m_deck.asksForOutput = true;
        m_deck.circuit.push_back(line);
    }

    PreparedDeck& m_deck;
    Target m_last = Target::Circuit;
    bool m_inControl = false;
    int m_subcircuitDepth = 0;                      // of the ".subckt" definitions open
    std::vector<std::string> m_block;               // the lines of the block being read
    std::vector<std::string> m_blockLines;          // those of ngspice's blocks
    std::vector<std::string>* m_lastList = nullptr; // the list that took the last command
};

// The "*#" commands are checked whole, continuation lines included; then
// the deck notes whether they run the simulation.
void checkCommands(PreparedDeck& deck, WriteCheck* writes)
{
    for (std::vector<std::string>* list : {&deck.setup, &deck.commands}) {
        std::vector<std::string> kept;
        for (std::string& command : *list) {
            std::optional<std::string> writeRefused;
            if (!commandAllowed(command))
                deck.refused.push_back(std::move(command));
            else if (writes != nullptr && (writeRefused = writes->refusal(command)))
                deck.refusedWrites.push_back(std::move(*writeRefused));
            else
                kept.push_back(finishedCommand(command));
        }
        *list = std::move(kept);
    }
    for (const std::vector<std::string>* list : {&deck.setup, &deck.commands})
        deck.commandsRun = deck.commandsRun || std::any_of(list->begin(), list->end(),
                                                           [](const std::string& c) { return firstWord(c) == "run"; });
}

// The block's lines for ngspice's interpreter; the "pre_" commands go to a
// block of their own at the circuit's end.
void takeBlock(PreparedDeck& deck, const std::vector<std::string>& lines, WriteCheck* writes)
{
    std::vector<std::string> early;
    for (const BlockCommand& command : blockCommands(lines)) {
        if (!command.text.empty() && !commandAllowed(command.text)) {
            deck.refused.push_back(command.text);
            continue;
        }
        if (writes != nullptr && !command.text.empty()) {
            if (std::optional<std::string> refused = writes->refusal(command.text)) {
                deck.refusedWrites.push_back(std::move(*refused));
                continue;
            }
        }
        std::vector<std::string>& target = firstWord(command.text).rfind("pre_", 0) == 0 ? early : deck.block;
        target.insert(target.end(), command.lines.begin(), command.lines.end());
    }
    if (!early.empty()) {
        deck.circuit.emplace_back(".control");
        deck.circuit.insert(deck.circuit.end(), early.begin(), early.end());
        deck.circuit.emplace_back(".endc");
    }
}

} // namespace

PreparedDeck prepareDeck(std::string_view text, WriteCheck* writes)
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
    const std::vector<std::string>& blockLines = sorter.BlockLines();
    checkCommands(deck, writes);
    if (deck.circuit.empty())
        deck.circuit.emplace_back("*");
    takeBlock(deck, blockLines, writes);
    deck.circuit.emplace_back(".end");
    return deck;
}

std::vector<BlockStatement> blockStatements(const std::vector<std::string>& lines)
{
    std::vector<BlockStatement> statements;
    int depth = 0; // of the loops and branches open in the last statement
    for (BlockCommand& command : blockCommands(lines)) {
        const std::string word = firstWord(command.text);
        // ngspice's reader of a deck drops the blanks around "=" (but in
        // echo's words); its reader of a script of commands would not.
        if (!command.text.empty() && word != "echo")
            for (std::string& line : command.lines)
                line = equalsJoined(line);
        if (depth > 0) {
            BlockStatement& open = statements.back();
            open.lines.insert(open.lines.end(), command.lines.begin(), command.lines.end());
            if (opensBlockStructure(word))
                ++depth;
            else if (endsBlockStructure(word) && --depth == 0)
                open.kind = BlockStatementKind::Statement;
            continue;
        }
        BlockStatementKind kind = BlockStatementKind::Statement;
        if (command.text.empty() || endsBlockStructure(word) || word == "else")
            kind = BlockStatementKind::Loose;
        else if (word == "label")
            kind = BlockStatementKind::Label;
        else if (opensBlockStructure(word)) {
            kind = BlockStatementKind::Loose; // until its "end" is read
            depth = 1;
        }
        statements.push_back({kind, std::move(command.lines)});
    }
    return statements;
}

namespace {

// How ngspice's reader sees a circuit line, by its first character that is
// no blank or control character.
enum class CircuitLineKind { Empty, Comment, Continuation, Statement, Barrier };

CircuitLineKind circuitLineKind(std::string_view line)
{
    std::size_t first = 0;
    while (first < line.size() && static_cast<unsigned char>(line[first]) <= ' ')
        ++first;
    if (first == line.size())
        return CircuitLineKind::Empty;
    const std::string_view body = line.substr(first);
    switch (body.front()) {
    case '*': return CircuitLineKind::Comment;
    case '+': return CircuitLineKind::Continuation;
    case '#':
    case '$': return CircuitLineKind::Barrier;
    default: break;
    }
    for (std::string_view keyword : {".inc", ".lib", ".control", ".endc", ".end"})
        if (beginsWith(body, keyword))
            return CircuitLineKind::Barrier;
    return CircuitLineKind::Statement;
}

// Marks ngspice's reader acts on line by line before it joins lines.
bool holdsLineMarks(std::string_view line)
{
    return line.find_first_of("$;\"") != std::string_view::npos || line.find("//") != std::string_view::npos;
}

} // namespace

std::vector<std::string> continuationsJoined(std::vector<std::string> circuit)
{
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // The statement each "+" line continues, and whether ngspice is left to
    // join that statement's lines.
    std::vector<std::size_t> statementOf(circuit.size(), kNone);
    std::vector<char> leftAlone(circuit.size(), 0);
    std::size_t statement = kNone;
    bool inControl = false;
    for (std::size_t i = 1; i < circuit.size(); ++i) { // the first line is the title
        const std::string_view body = trimmedView(circuit[i]);
        if (opensControl(body))
            inControl = true;
        const CircuitLineKind kind = inControl ? CircuitLineKind::Barrier : circuitLineKind(circuit[i]);
        if (closesControl(body))
            inControl = false;
        if (kind == CircuitLineKind::Statement) {
            statement = i;
            leftAlone[i] = holdsLineMarks(circuit[i]);
        } else if (kind == CircuitLineKind::Barrier) {
            statement = kNone;
        } else if (kind == CircuitLineKind::Continuation && statement != kNone) {
            statementOf[i] = statement;
            if (holdsLineMarks(circuit[i]))
                leftAlone[statement] = 1;
        }
    }
    for (std::size_t i = 1; i < circuit.size(); ++i) {
        const std::size_t owner = statementOf[i];
        if (owner == kNone || leftAlone[owner])
            continue;
        const std::size_t plus = circuit[i].find('+');
        circuit[owner].append(" ").append(circuit[i], plus + 1, std::string::npos);
        circuit[i] = "*";
    }
    return circuit;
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

// The lines [begin, end) of a file.
struct LineRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A file as the expansion reads it, once however often it is included: its
// lines, where its own ".end" cuts it for an include, and the line ranges of
// its sections by lower-cased name (all of a name's sections, in order: a
// ".lib <section>" line outside a section opens one, ".endl" closes it).
struct IncludedFile {
    std::vector<std::string> lines;
    std::size_t endLine = 0;
    std::unordered_map<std::string, std::vector<LineRange>> sections;
};

std::unique_ptr<IncludedFile> indexedFile(std::string_view text)
{
    auto file = std::make_unique<IncludedFile>();
    file->lines = platform::linesOf(text);
    file->endLine = file->lines.size();
    std::vector<LineRange>* open = nullptr;
    for (std::size_t i = 0; i < file->lines.size(); ++i) {
        const std::string_view body = trimmedView(file->lines[i]);
        const std::string word = firstWord(body);
        if (word == ".end" && file->endLine == file->lines.size())
            file->endLine = i;
        if (open == nullptr && word == ".lib") {
            const std::vector<std::string> words = statementWords(body.substr(word.size()));
            if (words.size() == 1) {
                open = &file->sections[asciiLower(words[0])];
                open->push_back({i + 1, file->lines.size()});
            }
        } else if (open != nullptr && word == ".endl") {
            open->back().end = i;
            open = nullptr;
        }
    }
    return file;
}

// Whether the expansion copies in what a statement includes, or leaves every
// such statement a comment (when a limit was met).
enum class IncludeReading { Files, None };

class IncludeExpander {
public:
    IncludeExpander(std::string& out, std::vector<std::string>& errors, IncludeReading reading)
        : out_(out), errors_(errors), reading_(reading)
    {
    }

    bool stopped() const { return stopped_; }

    // Copies the lines of the ranges into out, expanding the statements that
    // name files. first: the index of the first statement line (the
    // netlist's title is none); source: the file as the include named it,
    // for the messages of the limits.
    void expand(const std::vector<std::string>& lines, const std::vector<LineRange>& ranges, std::size_t first,
                const std::filesystem::path& folder, int depth, const std::string& source)
    {
        bool inControl = false;
        for (const LineRange& range : ranges)
            for (std::size_t i = range.begin; i < range.end && !stopped_; ++i) {
                const std::string& line = lines[i];
                if (i < first) {
                    emit(line, source);
                    continue;
                }
                const std::string_view body = trimmedView(line);
                if (opensControl(body))
                    inControl = true;
                else if (closesControl(body))
                    inControl = false;
                const bool library = beginsWith(body, ".lib");
                if (inControl || (!library && !beginsWith(body, ".inc"))) {
                    emit(line, source);
                    continue;
                }
                // ngspice takes the file name after the statement's first word.
                const std::vector<std::string> words = statementWords(body.substr(wordEnd(body)));
                if (library && (words.empty() || (words.size() == 1 && depth > 0))) {
                    emit(line, source); // a section start inside a library file: not a reference
                    continue;
                }
                if (words.empty()) {
                    fail(line, "Error: no file named in: " + line);
                    continue;
                }
                include(line, words[0], library && words.size() > 1 ? words[1] : std::string(), folder, depth);
            }
    }

private:
    void include(const std::string& line, const std::string& name, const std::string& section,
                 const std::filesystem::path& folder, int depth)
    {
        if (reading_ == IncludeReading::None) {
            keepAsComment(line);
            return;
        }
        if (depth >= kMaxIncludeDepth) {
            fail(line, "Error: includes nested too deeply at: " + line);
            return;
        }
        if (++inclusions_ > kMaxInclusions) {
            stop(line, "Error: more than " + std::to_string(kMaxInclusions) +
                           " files or sections included; the last was the included file " + name);
            return;
        }
        std::filesystem::path path(platform::toNativePath(name));
        if (path.is_relative())
            path = folder / path;
        path = std::filesystem::path(platform::resolveNativePath(path.lexically_normal().string()));
        const IncludedFile* file = read(line, path.string(), name);
        if (file == nullptr)
            return;
        std::vector<LineRange> ranges{{0, file->endLine}};
        if (!section.empty()) {
            const auto found = file->sections.find(asciiLower(section));
            if (found == file->sections.end()) {
                fail(line, "Error: no section " + section + " in the library " + name);
                return;
            }
            ranges = found->second;
        }
        emit("*" + line, name);
        expand(file->lines, ranges, 0, path.parent_path(), depth + 1, name);
    }

    // The file read and indexed, from the files read before when it was one
    // of them; nullptr when it cannot be read.
    const IncludedFile* read(const std::string& line, const std::string& path, const std::string& name)
    {
        if (const auto known = files_.find(path); known != files_.end())
            return known->second.get();
        std::string text;
        std::string error;
        if (!readDeckFile(path, "included file", name, text, error)) {
            fail(line, error);
            return nullptr;
        }
        // The files held count with the expanded text: many large files
        // each included for a small section must not fill the memory either.
        readBytes_ += text.size();
        if (readBytes_ > kMaxExpandedBytes) {
            stop(line, "Error: the included files hold more than " + std::to_string(kMaxExpandedBytes >> 20) +
                           " MiB; the last was the included file " + name);
            return nullptr;
        }
        return files_.emplace(path, indexedFile(text)).first->second.get();
    }

    void emit(std::string_view line, const std::string& source)
    {
        if (out_.size() + line.size() + 1 > kMaxExpandedBytes) {
            stop(std::string(line), "Error: the netlist with its included files is larger than " +
                                        std::to_string(kMaxExpandedBytes >> 20) +
                                        " MiB; the limit was met in the included file " + source);
            return;
        }
        out_.append(line).push_back('\n');
    }

    void fail(const std::string& line, std::string message)
    {
        keepAsComment(line);
        errors_.push_back(std::move(message));
    }

    // A limit met ends the expansion: what is left is not read.
    void stop(const std::string& line, std::string message)
    {
        stopped_ = true;
        fail(line, std::move(message));
    }

    void keepAsComment(const std::string& line)
    {
        if (out_.size() + line.size() + 2 <= kMaxExpandedBytes)
            out_.append("*").append(line).push_back('\n');
    }

    std::string& out_;
    std::vector<std::string>& errors_;
    IncludeReading reading_;
    std::unordered_map<std::string, std::unique_ptr<IncludedFile>> files_;
    std::size_t inclusions_ = 0;
    std::uintmax_t readBytes_ = 0;
    bool stopped_ = false;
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
    const std::vector<std::string> lines = platform::linesOf(text);
    std::string result;
    result.reserve(text.size() + lines.size() + 1);
    IncludeExpander expander(result, errors, IncludeReading::Files);
    expander.expand(lines, {{0, lines.size()}}, 1, folder, 0, "netlist");
    if (expander.stopped()) {
        // ngspice gets the netlist without what it includes, not the part
        // expanded up to the limit, which may be large.
        result = std::string();
        std::vector<std::string> none;
        IncludeExpander(result, none, IncludeReading::None).expand(lines, {{0, lines.size()}}, 1, folder, 0, "netlist");
    }
    return result;
}

} // namespace engine
