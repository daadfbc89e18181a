// A root laid out as the install root (a test's own, or the build's staged
// tree) made this process's install root, with its classes hive, for the
// life of the object: libraries registered there are created by ProgID.
#pragma once

#include "platform/paths.h"
#include "platform/registry.h"

#include <dlfcn.h>

#include <string>

namespace testsupport {

class InstallRootScope {
public:
    explicit InstallRootScope(const std::string& root) : saved_(platform::installRoot())
    {
        platform::setInstallRoot(root);
        platform::setHiveFile(platform::RegHive::ClassesRoot, root + "/etc/classes.reg");
    }
    ~InstallRootScope()
    {
        platform::setHiveFile(platform::RegHive::ClassesRoot, "");
        platform::setInstallRoot(saved_);
    }
    InstallRootScope(const InstallRootScope&) = delete;
    InstallRootScope& operator=(const InstallRootScope&) = delete;

private:
    std::string saved_;
};

// DllCanUnloadNow of the library at path when it is loaded (0: it may go,
// 1: objects of it live); -1 when it is not loaded.
inline int LoadedLibraryCanUnloadNow(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return -1;
    auto entry = reinterpret_cast<int (*)()>(::dlsym(handle, "DllCanUnloadNow"));
    const int result = entry ? entry() : -1;
    ::dlclose(handle);
    return result;
}

} // namespace testsupport
