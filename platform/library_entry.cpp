/*
 * Loads shared libraries at run time and finds their functions by name, with two lifetimes:
 * LoadedLibrary closes its handle when destroyed, so pointers from Entry() must not outlive it,
 * while libraryEntry never closes the one it opens.
 */
#include "platform/library_entry.h"

#include "platform/paths.h"

#include <dlfcn.h>

#include <filesystem>

namespace platform {

std::unique_ptr<LoadedLibrary> LoadedLibrary::Open(const std::string& path, std::string& error)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The reason may be null, and adding a null pointer to a string is undefined, hence the
        // test.
        const char* reason = ::dlerror();
        error = "cannot load " + path + (reason != nullptr ? std::string(": ") + reason : std::string());
        return nullptr;
    }
    return std::unique_ptr<LoadedLibrary>(new LoadedLibrary(handle, path));
}

LoadedLibrary::~LoadedLibrary()
{
    ::dlclose(handle_);
}

void* LoadedLibrary::Entry(const char* name) const
{
    return ::dlsym(handle_, name);
}

void* libraryEntry(const std::string& libraryPath, const char* entry, std::string& error)
{
    void* library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        error = "cannot load " + libraryPath + (reason != nullptr ? std::string(": ") + reason : std::string());
        return nullptr;
    }
    void* found = ::dlsym(library, entry);
    if (found == nullptr)
        error = libraryPath + " has no entry " + entry;
    return found;
}

std::string libraryBesideProgram(const std::string& libraryName, int levelsBelowRoot)
{
    // With the program at /a/bin/tool and levelsBelowRoot 1, root goes from /a/bin to /a, giving
    // /a/lib/ plus the name.
    std::filesystem::path root = std::filesystem::path(programPath()).parent_path();
    for (int level = 0; level < levelsBelowRoot; ++level)
        root = root.parent_path();
    return (root / "lib" / libraryName).string();
}

} // namespace platform
