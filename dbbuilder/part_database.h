// The part database build: every library entry with a part-information line
// "*SRC=" (part number; simulator name; type; sub-type; description) becomes
// one record of "dbase.@@@", the records sorted and grouped by type and
// sub-type, with the group table at the end of the file.
//
// "dbase.@@@" (little-endian): u32 offset of the group table, the magic
// "MACVN1\r", the records (each its fields, a flag byte when the flags are
// not 0, and CR), then per group a 28-byte group record (type text in 16
// bytes, u32 offset of its first record, u16 record count, u16 sub-group
// count, u32 zero) followed by its 36-byte sub-group records (sub-type text
// in 32 bytes, u32 offset from the group's first record). The table ends
// with the file.
#pragma once

#include "dbbuilder/build_services.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dbbuilder {

// Results of the builds: 0 done, 1 stopped, negative codes for errors.
enum BuildCode : int {
    kBuildDone = 0,
    kBuildStopped = 1,
    kErrorOpening = -1000,
    kErrorClosing = -1001,
    kErrorReading = -1002,
    kErrorWriting = -1003,
    kOutOfMemory = -1004,
    kDuplicateNames = -1005,
    kFieldCounts = -1006,
    kMissingSymbol = -1007,
    kBadPartLine = -1008,
    kStoppedWhileReading = -1009,
};

// Entry flag bits, stored as the record's flag byte.
namespace entryflag {
inline constexpr unsigned kGenericSymbol = 1; // no "*SYM=" line, or one of the generic symbols
inline constexpr unsigned kSubcircuit = 2;
inline constexpr unsigned kCodeModel = 4;
} // namespace entryflag

// The most part types (groups) the part browser reads; a build with more
// is refused rather than writing a table nobody reads.
inline constexpr std::size_t kMaxPartTypes = 255;

// The longest part-information value kept; a record adds its flag byte and CR.
inline constexpr std::size_t kMaxPartLine = 255;

struct PartRecord {
    std::string text; // fields, flag byte when not 0, CR
    std::uint32_t library = 0;
};

struct PartRecords {
    std::vector<PartRecord> records;
    std::vector<std::string> libraries;
};

// Reads the entries of one library text into records. 0, or kMissingSymbol /
// kBadPartLine after writing its line.
int ReadLibraryRecords(std::string_view text, const std::string& libraryName, PartRecords& into, BuildReport& report,
                       korvalen::PatternSearch& search);

// The field check: every record holds exactly four ";". 0 or kFieldCounts.
int CheckFieldCounts(const PartRecords& parts, BuildReport& report);

// The duplicate check: repeated part numbers (any case) warn, repeated
// simulator names (exact) fail. 0 or kDuplicateNames.
int CheckDuplicateParts(const PartRecords& parts, BuildReport& report, BuildProgress& progress);

// The order of records: type (any case), then by the type's mode the
// sub-types and descriptions or part numbers, simulator names and
// descriptions. Negative, 0 or positive.
int ComparePartRecords(std::string_view a, std::string_view b);
// The text comparison of one mode (0 plain, 1 resistor values, 2 numeric
// runs): digit runs compare by value.
int ComparePartTexts(std::string_view a, std::string_view b, int mode);

// Sorts the records (stable, n log n whatever the input order). False when
// the stop request came during the sort; the order is then unspecified.
bool SortPartRecords(PartRecords& parts, BuildProgress& progress);

// The bytes of "dbase.@@@" over sorted records. False with `problem` set
// when a group or sub-group count does not fit its 16-bit field, or there
// are more than kMaxPartTypes types.
bool WritePartDatabase(const PartRecords& parts, std::string& bytes, std::string& problem);

// The whole run over the libraries of "lib.@@@": log "Catalux.log"
// (appended to when `appendLog`), status lines, the four progress stages,
// "dbase.@@@" in the data folder. 0, 1 (stopped) or a negative code.
int CreatePartDatabase(const BuildFolders& folders, BuildReport& report, BuildProgress& progress, bool appendLog,
                       std::vector<std::string>* invalidLibraries = nullptr);

// The status (and log) line of an error code, for a file (may be empty).
std::string BuildErrorLine(int code, const std::string& file);

} // namespace dbbuilder
