#include "platform/shared_memory.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <cstdlib>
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

std::string gateName()
{
    return userPrefix() + ".gate";
}

bool keptAsIs(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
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
        return failure(SharedMemoryStatus::SystemError, EINVAL,
                       "Shared memory \"" + std::string(name) + "\" is not a memory object");
    if ((st.st_mode & 077) != 0)
        return failure(SharedMemoryStatus::LooseMode, EPERM,
                       "Shared memory \"" + std::string(name) + "\" is open to other users");
    return {};
}

// Serialises opening and closing of all the user's blocks: held exclusively
// for the few calls that decide who creates or removes a block.
class Gate {
public:
    Gate() = default;
    ~Gate()
    {
        if (fd_ >= 0)
            ::close(fd_); // also gives up the lock
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    SharedMemoryResult acquire()
    {
        const std::string name = gateName();
        fd_ = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return systemFailure("Opening the lock", name, errno);
        struct stat st {};
        SharedMemoryResult r = checkObject(fd_, name, st);
        if (!r.ok())
            return r;
        if (flockRetry(fd_, LOCK_EX) != 0)
            return systemFailure("Locking", name, errno);
        return {};
    }

private:
    int fd_ = -1;
};

} // namespace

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
      fd_(std::exchange(other.fd_, -1)), created_(std::exchange(other.created_, false)),
      name_(std::move(other.name_)), systemName_(std::move(other.systemName_))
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

    Gate gate;
    SharedMemoryResult r = gate.acquire();
    if (!r.ok())
        return r;

    int fd;
    if (how == SharedMemoryOpen::ExistingOnly) {
        fd = ::shm_open(sys.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT)
                return failure(SharedMemoryStatus::NotFound, err,
                               "Shared memory \"" + std::string(name) + "\" does not exist");
            if (err == EACCES)
                return failure(SharedMemoryStatus::NotOwned, err,
                               "Shared memory \"" + std::string(name) + "\" belongs to another user");
            return systemFailure("Opening", name, err);
        }
    } else {
        fd = ::shm_open(sys.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int err = errno;
            if (err == EACCES)
                return failure(SharedMemoryStatus::NotOwned, err,
                               "Shared memory \"" + std::string(name) + "\" belongs to another user");
            return systemFailure("Creating", name, err);
        }
    }

    struct stat st {};
    r = checkObject(fd, name, st);
    if (!r.ok()) {
        ::close(fd);
        return r;
    }

    bool first = false;
    std::size_t mapSize = size;
    if (flockRetry(fd, LOCK_EX | LOCK_NB) == 0) {
        // No program holds the block: whatever it holds was left behind.
        first = true;
        if (how == SharedMemoryOpen::ExistingOnly) {
            ::shm_unlink(sys.c_str());
            ::close(fd);
            return failure(SharedMemoryStatus::NotFound, ENOENT,
                           "Shared memory \"" + std::string(name) + "\" does not exist");
        }
        if (ftruncateRetry(fd, 0) != 0 || ftruncateRetry(fd, static_cast<off_t>(size)) != 0 ||
            ::fchmod(fd, 0600) != 0) {
            const int err = errno;
            ::shm_unlink(sys.c_str());
            ::close(fd);
            return systemFailure("Sizing", name, err);
        }
        if (flockRetry(fd, LOCK_SH | LOCK_NB) != 0) {
            const int err = errno;
            ::shm_unlink(sys.c_str());
            ::close(fd);
            return systemFailure("Locking", name, err);
        }
    } else {
        const int err = errno;
        if (err != EWOULDBLOCK) {
            ::close(fd);
            return systemFailure("Locking", name, err);
        }
        // Exclusive locks are only taken under the gate, which we hold.
        if (flockRetry(fd, LOCK_SH | LOCK_NB) != 0) {
            const int err2 = errno;
            ::close(fd);
            return systemFailure("Locking", name, err2);
        }
        const auto have = static_cast<std::uint64_t>(st.st_size);
        const bool fits = rule == SharedMemorySize::Exact ? have == size : (have >= size && have <= kMaxSize);
        if (!fits) {
            ::close(fd);
            return failure(SharedMemoryStatus::SizeMismatch, EINVAL,
                           "Shared memory \"" + std::string(name) + "\" has " + std::to_string(have) +
                               " bytes, expected " + std::to_string(size));
        }
        mapSize = static_cast<std::size_t>(have);
    }

    void* p = ::mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        const int err = errno;
        if (first)
            ::shm_unlink(sys.c_str());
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
    Gate gate;
    bool gated = false;
    try {
        gated = gate.acquire().ok();
    } catch (...) {
        // Building the names can fail for want of memory; close without
        // removing the object then: the next first opener empties it anyway.
    }
    ::munmap(data_, size_);
    // Converting to exclusive succeeds only for the last holder, which
    // removes the object.
    if (gated && flockRetry(fd_, LOCK_EX | LOCK_NB) == 0)
        ::shm_unlink(systemName_.c_str());
    ::close(fd_);
    reset();
}

} // namespace platform
