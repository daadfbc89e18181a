/*
 * Remembers which files a netlist's runs left, as a text of a heading line, the netlist's path and
 * one line per file. The constructor opens the record, reads it under a shared lock and keeps in
 * earlier_ the entries whose files still match on disk. save builds a new text from this run's
 * files and those entries, and writes it under an exclusive lock through the same descriptor,
 * which stays open from constructor to destructor.
 */
#include "engine/run_files_record.h"

#include "platform/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

// parseRecord compares this line whole, so changing it makes the records already on disk read as
// empty.
constexpr std::string_view kHeading = "Korvalen run files 1";

// FNV-1a: a stable name for a path, the same in every build.
std::string hashName(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        // The cast keeps a byte above 127 from being sign-extended, so the name is the same
        // whether char is signed or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(name) + ".txt";
}

// Takes a number and the one space after it off the front of text: "12 7 /a" gives 12 and leaves
// "7 /a". On failure text stays as it was.
template <typename Number>
bool readNumber(std::string_view& text, Number& value)
{
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failed != std::errc() || end == text.data() + text.size() || *end != ' ')
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    return true;
}

// The path comes last, so spaces in it need no quoting.
std::string entryLine(const RecordedFile& file)
{
    return std::to_string(file.device) + " " + std::to_string(file.inode) + " " + std::to_string(file.size) + " " +
           std::to_string(file.modifiedNs) + " " + file.path + "\n";
}

bool parseEntry(std::string_view line, RecordedFile& file)
{
    if (!readNumber(line, file.device) || !readNumber(line, file.inode) || !readNumber(line, file.size) ||
        !readNumber(line, file.modifiedNs))
        return false;
    // What is left after the four numbers is the path, spaces included. A NUL is refused because
    // lstat would stop at it and look at another file.
    file.path = std::string(line);
    return !file.path.empty() && file.path.front() == '/' && file.path.find('\0') == std::string::npos;
}

bool standsAsRecorded(const RecordedFile& recorded)
{
    RecordedFile now;
    return statRegularFile(recorded.path, now) && now == recorded;
}

std::string readWhole(int fd)
{
    std::string text;
    char block[8192];
    // The loop still runs at exactly kMaxRecordBytes, so that one byte more is noticed and the
    // record given up as too long.
    for (off_t at = 0; text.size() <= RunFilesRecord::kMaxRecordBytes;) {
        const ssize_t count = ::pread(fd, block, sizeof block, at);
        if (count <= 0)
            break;
        text.append(block, static_cast<std::size_t>(count));
        at += count;
    }
    return text.size() > RunFilesRecord::kMaxRecordBytes ? std::string() : text;
}

bool writeWhole(int fd, const std::string& text)
{
    // Emptied first, or a shorter record would keep the tail of the longer one before it.
    if (::ftruncate(fd, 0) != 0)
        return false;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t count = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (count <= 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Keeps the folder to fewer than kMaxRecords records before one is added:
// the ones least recently written go.
void pruneFolder(const fs::path& folder)
{
    std::error_code failed;
    std::vector<std::pair<fs::file_time_type, fs::path>> records;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        // An error code of its own: an entry that cannot be examined must not end the loop, which
        // stops on failed.
        std::error_code unreadable;
        if (it->is_regular_file(unreadable))
            records.emplace_back(it->last_write_time(unreadable), it->path());
    }
    if (records.size() < RunFilesRecord::kMaxRecords)
        return;
    std::sort(records.begin(), records.end());
    // With 500 records this is 1, leaving 499 and room for the new one; with 503 it is 4. The
    // return above keeps the subtraction from wrapping below zero.
    const std::size_t excess = records.size() - RunFilesRecord::kMaxRecords + 1;
    for (std::size_t i = 0; i < excess; ++i)
        fs::remove(records[i].second, failed);
}

} // namespace

bool statRegularFile(const std::string& path, RecordedFile& file)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    file.path = path;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    file.size = static_cast<std::uint64_t>(info.st_size);
    // Widened before the multiplication; 2 s and 5 ns give 2000000005.
    file.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

std::string recordText(const std::string& netlistPath, const std::vector<RecordedFile>& files)
{
    std::string text = std::string(kHeading) + "\n" + netlistPath + "\n";
    for (const RecordedFile& file : files)
        text += entryLine(file);
    return text;
}

// All or nothing: one bad line, or an entry beyond kMaxEntries, discards the whole record.
std::vector<RecordedFile> parseRecord(std::string_view text, const std::string& netlistPath)
{
    std::vector<RecordedFile> files;
    const std::string start = std::string(kHeading) + "\n" + netlistPath + "\n";
    // start is never empty, so an empty text fails the comparison and back() is not reached. The
    // final newline ensures that each find below succeeds.
    if (text.substr(0, start.size()) != start || text.back() != '\n')
        return {};
    text.remove_prefix(start.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        RecordedFile file;
        if (files.size() == RunFilesRecord::kMaxEntries || !parseEntry(text.substr(0, end), file))
            return {};
        files.push_back(std::move(file));
        text.remove_prefix(end + 1);
    }
    return files;
}

std::string runFilesFolder()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return std::string(state) + "/Korvalen/run-files";
    return platform::userHomeFolder() + "/.local/state/Korvalen/run-files";
}

RunFilesRecord::RunFilesRecord(const std::string& folder, const std::string& netlistPath) : netlistPath_(netlistPath)
{
    if (netlistPath_.find('\n') != std::string::npos)
        return; // a name the record cannot hold
    // The entries name the user's files: the folder is the user's alone.
    std::error_code failed;
    // True just when a folder was made, so the mode of one that already existed is left alone.
    if (fs::create_directories(folder, failed))
        fs::permissions(folder, fs::perms::owner_all, failed);
    // Neither a link nor a fifo in its place is followed or waited for: the
    // record must be a regular file.
    const std::string path = (fs::path(folder) / hashName(netlistPath_)).string();
    constexpr int kOpening = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    fd_ = ::open(path.c_str(), kOpening);
    // The first try is without O_CREAT, so opening an existing record removes no others.
    if (fd_ < 0) {
        pruneFolder(folder);
        fd_ = ::open(path.c_str(), kOpening | O_CREAT, 0600);
    }
    struct stat info {};
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_SH);
    // The shared lock waits for a save in another process to finish, so its half-written text is
    // not read.
    const std::string text = readWhole(fd_);
    ::flock(fd_, LOCK_UN);
    for (RecordedFile& file : parseRecord(text, netlistPath_))
        if (standsAsRecorded(file))
            earlier_.push_back(std::move(file));
}

RunFilesRecord::~RunFilesRecord()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Gives the result of the check made at opening; the files are not looked at again here.
std::vector<std::string> RunFilesRecord::standingFiles() const
{
    std::vector<std::string> paths;
    for (const RecordedFile& file : earlier_)
        paths.push_back(file.path);
    return paths;
}

void RunFilesRecord::save(const std::set<std::string>& written)
{
    if (fd_ < 0)
        return;
    std::vector<RecordedFile> files;
    std::size_t bytes = recordText(netlistPath_, {}).size();
    // Keeps to the limits that readWhole and parseRecord enforce, since one entry too many would
    // make the whole record read as empty. An entry too long for the space left is skipped, and a
    // shorter one after it may still fit.
    const auto add = [&](RecordedFile file) {
        if (files.size() == kMaxEntries || file.path.find('\n') != std::string::npos)
            return;
        const std::size_t entryBytes = entryLine(file).size();
        if (bytes + entryBytes > kMaxRecordBytes)
            return;
        bytes += entryBytes;
        files.push_back(std::move(file));
    };
    for (const std::string& path : written)
        if (RecordedFile file; statRegularFile(path, file))
            add(std::move(file));
    // Checked again because the file may have changed since the record was opened; a path in
    // written already has its fresh entry.
    for (const RecordedFile& file : earlier_)
        if (written.count(file.path) == 0 && standsAsRecorded(file))
            add(file);
    ::flock(fd_, LOCK_EX);
    if (!writeWhole(fd_, recordText(netlistPath_, files)))
        static_cast<void>(::ftruncate(fd_, 0)); // a part of a record would read as empty anyway
    ::flock(fd_, LOCK_UN);
}

} // namespace engine
