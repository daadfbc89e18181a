// A validation plug-in for the loader's tests, built twice: with its entry
// (accepts numbers beginning "GOOD" for the value "1k", rejects those
// beginning "BAD", gives no verdict otherwise) and, with
// VALIDATION_PLUGIN_ENTRY set to another name, without it.
#include <cstring>

#ifndef VALIDATION_PLUGIN_ENTRY
#define VALIDATION_PLUGIN_ENTRY ValidatePartNum
#endif

extern "C" __attribute__((visibility("default"))) int VALIDATION_PLUGIN_ENTRY(const char* spiceValue,
                                                                              const char* partNumber, char* message)
{
    // The whole message buffer is the plug-in's to write.
    std::memset(message, 'x', 2047);
    message[2047] = '\0';
    if (std::strncmp(partNumber, "BAD", 3) == 0)
        return 3;
    if (std::strncmp(partNumber, "GOOD", 4) == 0 && std::strcmp(spiceValue, "1k") == 0)
        return 1;
    return 0;
}
