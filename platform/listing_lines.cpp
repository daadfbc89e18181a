/*
 * Splits a stretch of a file into lines. ListingFile opens the file and records its identity and
 * size; ListingLines borrows the descriptor, which must stay open while it reads. The buffer is a
 * window on the file: its first byte lies at offset base_, bytes before pos_ are handed out, and
 * those from pos_ to size_ are still to come. Both next() and nextLines() consume from pos_ and
 * call fill() only when no line end is left there; fill() may move or replace the buffer, which
 * ends earlier views.
 */
#include "platform/listing_lines.h"

#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

ListingFile::ListingFile(const std::string& nativePath)
{
    const platform::RegularFile file = platform::openRegularFile(nativePath);
    fd_ = file.fd;
    notRegular_ = file.notRegular;
    // The stamp then stays all zero, so a reader bounded by its size reads nothing.
    if (fd_ < 0)
        return;
    const struct stat& info = file.info;
    stamp_.device = info.st_dev;
    stamp_.inode = info.st_ino;
    stamp_.size = static_cast<std::uint64_t>(info.st_size);
    stamp_.modifiedSeconds = info.st_mtim.tv_sec;
    stamp_.modifiedNanoseconds = info.st_mtim.tv_nsec;
}

ListingFile::~ListingFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void ListingLines::Buffer::resize(std::size_t size, std::size_t kept)
{
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    if (kept > 0)
        std::memcpy(bytes.get(), bytes_.get(), std::min(kept, size));
    bytes_ = std::move(bytes);
    size_ = size;
}

ListingLines::ListingLines(int fd, std::uint64_t offset, std::uint64_t end, std::size_t maxLineLength)
    : fd_(fd), end_(end), maxLine_(maxLineLength), base_(offset)
{
    // A block, or less for what is left of a small file.
    const std::uint64_t left = end > offset ? end - offset : 0;
    buffer_.resize(std::max<std::size_t>(1, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                {std::uint64_t{kBlockSize}, left + 1, std::uint64_t{maxLineLength}}))));
}

// Moves what is left to the front and reads more after it; false when
// nothing more can be read.
bool ListingLines::fill()
{
    if (base_ + size_ >= end_ || failed_)
        return false;
    // Advancing base_ by the bytes dropped keeps base_ + pos_, the file offset of the next line,
    // unchanged.
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, size_ - pos_);
        base_ += pos_;
        size_ -= pos_;
        pos_ = 0;
    }
    // Still full after the move means one unfinished line fills the whole buffer. It doubles up to
    // maxLine_, so a line must fit there together with its line end.
    if (size_ == buffer_.size()) {
        if (buffer_.size() >= maxLine_) {
            failed_ = true; // a line longer than any listing writes
            tooLong_ = true;
            return false;
        }
        buffer_.resize(std::min(buffer_.size() * 2, maxLine_), size_);
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - size_, end_ - (base_ + size_)));
    ssize_t got = 0;
    do {
        got = ::pread(fd_, buffer_.data() + size_, wanted, static_cast<off_t>(base_ + size_));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        // An error, or a file cut shorter than when it was stamped.
        failed_ = got < 0;
        // Ending the range here makes later calls stop at the first test. After a shortened file
        // the bytes still held go out as the last line; after an error they do not.
        end_ = base_ + size_;
        return false;
    }
    size_ += static_cast<std::size_t>(got);
    return true;
}

bool ListingLines::next(std::string_view& line)
{
    std::size_t searched = pos_;
    for (;;) {
        const char* start = buffer_.data() + searched;
        const void* found = std::memchr(start, '\n', size_ - searched);
        if (found != nullptr) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
            std::size_t length = at - pos_;
            if (length > 0 && buffer_[pos_ + length - 1] == '\r')
                --length;
            line = std::string_view(buffer_.data() + pos_, length);
            lineOffset_ = base_ + pos_;
            pos_ = at + 1;
            return true;
        }
        const std::size_t held = size_ - pos_;
        if (!fill()) {
            if (failed_ || pos_ == size_)
                return false;
            // The last line, without a line end.
            std::size_t length = size_ - pos_;
            if (buffer_[pos_ + length - 1] == '\r')
                --length;
            line = std::string_view(buffer_.data() + pos_, length);
            lineOffset_ = base_ + pos_;
            pos_ = size_;
            return true;
        }
        // Only the new bytes need searching. With pos_ 900 and size_ 1000, held is 100; fill()
        // moves pos_ to 0, and the search resumes at 100.
        searched = pos_ + held;
    }
}

bool ListingLines::nextLines(std::string_view& lines)
{
    for (;;) {
        const char* start = buffer_.data() + pos_;
        // Searching backwards finds the end of the last whole line, and the partial line after it
        // waits for the next call.
        const void* last = size_ > pos_ ? ::memrchr(start, '\n', size_ - pos_) : nullptr;
        if (last != nullptr) {
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(last) - buffer_.data()) + 1;
            lines = std::string_view(start, end - pos_);
            lineOffset_ = base_ + pos_;
            pos_ = end;
            return true;
        }
        if (!fill()) {
            if (failed_ || pos_ == size_)
                return false;
            lines = std::string_view(buffer_.data() + pos_, size_ - pos_);
            lineOffset_ = base_ + pos_;
            pos_ = size_;
            return true;
        }
    }
}

bool holdsOverlongLine(const ListingFile& file)
{
    ListingLines lines(file.descriptor(), 0, file.stamp().size);
    std::string_view line;
    while (lines.next(line)) {
    }
    return lines.lineTooLong();
}

} // namespace platform
