/*
 * Makes the text of a simulation script from a template. Load reads the template, turns its
 * directive words into flags and empties the simulation and print texts, so those are set after
 * it. Build then puts the save lines in front, replaces the tokens and expands the includes. Each
 * step edits the one member `text` in place and uses up the words it replaces, so a fresh script
 * starts with Load again.
 */
#include "browser/netlist/sim_templates.h"

#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/spice_doc.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <unistd.h>

namespace browser {

namespace {

constexpr const char* kIncludeWord = "#include";
// Templates and the files they include are scripts: far smaller than this.
constexpr std::size_t kMaxScriptFileBytes = 4u << 20;

// A whole regular file, when it opens and is not too large.
bool ReadScriptFile(const std::string& nativePath, std::string& out)
{
    const platform::RegularFile file = platform::openRegularFile(nativePath);
    if (file.fd < 0)
        return false;
    // A negative size would become a huge number in the unsigned cast, so it is raised to 0 first.
    const auto size = static_cast<std::size_t>(std::max<off_t>(file.info.st_size, 0));
    bool ok = size <= kMaxScriptFileBytes;
    std::string bytes(ok ? size : 0, '\0');
    std::size_t got = 0;
    // One read may bring fewer bytes than asked for, so reading goes on until the buffer is full
    // or the file ends.
    while (ok && got < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(file.fd);
    if (!ok)
        return false;
    // A file that shrank after its size was taken ends early; this cuts off the zero bytes left
    // over.
    bytes.resize(got);
    out = std::move(bytes);
    return true;
}

std::string Trimmed(const std::string& s, const char* blanks)
{
    const std::size_t first = s.find_first_not_of(blanks);
    // With nothing but blanks, `first` is npos and substr would throw.
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The same file, however its path was written.
std::string FileIdentity(const std::string& nativePath)
{
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(nativePath, ec);
    // When the path cannot be resolved, the path as written serves, and only the same spelling
    // then counts as the same file.
    return ec ? nativePath : canonical.string();
}

// The distribution word of the Monte Carlo lines, with its line end.
const char* DistributionWord(int distribution)
{
    switch (distribution) {
    case 0: return "normal\r\n";
    case 1: return "uniform\r\n";
    case 2: return "binary\r\n";
    default: return "";
    }
}

// Tests the very start of the line, so an indented "print" does not match. The words are in lower
// case, so the caller lowers the line first.
bool BeginsShortPrintLine(const std::string& lowerLine)
{
    return lowerLine.rfind("echo", 0) == 0 || lowerLine.rfind("print", 0) == 0 || lowerLine.rfind('+', 0) == 0;
}

} // namespace

CSpiceTemplate::CSpiceTemplate(SpiceDoc* doc, std::string templateName, std::string folder)
    : document(doc), name(std::move(templateName)), scriptFolder(std::move(folder))
{
}

bool CSpiceTemplate::ReadScript()
{
    // Folder and name are joined as they stand, so the folder has to end in its separator.
    const std::string path = scriptFolder + name + ".scp";
    if (ReadScriptFile(platform::nativePathForEitherForm(path), text))
        return true;
    platform::messages().show("Failed to open " + platform::shownPath(path) + " to read the script. \r\n", "",
                              platform::mb::Ok | platform::mb::IconError);
    return false;
}

bool CSpiceTemplate::Load()
{
    if (!ReadScript())
        return false;
    // This word is only looked for and stays in the text, while the ones below are cut out as they
    // are noted.
    sweep = HasDirective("#setsweep");
    optimize = RemoveDirective("#optimize");
    tolerance = RemoveDirective("#tolerance");
    nosave = RemoveDirective("#nosave");
    vector = RemoveDirective("#vector");
    noprint = RemoveDirective("#noprint");
    simulationText.clear();
    printText.clear();
    shortPrintText.clear();
    return true;
}

bool CSpiceTemplate::HasDirective(const std::string& word) const
{
    // An empty word would be found in every text, so it is ruled out first.
    return !word.empty() && text.find(word) != std::string::npos;
}

bool CSpiceTemplate::RemoveDirective(const std::string& word)
{
    return ReplaceEveryOccurrence(text, word, std::string()) > 0;
}

void CSpiceTemplate::ReplaceToken(const std::string& word, const std::string& replacement)
{
    // An empty replacement becomes one blank, which keeps the words on either side of the token
    // apart.
    ReplaceEveryOccurrence(text, word, replacement.empty() ? std::string(" ") : replacement);
}

// Names are compared in lower case without leading blanks, so " V(Out)" and "v(out)" give one
// entry; a blank name adds none.
void CSpiceTemplate::AddSaveVector(const std::string& vector)
{
    std::string lowered = platform::asciiLower(vector);
    lowered.erase(0, std::min(lowered.find_first_not_of(" \t"), lowered.size()));
    if (!lowered.empty() && std::find(saveList.begin(), saveList.end(), lowered) == saveList.end())
        saveList.push_back(std::move(lowered));
}

// Keeps the full text as given and derives the short one in lower case: "Echo a\nplot b\nprint c"
// gives "echo a\nprint c\n".
void CSpiceTemplate::SetPrintText(const std::string& print)
{
    printText = print;
    shortPrintText.clear();
    const std::string lowered = platform::asciiLower(print);
    for (std::size_t start = 0; start < lowered.size();) {
        const std::size_t lf = lowered.find('\n', start);
        const std::size_t end = lf == std::string::npos ? lowered.size() : lf;
        const std::string line = lowered.substr(start, end - start);
        if (BeginsShortPrintLine(line))
            shortPrintText += line + "\n";
        start = end + 1;
    }
}

void CSpiceTemplate::AppendSaveLines()
{
    if (!vector)
        return;
    std::string lines;
    std::string line;
    for (const std::string& vectorName : saveList) {
        line += vectorName + " ";
        // The width is tested after a name is added, so a line may run past it by part of its last
        // name, but no name is split.
        if (line.size() > kSaveLineWidth) {
            lines += "save " + line + "\r\n";
            line.clear();
        }
    }
    if (!line.empty())
        lines += "save " + line + "\r\n";
    text.insert(0, lines);
}

void CSpiceTemplate::MakeMonteLines()
{
    monteText.clear();
    if (!document)
        return;
    monteText = "set maxlots = " + std::to_string(document->monteLots) +
                "\r\nset maxcases = " + std::to_string(document->monteCases) +
                "\r\nset distribution = " + DistributionWord(document->monteDistribution) +
                "set seed = " + std::to_string(document->monteSeed) + "\r\n";
}

void CSpiceTemplate::MakeSweepLine()
{
    sweepLine.clear();
    if (!document)
        return;
    // The document keeps the first (outer) loop at 4..7 and the second
    // (inner) at 0..3, each as start, stop, step, name.
    const auto& v = document->runVars;
    // The outer loop goes first, each loop with its name ahead of its values: 0..3 = 0, 5, 1, V1
    // and 4..7 = 0, 10, 2, V2 give ".sweep V2 0 10 2 V1 0 5 1".
    sweepLine = ".sweep " + v[7] + " " + v[4] + " " + v[5] + " " + v[6] + " " + v[3] + " " + v[0] + " " + v[1] + " " +
                v[2] + "\r\n";
}

std::string CSpiceTemplate::GetSweepLine()
{
    MakeSweepLine();
    return sweepLine;
}

// One expansion of the includes: the files being expanded (each by its
// identity) and what the limits count.
struct CSpiceTemplate::Expansion {
    std::string folder;
    // Holds only the files open at this moment, so a file may be included twice side by side but
    // not inside itself.
    std::vector<std::string> chain;
    // Counts over the whole expansion and does not go down when a file is finished.
    std::size_t inclusions = 0;
    std::string problem; // the first "Error: ..." line put in
};

namespace {

constexpr const char* kBlanks = " \t\r\n";

// Takes the blanks around what was appended to out from start on.
void TrimAppended(std::string& out, std::size_t start)
{
    const std::size_t last = out.find_last_not_of(kBlanks);
    // When all that was appended is blank, the last non-blank lies before `start`; out is then cut
    // back to `start`, never further.
    out.resize(last == std::string::npos || last < start ? start : last + 1);
    const std::size_t first = std::min(out.find_first_not_of(kBlanks, start), out.size());
    out.erase(start, first - start);
}

} // namespace

// Puts one file, or an error text in its place, into out. The answer is false only when the whole
// expansion has to stop.
bool CSpiceTemplate::IncludeInto(const std::string& fileName, std::string& out, Expansion& expansion) const
{
    // Other names, "models/a.inc" too, are looked up under the drawing's folder, even when the
    // include stands in a file from another folder.
    const bool asGiven = fileName.find('\\') != std::string::npos || fileName.rfind('.', 0) == 0 ||
                         fileName.rfind('/', 0) == 0 || expansion.folder.empty();
    const std::string tried = asGiven ? fileName : expansion.folder + "/" + fileName;
    const std::string native = platform::nativePathForEitherForm(tried);
    const std::string identity = FileIdentity(native);
    const std::string shown = platform::shownPath(tried);
    auto fail = [&](const std::string& error) {
        if (expansion.problem.empty())
            expansion.problem = error;
        out += error;
    };
    std::string raw;
    bool goOn = true;
    // Every include line counts, one that fails too: a file may hold many.
    if (expansion.inclusions++ >= kMaxInclusions) {
        fail("Error: " + shown + " is included after " + std::to_string(kMaxInclusions) +
             " includes; the rest of the script is left out");
        goOn = false;
    } else if (std::find(expansion.chain.begin(), expansion.chain.end(), identity) != expansion.chain.end()) {
        fail("Error: " + shown + " includes itself");
    } else if (static_cast<int>(expansion.chain.size()) > kMaxIncludeDepth) {
        // A named template is itself the first in the chain, so included files may nest
        // kMaxIncludeDepth deep below it.
        fail("Error: " + shown + " is included more than " + std::to_string(kMaxIncludeDepth) + " files deep");
    } else if (fileName.empty() || !ReadScriptFile(native, raw)) {
        // This text is not recorded as a problem, so no message appears and the expansion goes on.
        out += "Error reading " + shown;
    } else if (raw.size() > kMaxExpandedBytes - std::min(out.size(), kMaxExpandedBytes)) {
        fail("Error: " + shown + " takes the script past " + std::to_string(kMaxExpandedBytes) +
             " bytes; the rest of the script is left out");
        goOn = false;
    } else {
        expansion.chain.push_back(identity);
        goOn = ExpandInto(raw, out, expansion);
        expansion.chain.pop_back();
    }
    return goOn;
}

// Copies source to out, replacing each include from its word to the line end. A false answer
// passes up through every level, and each leaves out its remaining text.
bool CSpiceTemplate::ExpandInto(std::string_view source, std::string& out, Expansion& expansion) const
{
    std::size_t pos = 0;
    for (std::size_t at = source.find(kIncludeWord); at != std::string_view::npos;
         at = source.find(kIncludeWord, pos)) {
        out.append(source, pos, at - pos);
        const std::size_t lineEnd = std::min(source.find('\n', at), source.size());
        const std::size_t nameStart = std::min(at + std::char_traits<char>::length(kIncludeWord), lineEnd);
        const std::string fileName = Trimmed(std::string(source.substr(nameStart, lineEnd - nameStart)), " \t\r");
        // The included text stands without the blanks around it, on lines
        // of its own.
        const std::size_t start = out.size();
        const bool goOn = IncludeInto(fileName, out, expansion);
        TrimAppended(out, start);
        out += "\r\n";
        if (!goOn)
            return false;
        // The include line's own "\n" is not skipped; it follows the "\r\n" just added.
        pos = lineEnd;
    }
    out.append(source, pos);
    return true;
}

void CSpiceTemplate::ExpandIncludes()
{
    Expansion expansion;
    expansion.folder = document ? document->drawingFolder() : std::string();
    // The template starts the chain, so a file that includes it again is caught.
    if (!name.empty())
        expansion.chain.push_back(FileIdentity(platform::nativePathForEitherForm(scriptFolder + name + ".scp")));
    std::string out;
    out.reserve(text.size());
    // `source` is a view of `text`, so the result is built apart and moved in only afterwards.
    ExpandInto(text, out, expansion);
    text = std::move(out);
    if (!expansion.problem.empty())
        platform::messages().show(expansion.problem, "", platform::mb::Ok | platform::mb::IconError);
}

std::string CSpiceTemplate::Build()
{
    AppendSaveLines();
    MakeMonteLines();
    ReplaceToken("#setmonte", monteText);
    ReplaceToken("#simulation", simulationText);
    ReplaceToken("#mprint", printText);
    ReplaceToken("#m1print", shortPrintText);
    // Runs last, so include lines brought in by the replacements are followed too; tokens inside
    // an included file stay as they are.
    ExpandIncludes();
    return text;
}

} // namespace browser
