// An environment variable set (or unset, for null) for the life of the
// object, and put back as it was afterwards: for the tests of code that
// reads $XDG_DATA_HOME, $HOME and the like.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class EnvScope {
public:
    EnvScope(const char* name, const char* value) : name_(name)
    {
        if (const char* before = std::getenv(name))
            saved_ = before;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvScope()
    {
        if (saved_)
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace testsupport
