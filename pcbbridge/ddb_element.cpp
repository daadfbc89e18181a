/*
 * Reads and writes single elements through an open database handle, on top of the file table, the
 * index and the record storage. Each handle has one Element whose state decides which calls are
 * accepted: the open and create calls take it from Open to Reading or Writing, and ElementFinish
 * brings it back. Reading runs from the index entry to the record, past the header, and then item
 * by item with one byte of pushback. Writing collects encoded items in a spool, and only
 * ElementFinish turns them into a record and an index entry. Calls return -1 on failure and leave
 * the reason in the error state of files_.
 */
#include "pcbbridge/ddb_element.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

#include <unistd.h>

namespace ddb {

namespace {

// ReadTextRaw counts the terminating zero too, so its limit is one above the longest text.
constexpr int kMaxTextBytes = kMaxTextLength + 1; // with the terminating zero

bool isMarker(int byte)
{
    return byte == static_cast<int>(DdbLead::GroupBegin) || byte == static_cast<int>(DdbLead::GroupEnd);
}

// Seconds first and year last, the order in which StoreElement writes the fields and ReadHeader
// reads them back. The month is shifted to 1-12 and the year to the full number: 5 March 2024,
// 14:30:07 gives 7, 30, 14, 5, 3, 2024.
std::array<std::int32_t, 6> localTimeFields()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_sec, local.tm_min, local.tm_hour, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

// A zero byte inside a name has to be refused because ReadTextRaw ends a text at the first zero;
// the name read back would be shorter than the one in the index, and ReadHeader would reject the
// element.
bool validName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxTextLength && name.find('\0') == std::string::npos;
}

} // namespace

// Gate for the element calls: gives the handle's element only when it is in the wanted state,
// otherwise null. IsOpen has to come first, since the handle is then used as an index into
// elements_. The generation recorded by OpenDatabase keeps state left from an earlier opening from
// being taken for the present one when a handle number is used again.
DdbAccess::Element* DdbAccess::ElementFor(int handle, State wanted)
{
    if (!files_.IsOpen(handle))
        return nullptr;
    Element& element = elements_[static_cast<std::size_t>(handle)];
    if (element.generation != files_.Generation(handle) || element.state != wanted)
        return nullptr;
    return &element;
}

int DdbAccess::OpenDatabase(const std::string& path, DdbOpenMode mode)
{
    if (mode != DdbOpenMode::Read && mode != DdbOpenMode::Update && mode != DdbOpenMode::Create)
        return files_.Fail(DdbError::BadArgument, path);
    // Kept so that the failed open attempt of an Update does not leave its CannotOpen behind when
    // the file is then created.
    DdbError earlier = files_.Error().code;
    int handle;
    int writable = mode == DdbOpenMode::Update ? 1 : 0;
    if (mode == DdbOpenMode::Create) {
        handle = files_.CreateFile(path);
    } else {
        handle = files_.OpenFile(path, writable);
        if (handle < 0 && files_.Error().code == DdbError::Inconsistent) {
            // Refused for its flags: a writer that died left its journal.
            DdbErrorState refused = files_.Error();
            DdbRecovery found = DdbRecovery::Clean;
            // The open is tried again only if a journal was really played back. Otherwise the
            // first refusal is put back as the error, so the caller learns why the file was
            // refused and not how the recovery attempt ended.
            if (files_.RecoverFile(path, found) == 0 && found == DdbRecovery::RolledBack)
                handle = files_.OpenFile(path, writable);
            else
                files_.Error() = refused;
        }
        // Only CannotOpen leads to creation. A file refused as Inconsistent keeps that code and is
        // not replaced by a new one.
        if (handle < 0 && mode == DdbOpenMode::Update && files_.Error().code == DdbError::CannotOpen) {
            files_.Error().code = earlier;
            handle = files_.CreateFile(path);
        }
    }
    if (handle < 0)
        return -1;
    Element& element = elements_[static_cast<std::size_t>(handle)];
    // Before the reset, because the assignment would lose the descriptor and name of a spool file
    // still on disk.
    DropSpool(element);
    element = Element{};
    element.state = State::Open;
    element.generation = files_.Generation(handle);
    return handle;
}

// Frees the spool in memory and removes the spool file, if there is one. The descriptor goes back
// to -1, so a second call finds nothing to close and the next element starts with an empty spool
// at offset 0.
void DdbAccess::DropSpool(Element& element)
{
    if (element.spool_fd >= 0) {
        close(element.spool_fd);
        unlink(element.spool_name.c_str());
    }
    element.spool_fd = -1;
    element.spool_name.clear();
    element.spool.clear();
    element.spool.shrink_to_fit();
    element.spooled = 0;
}

// An element still being written is dropped here, not stored; ElementFinish has to come first if
// it is to be kept.
int DdbAccess::CloseDatabase(int handle)
{
    if (!files_.IsOpen(handle))
        return files_.Fail(DdbError::BadArgument);
    Element& element = elements_[static_cast<std::size_t>(handle)];
    DropSpool(element);
    element = Element{};
    return files_.CloseFile(handle);
}

int DdbAccess::AbandonDatabase(int handle)
{
    if (!files_.IsOpen(handle))
        return files_.Fail(DdbError::BadArgument);
    Element& element = elements_[static_cast<std::size_t>(handle)];
    DropSpool(element);
    element = Element{};
    return files_.AbandonFile(handle);
}

// Reading ----------------------------------------------------------------

int DdbAccess::ReadByte(int handle, Element& element)
{
    if (element.pushed_back >= 0) {
        int byte = element.pushed_back;
        element.pushed_back = -1;
        return byte;
    }
    return records_.ReadByte(handle);
}

// Reads one integer without skipping group markers, as the header needs it; GetInt skips them
// first. Version 0 is passed on to DecodeInt as a flag of its own.
int DdbAccess::ReadIntRaw(int handle, Element& element, std::int32_t& value)
{
    int lead = ReadByte(handle, element);
    if (lead < 0)
        return -1;
    DdbByteSource next = [this, handle, &element] { return ReadByte(handle, element); };
    switch (DecodeInt(static_cast<std::uint8_t>(lead), next, element.version == 0, value)) {
    case DdbDecodeResult::Ok: return 0;
    case DdbDecodeResult::EndOfData: return -1;
    case DdbDecodeResult::NotAnInteger: break;
    }
    // The lead byte goes back, so after WrongItemKind the caller can still read the item as
    // another kind.
    element.pushed_back = lead;
    return files_.FailIn(handle, DdbError::WrongItemKind, element.name);
}

// Reads a zero-terminated text. From version 1 on, a lead byte stands before it and is checked; a
// version 0 text starts directly with its characters.
int DdbAccess::ReadTextRaw(int handle, Element& element, std::string& text)
{
    if (element.version > 0) {
        int lead = ReadByte(handle, element);
        if (lead < 0)
            return -1;
        if (lead != static_cast<int>(DdbLead::Text)) {
            element.pushed_back = lead;
            return files_.FailIn(handle, DdbError::WrongItemKind, element.name);
        }
    }
    text.clear();
    for (int count = 1;; ++count) {
        int byte = ReadByte(handle, element);
        if (byte < 0)
            return -1;
        if (byte == 0)
            return 0;
        // Reached only with a nonzero byte, so a text of exactly kMaxTextLength characters
        // followed by its zero still passes, and one more character fails. The limit also stops a
        // damaged record from growing the text without end.
        if (count == kMaxTextBytes)
            return files_.FailIn(handle, DdbError::Inconsistent, element.name);
        text += static_cast<char>(byte);
    }
}

// Consumes the group begins and ends before the next item and keeps group_depth in step, then puts
// back the first byte that is no marker. Version 0 elements are left alone, as their bytes are not
// read as markers.
int DdbAccess::SkipMarkers(int handle, Element& element)
{
    if (element.version == 0)
        return 0;
    while (true) {
        int byte = ReadByte(handle, element);
        if (byte < 0)
            return -1;
        if (!isMarker(byte)) {
            element.pushed_back = byte;
            return 0;
        }
        element.group_depth += byte == static_cast<int>(DdbLead::GroupBegin) ? 1 : -1;
        if (element.group_depth > kMaxGroupDepth)
            return files_.FailIn(handle, DdbError::TooDeep, element.name);
    }
}

// Reads the header up to the end of the name table and leaves the record at the first item. The
// stored class and name must match those asked for, which catches an index entry that points to
// another element's record.
int DdbAccess::ReadHeader(int handle, Element& element, std::int32_t classCode, const std::string& name)
{
    // Must be 0 before the first read: ReadIntRaw and ReadTextRaw choose their format by it, and
    // the real version is not known until the leading integers are read.
    element.version = 0;
    element.group_depth = 0;
    element.pushed_back = -1;
    element.time.fill(0);
    element.name_table.Clear();
    element.name = name;
    std::int32_t first = 0;
    if (ReadIntRaw(handle, element, first) < 0)
        return -1;
    std::int32_t storedClass = first;
    // A leading -1 announces a version number, with the class after it. Any other value is itself
    // the class of a version 0 element, which has no version and no time fields.
    if (first == -1) {
        std::int32_t version = 0;
        if (ReadIntRaw(handle, element, version) < 0)
            return -1;
        if (version < 1 || version > kElementVersion) {
            // With this variable set, the open fails without BadVersion being recorded, so the
            // error state stays as it was before the check.
            if (std::getenv("BAE_IGNFV"))
                return -1;
            return files_.FailIn(handle, DdbError::BadVersion, name);
        }
        element.version = version;
        if (ReadIntRaw(handle, element, storedClass) < 0)
            return -1;
    }
    std::string storedName;
    if (ReadTextRaw(handle, element, storedName) < 0)
        return -1;
    if (element.version > 0)
        for (std::int32_t& field : element.time)
            if (ReadIntRaw(handle, element, field) < 0)
                return -1;
    if (storedClass != classCode || storedName != name)
        return files_.FailIn(handle, DdbError::Inconsistent, name);
    while (true) {
        DdbNameTableEntry entry;
        if (ReadIntRaw(handle, element, entry.key) < 0)
            return -1;
        // Key -1 ends the name table and therefore cannot be the key of an entry.
        if (entry.key == -1)
            return 0;
        if (ReadTextRaw(handle, element, entry.name) < 0)
            return -1;
        if (element.name_table.Add(std::move(entry)) < 0)
            return files_.Fail(DdbError::OutOfMemory);
    }
}

// Looks up the name within the class, starts reading its record and takes in the header. The state
// becomes Reading only at the end, so after a failure the handle is still Open and can be used for
// another element.
int DdbAccess::ElementOpenRead(int handle, std::int32_t classCode, const std::string& name)
{
    Element* element = ElementFor(handle, State::Open);
    if (!element)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    if (!validName(name))
        return files_.FailIn(handle, DdbError::BadArgument, name);
    if (index_.SelectClass(handle, classCode) < 0)
        return -1;
    std::int32_t address = index_.Find(handle, name);
    if (address < 0)
        return -1;
    if (records_.BeginRead(handle, address) < 0) {
        // The address came from the index and not from the caller, so a bad one is reported as an
        // inconsistent file.
        if (files_.Error().code == DdbError::BadArgument)
            files_.Error().code = DdbError::Inconsistent;
        return -1;
    }
    element->class_code = classCode;
    if (ReadHeader(handle, *element, classCode, name) < 0) {
        records_.EndRead(handle);
        element->name_table.Clear();
        return -1;
    }
    element->state = State::Reading;
    return 0;
}

// Takes only the name from the index entry; ElementOpenRead then selects the class and looks the
// name up again.
int DdbAccess::ElementOpenFirst(int handle, std::int32_t classCode)
{
    if (!ElementFor(handle, State::Open))
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    if (index_.SelectClass(handle, classCode) < 0)
        return -1;
    IndexEntry entry;
    if (index_.Next(handle, nullptr, entry) < 0)
        return -1;
    return ElementOpenRead(handle, classCode, entry.name);
}

// Also 0 when no element is being read, without setting an error.
int DdbAccess::ElementVersioned(int handle)
{
    Element* element = ElementFor(handle, State::Reading);
    return element && element->version >= 1 ? 1 : 0;
}

std::string DdbAccess::CurrentName(int handle)
{
    if (!files_.IsOpen(handle))
        return {};
    return elements_[static_cast<std::size_t>(handle)].name;
}

int DdbAccess::GetInt(int handle, std::int32_t& value)
{
    Element* element = ElementFor(handle, State::Reading);
    if (!element)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    if (SkipMarkers(handle, *element) < 0)
        return -1;
    return ReadIntRaw(handle, *element, value);
}

int DdbAccess::GetString(int handle, std::string& text, std::size_t maxLength)
{
    Element* element = ElementFor(handle, State::Reading);
    if (!element)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    if (SkipMarkers(handle, *element) < 0 || ReadTextRaw(handle, *element, text) < 0)
        return -1;
    // Tested after the text was read, so the item is used up even when this fails, and the next
    // call goes on with the item behind it.
    if (text.size() > maxLength)
        return files_.FailIn(handle, DdbError::BadArgument, element->name);
    return 0;
}

// The lead byte is put back, so the following Get call finds the item whole and a repeated peek
// gives the same kind. Group markers before it are consumed, though. Version 0 elements carry no
// kinds and are refused.
int DdbAccess::PeekType(int handle)
{
    Element* element = ElementFor(handle, State::Reading);
    if (!element)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    if (element->version == 0)
        return files_.FailIn(handle, DdbError::NoItemKinds, element->name);
    if (SkipMarkers(handle, *element) < 0)
        return -1;
    int lead = ReadByte(handle, *element);
    if (lead < 0)
        return -1;
    element->pushed_back = lead;
    DdbItemKind kind;
    if (!KindOfLead(static_cast<std::uint8_t>(lead), kind))
        return files_.FailIn(handle, DdbError::Inconsistent, element->name);
    return static_cast<int>(kind);
}

// Skips one whole group with the groups nested in it. Ends of outer groups may come before its
// begin, but any other item there is put back and refused.
int DdbAccess::SkipGroup(int handle)
{
    Element* element = ElementFor(handle, State::Reading);
    if (!element)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    Element& e = *element;
    // Markers up to and including a group begin.
    int target = 0;
    while (true) {
        int byte = ReadByte(handle, e);
        if (byte < 0)
            return -1;
        if (byte == static_cast<int>(DdbLead::GroupBegin)) {
            // Holds the depth outside the group: at depth 2 the begin sets target to 2 and the
            // depth to 3, and the loop below runs until the matching end brings it back to 2.
            target = e.group_depth++;
            break;
        }
        if (byte != static_cast<int>(DdbLead::GroupEnd) || e.version == 0) {
            e.pushed_back = byte;
            return files_.FailIn(handle, DdbError::WrongItemKind, e.name);
        }
        --e.group_depth;
    }
    DdbByteSource next = [this, handle, &e] { return ReadByte(handle, e); };
    while (e.group_depth > target) {
        if (e.group_depth > kMaxGroupDepth)
            return files_.FailIn(handle, DdbError::TooDeep, e.name);
        int lead = ReadByte(handle, e);
        if (lead < 0)
            return -1;
        std::int32_t ignored = 0;
        std::string text;
        if (lead == static_cast<int>(DdbLead::GroupBegin)) {
            ++e.group_depth;
        } else if (lead == static_cast<int>(DdbLead::GroupEnd)) {
            --e.group_depth;
        } else if (lead == static_cast<int>(DdbLead::Float)) {
            for (int i = 0; i < 4; ++i)
                if (ReadByte(handle, e) < 0)
                    return -1;
        } else if (lead == static_cast<int>(DdbLead::Text)) {
            // ReadTextRaw checks the lead byte itself, so it has to find it again.
            e.pushed_back = lead;
            if (ReadTextRaw(handle, e, text) < 0)
                return -1;
        } else if (lead == static_cast<int>(DdbLead::Reference)) {
            if (ReadIntRaw(handle, e, ignored) < 0)
                return -1;
        } else if (DecodeInt(static_cast<std::uint8_t>(lead), next, false, ignored) != DdbDecodeResult::Ok) {
            return files_.FailIn(handle, DdbError::Inconsistent, e.name);
        }
    }
    return 0;
}

// Writing ----------------------------------------------------------------

int DdbAccess::ElementCreate(int handle, std::int32_t classCode, const std::string& name, bool replace)
{
    Element* element = ElementFor(handle, State::Open);
    if (!element || !files_.IsWritable(handle))
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    if (!validName(name))
        return files_.FailIn(handle, DdbError::BadArgument, name);
    if (index_.SelectClass(handle, classCode) < 0)
        return -1;
    if (!replace) {
        if (index_.Find(handle, name) >= 0)
            return files_.FailIn(handle, DdbError::EntryExists, name);
        // NoEntry is the wanted outcome of this lookup; any other code is a real failure.
        if (files_.Error().code != DdbError::NoEntry)
            return -1;
    }
    DropSpool(*element);
    try {
        element->spool.reserve(kSpoolBlock);
    } catch (const std::bad_alloc&) {
        return files_.Fail(DdbError::OutOfMemory);
    }
    element->name = name;
    element->class_code = classCode;
    element->version = 0;
    element->group_depth = 0;
    element->name_table.Clear();
    element->state = State::Writing;
    return 0;
}

// Appends bytes to the block in memory and moves it to the spool file when it is full. The file is
// created on the first such move, so small elements need none.
int DdbAccess::SpoolBytes(int handle, Element& element, const std::vector<std::uint8_t>& bytes)
{
    // Keeps the whole size, file and memory together, within a 32-bit signed count; the sum is
    // formed in 64 bits so it cannot wrap.
    if (element.spooled + static_cast<std::int64_t>(element.spool.size() + bytes.size()) > INT32_MAX)
        return files_.FailIn(handle, DdbError::TooDeep, element.name);
    for (std::uint8_t byte : bytes) {
        // Tested before the byte is added, so exactly 12288 bytes stay in memory. Byte 12289
        // writes the full block at offset 0, sets spooled to 12288 and becomes the first byte of
        // the emptied block.
        if (element.spool.size() == kSpoolBlock) {
            if (element.spool_fd < 0) {
                element.spool_fd = files_.CreateSpoolFile(element.spool_name);
                if (element.spool_fd < 0)
                    return -1;
            }
            if (pwrite(element.spool_fd, element.spool.data(), kSpoolBlock, element.spooled) !=
                static_cast<ssize_t>(kSpoolBlock))
                return files_.Fail(DdbError::Io, element.spool_name);
            element.spooled += static_cast<std::int64_t>(kSpoolBlock);
            element.spool.clear();
        }
        element.spool.push_back(byte);
    }
    return 0;
}

int DdbAccess::PutInt(int handle, std::int32_t value)
{
    Element* element = ElementFor(handle, State::Writing);
    if (!element)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    std::vector<std::uint8_t> bytes;
    AppendInt(bytes, value);
    return SpoolBytes(handle, *element, bytes);
}

int DdbAccess::PutString(int handle, const std::string& text, std::size_t maxLength)
{
    Element* element = ElementFor(handle, State::Writing);
    if (!element)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    // A zero byte would end the text early on reading, and a longer text would be refused by
    // ReadTextRaw, so both are stopped before they reach the spool.
    if (text.size() > maxLength || text.size() > kMaxTextLength || text.find('\0') != std::string::npos)
        return files_.FailIn(handle, DdbError::BadArgument, text);
    std::vector<std::uint8_t> bytes;
    AppendText(bytes, text);
    return SpoolBytes(handle, *element, bytes);
}

// Decided once per DdbAccess: later changes of the environment variable have no effect after the
// first element is stored.
int DdbAccess::ElementVersion()
{
    if (store_version_ == 0)
        store_version_ = std::getenv("BAE_IGNFV") ? 1 : kElementVersion;
    return store_version_;
}

// Writes the spool into the open record in the order it was filled: file blocks first, then the
// rest in memory. The file holds only full blocks, so a short read is an error. For 30000 bytes
// that is two blocks (24576) from the file and 5424 from memory.
int DdbAccess::CopySpool(int handle, Element& element)
{
    auto put = [this, handle](const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (records_.WriteByte(handle, bytes[i]) < 0)
                return false;
        return true;
    };
    std::vector<std::uint8_t> block(kSpoolBlock);
    for (std::int64_t at = 0; at < element.spooled; at += static_cast<std::int64_t>(kSpoolBlock)) {
        if (pread(element.spool_fd, block.data(), kSpoolBlock, at) != static_cast<ssize_t>(kSpoolBlock))
            return files_.Fail(DdbError::Io, element.spool_name);
        if (!put(block.data(), kSpoolBlock))
            return -1;
    }
    return put(element.spool.data(), element.spool.size()) ? 0 : -1;
}

// Writes header and spool as a new record and then enters it in the index. The old record of a
// replaced element is deleted last, when no index entry points to it any more.
int DdbAccess::StoreElement(int handle, Element& element)
{
    std::vector<std::uint8_t> head;
    // The parts must follow the order in which ReadHeader takes them: -1, version, class, name,
    // six time fields, name table, and a closing -1. The time is that of storing, not of
    // ElementCreate.
    AppendInt(head, -1);
    AppendInt(head, ElementVersion());
    AppendInt(head, element.class_code);
    AppendText(head, element.name);
    for (std::int32_t field : localTimeFields())
        AppendInt(head, field);
    for (const DdbNameTableEntry& entry : element.name_table) {
        AppendInt(head, entry.key);
        AppendText(head, entry.name);
    }
    AppendInt(head, -1);
    if (records_.BeginWrite(handle) < 0)
        return -1;
    for (std::uint8_t byte : head)
        if (records_.WriteByte(handle, byte) < 0)
            return -1;
    if (CopySpool(handle, element) < 0)
        return -1;
    std::int32_t address = records_.Finish(handle);
    if (address < 0)
        return -1;
    DropSpool(element);
    // Insert, Find and SetValue take no class code, so the element's class has to be selected
    // before them.
    if (index_.SelectClass(handle, element.class_code) < 0)
        return -1;
    if (index_.Insert(handle, element.name, address) == 0)
        return 0;
    if (files_.Error().code != DdbError::EntryExists)
        return -1;
    // Replacing: the entry points to the new record, the old one goes.
    std::int32_t old = index_.Find(handle, element.name);
    if (old < 0 || index_.SetValue(handle, element.name, address) < 0)
        return -1;
    return records_.Delete(handle, old);
}

// Ends whichever is in progress. A read only gives up its record, and may stop before the last
// item.
int DdbAccess::ElementFinish(int handle)
{
    if (Element* reading = ElementFor(handle, State::Reading)) {
        reading->name_table.Clear();
        reading->pushed_back = -1;
        reading->state = State::Open;
        return records_.EndRead(handle);
    }
    Element* writing = ElementFor(handle, State::Writing);
    if (!writing)
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    // Set before the store, so a failure leaves the handle in a state that no element call
    // accepts; it can then only be closed or abandoned.
    writing->state = State::Failed;
    if (StoreElement(handle, *writing) < 0) {
        // Whatever the store wrote goes again when the file is closed.
        files_.MarkSessionDamaged(handle);
        DropSpool(*writing);
        return -1;
    }
    writing->name_table.Clear();
    writing->state = State::Open;
    return 0;
}

// Removes the index entry first, which yields the record's address, and then the record, so that
// no entry is left pointing to a deleted record.
int DdbAccess::ElementDelete(int handle, std::int32_t classCode, const std::string& name)
{
    if (!ElementFor(handle, State::Open) || !files_.IsWritable(handle))
        return files_.Fail(DdbError::BadArgument, files_.FileText(handle));
    if (!validName(name))
        return files_.FailIn(handle, DdbError::BadArgument, name);
    std::int32_t address = 0;
    if (index_.SelectClass(handle, classCode) < 0 || index_.Delete(handle, name, address) < 0)
        return -1;
    return records_.Delete(handle, address);
}

} // namespace ddb
