// The entry of a library that a program loads only when it needs it (the
// parts of a program that need Qt, kept out of its plain runs).
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace platform {

// A library loaded for the time of one piece of work: its entries are found
// by name, and it is unloaded when the object goes. For libraries that keep
// no Qt state (Qt does not take unloading; see libraryEntry below).
class LoadedLibrary {
public:
    // The library at path, or null with the reason in error.
    static std::unique_ptr<LoadedLibrary> Open(const std::string& path, std::string& error);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // The entry named name; nullptr when the library has none.
    void* Entry(const char* name) const;
    const std::string& Path() const { return path_; }

private:
    LoadedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    std::string path_;
};

// Loads the library at libraryPath and finds the function named entry in
// it. The library stays loaded for the life of the process: Qt does not
// take unloading. nullptr, with the reason in error, when the library
// cannot be loaded or has no such entry.
void* libraryEntry(const std::string& libraryPath, const char* entry, std::string& error);

// The path of a library in the lib/ folder of the install tree that holds
// the running program, the program being levelsBelowRoot folders below the
// tree's root (0: in the root itself).
std::string libraryBesideProgram(const std::string& libraryName, int levelsBelowRoot);

} // namespace platform
