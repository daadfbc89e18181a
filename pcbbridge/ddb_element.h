// Elements of a design database: named, classed units whose record holds a
// header (version, class, name, time of storing, name table) and a stream of
// items. DdbAccess is the whole access layer: it owns the file table, the
// index, the record storage and one element state per open handle.
//
// An element being written is spooled (in memory up to 12288 bytes, then in
// a spool file) and becomes visible only when it is stored: the old element
// of its name stays in place until then.
#pragma once

#include "pcbbridge/ddb_file.h"
#include "pcbbridge/ddb_index.h"
#include "pcbbridge/ddb_memory.h"
#include "pcbbridge/ddb_record.h"
#include "pcbbridge/ddb_value_stream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ddb {

enum class DdbOpenMode : int {
    Read = 0,
    Update = 1, // the file is created when it cannot be opened
    Create = 2,
};

constexpr int kElementVersion = 12;
constexpr std::size_t kSpoolBlock = 0x3000;
constexpr int kMaxGroupDepth = 16;

struct DdbNameTableEntry {
    std::int32_t key = 0;
    std::string name;
};

class DdbAccess {
public:
    explicit DdbAccess(std::size_t cacheBlocks = kDefaultCacheBlocks) : files_(cacheBlocks) {}
    DdbAccess(const DdbAccess&) = delete;
    DdbAccess& operator=(const DdbAccess&) = delete;

    DdbFiles& Files() { return files_; }
    DdbIndex& Index() { return index_; }
    DdbRecords& Records() { return records_; }
    DdbErrorState& Error() { return files_.Error(); }

    // A handle, or -1. Opening a file whose writer died plays its journal
    // back first.
    int OpenDatabase(const std::string& path, DdbOpenMode mode);
    int CloseDatabase(int handle);
    // Closes the database and takes back every change since it was opened
    // (or since its last clean close).
    int AbandonDatabase(int handle);

    int ElementOpenRead(int handle, std::int32_t classCode, const std::string& name);
    int ElementOpenFirst(int handle, std::int32_t classCode);
    int ElementCreate(int handle, std::int32_t classCode, const std::string& name, bool replace);
    // Ends reading, or stores the element being written.
    int ElementFinish(int handle);
    int ElementDelete(int handle, std::int32_t classCode, const std::string& name);
    // 1 when the element being read has version 1 or more.
    int ElementVersioned(int handle);
    // The name of the element open (or last opened) on the handle.
    std::string CurrentName(int handle);

    int GetInt(int handle, std::int32_t& value);
    int GetString(int handle, std::string& text, std::size_t maxLength = kMaxTextLength);
    // The kind of the next item (DdbItemKind as int), or -1.
    int PeekType(int handle);
    int SkipGroup(int handle);
    int PutInt(int handle, std::int32_t value);
    int PutString(int handle, const std::string& text, std::size_t maxLength = kMaxTextLength);

private:
    enum class State { Closed, Open, Writing, Reading, Failed };
    struct Element {
        State state = State::Closed;
        std::uint64_t generation = 0;
        std::string name;
        std::int32_t class_code = 0;
        int version = 0;
        std::array<std::int32_t, 6> time{};
        int group_depth = 0;
        int pushed_back = -1;
        DdbArray<DdbNameTableEntry> name_table{DdbArrayStep::NameTable};
        std::vector<std::uint8_t> spool;
        int spool_fd = -1;
        std::string spool_name;
        std::int64_t spooled = 0; // bytes in the spool file
    };

    Element* ElementFor(int handle, State wanted);
    void DropSpool(Element& element);
    int Fail(int handle, Element& element);
    int ReadByte(int handle, Element& element);
    int SkipMarkers(int handle, Element& element);
    int ReadHeader(int handle, Element& element, std::int32_t classCode, const std::string& name);
    int ReadIntRaw(int handle, Element& element, std::int32_t& value);
    int ReadTextRaw(int handle, Element& element, std::string& text);
    int SpoolBytes(int handle, Element& element, const std::vector<std::uint8_t>& bytes);
    int CopySpool(int handle, Element& element);
    int StoreElement(int handle, Element& element);
    int ElementVersion();

    DdbFiles files_;
    DdbIndex index_{files_};
    DdbRecords records_{files_};
    std::array<Element, kMaxOpenFiles> elements_;
    int store_version_ = 0; // decided when the first element is stored
};

} // namespace ddb
