// The bridge's calls as the exported C interface offers them: the part and
// net store, writing it into a design database, reading and setting part
// attributes, listing the elements of a class, back-annotation, and the last
// error. Each database call opens the database, works and closes it again.
#pragma once

#include "pcbbridge/ddb_element.h"
#include "pcbbridge/part_net_store.h"

#include <cstddef>

namespace ddb {

// Buffers the caller hands over: attribute values and element names hold 40
// characters and a zero; the error's file text 260 and a zero.
constexpr std::size_t kNameBufferSize = 41;
constexpr std::size_t kFileTextBufferSize = 261;

class CordwinBridge {
public:
    int Clear();
    int StorePart(const char* name, const char* type);
    int StorePin(const char* part, const char* pin, const char* net);
    int Write(const char* path, const char* element);
    int GetAttribute(const char* path, const char* element, const char* sub, const char* attribute, char* value);
    int SetAttribute(const char* path, const char* element, const char* sub, const char* attribute, const char* value);
    int GetError(char* fileText, char* itemText);
    int ScanClass(const char* path, char* name, int classCode);
    int BackAnnotate(const char* path, const char* layout);

    DdbAccess& Access() { return access_; }
    PartNetStore& Store() { return store_; }

private:
    int DatabaseFailure();

    DdbAccess access_;
    PartNetStore store_;
};

} // namespace ddb
