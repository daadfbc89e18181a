#include "launcher/include_pass.h"

#include "launcher/define_pass.h"
#include "launcher/error_file.h"
#include "launcher/expr_evaluator.h"
#include "launcher/netlist_buffers.h"
#include "launcher/netlist_case.h"
#include "launcher/param_reader.h"
#include "launcher/part_index.h"
#include "launcher/prep_progress.h"
#include "launcher/prep_run.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace launcher {

namespace {

using Path = std::vector<int>;

// Each cycle copies the whole text, which may be as large as
// kMaxExpandedBytes: includes nested as deep as the engine takes them.
constexpr int kMaxExpansionCycles = 16;
constexpr std::size_t kMaxResolutionCycles = 4096;

bool startsAt(const std::string& t, std::size_t at, std::string_view kw)
{
    if (at + kw.size() > t.size())
        return false;
    for (std::size_t i = 0; i < kw.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t[at + i])) != static_cast<unsigned char>(kw[i]))
            return false;
    return true;
}

bool beginsWith(const std::string& s, std::string_view p)
{
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

void fileOpenBox(const std::string& name, const char* caption)
{
    platform::messages().show(name, caption, platform::mb::IconError | platform::mb::SystemModal);
}

// The first token after `from`: blanks, '(' and ',' are skipped; a token in
// double quotes runs to the closing quote; otherwise to the next separator.
// `end` receives the offset behind the token.
std::string firstToken(const std::string& t, std::size_t from, std::size_t& end)
{
    std::size_t p = from;
    for (;;) {
        while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '(' || t[p] == ')' || t[p] == ','))
            ++p;
        if (p + 1 < t.size() && t[p] == '\n' && t[p + 1] == '+') {
            p += 2;
            continue;
        }
        break;
    }
    std::size_t start = p;
    if (p < t.size() && t[p] == '"') {
        ++p;
        while (p < t.size() && t[p] != '"' && t[p] != '\r' && t[p] != '\n')
            ++p;
        end = p < t.size() && t[p] == '"' ? p + 1 : p;
        return t.substr(start, end - start);
    }
    while (p < t.size() && !SeparatesTokens(t[p]))
        ++p;
    end = p;
    return t.substr(start, p - start);
}

// A file name without its double or single quotes.
std::string unquoted(const std::string& name)
{
    if (name.empty() || (name.front() != '"' && name.front() != '\''))
        return name;
    const std::size_t close = name.size() >= 2 && name.back() == name.front() ? name.size() - 1 : name.size();
    return name.substr(1, close - 1);
}

std::string extensionOf(const std::string& name)
{
    std::size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The blank-separated words of a line.
std::vector<std::string> wordsOf(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t p = 0;
    while ((p = line.find_first_not_of(" \t\r", p)) != std::string_view::npos) {
        const std::size_t end = std::min(line.find_first_of(" \t\r", p), line.size());
        words.emplace_back(line.substr(p, end - p));
        p = end;
    }
    return words;
}

// Counts one more file or section included; past the tally's limit the
// pass ends, naming the file.
void countInclusion(PrepRun& run, IncludeTally& tally, const std::string& name)
{
    if (++tally.inclusions > kMaxInclusions)
        RaisePassErrorWith(run, 1,
                           "Error, more than " + std::to_string(kMaxInclusions) +
                               " files or sections included; the last was the file " + name + "\r");
}

// Appends included text, unless the expanded netlist would pass its limit.
void appendIncluded(PrepRun& run, std::string_view text, const std::string& name, std::string& out)
{
    if (out.size() + text.size() + 1 > kMaxExpandedBytes)
        RaisePassErrorWith(run, 1,
                           "Error, the netlist with its included files is larger than " +
                               std::to_string(kMaxExpandedBytes >> 20) + " MiB; the limit was met at the file " + name +
                               "\r");
    out += text;
    if (!text.empty() && text.back() != '\n')
        out += '\n';
}

void indexSections(IncludedFileText& file);

// The file as read before in this pass, or read now; nullptr when it cannot
// be read (errno tells why). The distinct files read count toward the
// tally's byte limit, checked before a file is read.
IncludedFileText* includedFile(PrepRun& run, const std::string& file, const std::string& name, IncludeTally& tally)
{
    if (const auto known = tally.files.find(file); known != tally.files.end())
        return &known->second;
    const std::string path = PrepNativePath(run, file);
    std::error_code status;
    const std::uintmax_t size = std::filesystem::file_size(path, status);
    if (!status && (size > kMaxExpandedBytes || tally.bytesRead + size > kMaxExpandedBytes))
        RaisePassErrorWith(run, 1,
                           "Error, the included files hold more than " + std::to_string(kMaxExpandedBytes >> 20) +
                               " MiB; the last was the file " + name + "\r");
    auto bytes = ReadPrepFile(run, file);
    if (!bytes)
        return nullptr;
    tally.bytesRead += bytes->size();
    IncludedFileText& entry = tally.files[file];
    entry.bytes = std::move(*bytes);
    indexSections(entry);
    return &entry;
}

// Appends a file's bytes. A file that cannot be read stops the pass (error
// code 2) with a message that names it as written and where it was looked
// for: a netlist without it is not the circuit its user wrote.
void copyIncludedFile(PrepRun& run, const std::string& name, std::string& out, IncludeTally& tally)
{
    countInclusion(run, tally, name);
    IncludedFileText* file = includedFile(run, unquoted(name), name, tally);
    if (file == nullptr) {
        const int error = errno; // before the path lookup can change it
        RaisePassErrorWith(run, 2,
                           "Error, can't include the file " + name + "\r" +
                               FileFailureText("read", PrepNativePath(run, unquoted(name)), error));
    }
    if (!file->statementsChecked) {
        RefuseNonAsciiStatements(run, file->bytes, unquoted(name), false);
        file->statementsChecked = true;
    }
    appendIncluded(run, file->bytes, name, out);
}

bool isAbsoluteName(const std::string& name)
{
    return !name.empty() &&
           (name[0] == '/' || name[0] == '\\' || name[0] == '~' || (name.size() > 1 && name[1] == ':'));
}

// A line of a library section as the netlist is to read it: a file that a
// .lib statement with a section name or an .include statement of the
// section names relative to the library's own folder (`folder`, with its
// separator, or empty) gets that folder put before its name, since the
// netlist reads it from the project folder.
std::string relocatedSectionLine(std::string_view line, const std::string& folder)
{
    std::vector<std::string> words = wordsOf(line);
    if (folder.empty() || words.size() < 2)
        return std::string(line);
    const std::string keyword = platform::asciiUpper(words[0]);
    const bool namesFile = (keyword == ".LIB" && words.size() > 2) || keyword.rfind(".INC", 0) == 0;
    const std::string name = unquoted(words[1]);
    if (!namesFile || isAbsoluteName(name))
        return std::string(line);
    std::string out = words[0] + " \"" + folder + name + "\"";
    for (std::size_t i = 2; i < words.size(); ++i)
        out += " " + words[i];
    return out;
}

// Notes where the sections of a file begin and end: behind the first
// ".lib <name>" line of each name (compared without regard to case), and at
// each ".endl" line.
void indexSections(IncludedFileText& file)
{
    const std::string& bytes = file.bytes;
    for (std::size_t p = 0; p < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', p), bytes.size());
        const std::size_t first = bytes.find_first_not_of(" \t\r", p);
        if (first >= end || bytes[first] != '.') { // no statement that opens or ends a section
            p = end + 1;
            continue;
        }
        const std::vector<std::string> words = wordsOf(std::string_view(bytes).substr(p, end - p));
        if (words.size() == 2 && platform::equalsNoCase(words[0], ".LIB"))
            file.sectionStarts.emplace(platform::asciiUpper(unquoted(words[1])), std::min(end + 1, bytes.size()));
        else if (!words.empty() && platform::equalsNoCase(words[0], ".ENDL"))
            file.sectionEnds.push_back(p);
        p = end + 1;
    }
}

// The lines of a library file between ".lib section" and the ".endl" that
// follows it (the section's name compared without regard to case); nullopt
// when the file has no such section. `folder` is the library's own folder,
// for the files its section names.
std::optional<std::string> librarySection(const IncludedFileText& library, const std::string& section,
                                          const std::string& folder)
{
    const auto start = library.sectionStarts.find(platform::asciiUpper(section));
    if (start == library.sectionStarts.end())
        return std::nullopt;
    const auto end = std::lower_bound(library.sectionEnds.begin(), library.sectionEnds.end(), start->second);
    if (end == library.sectionEnds.end())
        return std::nullopt;
    const std::string_view text = std::string_view(library.bytes).substr(start->second, *end - start->second);
    std::string lines;
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t lineEnd = std::min(text.find('\n', p), text.size());
        lines += relocatedSectionLine(text.substr(p, lineEnd - p), folder) + "\n";
        p = lineEnd + 1;
    }
    return lines;
}

// Copies in the section `section` of the library file `name`: the library
// form a .lib statement with a section name has, whatever the file's
// extension. A file that cannot be read or has no such section stops the
// pass (error code 2), as it stops ngspice.
void copyLibrarySection(PrepRun& run, const std::string& name, const std::string& section, std::string& out,
                        IncludeTally& tally)
{
    countInclusion(run, tally, name);
    const std::string file = unquoted(name);
    const IncludedFileText* library = includedFile(run, file, name, tally);
    if (library == nullptr) {
        const int error = errno; // before the path lookup can change it
        RaisePassErrorWith(run, 2,
                           "Error, can't read the library file " + name + " for its section " + section + "\r" +
                               FileFailureText("read", PrepNativePath(run, file), error));
    }
    const std::size_t slash = file.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::optional<std::string> lines = librarySection(*library, unquoted(section), folder);
    if (!lines)
        RaisePassErrorWith(run, 2,
                           "Error, the library file " + name + " has no section " + section + " ended by .endl\r");
    RefuseNonAsciiStatements(run, *lines, file, false);
    appendIncluded(run, *lines, name, out);
}

void writeOutputFile(PrepRun& run, const std::string& path, const std::string& text)
{
    PrepFile f = OpenPrepFile(run, path, "wb");
    if (!f) {
        const int error = errno; // before the path lookup can change it
        RaisePassErrorWith(run, 3, FileFailureText("write", PrepNativePath(run, path), error));
    }
    if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size() || std::fflush(f.get()) != 0) {
        const int error = errno;
        RaisePassErrorWith(run, 2, FileFailureText("write", PrepNativePath(run, path), error));
    }
}

// ---- the lines of a text with their nesting paths ---------------------------

struct LineInfo {
    std::size_t start;
    Path path;            // for a .SUBCKT line: including its own block
    bool command = false; // in the first command block, its .control and .endc lines included
};

// Every line start after the title line with its nesting path. The lines of
// the first command block are marked: resolution passes over them.
// `firstBlockOpen` tells whether that block is never closed.
std::vector<LineInfo> scanLines(const std::string& t, bool& firstBlockOpen)
{
    std::vector<LineInfo> lines;
    lines.reserve(static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')));
    Path path{1};
    int counter = 1;
    CommandBlocks blocks;
    int blocksOpened = 0;
    std::size_t start = t.find('\n');
    while (start != std::string::npos && ++start < t.size()) {
        std::size_t nl = t.find('\n', start);
        const BlockLine place = blocks.Next(std::string_view(t).substr(start, std::min(nl, t.size()) - start));
        blocksOpened += place == BlockLine::Opens ? 1 : 0;
        const bool command = place != BlockLine::Statement && blocksOpened == 1;
        if (command) {
            lines.push_back({start, path, true});
        } else if (startsAt(t, start, ".SUBCKT")) {
            path.push_back(++counter);
            lines.push_back({start, path});
        } else if (startsAt(t, start, ".ENDS")) {
            lines.push_back({start, path});
            if (path.size() > 1)
                path.pop_back();
        } else {
            lines.push_back({start, path});
        }
        start = nl;
    }
    firstBlockOpen = blocksOpened == 1 && blocks.Open();
    return lines;
}

// The statement at `start`: its line and the '+' lines that continue it.
std::string statementAt(const std::string& t, std::size_t start, std::size_t limit = 4096)
{
    std::size_t e = start;
    for (;;) {
        e = t.find('\n', e);
        if (e == std::string::npos) {
            e = t.size();
            break;
        }
        if (e + 1 < t.size() && t[e + 1] == '+' && e - start < limit) {
            ++e;
            continue;
        }
        break;
    }
    return t.substr(start, e - start) + "\n";
}

// Tokens of a statement, from the instance name on; separators as the token
// scanner of the segment store, '+' continuation marks skipped.
struct StatementToken {
    std::string text;
    std::size_t end;
};

std::vector<StatementToken> statementTokens(const std::string& s, std::size_t maxTokens)
{
    std::vector<StatementToken> tokens;
    std::size_t i = 0;
    while (tokens.size() < maxTokens) {
        // next token start
        for (;;) {
            while (i < s.size() && SeparatesTokens(s[i]) && s[i] != '\n')
                ++i;
            if (i + 1 < s.size() && s[i] == '\n' && s[i + 1] == '+') {
                i += 2;
                continue;
            }
            break;
        }
        if (i >= s.size() || s[i] == '\n')
            break;
        std::size_t start = i;
        while (i < s.size() && !SeparatesTokens(s[i]))
            ++i;
        tokens.push_back({s.substr(start, i - start), i});
    }
    return tokens;
}

// Whether a word begins an expression: in braces, or in single quotes as
// ngspice also writes one.
bool opensExpression(const std::string& word)
{
    return !word.empty() && (word[0] == '{' || word[0] == '\'');
}

bool looksNumeric(const std::string& tok)
{
    if (tok.empty())
        return false;
    char c = tok[0];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || opensExpression(tok) ||
           tok.find('=') != std::string::npos || tok == "C" || tok == "R";
}

bool beginsWithAny(const std::string& tok, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (beginsWith(tok, p))
            return true;
    return false;
}

// The model token of a MOSFET: the last word, from the 5th on, that is no
// number and comes before the device's first parameter (a word with "=",
// OFF, THERMAL, or a number after the 6th word). That is the 6th word of a
// four-terminal device, the 5th of a three-terminal VDMOS and the 7th of one
// with its two thermal nodes, or a later one for devices with more terminals.
const StatementToken* mosfetModelToken(const std::vector<StatementToken>& tokens)
{
    const StatementToken* model = nullptr;
    for (std::size_t k = 4; k < tokens.size(); ++k) {
        const std::string& word = tokens[k].text;
        const char first = word[0];
        const bool number = std::isdigit(static_cast<unsigned char>(first)) || first == '.' || first == '+' ||
                            first == '-' || opensExpression(word);
        if (word.find('=') != std::string::npos || word == "OFF" || word == "THERMAL" || (number && k >= 6))
            break;
        if (!number)
            model = &tokens[k];
    }
    return model;
}

// The model token of a device statement; false when it is missing.
bool modelTokenOf(char letter, std::string stmt, std::string& token)
{
    // A parameter written with blanks around its "=" is one word, as it is
    // with none: its name is never taken for the model.
    JoinAssignments(stmt);
    auto tokens = statementTokens(stmt, letter == 'M' ? 16 : 7);
    auto at = [&](std::size_t k) -> const StatementToken* { return tokens.size() >= k ? &tokens[k - 1] : nullptr; };
    std::size_t k = 0;
    switch (letter) {
    case 'C':
    case 'D':
    case 'R': k = 4; break;
    case 'J':
    case 'Q':
    case 'U':
    case 'W':
    case 'Z': k = 5; break;
    default: k = 6; break;
    }
    const StatementToken* chosen = letter == 'M' ? mosfetModelToken(tokens) : at(k);
    if (letter == 'Q') {
        const StatementToken* sixth = at(6);
        if (sixth && !beginsWithAny(sixth->text, {"AREA", "OFF", "IC", "TEMP", "M=", "."}) &&
            !opensExpression(sixth->text) && sixth->text != "M" &&
            !std::isdigit(static_cast<unsigned char>(sixth->text[0])))
            chosen = sixth;
    } else if (letter == 'R') {
        const StatementToken* fourth = at(4);
        const StatementToken* fifth = at(5);
        if (!(fourth && (opensExpression(fourth->text) || beginsWith(fourth->text, "R="))) && fifth &&
            !beginsWithAny(fifth->text, {"TEMP", "L=", "W=", "TOL=", "M=", "["}) && !opensExpression(fifth->text) &&
            fifth->text != "M")
            chosen = fifth;
    }
    if (!chosen) {
        token.clear();
        return letter == 'R';
    }
    if (chosen->end > 255 + 1)
        return false;
    token = chosen->text;
    return true;
}

// The name a subcircuit call uses: the last token before PARAMS:, '{', the
// first bare "name=value" parameter or the end of the statement.
bool subcircuitNameOf(const std::string& stmt, std::string& name)
{
    std::size_t limit = std::min({stmt.size(), std::size_t{2048}, FirstAssignmentAt(stmt)});
    std::size_t stop = limit;
    for (std::size_t i = 0; i < limit; ++i) {
        if ((stmt[i] == '\n' && !(i + 1 < stmt.size() && stmt[i + 1] == '+')) || stmt[i] == '{' ||
            stmt.compare(i, 7, "PARAMS:") == 0) {
            stop = i;
            break;
        }
    }
    std::size_t e = stop;
    while (e > 0 && (SeparatesNames(stmt[e - 1]) || stmt[e - 1] == '+' || stmt[e - 1] == '\n'))
        --e;
    if (e == 0)
        return false;
    std::size_t b = e;
    while (b > 0 && !SeparatesNames(stmt[b - 1]) && stmt[b - 1] != '\n')
        --b;
    if (b == 0)
        return false; // only the instance name
    name = stmt.substr(b, e - b);
    return true;
}

// The name a bin of a binned model answers to: "NCH" for "NCH.1"; empty
// for a name that is no bin (no '.', or anything but digits after the last).
std::string binnedBaseName(const std::string& model)
{
    std::size_t dot = model.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == model.size())
        return {};
    for (std::size_t i = dot + 1; i < model.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(model[i])))
            return {};
    return model.substr(0, dot);
}

bool isPrefixOf(const Path& prefix, const Path& path)
{
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// ---- the pass -------------------------------------------------------------

struct NameEntry {
    char kind;
    Path path;
};

struct Library {
    std::string path;
    std::shared_ptr<const std::string> text = std::make_shared<const std::string>();
    // First top-level definitions by name: offset of their line.
    std::unordered_map<std::string, std::size_t> models, subckts;
    // The bins of binned models ("NAME.1", "NAME.2", ...) by their base name.
    std::unordered_map<std::string, std::vector<std::size_t>> bins;
};

struct LibraryReference {
    std::size_t lineEnd; // offset of the line end of the *INCLUDE line
    Path path;
    std::size_t library; // index into the loaded libraries, or npos
};

struct FoundDefinition {
    std::size_t library;
    std::size_t offset;
    std::size_t reference;
};

class IncludePass {
public:
    IncludePass(PrepRun& run, const std::string& in, const std::string& out, const IncludeOptions& options,
                SweptNames& sweepNames)
        : run_(run), input_(in), output_(out), options_(options), sweepNames_(sweepNames), segments_(run)
    {
    }

    int run();

private:
    void readMain(const std::string& text)
    {
        KeepPrepAlive(run_);
        ReportPrepProgress(run_, "reading in " + output_.substr(0, 260));
        segments_.Reset();
        segments_.ReadNetlistText(text, 0, output_);
        main_ = segments_.FileText(0);
    }

    void loadLibraries();
    void indexLibrary(Library& lib);
    void registerLocalDefinitions();
    bool resolveModels(char letter);
    bool resolveSubcircuits();
    bool searchLibraries(const std::string& name, Path path, bool subckt);
    std::string resolvedNetlist() const;
    void findSweepNames();
    void scanMainLines();

    bool known(const std::string& name, char kind, const Path& path) const
    {
        auto range = names_.equal_range(name);
        if (kind == 'm') {
            Path search = path;
            while (!search.empty()) {
                for (auto it = range.first; it != range.second; ++it)
                    if (it->second.kind == 'm' && isPrefixOf(search, it->second.path))
                        return true;
                search.pop_back();
            }
            return false;
        }
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.kind != 's')
                continue;
            Path own = it->second.path;
            if (!own.empty())
                own.pop_back();
            if (isPrefixOf(own, path))
                return true;
        }
        return false;
    }

    PrepRun& run_;
    const std::string& input_;
    const std::string& output_;
    IncludeOptions options_;
    SweptNames& sweepNames_; // the names of the ".SWEEP" line, for the caller
    SegmentStore segments_;  // the netlist and its libraries as read
    std::string main_;
    std::string prefix_;
    std::vector<LineInfo> lines_;
    std::vector<Library> libraries_;
    std::vector<LibraryReference> references_;
    std::unordered_multimap<std::string, NameEntry> names_;
    std::vector<FoundDefinition> found_;
};

// The lines of the netlist with their nesting paths and its first command
// block; that block never closed stops the pass.
void IncludePass::scanMainLines()
{
    bool firstBlockOpen = false;
    lines_ = scanLines(main_, firstBlockOpen);
    if (firstBlockOpen) {
        AppendErrorText(run_, ".ENDC must follow .CONTROL");
        RaisePassError(run_, 3);
    }
}

void IncludePass::findSweepNames()
{
    std::size_t s = FindLineStart(main_, 0, main_.size(), ".SWEEP");
    if (s == std::string::npos)
        return;
    std::string rest = main_.substr(s + 6, 510);
    std::size_t nl = rest.find('\n');
    if (nl != std::string::npos)
        rest.erase(nl);
    std::size_t pos = 0;
    std::vector<std::string> tokens;
    while (tokens.size() < 5) {
        std::string tok;
        NextToken(rest, pos, tok, false);
        if (tok.empty())
            break;
        tokens.push_back(tok);
    }
    if (!tokens.empty())
        sweepNames_[0] = tokens[0];
    if (tokens.size() >= 5)
        sweepNames_[1] = tokens[4];
}

// The first token within `limit` characters after `from`, without copying
// the text around it.
std::string definitionName(const std::string& t, std::size_t from, std::size_t limit)
{
    std::size_t end = std::min(t.size(), from + limit);
    std::size_t p = from;
    while (p < end && (t[p] == ' ' || t[p] == '\t' || t[p] == '(' || t[p] == ')' || t[p] == ','))
        ++p;
    std::size_t e = p;
    while (e < end && !SeparatesTokens(t[e]))
        ++e;
    return t.substr(p, e - p);
}

void IncludePass::indexLibrary(Library& lib)
{
    const std::string& t = *lib.text;
    lib.models.reserve(t.size() / 128);
    Path path{1};
    int counter = 1;
    std::size_t start = 0;
    while (start < t.size()) {
        if (startsAt(t, start, ".SUBCKT")) {
            path.push_back(++counter);
            if (path.size() <= 2)
                lib.subckts.emplace(definitionName(t, start + 7, 64), start);
        } else if (startsAt(t, start, ".ENDS")) {
            if (path.size() > 1)
                path.pop_back();
        } else if (startsAt(t, start, ".MODEL") && path.size() == 1) {
            std::string name = definitionName(t, start + 6, 64);
            std::string base = binnedBaseName(name);
            if (!base.empty())
                lib.bins[base].push_back(start);
            lib.models.emplace(std::move(name), start);
        }
        std::size_t nl = t.find('\n', start);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
}

void IncludePass::loadLibraries()
{
    // A library loaded in an earlier cycle of this run is not read again.
    references_.clear();
    run_.selected = PrepFolder::Launcher;
    for (const auto& line : lines_) {
        if (!startsAt(main_, line.start, "*INCLUDE"))
            continue;
        std::size_t end;
        std::string name = unquoted(firstToken(main_.substr(line.start + 8, 90), 0, end));
        std::size_t dot = name.find('.');
        name = dot == std::string::npos ? name + ".LIB" : name.substr(0, dot + 1) + "LIB";
        std::string path;
        if ((name.size() > 1 && name[1] == ':') || prefix_.empty())
            path = name;
        else if (!name.empty() && name[0] == '\\')
            path = prefix_ + name;
        else
            path = prefix_ + "\\" + name;
        path = platform::asciiLower(path);
        LibraryReference ref;
        std::size_t nl = main_.find('\n', line.start);
        ref.lineEnd = nl == std::string::npos ? main_.size() : nl;
        ref.path = line.path;
        ref.library = std::string::npos;
        for (std::size_t i = 0; i < libraries_.size(); ++i)
            if (libraries_[i].path == path)
                ref.library = i;
        if (ref.library == std::string::npos) {
            PrepFile f = OpenPrepFile(run_, path, "rb");
            if (!f) {
                std::string indexed = name;
                if (FindLibraryInIndex(run_, indexed))
                    f = OpenPrepFile(run_, indexed, "rb");
            }
            Library lib;
            lib.path = path;
            if (!f) {
                fileOpenBox(path, "Marriks File Open Error");
                if (!run_.errors.text.empty())
                    ShowPassError(run_.errors.text);
            } else {
                std::size_t number = libraries_.size() + 1;
                segments_.ReadNetlistFile(f.get(), number, path);
                lib.text = segments_.ShareFileText(number);
                indexLibrary(lib);
            }
            libraries_.push_back(std::move(lib));
            ref.library = libraries_.size() - 1;
        }
        names_.emplace(name, NameEntry{'i', line.path});
        references_.push_back(std::move(ref));
    }
    run_.selected = PrepFolder::Project;
}

void IncludePass::registerLocalDefinitions()
{
    for (const auto& line : lines_) {
        std::size_t end;
        if (startsAt(main_, line.start, ".SUBCKT")) {
            std::string name = firstToken(main_.substr(line.start + 7, 64), 0, end);
            names_.emplace(name, NameEntry{'s', line.path});
        } else if (startsAt(main_, line.start, ".MODEL")) {
            std::string name = firstToken(main_.substr(line.start + 6, 64), 0, end);
            names_.emplace(name, NameEntry{'m', line.path});
            std::string base = binnedBaseName(name);
            if (!base.empty())
                names_.emplace(base, NameEntry{'m', line.path});
        }
    }
}

bool IncludePass::searchLibraries(const std::string& name, Path path, bool subckt)
{
    while (!path.empty()) {
        for (std::size_t r = 0; r < references_.size(); ++r) {
            const auto& ref = references_[r];
            if (ref.path != path || ref.library == std::string::npos)
                continue;
            const Library& lib = libraries_[ref.library];
            const auto& table = subckt ? lib.subckts : lib.models;
            auto it = table.find(name);
            auto bins = subckt ? lib.bins.end() : lib.bins.find(name);
            if (it != table.end())
                found_.push_back({ref.library, it->second, r});
            else if (bins != lib.bins.end())
                for (std::size_t offset : bins->second)
                    found_.push_back({ref.library, offset, r});
            else
                continue;
            Path own = path;
            if (subckt)
                own.push_back(-static_cast<int>(found_.size()));
            names_.emplace(name, NameEntry{subckt ? 's' : 'm', own});
            return true;
        }
        path.pop_back();
    }
    return false;
}

bool IncludePass::resolveModels(char letter)
{
    bool allKnown = true;
    bool lastSearchFailed = false;
    for (const auto& line : lines_) {
        if (main_[line.start] != letter || line.command)
            continue;
        std::string stmt = statementAt(main_, line.start);
        std::string token;
        bool ok = modelTokenOf(letter, stmt, token);
        if (!ok || (token.empty() && letter != 'R')) {
            AppendErrorText(run_, "Fatal error, missing parameter(s) in:\r" + stmt.substr(0, stmt.size() - 1) + "\r");
            RaisePassError(run_, 20);
        }
        if (letter == 'R' && token.empty())
            continue;
        if ((letter == 'R' || letter == 'C') &&
            (beginsWith(token, "TOL") || looksNumeric(token) || IsSweepName(sweepNames_, token)))
            continue;
        if (known(token, 'm', line.path))
            continue;
        allKnown = false;
        if (searchLibraries(token, line.path, false)) {
            lastSearchFailed = false;
            continue;
        }
        lastSearchFailed = true;
        if (options_.optimizer)
            return true;
        AppendErrorText(run_, "Error, can't find model ***" + token + "***\r");
    }
    if (lastSearchFailed) {
        AppendErrorText(run_, "\rAborted for unresolved models\r");
        run_.errors.abort = true;
        RaisePassError(run_, 1);
    }
    return allKnown;
}

bool IncludePass::resolveSubcircuits()
{
    bool allKnown = true;
    bool lastSearchFailed = false;
    for (const auto& line : lines_) {
        if (main_[line.start] != 'X' || line.command)
            continue;
        std::string stmt = statementAt(main_, line.start);
        std::string name;
        if (!subcircuitNameOf(stmt, name)) {
            AppendErrorText(run_, "Fatal error, can't find name in \r" + stmt.substr(0, stmt.size() - 1) + "\r");
            RaisePassError(run_, 20);
        }
        if (known(name, 's', line.path))
            continue;
        allKnown = false;
        if (searchLibraries(name, line.path, true)) {
            lastSearchFailed = false;
            continue;
        }
        lastSearchFailed = true;
        AppendErrorText(run_, "Error, can't find subckt ***" + name + "***\r");
    }
    if (lastSearchFailed) {
        AppendErrorText(run_, "\rAborted for unresolved subcircuits\r");
        run_.errors.abort = true;
        RaisePassError(run_, 1);
    }
    return allKnown;
}

std::string IncludePass::resolvedNetlist() const
{
    std::string out;
    out.reserve(main_.size() * 2);
    std::size_t written = 0;
    for (std::size_t r = 0; r < references_.size(); ++r) {
        std::size_t at = std::min(references_[r].lineEnd + 1, main_.size());
        out.append(main_, written, at - written);
        if (at > 0 && main_[at - 1] != '\n')
            out += '\n';
        written = at;
        for (const auto& f : found_) {
            if (f.reference != r)
                continue;
            const std::string& lib = *libraries_[f.library].text;
            std::size_t end = FindLineStart(lib, f.offset + 1, lib.size(), "*****");
            end = end == std::string::npos ? lib.size() : end;
            out.append(lib, f.offset, end - f.offset);
            if (!out.empty() && out.back() != '\n')
                out += '\n';
        }
    }
    out.append(main_, written, std::string::npos);
    return out;
}

int IncludePass::run()
{
    run_.selected = PrepFolder::Project;
    ResetErrorFile(run_);
    ReportPrepProgress(run_, "    Processing Define's");
    int defines = ExpandDefines(run_, input_, output_);
    if (defines != 0) {
        if (!run_.errors.text.empty())
            ShowPassError(run_.errors.text);
        if (PassErrorCode(run_) == 0)
            SetPassErrorCode(run_, 1);
        return 1;
    }
    ReportPrepProgress(run_, "reading in ");
    auto text = ReadPrepFile(run_, output_);
    if (!text) {
        fileOpenBox(output_, "Marriks File Open Error (Reading)");
        return 2;
    }
    readMain(*text);
    {
        PrepFile probe = OpenPrepFile(run_, output_, "r+b");
        if (!probe) {
            fileOpenBox(output_, "Marriks File Open Error (Writing)");
            return 3;
        }
    }

    // Expansion cycles.
    int cycles = 0;
    IncludeTally tally;
    for (;;) {
        std::string expanded;
        bool changed = ExpandIncludes(run_, main_, expanded, tally);
        writeOutputFile(run_, output_, expanded);
        if (!changed)
            break;
        if (++cycles > kMaxExpansionCycles) {
            AppendErrorText(run_, "Include files nested too deeply\r");
            RaisePassError(run_, 1);
        }
        readMain(expanded);
    }

    if (!ReadLibraryPrefix(run_, prefix_)) {
        const char* env = std::getenv("QE_LIB");
        prefix_ = env ? env : "pr";
    }
    findSweepNames();

    bool firstCycle = true;
    for (std::size_t cycle = 0;; ++cycle) {
        if (cycle > kMaxResolutionCycles) {
            AppendErrorText(run_, "\rAborted for unresolved subcircuits\r");
            RaisePassError(run_, 1);
        }
        names_.clear();
        found_.clear();
        scanMainLines();
        ReportPrepProgress(run_, "loading include files");
        loadLibraries();
        registerLocalDefinitions();
        bool allKnown = true;
        for (char letter : std::string("DQJMCRZOSUW"))
            allKnown = resolveModels(letter) && allKnown;
        ReportPrepProgress(run_, "checking for unresolved subckts");
        allKnown = resolveSubcircuits() && allKnown;
        if (allKnown) {
            if (firstCycle)
                writeOutputFile(run_, output_, resolvedNetlist());
            ReportPrepProgress(run_, " ");
            return 0;
        }
        writeOutputFile(run_, output_, resolvedNetlist());
        firstCycle = false;
        if (ExpandDefines(run_, output_, output_) != 0)
            return 5;
        auto again = ReadPrepFile(run_, output_);
        if (!again) {
            const int error = errno;
            RaisePassErrorWith(run_, 3, FileFailureText("read back", PrepNativePath(run_, output_), error));
        }
        readMain(*again);
    }
}

// The next line start at or after `from` (past the title line) where a
// statement that the expansion rewrites begins: ".LIB" (which 0), ".INC" (1)
// or "*INCLUDE" (2), in any case. One pass over the lines, however many
// statements the text holds.
std::size_t nextExpandedStatement(const std::string& text, std::size_t from, int& which)
{
    static constexpr std::string_view kKeywords[] = {".LIB", ".INC", "*INCLUDE"};
    std::size_t at = from;
    if (at == 0 || at > text.size() || text[at - 1] != '\n') {
        const std::size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos)
            return std::string::npos;
        at = lineEnd + 1;
    }
    while (at < text.size()) {
        for (int k = 0; k < 3; ++k)
            if (startsAt(text, at, kKeywords[k])) {
                which = k;
                return at;
            }
        const std::size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos)
            break;
        at = lineEnd + 1;
    }
    return std::string::npos;
}

} // namespace

bool ExpandIncludes(PrepRun& run, const std::string& text, std::string& out)
{
    IncludeTally tally;
    return ExpandIncludes(run, text, out, tally);
}

bool ExpandIncludes(PrepRun& run, const std::string& text, std::string& out, IncludeTally& tally)
{
    out.clear();
    bool changed = false;
    std::size_t pos = 0;
    for (;;) {
        int which = -1;
        const std::size_t best = nextExpandedStatement(text, pos, which);
        if (best == std::string::npos)
            break;
        out.append(text, pos, best - pos);
        std::size_t kwEnd = best;
        while (kwEnd < text.size() && !SeparatesTokens(text[kwEnd]))
            ++kwEnd;
        std::size_t nameEnd;
        std::string name = firstToken(text, kwEnd, nameEnd);
        std::string statement = text.substr(best, kwEnd - best) + " " + name;
        // A .lib statement with a second word takes that section of the file.
        std::size_t sectionEnd = nameEnd;
        const std::string section = which == 0 ? firstToken(text, nameEnd, sectionEnd) : std::string();
        if (!section.empty())
            statement += " " + section;
        std::size_t lineEnd = text.find('\n', section.empty() ? nameEnd : sectionEnd);
        pos = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        bool libExt = beginsWith(platform::asciiUpper(extensionOf(unquoted(name))), "LIB");
        switch (which) {
        case 0:
            out += "* " + statement + "\n";
            if (!section.empty())
                copyLibrarySection(run, name, section, out, tally);
            else if (libExt)
                out += "*INCLUDE " + name + "\n";
            changed = true;
            break;
        case 1:
            out += "* " + statement + "\n";
            copyIncludedFile(run, name, out, tally);
            changed = true;
            break;
        default:
            if (libExt) {
                out += statement + "\n";
            } else {
                out += "* " + statement + "\n";
                copyIncludedFile(run, name, out, tally);
                changed = true;
            }
            break;
        }
    }
    out.append(text, pos, std::string::npos);
    return changed;
}

int RunIncludePass(PrepRun& run, const std::string& inputPath, const std::string& outputPath,
                   const IncludeOptions& options, SweptNames* sweepNames)
{
    SweptNames unused;
    SweptNames& found = sweepNames ? *sweepNames : unused;
    found = {};
    ClearPassErrors(run);
    IncludePass pass(run, inputPath, outputPath, options, found);
    try {
        return pass.run();
    } catch (const PassAbort&) {
        if (PassErrorCode(run) == 0)
            SetPassErrorCode(run, 1);
        run.selected = PrepFolder::Project;
        return 1;
    }
}

} // namespace launcher
