// Line-by-line reading of a CSDF file in large blocks. Each line comes with
// the file offset of its first byte and without its trailing white space
// (the carriage return included). One line can be handed back, so that a
// step that stops at a line leaves it for the next step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filters {

struct CsdfLine {
    std::string_view text;    // valid until the next call of next()
    std::uint64_t offset = 0; // of the line's first byte in the file
};

// The line without trailing blanks, tabs, CRs, LFs, vertical tabs and form
// feeds.
std::string_view trimRightSpace(std::string_view text) noexcept;

class CsdfLineReader {
public:
    CsdfLineReader() = default;
    ~CsdfLineReader();
    CsdfLineReader(const CsdfLineReader&) = delete;
    CsdfLineReader& operator=(const CsdfLineReader&) = delete;

    // The longest line read: a longer one ends the reading (a file of one
    // endless line, /dev/zero, would otherwise fill the memory).
    static constexpr std::size_t kMaxLineLength = std::size_t{16} << 20;

    // Opens the file for reading; false when it cannot be opened or is not
    // a regular file (a device or a pipe could be read without end).
    bool open(const std::string& path);
    bool notRegularFile() const noexcept { return notRegular_; }
    // The next line; false at the end of the file, on a read error or at a
    // line longer than kMaxLineLength (then lineTooLong()).
    bool next(CsdfLine& line);
    bool lineTooLong() const noexcept { return tooLong_; }
    // The line last returned by next() comes again from the next call.
    void unread() noexcept { pos_ = lastStart_; }

private:
    bool refill();

    int fd_ = -1;
    bool atEnd_ = false;
    bool notRegular_ = false;
    bool tooLong_ = false;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;       // next unread byte in buffer_
    std::size_t end_ = 0;       // bytes held in buffer_
    std::size_t lastStart_ = 0; // start of the line last returned
    std::uint64_t base_ = 0;    // file offset of buffer_[0]
};

// Reads count bytes at offset of the file at path into out (fewer when the
// file ends first). False when the file cannot be opened or read.
bool readFileRange(const std::string& path, std::uint64_t offset, std::uint64_t count, std::string& out);

} // namespace filters
