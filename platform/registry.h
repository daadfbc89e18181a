// The registry: keys and typed values kept in text files, one file per hive.
//
//   CurrentUser   $XDG_CONFIG_HOME/Korvalen/user.reg (else ~/.config/Korvalen/user.reg)
//   LocalMachine  <install root>/etc/machine.reg
//   ClassesRoot   <install root>/etc/classes.reg
//
// When no install root is known from "Marriksdir" or the program's own path
// (see paths.h), the machine and classes hives live in the first folder of
// $XDG_CONFIG_DIRS (default /etc/xdg), in Korvalen/machine.reg and
// Korvalen/classes.reg.
//
// Keys are paths of names separated by backslashes; names are compared without
// regard to ASCII case and keep the case they were created with. Empty
// components (doubled, leading or trailing backslashes) are ignored. Every key
// has named values and a default value (the empty name); values and sub-keys
// keep the order in which they were first written.
//
// Every read sees the file as it is now (a cached copy is reused while the
// file is unchanged). Every write takes an exclusive lock on "<file>.lock",
// reads the file again, applies the one change and writes the file back
// through a temporary file renamed over it, so writers in several processes
// lose nothing and a crash never leaves half a file. A damaged file is reported
// once on standard error and reads as an empty hive; the first write after that
// moves it aside to "<file>.bad" (or "<file>.bad1", ...) before writing.
//
// All names and string values are Windows-1252 bytes, kept byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegHive { CurrentUser, LocalMachine, ClassesRoot };

enum class RegAccess { Read, ReadWrite };

// Results of registry operations, with the numbers of the system error codes
// that callers hand on as "0 or a registry error code".
enum class RegError : std::int32_t {
    Success = 0,
    FileNotFound = 2,  // no such key or value
    AccessDenied = 5,  // key opened read-only, hive file not writable, key has sub-keys
    InvalidHandle = 6, // the key is not open
    InvalidParameter = 87,
    MoreData = 234,
    NoMoreItems = 259, // enumeration index past the end
    KeyDeleted = 1018, // the open key has been deleted since
    IoFailed = 1016,   // the hive file could not be read, locked or written
};

// Value types, with the system's type numbers. Other numbers are kept and
// written back as they are.
enum class RegType : std::uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Dword = 4,
    MultiString = 7,
    Qword = 11,
};

struct RegValue {
    std::string name; // empty: the key's default value
    RegType type = RegType::None;
    std::vector<std::uint8_t> data; // String: the text without terminator; Dword: 4 bytes little-endian

    // The data as text, whatever the type (bytes as they stand).
    std::string text() const { return std::string(data.begin(), data.end()); }
    // The number of a Dword value (or of any 4-byte value).
    std::optional<std::uint32_t> dword() const;
};

// An open key: a hive and the path of the key in it. Copies refer to the same
// key. The key stays valid across writes of other processes; when the key
// itself has been deleted meanwhile, operations answer KeyDeleted.
class RegKey {
public:
    RegKey() = default; // a key that is not open

    // The top of a hive.
    static RegKey root(RegHive hive, RegAccess access = RegAccess::ReadWrite);

    // Opens an existing key below this one; subPath may hold several names.
    // An empty subPath opens this key again with the given access.
    RegKey open(std::string_view subPath, RegAccess access = RegAccess::Read, RegError* error = nullptr) const;
    // Opens the key below this one, creating every missing level; always
    // read-write. Fails with AccessDenied on a read-only key.
    RegKey create(std::string_view subPath, RegError* error = nullptr) const;

    bool isOpen() const noexcept { return open_; }
    explicit operator bool() const noexcept { return open_; }
    void close() noexcept;

    RegHive hive() const noexcept { return hive_; }
    bool writable() const noexcept { return open_ && access_ == RegAccess::ReadWrite; }
    // The key's path in the hive in its stored case ("software\Korvalen\Trova5").
    std::string path() const;
    // The last name of the path (empty for a hive's top).
    std::string name() const;
    // Whether the key still exists.
    bool exists() const;

    // Values. Names are compared without regard to case; "" is the default value.
    RegError query(std::string_view name, RegValue& out) const;
    // A String or ExpandString value; nullopt when missing or of another type.
    std::optional<std::string> getString(std::string_view name) const;
    // A Dword value; nullopt when missing or of another type.
    std::optional<std::uint32_t> getDword(std::string_view name) const;
    // The bytes of a value of any type; nullopt when missing.
    std::optional<std::vector<std::uint8_t>> getBytes(std::string_view name) const;

    // Writing a value keeps its place when it exists (name case as first written)
    // and appends it otherwise.
    RegError setValue(std::string_view name, RegType type, const void* data, std::size_t size) const;
    RegError setString(std::string_view name, std::string_view value) const;
    RegError setDword(std::string_view name, std::uint32_t value) const;
    RegError setBinary(std::string_view name, const void* data, std::size_t size) const;
    RegError setBinary(std::string_view name, const std::vector<std::uint8_t>& data) const
    {
        return setBinary(name, data.data(), data.size());
    }
    RegError deleteValue(std::string_view name) const;

    // Enumeration by index from 0 in stored order; NoMoreItems past the end.
    RegError enumValue(std::size_t index, RegValue& out) const;
    RegError enumSubKey(std::size_t index, std::string& name) const;
    std::vector<RegValue> values() const;
    std::vector<std::string> subKeys() const;

    // Deletes a key below this one that has no sub-keys (AccessDenied when it has some).
    RegError deleteSubKey(std::string_view subPath) const;
    // Deletes a key below this one with everything under it.
    RegError deleteSubKeyTree(std::string_view subPath) const;

private:
    // InvalidHandle for a closed key, AccessDenied for one opened to read,
    // Success for one that may be changed.
    RegError writeAccess() const;
    // Runs read on the key's node in the hive's current contents; a closed
    // key answers InvalidHandle, a deleted one KeyDeleted.
    template <class Read>
    RegError readNode(Read read) const;
    // Runs change on the key's node under the hive's lock (KeyDeleted when
    // the key is gone); the hive is written when change reports a change.
    template <class Change>
    RegError changeNode(Change change) const;

    bool open_ = false;
    RegHive hive_ = RegHive::CurrentUser;
    RegAccess access_ = RegAccess::Read;
    std::vector<std::string> path_;
};

// The file that holds a hive (see above).
std::string hiveFilePath(RegHive hive);
// Keeps a hive in another file from now on; an empty path restores the default.
// Forgets the cached contents, so the next read comes from the file.
void setHiveFile(RegHive hive, const std::string& nativePath);
// Forgets every cached hive, as a new process would start (files are kept).
void reloadRegistry();

// The maker's key below "software" of every hive.
inline constexpr std::string_view kMakerKey = "Korvalen";

// The class library's profile: each program keeps its settings per user below
// HKCU\software\Korvalen\<profile>\<section>, one value per entry.

// The program's key (create: made when missing); a closed key on failure.
RegKey profileAppKey(std::string_view profile, bool create);
// A section's key (create: made when missing); a closed key on failure.
RegKey profileSectionKey(std::string_view profile, std::string_view section, bool create);

// A String value, or the default when missing or of another type.
std::string getProfileString(std::string_view profile, std::string_view section, std::string_view entry,
                             std::string_view defaultValue = {});
// A Dword value taken as a signed int, or the default when missing or of another type.
int getProfileInt(std::string_view profile, std::string_view section, std::string_view entry, int defaultValue);
// The bytes of a Binary value; nullopt when missing or of another type.
std::optional<std::vector<std::uint8_t>> getProfileBinary(std::string_view profile, std::string_view section,
                                                          std::string_view entry);

// Writers return false when the value could not be written.
bool writeProfileString(std::string_view profile, std::string_view section, std::string_view entry,
                        std::string_view value);
bool writeProfileInt(std::string_view profile, std::string_view section, std::string_view entry, int value);
bool writeProfileBinary(std::string_view profile, std::string_view section, std::string_view entry, const void* data,
                        std::size_t size);
// Deletes one entry; true also when it did not exist.
bool deleteProfileEntry(std::string_view profile, std::string_view section, std::string_view entry);
// Deletes a whole section with its values; true also when it did not exist.
bool deleteProfileSection(std::string_view profile, std::string_view section);

} // namespace platform
