#include "platform/compound_file_io.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace platform::compound_io {

namespace {

bool sameFile(int fd, const std::string& path)
{
    struct stat a {
    }, b{};
    if (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void syncDirectory(const std::string& dir)
{
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

// The file a write replaces: a symbolic link stays a link, and the file it
// points to is replaced.
std::string replacedFile(const std::string& path)
{
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        std::error_code ec;
        auto real = std::filesystem::canonical(path, ec);
        if (!ec)
            return real.string();
    }
    return path;
}

// The random part that ends a temporary's name.
constexpr const char* kTempRandom = "XXXXXX";
constexpr std::size_t kTempRandomLength = 6;

// What the names of the temporaries beside target begin with: hidden, the
// target's name, and a mark that tells them from the user's own files.
std::string tempNamePrefix(const std::string& target)
{
    std::string base = std::filesystem::path(target).filename().string();
    if (base.size() > 200)
        base.resize(200);
    return "." + base + ".saving-";
}

// Whether a temporary beside the target can be removed: a writer holds an
// exclusive lock on its temporary from the moment it makes it until the
// temporary is renamed into place or removed, so one that can be locked was
// left by a writer that is gone (killed while it wrote).
bool isAbandoned(int dirFd, const std::string& name)
{
    Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {
    }, now{};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Still the file of that name (not one renamed into place meanwhile).
    return ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
           now.st_ino == st.st_ino;
}

// Removes the temporaries of earlier saves of target that their writers
// left behind; those of saves still running stay.
void removeAbandonedTemporariesIn(const std::string& target, const std::string& dir)
{
    const std::string prefix = tempNamePrefix(target);
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd)
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + kTempRandomLength && name.compare(0, prefix.size(), prefix) == 0 &&
            isAbandoned(dirFd.get(), name))
            ::unlinkat(dirFd.get(), name.c_str(), 0);
    }
}

// The new file takes the old one's owner (where we may) and permissions; a
// file that replaces none gets those the umask leaves.
void takeOwnerAndMode(int outFd, const Fd& old)
{
    struct stat st {};
    if (old && ::fstat(old.get(), &st) == 0) {
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(outFd, st.st_uid, st.st_gid) != 0) {
            // Not allowed: the file becomes ours, as any rewrite by us would.
        }
        ::fchmod(outFd, st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(outFd, 0666 & ~mask);
    }
}

// Renames tmp to target (never over an existing file when noReplace); 0 on
// success, else -1 with errno set.
int renameIntoPlace(const std::string& tmp, const std::string& target, bool noReplace)
{
    if (!noReplace)
        return ::rename(tmp.c_str(), target.c_str());
    int rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link also
        // refuses to replace an existing name.
        rc = ::link(tmp.c_str(), target.c_str());
        if (rc == 0)
            ::unlink(tmp.c_str());
    }
    return rc;
}

} // namespace

void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // Damaged files are reported through our results; libgsf's own
        // diagnostics about them would only clutter standard error.
        auto quiet = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {};
        for (const char* domain : {"libgsf:msole", "libgsf"})
            g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), quiet, nullptr);
    });
}

void removeAbandonedTemporaries(const std::string& path)
{
    const std::string target = replacedFile(path);
    removeAbandonedTemporariesIn(target, parentDir(target));
}

StgResult stgFromErrno(int err, bool writing) noexcept
{
    switch (err) {
    case 0: return stg::S_OK;
    case ENOENT: return stg::STG_E_FILENOTFOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return stg::STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return stg::STG_E_ACCESSDENIED;
    case EROFS: return stg::STG_E_DISKISWRITEPROTECTED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return stg::STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE: return stg::STG_E_TOOMANYOPENFILES;
    case ENOMEM: return stg::STG_E_INSUFFICIENTMEMORY;
    case EWOULDBLOCK: return stg::STG_E_SHAREVIOLATION;
    case EEXIST: return stg::STG_E_FILEALREADYEXISTS;
    case ESPIPE: return stg::STG_E_SEEKERROR;
    case EIO: return writing ? stg::STG_E_WRITEFAULT : stg::STG_E_READFAULT;
    default: return writing ? stg::STG_E_WRITEFAULT : stg::E_FAIL;
    }
}

std::string parentDir(const std::string& path)
{
    std::filesystem::path p(path);
    std::string d = p.parent_path().string();
    return d.empty() ? std::string(".") : d;
}

StgResult checkReplaceable(const std::string& path, int& osError)
{
    if (::access(parentDir(path).c_str(), W_OK) == 0 && ::access(path.c_str(), W_OK) == 0)
        return stg::S_OK;
    osError = errno;
    if (osError == ENOENT)
        return stg::STG_E_FILENOTFOUND;
    return osError == EROFS ? stg::STG_E_DISKISWRITEPROTECTED : stg::STG_E_ACCESSDENIED;
}

// Opens an existing file and takes the lock of the mode, making sure that the
// lock is held on the file the path names now (a commit elsewhere may rename a
// new file over it between the open and the lock).
StgResult openLocked(const std::string& path, int lock, Fd& out, int& osError)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) {
            osError = errno;
            return stgFromErrno(osError);
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) {
            osError = errno;
            return stgFromErrno(osError);
        }
        if (!S_ISREG(st.st_mode)) {
            osError = EISDIR;
            return stg::STG_E_ACCESSDENIED;
        }
        if (lock && ::flock(fd.get(), lock | LOCK_NB) != 0) {
            osError = errno;
            return osError == EWOULDBLOCK ? stg::STG_E_SHAREVIOLATION : stgFromErrno(osError);
        }
        if (sameFile(fd.get(), path)) {
            out = std::move(fd);
            return stg::S_OK;
        }
    }
    osError = EAGAIN;
    return stg::STG_E_SHAREVIOLATION;
}

// ---------------------------------------------------------------------------

ReplacementFile::~ReplacementFile()
{
    discard();
}

void ReplacementFile::discard() noexcept
{
    if (!out_)
        return;
    out_.reset();
    ::unlink(tmp_.c_str());
}

StgResult ReplacementFile::begin(const std::string& path, const Fd& old, int& osError)
{
    discard();
    target_ = replacedFile(path);
    dir_ = parentDir(target_);
    removeAbandonedTemporariesIn(target_, dir_);
    tmp_ = dir_ + "/" + tempNamePrefix(target_) + kTempRandom;
    out_.reset(::mkostemp(tmp_.data(), O_CLOEXEC));
    if (!out_) {
        osError = errno;
        return stgFromErrno(osError, true);
    }
    // Held while the file is written: the lock tells a live writer's file
    // from one a killed writer left.
    ::flock(out_.get(), LOCK_EX | LOCK_NB);
    takeOwnerAndMode(out_.get(), old);
    return stg::S_OK;
}

StgResult ReplacementFile::install(int lock, bool noReplace, Fd& into, int& osError)
{
    StgResult r = stg::S_OK;
    if (::fsync(out_.get()) != 0) {
        osError = errno;
        r = stgFromErrno(osError, true);
    } else if (::flock(out_.get(), (lock ? lock : LOCK_UN) | LOCK_NB) != 0) {
        osError = errno;
        r = stg::STG_E_SHAREVIOLATION;
    } else if (renameIntoPlace(tmp_, target_, noReplace) != 0) {
        osError = errno;
        r = stgFromErrno(osError, true);
    }
    if (stg::failed(r)) {
        discard();
        return r;
    }
    syncDirectory(dir_);
    into = std::move(out_); // the old file's lock goes with its descriptor
    return stg::S_OK;
}

// ---------------------------------------------------------------------------

OleWriter::~OleWriter()
{
    ole_.reset();
    sink_.reset();
    if (file_)
        std::fclose(file_);
}

bool OleWriter::open(int outFd, const std::string& name, const std::array<std::uint8_t, 16>& rootClassId, int& osError)
{
    int wfd = ::fcntl(outFd, F_DUPFD_CLOEXEC, 0);
    file_ = wfd >= 0 ? ::fdopen(wfd, "wb") : nullptr;
    if (!file_) {
        osError = errno;
        if (wfd >= 0)
            ::close(wfd);
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    sink_.reset(gsf_output_stdio_new_FILE(name.c_str(), file_, TRUE));
    ole_.reset(sink_ ? gsf_outfile_msole_new(sink_.get()) : nullptr);
    if (!ole_) {
        osError = EIO;
        return false;
    }
    if (rootClassId != std::array<std::uint8_t, 16>{})
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole_.get()), rootClassId.data());
    return true;
}

bool OleWriter::finish(int& osError)
{
    errno = 0;
    bool ok = gsf_output_close(GSF_OUTPUT(ole_.get()));
    if (!ok)
        osError = errno ? errno : EIO;
    ole_.reset();
    sink_.reset();
    if (ok && (std::fflush(file_) != 0 || std::ferror(file_))) {
        osError = errno ? errno : EIO;
        ok = false;
    }
    if (std::fclose(file_) != 0 && ok) {
        osError = errno ? errno : EIO;
        ok = false;
    }
    file_ = nullptr;
    return ok;
}

} // namespace platform::compound_io
