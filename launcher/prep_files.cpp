#include "launcher/prep_files.h"

#include "launcher/prep_run.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace launcher {

namespace {

// A native path taken in `base` (the selected folder when empty), with each
// missing component matched without regard to case.
std::string inFolder(const PrepRun& run, std::string p, const std::string& base)
{
    if (p.empty() || p[0] != '/') {
        std::string folder = !base.empty()                         ? base
                             : run.selected == PrepFolder::Project ? run.folders.project
                                                                   : run.folders.launcher;
        if (!folder.empty())
            p = folder + (folder.back() == '/' ? "" : "/") + p;
    }
    return platform::resolveNativePath(p);
}

bool prepNativeExists(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0;
}

} // namespace

std::string PrepNativePath(const PrepRun& run, const std::string& stored, const std::string& base)
{
    std::string found = inFolder(run, platform::toNativePath(stored), base);
    if (prepNativeExists(found))
        return found;
    // A netlist written as UTF-8 names its files in UTF-8 already: its bytes,
    // taken as Windows-1252, would name other files.
    std::string asWritten = platform::utf8ToCp1252(stored);
    if (asWritten == stored)
        return found;
    std::string written = inFolder(run, platform::toNativePath(asWritten), base);
    return prepNativeExists(written) ? written : found;
}

std::string FileFailureText(const std::string& action, const std::string& nativePath, int error)
{
    std::string reason = std::error_code(error, std::generic_category()).message();
    std::size_t slash = nativePath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : nativePath.substr(0, slash == 0 ? 1 : slash);
    struct stat st {};
    if (error == ENOENT && ::stat(folder.c_str(), &st) != 0)
        reason = "the folder " + folder + " does not exist";
    return platform::utf8ToCp1252("Cannot " + action + " " + nativePath + ": " + reason + ".");
}

PrepFile OpenNewPrepFile(const std::string& native, const char* mode)
{
    // Truncating a file that has data and writing it again makes ext4
    // write the new data out at once when the file is closed (its guard
    // for programs that replace files so); a pass writes several files per
    // run, each costing far more than the pass's own work. A file of our
    // own (a regular file with one name, which we may write) is therefore
    // removed and made anew; anything else is opened as it is, so that a
    // link, a device or a read-only file behaves as before.
    struct stat st {};
    if (mode[0] == 'w' && ::lstat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        st.st_size > 0 && ::access(native.c_str(), W_OK) == 0)
        ::unlink(native.c_str());
    return PrepFile(std::fopen(native.c_str(), mode));
}

PrepFile OpenPrepFile(const PrepRun& run, const std::string& stored, const char* mode)
{
    // A file that is written keeps the name it is given, in its folder as
    // found: a name that differs only in case is another file (a twin
    // netlist's), which writing must not replace.
    const std::string found = PrepNativePath(run, stored);
    const std::string given = platform::toNativePath(stored);
    const std::string native =
        mode[0] == 'r' ? found : found.substr(0, found.rfind('/') + 1) + given.substr(given.rfind('/') + 1);
    // Only regular files are read: a device would be read without end and
    // a pipe without a writer would wait for ever.
    struct stat st {};
    if (mode[0] == 'r' && ::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return PrepFile(nullptr);
    }
    return OpenNewPrepFile(native, mode);
}

std::optional<std::string> ReadPrepFile(const PrepRun& run, const std::string& stored)
{
    PrepFile f = OpenPrepFile(run, stored, "rb");
    if (!f)
        return std::nullopt;
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        text.append(buf, n);
    return text;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    return platform::replaceExtension(path, extension);
}

} // namespace launcher
