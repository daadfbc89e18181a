// Stored paths and native paths, and the install root.
//
// Paths in files, netlists, the registry and the user interface keep their
// stored form: Windows-1252 bytes, backslashes, maybe a drive letter
// ("C:\work\amp.cir", "..\dv\symlib.sym"). They turn into native paths (UTF-8,
// slashes) only where a file is opened, listed or created.
//
// Stored to native:
//   - the bytes are converted from Windows-1252 to UTF-8;
//   - every backslash becomes a slash;
//   - a drive prefix "X:" (any letter) is dropped: every drive is the one root
//     of the native file tree, so "C:\dir\a.cir" is "/dir/a.cir" and the
//     drive-relative "C:dir\a.cir" is "dir/a.cir";
//   - nothing else changes (".." stays "..", relative stays relative).
// Native to stored:
//   - UTF-8 to Windows-1252 (characters the code page lacks become '?');
//   - every slash becomes a backslash;
//   - an absolute path gets the drive "C:" in front ("/opt/k/a.cir" is
//     "C:\opt\k\a.cir"), so that code that looks for a drive sees one.
// Looking up a native path (resolveNativePath) keeps every component that
// exists as written and replaces a missing one by the entry of its folder that
// equals it without regard to case (ASCII and the Windows-1252 letters); when
// several do, the first in byte order wins.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace platform {

// A file opened for reading, when it is a regular file. Readers of outside
// input take only those: a device or a pipe could be read without end. A
// pipe's name does not wait for a writer to open it.
struct RegularFile {
    int fd = -1;             // open (close-on-exec) when the file is regular; the caller closes it
    bool notRegular = false; // it opened, but is a device, a pipe or a folder
    struct stat info {};     // the file's status, when fd is open
};
RegularFile openRegularFile(const std::string& nativePath);

std::string toNativePath(std::string_view stored);
std::string toStoredPath(std::string_view native);
// The native path with each missing component matched without regard to case.
// Components after the first one that matches nothing are kept as written.
std::string resolveNativePath(const std::string& native);
// toNativePath then resolveNativePath: the path to hand to the file system.
std::string nativePathFor(std::string_view stored);

// True when a path is in the stored form: it holds a backslash or begins
// with a drive ("C:").
bool isStoredForm(std::string_view path) noexcept;
// The path to hand to the file system for a path that may come in either
// form: a stored one through nativePathFor, a native one as it is.
std::string nativePathForEitherForm(std::string_view path);
// A path as the user of this machine reads it: a stored path without its
// drive and with slashes, the text still Windows-1252 as all text shown
// through the user interface is; a native path unchanged.
std::string shownPath(std::string_view path);

// Compares two names as the file system of the stored paths did: without
// regard to the case of ASCII and Windows-1252 letters (Windows-1252 bytes).
bool equalNamesNoCase(std::string_view a, std::string_view b) noexcept;

// The path with the extension of its file name (from the name's last '.')
// replaced by `extension` (which brings its own dot; empty removes it), or
// with `extension` appended when the name has none. Only the file name
// changes: a '.' in a folder ("C:\a.b\amp") is not an extension. Either
// form of path; '\', '/' and a drive's ':' end a folder.
std::string replaceExtension(std::string_view path, std::string_view extension);

// ---- install root -------------------------------------------------------

// Where the install root was found.
enum class InstallRootOrigin { None, Environment, Program, Registry, Override };

struct InstallRootSources {
    // Value of the environment variable "Marriksdir" (nullopt: not set).
    std::optional<std::string> environment;
    // Native path of the running program.
    std::string programPath;
    // Reads the string value "QE@@@" of "software\Korvalen" in the machine
    // hive (stored form); may be empty.
    std::function<std::optional<std::string>()> registryValue;
};

struct InstallRootResult {
    std::string root; // native, absolute, no trailing slash; empty when not found
    InstallRootOrigin origin = InstallRootOrigin::None;
};

// Finds the install root. The first source that names an existing folder wins:
//   1. the environment variable "Marriksdir" (native or stored form);
//   2. the running program's path: its folder when that holds "Marriks"; the
//      folder above when the program lies in "dv", "pv", "sm" or "pr" (any
//      case); the "root" folder beside the program's folder when that holds
//      "Marriks" (a build tree: programs in build/bin, the staged tree in
//      build/root);
//   3. the machine value "QE@@@" of "software\Korvalen".
// Bad sources are skipped silently; the caller reports a missing root.
InstallRootResult findInstallRoot(const InstallRootSources& sources);

// The running program's native path (from /proc/self/exe), empty when unknown.
std::string programPath();
// The user's home folder: $HOME, else the account's, else "/tmp".
std::string userHomeFolder();

// The install root of this process, found once (environment, program path,
// machine registry): native, absolute, without trailing slash; empty when
// none was found.
const std::string& installRoot();
InstallRootOrigin installRootOrigin();
// The install root from the environment or the program path only (the
// registry's machine hive is kept below it); empty when neither gives one.
std::string installRootWithoutRegistry();
// Sets the install root of this process (tests, set-up); an empty path makes
// the next call of installRoot() search again.
void setInstallRoot(const std::string& native);

// The install root in stored form with a trailing backslash ("C:\opt\korvalen\"),
// as the suite's code expects of its install directory; empty when unknown.
// Made once with the root, as installRoot().
const std::string& installRootStored();

// The folders of the install tree.
enum class InstallFolder { Root, Dv, Pv, Sm, Pr, Ppl, Plugin, Help, Scripts, Etc };
// The folder's name in the tree ("dv", "Help", ...; empty for Root).
std::string_view installFolderName(InstallFolder folder) noexcept;
// Native path of an install folder (existing name matched without regard to
// case); empty when the install root is unknown.
std::string installFolderPath(InstallFolder folder);

// The install-relative form of stored paths: "..\" standing for the install root.
bool isInstallRelative(std::string_view stored) noexcept;
// Replaces a leading "..\" (or "../") by the stored install root; other paths,
// and all paths while the root is unknown, are returned unchanged.
std::string expandInstallRelative(std::string_view stored);
std::string expandInstallRelative(std::string_view stored, std::string_view rootStored);
// Replaces a leading stored install root (compared without regard to case) by
// "..\"; other paths are returned unchanged.
std::string makeInstallRelative(std::string_view stored);
std::string makeInstallRelative(std::string_view stored, std::string_view rootStored);

} // namespace platform
