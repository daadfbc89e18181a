#include "engine/process_confinement.h"

#include <seccomp.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace engine {
namespace {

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
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = reason("no-new-privileges cannot be set", errno);
        return false;
    }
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

} // namespace engine
