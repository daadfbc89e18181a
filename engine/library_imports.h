// The functions that a loaded shared library calls in other libraries,
// bound to functions of the caller's choosing for that library alone.
//
// A library reaches the functions it imports through slots of its own
// (its global offset table), which the dynamic linker fills when it loads
// it. Rebinding writes other addresses into that library's slots: its calls
// go there from then on, while every other library and the program keep
// theirs. The engine binds ngspice's mutex calls so (see process_memory.cpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace engine {

struct ImportBinding {
    std::string_view function; // the imported function's name, without a version
    void* target = nullptr;    // where the library's calls of it go from now on
};

// Rebinds the imports of the first loaded library whose file name holds
// libraryName; gives how many slots were rewritten (0 when no such library
// is loaded or it imports none of the functions). Not thread-safe: meant for
// the program's start, before the library's functions are called elsewhere.
std::size_t bindLibraryImports(std::string_view libraryName, const ImportBinding* bindings, std::size_t count) noexcept;

} // namespace engine
