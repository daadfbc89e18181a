/*
 * Finds parts by name in a text index and a binary database, turns index entries into symbol
 * references, and pulls headers and help references out of model library texts. A lookup tries the
 * index first and, when that fails, asks the database for an alias and searches the index again
 * under it. Both catalogue scans share two helpers, one stepping through overlapping file windows
 * and one through the matches inside a window. A PartDatabase must be opened before its reading
 * methods work, and a failed open or table load closes it again.
 */
#include "browser/parts/part_index.h"

#include "browser/parts/part_document.h"
#include "browser/parts/spice_text.h"
#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace browser {

namespace {

// Longest index line read back after a match: letters, name, two paths and
// the blanks between them.
constexpr std::size_t kMaxIndexLine = 2 + kPartNameLimit + 2 * kIndexPathLimit + 64;
// Largest model library the scans read whole.
constexpr std::size_t kMaxLibraryBytes = 64u << 20;

bool IsLineBreak(char c) noexcept
{
    return c == '\r' || c == '\n';
}
bool IsWhite(char c) noexcept
{
    // isspace is undefined for negative values, and a plain char above 127 may be negative, hence
    // the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The next white-space-delimited word of text at pos; pos moves past it.
std::string_view NextWord(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && IsWhite(text[pos]))
        ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !IsWhite(text[pos]))
        ++pos;
    // At the end of the text the word is empty, which callers read as a missing field. The result
    // is a view, so text must outlive it.
    return text.substr(start, pos - start);
}

// Reads up to `size` bytes at `offset`; the bytes read.
std::string ReadAt(std::istream& in, std::uint64_t offset, std::size_t size)
{
    std::string out(size, '\0');
    // An earlier read that ran into the end leaves the fail bit set, and seekg would then do
    // nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in)
        return {};
    in.read(out.data(), static_cast<std::streamsize>(size));
    // Near the end of the file the string shrinks to what was read, so callers detect truncated
    // records by comparing sizes.
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return out;
}

std::uint32_t ReadU32(const char* p) noexcept
{
    // Plain char may be signed and would sign-extend in the shifts. As unsigned bytes, hex 10 27
    // 00 00 gives 0x2710, or 10000, whatever the host's byte order.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8 |
           static_cast<std::uint32_t>(u[2]) << 16 | static_cast<std::uint32_t>(u[3]) << 24;
}

unsigned ReadU16(const char* p) noexcept
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<unsigned>(u[0]) | static_cast<unsigned>(u[1]) << 8;
}

// A zero-terminated name inside a fixed field.
std::string FixedName(const char* p, std::size_t size)
{
    const void* zero = std::memchr(p, '\0', size);
    return std::string(p, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - p) : size);
}

// Calls visit(offset, window, limit) for each window of [begin, end) until it
// returns true; windows overlap so that a match starting before the limit
// of one window is never cut by its end.
template <typename Visit>
bool ForEachWindow(std::istream& in, std::uint64_t begin, std::uint64_t end, Visit visit)
{
    for (std::uint64_t offset = begin; offset < end;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kCatalogWindow, end - offset));
        const std::string window = ReadAt(in, offset, want);
        // A short window means the range or the file has ended, so its whole length is searched.
        // In a full one matches may start only at 0 to 19743.
        const bool full = window.size() == kCatalogWindow;
        if (visit(offset, window, full ? window.size() - kWindowTail : window.size()))
            return true;
        if (!full)
            return false;
        // The step is 20000 - 288 = 19712, although starts up to 19743 were already visited. A
        // match new to the next window therefore stands at 32 or later, and visitors can look at
        // the characters just before it. kWindowStepBack must stay above kWindowTail for this.
        offset += window.size() - kWindowStepBack;
    }
    return false;
}

// Each 0-based position in window (before limit) where pattern matches.
template <typename Accept>
bool ForEachMatch(PatternSearch& search, std::string_view window, std::size_t limit, std::string_view pattern,
                  Accept accept)
{
    for (std::size_t from = 0; from < limit;) {
        const long at = search.Find(window.substr(from), limit - from, pattern);
        if (at < 0)
            return false;
        // Find counts from 1 within the substring it is given, so a result of 1 with from at 40 is
        // position 40.
        const std::size_t match = from + static_cast<std::size_t>(at) - 1;
        if (accept(match))
            return true;
        // A rejected match moves the search on by one character only, so overlapping occurrences
        // are tried too.
        from = match + 1;
    }
    return false;
}

// The folder prefixes of lines 1 and 2 of an index; false when missing or
// longer than a path.
bool ReadIndexPrefixes(std::istream& index, std::string& libraryFolder, std::string& symbolFolder)
{
    const std::string head = ReadAt(index, 0, 2 * kIndexPathLimit + 8);
    std::size_t pos = 0;
    const std::string_view library = NextWord(head, pos);
    const std::string_view symbol = NextWord(head, pos);
    if (library.empty() || library.size() > kIndexPathLimit || symbol.size() > kIndexPathLimit)
        return false;
    libraryFolder.assign(library);
    // A folder beginning with ? becomes an empty prefix, so symbol paths that begin with a
    // backslash then stay as written.
    symbolFolder.assign(symbol.empty() || symbol[0] == '?' ? std::string_view() : symbol);
    return true;
}

std::string Prefixed(std::string_view folder, std::string_view path)
{
    // The path's own backslash serves as the separator: "..\LIB" and "\BJT.LIB" join to
    // "..\LIB\BJT.LIB".
    return !path.empty() && path[0] == '\\' ? std::string(folder) + std::string(path) : std::string(path);
}

// A help file name that stays inside the help folder.
bool StaysInHelpFolder(std::string_view file)
{
    if (file.empty() || file[0] == '\\' || file[0] == '/' || file.find(':') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = file.find_first_of("\\/", start);
        // Only a whole component of two dots is refused, so a..b.hlp passes while sub\..\x.hlp
        // does not.
        if (file.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

} // namespace

bool ReadLibrary(const std::string& library, std::string& text)
{
    return ReadStoredFile(ExpandInstallPath(library), text, kMaxLibraryBytes);
}

void ShowFileError(const std::string& message, const std::string& path)
{
    platform::messages().show(message + "\n" + path, std::string(),
                              platform::mb::IconError | platform::mb::SystemModal);
}

void ShowFileError(const CatalogProblem& problem)
{
    ShowFileError(problem.message, problem.path);
}

// ---- part index ------------------------------------------------------------

bool ParseIndexLine(std::string_view line, std::string_view libraryFolder, std::string_view symbolFolder,
                    PartIndexEntry& entry)
{
    // Letter and sub type are taken by position, so neither may be blank. In "Q1 2N2222 \BJT.LIB
    // \SYMLIB.SYM" they are Q and 1, and the words are read from position 2.
    if (line.size() < 3 || IsWhite(line[0]) || IsWhite(line[1]))
        return false;
    std::size_t pos = 2;
    const std::string_view name = NextWord(line, pos);
    const std::string_view library = NextWord(line, pos);
    const std::string_view symbol = NextWord(line, pos);
    // The symbol path is not required: a line without one still parses and leaves symbolLibrary
    // empty. These checks come before the first assignment, so a refused line changes nothing in
    // the entry.
    if (name.empty() || library.empty() || name.size() > kPartNameLimit || library.size() > kIndexPathLimit ||
        symbol.size() > kIndexPathLimit)
        return false;
    entry.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    entry.subtype = line[1];
    entry.name.assign(name);
    entry.modelLibrary = Prefixed(libraryFolder, library);
    entry.symbolLibrary = Prefixed(symbolFolder, symbol);
    return true;
}

bool FindPartInIndexFile(std::istream& index, std::string_view name, PartIndexEntry& entry, PatternSearch& search)
{
    std::string libraryFolder, symbolFolder;
    const std::string pattern = " " + std::string(name);
    // A name of blanks alone would match gaps between fields, so it is refused, as is a pattern
    // too long for the search.
    if (name.find_first_not_of(' ') == std::string_view::npos || pattern.size() > PatternSearch::kMaxPatternLength ||
        !ReadIndexPrefixes(index, libraryFolder, symbolFolder))
        return false;
    // Reading the prefixes of a small index reaches its end and sets the fail bit, so the state is
    // cleared before measuring. A failed tellg gives -1, which becomes size 0 and no match.
    index.clear();
    index.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(index.tellg(), 0));
    return ForEachWindow(index, 0, size, [&](std::uint64_t offset, std::string_view window, std::size_t limit) {
        return ForEachMatch(search, window, limit, pattern, [&](std::size_t blank) {
            // The entry's line begins with the type letter and sub type, and
            // lines 1 and 2 hold the folders, so a line break comes before.
            if (blank < 2 || offset + blank < 3)
                return false;
            // The matched blank is the one after the two type characters, so the line starts two
            // positions earlier. A match on a later field of a line fails the line-break test
            // below.
            const std::uint64_t lineStart = offset + blank - 2;
            // With the blank at position 2 of the window, the character before the line lies
            // outside it and is read from the file.
            const std::string before = blank >= 3 ? std::string(1, window[blank - 3]) : ReadAt(index, lineStart - 1, 1);
            if (before.empty() || !IsLineBreak(before[0]))
                return false;
            std::string line = ReadAt(index, lineStart, kMaxIndexLine);
            // The read runs on into following lines, so the text is cut at the first break.
            // Without one, find_first_of gives npos and min keeps the full length.
            line.resize(std::min(line.size(), line.find_first_of("\r\n")));
            return ParseIndexLine(line, libraryFolder, symbolFolder, entry);
        });
    });
}

// ---- part database ---------------------------------------------------------

PartDatabase::PartDatabase() = default;
// Defined here because the header only forward-declares the stream type through iosfwd, and
// unique_ptr needs the complete type to delete it.
PartDatabase::~PartDatabase() = default;

// Reports shownPath_, so that must be set first. Dropping the file makes IsOpen false, and the
// readers refuse until the next successful Open or Attach.
bool PartDatabase::Fail(const char* message)
{
    problem_ = {message, shownPath_};
    file_.reset();
    categories_.clear();
    return false;
}

bool PartDatabase::Open(const std::string& nativePath, const std::string& shownPath, bool report)
{
    auto file = std::make_unique<std::ifstream>(nativePath, std::ios::binary);
    if (!*file) {
        shownPath_ = shownPath;
        Fail(kErrorOpeningFile);
        if (report)
            ShowFileError(problem_);
        return false;
    }
    return Attach(std::move(file), shownPath, report);
}

// Replaces whatever was open before, along with its categories and problem. The stream must not be
// null, since it is read at once.
bool PartDatabase::Attach(std::unique_ptr<std::istream> file, const std::string& shownPath, bool report)
{
    shownPath_ = shownPath;
    problem_ = {};
    categories_.clear();
    file_ = std::move(file);
    const std::string head = ReadAt(*file_, 0, kDatabaseHeadSize);
    file_->clear();
    file_->seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(file_->tellg(), 0));
    // The size test comes first because the others index into head. The table may start exactly at
    // the file's end, which LoadCategoryTable reads as a table without groups; an offset below 11
    // would point into the head itself.
    if (head.size() < kDatabaseHeadSize || std::string_view(head).substr(4) != kPartDatabaseMagic ||
        ReadU32(head.data()) < kDatabaseHeadSize || ReadU32(head.data()) > size) {
        Fail(kInvalidFile);
        if (report)
            ShowFileError(problem_);
        return false;
    }
    tableOffset_ = ReadU32(head.data());
    return true;
}

int PartDatabase::RefuseTable()
{
    Fail(kInvalidFile);
    return -1;
}

// Walks the table from tableOffset_, moving over one group record and then its sub-groups. Calling
// it again rebuilds the list from the file, while a refused table closes the database.
int PartDatabase::LoadCategoryTable()
{
    categories_.clear();
    if (!file_)
        return -1;
    std::uint64_t at = tableOffset_;
    for (;;) {
        // The table ends with the file, or at a group record of no records.
        const std::string group = ReadAt(*file_, at, kGroupRecordSize);
        if (group.empty())
            break;
        if (group.size() < kGroupRecordSize)
            return RefuseTable();
        at += kGroupRecordSize;
        const unsigned records = ReadU16(group.data() + 20);
        if (records == 0)
            break;
        const unsigned subCount = ReadU16(group.data() + 22);
        // Checked before the sub-groups are read, so one group asks for at most 1024 * 36 = 36864
        // bytes. The end marker is handled above, so it may still follow 255 groups.
        if (categories_.size() == kMaxCategoryGroups || subCount > kMaxSubGroups)
            return RefuseTable();
        CategoryGroup g;
        g.name = FixedName(group.data(), kGroupNameSize);
        g.firstRecord = ReadU32(group.data() + 16);
        g.recordCount = static_cast<int>(records);
        const std::size_t bytes = std::size_t{subCount} * kSubGroupRecordSize;
        const std::string subs = ReadAt(*file_, at, bytes);
        // Records lie between the head and the table, so a first offset outside 11 to tableOffset_
        // marks the table as damaged.
        if (subs.size() < bytes || g.firstRecord < kDatabaseHeadSize || g.firstRecord > tableOffset_)
            return RefuseTable();
        at += bytes;
        for (std::size_t i = 0; i < subCount; ++i) {
            const char* s = subs.data() + i * kSubGroupRecordSize;
            g.subGroups.push_back({FixedName(s, kSubGroupNameSize), ReadU32(s + kSubGroupNameSize)});
        }
        categories_.push_back(std::move(g));
    }
    // Lengths need the next group's offset, so they are filled in once the list is complete. With
    // first records at 11 and 500 and the table at 900 they are 489 and 400. A next group that
    // starts earlier gives 0 instead of wrapping around.
    for (std::size_t i = 0; i < categories_.size(); ++i) {
        const std::uint32_t next = i + 1 < categories_.size() ? categories_[i + 1].firstRecord : tableOffset_;
        categories_[i].byteLength = next >= categories_[i].firstRecord ? next - categories_[i].firstRecord : 0;
    }
    return 0;
}

bool PartDatabase::ReadRange(std::uint32_t offset, std::size_t length, std::string& out)
{
    if (!file_ || offset < kDatabaseHeadSize || offset > tableOffset_)
        return false;
    // Comparing with the remaining distance avoids adding offset and length, which could overflow.
    // An offset equal to tableOffset_ succeeds with an empty string.
    out = ReadAt(*file_, offset, std::min<std::size_t>(length, tableOffset_ - offset));
    return true;
}

int PartDatabase::FindPartAlias(std::string_view name, std::string& alias, PatternSearch& search)
{
    if (!file_)
        return -1;
    std::string pattern(name);
    if (pattern.size() >= 2 && pattern.size() <= 32) {
        // The closing semicolon marks the end of the field, so "2N2222 " becomes "2N2222;" and
        // does not match 2N2222A.
        if (pattern.back() == ' ')
            pattern.back() = ';';
        else
            pattern += ';';
    }
    const bool found = ForEachWindow(
        *file_, kDatabaseHeadSize, tableOffset_, [&](std::uint64_t offset, std::string_view window, std::size_t limit) {
            return ForEachMatch(search, window, limit, pattern, [&](std::size_t at) {
                // The match has to begin a field: the first record follows the head directly, the
                // others a line break or a semicolon. At position 0 of a later window there is no
                // character before to test, but the previous window has already examined that
                // match.
                const bool recordStart = offset + at == kDatabaseHeadSize ||
                                         (at > 0 && (IsLineBreak(window[at - 1]) || window[at - 1] == ';'));
                if (!recordStart)
                    return false;
                const std::size_t from = std::min(at + pattern.size(), window.size());
                // The field ends at the next semicolon, 30 characters after the start of the
                // match, or at the window's end, whichever comes first. With "2N2222A;Q2N2222;" at
                // 0, from is 8 and stop is 15, which gives Q2N2222.
                const std::size_t stop = std::min({window.find(';', from), at + 30, window.size()});
                const std::string_view field = window.substr(from, stop > from ? stop - from : 0);
                if (field.empty())
                    return false;
                alias = std::string(field) + " ";
                return true;
            });
        });
    return found ? 1 : 0;
}

// ---- lookups ---------------------------------------------------------------

bool FindPartWithAlias(std::istream& index, PartDatabase* database, std::string_view name, PartIndexEntry& entry,
                       PatternSearch& search)
{
    if (FindPartInIndexFile(index, name, entry, search))
        return true;
    std::string alias;
    // The test is for exactly 1 because a closed database returns -1, which would count as true.
    // The alias is looked up in the index only, so aliases are not followed further.
    return database != nullptr && database->FindPartAlias(name, alias, search) == 1 &&
           FindPartInIndexFile(index, alias, entry, search);
}

std::string UserCatalogFolder()
{
    return platform::userDataFolder();
}

std::string UserLibraryFolder()
{
    return platform::userLibraryFolder();
}

CatalogPaths ChooseCatalog(const CatalogPaths& bundled, const CatalogPaths& user)
{
    return platform::chooseCatalog(bundled, user);
}

CatalogPaths InstalledCatalog()
{
    const std::string root = InstallDirectory();
    // The install directory ends with a backslash, so the file names are appended directly.
    return ChooseCatalog(
        {platform::nativePathFor(root + kPartIndexName), platform::nativePathFor(root + kPartDatabaseName)},
        platform::userCatalog());
}

bool LookupPartIndex(const CatalogPaths& catalog, const std::string& name, PartIndexEntry& entry)
{
    std::string wanted = name;
    if (wanted.empty() || wanted.back() != ' ')
        wanted += ' ';
    // An index that cannot be opened ends the lookup without a message, whereas a failed database
    // open below shows one.
    std::ifstream index(catalog.index, std::ios::binary);
    if (!index)
        return false;
    PatternSearch search;
    if (FindPartInIndexFile(index, wanted, entry, search))
        return true;
    // Only a name missing from the index needs the database.
    PartDatabase database;
    return database.Open(catalog.database, catalog.database, true) &&
           FindPartWithAlias(index, &database, wanted, entry, search);
}

bool LookupPartIndex(const std::string& name, PartIndexEntry& entry)
{
    return LookupPartIndex(InstalledCatalog(), name, entry);
}

// Cuts the stored path into drive, folder, stem and extension, then picks one of two naming
// schemes. With the root "C:\MC\", a Q entry of sub type 1 and "..\SYM\SYMLIB.SYM" give
// "C:\MC\SYM\symlib.sym\q.1". An entry without a symbol library gives an empty string.
std::string GetPartSymbolPath(const PartIndexEntry& entry, std::string_view installDir)
{
    const std::string& path = entry.symbolLibrary;
    if (path.empty())
        return {};
    const std::string drive = path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
    const std::size_t slash = path.rfind('\\');
    const std::size_t nameStart = slash == std::string::npos ? drive.size() : slash + 1;
    const std::string folder = path.substr(drive.size(), nameStart - drive.size());
    const std::string file = path.substr(nameStart);
    const std::size_t dot = file.rfind('.');
    const std::string stem = file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
    // The install directory less its final backslash: the default symbol
    // folder ("pr" below the root) less three characters.
    std::string root(installDir);
    if (!root.empty() && root.back() == '\\')
        root.pop_back();
    const bool climbs = path.rfind("..", 0) == 0;
    // Dropping the two dots turns "..\SYM\" into "\SYM\", which joins to the root now that its
    // final backslash is gone.
    const std::string relative = climbs ? folder.substr(2) : folder;
    char subtype = entry.subtype;
    std::string library, symbol;
    if ((platform::equalsNoCase(stem, "symlib") && platform::equalsNoCase(ext, ".sym")) ||
        (platform::equalsNoCase(stem, "symbol") && platform::equalsNoCase(ext, ".lib"))) {
        // Both accepted names, symlib.sym and symbol.lib, lead to symlib.sym in that folder, and
        // the symbol is named after the type letter instead of the file.
        library = (drive.empty() ? root + relative : drive + folder) + "symlib.sym";
        symbol = std::string(1, platform::asciiLower(entry.letter));
    } else {
        // Outside the generic library the folder becomes the library and the file the symbol:
        // "..\SYM\AMPS\X1.SYM" under "C:\MC" gives "C:\MC\SYM\AMPS.sym" and X1.
        std::string trimmedFolder = drive.empty() ? relative : folder;
        if (!trimmedFolder.empty() && trimmedFolder.back() == '\\')
            trimmedFolder.pop_back();
        library = (drive.empty() ? root + trimmedFolder : drive + trimmedFolder) + ".sym";
        symbol = stem;
        // For letter A the sub type drops by four here, so 5 gives the suffix .1 and 4 gives none.
        // The test relies on ParseIndexLine having made the letter upper case.
        if (entry.letter == 'A')
            subtype = static_cast<char>(subtype - 4);
    }
    if (subtype > '0')
        symbol += std::string(".") + subtype;
    return library + "\\" + symbol;
}

std::string GetPartSymbolPath(const PartIndexEntry& entry)
{
    return GetPartSymbolPath(entry, InstallDirectory());
}

std::string ShownLibrariesText(const std::string& symbolReference, const std::string& modelLibrary,
                               std::string_view installDir)
{
    // The symbol is a stream inside its library file.
    const std::size_t slash = symbolReference.rfind('\\');
    // Only the part before the last backslash is a file path, so it alone is converted. A
    // reference without a backslash is shown as given.
    const std::string symbol = slash == std::string::npos ? symbolReference
                                                          : platform::nativePathFor(symbolReference.substr(0, slash)) +
                                                                "/" + symbolReference.substr(slash + 1);
    return "SymLib:  " + symbol +
           " \r\nModLib:  " + platform::nativePathFor(platform::expandInstallRelative(modelLibrary, installDir));
}

// ---- model library scans ------------------------------------------------------

LibraryEntryHeader LocateLibraryEntryHeader(std::string_view libraryText, std::string_view name, bool bySecondField)
{
    PatternSearch search;
    LibraryEntryHeader found;
    ForEachMatch(search, libraryText, libraryText.size(), "*SRC=", [&](std::size_t at) {
        if (at > 0 && !IsLineBreak(libraryText[at - 1]))
            return false;
        const std::size_t lineEnd = std::min(libraryText.find_first_of("\r\n", at), libraryText.size());
        const std::string_view line = libraryText.substr(at, lineEnd - at);
        // Five is the length of "*SRC=". In "*SRC=2N2222;QN2222;BJT" the first field runs from 5
        // to 11 and the second from 12 to 18, and that end becomes fieldEnd.
        std::size_t start = 5;
        if (bySecondField) {
            const std::size_t semi = line.find(';');
            if (semi == std::string_view::npos)
                return false;
            start = semi + 1;
        }
        // A field without a closing semicolon runs to the end of the line, so fieldEnd then equals
        // lineLength.
        const std::size_t end = std::min(line.find(';', start), line.size());
        if (!platform::equalsNoCase(platform::trimmedView(line.substr(start, end - start)), name))
            return false;
        found = {at, line.size(), end};
        return true;
    });
    return found;
}

std::string FindLibraryEntryHeaderIn(std::string_view libraryText, std::string_view name, bool bySecondField)
{
    const LibraryEntryHeader header = LocateLibraryEntryHeader(libraryText, name, bySecondField);
    return header.at == std::string_view::npos ? std::string()
                                               : std::string(libraryText.substr(header.at, header.fieldEnd));
}

std::string FindLibraryEntryHeader(const std::string& name, const std::string& library, bool bySecondField)
{
    std::string text;
    return ReadLibrary(library, text) ? FindLibraryEntryHeaderIn(text, name, bySecondField) : std::string();
}

int GetLibraryEntryHelpIn(std::string_view libraryText, std::string_view entryText, std::string& helpFile,
                          std::string& topic)
{
    PatternSearch search;
    const long entry = search.Find(libraryText, entryText);
    if (entry < 0)
        return 0;
    // Find counts from 1, so the entry starts one position earlier. Positions below count from the
    // entry's start.
    const std::string_view body = libraryText.substr(static_cast<std::size_t>(entry) - 1);
    // The entry ends at the first "*****" line.
    std::size_t separator = std::string_view::npos;
    ForEachMatch(search, body, body.size(), "*****", [&](std::size_t at) {
        if (at == 0 || body[at - 1] != '\n')
            return false;
        separator = at;
        return true;
    });
    const long help = search.Find(body, "*help");
    // The search for *help runs through the rest of the library, so a hit past the separator
    // belongs to a later entry and is refused. An entry without a separator gives 0 as well.
    if (separator == std::string_view::npos || help < 0 || static_cast<std::size_t>(help) - 1 > separator)
        return 0;
    const std::string_view line = body.substr(static_cast<std::size_t>(help) - 1);
    const std::string_view first = line.substr(0, std::min(line.find_first_of("\r\n"), line.size()));
    std::string file, words;
    if (!ParseHelpLine(first, first.size(), file, words) || !StaysInHelpFolder(file))
        return 0;
    const std::size_t hlp = FindNoCaseFrom(file, ".hlp");
    // Everything from .hlp on is replaced, so devices.hlp becomes devices.chm. A name that begins
    // with .hlp is left as it is.
    if (hlp != std::string::npos && hlp > 0)
        file = file.substr(0, hlp) + ".chm";
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i] == ' ')
            words[i] = '_';
    // The results are built in local strings and handed over last, so helpFile and topic keep
    // their values when 0 is returned.
    helpFile = std::move(file);
    topic = std::move(words);
    return 1;
}

int GetLibraryEntryHelp(std::string& helpFile, std::string& topic, const std::string& library,
                        std::string_view entryText)
{
    std::string text;
    return ReadLibrary(library, text) ? GetLibraryEntryHelpIn(text, entryText, helpFile, topic) : 0;
}

// ---- files -----------------------------------------------------------------------

bool ReadStoredFile(const std::string& stored, std::string& text, std::size_t maxBytes)
{
    try {
        auto bytes = platform::readWholeFile(platform::nativePathFor(stored));
        // The limit is applied to the bytes already read, and text is assigned only after it, so a
        // refused file leaves text unchanged.
        if (bytes.size() > maxBytes)
            return false;
        text.assign(bytes.begin(), bytes.end());
        return true;
    } catch (const std::exception&) {
        // A standard exception from the path conversion or the read becomes a plain false, so
        // callers need no handler for it.
        return false;
    }
}

std::string InstallDirectory()
{
    return GetInstallDir();
}

} // namespace browser
