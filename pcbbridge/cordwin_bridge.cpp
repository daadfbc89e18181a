/*
 * Carries parts, pins and attributes between a caller using C strings and integer codes and the
 * design database. Parts and pins are collected in store_ and reach the file in one go with Write;
 * the attribute calls, the scan and back-annotation work directly on the file named by their path.
 * Attribute requests are checked first, then grouped or cached by element, and each gets its own
 * result code while the call itself returns 0. Failures leave their details in the access layer,
 * where GetError picks them up.
 */
#include "pcbbridge/cordwin_bridge.h"

#include "pcbbridge/layout_backanno.h"
#include "pcbbridge/part_attributes.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace ddb {

namespace {

// The text is cut to fit and always terminated: with a size of 4, "R100" arrives as "R10". The
// size must be at least 1, because size - 1 would wrap around at 0. A null buffer means the caller
// does not want the text.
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

// Reads the access layer's current error, so it has to be called before another database call,
// such as abandoning the file, can replace it.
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

// Returns -1 for unusable arguments, -2 when nothing was collected and -3 when the database fails.
// The collected parts are discarded on -1 and on success but kept on -3, so the caller can repeat
// Write without storing them again.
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
    // Closing can still fail, so the store is emptied after it and not before.
    if (access_.CloseDatabase(handle) < 0)
        return -3;
    store_.Clear();
    return 0;
}

// A request whose arguments passed, with its names under the name rule.
struct CordwinBridge::CheckedRequest {
    // Position in the caller's list. Refused requests are left out of the checked list, so
    // positions differ: if the second of three is refused, the remaining entries carry 0 and 2 and
    // still report to the right results.
    std::size_t index = 0;
    std::string element;
    std::string sub;
    std::string attribute;
    std::string value;
};

// Sizes `results` to the request list and presets -1, which a refused request keeps. A request
// that passes gets 0, to be replaced later by the outcome of the database work.
std::vector<CordwinBridge::CheckedRequest> CordwinBridge::CheckRequests(const std::vector<AttributeRequest>& requests,
                                                                        bool setting, std::vector<int>& results)
{
    std::vector<CheckedRequest> checked;
    results.assign(requests.size(), -1);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const AttributeRequest& r = requests[i];
        // Setting requires the element and attribute pointers, reading requires just a present
        // element: an empty attribute name is a valid read request and asks for the netlist text.
        bool given = setting ? r.element && r.attribute : IsPresentText(r.element);
        std::optional<std::string> part = CheckDdbName(r.element);
        std::optional<std::string> subName = CheckDdbName(r.sub);
        std::optional<std::string> name = CheckDdbName(r.attribute);
        // A null value is stored as an empty text when setting; when reading, whatever the request
        // holds as its value is ignored.
        std::string value = setting && r.value ? r.value : "";
        if (!given || !part || !subName || !name || value.size() > kMaxTextLength || HoldsControlCharacter(value))
            continue;
        if (setting && name->empty()) {
            // Refused by the database layer, as an empty name is there.
            access_.Files().Fail(DdbError::BadArgument, {}, *part);
            results[i] = -2;
            continue;
        }
        results[i] = 0;
        checked.push_back({i, *part, *subName, *name, value});
    }
    return checked;
}

int CordwinBridge::GetAttributes(const char* path, const std::vector<AttributeRequest>& requests, char* values,
                                 std::vector<int>& results)
{
    // `values` is one block with kNameBufferSize bytes for each request, so request 2 starts at 2
    // * kNameBufferSize. It must be large enough for the full list, refused requests included.
    if (!IsPresentText(path) || !values)
        return -1;
    std::vector<CheckedRequest> checked = CheckRequests(requests, false, results);
    // Emptied up front, so a request that is refused, fails or finds nothing leaves an empty
    // string and not old bytes.
    for (std::size_t i = 0; i < requests.size(); ++i)
        values[i * kNameBufferSize] = '\0';
    if (checked.empty())
        return 0;
    int handle = access_.OpenDatabase(path, DdbOpenMode::Update);
    if (handle < 0) {
        int failure = DatabaseFailure();
        for (const CheckedRequest& r : checked)
            results[r.index] = failure;
        return 0;
    }
    // Each part element is read once.
    std::map<std::string, std::pair<int, PartAttributes>> read;
    for (const CheckedRequest& r : checked) {
        auto found = read.find(r.element);
        if (found == read.end()) {
            PartAttributes attributes;
            // A failed read is cached with its code as well, so further requests for the same
            // element get the same answer without another attempt.
            int result = ReadPartAttributes(access_, handle, r.element, attributes) < 0 ? DatabaseFailure() : 0;
            found = read.emplace(r.element, std::make_pair(result, std::move(attributes))).first;
        }
        const auto& [readResult, attributes] = found->second;
        char* value = values + r.index * kNameBufferSize;
        results[r.index] = readResult;
        if (readResult < 0)
            continue;
        // The first matching record wins. If none matches, the result stays 0 with an empty value,
        // which sets "not there" apart from 1, "found", even when the found text is itself empty.
        const std::string* held = r.attribute.empty() ? &attributes.netlist : nullptr;
        for (const AttributeRecord& record : attributes.records)
            if (!held && namedRecord(record, r.sub, r.attribute))
                held = &record.value;
        if (!held)
            continue;
        if (HoldsControlCharacter(*held)) {
            // Never stored through the bridge: something else wrote the
            // file, and the text is not handed out.
            access_.Files().Fail(DdbError::Inconsistent, {}, r.element);
            results[r.index] = -2;
            continue;
        }
        copyOut(value, kNameBufferSize, *held);
        results[r.index] = 1;
    }
    access_.CloseDatabase(handle);
    return 0;
}

int CordwinBridge::SetAttributes(const char* path, const std::vector<AttributeRequest>& requests,
                                 std::vector<int>& results)
{
    if (!IsPresentText(path))
        return -1;
    std::vector<CheckedRequest> checked = CheckRequests(requests, true, results);
    if (checked.empty())
        return 0;
    // Overwrites the result of each request that passed the checks, including those already
    // handled, because their changes are lost with the abandoned file. Refused requests keep their
    // own codes.
    auto failAll = [&](int failure) {
        for (const CheckedRequest& r : checked)
            results[r.index] = failure;
        return 0;
    };
    int handle = access_.OpenDatabase(path, DdbOpenMode::Update);
    if (handle < 0)
        return failAll(DatabaseFailure());
    // The requests of each part element, in their order: the element is read
    // and stored once.
    std::map<std::string, std::vector<const CheckedRequest*>> byElement;
    // The map holds pointers into `checked`, which must not grow or move from here on.
    for (const CheckedRequest& r : checked)
        byElement[r.element].push_back(&r);
    for (const auto& [element, changes] : byElement) {
        PartAttributes attributes;
        if (ReadPartAttributes(access_, handle, element, attributes) < 0) {
            // A missing element affects its own requests alone and the others go on. Any other
            // read error abandons the file, so no partial set of changes is kept.
            if (access_.Error().code != DdbError::NoEntry) {
                int failure = DatabaseFailure();
                access_.AbandonDatabase(handle);
                return failAll(failure);
            }
            for (const CheckedRequest* r : changes)
                results[r->index] = -2; // attributes can only be set on transferred parts
            continue;
        }
        // Each change removes the old records and appends a new one, so for repeated requests the
        // last wins: setting a name to 10 and then to 20 leaves one record with 20. An empty value
        // is stored as a record too; it does not delete the attribute.
        for (const CheckedRequest* r : changes) {
            // Without a sub-name every part and pin record of that name goes.
            std::erase_if(attributes.records, [r](const AttributeRecord& record) {
                return (record.code == AttributeCode::Part || record.code == AttributeCode::Pin) &&
                       record.name == r->attribute && (r->sub.empty() || record.sub == r->sub);
            });
            AttributeRecord added;
            added.code = r->sub.empty() ? AttributeCode::Part : AttributeCode::Pin;
            added.sub = r->sub;
            added.name = r->attribute;
            added.value = r->value;
            attributes.records.push_back(std::move(added));
        }
        if (WritePartAttributes(access_, handle, element, attributes) < 0) {
            int failure = DatabaseFailure();
            access_.AbandonDatabase(handle);
            return failAll(failure);
        }
    }
    // The changes count as stored once the close succeeds, so its failure turns the earlier zeros
    // into failures.
    if (access_.CloseDatabase(handle) < 0)
        return failAll(DatabaseFailure());
    return 0;
}

int CordwinBridge::GetAttribute(const char* path, const char* element, const char* sub, const char* attribute,
                                char* value)
{
    // Checked here although GetAttributes checks again: past this point the path is valid, so the
    // call fills the slot and sizes `results`, and results[0] exists.
    if (!IsPresentText(path) || !value)
        return -1;
    std::vector<int> results;
    char slot[kNameBufferSize];
    GetAttributes(path, {AttributeRequest{element, sub, attribute, nullptr}}, slot, results);
    copyOut(value, kNameBufferSize, slot);
    return results[0];
}

int CordwinBridge::SetAttribute(const char* path, const char* element, const char* sub, const char* attribute,
                                const char* value)
{
    // With a bad path SetAttributes would return before sizing `results`, and results[0] below
    // would not exist.
    if (!IsPresentText(path))
        return -1;
    std::vector<int> results;
    SetAttributes(path, {AttributeRequest{element, sub, attribute, value}}, results);
    return results[0];
}

// The caller's buffers must hold kFileTextBufferSize and kNameBufferSize bytes; either may be null
// if its text is not wanted.
int CordwinBridge::GetError(char* fileText, char* itemText)
{
    const DdbErrorState& error = access_.Error();
    copyOut(fileText, kFileTextBufferSize, error.file_text);
    copyOut(itemText, kNameBufferSize, error.item_text);
    return static_cast<int>(error.code);
}

// Steps through the entries of a class, with `name` as both input and output. An empty name asks
// for the first entry; passing each returned name back gives the next one. Returns 0 with a name,
// 1 when there is none and -1 on failure; in the last two cases the buffer is left as it was.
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
    // The length is bounded by the buffer size, so an unterminated name is not read past its end.
    std::string given(name, strnlen(name, kNameBufferSize));
    IndexEntry entry;
    // A given name has to exist in the class before the entry after it is fetched; an unknown name
    // ends the scan with 1.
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
