// Error types of the platform layer. Logic reports problems to the user through
// the message service; these exceptions carry failures of archives and files up
// to the place that turns them into a message or a failed result.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Why an archive could not be read or written. The values follow the class
// library's archive exception causes, so that callers can tell them apart.
enum class ArchiveCause {
    None = 0,
    Generic = 1,
    ReadOnly = 2,
    EndOfFile = 3,
    WriteOnly = 4,
    BadIndex = 5,
    BadClass = 6,
    BadSchema = 7,
};

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(ArchiveCause cause, const std::string& what) : std::runtime_error(what), cause_(cause) {}
    ArchiveCause cause() const noexcept { return cause_; }

private:
    ArchiveCause cause_;
};

// Why a file operation failed, after the class library's file exception causes.
enum class FileCause {
    None = 0,
    Generic = 1,
    FileNotFound = 2,
    BadPath = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidFile = 6,
    RemoveCurrentDir = 7,
    DirectoryFull = 8,
    BadSeek = 9,
    HardIO = 10,
    SharingViolation = 11,
    LockViolation = 12,
    DiskFull = 13,
    EndOfFile = 14,
};

class FileError : public std::runtime_error {
public:
    FileError(FileCause cause, int osError, const std::string& what, std::string path = {})
        : std::runtime_error(what), cause_(cause), osError_(osError), path_(std::move(path))
    {
    }
    FileCause cause() const noexcept { return cause_; }
    int osError() const noexcept { return osError_; }
    const std::string& path() const noexcept { return path_; }

private:
    FileCause cause_;
    int osError_;
    std::string path_;
};

// Maps an errno value to the nearest file exception cause.
FileCause fileCauseFromErrno(int err) noexcept;

} // namespace platform
