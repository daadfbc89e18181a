// The include pass's in-memory netlist: every file it loads (the netlist and
// each model library) is read with ';' comments removed and the text
// case-folded, and is laid out in segments of at most 1,024 bytes cut at line
// ends. The segment table (8,192 segments) bounds the text a pass can hold and
// refuses lines that no segment can take; each file's text is kept whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace launcher {

// One segment: a stretch of its file's text cut at a line end.
struct Segment {
    std::size_t file = 0;
    std::size_t offset = 0;      // into the file's text
    std::size_t length = 0;      // bytes held, with the carried line end at most 1,024
    bool continues = false;      // the same file goes on in the next segment
    bool carriedLineEnd = false; // begins with the line end that closed the previous segment
};

class SegmentStore {
public:
    static constexpr std::size_t kSegmentCount = 8192;
    static constexpr std::size_t kSegmentSize = 1024;

    // Forgets every file (segments in use = 0).
    void Reset();

    // Reads an open file as file `fileNumber` (0: the main netlist, then the
    // libraries in order) into the next free segments. Failures append to the
    // pass error text and raise the pass error (PassAbort).
    void ReadNetlistFile(std::FILE* file, std::size_t fileNumber, const std::string& name);
    // The same from text in memory.
    void ReadNetlistText(const std::string& bytes, std::size_t fileNumber);

    std::size_t SegmentsInUse() const { return inUse_; }
    std::size_t FileCount() const { return files_.size(); }
    // The text of a file: its segments joined, carried line ends skipped.
    const std::string& FileText(std::size_t fileNumber) const { return files_.at(fileNumber).text; }
    // Moves a file's text out of the store (its segments stay counted).
    std::string TakeFileText(std::size_t fileNumber);
    std::size_t FileStart(std::size_t fileNumber) const { return files_.at(fileNumber).firstSegment; }
    const Segment& SegmentAt(std::size_t n) const { return segments_.at(n); }

private:
    struct FileEntry {
        std::size_t firstSegment = 0;
        std::string text;
    };

    // Makes segment n ready and counts it in use.
    Segment& NextSegment(std::size_t n);
    void read(std::string text, std::size_t fileNumber);

    std::vector<Segment> segments_;
    std::size_t inUse_ = 0;
    std::vector<FileEntry> files_;
};

// The store shared by the passes.
SegmentStore& Segments();

// Token scanning over netlist text.
bool SeparatesTokens(char c);
bool SeparatesNames(char c);

} // namespace launcher
