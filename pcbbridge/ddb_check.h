// The checker and the repair of a design database file. The checker reads a
// closed file as it lies on disk, whatever its flags say, and accounts for
// every block once: the free list, the index nodes (key order, fill, equal
// leaf depth, no cycles), the record chains of every index entry, the slot
// blocks and their 31 lists. The repair plays back the journal of a writer
// that died, checks the file, and clears the "modified" and "index busy"
// flags only when the check finds the file sound.
#pragma once

#include "pcbbridge/ddb_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ddb {

struct DdbCheckReport {
    // Damage: the file cannot be trusted.
    std::vector<std::string> errors;
    // Sound, but not as this library writes a file (low fill, caller data
    // blocks, flags set).
    std::vector<std::string> notes;
    int index_entries = 0;
    int index_depth = 0;
    int index_nodes = 0;
    int free_blocks = 0;
    int record_blocks = 0;
    int slot_blocks = 0;
    bool flags_set = false;
    // False when the file cannot be read, is shorter than its header or is
    // no design database.
    bool database = true;

    bool Sound() const { return errors.empty(); }
};

struct DdbCheckOptions {
    // Follow the index entries' values as record addresses (off for an index
    // whose values are no records).
    bool records = true;
};

// Checks the file at `path` (a native path). False when it holds damage;
// the findings are in the report.
bool DdbCheckFile(const std::string& nativePath, DdbCheckReport& report, DdbCheckOptions options = {});

// Repairs the file at `path` (as the access layer takes it): plays back the
// journal of a writer that died, then checks the file and clears its flags
// when it is sound. 0, or -1 with the error state set (code 6 and the first
// finding as item text when the file holds damage, code 6 while a writer
// holds it).
int DdbRepairFile(DdbFiles& files, const std::string& path, DdbCheckReport& report, DdbRecovery& recovery);

} // namespace ddb
