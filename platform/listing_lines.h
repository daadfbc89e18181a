// Lines of a text file (a simulator's listing, or any file read line by
// line), read in large blocks from a file offset on. A line
// is handed out as a view into the block (without its LF or CR LF), valid
// until the next call; a line longer than the reader's limit, or a failed
// read, ends the reading with failed() set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file opened for reading, closed when the object goes.
class ListingFile {
public:
    // What tells one version of a file from another.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };

    explicit ListingFile(const std::string& nativePath);
    ~ListingFile();
    ListingFile(const ListingFile&) = delete;
    ListingFile& operator=(const ListingFile&) = delete;

    bool isOpen() const noexcept { return fd_ >= 0; }
    // Opened, but not a regular file (a device or a pipe could be read
    // without end): not open.
    bool notRegularFile() const noexcept { return notRegular_; }
    int descriptor() const noexcept { return fd_; }
    const Stamp& stamp() const noexcept { return stamp_; }

private:
    int fd_ = -1;
    bool notRegular_ = false;
    Stamp stamp_;
};

class ListingLines {
public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
    static constexpr std::size_t kMaxLineLength = std::size_t{16} << 20;

    // Reads fd from offset up to end (the file's size when it was stamped).
    ListingLines(int fd, std::uint64_t offset, std::uint64_t end, std::size_t maxLineLength = kMaxLineLength);

    // The next line; false at the end or when reading failed.
    bool next(std::string_view& line);
    // The next whole lines at once, each with its line end, as many as the
    // buffer holds (a last line without a line end comes alone and without
    // one); false at the end or when reading failed. lineOffset() is then
    // the offset of the first of them.
    bool nextLines(std::string_view& lines);
    // The file offset of the line last handed out, and of the line after it.
    std::uint64_t lineOffset() const noexcept { return lineOffset_; }
    std::uint64_t nextOffset() const noexcept { return base_ + pos_; }
    bool failed() const noexcept { return failed_; }
    // Failed at a line longer than the longest allowed.
    bool lineTooLong() const noexcept { return tooLong_; }

private:
    bool fill();

    int fd_;
    std::uint64_t end_;
    std::size_t maxLine_;
    // Room that is read into before it is looked at, so never cleared.
    class Buffer {
    public:
        char* data() noexcept { return bytes_.get(); }
        const char* data() const noexcept { return bytes_.get(); }
        std::size_t size() const noexcept { return size_; }
        char operator[](std::size_t i) const noexcept { return bytes_[i]; }
        // Room for size bytes, the first `kept` of those held kept.
        void resize(std::size_t size, std::size_t kept = 0);

    private:
        std::unique_ptr<char[]> bytes_;
        std::size_t size_ = 0;
    };
    Buffer buffer_;
    std::uint64_t base_;   // file offset of buffer_[0]
    std::size_t pos_ = 0;  // first byte not yet handed out
    std::size_t size_ = 0; // bytes held
    std::uint64_t lineOffset_ = 0;
    bool failed_ = false;
    bool tooLong_ = false;
};

// Whether the file holds a line longer than ListingLines allows (read through
// once: for the message of a file that could not be indexed).
bool holdsOverlongLine(const ListingFile& file);

} // namespace platform
