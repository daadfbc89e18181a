// The exported calls of cordwin. The C interface keeps its state between
// calls (the part and net store, the last error), so the library holds one
// bridge for the process, made at the first call; every call runs on its
// caller's thread, one at a time.
#include "pcbbridge/cordwin_exports.h"

#include "pcbbridge/cordwin_bridge.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

ddb::CordwinBridge& processBridge()
{
    static ddb::CordwinBridge bridge;
    return bridge;
}

// The requests of a batch; null when an array that must be there is not.
std::optional<std::vector<ddb::AttributeRequest>> batchRequests(int count, const char* const* elements,
                                                                const char* const* subs, const char* const* attributes,
                                                                const char* const* values, int* results)
{
    if (count < 0 || !elements || !attributes || !results)
        return std::nullopt;
    std::vector<ddb::AttributeRequest> requests(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < requests.size(); ++i)
        requests[i] = {elements[i], subs ? subs[i] : nullptr, attributes[i], values ? values[i] : nullptr};
    return requests;
}

int copyResults(const std::vector<int>& from, int* to)
{
    std::copy(from.begin(), from.end(), to);
    return 0;
}

} // namespace

int con_clear(void)
{
    return processBridge().Clear();
}

int con_storepart(const char* part, const char* type)
{
    return processBridge().StorePart(part, type);
}

int con_storepin(const char* part, const char* pin, const char* net)
{
    return processBridge().StorePin(part, pin, net);
}

int con_write(const char* path, const char* element)
{
    return processBridge().Write(path, element);
}

int con_getddbpattrib(const char* path, const char* element, const char* sub, const char* attribute, char* value)
{
    return processBridge().GetAttribute(path, element, sub, attribute, value);
}

int con_setddbpattrib(const char* path, const char* element, const char* sub, const char* attribute, const char* value)
{
    return processBridge().SetAttribute(path, element, sub, attribute, value);
}

int con_geterror(char* fileText, char* itemText)
{
    return processBridge().GetError(fileText, itemText);
}

int con_scanddbclass(const char* path, char* name, int classCode)
{
    return processBridge().ScanClass(path, name, classCode);
}

int con_backanno(const char* path, const char* layout)
{
    return processBridge().BackAnnotate(path, layout);
}

int con_getddbpattribs(const char* path, int count, const char* const* elements, const char* const* subs,
                       const char* const* attributes, char* values, int* results)
{
    auto requests = batchRequests(count, elements, subs, attributes, nullptr, results);
    std::vector<int> answers;
    if (!requests || !values || processBridge().GetAttributes(path, *requests, values, answers) < 0)
        return -1;
    return copyResults(answers, results);
}

int con_setddbpattribs(const char* path, int count, const char* const* elements, const char* const* subs,
                       const char* const* attributes, const char* const* values, int* results)
{
    auto requests = batchRequests(count, elements, subs, attributes, values, results);
    std::vector<int> answers;
    if (!requests || processBridge().SetAttributes(path, *requests, answers) < 0)
        return -1;
    return copyResults(answers, results);
}
