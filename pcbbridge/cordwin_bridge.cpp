#include "pcbbridge/cordwin_bridge.h"

#include "pcbbridge/layout_backanno.h"
#include "pcbbridge/part_attributes.h"

#include <algorithm>
#include <cstring>

namespace ddb {

namespace {

void copyOut(char* buffer, std::size_t size, const std::string& text)
{
    if (!buffer)
        return;
    std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// Whether a pin or part attribute record is the one named: a part's own
// attribute has an empty sub-name.
bool namedRecord(const AttributeRecord& record, const std::string& sub, const std::string& attribute)
{
    return (record.code == AttributeCode::Part || record.code == AttributeCode::Pin) && record.name == attribute &&
           record.sub == sub;
}

} // namespace

int CordwinBridge::DatabaseFailure()
{
    return access_.Error().code == DdbError::OutOfMemory ? -3 : -2;
}

int CordwinBridge::Clear()
{
    store_.Clear();
    return 0;
}

int CordwinBridge::StorePart(const char* name, const char* type)
{
    return static_cast<int>(store_.StorePart(name, type));
}

int CordwinBridge::StorePin(const char* part, const char* pin, const char* net)
{
    return static_cast<int>(store_.StorePin(part, pin, net));
}

int CordwinBridge::Write(const char* path, const char* element)
{
    std::optional<std::string> name = CheckDdbName(element);
    if (!IsPresentText(path) || !IsPresentText(element) || !name) {
        store_.Clear();
        return -1;
    }
    if (store_.Empty()) {
        store_.Clear();
        return -2;
    }
    int handle = access_.OpenDatabase(path, DdbOpenMode::Update);
    if (handle < 0)
        return -3;
    // A failure takes the whole transfer back; the store stays for another
    // try.
    if (store_.WriteNetlist(access_, handle, *name) < 0) {
        access_.AbandonDatabase(handle);
        return -3;
    }
    if (access_.CloseDatabase(handle) < 0)
        return -3;
    store_.Clear();
    return 0;
}

int CordwinBridge::GetAttribute(const char* path, const char* element, const char* sub, const char* attribute,
                                char* value)
{
    if (!IsPresentText(path) || !IsPresentText(element) || !value)
        return -1;
    std::optional<std::string> part = CheckDdbName(element);
    std::optional<std::string> subName = CheckDdbName(sub);
    std::optional<std::string> name = CheckDdbName(attribute);
    if (!part || !subName || !name)
        return -1;
    value[0] = '\0';
    int handle = access_.OpenDatabase(path, DdbOpenMode::Update);
    if (handle < 0)
        return DatabaseFailure();
    PartAttributes attributes;
    if (ReadPartAttributes(access_, handle, *part, attributes) < 0) {
        int result = DatabaseFailure();
        access_.CloseDatabase(handle);
        return result;
    }
    access_.CloseDatabase(handle);
    if (name->empty()) {
        copyOut(value, kNameBufferSize, attributes.netlist);
        return 1;
    }
    for (const AttributeRecord& record : attributes.records) {
        if (namedRecord(record, *subName, *name)) {
            copyOut(value, kNameBufferSize, record.value);
            return 1;
        }
    }
    return 0;
}

int CordwinBridge::SetAttribute(const char* path, const char* element, const char* sub, const char* attribute,
                                const char* value)
{
    if (!IsPresentText(path) || !element || !attribute)
        return -1;
    std::optional<std::string> part = CheckDdbName(element);
    std::optional<std::string> subName = CheckDdbName(sub);
    std::optional<std::string> name = CheckDdbName(attribute);
    std::string text = value ? value : "";
    if (!part || !subName || !name || text.size() > kMaxTextLength)
        return -1;
    if (name->empty()) {
        access_.Files().Fail(DdbError::BadArgument, access_.Files().ExpandPath(path), *part);
        return -2;
    }
    int handle = access_.OpenDatabase(path, DdbOpenMode::Update);
    if (handle < 0)
        return DatabaseFailure();
    PartAttributes attributes;
    bool ok = ReadPartAttributes(access_, handle, *part, attributes) == 0;
    if (ok) {
        // Without a sub-name every part and pin record of that name goes.
        std::erase_if(attributes.records, [&](const AttributeRecord& record) {
            return (record.code == AttributeCode::Part || record.code == AttributeCode::Pin) && record.name == *name &&
                   (subName->empty() || record.sub == *subName);
        });
        AttributeRecord added;
        added.code = subName->empty() ? AttributeCode::Part : AttributeCode::Pin;
        added.sub = *subName;
        added.name = *name;
        added.value = text;
        attributes.records.push_back(added);
        ok = WritePartAttributes(access_, handle, *part, attributes) == 0;
    }
    if (!ok) {
        int result = DatabaseFailure();
        access_.AbandonDatabase(handle);
        return result;
    }
    return access_.CloseDatabase(handle) < 0 ? DatabaseFailure() : 0;
}

int CordwinBridge::GetError(char* fileText, char* itemText)
{
    const DdbErrorState& error = access_.Error();
    copyOut(fileText, kFileTextBufferSize, error.file_text);
    copyOut(itemText, kNameBufferSize, error.item_text);
    return static_cast<int>(error.code);
}

int CordwinBridge::ScanClass(const char* path, char* name, int classCode)
{
    if (!IsPresentText(path) || !name)
        return -1;
    int handle = access_.OpenDatabase(path, DdbOpenMode::Read);
    if (handle < 0)
        return -1;
    DdbIndex& index = access_.Index();
    if (index.SelectClass(handle, classCode) < 0) {
        access_.CloseDatabase(handle);
        return -1;
    }
    std::string given(name, strnlen(name, kNameBufferSize));
    IndexEntry entry;
    bool found = given.empty() ? index.Next(handle, nullptr, entry) == 0
                               : index.Find(handle, given) >= 0 && index.Next(handle, &given, entry) == 0;
    access_.CloseDatabase(handle);
    if (!found)
        return 1;
    copyOut(name, kNameBufferSize, entry.name);
    return 0;
}

int CordwinBridge::BackAnnotate(const char* path, const char* layout)
{
    if (!IsPresentText(path) || !IsPresentText(layout))
        return -1;
    return RunBackAnnotation(access_, path, layout);
}

} // namespace ddb
