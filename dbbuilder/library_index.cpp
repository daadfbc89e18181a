/*
 * Compiles the model libraries named in a list into one text index, whose lines give a part's
 * kind, name, library path and symbol path. The lists are read first, then each library is cut
 * into chunks that become items, the items' names are checked against those of earlier libraries,
 * and their symbols are looked up. The index grows in memory across the libraries and is written
 * once at the end, so an interrupted build writes none. Duplicate names and unresolved symbols are
 * reported while the build goes on; an overlong name or a missing generic symbol library ends it.
 */
#include "dbbuilder/library_index.h"

#include "platform/byte_stream.h"
#include "platform/compound_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "symbols/box_symbol.h"
#include "symbols/qe_ole_storage.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace dbbuilder {

namespace {

// Names are cut to this length before the duplicate check, so two names that agree in their first
// 17 characters count as the same.
constexpr std::size_t kMaxItemName = 17;
constexpr std::size_t kMaxCodeModelSymbol = 12;
constexpr const char* kDefaultLibraryPrefix = "..\\PR";
constexpr const char* kDefaultSymbolPrefix = "..\\DV";

bool IsSeparator(char c) noexcept
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '(' || c == ')' || c == ',' || c == '=';
}

// The word at `pos` after skipping separators, at most `limit` characters;
// pos moves past the whole word.
std::string WordAt(std::string_view text, std::size_t& pos, std::size_t limit)
{
    while (pos < text.size() && IsSeparator(text[pos]))
        ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !IsSeparator(text[pos]))
        ++pos;
    // Only the returned text is cut. The position passes the whole word, so the next call reads
    // the word after it and not the rest of a long name.
    return std::string(text.substr(start, std::min(pos - start, limit)));
}

std::string_view LineAt(std::string_view text, std::size_t at)
{
    const std::size_t end = text.find_first_of("\r\n", at);
    // The offset must not exceed the size of the text, or substr throws; an offset equal to the
    // size gives an empty line.
    return text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
}

bool ContainsNoCase(std::string_view text, std::string_view what)
{
    // Adding on the left avoids a subtraction that would wrap round when the sought text is the
    // longer one.
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i)
        if (StartsWithNoCase(text.substr(i), what))
            return true;
    return false;
}

// Where the keys of a chunk stand (npos when missing).
struct ChunkKeys {
    // Offsets into the chunk at which the keywords themselves begin, so users add the keyword's
    // length to reach what follows.
    std::size_t model, instance, subckt, name, sym;
};

ChunkKeys FindKeys(std::string_view chunk, korvalen::PatternSearch& search)
{
    return {FindAtLineStart(chunk, ".model", search), FindAtLineStart(chunk, ".instance", search),
            FindAtLineStart(chunk, ".subckt", search), FindAtLineStart(chunk, "*name", search),
            FindAtLineStart(chunk, "*SYM", search)};
}

constexpr std::size_t npos = std::string_view::npos;

// The symbol text, bounded to the item's field; a longer one is reported.
std::string BoundedSymbol(std::string symbol, const std::string& name, BuildReport& report)
{
    if (symbol.size() > kMaxSymbolText) {
        // Reported before the cut, so the message shows the symbol in full.
        report.Status("-- Warning: Symbol of " + name + " longer than " + std::to_string(kMaxSymbolText) +
                      " characters: " + symbol);
        symbol.resize(kMaxSymbolText);
    }
    return symbol;
}

void AddCodeModelItem(std::string_view chunk, const ChunkKeys& keys, std::vector<IndexItem>& items, BuildReport& report)
{
    const std::string_view nameLine = LineAt(chunk, keys.name);
    const std::size_t first = nameLine.find(';');
    const std::size_t second = first == npos ? npos : nameLine.find(';', first + 1);
    // With no second semicolon the length wraps to a huge number and substr stops at the end of
    // the line. "*NAME x; A; y" gives " A", and the loop below drops the blank.
    std::string_view kindField = first == npos ? std::string_view() : nameLine.substr(first + 1, second - first - 1);
    while (!kindField.empty() && kindField.front() == ' ')
        kindField.remove_prefix(1);
    if (kindField.empty() || (kindField.front() != 'A' && kindField.front() != 'a')) {
        report.Status("   Invalid code model *NAME statement.");
        return;
    }
    IndexItem item;
    // 6 is the length of ".model"; WordAt skips the blanks after it.
    std::size_t pos = keys.model + 6;
    item.name = WordAt(chunk, pos, kMaxItemName);
    item.kind = 'A';
    item.subKind = '4';
    // 4 is the length of "*SYM". An "=" after it counts as a separator, so WordAt steps over it.
    std::size_t symPos = keys.sym + 4;
    const std::string symbol = WordAt(chunk, symPos, kMaxCodeModelSymbol);
    // An item without a symbol name keeps an empty symbol and later gets the default symbol path.
    if (!symbol.empty())
        item.symbol = symbol + ".SYM";
    items.push_back(std::move(item));
}

void AddModelItem(std::string_view chunk, std::size_t keyword, std::size_t keywordLength,
                  korvalen::PatternSearch& search, std::vector<IndexItem>& items, BuildReport& report)
{
    // A model without source information is left out of the index without a message.
    if (FindAtLineStart(chunk, "*SRC=", search) == npos)
        return;
    IndexItem item;
    std::size_t pos = keyword + keywordLength;
    item.name = WordAt(chunk, pos, kMaxItemName);
    // The type is not cut, and the position is then behind it, where the search for "Zener" below
    // begins.
    const std::string type = WordAt(chunk, pos, std::string::npos);
    // An unknown type drops the part; the item has not been added yet.
    if (!KindOfModelType(type, item.kind, item.subKind))
        return;
    const std::size_t sym = FindAtLineStart(chunk, "*SYM=", search);
    if (sym != npos) {
        const std::string_view value = LineAt(chunk, sym + 5);
        if (StartsWithNoCase(value, "LIB")) {
            // "LIB3" picks sub kind '3' and leaves the symbol empty, so the part gets the default
            // symbol path. A bare "LIB" keeps the sub kind found from the type.
            if (value.size() > 3)
                item.subKind = value[3];
        } else {
            std::string symbol(value);
            // The value is the whole rest of the line. ".SYM" is added unless the text already
            // holds the extension in all lower or all upper case.
            if (symbol.find(".sym") == std::string::npos && symbol.find(".SYM") == std::string::npos)
                symbol += ".SYM";
            item.symbol = BoundedSymbol(std::move(symbol), item.name, report);
        }
    } else if (item.kind == 'D' && (ContainsNoCase(chunk.substr(pos), "Zener") ||
                                    (!item.name.empty() && (item.name[0] == 'Z' || item.name[0] == 'z')))) {
        // Reached only without a "*SYM=" line: a diode whose text after the type mentions Zener,
        // or whose name begins with Z, becomes "D2" instead of the sub kind taken from its type.
        item.subKind = '2';
    }
    items.push_back(std::move(item));
}

void AddSubcircuitItem(std::string_view chunk, std::size_t subckt, korvalen::PatternSearch& search,
                       std::vector<IndexItem>& items, BuildReport& report)
{
    // Only the lines ahead of ".SUBCKT" describe the subcircuit. A "*SRC=" or "*SYM=" in its body
    // belongs to something inside it and is not looked at.
    const std::string_view before = chunk.substr(0, subckt);
    if (FindAtLineStart(before, "*SRC=", search) == npos)
        return;
    IndexItem item;
    std::size_t pos = subckt + 7;
    item.name = WordAt(chunk, pos, kMaxItemName);
    item.kind = 'X';
    item.subKind = '0';
    const std::size_t sym = FindAtLineStart(before, "*SYM=", search);
    if (sym != npos) {
        std::size_t symPos = sym + 5;
        std::size_t end = symPos;
        while (end < before.size() && !IsSeparator(before[end]))
            ++end;
        std::string symbol(before.substr(symPos, end - symPos));
        // A symbol of 28 characters grows to 32 with the extension; a longer one is kept as
        // written and goes on to the length check.
        if (symbol.size() <= 28 && !EndsWithNoCase(symbol, ".SYM"))
            symbol += ".SYM";
        item.symbol = BoundedSymbol(std::move(symbol), item.name, report);
    }
    items.push_back(std::move(item));
}

void CompileChunk(std::string_view chunk, korvalen::PatternSearch& search, std::vector<IndexItem>& items,
                  BuildReport& report)
{
    const ChunkKeys keys = FindKeys(chunk, search);
    // A chunk gives at most one item, and the order of the cases decides which. A code model also
    // has a ".model" line, so it must be tested first. A ".model" behind ".subckt" is part of the
    // subcircuit's body, so the subcircuit wins there. The numbers 6 and 9 are the lengths of
    // ".model" and ".instance".
    if (keys.name != npos && keys.model != npos && keys.sym != npos)
        AddCodeModelItem(chunk, keys, items, report);
    else if (keys.model != npos && (keys.subckt == npos || keys.model < keys.subckt))
        AddModelItem(chunk, keys.model, 6, search, items, report);
    else if (keys.subckt != npos)
        AddSubcircuitItem(chunk, keys.subckt, search, items, report);
    else if (keys.instance != npos)
        AddModelItem(chunk, keys.instance, 9, search, items, report);
}

// A stored path of a symbol library, resolved against the program folder.
std::string ResolveStored(const std::string& path, const std::string& programFolder)
{
    // A path with a drive letter is complete, one beginning with a dot is resolved from the
    // program folder, and any other is put below that folder.
    if (path.size() >= 2 && path[1] == ':')
        return path;
    if (!path.empty() && path[0] == '.')
        return ResolveFolderToken(path, programFolder);
    return ResolveFolderToken(".", programFolder) + "\\" + path;
}

// The lines of "sym.@@@" in use: upper case, the prefix taken off; lines
// with a blank are reported and left out.
std::vector<std::string> SymbolLines(std::string_view text, const std::string& prefix, BuildReport& report)
{
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::string_view raw = LineAt(text, pos);
        pos += raw.size();
        // Skips a whole run of line ends, so an empty line can turn up only at the very start of
        // the text.
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        if (raw.empty())
            continue;
        std::string line = platform::asciiUpper(raw);
        // Index lines separate their columns by blanks, so a path holding one could not be read
        // back as one column.
        if (line.find(' ') != std::string::npos) {
            report.Status("** Skipping invalid path: '" + line + "'");
            continue;
        }
        // With the prefix "..\DV" the line "..\DV\ANALOG.SYM" becomes "\ANALOG.SYM", and the line
        // "..\DV" itself becomes empty. The empty line is kept and stands for the prefix folder.
        if (!prefix.empty() && line.rfind(prefix, 0) == 0)
            line = line.substr(prefix.size());
        lines.push_back(std::move(line));
    }
    return lines;
}

// A symbol list line shortened at its first ".SYM".
std::string LineWithoutSym(const std::string& line)
{
    const std::size_t sym = line.find(".SYM");
    return sym == std::string::npos ? line : line.substr(0, sym);
}

// The symbol path of an index line for a symbol found through a list line.
std::string FoundSymbolPath(const std::string& line, const std::string& symbol)
{
    // For the symbol NPN.SYM, the line "\ANALOG.SYM" gives "\ANALOG\NPN.SYM", an empty line gives
    // "\NPN.SYM", and "D:\SYMS" gives "D:\SYMS\NPN.SYM". A leading ":" is replaced by a backslash.
    const std::string shortened = LineWithoutSym(line);
    if (shortened.empty())
        return "\\" + symbol;
    if (shortened[0] != '\\' && shortened[0] != ':')
        return shortened + "\\" + symbol;
    return "\\" + shortened.substr(1) + "\\" + symbol;
}

std::string WithoutSymExtension(const std::string& symbol)
{
    return EndsWithNoCase(symbol, ".SYM") ? symbol.substr(0, symbol.size() - 4) : symbol;
}

// The build's state across libraries.
class IndexBuild {
public:
    IndexBuild(const BuildFolders& folders, BuildReport& report, const IndexOptions& options)
        : folders_(folders), report_(report), options_(options)
    {
    }

    bool ReadLists();
    void Run(BuildProgress& progress);
    IndexResult Finish(BuildProgress& progress);

private:
    // A duplicate costs one item its line; either length answer ends the build.
    enum class NameCheck { New, Duplicate, LongName, LongLibrary };
    NameCheck CheckDuplicateName(const std::string& name, const std::string& library);
    // The library column of the lines of a library file.
    std::string LibraryPath(const LibraryFile& file) const;
    // One line of the index, in the library file being compiled.
    void WriteLine(const IndexItem& item, std::string_view symbolPath);
    void ResolveSymbols(std::vector<IndexItem>& items, const std::string& line);
    bool DetermineDefaultPath(const std::string& line);
    bool CompileOne(const LibraryFile& file);

    // The library that first used a name, and whether it has already been named in a duplicate
    // warning.
    struct NameNode {
        std::string library;
        bool reported = false;
    };

    // The folders and options are held by reference, so they must outlive the build object, as the
    // arguments of BuildLibraryIndex do.
    const BuildFolders& folders_;
    BuildReport& report_;
    const IndexOptions& options_;
    std::unique_ptr<LibraryList> list_;
    std::string libraryPrefix_, symbolPrefix_;
    std::vector<std::string> symbolLines_;
    // Looked up by name only: a hash table keeps a library of millions of
    // names linear.
    std::unordered_map<std::string, NameNode> names_;
    std::string libraryPath_; // of the library file being compiled
    // Empty until the generic symbol library has been found. CompileOne and Finish read the empty
    // state as not found.
    std::string defaultSymbolPath_;
    bool defaultDetermined_ = false;
    // Also set when the generic symbol library is missing. Either way Finish treats the build as
    // interrupted and writes no index.
    bool lengthError_ = false;
    bool stopped_ = false;
    // Tells the caller that something went wrong, which need not have stopped the build.
    bool errorBit_ = false;
    int unresolved_ = 0;
    std::string index_;
};

bool IndexBuild::ReadLists()
{
    std::string libText, symText;
    if (!ReadBuilderFile(folders_, kLibraryListName, libText)) {
        report_.Both(std::string("** Can't open library response file: ") + kLibraryListName);
        return false;
    }
    if (options_.lookupSymbols && !ReadBuilderFile(folders_, kSymbolListName, symText)) {
        report_.Both(std::string("** Can't open symbol response file: ") + kSymbolListName);
        return false;
    }
    if (!ReadPathPrefix(libText, libraryPrefix_)) {
        report_.Both(std::string("** Invalid file format: ") + kLibraryListName);
        return false;
    }
    if (options_.lookupSymbols) {
        if (!ReadPathPrefix(symText, symbolPrefix_)) {
            report_.Both(std::string("** Invalid file format: ") + kSymbolListName);
            return false;
        }
        symbolLines_ = SymbolLines(symText, symbolPrefix_, report_);
    } else {
        symbolPrefix_ = kDefaultSymbolPrefix;
    }
    // Moves the list text away, so the prefix has to be read from it before this.
    list_ = std::make_unique<LibraryList>(std::move(libText), folders_.program);
    return true;
}

IndexBuild::NameCheck IndexBuild::CheckDuplicateName(const std::string& name, const std::string& library)
{
    // The lengths are checked before the name is entered, so a refused name does not get into the
    // table.
    if (name.size() > kMaxIndexName)
        return NameCheck::LongName;
    if (library.size() > kMaxIndexLibraryName)
        return NameCheck::LongLibrary;
    // An existing entry is left as it is, so the table keeps the library that used the name first.
    const auto [it, inserted] = names_.try_emplace(name, NameNode{library, false});
    if (inserted)
        return NameCheck::New;
    const std::string warning = "-- Warning: Duplicate .MODEL or .SUBCKT name " + name + " in ";
    // With a name in libraries A, B and C, the second use warns of A and B, the third of C alone.
    if (!it->second.reported) {
        report_.Both(warning + it->second.library);
        it->second.reported = true;
    }
    report_.Both(warning + library);
    return NameCheck::Duplicate;
}

std::string IndexBuild::LibraryPath(const LibraryFile& file) const
{
    // A native absolute folder is written in stored form, as readers take it.
    std::string folder =
        StartsWithNoCase(file.folderToken, "/") ? platform::toStoredPath(file.folderToken) : file.folderToken;
    // With the prefix "..\PR", the folder "..\PR\BJT" and the file NPN.LIB give "\BJT\NPN.LIB".
    // Run has already put the default in place of an empty prefix, so the default is taken off in
    // the same way.
    if (!libraryPrefix_.empty() && StartsWithNoCase(folder, libraryPrefix_))
        folder = folder.substr(libraryPrefix_.size());
    return folder + "\\" + file.name;
}

void IndexBuild::WriteLine(const IndexItem& item, std::string_view symbolPath)
{
    // A part with its own symbol is written with sub kind '0', so "M2" becomes "M0"; code models
    // keep theirs. The sub kind found from the type counts only when the default symbol is used.
    const char subKind = !item.symbol.empty() && item.kind != 'A' ? '0' : item.subKind;
    index_ += item.kind;
    index_ += subKind;
    index_ += ' ';
    index_ += item.name;
    index_ += ' ';
    index_ += libraryPath_;
    index_ += ' ';
    index_ += symbolPath;
    index_ += "\r\n";
}

bool IndexBuild::DetermineDefaultPath(const std::string& line)
{
    // Set before the probe, so a missing file is looked for once and not again for each symbol
    // line.
    defaultDetermined_ = true;
    if (!options_.lookupSymbols) {
        defaultSymbolPath_ = "generic";
        return true;
    }
    std::string probe;
    // Only whether the file can be read matters here; its content is not used.
    if (!ReadBuilderFile({folders_.program, folders_.program, {}}, "SYMLIB.SYM", probe))
        return false;
    const std::string shortened = LineWithoutSym(line);
    // Built from the symbol line of the first call: "\DEVICE.SYM" gives "\DEVICE\SYMBOL.LIB".
    defaultSymbolPath_ = shortened.empty() ? std::string("\\SYMBOL.LIB") : shortened + "\\SYMBOL.LIB";
    return true;
}

void IndexBuild::ResolveSymbols(std::vector<IndexItem>& items, const std::string& line)
{
    if (!defaultDetermined_)
        DetermineDefaultPath(line);
    bool open = false;
    if (options_.lookupSymbols) {
        // A line that begins with a backslash, or is empty, had the prefix taken off and gets it
        // back here: "\ANALOG.SYM" becomes "..\DV\ANALOG.SYM". Other lines are used as they stand.
        std::string path = !line.empty() && line[0] != '\\' ? line : symbolPrefix_ + line;
        if (path.find(".SYM") == std::string::npos)
            path += ".SYM";
        open =
            options_.probe.open && options_.probe.open(platform::nativePathFor(ResolveStored(path, folders_.program)));
    }
    for (IndexItem& item : items) {
        // Skips items already written for an earlier symbol line, so the first library that holds
        // a symbol wins, and duplicates, whose kind was set to 0.
        if (item.written || item.kind == 0)
            continue;
        if (!item.symbol.empty()) {
            if (!options_.lookupSymbols) {
                WriteLine(item, WithoutSymExtension(item.symbol));
                // The probe is asked in upper case and without the extension, while the index line
                // keeps the symbol as the library spells it.
                item.written = true;
            } else if (open && options_.probe.holds(platform::asciiUpper(WithoutSymExtension(item.symbol)))) {
                WriteLine(item, FoundSymbolPath(line, item.symbol));
                item.written = true;
            }
        } else if (!defaultSymbolPath_.empty()) {
            // Without a lookup the two kind characters stand in place of the path, for instance
            // "Q0".
            WriteLine(item, options_.lookupSymbols ? defaultSymbolPath_ : std::string{item.kind, item.subKind});
            item.written = true;
        }
    }
    // The symbol library is open for this one pass over the items; the next line opens another.
    if (open && options_.probe.close)
        options_.probe.close();
}

// Compiles one library; false when the build must stop compiling.
bool IndexBuild::CompileOne(const LibraryFile& file)
{
    std::string text;
    if (!ReadWholeText(list_->NativePath(file), text)) {
        report_.Status("Cannot open file: " + platform::shownPath(file.folderToken + "\\" + file.name));
        // An unreadable library is reported and skipped, and the build goes on with the next one.
        return true;
    }
    report_.Status("Compiling " + file.name);
    std::vector<IndexItem> items = CompileLibraryText(text, report_);
    // All names are checked before a line is written for this library, so an overlong name stops
    // the build without leaving some of its lines in the index text.
    for (IndexItem& item : items) {
        switch (CheckDuplicateName(item.name, file.name)) {
        case NameCheck::New: break;
        case NameCheck::Duplicate:
            // Kind 0 keeps the item from being written and from being counted as unresolved.
            item.kind = 0;
            errorBit_ = true;
            break;
        case NameCheck::LongName:
            report_.Both("Error: Part name \"" + item.name + "\" excedes maximum length");
            report_.Both("of " + std::to_string(kMaxIndexName) + " characters.");
            errorBit_ = lengthError_ = true;
            return false;
        case NameCheck::LongLibrary:
            report_.Both("Error: Library name \"" + file.name + "\" excedes maximum length");
            report_.Both("of " + std::to_string(kMaxIndexLibraryName) + " characters.");
            errorBit_ = lengthError_ = true;
            return false;
        }
    }
    // Must be set before the symbols are resolved, because WriteLine puts it into the lines.
    libraryPath_ = LibraryPath(file);
    if (options_.lookupSymbols) {
        // Each symbol library gets one pass over all items, so it is opened once for each model
        // library and not once for each part. With no symbol lines there is no pass, the default
        // path stays empty, and the build stops below.
        for (const std::string& line : symbolLines_)
            ResolveSymbols(items, line);
    } else {
        ResolveSymbols(items, std::string());
    }
    if (defaultSymbolPath_.empty()) {
        // Without the generic symbol library no index is worth writing.
        report_.Both("Error: Unable to locate the file SYMLIB.SYM.");
        errorBit_ = lengthError_ = true;
        return false;
    }
    // What is still unwritten here named a symbol that no list line led to. Only subcircuits and
    // code models are reported and counted.
    for (const IndexItem& item : items)
        if (!item.written && (item.kind == 'X' || item.kind == 'A')) {
            report_.Both("** Unresolved symbol " + item.name + " in " + file.name);
            ++unresolved_;
        }
    return true;
}

void IndexBuild::Run(BuildProgress& progress)
{
    const std::size_t count = list_->Count(report_);
    if (progress.SetStage(1, 0, static_cast<long>(count), 1.0)) {
        stopped_ = true;
        return;
    }
    // The index begins with the two prefixes that were taken off the paths, one to a line, so that
    // its readers can put them back.
    index_ = (libraryPrefix_.empty() ? kDefaultLibraryPrefix : libraryPrefix_) + "\r\n" +
             (symbolPrefix_.empty() ? kDefaultSymbolPrefix : symbolPrefix_) + "\r\n";
    // Done after the header and before the first library, because LibraryPath takes this prefix
    // off the folders.
    if (libraryPrefix_.empty())
        libraryPrefix_ = kDefaultLibraryPrefix;
    long done = 0;
    for (LibraryFile file; list_->Next(file, report_);) {
        // CompileOne has already set the flags that make Finish treat the build as interrupted.
        if (!CompileOne(file))
            return;
        // Progress is reported, and a wish to stop noticed, after libraries 4, 8, 12 and so on.
        if (++done % 4 == 0 && progress.SetPosition(1, done)) {
            stopped_ = true;
            return;
        }
    }
    progress.CompleteStage(1);
}

IndexResult IndexBuild::Finish(BuildProgress& progress)
{
    // The summary needs a default path, which is missing when no library was compiled or the
    // generic symbol library was not found.
    if (!defaultSymbolPath_.empty()) {
        if (unresolved_ > 0) {
            report_.Both("** " + std::to_string(unresolved_) + " Unresolved Symbols");
            errorBit_ = true;
        } else {
            report_.Both("No Unresolved Symbols");
        }
    }
    // Unresolved symbols are not among these conditions: the index is still written, without the
    // parts concerned.
    const bool interrupted = stopped_ || lengthError_ || progress.StopRequested();
    if (!interrupted && !WriteBuilderFile(folders_, kIndexName, index_)) {
        report_.Both(std::string("** Can't open index file: ") + kIndexName);
        errorBit_ = true;
    }
    if (unresolved_ == 0) {
        const std::string last = interrupted ? "--- Index Interrupted ---" : "--- Index Complete ---";
        if (stopped_ || progress.StopRequested()) {
            report_.Both(last);
        } else {
            report_.Status(last);
            report_.Status(" ");
            report_.Log(last);
            report_.Log("");
        }
    }
    report_.CloseLog();
    IndexResult result{interrupted ? 1 : 0, errorBit_, list_->invalidNames()};
    // Takes the place of the code 0 or 1 set above, so an interrupted build with unresolved
    // symbols also answers with this code.
    if (unresolved_ > 0)
        result.code = kUnresolvedSymbols;
    return result;
}

} // namespace

bool KindOfModelType(std::string_view type, char& kind, char& subKind)
{
    static constexpr struct {
        std::string_view prefix;
        char kind;
        char subKind;
    } kKinds[] = {{"LTRA", 'O', '4'}, {"CSW", 'W', '4'}, {"NJF", 'J', '0'}, {"NMF", 'Z', '4'},
                  {"NMO", 'M', '0'},  {"NPN", 'Q', '0'}, {"PJF", 'J', '2'}, {"PMF", 'Z', '5'},
                  {"PMO", 'M', '2'},  {"PNP", 'Q', '2'}, {"URC", 'U', '0'}, {"SW", 'S', '0'}};
    // The table comes before the single letters, so "CSW" gives 'W' and "LTRA" gives 'O' and
    // neither falls to 'C' or 'L'. The comparison covers the beginning of the type only: "NMOS"
    // matches "NMO".
    for (const auto& k : kKinds)
        if (StartsWithNoCase(type, k.prefix)) {
            kind = k.kind;
            subKind = k.subKind;
            return true;
        }
    // Tested before the first character is read. When the answer is false, the two outputs are
    // left as they were.
    if (type.empty())
        return false;
    const char letter = platform::asciiUpper(type[0]);
    if (letter != 'C' && letter != 'L' && letter != 'D' && letter != 'R')
        return false;
    kind = letter;
    // "D.3" gives sub kind '3'; "D", "D.0" and "RES" give '0'.
    subKind = type.size() > 2 && type[1] == '.' && type[2] >= '1' && type[2] <= '9' ? type[2] : '0';
    return true;
}

std::vector<IndexItem> CompileLibraryText(std::string_view text, BuildReport& report)
{
    std::vector<IndexItem> items;
    if (text.size() <= 5)
        return items;
    korvalen::PatternSearch search;
    korvalen::PatternSearch keySearch;
    std::size_t open = StartsWithNoCase(text, kEntryDelimiter) ? 0 : FindAtLineStart(text, kEntryDelimiter, search);
    while (open != npos) {
        // The search starts one character on, since it would otherwise find the opening delimiter
        // again.
        const std::size_t close = FindAtLineStart(text, kEntryDelimiter, search, open + 1);
        // A chunk counts only between two delimiters, so text before the first or after the last
        // one is not compiled.
        if (close == npos)
            break;
        // The chunk starts inside the delimiter line, one character in. What is left of that line
        // stays at its front, and the keywords stand at the starts of later lines.
        CompileChunk(text.substr(open + 1, close - open - 1), keySearch, items, report);
        open = close;
    }
    return items;
}

bool ReadPathPrefix(std::string_view listText, std::string& prefix)
{
    bool found = false;
    for (std::size_t pos = 0; pos < listText.size();) {
        const std::string_view line = LineAt(listText, pos);
        pos += line.size();
        while (pos < listText.size() && (listText[pos] == '\r' || listText[pos] == '\n'))
            ++pos;
        if (line.empty())
            continue;
        // One line that is neither relative with a dot nor absolute makes the whole list invalid,
        // even after the prefix has been found.
        if (line[0] != '.' && !IsAbsoluteFolderToken(line))
            return false;
        if (!found) {
            prefix = std::string(line);
            // One trailing separator is dropped, so "..\PR\" gives "..\PR" and what remains of a
            // stored path begins with its backslash.
            if (!prefix.empty() && (prefix.back() == '\\' || prefix.back() == '/' || prefix.back() == ':'))
                prefix.pop_back();
            found = true;
        }
    }
    // A list without lines is valid and answers an empty prefix.
    if (!found)
        prefix.clear();
    return true;
}

SymbolLibraryProbe CompoundFileProbe()
{
    // The three functions share one storage object, which lives until the last of them is gone.
    // The open function has to succeed before the other two are of use.
    auto storage = std::make_shared<CQeOleStorage>();
    return {[storage](const std::string& native) {
                return storage->OpenExisting(native, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE);
            },
            [storage](const std::string& symbol) {
                return storage->StreamExists(symbol) || symbols::OffersGenericBox(*storage, symbol);
            },
            [storage] { storage->Close(); }};
}

IndexResult BuildLibraryIndex(const BuildFolders& folders, BuildReport& report, BuildProgress& progress,
                              const IndexOptions& options)
{
    if (!report.OpenLog(folders, false)) {
        // Goes to the status display alone, because there is no open log to write to.
        report.Status(std::string("** Error opening file ") + kLogName);
        return {kBuildStopped, true, {}};
    }
    report.Both("--- Index ---");
    IndexBuild build(folders, report, options);
    // Creates the library list that Run and Finish use, so neither may be called after a failure
    // here.
    if (!build.ReadLists()) {
        report.CloseLog();
        return {kBuildStopped, true, {}};
    }
    build.Run(progress);
    // Called after a stopped run as well, because it closes the log and makes up the result.
    return build.Finish(progress);
}

} // namespace dbbuilder
