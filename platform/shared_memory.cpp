#include "platform/shared_memory.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Longest escaped name kept as it is; longer ones are cut and hashed. Together
// with "korvalen-<uid>-" this stays well inside one path component.
constexpr std::size_t kMaxEscapedName = 200;
constexpr std::size_t kKeptWhenHashed = 180;

// The session scope of the user's blocks: programs started with the same
// KORVALEN_SESSION share their blocks, and those of another scope (or of no
// scope) are never met. A value that is not 1 to 32 letters, digits, '_' or
// '-' is ignored. '+' never appears in an escaped name, so a scoped name
// cannot meet a name of the unscoped user.
std::string sessionScope()
{
    const char* v = std::getenv(kSessionScopeVariable);
    if (v == nullptr)
        return {};
    const std::string_view scope(v);
    if (scope.empty() || scope.size() > kMaxSessionScope)
        return {};
    for (unsigned char c : scope)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return {};
    return "+" + std::string(scope);
}

std::string userPrefix()
{
    return "/korvalen-" + std::to_string(static_cast<unsigned long>(::geteuid())) + sessionScope();
}

// The gate's file name in the user's folder.
std::string gateLeaf()
{
    return userPrefix().substr(1) + ".gate";
}

// An object's file name in the user's folder: its system name without the '/'.
std::string objectLeaf(const std::string& systemName)
{
    return systemName.substr(1);
}

bool keptAsIs(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

std::uint64_t fnv1a(std::string_view s)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string errnoText(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

SharedMemoryResult failure(SharedMemoryStatus status, int err, std::string message)
{
    SharedMemoryResult r;
    r.status = status;
    r.osError = err;
    r.message = std::move(message);
    return r;
}

SharedMemoryResult systemFailure(std::string_view what, std::string_view name, int err)
{
    return failure(SharedMemoryStatus::SystemError, err,
                   std::string(what) + " of shared memory \"" + std::string(name) + "\" failed: " + errnoText(err));
}

int flockRetry(int fd, int op)
{
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

int ftruncateRetry(int fd, off_t size)
{
    int rc;
    do {
        rc = ::ftruncate(fd, size);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// The owner and mode test that every object of ours must pass.
SharedMemoryResult checkObject(int fd, std::string_view name, struct stat& st)
{
    if (::fstat(fd, &st) != 0)
        return systemFailure("Inspection", name, errno);
    if (st.st_uid != ::geteuid())
        return failure(SharedMemoryStatus::NotOwned, EPERM,
                       "Shared memory \"" + std::string(name) + "\" belongs to another user");
    if (!S_ISREG(st.st_mode))
        return failure(SharedMemoryStatus::Unsafe, EINVAL,
                       "Shared memory \"" + std::string(name) + "\" is not a memory object");
    if ((st.st_mode & 077) != 0)
        return failure(SharedMemoryStatus::LooseMode, EPERM,
                       "Shared memory \"" + std::string(name) + "\" is open to other users");
    return {};
}

// The failure of opening a file of the user's folder with O_NOFOLLOW.
SharedMemoryResult openFailure(std::string_view what, std::string_view name, int err)
{
    if (err == ELOOP)
        return failure(SharedMemoryStatus::Unsafe, err,
                       "Shared memory \"" + std::string(name) + "\" is a symbolic link; it is not used");
    if (err == EACCES)
        return failure(SharedMemoryStatus::NotOwned, err,
                       "Shared memory \"" + std::string(name) + "\" belongs to another user");
    return systemFailure(what, name, err);
}

// The user's folder of blocks, open for the calls that name files in it.
// Only a real folder (no symbolic link) that belongs to the user and is
// closed to everyone else is used: nobody else can then create, replace or
// remove a name in it.
class UserFolder {
public:
    UserFolder() = default;
    ~UserFolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UserFolder(const UserFolder&) = delete;
    UserFolder& operator=(const UserFolder&) = delete;

    SharedMemoryResult open()
    {
        const std::string path = SharedMemory::userFolder();
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            const int err = errno;
            return folderFailure(SharedMemoryStatus::SystemError, err, path, "cannot be made: " + errnoText(err));
        }
        fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) {
            const int err = errno;
            if (err == ELOOP || err == ENOTDIR)
                return folderFailure(SharedMemoryStatus::Unsafe, err, path,
                                     "is not a folder (a symbolic link or a file)");
            return folderFailure(SharedMemoryStatus::SystemError, err, path, "cannot be opened: " + errnoText(err));
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int err = errno;
            return folderFailure(SharedMemoryStatus::SystemError, err, path, "cannot be inspected: " + errnoText(err));
        }
        if (st.st_uid != ::geteuid())
            return folderFailure(SharedMemoryStatus::NotOwned, EPERM, path, "belongs to another user");
        if ((st.st_mode & 077) != 0)
            return folderFailure(SharedMemoryStatus::LooseMode, EPERM, path, "is open to other users");
        return {};
    }

    int fd() const { return fd_; }

private:
    static SharedMemoryResult folderFailure(SharedMemoryStatus status, int err, const std::string& path,
                                            const std::string& what)
    {
        std::string text = "The folder of this user's shared memory, " + path + ", " + what;
        // Something that is not the user's own folder stands in its place.
        if (status != SharedMemoryStatus::SystemError)
            text += "; remove it, or set XDG_RUNTIME_DIR to the user's own runtime folder";
        return failure(status, err, text);
    }

    int fd_ = -1;
};

// Serialises opening and closing of all the user's blocks: held exclusively
// for the few calls that decide who creates or removes a block. Its holder
// removes the gate file when it lets go, so no gate is ever left behind; a
// waiter that then finds it locked a removed file tries again with the new
// one.
class Gate {
public:
    explicit Gate(const UserFolder& folder) : folder_(folder) {}
    ~Gate()
    {
        if (fd_ >= 0) {
            ::unlinkat(folder_.fd(), gateLeaf().c_str(), 0);
            ::close(fd_); // also gives up the lock
        }
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    SharedMemoryResult acquire()
    {
        const std::string leaf = gateLeaf();
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const int fd = ::openat(folder_.fd(), leaf.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0)
                return openFailure("Opening the lock", leaf, errno);
            struct stat st {};
            SharedMemoryResult r = checkObject(fd, leaf, st);
            if (r.ok() && flockRetry(fd, LOCK_EX) != 0)
                r = systemFailure("Locking", leaf, errno);
            if (!r.ok()) {
                ::close(fd);
                return r;
            }
            if (isCurrentGate(fd, leaf)) {
                fd_ = fd;
                return {};
            }
            ::close(fd);
        }
        return failure(SharedMemoryStatus::SystemError, EAGAIN,
                       "Shared memory: the lock \"" + leaf + "\" keeps changing; try again");
    }

private:
    static constexpr int kAttempts = 1000;

    // The locked file is still the one the name stands for.
    bool isCurrentGate(int fd, const std::string& leaf) const
    {
        struct stat locked {
        }, named{};
        return ::fstat(fd, &locked) == 0 && locked.st_nlink > 0 &&
               ::fstatat(folder_.fd(), leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
    }

    const UserFolder& folder_;
    int fd_ = -1;
};

// The block's file in the user folder, created unless only an existing one
// is wanted.
SharedMemoryResult openObjectFile(int dirFd, const std::string& leaf, std::string_view name, bool existingOnly, int& fd)
{
    fd = ::openat(dirFd, leaf.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (existingOnly ? 0 : O_CREAT), 0600);
    if (fd >= 0)
        return {};
    const int err = errno;
    if (err == ENOENT && existingOnly)
        return failure(SharedMemoryStatus::NotFound, err, "Shared memory \"" + std::string(name) + "\" does not exist");
    return openFailure(existingOnly ? "Opening" : "Creating", name, err);
}

// The first holder of a block (the exclusive lock was had) gives it its
// size and then shares the lock; whatever the file held was left behind.
// On failure the file is removed and closed.
SharedMemoryResult startFresh(int dirFd, const std::string& leaf, int fd, std::string_view name, std::size_t size,
                              bool existingOnly)
{
    auto drop = [&]() {
        ::unlinkat(dirFd, leaf.c_str(), 0);
        ::close(fd);
    };
    if (existingOnly) {
        drop();
        return failure(SharedMemoryStatus::NotFound, ENOENT,
                       "Shared memory \"" + std::string(name) + "\" does not exist");
    }
    if (ftruncateRetry(fd, 0) != 0 || ftruncateRetry(fd, static_cast<off_t>(size)) != 0 || ::fchmod(fd, 0600) != 0) {
        const int err = errno;
        drop();
        return systemFailure("Sizing", name, err);
    }
    if (flockRetry(fd, LOCK_SH | LOCK_NB) != 0) {
        const int err = errno;
        drop();
        return systemFailure("Locking", name, err);
    }
    return {};
}

// Joins a block that others hold (lockErr is why the exclusive lock was
// refused): shares its lock and checks its size by the rule; mapSize is
// the size it has. On failure the file is closed.
SharedMemoryResult joinHeld(int fd, int lockErr, std::string_view name, std::size_t size, SharedMemorySize rule,
                            const struct stat& st, std::size_t& mapSize)
{
    if (lockErr != EWOULDBLOCK) {
        ::close(fd);
        return systemFailure("Locking", name, lockErr);
    }
    // Exclusive locks are only taken under the gate, which we hold.
    if (flockRetry(fd, LOCK_SH | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return systemFailure("Locking", name, err);
    }
    const auto have = static_cast<std::uint64_t>(st.st_size);
    const bool fits = rule == SharedMemorySize::Exact ? have == size : (have >= size && have <= SharedMemory::kMaxSize);
    if (!fits) {
        ::close(fd);
        return failure(SharedMemoryStatus::SizeMismatch, EINVAL,
                       "Shared memory \"" + std::string(name) + "\" has " + std::to_string(have) + " bytes, expected " +
                           std::to_string(size));
    }
    mapSize = static_cast<std::size_t>(have);
    return {};
}

} // namespace

std::string SharedMemory::userFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/korvalen";
    const std::string leaf = "/korvalen-" + std::to_string(static_cast<unsigned long>(::geteuid()));
    struct stat st {};
    if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode))
        return "/dev/shm" + leaf;
    return "/tmp" + leaf;
}

std::string SharedMemory::systemName(std::string_view name)
{
    if (name.empty())
        return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(name.size());
    for (unsigned char c : name) {
        if (keptAsIs(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0x0F];
        }
    }
    if (escaped.size() > kMaxEscapedName) {
        // Cut before a "%XX" group, never inside one, then add the hash of
        // the whole name. '~' never appears in an escaped name, so a hashed
        // name cannot meet a name kept as it is.
        std::size_t cut = kKeptWhenHashed;
        if (escaped[cut - 1] == '%')
            cut -= 1;
        else if (escaped[cut - 2] == '%')
            cut -= 2;
        escaped.resize(cut);
        std::uint64_t h = fnv1a(name);
        escaped += '~';
        for (int shift = 60; shift >= 0; shift -= 4)
            escaped += hex[(h >> shift) & 0x0F];
    }
    return userPrefix() + "-" + escaped;
}

SharedMemory::~SharedMemory()
{
    close();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      fd_(std::exchange(other.fd_, -1)), created_(std::exchange(other.created_, false)), name_(std::move(other.name_)),
      systemName_(std::move(other.systemName_))
{
    other.reset();
}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept
{
    if (this != &other) {
        close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        fd_ = std::exchange(other.fd_, -1);
        created_ = std::exchange(other.created_, false);
        name_ = std::move(other.name_);
        systemName_ = std::move(other.systemName_);
        other.reset();
    }
    return *this;
}

void SharedMemory::reset() noexcept
{
    data_ = nullptr;
    size_ = 0;
    fd_ = -1;
    created_ = false;
    name_.clear();
    systemName_.clear();
}

SharedMemoryResult SharedMemory::open(std::string_view name, std::size_t size, SharedMemoryOpen how,
                                      SharedMemorySize rule)
{
    close();
    if (name.empty())
        return failure(SharedMemoryStatus::BadName, EINVAL, "Shared memory needs a name");
    if (size == 0 || size > kMaxSize)
        return failure(SharedMemoryStatus::BadSize, EINVAL,
                       "Shared memory \"" + std::string(name) + "\": size " + std::to_string(size) +
                           " is out of range");
    const std::string sys = systemName(name);

    UserFolder folder;
    SharedMemoryResult r = folder.open();
    if (!r.ok())
        return r;
    Gate gate(folder);
    r = gate.acquire();
    if (!r.ok())
        return r;

    const std::string leaf = objectLeaf(sys);
    const bool existingOnly = how == SharedMemoryOpen::ExistingOnly;
    int fd = -1;
    r = openObjectFile(folder.fd(), leaf, name, existingOnly, fd);
    if (!r.ok())
        return r;
    struct stat st {};
    r = checkObject(fd, name, st);
    if (!r.ok()) {
        ::close(fd);
        return r;
    }
    std::size_t mapSize = size;
    const bool first = flockRetry(fd, LOCK_EX | LOCK_NB) == 0;
    const int lockErr = first ? 0 : errno;
    r = first ? startFresh(folder.fd(), leaf, fd, name, size, existingOnly)
              : joinHeld(fd, lockErr, name, size, rule, st, mapSize);
    if (!r.ok())
        return r;

    void* p = ::mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        const int err = errno;
        if (first)
            ::unlinkat(folder.fd(), leaf.c_str(), 0);
        ::close(fd);
        return systemFailure("Mapping", name, err);
    }
    if (first)
        std::memset(p, 0, mapSize);

    data_ = static_cast<std::uint8_t*>(p);
    size_ = mapSize;
    fd_ = fd;
    created_ = first;
    name_ = std::string(name);
    systemName_ = sys;
    return {};
}

void SharedMemory::close() noexcept
{
    if (data_ == nullptr)
        return;
    UserFolder folder;
    Gate gate(folder);
    bool gated = false;
    try {
        gated = folder.open().ok() && gate.acquire().ok();
    } catch (...) {
        // Building the names can fail for want of memory; close without
        // removing the object then: the next first opener empties it anyway.
    }
    ::munmap(data_, size_);
    // Converting to exclusive succeeds only for the last holder, which
    // removes the object.
    if (gated && flockRetry(fd_, LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(folder.fd(), objectLeaf(systemName_).c_str(), 0);
    ::close(fd_);
    reset();
}

} // namespace platform
