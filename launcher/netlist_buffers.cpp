/*
 * Loads netlist files into a table of small segments that index into whole file texts, and offers
 * searching, copying and writing by segment number and offset. Reading checks, folds and strips a
 * text, then cuts it after line ends; the segments hold only offsets and lengths, while one shared
 * string per file holds the bytes. Almost every operation gets its bytes through SegmentBytes, so
 * the offsets and the text have to change together. File 0 starts again at segment 0, and other
 * files go behind the segments in use. The free functions at the end scan tokens in plain text and
 * know nothing of segments.
 */
#include "launcher/netlist_buffers.h"

#include "launcher/error_file.h"
#include "launcher/netlist_case.h"
#include "launcher/prep_progress.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace launcher {

namespace {

unsigned char upper(char c)
{
    // Only a to z are folded, whatever the locale; the unsigned result lets bytes above 127
    // compare without sign trouble.
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

bool equalNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    // The first test has to come first: with `at` past the end, the unsigned subtraction would
    // wrap to a huge number.
    if (at > text.size() || text.size() - at < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (upper(text[at + k]) != upper(word[k]))
            return false;
    return true;
}

// The first place in text[from, to) where `pattern` begins, or npos; the
// whole match lies before `to`.
std::size_t findNoCase(std::string_view text, std::size_t from, std::size_t to, std::string_view pattern)
{
    // An empty pattern counts as not found. These tests also keep `to - from` from wrapping and
    // pattern[0] from being read when there is none.
    if (pattern.empty() || to > text.size() || from >= to || to - from < pattern.size())
        return std::string_view::npos;
    unsigned char first = upper(pattern[0]);
    for (std::size_t p = from; p + pattern.size() <= to; ++p)
        if (upper(text[p]) == first && equalNoCase(text, p, pattern))
            return p;
    return std::string_view::npos;
}

// Where an end-of-line comment begins in the line text[from, to): at ';'
// (the netlist's own form), and in statements at ngspice's forms too, "$"
// after a blank and "//". Comment lines and the lines of command blocks
// keep those (a command's "$name" is a variable). `to` when none.
std::size_t commentStart(const std::string& text, std::size_t from, std::size_t to, CommandBlocks& blocks)
{
    // A blank line gives npos here, which min turns into `to`, so the '*' test below reads nothing
    // outside the line.
    const std::size_t first = std::min(text.find_first_not_of(" \t", from), to);
    // The block tracker keeps state from line to line, so each line must be passed to it exactly
    // once and in order.
    const BlockLine place = blocks.Next(std::string_view(text).substr(from, to - from));
    const bool inCommands = place == BlockLine::Opens || place == BlockLine::Command;
    const bool onlySemicolon = inCommands || (first < to && text[first] == '*');
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        if (c == ';')
            return i;
        if (onlySemicolon)
            continue;
        // Without a blank before it, '$' belongs to a name: "R1 a$b" stays whole, while "R1 a $b"
        // is cut before the '$'. The blank itself stays.
        if (c == '$' && i > from && (text[i - 1] == ' ' || text[i - 1] == '\t'))
            return i;
        if (c == '/' && i + 1 < to && text[i + 1] == '/')
            return i;
    }
    return to;
}

// Removes end-of-line comments (see commentStart) up to their line end;
// the first line (the title) keeps them.
void removeComments(std::string& text)
{
    std::size_t nl = text.find('\n');
    if (nl == std::string::npos)
        return;
    // The text is compacted in place: w never runs ahead of the read position, so no byte is
    // overwritten before it has been copied.
    std::size_t w = nl;
    std::size_t i = nl;
    CommandBlocks blocks;
    while (i < text.size()) {
        std::size_t end = text.find('\n', i + 1);
        if (end == std::string::npos)
            end = text.size();
        // text[i] is the previous line's end; the line runs to `end`.
        const std::size_t cut = commentStart(text, i + 1, end, blocks);
        // Each round copies the line end before the line and then the line up to its comment. A
        // line that is all comment thus leaves an empty line, and the number of lines does not
        // change.
        for (std::size_t k = i; k < cut; ++k)
            text[w++] = text[k];
        i = end;
    }
    text.resize(w);
}

char at(std::string_view text, std::size_t i)
{
    return i < text.size() ? text[i] : '\0';
}

} // namespace

bool PositionNotAfter(const TextPosition& a, const TextPosition& b)
{
    return a.segment < b.segment || (a.segment == b.segment && a.offset <= b.offset);
}

void SegmentStore::Reset()
{
    // The table keeps its memory; entries at or past inUse_ count as absent although their old
    // contents remain.
    inUse_ = 0;
    files_.clear();
}

Segment& SegmentStore::NextSegment(std::size_t n, const std::string& name)
{
    // Segments are handed out without gaps: n may be the next free number or one already in use.
    // Taking one in use drops all segments behind it from the count.
    if (n > inUse_) {
        AppendErrorText(*run_, "Bad Segment Index");
        RaisePassError(*run_, 1);
    }
    if (n >= kSegmentCount)
        RaisePassErrorWith(*run_, 1,
                           "The netlist and its libraries are too big: " +
                               (name.empty() ? std::string("the prepared netlist") : name) + " does not fit in the " +
                               std::to_string(kSegmentCount) + " blocks of " + std::to_string(kSegmentSize) +
                               " bytes (lines are not split) that a run holds.");
    // Growing the table can move it, so a Segment reference obtained earlier is invalid after this
    // call; callers must go on with the one returned.
    if (segments_.size() <= n)
        segments_.resize(n + 1);
    segments_[n] = Segment{};
    inUse_ = n + 1;
    return segments_[n];
}

void SegmentStore::read(std::string text, std::size_t fileNumber, const std::string& name)
{
    // This has to precede the case folding, which turns non-ASCII bytes outside quotes into blanks
    // and would leave nothing to detect.
    if (!name.empty())
        RefuseNonAsciiStatements(*run_, text, name, fileNumber == 0);
    if (files_.size() <= fileNumber)
        files_.resize(fileNumber + 1);
    FileEntry& file = files_[fileNumber];
    file.firstSegment = fileNumber == 0 ? 0 : inUse_;
    std::size_t n = file.firstSegment;
    Segment* seg = &NextSegment(n, name);
    seg->file = fileNumber;
    // Only the main netlist must have content; an empty library is accepted and takes one segment
    // of length 0.
    if (text.empty() && fileNumber == 0) {
        AppendErrorText(*run_, "file is empty\r ");
        RaisePassError(*run_, 1);
    }
    // The cutting loop needs a line end after the last line too, or it would take that line for
    // one that is too long.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    // Comments go before the text is cut, so a long comment does not count towards the line limit,
    // except on the first line, which keeps its own.
    FoldNetlistCase(text);
    removeComments(text);
    // Lay the text out in segments cut after their last line end.
    std::size_t pos = 0;
    // For example, 20 lines of 100 bytes: the first segment takes bytes 0 to 999, since the line
    // end at 999 is the last within 1,024. The second has offset 1000 and length 1001, counting
    // the carried line end. A third, empty one at offset 2000 closes the file.
    bool carried = false;
    while (pos < text.size()) {
        // The carried line end uses one of the 1,024 bytes, so a line with its line end may have
        // 1,024 bytes in a file's first segment but 1,023 in a later one.
        std::size_t room = kSegmentSize - (carried ? 1 : 0);
        std::size_t chunkEnd = std::min(pos + room, text.size());
        std::size_t lastEnd = text.rfind('\n', chunkEnd - 1);
        // No line end lies in the chunk, so the line cannot fit; one found before `pos` belongs to
        // the previous segment.
        if (lastEnd == std::string::npos || lastEnd < pos) {
            AppendErrorText(*run_, "\r\rToo many char's per line to read\r");
            RaisePassError(*run_, 1);
        }
        seg->file = fileNumber;
        seg->offset = pos;
        seg->length = lastEnd + 1 - pos + (carried ? 1 : 0);
        seg->carriedLineEnd = carried;
        seg->continues = true;
        pos = lastEnd + 1;
        // The empty segment that closes the file carries nothing, so a line end is carried only
        // where text follows.
        carried = pos < text.size();
        seg = &NextSegment(++n, name);
        seg->file = fileNumber;
        seg->offset = pos;
    }
    seg->continues = false;
    // The entry gets a new string instead of having its old one changed, so texts shared from an
    // earlier read of this file number stay as they were.
    file.text = std::make_shared<std::string>(std::move(text));
}

void SegmentStore::ReadNetlistFile(std::FILE* file, std::size_t fileNumber, const std::string& name)
{
    KeepPrepAlive(*run_);
    ReportPrepProgress(*run_, "reading in " + name.substr(0, 260));
    std::string text;
    struct stat st {};
    // The size is only a first guess: the second resize trims to what was really read, and the
    // loop below fetches what remains, or everything when no size is known.
    if (::fstat(::fileno(file), &st) == 0 && st.st_size > 0) {
        // Read straight into the text; a file that grows meanwhile is read on.
        text.resize(static_cast<std::size_t>(st.st_size));
        text.resize(std::fread(text.data(), 1, text.size(), file));
    }
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, file)) > 0)
        text.append(buf, got);
    read(std::move(text), fileNumber, name);
}

void SegmentStore::ReadNetlistText(const std::string& bytes, std::size_t fileNumber, const std::string& name)
{
    read(bytes, fileNumber, name);
}

std::string_view SegmentStore::SegmentBytes(std::size_t n) const
{
    if (!inUse(n))
        return {};
    const Segment& s = segments_[n];
    if (s.file >= files_.size())
        return {};
    // The view points into the file's string, so it is good only until that text is edited or
    // replaced.
    const std::string& text = *files_[s.file].text;
    // The carried line end is not stored twice: it is the byte just before the offset, shared with
    // the previous segment. Offset 1000 with a carried line end starts at byte 999.
    std::size_t begin = s.offset - (s.carriedLineEnd ? 1 : 0);
    if (s.offset > text.size() || begin > text.size() || text.size() - begin < s.length)
        return {};
    return std::string_view(text).substr(begin, s.length);
}

void SegmentStore::FileRange(std::size_t first, TextPosition& start, TextPosition& end) const
{
    start = {first, 0};
    end = {first, 0};
    if (!inUse(first))
        return;
    // The chain is followed by its flags, not by file numbers; after a plain read it ends at the
    // empty closing segment, so the end offset is 0.
    std::size_t last = first;
    while (segments_[last].continues && inUse(last + 1))
        ++last;
    end = {last, SegmentBytes(last).size()};
}

int SegmentStore::FindLineKeyword(TextPosition& position, const TextPosition& end, std::string_view keyword) const
{
    if (!inUse(position.segment) || !inUse(end.segment)) {
        AppendErrorText(*run_, "Memory Error\r");
        RaisePassError(*run_, 1);
    }
    TextPosition from = position;
    // Offsets in another file mean nothing here, so the given position is dropped and the whole
    // file of `end` is searched up to `end`.
    if (segments_[from.segment].file != segments_[end.segment].file) {
        // Start at the beginning of the end's file.
        std::size_t first = end.segment;
        while (first > 0 && segments_[first - 1].continues && segments_[first - 1].file == segments_[end.segment].file)
            --first;
        from = {first, 0};
    }
    for (std::size_t seg = from.segment; seg <= end.segment; ++seg) {
        std::string_view v = SegmentBytes(seg);
        std::size_t lo = seg == from.segment ? std::min(from.offset, v.size()) : 0;
        std::size_t hi = seg == end.segment ? std::min(end.offset, v.size()) : v.size();
        std::size_t p = lo;
        while (p < hi) {
            // Segments are cut after line ends, so offset 0 begins a line. If that byte is a
            // carried line end, the keyword fails there and the next round tries offset 1. As no
            // line spans two segments, a keyword is never split.
            bool lineStart = p == 0 ? seg != 0 : v[p - 1] == '\n';
            if (lineStart && equalNoCase(v, p, keyword)) {
                // What follows the keyword is not examined, so ".LIB" is also found in ".LIBRARY".
                // A match of ".MODEL" at offset 10 gives 10 + 6 + 1 = 17, or the segment's end if
                // that is nearer.
                position = {seg, std::min(p + keyword.size() + 1, v.size())};
                return 1;
            }
            const void* nl = std::memchr(v.data() + p, '\n', hi - p);
            if (!nl)
                break;
            p = static_cast<std::size_t>(static_cast<const char*>(nl) - v.data()) + 1;
        }
    }
    position = end;
    return 0;
}

std::size_t SegmentStore::CopyFromSegment(std::size_t n, std::size_t offset, std::size_t segment,
                                          std::span<char> destination) const
{
    std::string_view v = SegmentBytes(segment);
    if (offset >= v.size())
        return 0;
    std::size_t count = std::min({n, v.size() - offset, destination.size()});
    std::memcpy(destination.data(), v.data() + offset, count);
    return count;
}

void SegmentStore::CopyToSegment(std::size_t n, std::string_view source, std::size_t segment)
{
    n = std::min(n, source.size());
    if (!inUse(segment) || n > kSegmentSize || segments_[segment].file >= files_.size()) {
        AppendErrorText(*run_, "Memory Error\r");
        RaisePassError(*run_, 1);
    }
    FileEntry& file = files_[segments_[segment].file];
    // Copying first, when the text is shared, leaves holders of the old string undisturbed; the
    // store then edits its own copy.
    if (file.text.use_count() > 1) // texts handed out keep what they saw
        file.text = std::make_shared<std::string>(*file.text);
    std::string& text = *file.text;
    Segment& s = segments_[segment];
    std::string_view bytes = source.substr(0, n);
    // The carried line end is the last byte of the segment before: it stays
    // carried only when the new bytes begin with a line end.
    std::size_t ownOld = s.length - (s.carriedLineEnd ? 1 : 0);
    if (s.carriedLineEnd) {
        if (!bytes.empty() && bytes[0] == '\n')
            bytes.remove_prefix(1);
        else
            s.carriedLineEnd = false;
    }
    text.replace(s.offset, ownOld, bytes);
    s.length = bytes.size() + (s.carriedLineEnd ? 1 : 0);
    // Segments behind this one in the same file move with the text: replacing 1,000 own bytes by
    // 990 gives -10, so a next offset of 1000 becomes 990. Signed arithmetic is needed because the
    // text may shrink.
    long delta = static_cast<long>(bytes.size()) - static_cast<long>(ownOld);
    for (std::size_t k = segment + 1; k < inUse_ && segments_[k].file == s.file && segments_[k - 1].continues; ++k) {
        Segment& later = segments_[k];
        later.offset = static_cast<std::size_t>(static_cast<long>(later.offset) + delta);
        // A segment can carry only a line end that really ends the one before.
        if (k == segment + 1 && later.carriedLineEnd && (bytes.empty() || bytes.back() != '\n')) {
            later.carriedLineEnd = false;
            --later.length;
        }
    }
}

void SegmentStore::AppendTextRange(std::string& out, const TextPosition& from, const TextPosition& to) const
{
    if (!PositionNotAfter(from, to))
        return;
    for (std::size_t seg = from.segment; seg <= to.segment && inUse(seg); ++seg) {
        std::string_view v = SegmentBytes(seg);
        std::size_t lo = seg == from.segment ? std::min(from.offset, v.size()) : 0;
        std::size_t hi = seg == to.segment ? std::min(to.offset, v.size()) : v.size();
        // A carried line end was already written as the last byte of the segment before; writing
        // it again would add an empty line at every cut.
        if (lo == 0 && hi > 0 && v[0] == '\n')
            lo = 1;
        if (lo < hi)
            out.append(v.substr(lo, hi - lo));
    }
}

bool SegmentStore::WriteTextRange(std::FILE* output, const TextPosition& from, const TextPosition& to) const
{
    std::string text;
    AppendTextRange(text, from, to);
    // An empty range writes nothing and counts as success.
    return std::fwrite(text.data(), 1, text.size(), output) == text.size();
}

std::size_t SegmentStore::FindForward(std::string_view pattern, std::size_t segment, std::size_t offset,
                                      std::size_t length) const
{
    std::string_view v = SegmentBytes(segment);
    if (pattern.size() > kMaxPattern || offset >= v.size())
        return offset + length;
    std::size_t to = offset + std::min(length, v.size() - offset);
    std::size_t m = findNoCase(v, offset, to, pattern);
    // A match of a 3-character pattern at offset 10 gives 10 + 3 + 1 = 14. Without a match the
    // result may lie past the segment's end, since `length` is not clipped there.
    return m == std::string_view::npos ? offset + length : m + pattern.size() + 1;
}

std::size_t SegmentStore::FindIncludeMarker(std::size_t segment, std::size_t offset, std::size_t length) const
{
    std::string_view v = SegmentBytes(segment);
    // At the search start there may be no line end in front of the marker for the general pattern
    // to match. Found at offset 0, this form gives 10.
    if (length >= 9 && equalNoCase(v, offset, "*INCLUDE "))
        return offset + 9 + 1;
    return FindForward("\n*INCLUDE", segment, offset, length);
}

long SegmentStore::FindBackward(char c, std::size_t segment, std::size_t offset, std::size_t length) const
{
    std::string_view v = SegmentBytes(segment);
    // The result is signed because it can fall below zero: a match at offset 0 returns -1, and a
    // length greater than the offset gives a negative value when nothing matches.
    long result = static_cast<long>(offset) - static_cast<long>(length);
    // The byte at `offset` itself is looked at first, so from offset 20 a match at 12 returns 11.
    for (std::size_t k = 0; k < length && k <= offset; ++k) {
        std::size_t i = offset - k;
        if (i < v.size() && v[i] == c)
            return static_cast<long>(i) - 1;
    }
    return result;
}

bool SeparatesTokens(char c)
{
    // Unsigned, so that bytes above 127 separate as well; line ends and carriage returns fall
    // under the values below 32.
    unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || u > 126 || c == ' ' || c == '\t' || c == '(' || c == ')' || c == ',';
}

bool SeparatesNames(char c)
{
    return SeparatesTokens(c) || c == '*';
}

std::size_t TokenEnd(std::string_view text, std::size_t i)
{
    // The character at i is taken as part of the token without a test. In "R1 20" from 0 the
    // result is 2, the blank.
    for (std::size_t j = i + 1; j <= i + 255; ++j)
        if (j >= text.size() || SeparatesTokens(text[j]))
            return std::min(j, text.size());
    return i + 255;
}

std::size_t NextTokenStart(std::string_view text, std::size_t i)
{
    // The limit counts rounds, and a line end with its '+' takes one round for two characters.
    // When it is reached, the index returned may still be that of a separator.
    for (std::size_t looked = 0; looked < 256 && i < text.size(); ++looked) {
        char c = text[i];
        if (c == '\n') {
            // In "A\n+ B" from index 1, the line end and '+' are skipped to 3, then the blank, and
            // 4 is returned for B.
            if (at(text, i + 1) != '+')
                return i;
            i += 2; // the line end and the continuation mark
            continue;
        }
        // This serves a scan that starts on the continuation mark itself; any other '+' begins a
        // token, as in "+5".
        if (c == '+' && i > 0 && text[i - 1] == '\n') {
            ++i;
            continue;
        }
        if (!SeparatesTokens(c))
            return i;
        ++i;
    }
    return std::min(i, text.size());
}

void FirstToken(std::string& destination, std::string_view text)
{
    std::size_t p = 0;
    // Tabs, ')' and line ends are not skipped here, so a text that begins with one gives an empty
    // token.
    while (p < text.size() && (text[p] == ' ' || text[p] == '(' || text[p] == ','))
        ++p;
    std::size_t e = p;
    // Quotes let a token hold blanks and commas: ("my lib.lib",X gives "my lib.lib" with both
    // quotes. Without a closing quote the token stops at the line's end.
    if (p < text.size() && text[p] == '"') {
        ++e;
        while (e < text.size() && text[e] != '"' && text[e] != '\r' && text[e] != '\n')
            ++e;
        if (e < text.size() && text[e] == '"')
            ++e;
    } else {
        while (e < text.size() && !SeparatesTokens(text[e]))
            ++e;
    }
    destination.assign(text.substr(p, e - p));
}

} // namespace launcher
