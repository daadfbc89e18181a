// The C library's fopen() for the engine program: the same call, but a
// write is first held to the run's rule (guardWrites,
// process_confinement.h), and a write that the rule or the engine's
// confinement (confineWrites) refused is noted by its name, which ngspice's
// message for it ("(null): Permission denied") leaves out; the run lists
// it. Defined in the program itself, it takes the place of the C library's
// for ngspice and the session library too, as process_clock.cpp does for
// the clocks.
#include "engine/process_confinement.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using OpenFile = std::FILE* (*)(const char*, const char*);

bool writes(const char* mode)
{
    return mode != nullptr && std::strpbrk(mode, "wa+") != nullptr;
}

std::FILE* openNoting(OpenFile open, const char* path, const char* mode)
{
    if (open == nullptr) {
        errno = ENOSYS;
        return nullptr;
    }
    if (!writes(mode))
        return open(path, mode);
    bool isNew = false;
    if (!engine::admitWrite(path, isNew)) {
        errno = EACCES;
        return nullptr;
    }
    std::FILE* file = open(path, mode);
    const int opened = errno;
    if (file == nullptr && opened == EACCES)
        engine::noteRefusedWrite(path);
    else if (file != nullptr && isNew)
        engine::noteMadeFile(path);
    errno = opened;
    return file;
}

OpenFile systemOpen(const char* name)
{
    return reinterpret_cast<OpenFile>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" std::FILE* fopen(const char* path, const char* mode)
{
    static const OpenFile open = systemOpen("fopen");
    return openNoting(open, path, mode);
}

extern "C" std::FILE* fopen64(const char* path, const char* mode)
{
    static const OpenFile open = systemOpen("fopen64");
    return openNoting(open, path, mode);
}
