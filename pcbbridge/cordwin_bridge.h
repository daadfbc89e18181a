// The bridge's calls as the exported C interface offers them: the part and
// net store, writing it into a design database, reading and setting part
// attributes, listing the elements of a class, back-annotation, and the last
// error. Each database call opens the database, works and closes it again.
#pragma once

#include "pcbbridge/ddb_element.h"
#include "pcbbridge/part_net_store.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ddb {

// Buffers the caller hands over: attribute values and element names hold 40
// characters and a zero; the error's file text 260 and a zero.
constexpr std::size_t kNameBufferSize = 41;
constexpr std::size_t kFileTextBufferSize = 261;

// One attribute of a batch: the arguments of a single call.
struct AttributeRequest {
    const char* element = nullptr;
    const char* sub = nullptr;
    const char* attribute = nullptr;
    const char* value = nullptr; // setting only
};

class CordwinBridge {
public:
    int Clear();
    int StorePart(const char* name, const char* type);
    int StorePin(const char* part, const char* pin, const char* net);
    int Write(const char* path, const char* element);
    int GetAttribute(const char* path, const char* element, const char* sub, const char* attribute, char* value);
    int SetAttribute(const char* path, const char* element, const char* sub, const char* attribute, const char* value);
    // Many attributes with one opening of the database: each request's result
    // is the single call's; values are read into 41-byte slots of `values`.
    // A failure that spoils the database work makes every request of the
    // batch fail and stores nothing. 0, or -1 when the path is missing.
    int GetAttributes(const char* path, const std::vector<AttributeRequest>& requests, char* values,
                      std::vector<int>& results);
    int SetAttributes(const char* path, const std::vector<AttributeRequest>& requests, std::vector<int>& results);
    int GetError(char* fileText, char* itemText);
    int ScanClass(const char* path, char* name, int classCode);
    int BackAnnotate(const char* path, const char* layout);

    DdbAccess& Access() { return access_; }
    PartNetStore& Store() { return store_; }

private:
    int DatabaseFailure();
    struct CheckedRequest;
    std::vector<CheckedRequest> CheckRequests(const std::vector<AttributeRequest>& requests, bool setting,
                                              std::vector<int>& results);

    DdbAccess access_;
    PartNetStore store_;
};

} // namespace ddb
