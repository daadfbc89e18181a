/*
 * Holds a text as a table of line records, each with its text and its kind of line end, so that
 * saving can join them back into the bytes that were loaded. Loading reads a file into one buffer,
 * and the records point into it until a line is changed; MutableText then gives that line a string
 * of its own. The buffer therefore has to live as long as any record that still points into it.
 * InsertText and DeleteText change text at positions and expect these to be in range, while the
 * line operations below them check or clamp their index. The table is never left empty.
 */
#include "texteditor/line_store.h"

#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "texteditor/heap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include <unistd.h>

namespace texteditor {

namespace {

constexpr std::string_view kDelimiters = " \t\r\n+\"!$%^&-~<>?/,;'{}=()*:";

// The line end that starts at p (p < end points at a CR or LF) and its
// length in bytes.
std::pair<LineEnd, std::size_t> lineEndAt(const char* p, const char* end) noexcept
{
    // An LF is tested first, so LF CR counts as two ends, while CR LF counts as one. The bound on
    // p + 1 covers a CR that is the last byte.
    if (*p == '\n')
        return {LineEnd::Lf, 1};
    if (p + 1 < end && p[1] == '\n')
        return {LineEnd::CrLf, 2};
    return {LineEnd::Cr, 1};
}

// The first CR or LF in [p, end), or end.
const char* findLineBreak(const char* p, const char* end) noexcept
{
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n')
            return p;
    }
    return end;
}

std::string outOfMemoryMessage(std::uint64_t size)
{
    return "Not enough memory!\r\n" + std::to_string(size) + " byte block required to read file.";
}

// Reads up to size bytes of fd into buffer; the count read, or -1 (errno
// set) on a read error.
std::int64_t readAll(int fd, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // read may deliver fewer bytes than asked, so the loop goes on until the buffer is full or
        // the file ends. A call interrupted by a signal is simply repeated.
        ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

} // namespace

std::string_view LineEndText(LineEnd end) noexcept
{
    switch (end) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::None: break;
    }
    return {};
}

// Finds the breaks with the same rules as loading, so mixed ends come out uniform: "a\rb\nc" with
// CrLf gives "a\r\nb\r\nc". With None the breaks are dropped and the result is "abc".
std::string WithLineEnds(std::string_view text, LineEnd end)
{
    const std::string_view newEnd = LineEndText(end);
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* const stop = p + text.size();
    while (p < stop) {
        const char* brk = findLineBreak(p, stop);
        out.append(p, brk);
        if (brk == stop)
            break;
        out.append(newEnd);
        p = brk + lineEndAt(brk, stop).second;
    }
    return out;
}

bool CharIsDelimiter(char c) noexcept
{
    // NUL needs its own test, because a string_view made from a literal leaves out the terminating
    // NUL.
    return c == '\0' || kDelimiters.find(c) != std::string_view::npos;
}

bool CharIsOperator(char c) noexcept
{
    return c == '\0' || c == '-' || c == '+' || c == '*' || c == '/';
}

bool CharEqualNoCase(char a, char b) noexcept
{
    // The range test is independent of the locale; bytes outside A to Z are compared as they are.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

bool TextEqualNoCase(std::string_view a, std::string_view b) noexcept
{
    // The sizes must be compared first, as std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), CharEqualNoCase);
}

LineRecord::LineRecord(std::string_view text, LineEnd lineEnd) : end(lineEnd), own_(std::make_unique<std::string>(text))
{
}

// A copy gets its own string even when the other record points into a file buffer, so it stays
// valid after that buffer is gone.
LineRecord::LineRecord(const LineRecord& other)
    : end(other.end), bookmark(other.bookmark), own_(std::make_unique<std::string>(other.Text()))
{
}

LineRecord& LineRecord::operator=(const LineRecord& other)
{
    if (this != &other) {
        // The string is made before any member changes, so a failed allocation leaves this record
        // as it was.
        auto text = std::make_unique<std::string>(other.Text());
        end = other.end;
        bookmark = other.bookmark;
        own_ = std::move(text);
        shared_ = nullptr;
        sharedLength_ = 0;
    }
    return *this;
}

// Turns a record that points into the file buffer into one that owns its text; later calls return
// the same string. Whoever changes a line's text in place must go through here, since the buffer
// is shared by all the lines loaded from it.
std::string& LineRecord::MutableText()
{
    if (!own_) {
        own_ = std::make_unique<std::string>(shared_, sharedLength_);
        shared_ = nullptr;
        sharedLength_ = 0;
    }
    return *own_;
}

// Even a new store has one empty line, which lets the other methods use lines_.back() and
// LineCount() - 1 without a test.
LineStore::LineStore(LineStoreOwner* owner) : owner_(owner), lines_(1) {}

// ---- loading and saving ----------------------------------------------------

LoadResult LineStore::LoadFile(const std::string& nativePath)
{
    LoadResult result;
    platform::RegularFile file = platform::openRegularFile(nativePath);
    if (file.fd < 0) {
        result.status = LoadStatus::CannotOpen;
        result.message = file.notRegular ? "Not a file that can be read as text: " + nativePath
                                         : "Cannot open " + nativePath + ": " + std::strerror(errno);
        return result;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(file.info.st_size);
    // The size is tested before the buffer is requested, so an oversized file costs no memory.
    if (size > kMaxFileSize) {
        ::close(file.fd);
        result.status = LoadStatus::TooLarge;
        result.message = "The file " + nativePath + " is too large to edit (" + std::to_string(size) + " bytes).";
        return result;
    }
    // The buffer is one byte longer than the file, so that an empty file
    // still gets one.
    QememBlock buffer(static_cast<char*>(qemem_malloc(static_cast<std::size_t>(size) + 1)));
    if (!buffer) {
        ::close(file.fd);
        result.status = LoadStatus::OutOfMemory;
        result.message = outOfMemoryMessage(size + 1);
        return result;
    }
    const std::int64_t read = readAll(file.fd, buffer.get(), static_cast<std::size_t>(size));
    // Saved at once, because close may set errno itself.
    const int readError = errno;
    ::close(file.fd);
    if (read < 0) {
        result.status = LoadStatus::ReadFailed;
        result.message = "Cannot read " + nativePath + ": " + std::strerror(readError);
        return result;
    }
    try {
        // The count actually read is passed on, not the size from the file's status, so a file
        // that became shorter in between does not end in zero bytes.
        result.nonStandardLineEnds = AdoptFileBuffer(std::move(buffer), static_cast<std::size_t>(read));
    } catch (const std::bad_alloc&) {
        // The line table can run out of memory as well as the buffer. The store still has its
        // former lines then, since AdoptFileBuffer replaces them last.
        result.status = LoadStatus::OutOfMemory;
        result.message = outOfMemoryMessage(size + 1);
        return result;
    }
    if (result.nonStandardLineEnds)
        result.message = kLineEndWarning;
    return result;
}

bool LineStore::LoadBytes(std::string_view bytes)
{
    QememBlock buffer(static_cast<char*>(qemem_malloc(bytes.size() + 1)));
    if (!buffer)
        throw std::bad_alloc();
    // An empty view may hold no address at all, which memcpy may not take.
    if (!bytes.empty())
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return AdoptFileBuffer(std::move(buffer), bytes.size());
}

// Splits the buffer into records without copying the text, and returns whether any line end was
// other than CR LF. The text after the last break becomes a line too: "a\r\n" gives "a" with CrLf
// and an empty line with None, and an empty buffer gives one empty line.
bool LineStore::AdoptFileBuffer(QememBlock buffer, std::size_t size)
{
    const char* p = buffer.get();
    const char* const end = p + size;
    std::vector<LineRecord> lines;
    // One allocation of the line table, of the size that a count of the
    // line breaks gives (a CR LF pair counts twice: a little room spare).
    lines.reserve(static_cast<std::size_t>(std::count_if(p, end, [](char c) { return c == '\r' || c == '\n'; })) + 1);
    bool nonStandard = false;
    while (true) {
        const char* brk = findLineBreak(p, end);
        const auto length = static_cast<std::uint32_t>(brk - p);
        if (brk == end) {
            lines.push_back(LineRecord(p, length, LineEnd::None));
            break;
        }
        auto [kind, endLength] = lineEndAt(brk, end);
        lines.push_back(LineRecord(p, length, kind));
        nonStandard = nonStandard || kind != LineEnd::CrLf;
        p = brk + endLength;
    }
    // The records go first and the buffer second: the old lines may point into the old buffer,
    // which is freed by the second assignment. Moving the new buffer does not change its address,
    // so the new records stay valid.
    lines_ = std::move(lines);
    fileBuffer_ = std::move(buffer);
    // The first line decides which end new lines get; a text without any break gets CrLf.
    newLineEnd_ = lines_.front().end == LineEnd::None ? LineEnd::CrLf : lines_.front().end;
    return nonStandard;
}

std::string LineStore::SavedBytes() const
{
    // The first pass adds up the exact size, so that the result is allocated once.
    std::size_t size = 0;
    for (const LineRecord& line : lines_)
        size += line.Text().size() + LineEndText(line.end).size();
    std::string bytes;
    bytes.reserve(size);
    for (const LineRecord& line : lines_) {
        bytes += line.Text();
        bytes += LineEndText(line.end);
    }
    return bytes;
}

SaveResult LineStore::SaveFile(const std::string& nativePath) const
{
    SaveResult result;
    try {
        const std::string bytes = SavedBytes();
        platform::writeWholeFileAtomic(nativePath, bytes.data(), bytes.size());
        // Reached only if neither building the bytes nor writing them threw an exception.
        result.saved = true;
    } catch (const std::bad_alloc&) {
        result.message = "Not enough memory to save " + nativePath + ".";
    } catch (const platform::FileError& e) {
        result.message = e.what();
    }
    return result;
}

void LineStore::SetNewLineEnd(LineEnd end) noexcept
{
    // None is not accepted as the end for new lines, because SavedBytes would then run such a line
    // together with the next.
    newLineEnd_ = end == LineEnd::None ? LineEnd::CrLf : end;
}

// ---- reading lines -----------------------------------------------------------

const LineRecord* LineStore::GetLine(std::int32_t index) const noexcept
{
    if (index < 0)
        return nullptr;
    // An index past the end yields the last line, unlike LineText, which yields an empty text;
    // only a negative index gives null.
    return &lines_[std::min<std::size_t>(static_cast<std::size_t>(index), lines_.size() - 1)];
}

std::string_view LineStore::LineText(std::int32_t index) const noexcept
{
    if (index < 0 || index >= LineCount())
        return {};
    return lines_[static_cast<std::size_t>(index)].Text();
}

// Works by address, so the pointer must be that of a record in the table, not of a copy. Inserting
// or removing lines may move the records and make such pointers stale.
std::int32_t LineStore::LineIndex(const LineRecord* record) const noexcept
{
    if (!record || record < lines_.data() || record >= lines_.data() + lines_.size())
        return -1;
    return static_cast<std::int32_t>(record - lines_.data());
}

TextPos LineStore::Clamp(TextPos pos) const noexcept
{
    // The line comes first because the limit of the column depends on it. With two lines, the last
    // being "abc", the position {9, 9} becomes {1, 3}.
    pos.line = std::clamp(pos.line, 0, LineCount() - 1);
    pos.column = std::clamp(pos.column, 0, lines_[static_cast<std::size_t>(pos.line)].Length());
    return pos;
}

TextPos LineStore::EndPos() const noexcept
{
    return {LineCount() - 1, lines_.back().Length()};
}

std::string LineStore::GetText(TextPos a, TextPos b) const
{
    // The two positions may come in either order and may lie outside the text.
    TextPos start = Clamp(std::min(a, b));
    TextPos end = Clamp(std::max(a, b));
    const std::string_view first = LineText(start.line);
    if (start.line == end.line)
        return std::string(
            first.substr(static_cast<std::size_t>(start.column), static_cast<std::size_t>(end.column - start.column)));
    std::string text;
    for (std::int32_t i = start.line; i < end.line; ++i) {
        const LineRecord& line = lines_[static_cast<std::size_t>(i)];
        const std::size_t from = i == start.line ? static_cast<std::size_t>(start.column) : 0;
        text += line.Text().substr(from);
        // Line breaks are copied in their own kind: from "ab" with CrLf and "cd", the range {0, 1}
        // to {1, 1} gives "b\r\nc".
        text += LineEndText(line.end);
    }
    text += LineText(end.line).substr(0, static_cast<std::size_t>(end.column));
    return text;
}

std::optional<std::string> LineStore::GetStatement(std::int32_t& cursorLine, bool joinContinuations) const
{
    const std::int32_t count = LineCount();
    // The cursor names the last line already read, so -1 starts at the first line. At the end of
    // the text it is left unchanged.
    const std::int32_t line = std::max(cursorLine, -1) + 1;
    if (line >= count)
        return std::nullopt;
    cursorLine = line;
    std::string_view text = LineText(line);
    std::string_view comment;
    if (auto semicolon = text.find(';'); semicolon != std::string_view::npos) {
        // The comment of the first line is held back and added after the continuations, which
        // would otherwise land behind the semicolon.
        comment = text.substr(semicolon);
        text = text.substr(0, semicolon);
    }
    std::string statement(text);
    while (joinContinuations) {
        std::int32_t probe = cursorLine + 1;
        auto passedOver = [](std::string_view t) { return t.empty() || (t.size() >= 2 && t[1] == '$'); };
        // Empty lines and lines with '$' as second character may stand between a statement and its
        // continuation. The last line is never skipped, so probe cannot run past the table here.
        while (probe < count - 1 && passedOver(LineText(probe)))
            ++probe;
        if (probe >= count)
            break;
        std::string_view next = LineText(probe);
        const std::size_t first = next.find_first_not_of(" \t");
        if (first == std::string_view::npos || next[first] != '+')
            break;
        // The cursor moves only once a '+' is found; lines passed over without one are left for
        // the next call.
        cursorLine = probe;
        std::string_view rest = next.substr(first + 1);
        // Comments on continuation lines are dropped, and a blank is put in where none follows the
        // '+'. "R1 1 ;x" followed by "+5k ;y" gives "R1 1  5k ;x".
        rest = rest.substr(0, rest.find(';'));
        if (rest.empty() || rest.front() != ' ')
            statement += ' ';
        statement += rest;
    }
    statement += comment;
    return statement;
}

// ---- the change primitives -------------------------------------------------

TextPos LineStore::InsertText(TextPos at, std::string_view text, const std::vector<LineEnd>* lineEnds)
{
    const auto lineIndex = static_cast<std::size_t>(at.line);
    const auto column = static_cast<std::size_t>(at.column);
    const char* p = text.data();
    const char* const stop = p + text.size();
    const char* brk = findLineBreak(p, stop);
    if (brk == stop) {
        lines_[lineIndex].MutableText().insert(column, text);
        return {at.line, at.column + static_cast<std::int32_t>(text.size())};
    }
    std::size_t breaksSeen = 0;
    // The line end at brk: the next of the kinds given, else read there.
    auto lineEndHere = [&](const char* brkAt) {
        // The given kinds settle what the text alone cannot: "\r\n" may be one CrLf or a Cr
        // followed by a separate Lf. They must match the breaks of the text in order, because the
        // kind also sets how many bytes are stepped over.
        if (lineEnds && breaksSeen < lineEnds->size()) {
            const LineEnd kind = (*lineEnds)[breaksSeen++];
            return std::pair<LineEnd, std::size_t>(kind, LineEndText(kind).size());
        }
        return lineEndAt(brkAt, stop);
    };
    // Everything that can fail is made before the store changes: the first
    // line's new text and the lines that follow it.
    const LineRecord& line = lines_[lineIndex];
    auto [firstEnd, firstEndLength] = lineEndHere(brk);
    auto firstText = std::make_unique<std::string>(line.Text().substr(0, column));
    firstText->append(p, brk);
    std::vector<LineRecord> added;
    p = brk + firstEndLength;
    while ((brk = findLineBreak(p, stop)) != stop) {
        auto [kind, length] = lineEndHere(brk);
        added.emplace_back(std::string_view(p, static_cast<std::size_t>(brk - p)), kind);
        p = brk + length;
    }
    const auto lastLength = static_cast<std::int32_t>(stop - p);
    std::string lastText(p, stop);
    lastText += line.Text().substr(column);
    // The tail of the split line keeps the end the whole line had; the first part gets the first
    // inserted end.
    added.emplace_back(lastText, line.end);
    ReserveMore(lines_, added.size());
    // From here nothing throws: the records move without allocating.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lineIndex + 1), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    // Looked up anew, because reserving and inserting may have moved the records and left the
    // earlier reference invalid.
    LineRecord& first = lines_[lineIndex];
    first.SetOwnText(std::move(firstText));
    first.end = firstEnd;
    // Moving the records out does not change the size of added, so it still counts the new lines.
    return {at.line + static_cast<std::int32_t>(added.size()), lastLength};
}

// Both positions must be in range, with start not after end. Across lines, the rest of the last
// line joins the first: "ab" with Lf and "cd" with CrLf, cut from {0, 1} to {1, 1}, leave "ad"
// with CrLf.
void LineStore::DeleteText(TextPos start, TextPos end)
{
    const auto first = static_cast<std::size_t>(start.line);
    const auto last = static_cast<std::size_t>(end.line);
    if (first == last) {
        lines_[first].MutableText().erase(static_cast<std::size_t>(start.column),
                                          static_cast<std::size_t>(end.column - start.column));
        return;
    }
    auto joined = std::make_unique<std::string>(lines_[first].Text().substr(0, static_cast<std::size_t>(start.column)));
    joined->append(lines_[last].Text().substr(static_cast<std::size_t>(end.column)));
    // The break behind the last line survives the deletion, so its kind is taken over before that
    // record is erased.
    const LineEnd joinedEnd = lines_[last].end;
    // From here nothing throws.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first + 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(last + 1));
    lines_[first].SetOwnText(std::move(joined));
    lines_[first].end = joinedEnd;
}

// ---- the store's own line operations ---------------------------------------

std::int32_t LineStore::InsertLineAfter(LineRecord record, std::int32_t after)
{
    // An index of -1 puts the record before the first line; larger values than the last index
    // append it.
    after = std::clamp(after, -1, LineCount() - 1);
    const auto at = static_cast<std::size_t>(after + 1);
    // Gives the record its own text, so that it does not depend on the buffer of the store it came
    // from.
    record.MutableText();
    // A line with another one behind it needs a line end, or the two would be one after saving.
    // That applies to the former last line when appending, and to the new record when it goes in
    // earlier.
    if (at == lines_.size() && lines_.back().end == LineEnd::None)
        lines_.back().end = newLineEnd_;
    if (at < lines_.size() && record.end == LineEnd::None)
        record.end = newLineEnd_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    return after + 1;
}

std::int32_t LineStore::AppendLine(LineRecord record)
{
    return InsertLineAfter(std::move(record), LineCount() - 1);
}

LineRecord LineStore::UnlinkLine(std::int32_t index)
{
    index = std::clamp(index, 0, LineCount() - 1);
    if (lines_.size() == 1) {
        lines_.front().MutableText();
        // The only line is replaced by an empty one instead of being erased, so the table keeps at
        // least one record.
        return std::exchange(lines_.front(), LineRecord{});
    }
    // The text is copied out of the file buffer before the record leaves, so the caller can keep
    // it longer than the store.
    lines_[static_cast<std::size_t>(index)].MutableText();
    LineRecord record = std::move(lines_[static_cast<std::size_t>(index)]);
    lines_.erase(lines_.begin() + index);
    return record;
}

std::int32_t LineStore::AddTextLine(std::string_view text)
{
    // Goes in before the last line, which stays last. In a new store, -1 puts the text at index 0
    // with the empty line behind it, so adding "a" saves as "a\r\n" by default.
    return InsertLineAfter(LineRecord(text, newLineEnd_), LineCount() - 2);
}

void LineStore::SetLineText(std::int32_t index, std::string_view text)
{
    if (index < 0 || index >= LineCount())
        return;
    // Replaces the text alone; the line end and the bookmark stay. Breaks within the text are not
    // split into lines as InsertText does.
    lines_[static_cast<std::size_t>(index)].MutableText().assign(text);
}

void LineStore::SetBookmark(std::int32_t index, bool on)
{
    if (index >= 0 && index < LineCount())
        lines_[static_cast<std::size_t>(index)].bookmark = on;
}

} // namespace texteditor
