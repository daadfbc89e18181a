// Named shared memory between the suite's programs.
//
// A block is a file mapped into memory, kept in a folder private to the user
// (see userFolder): a real folder, not a symbolic link, that belongs to the
// user and is closed to group and others, so no other user can create,
// replace or remove a name in it; a folder that fails this is refused with a
// message that names it. A block's file name is its system name (see
// systemName, "korvalen-<uid>-<name>" with the name escaped so that it is
// always one path component); it is opened without following symbolic links,
// created with mode 0600, and a file that belongs to another user, is not a
// regular file or is open to group or others is refused. With the
// environment variable KORVALEN_SESSION set, the names become
// "korvalen-<uid>+<session>-<name>": the programs of one session (which
// inherit the variable) share their blocks apart from every other session
// of the same user.
//
// Liveness: every SharedMemory that maps a block holds a shared flock on the
// file itself. An opener that can take that lock exclusively knows that no
// program holds the block (a program ended without closing, even by kill -9,
// has lost its lock), so it is the first one: it empties the block and reports
// created() == true. All opening and closing of the user's blocks of one
// session scope is serialised by one gate file in the folder, so creation,
// the downgrade to a shared lock and the removal of the file by its last
// holder are never interleaved; the gate's holder removes it when it lets go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The environment variable that scopes the user's blocks to one session of
// the suite (its programs inherit it); see SharedMemory::systemName.
inline constexpr const char* kSessionScopeVariable = "KORVALEN_SESSION";
inline constexpr std::size_t kMaxSessionScope = 32;

enum class SharedMemoryOpen {
    OpenOrCreate, // use a block that some program holds, else make a new empty one
    ExistingOnly, // use a block that some program holds; never make one
};

enum class SharedMemorySize {
    Exact,   // a block held by others must have exactly the requested size
    AtLeast, // a block held by others may be larger; the whole block is mapped
};

enum class SharedMemoryStatus {
    Ok,
    NotFound,     // ExistingOnly and no program holds the block
    BadName,      // empty name
    BadSize,      // size 0 or above SharedMemory::kMaxSize
    SizeMismatch, // the block held by others has another size
    NotOwned,     // the object (or the user's folder) belongs to another user
    LooseMode,    // the object (or the user's folder) can be read or written by group or others
    Unsafe,       // a symbolic link or something other than a file (or folder) stands in its place
    SystemError,  // a system call failed; see osError
};

struct SharedMemoryResult {
    SharedMemoryStatus status = SharedMemoryStatus::Ok;
    int osError = 0;     // errno of the failing call, 0 when none
    std::string message; // for the user or the log; empty when ok

    bool ok() const noexcept { return status == SharedMemoryStatus::Ok; }
};

class SharedMemory {
public:
    static constexpr std::size_t kMaxSize = std::size_t{64} * 1024 * 1024;

    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Maps the named block of `size` bytes (with AtLeast: at least `size`).
    // A SharedMemory that is already open is closed first. On failure the
    // object stays closed and the result says why.
    SharedMemoryResult open(std::string_view name, std::size_t size,
                            SharedMemoryOpen how = SharedMemoryOpen::OpenOrCreate,
                            SharedMemorySize rule = SharedMemorySize::Exact);

    // Unmaps the block and gives up the lock. The last holder removes the
    // object, so the next opener starts from an empty block.
    void close() noexcept;

    bool isOpen() const noexcept { return data_ != nullptr; }
    // True when this opener found no other holder and emptied the block.
    bool created() const noexcept { return created_; }
    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    const std::string& name() const noexcept { return name_; }

    // The system name of a block for the current user and session scope
    // ("/korvalen-<uid>-..." or "/korvalen-<uid>+<session>-...", the file
    // name in the user's folder after the '/'),
    // empty for an empty name. Bytes other than letters, digits, '_', '-' and
    // '.' are written as "%XX"; a long name is shortened and made unique with
    // a hash of the whole name, so the result always fits one path component.
    static std::string systemName(std::string_view name);

    // The native path of the folder that holds the user's blocks:
    // "$XDG_RUNTIME_DIR/korvalen" when that variable holds an absolute path,
    // else "/dev/shm/korvalen-<uid>" (or "/tmp/korvalen-<uid>" without
    // /dev/shm). A block's file is this folder followed by its system name.
    static std::string userFolder();

private:
    void reset() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    int fd_ = -1;
    bool created_ = false;
    std::string name_;
    std::string systemName_;
};

} // namespace platform
