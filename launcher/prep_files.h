// File access of the netlist preprocessor. Netlists and the library index name
// files in the stored (Windows) form; the passes resolve relative names
// against the project folder or the launcher folder, whichever the pass has
// selected, instead of switching the process's current folder.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace launcher {

// Native paths of the folders the passes work in.
struct PrepFolders {
    std::string project;     // the project folder (netlists, "korvalen.err")
    std::string launcher;    // the launcher folder (libraries, binning library)
    std::string installRoot; // the install root (library index); may be empty
    std::string libraries;   // the shared libraries of the install tree; empty: installRoot/lib
};

enum class PrepFolder { Project, Launcher };

struct PrepRun;

// The native path of a stored name: backslashes become slashes, a drive prefix
// is dropped, a relative name is taken in `base` (the run's selected folder
// when empty), and a missing component is matched without regard to case. A name
// that is UTF-8 text (a netlist written as UTF-8) and names no file once taken
// as Windows-1252 is taken as the UTF-8 name it is, when that file exists.
std::string PrepNativePath(const PrepRun& run, const std::string& stored, const std::string& base = {});

struct FileCloser {
    void operator()(std::FILE* f) const noexcept
    {
        if (f)
            std::fclose(f);
    }
};
using PrepFile = std::unique_ptr<std::FILE, FileCloser>;

// Why a file of the passes could not be written (or read: `action` says
// which, "write"), for a message in stored form: "Cannot <action> <native
// path>: " and the system's reason for `error` (an errno value), "No space
// left on device", "Permission denied", "File too large"; a missing folder is
// named as such (a missing file in a folder that exists is not).
std::string FileFailureText(const std::string& action, const std::string& nativePath, int error);

// Opens a native path with a C stream mode; for writing ("w"), a regular
// file of ours that has data is replaced by a new one (see there why).
PrepFile OpenNewPrepFile(const std::string& native, const char* mode);
// Opens a stored name in the run's selected folder with a C stream mode.
PrepFile OpenPrepFile(const PrepRun& run, const std::string& stored, const char* mode);
// Reads a whole file; nullopt when it cannot be opened.
std::optional<std::string> ReadPrepFile(const PrepRun& run, const std::string& stored);

// The path with its extension (from the last '.' of the file name) replaced
// by `extension` (which includes its dot), or `extension` appended.
std::string ReplaceExtension(const std::string& path, const std::string& extension);

} // namespace launcher
