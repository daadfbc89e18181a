// The file work under compound files (compound_file.cpp and
// compound_file_writer.cpp): descriptors, locks, the new file that replaces
// an old one whole, and libgsf's writer over such a file. Not for use
// outside the compound-file code.
#pragma once

#include "platform/compound_file.h"

#include <gsf/gsf.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

namespace platform::compound_io {

// The largest stream the file format can describe.
inline constexpr std::uint64_t kMaxStreamSize = 0xFFFFFFFFull;

// Sets up libgsf once per process and quiets its diagnostics.
void initGsf();

// GObject references that release themselves.
template <class T>
struct GUnref {
    void operator()(T* p) const noexcept
    {
        if (p)
            g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

struct GErrorFree {
    void operator()(GError* e) const noexcept
    {
        if (e)
            g_error_free(e);
    }
};

// A name as element names are compared (without regard to case).
std::string foldName(const std::string& name);

// The storage result of an operating-system error.
StgResult stgFromErrno(int err, bool writing = false) noexcept;

// A descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept
    {
        if (this != &o) {
            reset();
            fd_ = o.release();
        }
        return *this;
    }
    int get() const noexcept { return fd_; }
    int release() noexcept
    {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    explicit operator bool() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The folder of a path ("." for a bare name).
std::string parentDir(const std::string& path);

// Whether an existing file may be replaced: it and its folder writable.
StgResult checkReplaceable(const std::string& path, int& osError);

// Opens an existing file and takes the flock() lock (0: none), making sure
// that the lock is held on the file the path names now.
StgResult openLocked(const std::string& path, int lock, Fd& out, int& osError);

// Removes the new files that earlier writes of the file at path left
// beside it when their writer was killed (see ReplacementFile); those of
// writes still at work and every other file stay.
void removeAbandonedTemporaries(const std::string& path);

// A new file beside the one at a path, which takes that file's place whole
// at install(): written, flushed to disk, locked and renamed over it (a
// symbolic link stays a link; the file it points to is replaced). Until
// then the old file is untouched; a replacement that is not installed
// removes its file. The new file is named ".NAME.saving-XXXXXX" and locked
// while it is written; begin() removes those of earlier writes of the same
// file that nobody holds any more (their writer was killed), as opening the
// file does.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the new file, with the owner and permissions of old (or those
    // the umask leaves when old is closed).
    StgResult begin(const std::string& path, const Fd& old, int& osError);
    int fd() const noexcept { return out_.get(); }
    const std::string& name() const noexcept { return tmp_; }
    // Flushes, locks (lock: the flock() to take, 0 for none) and renames
    // the new file into place, never over an existing file when noReplace.
    // On success the new file's descriptor goes to into.
    StgResult install(int lock, bool noReplace, Fd& into, int& osError);
    // Removes the new file now.
    void discard() noexcept;

private:
    std::string target_;
    std::string dir_;
    std::string tmp_;
    Fd out_;
};

// libgsf's compound-file writer over a duplicate of a descriptor, through
// a large stdio buffer. Whatever is written to it is in the file as soon as
// the buffer passes it on.
class OleWriter {
public:
    OleWriter() = default;
    ~OleWriter();
    OleWriter(const OleWriter&) = delete;
    OleWriter& operator=(const OleWriter&) = delete;

    // false with osError set when the writer cannot be made.
    bool open(int outFd, const std::string& name, const std::array<std::uint8_t, 16>& rootClassId, int& osError);
    GsfOutfile* root() const noexcept { return ole_.get(); }
    // Writes the directory and flushes everything to the descriptor.
    bool finish(int& osError);
    // Whether a write to the file has failed so far (libgsf may report such
    // a failure only at a later call, without its cause).
    bool failed() const noexcept { return file_ && std::ferror(file_); }

private:
    FILE* file_ = nullptr;
    GPtr<GsfOutput> sink_;
    GPtr<GsfOutfile> ole_;
};

} // namespace platform::compound_io
