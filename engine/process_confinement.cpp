/*
 * Limits the process through two kernel mechanisms and keeps one record of the run's writes. A
 * seccomp filter refuses program starts and a Landlock ruleset holds writes to given places;
 * neither depends on the record. The record, one object behind a mutex, takes effect with
 * guardWrites: admitWrite judges a path before the file is opened, noteMadeFile then adds a new
 * file, and later judgements are given the files made so far. Refusals gather in the same record
 * until takeRefusedWrites empties it.
 */
#include "engine/process_confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace engine {
namespace {

// Frees the filter object on each way out of the function; a loaded filter stays in force, since
// the kernel holds its own copy.
struct FilterRelease {
    void operator()(scmp_filter_ctx filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<std::remove_pointer_t<scmp_filter_ctx>, FilterRelease>;

std::string reason(const char* what, int result)
{
    return std::string(what) + ": " + std::strerror(result < 0 ? -result : result);
}

} // namespace

bool forbidStartingPrograms(std::string& error)
{
    // An unprivileged process may load a seccomp filter only with this flag set, so it comes
    // first. It cannot be cleared again and passes to children.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = reason("no-new-privileges cannot be set", errno);
        return false;
    }
    // Calls are allowed by default and the rules below name the exceptions. Nothing is in force
    // until seccomp_load.
    const Filter filter(seccomp_init(SCMP_ACT_ALLOW));
    if (!filter) {
        error = "the system-call filter cannot be made";
        return false;
    }
    // System calls made through another ABI of the machine (32-bit calls
    // from a 64-bit process) are refused as a whole: the engine makes none.
    int result = seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM));
    // Threads started before the confinement (none are, but a library may
    // change that) are confined together with the calling one.
    if (result == 0)
        result = seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1);
    for (const int call : {SCMP_SYS(execve), SCMP_SYS(execveat)}) {
        if (result == 0)
            result = seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), call, 0);
    }
    if (result == 0)
        result = seccomp_load(filter.get());
    if (result != 0) {
        error = reason("the system-call filter cannot be installed", result);
        return false;
    }
    return true;
}

namespace {

// The rights that change the file system, by the Landlock ABI that brought
// them (truncation came with ABI 3, after the system's header was made).
constexpr std::uint64_t kWriteRights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                                       LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                                       LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                                       LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                                       LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
constexpr std::uint64_t kReferRight = LANDLOCK_ACCESS_FS_REFER;  // ABI 2: links and renames across folders
constexpr std::uint64_t kTruncateRight = std::uint64_t{1} << 14; // ABI 3

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Allows `rights` beneath (or on) the named file; false only when the
// kernel refuses a rule for a name that exists.
bool allowBeneath(int ruleset, const std::string& name, std::uint64_t rights, std::string& error)
{
    // O_PATH only refers to the file, without opening it for reading or writing, which is all a
    // Landlock rule needs.
    const Descriptor target(::open(name.c_str(), O_PATH | O_CLOEXEC));
    if (target.get() < 0)
        return true; // nothing there to write
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = target.get();
    if (::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0)
        return true;
    error = reason(("the rule for " + name + " cannot be made").c_str(), errno);
    return false;
}

} // namespace

WriteConfinement confineWrites(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                               std::string& error)
{
    // With no attributes and this flag the call makes no ruleset but returns the highest Landlock
    // ABI the kernel supports.
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1)
        return errno == ENOSYS || errno == EOPNOTSUPP || abi == 0 ? WriteConfinement::NotOffered
                                                                  : WriteConfinement::Failed;
    // The kernel rejects a ruleset with rights it does not know, so the mask grows with the ABI:
    // version 1 gets kWriteRights, 2 adds links and renames across folders, 3 adds truncation.
    const std::uint64_t folderRights = kWriteRights | (abi >= 2 ? kReferRight : 0) | (abi >= 3 ? kTruncateRight : 0);
    // Rights to make or remove entries apply to folders only, and the kernel refuses them in a
    // rule for a plain file.
    const std::uint64_t fileRights = LANDLOCK_ACCESS_FS_WRITE_FILE | (abi >= 3 ? kTruncateRight : 0);
    landlock_ruleset_attr handled{};
    // A handled right is denied everywhere unless a rule grants it back. Reading is not in the
    // mask and stays untouched.
    handled.handled_access_fs = folderRights;
    const Descriptor ruleset(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &handled, sizeof handled, 0)));
    if (ruleset.get() < 0) {
        error = reason("the write rules cannot be made", errno);
        return WriteConfinement::Failed;
    }
    // Rules have to be in the ruleset before it is applied; adding them afterwards would not widen
    // the process's limits.
    for (const std::string& folder : folders)
        if (!allowBeneath(ruleset.get(), folder, folderRights, error))
            return WriteConfinement::Failed;
    for (const std::string& file : files)
        if (!allowBeneath(ruleset.get(), file, fileRights, error))
            return WriteConfinement::Failed;
    // Landlock asks for no-new-privileges, which forbidStartingPrograms sets.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) {
        error = reason("the write rules cannot be applied", errno);
        return WriteConfinement::Failed;
    }
    return WriteConfinement::Confined;
}

namespace {

struct RunWrites {
    std::mutex lock;
    std::optional<WriteBounds> bounds; // once guardWrites is called
    std::set<std::string> made;        // the files the run's writes made
    std::set<std::string> rewritten;   // the earlier runs' files that the run's writes admitted
    std::vector<RefusedWrite> refused;
};

// Built at first use, so an fopen made while other static objects are still being set up finds it
// ready.
RunWrites& runWrites()
{
    static RunWrites record;
    return record;
}

// The path a file call names, relative names from the current folder.
std::string calledPath(const char* path)
{
    std::error_code ignored;
    return writtenPath(path, std::filesystem::current_path(ignored).string());
}

// The caller must hold record.lock. The first verdict for a path is the one kept.
void noteRefusal(RunWrites& record, std::string path, WriteVerdict verdict)
{
    const auto same = [&](const RefusedWrite& noted) { return noted.path == path; };
    if (std::none_of(record.refused.begin(), record.refused.end(), same))
        record.refused.push_back({std::move(path), verdict});
}

} // namespace

void guardWrites(const WriteBounds& bounds)
{
    RunWrites& record = runWrites();
    const std::lock_guard held(record.lock);
    record.bounds = resolvedBounds(bounds);
    // Made and rewritten files start afresh with the new bounds; refusals not yet taken stay.
    record.made.clear();
    record.rewritten.clear();
}

bool admitWrite(const char* path, bool& isNew)
{
    isNew = false;
    RunWrites& record = runWrites();
    const std::lock_guard held(record.lock);
    // Without bounds, or for a null path, the rule has no say and isNew stays false.
    if (path == nullptr || !record.bounds)
        return true;
    std::string named = calledPath(path);
    std::error_code ignored;
    // Looked up before the caller opens the file, since opening for writing may create it.
    // symlink_status does not follow a link, so a dangling one counts as already there.
    isNew = !std::filesystem::exists(std::filesystem::symlink_status(named, ignored));
    const WriteVerdict verdict = judgeWrite(*record.bounds, named, record.made);
    if (verdict == WriteVerdict::Allowed) {
        const std::vector<std::string>& earlier = record.bounds->earlierRunFiles;
        if (std::find(earlier.begin(), earlier.end(), named) != earlier.end())
            record.rewritten.insert(std::move(named));
        return true;
    }
    noteRefusal(record, std::move(named), verdict);
    return false;
}

// The path is worked out anew, so the current folder must be the same as at admitWrite for both to
// mean one file.
void noteMadeFile(const char* path)
{
    RunWrites& record = runWrites();
    const std::lock_guard held(record.lock);
    if (path != nullptr && record.bounds)
        record.made.insert(calledPath(path));
}

std::set<std::string> writtenBesideNetlist()
{
    RunWrites& record = runWrites();
    const std::lock_guard held(record.lock);
    std::set<std::string> written;
    if (!record.bounds || record.bounds->folders.empty())
        return written;
    const WriteBounds& bounds = *record.bounds;
    const std::string& folder = bounds.folders.front();
    // With /run as the first folder and /run/out.lis among the own files, the made files
    // /run/a.txt, /run/out.lis and /tmp/b give only /run/a.txt.
    for (const std::set<std::string>* files : {&record.made, &record.rewritten})
        for (const std::string& path : *files)
            if (path != folder && liesBeneath(path, folder) &&
                std::find(bounds.ownFiles.begin(), bounds.ownFiles.end(), path) == bounds.ownFiles.end())
                written.insert(path);
    return written;
}

void noteRefusedWrite(const char* path)
{
    if (path == nullptr)
        return;
    std::string named(path);
    // The current folder is joined on and dots are folded textually: "../x" called from /run/sub
    // is noted as /run/x. An absolute name is kept as given.
    if (!named.empty() && named.front() != '/') {
        std::error_code ignored;
        named = (std::filesystem::current_path(ignored) / named).lexically_normal().string();
    }
    RunWrites& record = runWrites();
    const std::lock_guard held(record.lock);
    noteRefusal(record, std::move(named), WriteVerdict::Outside);
}

std::vector<RefusedWrite> takeRefusedWrites()
{
    RunWrites& record = runWrites();
    const std::lock_guard held(record.lock);
    // Empties the list under the lock, so a refusal is handed out once; the same path refused
    // later is noted again.
    return std::exchange(record.refused, {});
}

} // namespace engine
