// The frame that every filter library shares: one library context object
// that knows the library's class, makes its filter objects, writes its
// registration and counts the objects alive, and the macro that defines the
// library's exported entries from it.
//
// A filter library writes, once, in one of its sources:
//   KORVALEN_FILTER_LIBRARY("{...}", "Trova.SomeFilter", "libsome_filter.so", makeSomeFilter)
// where makeSomeFilter(filters::FilterLibrary&) returns a new filter object
// (or nullptr) that holds a filters::LiveObject for its lifetime. The
// library is installed into the install root's kFilterLibraryFolder, and
// registration names it there.
#pragma once

#include "platform/automation.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace filters {

// The install root's folder of the filter libraries.
inline constexpr std::string_view kFilterLibraryFolder = "pv";

class FilterLibrary;
using FilterFactory = platform::Dispatch* (*)(FilterLibrary& library);

class FilterLibrary {
public:
    FilterLibrary(std::string_view clsid, std::string_view progId, std::string_view libraryFileName,
                  FilterFactory factory);
    FilterLibrary(const FilterLibrary&) = delete;
    FilterLibrary& operator=(const FilterLibrary&) = delete;

    // A new filter object (owned by the caller) for the library's class id;
    // nullptr for another class or when the factory makes none.
    platform::Dispatch* CreateObject(const char* clsid);
    // Writes the class keys, the server named "pv/<library file name>";
    // 0 on success, else the failed write's registry error (never 0).
    int RegisterServer() const;
    // 0 when no object of the library is alive (it may be unloaded), else 1.
    int CanUnloadNow() const noexcept { return liveObjects_.load() == 0 ? 0 : 1; }
    int liveObjects() const noexcept { return liveObjects_.load(); }
    // The same object, counted as alive until its last reference goes: for
    // objects a filter hands out (data objects) whose code is the library's.
    std::shared_ptr<platform::Dispatch> Counted(std::shared_ptr<platform::Dispatch> object);

    const std::string& clsid() const noexcept { return clsid_; }
    const std::string& progId() const noexcept { return progId_; }

private:
    friend class LiveObject;
    std::string clsid_;
    std::string progId_;
    std::string libraryFileName_;
    FilterFactory factory_;
    std::atomic<int> liveObjects_{0};
};

// Held by each object of a filter library: counts it in while it lives.
class LiveObject {
public:
    explicit LiveObject(FilterLibrary& library) noexcept : library_(library) { ++library_.liveObjects_; }
    ~LiveObject() { --library_.liveObjects_; }
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
    FilterLibrary& library() const noexcept { return library_; }

private:
    FilterLibrary& library_;
};

} // namespace filters

// Defines the library's context (one object, made on first use, living as
// long as the library) and its exported entries KorvalenCreateObject,
// DllRegisterServer and DllCanUnloadNow.
#define KORVALEN_FILTER_LIBRARY(clsid, progId, libraryFileName, factory)                                               \
    namespace {                                                                                                        \
    filters::FilterLibrary& korvalenFilterLibrary()                                                                    \
    {                                                                                                                  \
        static filters::FilterLibrary library(clsid, progId, libraryFileName, factory);                                \
        return library;                                                                                                \
    }                                                                                                                  \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) platform::Dispatch* KorvalenCreateObject(const char* id)         \
    {                                                                                                                  \
        return korvalenFilterLibrary().CreateObject(id);                                                               \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) int DllRegisterServer()                                          \
    {                                                                                                                  \
        return korvalenFilterLibrary().RegisterServer();                                                               \
    }                                                                                                                  \
    extern "C" __attribute__((visibility("default"))) int DllCanUnloadNow()                                            \
    {                                                                                                                  \
        return korvalenFilterLibrary().CanUnloadNow();                                                                 \
    }
