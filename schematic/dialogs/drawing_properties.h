// The rules of the "Drawing Properties" dialog: the texts of its fields for
// a drawing's file (path, size, creation and modification times, file
// format version, read-only state).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace schematic {

class CDravDrawing;

struct DrawingPropertiesText {
    std::string drawing;   // 1336: the path, or "'name' has not been saved."
    std::string size;      // 1337: "1,234 bytes"
    std::string created;   // 1338
    std::string modified;  // 1339
    std::string version;   // 1621
    bool readOnly = false; // 1620 shows icon 255 in place of 254
};

// The file's status as the dialog needs it; false when it cannot be read.
struct FileStatus {
    std::uint64_t size = 0;
    std::time_t created = 0;
    std::time_t modified = 0;
    bool readOnly = false;
};
bool ReadFileStatus(const std::string& nativePath, FileStatus& status);

// The size in bytes with its digits grouped in threes by commas.
std::string GroupedByteCount(std::uint64_t bytes);
// A time as "%c" (the locale's date and time).
std::string LocaleDateTime(std::time_t when);

// The fields for a drawing path (empty: never saved), its name and its
// file-format version.
DrawingPropertiesText DescribeDrawingFile(const std::string& path, const std::string& name, std::int32_t version);
DrawingPropertiesText DescribeDrawing(const CDravDrawing& drawing);

} // namespace schematic
