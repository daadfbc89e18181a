// The files that a netlist's runs made beside it, kept per netlist so that
// a later run of the same netlist may write them again (write_bounds.h):
// a deck that says `wrdata results.txt` rewrites its results on every run,
// while a file the user made, or put in place of a recorded one, stays
// refused.
//
// The record lies in the user's state folder of the suite
// ($XDG_STATE_HOME/Korvalen/run-files, else ~/.local/state/Korvalen/run-files),
// one small text file per netlist, named by a hash of the netlist's
// resolved absolute path (which the file names again, so that two paths of
// one hash never share entries); never beside the netlist. An entry holds a
// file's device, inode, size and modification time as the run left it: a
// file counts as the run's only while it is a regular file (not a link)
// that still matches them. The record is bounded (entries whose files are
// gone or changed are dropped, at most kMaxEntries of them, at most
// kMaxRecords records in the folder) and a damaged record reads as empty.
//
// The engine opens the record before it confines its writes (the kernel
// then refuses new files in the state folder) and writes it through that
// open file at the end of the run.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A file as a run left it.
struct RecordedFile {
    std::string path; // absolute, resolved
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch

    bool operator==(const RecordedFile&) const = default;
};

// The file at `path` as it stands now; false when it is not a regular file
// (gone, a link, a folder, ...).
bool statRegularFile(const std::string& path, RecordedFile& file);

// The record's text for the netlist, and back: a text that is not a whole
// record of this netlist (another netlist's, cut short, garbled) reads as
// no entries.
std::string recordText(const std::string& netlistPath, const std::vector<RecordedFile>& files);
std::vector<RecordedFile> parseRecord(std::string_view text, const std::string& netlistPath);

// The folder of the records: $XDG_STATE_HOME/Korvalen/run-files when that
// variable holds an absolute path, else <home>/.local/state/Korvalen/run-files.
std::string runFilesFolder();

class RunFilesRecord {
public:
    static constexpr std::size_t kMaxEntries = 1000;
    static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMaxRecords = 500;

    // Opens (making it and its folder when needed) the record of the
    // netlist (absolute path) in `folder`. A record that cannot be opened
    // leaves this one closed: it then allows nothing and saves nothing.
    RunFilesRecord(const std::string& folder, const std::string& netlistPath);
    ~RunFilesRecord();
    RunFilesRecord(const RunFilesRecord&) = delete;
    RunFilesRecord& operator=(const RunFilesRecord&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The recorded files that still stand as the runs left them.
    std::vector<std::string> standingFiles() const;
    // Rewrites the record: the files of `written` (made or written again by
    // this run) as they stand now, then the earlier entries that still
    // stand as recorded, up to the bounds.
    void save(const std::set<std::string>& written);

private:
    int fd_ = -1;
    std::string netlistPath_;
    std::vector<RecordedFile> earlier_; // the entries that still stood when the record was opened
};

} // namespace engine
