// The library index build: for every model, subcircuit and code model of the
// libraries of "lib.@@@", the library file that holds it and the symbol that
// draws it, resolved against the symbol libraries of "sym.@@@".
//
// "index.@@@" (lines ending CR LF): the library folder prefix, the symbol
// folder prefix, then "<kind><sub-kind> <name> <library path> <symbol path>"
// per part; a path beginning with "\" is relative to its prefix.
#pragma once

#include "dbbuilder/build_services.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dbbuilder {

inline constexpr std::size_t kMaxIndexName = 16;
inline constexpr std::size_t kMaxIndexLibraryName = 64;
inline constexpr std::size_t kMaxSymbolText = 33;
inline constexpr int kUnresolvedSymbols = -10;

// One indexed part of a library.
struct IndexItem {
    std::string name; // at most 17 characters
    char kind = 0;    // 0: not indexed
    char subKind = '0';
    std::string symbol; // at most kMaxSymbolText characters; empty: none
    bool written = false;
};

// The kind letter and sub-kind of a model type ("NPN" gives Q 0, "C.2" C 2);
// false for a type that is not indexed.
bool KindOfModelType(std::string_view type, char& kind, char& subKind);

// The items of one library text, in text order. Lines about entries that
// cannot be indexed go to the status list.
std::vector<IndexItem> CompileLibraryText(std::string_view text, BuildReport& report);

// The list rule of "lib.@@@" and "sym.@@@": every non-empty line is a
// relative path beginning with "." or an absolute one (a drive, "/" or "\").
// The first such line, as written but without a trailing "\", "/" or ":", is the
// prefix; false when a line breaks the rule.
bool ReadPathPrefix(std::string_view listText, std::string& prefix);

// Whether a symbol library holds a symbol (stream name without ".SYM"):
// the program gives the compound-file probe; tests give a table.
struct SymbolLibraryProbe {
    // Opens the library at a native path; false when it cannot be opened.
    std::function<bool(const std::string& nativePath)> open;
    std::function<bool(const std::string& symbol)> holds;
    std::function<void()> close;
};
// The probe over the suite's symbol libraries.
SymbolLibraryProbe CompoundFileProbe();

struct IndexOptions {
    bool lookupSymbols = true;
    SymbolLibraryProbe probe;
};

struct IndexResult {
    int code = 0;                              // 0 done, 1 stopped or ended by a length error, -10 unresolved symbols
    bool errorBit = false;                     // a duplicate, a length error or unresolved symbols
    std::vector<std::string> invalidLibraries; // names with a blank, skipped
};

// The whole run: "Catalux.log" (new), status lines, one progress stage,
// "index.@@@" in the data folder (written only when the run was not
// interrupted, so an interrupted run leaves the old index).
IndexResult BuildLibraryIndex(const BuildFolders& folders, BuildReport& report, BuildProgress& progress,
                              const IndexOptions& options);

} // namespace dbbuilder
