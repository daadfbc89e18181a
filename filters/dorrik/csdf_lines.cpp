#include "filters/dorrik/csdf_lines.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filters {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

bool isTrailingSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// read() until count bytes arrived, the file ended or an error occurred;
// the bytes read, or -1 on an error.
long long readFully(int fd, char* to, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, to + got, count - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(got);
}

} // namespace

std::string_view trimRightSpace(std::string_view text) noexcept
{
    std::size_t n = text.size();
    while (n > 0 && isTrailingSpace(text[n - 1]))
        --n;
    return text.substr(0, n);
}

CsdfLineReader::~CsdfLineReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool CsdfLineReader::open(const std::string& path)
{
    const platform::RegularFile file = platform::openRegularFile(path);
    fd_ = file.fd;
    notRegular_ = file.notRegular;
    if (fd_ < 0)
        return false;
    buffer_.resize(kBlockSize);
    return true;
}

// Keeps the unread tail (from the last line's start, so that unread() stays
// valid), then reads the next block after it, growing the buffer when a
// single line fills it.
bool CsdfLineReader::refill()
{
    if (atEnd_ || fd_ < 0)
        return false;
    const std::size_t keep = lastStart_ <= pos_ ? lastStart_ : pos_;
    std::memmove(buffer_.data(), buffer_.data() + keep, end_ - keep);
    base_ += keep;
    end_ -= keep;
    pos_ -= keep;
    lastStart_ -= keep;
    // A line longer than the buffer doubles it, so that a long line is
    // moved only a few times.
    if (buffer_.size() - end_ < kBlockSize / 2)
        buffer_.resize(buffer_.size() * 2);
    const long long n = readFully(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n <= 0) {
        atEnd_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(n);
    return true;
}

bool CsdfLineReader::next(CsdfLine& line)
{
    std::size_t scanFrom = pos_;
    for (;;) {
        const void* nl = std::memchr(buffer_.data() + scanFrom, '\n', end_ - scanFrom);
        if (nl) {
            const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data());
            if (stop - pos_ > kMaxLineLength) {
                tooLong_ = true;
                atEnd_ = true;
                return false;
            }
            lastStart_ = pos_;
            line.text = trimRightSpace(std::string_view(buffer_.data() + pos_, stop - pos_));
            line.offset = base_ + pos_;
            pos_ = stop + 1;
            return true;
        }
        const std::size_t scanned = end_ - pos_;
        if (scanned > kMaxLineLength) {
            tooLong_ = true;
            atEnd_ = true;
            return false;
        }
        if (!refill())
            break;
        scanFrom = pos_ + scanned;
    }
    if (pos_ >= end_)
        return false;
    if (end_ - pos_ > kMaxLineLength) {
        tooLong_ = true;
        return false;
    }
    // The last line of a file that does not end with a line feed.
    lastStart_ = pos_;
    line.text = trimRightSpace(std::string_view(buffer_.data() + pos_, end_ - pos_));
    line.offset = base_ + pos_;
    pos_ = end_;
    return true;
}

bool readFileRange(const std::string& path, std::uint64_t offset, std::uint64_t count, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0 || ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        ok = false;
    } else {
        // Never more than what the file holds now, whatever the index says.
        const std::uint64_t held =
            static_cast<std::uint64_t>(size) > offset ? static_cast<std::uint64_t>(size) - offset : 0;
        out.resize(static_cast<std::size_t>(count < held ? count : held));
        const long long n = readFully(fd, out.data(), out.size());
        if (n < 0)
            ok = false;
        else
            out.resize(static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

} // namespace filters
