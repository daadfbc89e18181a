// Registers an in-process automation library of the install tree: loads it
// by the name the class registry knows it under (a bare file name in the
// install root's lib/ folder, or "<folder>/<file name>" in that folder of
// the root) and calls its DllRegisterServer entry, which writes its class
// keys into the classes hive.
#include "platform/automation.h"
#include "platform/paths.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>

int main(int argc, char** argv)
{
    constexpr char kUsage[] = "usage: korvalen_regserver LIBRARY\n"
                              "Registers the automation library LIBRARY of the install tree (a file name in\n"
                              "its lib/ folder, or FOLDER/FILE in a folder of the root) in the classes hive.\n";
    std::string name = argc == 2 ? argv[1] : "";
    if (name == "--help" || name == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!platform::isServerLibraryName(name)) {
        std::fprintf(stderr, "korvalen_regserver: \"%s\" is not a library name of the install tree\n", name.c_str());
        return 2;
    }
    if (platform::installRoot().empty()) {
        std::fprintf(stderr, "korvalen_regserver: the install root is not known (set Marriksdir)\n");
        return 1;
    }
    std::string path = platform::serverLibraryPath(name);
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "korvalen_regserver: cannot load %s: %s\n", path.c_str(), ::dlerror());
        return 1;
    }
    using RegisterFn = int (*)();
    auto reg = reinterpret_cast<RegisterFn>(::dlsym(lib, "DllRegisterServer"));
    if (!reg) {
        std::fprintf(stderr, "korvalen_regserver: %s has no DllRegisterServer\n", name.c_str());
        ::dlclose(lib);
        return 1;
    }
    int rc = reg();
    ::dlclose(lib);
    if (rc != 0) {
        std::fprintf(stderr, "korvalen_regserver: DllRegisterServer of %s failed (%d)\n", name.c_str(), rc);
        return 1;
    }
    return 0;
}
