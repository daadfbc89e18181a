/*
 * Gathers the texts of a drawing's properties from its path, name, version and file status. A
 * drawing without a path gets only a not-saved line, and one whose file status cannot be read gets
 * only its path. Otherwise the size, dates, version and read-only state are filled in.
 */
#include "schematic/dialogs/drawing_properties.h"

#include "platform/paths.h"
#include "schematic/document/drawing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace schematic {

bool ReadFileStatus(const std::string& nativePath, FileStatus& status)
{
    struct statx sx {};
    if (statx(AT_FDCWD, nativePath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    status.size = sx.stx_size;
    status.modified = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
    // File systems without a birth time give the last status change.
    status.created = static_cast<std::time_t>((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec);
    // access tests the real user of the process, so a file on a read-only file system counts as
    // read-only whatever its mode bits say.
    status.readOnly = access(nativePath.c_str(), W_OK) != 0;
    return true;
}

std::string GroupedByteCount(std::uint64_t bytes)
{
    std::string digits = std::to_string(bytes);
    // Commas go in from the right: 1234567 becomes 1234,567 at 4 and 1,234,567 at 1. The index is
    // signed because it ends at zero or below, and stopping there keeps 123456 from getting a
    // leading comma.
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits + " bytes";
}

std::string LocaleDateTime(std::time_t when)
{
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    std::array<char, 128> text{};
    const std::size_t n = std::strftime(text.data(), text.size(), "%c", &local);
    return std::string(text.data(), n);
}

DrawingPropertiesText DescribeDrawingFile(const std::string& path, const std::string& name, std::int32_t version)
{
    DrawingPropertiesText out;
    if (path.empty()) {
        out.drawing = "'" + name + "' has not been saved.";
        return out;
    }
    out.drawing = path;
    FileStatus status;
    if (!ReadFileStatus(platform::nativePathFor(path), status))
        return out;
    out.size = GroupedByteCount(status.size);
    out.created = LocaleDateTime(status.created);
    out.modified = LocaleDateTime(status.modified);
    out.version = std::to_string(version);
    out.readOnly = status.readOnly;
    return out;
}

DrawingPropertiesText DescribeDrawing(const CDravDrawing& drawing)
{
    return DescribeDrawingFile(drawing.GetDrawingPathName(), drawing.GetDrawingName(), drawing.m_fileVersion);
}

} // namespace schematic
