// The small file utilities of the drawings: version names, backup names and
// file times.
#include "platform/byte_stream.h"
#include "platform/paths.h"
#include "schematic/document/drawing.h"
#include "schematic/model/drawing_item.h"
#include "symbols/import_7x.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

namespace schematic {

// ---- versions, backups, times ----

std::string FormatFileVersionName(std::int32_t version)
{
    // Indexed by version - 4, so the order of the entries is the mapping: version 7 reads entry 3,
    // "5/6, File Vers 7". A new version needs both a new last entry and a higher upper bound in
    // the test below.
    static const char* const kNames[] = {
        "1, File Vers 4",   "2, File Vers 5",    "3, File Vers 6",   "5/6, File Vers 7", "7, File Vers 8",
        "8, File Vers 9",   "8/9, File Vers 10", "10, File Vers 11", "10, File Vers 12", "10, File Vers 13",
        "10, File Vers 14", "10, File Vers 15",  "11, File Vers 16", "11, File Vers 17"};
    if (version >= 4 && version <= 17)
        return std::string("Dravmont 8.x.") + kNames[version - 4];
    return "Dravmont 8.x.x, File Vers " + std::to_string(version);
}

bool IsBackupPath(const std::string& path)
{
    // The search is case-sensitive, and the marker must have at least one character before it:
    // "amp_AS_.DWG" is a backup, a bare "_AS_.DWG" is not.
    const std::size_t at = path.find("_AS_.DWG");
    return at != std::string::npos && at > 0;
}

std::string PathWithoutExtension(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    // First index of the file name. For "old.set/amp" the last dot is at 3 and the name starts at
    // 8, so the path counts as having no extension and the result is empty.
    const std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    const std::size_t dot = path.rfind('.');
    // The '.' of a folder is no extension; nor is one that starts the name.
    if (dot == std::string::npos || dot <= nameStart)
        return {};
    return path.substr(0, dot);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string MakeBackupPath(const std::string& path)
{
    if (IsBackupPath(path))
        return path;
    // "amp.DWG" becomes "amp_AS_.DWG". A path without an extension gives an empty string, which
    // callers must take as "no backup name". A backup path was returned unchanged above, so the
    // marker is not added twice.
    const std::string stem = PathWithoutExtension(path);
    return stem.empty() ? std::string() : stem + "_AS_.DWG";
}

bool TestOldDrawingFile(const std::string& path)
{
    // Only the file name counts: a folder may be called "designs.dwg".
    std::string name = FileNameOf(path);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can hold for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t dwg = name.find(".dwg");
    if (dwg != std::string::npos && dwg > 0)
        return false;
    // The name must hold ".d" after at least one character, as "amp.d1" does. Names with ".dwg"
    // were turned away above, since they would match here too.
    const std::size_t d = name.find(".d");
    if (d == std::string::npos || d == 0)
        return false;
    // With the error code overload a failed query gives false instead of throwing, so a missing
    // path is simply no old drawing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(platform::nativePathFor(path), ec))
        return false;
    // The name is only a hint; the ending of the contents decides. A file that cannot be opened or
    // read counts as not old.
    try {
        platform::FileStream file(platform::nativePathFor(path), platform::FileStream::Mode::Read);
        return symbols::COldSymbol::FileEndsWith(file, "DWG");
    } catch (const std::exception&) {
        return false;
    }
}

int CompareFileTimes(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    // The result 0 means either equal times or that one of the files could not be queried, so
    // callers cannot take it as proof that both exist.
    if (::stat(platform::nativePathFor(first).c_str(), &a) != 0 ||
        ::stat(platform::nativePathFor(second).c_str(), &b) != 0)
        return 0;
    // Pairs compare seconds first and nanoseconds only on a tie, so two saves within one second
    // are still put in order.
    const auto ta = std::make_pair(a.st_mtim.tv_sec, a.st_mtim.tv_nsec);
    const auto tb = std::make_pair(b.st_mtim.tv_sec, b.st_mtim.tv_nsec);
    return ta > tb ? 1 : ta < tb ? -1 : 0;
}

bool IsNearPoint(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t tolerance)
{
    // Widened before subtracting: the distance between two far apart 32-bit coordinates can exceed
    // the 32-bit range.
    const std::int64_t dx = std::int64_t(x1) - x2;
    const std::int64_t dy = std::int64_t(y1) - y2;
    return dx <= tolerance && dx >= -tolerance && dy <= tolerance && dy >= -tolerance;
}

std::int32_t StoredGridDivSize(double setting)
{
    // NaN and infinity have no integer value to store, and NaN would pass through the clamp below
    // into an undefined cast.
    if (!std::isfinite(setting))
        return 0;
    const double scaled = setting * 1000.0;
    const double nearest = std::round(scaled);
    // 1.001 x 1000 is 1000.99999...: cut toward zero it would lose one
    // thousandth at every save.
    const double whole = std::abs(scaled - nearest) < 1e-6 ? nearest : std::trunc(scaled);
    // The limits are applied while the value is still a double, because casting an out-of-range
    // double to an integer is undefined. A setting of 0.0125 gives 12.5, is cut to 12 and passes
    // unchanged.
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(whole, kLowest, kHighest));
}

} // namespace schematic
