/*
 * Translates between stored Windows paths and native ones, finds existing files regardless of
 * case, and locates the install root. Path lookup splits a native path and repairs it component by
 * component against the folder listings. The root search tries its sources in order and keeps the
 * result in one mutex-guarded state, from which the install-folder and install-relative functions
 * draw. The search itself runs with the mutex released, because the registry lookup needs a root
 * found without the registry. Setting the root by hand discards the kept result, so the next query
 * fills it again.
 */
#include "platform/paths.h"

#include "platform/registry.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

bool isDriveLetter(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool hasDrivePrefix(std::string_view s) noexcept
{
    return s.size() >= 2 && isDriveLetter(s[0]) && s[1] == ':';
}

// Backslashes to slashes and the drive prefix dropped; the bytes otherwise as they are.
std::string separatorsToNative(std::string_view s)
{
    if (hasDrivePrefix(s))
        s.remove_prefix(2);
    std::string out(s);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Case folding of the Windows-1252 letters (and of the same letters as Unicode
// code points, which they equal below 0x100 except for the 0x80..0x9F block).
std::uint32_t foldCp1252(std::uint8_t c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return c + 0x20u;
    // 0xD7 is the multiplication sign, which sits among the capital letters but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20u;
    switch (c) {
    case 0x8A: return 0x9A; // S caron
    case 0x8C: return 0x9C; // OE
    case 0x8E: return 0x9E; // Z caron
    case 0x9F: return 0xFF; // Y diaeresis
    default: return c;
    }
}

// Folds the same letters as foldCp1252, but by Unicode code point: S caron is 0x160 here and 0x8A
// there. Letters outside that set are returned unchanged and so match only in the same case.
std::uint32_t foldCodePoint(std::uint32_t cp) noexcept
{
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 0x20 : cp;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
        return cp + 0x20;
    switch (cp) {
    case 0x160: return 0x161;
    case 0x152: return 0x153;
    case 0x17D: return 0x17E;
    case 0x178: return 0xFF;
    default: return cp;
    }
}

// Decodes UTF-8 into folded code points; a byte that does not start a valid
// sequence stands for itself above the Unicode range, so that it only ever
// equals the same byte.
std::vector<std::uint32_t> foldedUtf8(std::string_view s)
{
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<std::uint8_t>(s[i]);
        // A length left at 0 marks a byte that cannot start a sequence: 0x80 to 0xC1, or 0xF5 and
        // above.
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            len = 1;
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07u;
        }
        bool ok = len > 0 && i + len <= s.size();
        // Each continuation byte adds six bits: C3 89 starts as 3, becomes 0xC9, and is then
        // folded to 0xE9.
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto cb = static_cast<std::uint8_t>(s[i + k]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cb & 0x3Fu);
        }
        // Rejects overlong forms, such as E0 80 80, and values above the Unicode range, such as F4
        // 90 80 80.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            // A lone E9 becomes 0x1100E9. Only this one byte is consumed, so decoding resumes at
            // the very next byte.
            out.push_back(0x110000u + b);
            ++i;
            continue;
        }
        out.push_back(foldCodePoint(cp));
        i += len;
    }
    return out;
}

// Uses lstat, so a symbolic link counts as existing even when its target is missing.
bool existsNoFollow(const std::string& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Follows symbolic links, unlike existsNoFollow, so a link to a folder is accepted as a folder.
bool isDirectory(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of folder dir whose name equals name without regard to case; the
// first in byte order when several do; empty when none does.
std::string findNoCase(const std::string& dir, const std::string& name)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    const auto wanted = foldedUtf8(name);
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..")
            continue;
        // readdir gives no useful order, so the smallest match is kept to make the choice
        // repeatable: "AMP.cir" wins over "amp.cir". The entry must be copied, as its view is
        // valid only until the next readdir.
        if (foldedUtf8(entry) == wanted && (best.empty() || entry < best))
            best = entry;
    }
    ::closedir(d);
    return best;
}

// Absolute, lexically normal, without trailing slash (except "/").
std::string normalFolder(const std::string& p)
{
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(p), ec);
    if (ec)
        return {};
    // Works on the text alone and does not resolve symbolic links: "/opt/x/../k/" becomes
    // "/opt/k/" and then loses its final slash.
    std::string s = abs.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// "/opt/k" gives "/opt", "/bin" gives "/", and a name without a slash gives ".".
std::string parentOf(const std::string& p)
{
    auto pos = p.find_last_of('/');
    if (pos == std::string::npos)
        return ".";
    if (pos == 0)
        return "/";
    return p.substr(0, pos);
}

std::string baseOf(const std::string& p)
{
    auto pos = p.find_last_of('/');
    return pos == std::string::npos ? p : p.substr(pos + 1);
}

std::string rootFromProgram(const std::string& program)
{
    if (program.empty() || program.front() != '/')
        return {};
    std::string dir = parentOf(program);
    if (isFile(dir + "/Marriks"))
        return dir;
    std::string leaf = asciiLower(baseOf(dir));
    // The folder name alone decides here, without looking for the marker file: a program in
    // "/opt/k/DV" gives "/opt/k".
    if ((leaf == "dv" || leaf == "pv" || leaf == "sm" || leaf == "pr") && dir != "/")
        return parentOf(dir);
    std::string staged = parentOf(dir) + "/root";
    if (isFile(staged + "/Marriks"))
        return staged;
    return {};
}

// Filter shared by the sources of the root: returns the normalized folder, or an empty string to
// tell findInstallRoot to try the next source.
std::string usableFolder(const std::string& candidate)
{
    if (candidate.empty())
        return {};
    std::string n = normalFolder(candidate);
    return (!n.empty() && isDirectory(n)) ? n : std::string();
}

// The one record of the install root in the process. The mutex guards the fields while they are
// filled or reset, and overridden holds the folder given to setInstallRoot, which takes precedence
// over searching.
struct InstallRootState {
    std::mutex mutex;
    // Also true after a search that found nothing, so a failed search is not repeated until
    // setInstallRoot resets it.
    bool known = false;
    std::string root;
    // root in the stored form, made once with root: every part a drawing
    // stores compares its paths with it.
    std::string storedRoot;
    InstallRootOrigin origin = InstallRootOrigin::None;
    std::string overridden;
};

InstallRootState& rootState()
{
    static InstallRootState state;
    return state;
}

std::optional<std::string> environmentRoot()
{
    const char* v = std::getenv("Marriksdir");
    if (!v)
        return std::nullopt;
    return std::string(v);
}

// An empty string stays empty, so an unknown root does not turn into a lone backslash. A final
// slash of either kind is left as it is.
std::string withTrailingBackslash(std::string_view s)
{
    std::string r(s);
    if (!r.empty() && r.back() != '\\' && r.back() != '/')
        r += '\\';
    return r;
}

} // namespace

std::string toNativePath(std::string_view stored)
{
    if (hasDrivePrefix(stored)) {
        stored.remove_prefix(2);
        // A bare "C:" means the current folder of that drive, and an empty native path could not
        // be opened, so "." stands in.
        if (stored.empty())
            return ".";
    }
    std::string out = cp1252ToUtf8(stored);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string toStoredPath(std::string_view native)
{
    std::string out = utf8ToCp1252(native);
    std::replace(out.begin(), out.end(), '/', '\\');
    // Only absolute paths get the drive: "/opt/k" becomes "C:\opt\k", which toNativePath turns
    // back into "/opt/k", while "dir/a.cir" becomes just "dir\a.cir".
    if (!out.empty() && out.front() == '\\')
        out.insert(0, "C:");
    return out;
}

std::string replaceExtension(std::string_view path, std::string_view extension)
{
    const std::size_t nameStart = path.find_last_of("\\/:");
    std::size_t dot = path.rfind('.');
    // In "C:\a.b\amp" the last dot is at 4 and the last separator at 6, so the dot belongs to a
    // folder. Setting it to npos makes the substr below keep the whole path.
    if (dot != std::string_view::npos && nameStart != std::string_view::npos && dot < nameStart)
        dot = std::string_view::npos;
    std::string out(path.substr(0, dot));
    out += extension;
    return out;
}

bool equalNamesNoCase(std::string_view a, std::string_view b) noexcept
{
    // Each character is one byte in Windows-1252 and folding keeps it one, so names of different
    // length cannot be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCp1252(static_cast<std::uint8_t>(a[i])) != foldCp1252(static_cast<std::uint8_t>(b[i])))
            return false;
    }
    return true;
}

// With "/Work/amp.cir" on disk, "/work/AMP.cir" finds "Work" in "/", then "amp.cir" in "/Work/". A
// path whose last part does not exist yet still gets the real spelling of its folders, so a new
// file lands in the existing folder.
std::string resolveNativePath(const std::string& native)
{
    if (native.empty() || existsNoFollow(native))
        return native;
    const bool absolute = native.front() == '/';
    const bool trailing = native.back() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= native.size()) {
        auto end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        // Empty parts are skipped, so repeated slashes collapse into one; leading and trailing
        // slashes are remembered separately above.
        if (end > start)
            parts.push_back(native.substr(start, end - start));
        start = end + 1;
    }
    std::string current = absolute ? "/" : "";
    bool matching = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string piece = parts[i];
        // "." and ".." are steps rather than names, and findNoCase skips them in listings, so they
        // pass through unchanged.
        if (matching && piece != "." && piece != "..") {
            std::string exact = current + piece;
            if (!existsNoFollow(exact)) {
                std::string found = findNoCase(current, piece);
                if (found.empty())
                    matching = false;
                else
                    piece = found;
            }
        }
        current += piece;
        if (i + 1 < parts.size())
            current += '/';
    }
    if (trailing && !current.empty() && current.back() != '/')
        current += '/';
    return current;
}

std::string nativePathFor(std::string_view stored)
{
    return resolveNativePath(toNativePath(stored));
}

bool isStoredForm(std::string_view path) noexcept
{
    return hasDrivePrefix(path) || path.find('\\') != std::string_view::npos;
}

std::string nativePathForEitherForm(std::string_view path)
{
    return isStoredForm(path) ? nativePathFor(path) : std::string(path);
}

std::string shownPath(std::string_view path)
{
    return isStoredForm(path) ? separatorsToNative(path) : std::string(path);
}

InstallRootResult findInstallRoot(const InstallRootSources& sources)
{
    if (sources.environment && !sources.environment->empty()) {
        // The variable may already hold a native UTF-8 path, so its bytes are not converted; the
        // registry value below is in stored form and needs the full toNativePath.
        std::string r = usableFolder(separatorsToNative(*sources.environment));
        if (!r.empty())
            return {r, InstallRootOrigin::Environment};
    }
    if (std::string r = usableFolder(rootFromProgram(sources.programPath)); !r.empty())
        return {r, InstallRootOrigin::Program};
    // Reached only when the first two sources fail, so the registry is not read needlessly. The
    // function object may be empty.
    if (sources.registryValue) {
        std::optional<std::string> v = sources.registryValue();
        if (v && !v->empty()) {
            std::string r = usableFolder(toNativePath(*v));
            if (!r.empty())
                return {r, InstallRootOrigin::Registry};
        }
    }
    return {};
}

std::string programPath()
{
    std::vector<char> buf(512);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink cuts long results short without reporting it and adds no terminator. A result
        // that fills the buffer may therefore be incomplete, so the buffer doubles from 512 up to
        // 65536 bytes before giving up.
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        if (buf.size() >= 65536)
            return {};
        buf.resize(buf.size() * 2);
    }
}

namespace {

// The install-root state with the root searched for once.
const InstallRootState& knownRootState()
{
    InstallRootState& s = rootState();
    std::string overridden;
    {
        std::lock_guard lock(s.mutex);
        if (s.known)
            return s;
        overridden = s.overridden;
    }
    // The search runs without the lock: it reads the machine hive, whose file
    // location depends on installRootWithoutRegistry().
    InstallRootResult r;
    if (!overridden.empty()) {
        r = {overridden, InstallRootOrigin::Override};
    } else {
        InstallRootSources sources;
        sources.environment = environmentRoot();
        sources.programPath = programPath();
        sources.registryValue = []() -> std::optional<std::string> {
            RegKey key = RegKey::root(RegHive::LocalMachine, RegAccess::Read).open("software\\Korvalen");
            return key ? key.getString("QE@@@") : std::nullopt;
        };
        r = findInstallRoot(sources);
    }
    std::string stored = r.root.empty() ? std::string() : withTrailingBackslash(toStoredPath(r.root));
    // Several threads may have searched at the same time; the first to get here stores its result
    // and the others drop theirs.
    std::lock_guard lock(s.mutex);
    if (!s.known) {
        s.root = std::move(r.root);
        s.storedRoot = std::move(stored);
        s.origin = r.origin;
        s.known = true;
    }
    return s;
}

} // namespace

// The reference points into the shared state, so a later setInstallRoot changes the string behind
// it. Copy the value if it must outlast such a call.
const std::string& installRoot()
{
    return knownRootState().root;
}

const std::string& installRootStored()
{
    return knownRootState().storedRoot;
}

InstallRootOrigin installRootOrigin()
{
    const InstallRootState& s = knownRootState();
    // Taken only after knownRootState has returned, because that function locks the same mutex and
    // std::mutex is not recursive.
    std::lock_guard lock(rootState().mutex);
    return s.origin;
}

// Searches afresh on each call and never goes through knownRootState, so the registry code can
// call it during the root search without starting that search again. It locks the state mutex
// itself, so the caller must not hold it.
std::string installRootWithoutRegistry()
{
    {
        InstallRootState& s = rootState();
        std::lock_guard lock(s.mutex);
        if (!s.overridden.empty())
            return s.overridden;
    }
    InstallRootSources sources;
    sources.environment = environmentRoot();
    sources.programPath = programPath();
    return findInstallRoot(sources).root;
}

void setInstallRoot(const std::string& native)
{
    InstallRootState& s = rootState();
    std::lock_guard lock(s.mutex);
    // The folder is made absolute and normalized but not checked for existence. If that fails the
    // result is empty, which means no override.
    s.overridden = native.empty() ? std::string() : normalFolder(native);
    s.known = false;
    s.root.clear();
    s.storedRoot.clear();
    s.origin = InstallRootOrigin::None;
}

std::string_view installFolderName(InstallFolder folder) noexcept
{
    switch (folder) {
    case InstallFolder::Root: return {};
    case InstallFolder::Dv: return "dv";
    case InstallFolder::Pv: return "pv";
    case InstallFolder::Sm: return "sm";
    case InstallFolder::Pr: return "pr";
    case InstallFolder::Ppl: return "ppl";
    case InstallFolder::Plugin: return "plugin";
    case InstallFolder::Help: return "Help";
    case InstallFolder::Scripts: return "scripts";
    case InstallFolder::Etc: return "etc";
    }
    return {};
}

std::string installFolderPath(InstallFolder folder)
{
    const std::string& root = installRoot();
    if (root.empty())
        return {};
    std::string_view name = installFolderName(folder);
    if (name.empty())
        return root;
    // A root of "/" is dropped before joining, giving "/dv" instead of "//dv".
    std::string base = root == "/" ? std::string() : root;
    return resolveNativePath(base + "/" + std::string(name));
}

// The separator is required: "..\dv" qualifies, while ".." alone or "..x" does not.
bool isInstallRelative(std::string_view stored) noexcept
{
    return stored.size() >= 3 && stored[0] == '.' && stored[1] == '.' && (stored[2] == '\\' || stored[2] == '/');
}

std::string expandInstallRelative(std::string_view stored, std::string_view rootStored)
{
    if (!isInstallRelative(stored) || rootStored.empty())
        return std::string(stored);
    // With the root "C:\opt\k", "..\dv\symlib.sym" becomes "C:\opt\k\dv\symlib.sym"; the three
    // characters dropped are the two dots and their separator.
    return withTrailingBackslash(rootStored) + std::string(stored.substr(3));
}

std::string expandInstallRelative(std::string_view stored)
{
    return expandInstallRelative(stored, installRootStored());
}

std::string makeInstallRelative(std::string_view stored, std::string_view rootStored)
{
    if (rootStored.empty())
        return std::string(stored);
    // The trailing backslash makes the match end at a folder boundary, so the root "C:\opt\k" does
    // not claim "C:\opt\kit\a.cir". "c:\OPT\K\dv\a.sym" does match and becomes "..\dv\a.sym".
    std::string root = withTrailingBackslash(rootStored);
    if (stored.size() < root.size() || !equalNamesNoCase(stored.substr(0, root.size()), root))
        return std::string(stored);
    return "..\\" + std::string(stored.substr(root.size()));
}

std::string makeInstallRelative(std::string_view stored)
{
    return makeInstallRelative(stored, installRootStored());
}

std::string userHomeFolder()
{
    // An empty HOME is treated like one that is not set.
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    // getpwuid_r also returns 0 when the account has no entry, so found must be tested too. The
    // folder name lies in buf and is copied into the returned string before buf goes away.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

RegularFile openRegularFile(const std::string& nativePath)
{
    RegularFile file;
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer. It is cleared again below
    // once the file is known to be regular.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Here notRegular stays false, which lets the caller tell a file that could not be opened from
    // one that was refused for its type.
    if (fd < 0)
        return file;
    // The check uses the open descriptor, not the path, so it describes the very file that will be
    // read even if the name is replaced meanwhile.
    if (::fstat(fd, &file.info) != 0 || !S_ISREG(file.info.st_mode)) {
        file.notRegular = true;
        ::close(fd);
        return file;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    return file;
}

} // namespace platform
