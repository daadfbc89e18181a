// The entry of a library that a program loads only when it needs it (the
// parts of a program that need Qt, kept out of its plain runs).
#pragma once

#include <string>

namespace platform {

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
