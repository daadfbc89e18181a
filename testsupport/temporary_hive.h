// The user's registry hive in a temporary folder for the life of the object,
// so that what a test writes to the profile touches nothing real.
#pragma once

#include "platform/registry.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class TemporaryHive {
public:
    TemporaryHive()
    {
        // Under the test's own scratch folder, so that a test that ends early
        // leaves nothing where another run looks.
        const char* scratch = std::getenv("TMPDIR");
        std::string folder = std::string(scratch != nullptr && *scratch != '\0' ? scratch : "/tmp") + "/hive-XXXXXX";
        if (::mkdtemp(folder.data()) != nullptr)
            folder_ = folder;
        platform::setHiveFile(platform::RegHive::CurrentUser, folder_ + "/user.reg");
    }
    ~TemporaryHive()
    {
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TemporaryHive(const TemporaryHive&) = delete;
    TemporaryHive& operator=(const TemporaryHive&) = delete;
    bool made() const { return !folder_.empty(); }

private:
    std::string folder_;
};

} // namespace testsupport
