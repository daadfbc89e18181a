// The exported calls of cordwin. The C interface keeps its state between
// calls (the part and net store, the last error), so the library holds one
// bridge for the process, made at the first call; every call runs on its
// caller's thread, one at a time.
#include "pcbbridge/cordwin_exports.h"

#include "pcbbridge/cordwin_bridge.h"

namespace {

ddb::CordwinBridge& processBridge()
{
    static ddb::CordwinBridge bridge;
    return bridge;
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
