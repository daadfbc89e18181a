#include "platform/library_entry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A library that loads gives its entry; one that does not load, or has no
// such entry, gives nullptr and says which and why.
TEST(LibraryEntry, FindsTheEntryOrSaysWhyNot)
{
    const std::string platformBase = std::string(KORVALEN_ROOT_DIR) + "/lib/libplatform_base.so";
    const struct {
        std::string path;
        const char* entry;
        bool found;
        std::string error;
    } cases[] = {
        {"libc.so.6", "getpid", true, ""},
        {"/nonexistent/libnothing.so", "getpid", false, "cannot load /nonexistent/libnothing.so: "},
        {platformBase, "no_such_entry", false, platformBase + " has no entry no_such_entry"},
    };
    for (const auto& c : cases) {
        std::string error;
        void* entry = platform::libraryEntry(c.path, c.entry, error);
        EXPECT_EQ(entry != nullptr, c.found) << c.path;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.path;
        EXPECT_EQ(error.empty(), c.found) << c.path << ": " << error;
    }
}

// The lib/ folder of the tree that holds the program: this test program is
// in build/bin, one folder below build/.
TEST(LibraryEntry, TheLibraryBesideTheProgramIsInItsTreesLibFolder)
{
    const fs::path bin = fs::canonical(KORVALEN_BIN_DIR);
    EXPECT_EQ(platform::libraryBesideProgram("libx.so", 0), (bin / "lib" / "libx.so").string());
    EXPECT_EQ(platform::libraryBesideProgram("libx.so", 1), (bin.parent_path() / "lib" / "libx.so").string());
}

} // namespace

namespace {

// A library opened for a while gives each entry it has and null for one it
// lacks; a path that does not load gives no object and the reason; the
// library is unloaded when the object goes (a library loaded only by it is
// then no longer in the process).
TEST(LoadedLibrary, OpensFindsEntriesAndUnloads)
{
    // A system library that nothing of the platform links.
    const std::string crypt = "libcrypt.so.1";
    ASSERT_EQ(::dlopen(crypt.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded before the test";
    {
        std::string error;
        auto library = platform::LoadedLibrary::Open(crypt, error);
        ASSERT_NE(library, nullptr) << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(library->Path(), crypt);
        const struct {
            const char* entry;
            bool found;
        } cases[] = {{"crypt", true}, {"crypt_r", true}, {"_crypt@8", false}, {"no_such_entry", false}};
        for (const auto& c : cases)
            EXPECT_EQ(library->Entry(c.entry) != nullptr, c.found) << c.entry;
        void* loaded = ::dlopen(crypt.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(loaded, nullptr);
        if (loaded)
            ::dlclose(loaded);
    }
    EXPECT_EQ(::dlopen(crypt.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
    std::string error;
    EXPECT_EQ(platform::LoadedLibrary::Open("/nonexistent/libnothing.so", error), nullptr);
    EXPECT_EQ(error.rfind("cannot load /nonexistent/libnothing.so: ", 0), 0u) << error;
}

} // namespace
