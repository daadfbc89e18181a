// The names the symbol editor works with: a symbol path split into library
// and stream, the library name proposed for a new symbol, the stream name
// proposed from the title, the archive version of each library filter, and
// the test that recognises an old (7.x) symbol file.
#pragma once

#include <cstdint>
#include <string>

namespace symedit {

// A symbol path: the library file and the stream inside it; an empty stream
// means the stream is to be asked for.
struct SymbolPath {
    std::string library;
    std::string stream;
};

// When the last '.' of the path lies before its last '\', the text after that
// '\' is the stream and the text before it the library ("C:\lib\parts.sym\NPN";
// "C:\lib.d\parts" names the stream parts of the file C:\lib.d). So does a
// path whose text before the last '\' names an existing file, so that streams
// named with a point ("q.2", "R.1") are reached. Otherwise the whole path is
// the library.
SymbolPath SplitSymbolPath(const std::string& path);

// The library name proposed when a symbol is saved: the document's path name;
// without one (and when replace is set) the title cut to 8 characters and at
// the first of ' ', '#', '%', ';', '/', '\', followed by the extension. A
// proposal that names an old symbol file becomes "Untitled.sym".
std::string ProposedLibraryName(const std::string& pathName, const std::string& title, bool replace,
                                const std::string& extension);

// The stream name proposed from the title: lower-cased, up to its first
// ".sym"; empty when the title holds none.
std::string DefaultStreamName(const std::string& title);

// The library file dialog of a save: its title and its filter, one line
// per archive version.
inline constexpr const char* kLibraryDialogTitle = "Symbol Library";
inline constexpr const char* kLibraryVersionFilter = "Symbol Libraries 8.x.5 (*.sym)|*.sym|"
                                                     "Symbol Libraries 8.x.2 (*.sym)|*.sym|"
                                                     "Symbol Libraries 8.x.1 (*.sym)|*.sym||";

// The archive version of the library file dialog's filter line (1-based):
// 1 -> 7, 2 -> 5, 3 -> 4, any other -> 7.
std::int32_t ArchiveVersionForFilter(int filterIndex);

// The name after the last '/' or '\' (the whole path without one).
std::string FileTitleOf(const std::string& path);

// True for a name of a file in a folder and nothing else: not empty, no '/',
// '\' or ':' and not "." or "..".
bool IsPlainFileName(const std::string& name);

// An old (7.x) symbol file: the lower-cased path holds no ".dwg" after its
// first character, holds ".sym" after its first character, and the file's
// last three bytes are "DWG".
bool IsOldSymbolFile(const std::string& path);

} // namespace symedit
