/*
 * Keeps one library as a single string and edits it by cutting out and replacing keyword lines, so
 * the rest of the text stays byte for byte as it was. Entries, parts and fields are not stored but
 * worked out from the text at each call, and a part is known by its position among the parts
 * found. Open copies the file aside before any edit, Apply changes the string, Save writes it
 * whole, and Done turns the copy into the backup or removes it.
 */
#include "dbbuilder/library_editor.h"

#include "dbbuilder/build_services.h"
#include "platform/byte_stream.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace dbbuilder {

namespace {

bool IsBlankChar(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// The end of the line that starts at `at`, after its line end.
std::size_t LineEndAfter(std::string_view text, std::size_t at)
{
    // A last line without a line feed ends at the text's size, which lets the callers' loops stop
    // there.
    const std::size_t lf = text.find('\n', at);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

// The line's text without its line end.
std::string_view LineText(std::string_view text, std::size_t begin, std::size_t end)
{
    std::string_view line = text.substr(begin, end - begin);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// The value of a keyword line: after the first "=" (for "*SRC" and "*SYM").
std::string_view ValueAfterEquals(std::string_view line)
{
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// The word after a "." keyword.
std::string WordAfterKeyword(std::string_view line, std::size_t keywordLength)
{
    std::size_t pos = line.find_first_not_of(" \t");
    // In ".MODEL D1(IS=1)" the keyword has length 6, the blank is skipped to 7, and the word ends
    // at the "(" at 9, giving "D1". Without a blank or "(" after it, the word runs to the end of
    // the line.
    pos = pos == std::string_view::npos ? line.size() : pos + keywordLength;
    while (pos < line.size() && IsBlankChar(line[pos]))
        ++pos;
    const std::size_t end = std::min(line.find_first_of(" \t(", pos), line.size());
    return std::string(line.substr(pos, end - pos));
}

// Where an inserted line goes when there is no line to follow: after the
// entry's delimiter line, or at its start.
std::size_t AfterDelimiter(std::string_view entry)
{
    // The text before the first delimiter is an entry without a delimiter line, so there the
    // insertion goes to offset 0.
    return StartsWithNoCase(entry, kEntryDelimiter) ? LineEndAfter(entry, 0) : 0;
}

// Replaces, inserts or removes one keyword line; `newLine` empty removes.
std::string PutLine(std::string_view entry, const KeywordLine& old, std::size_t insertAt, const std::string& newLine,
                    bool& changed)
{
    if (old.found()) {
        // The lines are compared without their line ends, so a line ending in a bare line feed
        // does not count as changed when its text is the same.
        if (LineText(entry, old.begin, old.end) == LineText(newLine, 0, newLine.size()) && !newLine.empty())
            return std::string(entry);
        // The flag is set but not cleared here, so two calls in a row report a change made by
        // either.
        changed = true;
        // The old span includes its line end and the new line brings its own, so no line is joined
        // or doubled.
        return std::string(entry.substr(0, old.begin)) + newLine + std::string(entry.substr(old.end));
    }
    if (newLine.empty())
        return std::string(entry);
    changed = true;
    return std::string(entry.substr(0, insertAt)) + newLine + std::string(entry.substr(insertAt));
}

std::string SaveErrorText(int error)
{
    switch (error) {
    case ENOENT: return "The file could not be located.";
    case EACCES:
    case EPERM:
    case EROFS: return "The file could not be accessed.";
    case EIO: return "There was a hardware error.";
    case ENOSPC: return "The disk is full.";
    // An empty answer means the cause has no text; the question about saving elsewhere then
    // appears without an error line.
    default: return {};
    }
}

} // namespace

std::vector<EntrySpan> LibraryEntries(std::string_view text)
{
    std::vector<EntrySpan> entries;
    std::size_t begin = 0;
    for (std::size_t at = 0; at < text.size(); at = LineEndAfter(text, at)) {
        // A delimiter at offset 0 opens the first entry instead of closing an empty one.
        // "*****\nA\n*****\nB\n" gives the spans 0 to 8 and 8 to 16.
        if (at > 0 && StartsWithNoCase(text.substr(at), kEntryDelimiter)) {
            entries.push_back({begin, at});
            begin = at;
        }
    }
    // The last entry runs to the end of the text, so there is at least one entry, for an empty
    // text the span 0 to 0.
    entries.push_back({begin, text.size()});
    return entries;
}

KeywordLine FindKeywordLine(std::string_view entry, std::string_view keyword)
{
    for (std::size_t at = 0; at < entry.size();) {
        const std::size_t end = LineEndAfter(entry, at);
        const std::string_view line = LineText(entry, at, end);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == keyword[0] &&
            StartsWithNoCase(line.substr(first + 1), keyword.substr(1))) {
            const std::size_t after = first + keyword.size();
            const char separator = keyword[0] == '*' ? '=' : ' ';
            // The separator must follow the keyword directly: ".MODELS X" and "*SRC =X" do not
            // match.
            const bool separated =
                after < line.size() && (line[after] == separator || (separator == ' ' && line[after] == '\t'));
            // A keyword with nothing but blanks after its separator is passed over, and the search
            // goes on with the next line.
            if (separated && line.find_first_not_of(" \t", after + 1) != std::string_view::npos)
                return {at, end};
        }
        at = end;
    }
    return {};
}

PartFields ReadPartFields(std::string_view entry)
{
    PartFields fields;
    if (const KeywordLine src = FindKeywordLine(entry, "*SRC"); src.found()) {
        const std::string_view value = ValueAfterEquals(LineText(entry, src.begin, src.end));
        // The order here is the order of the fields in the line and must agree with the one
        // ApplyPartFields writes.
        std::string* const targets[] = {&fields.partNumber, &fields.simulatorName, &fields.type, &fields.subType,
                                        &fields.description};
        std::size_t start = 0;
        for (std::string* target : targets) {
            // A start one past the size marks that the last field was taken. "A;B;C" has size 5:
            // the third field sets the start to 6 and the loop ends with the sub type and
            // description left empty. A start equal to the size still reads one empty field, as
            // after "A;".
            if (start > value.size())
                break;
            const std::size_t semi = value.find(';', start);
            *target = std::string(value.substr(start, (semi == std::string_view::npos ? value.size() : semi) - start));
            start = semi == std::string_view::npos ? value.size() + 1 : semi + 1;
        }
    }
    if (const KeywordLine sym = FindKeywordLine(entry, "*SYM"); sym.found())
        fields.symbol = std::string(ValueAfterEquals(LineText(entry, sym.begin, sym.end)));
    return fields;
}

std::string ApplyPartFields(std::string_view entry, const PartFields& fields, bool& changed)
{
    const std::string src = "*SRC=" + fields.partNumber + ";" + fields.simulatorName + ";" + fields.type + ";" +
                            fields.subType + ";" + fields.description;
    // Four semicolons with nothing between them mean that all five fields are empty, which removes
    // the line.
    const std::string srcLine = src == "*SRC=;;;;" ? std::string() : src + "\r\n";
    // A new line goes to the top of the entry, ahead of a ".SUBCKT" line; the index build looks
    // for the "*SRC=" of a subcircuit only before that keyword.
    std::string withSrc = PutLine(entry, FindKeywordLine(entry, "*SRC"), AfterDelimiter(entry), srcLine, changed);

    const std::string symLine = fields.symbol.empty() ? std::string() : "*SYM=" + fields.symbol + "\r\n";
    // The first PutLine may have moved everything behind it, so the lines are searched again in
    // the new text and no offset of the old entry is used.
    const KeywordLine newSrc = FindKeywordLine(withSrc, "*SRC");
    const std::size_t symAt = newSrc.found() ? newSrc.end : AfterDelimiter(withSrc);
    return PutLine(withSrc, FindKeywordLine(withSrc, "*SYM"), symAt, symLine, changed);
}

// ---- the editor ---------------------------------------------------------------

bool LibraryEditor::Open(const std::string& path)
{
    path_ = path;
    temporary_ = platform::replaceExtension(path, ".tmp");
    backup_ = platform::replaceExtension(path, ".lbk");
    modified_ = saved_ = false;
    std::error_code ignored;
    // Made before anything can be edited, so the copy holds the library as it was opened. A failed
    // copy does not keep the library from opening.
    std::filesystem::copy_file(path, temporary_, std::filesystem::copy_options::overwrite_existing, ignored);
    try {
        const std::vector<std::uint8_t> bytes = platform::readWholeFile(path);
        text_.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        text_.clear();
        return false;
    }
    return !text_.empty();
}

// The index into this result is the part number used by the other methods. The offsets hold until
// the text next changes, which is why nothing keeps them between calls.
std::vector<EntrySpan> LibraryEditor::Parts() const
{
    std::vector<EntrySpan> parts;
    for (const EntrySpan& e : LibraryEntries(text_)) {
        const std::string_view entry = std::string_view(text_).substr(e.begin, e.end - e.begin);
        if (FindKeywordLine(entry, ".MODEL").found() || FindKeywordLine(entry, ".SUBCKT").found())
            parts.push_back(e);
    }
    return parts;
}

int LibraryEditor::PartCount() const
{
    return static_cast<int>(Parts().size());
}

std::vector<ListedPart> LibraryEditor::PartsList() const
{
    std::vector<ListedPart> list;
    const std::vector<EntrySpan> parts = Parts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view entry = std::string_view(text_).substr(parts[i].begin, parts[i].end - parts[i].begin);
        const KeywordLine src = FindKeywordLine(entry, "*SRC");
        std::string name;
        if (src.found()) {
            name = ReadPartFields(entry).partNumber;
            // The part is left out of the list, but its number stays taken. If part 1 has an empty
            // part number, the list goes from 0 to 2, and 2 still fits Fields, Listing and Apply.
            if (name.empty())
                continue;
        } else {
            const KeywordLine model = FindKeywordLine(entry, ".MODEL");
            const KeywordLine subckt = FindKeywordLine(entry, ".SUBCKT");
            // Without a "*SRC=" line the name comes from whichever keyword stands first. A
            // ".MODEL" inside the body of a subcircuit follows the ".SUBCKT" and so does not name
            // the part.
            const bool modelFirst = model.found() && (!subckt.found() || model.begin < subckt.begin);
            const KeywordLine& first = modelFirst ? model : subckt;
            // 6 and 7 are the lengths of ".MODEL" and ".SUBCKT".
            name = WordAfterKeyword(LineText(entry, first.begin, first.end), modelFirst ? 6 : 7);
        }
        const std::string line =
            name + (src.found() ? "\tSRC" : "\t ----") + (FindKeywordLine(entry, "*SYM").found() ? "\tSYM" : "\t ----");
        list.push_back({name, line, static_cast<int>(i)});
    }
    return list;
}

PartFields LibraryEditor::Fields(int part) const
{
    const std::vector<EntrySpan> parts = Parts();
    if (part < 0 || static_cast<std::size_t>(part) >= parts.size())
        return {};
    const EntrySpan& e = parts[static_cast<std::size_t>(part)];
    return ReadPartFields(std::string_view(text_).substr(e.begin, e.end - e.begin));
}

std::vector<std::string> LibraryEditor::Listing(int part) const
{
    std::vector<std::string> lines;
    const std::vector<EntrySpan> parts = Parts();
    if (part < 0 || static_cast<std::size_t>(part) >= parts.size())
        return lines;
    const EntrySpan& e = parts[static_cast<std::size_t>(part)];
    const std::string_view entry = std::string_view(text_).substr(e.begin, e.end - e.begin);
    for (std::size_t at = 0; at < entry.size();) {
        const std::size_t end = LineEndAfter(entry, at);
        // A delimiter can stand only on an entry's first line, since a later one would begin
        // another entry.
        if (!(at == 0 && StartsWithNoCase(entry, kEntryDelimiter)))
            lines.emplace_back(LineText(entry, at, end));
        at = end;
    }
    return lines;
}

bool LibraryEditor::Apply(int part, const PartFields& fields)
{
    const std::vector<EntrySpan> parts = Parts();
    if (part < 0 || static_cast<std::size_t>(part) >= parts.size())
        return false;
    const EntrySpan& e = parts[static_cast<std::size_t>(part)];
    bool changed = false;
    const std::string entry =
        ApplyPartFields(std::string_view(text_).substr(e.begin, e.end - e.begin), fields, changed);
    if (changed) {
        // The spans found above are no longer valid after this assignment.
        text_ = text_.substr(0, e.begin) + entry + text_.substr(e.end);
        modified_ = true;
    }
    return changed;
}

bool LibraryEditor::Save(const std::string& otherPath)
{
    const std::string& target = otherPath.empty() ? path_ : otherPath;
    error_.clear();
    // Binary mode writes the line ends as they stand in the text. Opening also empties an existing
    // file, so a write that fails later does not leave the former content in place.
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (file == nullptr) {
        error_ = SaveErrorText(errno);
        return false;
    }
    const bool written = std::fwrite(text_.data(), 1, text_.size(), file) == text_.size();
    // Taken before fclose, which may set errno itself.
    const int writeError = errno;
    // fclose writes out what is still buffered, so a full disk may show itself only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error_ = SaveErrorText(written ? errno : writeError);
        return false;
    }
    // The path moves to the new file only after a complete write. The names of the ".tmp" copy and
    // the backup stay those set by Open, beside the library first opened.
    path_ = target;
    modified_ = false;
    saved_ = true;
    return true;
}

void LibraryEditor::Done()
{
    std::error_code ignored;
    // One successful save in the session is enough to keep the backup, even if later edits were
    // not saved.
    if (saved_) {
        std::filesystem::remove(backup_, ignored);
        std::filesystem::rename(temporary_, backup_, ignored);
    } else {
        std::filesystem::remove(temporary_, ignored);
    }
}

std::string LibraryEditor::OpenErrorText(const std::string& path)
{
    return "Catalux has encountered an error accessing\n\n    " + path +
           "\n\nPlease be sure the file is not locked or read protected.";
}

} // namespace dbbuilder
