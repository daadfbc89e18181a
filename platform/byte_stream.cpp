/*
 * Turns POSIX file calls and a byte vector into streams that share one interface, and adds
 * whole-file helpers built on the file stream. File failures capture errno, map it to a FileCause
 * and leave as a FileError with the system's text and the path. The memory stream keeps its own
 * position, while the file stream relies on the kernel's offset, so the two differ at and beyond
 * the end. Replacing a whole file writes and syncs a temporary file first and renames it only once
 * it is complete.
 */
#include "platform/byte_stream.h"

#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Several errno values share a cause: a used-up quota (EDQUOT) and a file over the size limit
// (EFBIG) both count as DiskFull. Unlisted values become Generic.
FileCause fileCauseFromErrno(int err) noexcept
{
    switch (err) {
    case 0: return FileCause::None;
    case ENOENT: return FileCause::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return FileCause::BadPath;
    case EMFILE:
    case ENFILE: return FileCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return FileCause::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileCause::DiskFull;
    case ESPIPE: return FileCause::BadSeek;
    case EIO: return FileCause::HardIO;
    case EBUSY:
    case ETXTBSY: return FileCause::SharingViolation;
    case EAGAIN: return FileCause::LockViolation;
    default: return FileCause::Generic;
    }
}

static FileError errnoError(const std::string& what, const std::string& path)
{
    // One copy of errno serves the cause, the number and the text, so later library calls cannot
    // make them disagree.
    int err = errno;
    return FileError(fileCauseFromErrno(err), err, what + ": " + std::strerror(err), path);
}

MemoryStream::MemoryStream(const void* data, std::size_t n)
    : data_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n)
{
}

std::size_t MemoryStream::read(void* buffer, std::size_t n)
{
    // With 8 bytes held and the position at 6, a request for 4 copies 2; at the end it returns 0.
    std::size_t avail = pos_ < data_.size() ? data_.size() - pos_ : 0;
    std::size_t take = n < avail ? n : avail;
    if (take) {
        std::memcpy(buffer, data_.data() + pos_, take);
        pos_ += take;
    }
    return take;
}

void MemoryStream::write(const void* buffer, std::size_t n)
{
    if (n == 0)
        return;
    // Overwrites first and grows only for the rest: 4 bytes written at position 6 of 8 replace two
    // and extend the buffer to 10.
    if (pos_ + n > data_.size())
        data_.resize(pos_ + n);
    std::memcpy(data_.data() + pos_, buffer, n);
    pos_ += n;
}

void MemoryStream::seek(std::uint64_t pos)
{
    // The end itself is allowed, so appending works. Keeping the position within the data means a
    // write never leaves a gap.
    if (pos > data_.size())
        throw FileError(FileCause::BadSeek, EINVAL, "seek beyond the end of a memory stream");
    pos_ = static_cast<std::size_t>(pos);
}

void MemoryStream::setLength(std::uint64_t n)
{
    data_.resize(static_cast<std::size_t>(n));
    // Shrinking pulls the position back to the new end; growing adds zero bytes and leaves it
    // alone.
    if (pos_ > data_.size())
        pos_ = data_.size();
}

FileStream::FileStream(const std::string& nativePath, Mode mode) : path_(nativePath)
{
    // O_CLOEXEC keeps the descriptor out of programs this process executes.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    fd_ = ::open(nativePath.c_str(), flags, 0644);
    if (fd_ < 0)
        throw errnoError("cannot open " + nativePath, nativePath);
}

FileStream::~FileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t FileStream::read(void* buffer, std::size_t n)
{
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    // The kernel may return less than asked before the end, so the loop goes on until n bytes or a
    // zero read. EINTR means a signal came before any data, and the read is repeated.
    while (done < n) {
        ssize_t r = ::read(fd_, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw errnoError("cannot read " + path_, path_);
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void FileStream::write(const void* buffer, std::size_t n)
{
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < n) {
        ssize_t r = ::write(fd_, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw errnoError("cannot write " + path_, path_);
        }
        // A partial write advances the pointer, and the next pass sends only the remainder.
        done += static_cast<std::size_t>(r);
    }
}

std::uint64_t FileStream::position() const
{
    off_t r = ::lseek(fd_, 0, SEEK_CUR);
    return r < 0 ? 0 : static_cast<std::uint64_t>(r);
}

void FileStream::seek(std::uint64_t pos)
{
    // Unlike the memory stream, a position past the end is accepted; a later write there leaves a
    // gap that reads as zeros.
    if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0)
        throw errnoError("cannot seek in " + path_, path_);
}

std::uint64_t FileStream::length() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

void FileStream::setLength(std::uint64_t n)
{
    // The file offset does not move, so after shrinking it can lie beyond the end.
    if (::ftruncate(fd_, static_cast<off_t>(n)) != 0)
        throw errnoError("cannot resize " + path_, path_);
}

void FileStream::flush()
{
    // fsync gives EINVAL for descriptors that cannot be synced, such as pipes; that is not treated
    // as a failure.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        throw errnoError("cannot flush " + path_, path_);
}

std::vector<std::uint8_t> readWholeFile(const std::string& nativePath)
{
    FileStream f(nativePath, FileStream::Mode::Read);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(f.length()));
    // Trims the buffer to what was read, in case the file shrank after its length was taken.
    data.resize(f.read(data.data(), data.size()));
    return data;
}

void writeWholeFileAtomic(const std::string& nativePath, const void* data, std::size_t n)
{
    // A symbolic link stays a link: the file it points to is replaced.
    std::string target = nativePath;
    std::error_code linkError;
    if (std::filesystem::is_symlink(nativePath, linkError)) {
        auto real = std::filesystem::canonical(nativePath, linkError);
        if (!linkError)
            target = real.string();
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // The temporary file sits beside the target because rename cannot cross file systems. The
    // process id keeps two programs from sharing one: "a.dat" in process 42 uses "a.dat.tmp-42".
    std::string tmp = target + ".tmp-" + std::to_string(::getpid());
    try {
        FileStream f(tmp, FileStream::Mode::Create);
        // The new file takes the permissions of the one it replaces before
        // any byte goes in: a private file stays private.
        if (replacing)
            ::chmod(tmp.c_str(), old.st_mode & 07777);
        f.write(data, n);
        // Syncs before the rename, so the new name does not point to data that has not reached the
        // disk. The stream closes at the end of this block.
        f.flush();
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        // The error is built before unlink, which could overwrite errno.
        FileError e = errnoError("cannot replace " + nativePath, nativePath);
        ::unlink(tmp.c_str());
        throw e;
    }
}

} // namespace platform
