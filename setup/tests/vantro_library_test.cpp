// The set-up server as the in-process library that the class registry
// loads: registration, creation by ProgID through the library's factory and
// the unload query.
#include "setup/edit_controls.h"

#include "platform/automation.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

struct Library {
    Library() : handle(::dlopen(KORVALEN_ROOT_DIR "/lib/libVantro.so", RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle)
            ::dlclose(handle);
    }
    template <class F>
    F symbol(const char* name) const
    {
        return reinterpret_cast<F>(::dlsym(handle, name));
    }
    void* handle;
};

TEST(VantroLibrary, RegistersAndServesQeVantro)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << ::dlerror();
    auto registerServer = lib.symbol<int (*)()>("DllRegisterServer");
    auto canUnload = lib.symbol<int (*)()>("DllCanUnloadNow");
    auto create = lib.symbol<platform::LibraryObjectFactory>(platform::kObjectFactorySymbol);
    ASSERT_TRUE(registerServer && canUnload && create);

    // Another class id, or none, creates nothing.
    EXPECT_EQ(create("{00000000-0000-0000-0000-000000000000}"), nullptr);
    EXPECT_EQ(create(nullptr), nullptr);

    ASSERT_EQ(registerServer(), 0);
    EXPECT_EQ(canUnload(), 0);
    {
        std::shared_ptr<platform::Dispatch> server = platform::createObject(setup::kVantroProgId);
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(canUnload(), 1);
        EXPECT_EQ(server->call("GetNames").toString(), "");
        server->put("Configuration", platform::Variant::fromString(""));
        EXPECT_EQ(server->call("GetNames").toString(), "Setup1\n");
        EXPECT_EQ(server->call("GetConfigID", {platform::Variant::fromString("Setup1")}).toInt(), 0);
        // No user interface in this process: the dialog answers Cancel.
        EXPECT_FALSE(server->call("InvokeEditControlsDialog", {platform::Variant::fromString("Setup1")}).toBool());
    }
    EXPECT_EQ(canUnload(), 0);
}

} // namespace
