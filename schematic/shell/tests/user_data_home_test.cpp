// The editor registers its file types in the same data home the suite keeps
// the user's own data in.
#include "schematic/shell/editor_app.h"

#include "platform/user_folders.h"
#include "testsupport/env_scope.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UserDataHome, IsTheSuitesDataHome)
{
    const struct {
        const char* dataHome; // null: unset
        const char* expected;
    } cases[] = {
        {"/elsewhere/data", "/elsewhere/data"},
        {"not/absolute", "/home/someone/.local/share"},
        {nullptr, "/home/someone/.local/share"},
    };
    for (const auto& c : cases) {
        testsupport::EnvScope home("HOME", "/home/someone");
        testsupport::EnvScope dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(drav5::UserDataHome(), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
        EXPECT_EQ(platform::userDataFolder(), drav5::UserDataHome() + "/Korvalen");
    }
}

} // namespace
