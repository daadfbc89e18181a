// The include pass's in-memory netlist: every file it loads (the netlist and
// each model library) is read with ';' comments removed and the text
// case-folded, and is laid out in segments of at most 1,024 bytes cut at line
// ends. The segment table (8,192 segments) bounds the text a pass can hold and
// refuses lines that no segment can take.
//
// Each file's text is kept whole; a segment is a stretch of it. A segment
// after the first of a file may begin with the line end that closed the
// segment before it (the carried line end): its bytes are that line end
// followed by its own text. The text operations below (ranges, positions,
// keyword search at line starts, copying, writing a range, searches inside a
// segment, token scanning) work on these segments.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct PrepRun;

// One segment: a stretch of its file's text cut at a line end.
struct Segment {
    std::size_t file = 0;
    std::size_t offset = 0;      // into the file's text, behind a carried line end
    std::size_t length = 0;      // bytes held, with the carried line end at most 1,024
    bool continues = false;      // the same file goes on in the next segment
    bool carriedLineEnd = false; // begins with the line end that closed the previous segment
};

// A place in the store: a segment number and a byte offset into that segment.
struct TextPosition {
    std::size_t segment = 0;
    std::size_t offset = 0;
    bool operator==(const TextPosition&) const = default;
};

// True when `a` lies at or before `b` (segment number first, then offset).
bool PositionNotAfter(const TextPosition& a, const TextPosition& b);

class SegmentStore {
public:
    // The run whose errors and progress the store reports.
    explicit SegmentStore(PrepRun& run) : run_(&run) {}

    static constexpr std::size_t kSegmentCount = 8192;
    static constexpr std::size_t kSegmentSize = 1024;
    static constexpr std::size_t kMaxPattern = 255;

    // Forgets every file (segments in use = 0). Texts handed out with
    // ShareFileText stay valid.
    void Reset();

    // Reads an open file as file `fileNumber` (0: the main netlist, then the
    // libraries in order) into the next free segments. The progress text
    // "reading in " and the name goes to the progress sink first. Failures
    // append to the pass error text and raise the pass error (PassAbort).
    void ReadNetlistFile(std::FILE* file, std::size_t fileNumber, const std::string& name);
    // The same from text in memory (no progress text); `name`, when given,
    // names the file the text stands for.
    void ReadNetlistText(const std::string& bytes, std::size_t fileNumber, const std::string& name = {});

    std::size_t SegmentsInUse() const { return inUse_; }
    std::size_t FileCount() const { return files_.size(); }
    // The text of a file: its segments joined, carried line ends skipped.
    const std::string& FileText(std::size_t fileNumber) const { return *files_.at(fileNumber).text; }
    // The same text, shared: it outlives Reset and later reads.
    std::shared_ptr<const std::string> ShareFileText(std::size_t fileNumber) const
    {
        return files_.at(fileNumber).text;
    }
    // The first segment of a file (its FileStartTable entry).
    std::size_t FileStart(std::size_t fileNumber) const { return files_.at(fileNumber).firstSegment; }
    const Segment& SegmentAt(std::size_t n) const { return segments_.at(n); }
    // The bytes a segment holds (empty for a segment not in use).
    std::string_view SegmentBytes(std::size_t n) const;

    // start = (first, 0); end = (the last segment of the file whose chain
    // begins at `first`, its used length). A segment not in use gives an empty
    // range at (first, 0).
    void FileRange(std::size_t first, TextPosition& start, TextPosition& end) const;

    // Searches forward, without regard to case, for `keyword` at the beginning
    // of a line, never leaving one file: from `position` when it lies in the
    // end's file, else from the start of the end's file. A match counts when
    // the character before it is a line end, or when it begins a segment other
    // than segment 0 (the title line of the netlist is never found). Returns 1
    // and sets `position` to the character after the one that follows the
    // keyword, or 0 with `position` set to `end`. A start segment not in use
    // reports "Memory Error\r" and raises error code 1.
    int FindLineKeyword(TextPosition& position, const TextPosition& end, std::string_view keyword) const;

    // Copies at most n bytes from `offset` of a segment, never more than the
    // segment holds behind the offset nor more than `destination` takes; no
    // terminator is added. Returns the number of bytes copied.
    std::size_t CopyFromSegment(std::size_t n, std::size_t offset, std::size_t segment,
                                std::span<char> destination) const;
    // Makes a segment in use hold the first n bytes of `source` (at most
    // 1,024; more reports "Memory Error\r" and raises error code 1). A leading
    // line end stays the carried one of a segment that has it.
    void CopyToSegment(std::size_t n, std::string_view source, std::size_t segment);

    // Writes the text between two positions of one file. Where the written
    // part of a segment begins at its offset 0 with a line end, that byte is
    // left out. Returns false when the output fails.
    bool WriteTextRange(std::FILE* output, const TextPosition& from, const TextPosition& to) const;
    // The same text appended to a string.
    void AppendTextRange(std::string& out, const TextPosition& from, const TextPosition& to) const;

    // Searches `length` bytes of a segment from `offset` for `pattern` (at most
    // 255 characters, ASCII letters in either case). Returns the 1-based index
    // of the byte just past the match, or offset + length without a match.
    std::size_t FindForward(std::string_view pattern, std::size_t segment, std::size_t offset,
                            std::size_t length) const;
    // FindForward for "\n*INCLUDE" that also accepts "*INCLUDE " right at the
    // search start.
    std::size_t FindIncludeMarker(std::size_t segment, std::size_t offset, std::size_t length) const;
    // Searches backwards from `offset` over at most `length` bytes for `c`;
    // returns the offset before the match, or offset - length without one.
    long FindBackward(char c, std::size_t segment, std::size_t offset, std::size_t length) const;

private:
    struct FileEntry {
        std::size_t firstSegment = 0;
        std::shared_ptr<std::string> text = std::make_shared<std::string>();
    };

    bool inUse(std::size_t n) const { return n < inUse_ && n < segments_.size(); }
    // Makes segment n ready and counts it in use; `name` names the file being
    // read when the table is full.
    Segment& NextSegment(std::size_t n, const std::string& name);
    // Lays a file's text out; `name` (empty for text in memory) names the file
    // in messages, and a file with a name is refused when a statement holds a
    // byte outside ASCII (the first line of file 0 is its title).
    void read(std::string text, std::size_t fileNumber, const std::string& name);

    PrepRun* run_;
    std::vector<Segment> segments_;
    std::size_t inUse_ = 0;
    std::vector<FileEntry> files_;
};

// Token scanning over netlist text; a place past the end of the text reads
// as a NUL, which separates.
// True for any non-printable character, blank, tab, '(', ')' and ','.
bool SeparatesTokens(char c);
// SeparatesTokens, and '*'.
bool SeparatesNames(char c);
// The index of the first separator at or after i + 1, at most 255 further on.
std::size_t TokenEnd(std::string_view text, std::size_t i);
// From i on, skips separators, a line end followed by '+' and the '+' behind
// it (continuation lines); returns the index of the next other character or
// of a line end not followed by '+'. At most 256 characters are looked at.
std::size_t NextTokenStart(std::string_view text, std::size_t i);
// The first token of `text`: blanks, '(' and ',' are skipped; a token that
// begins with '"' runs to the next '"' (kept), carriage return or line end;
// any other token runs to the next separator.
void FirstToken(std::string& destination, std::string_view text);

} // namespace launcher
