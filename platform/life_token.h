// A token that ends with the object holding it, so that others can keep a
// plain pointer to the object together with a watch on the token and learn
// whether the object still lives without reading its (possibly freed)
// memory. A copy of the holder gets a token of its own: a watch always
// follows the one object it was taken from.
#pragma once

#include <memory>

namespace platform {

class LifeToken {
public:
    using Watch = std::weak_ptr<const void>;

    LifeToken() : token_(std::make_shared<const char>('\0')) {}
    LifeToken(const LifeToken&) : LifeToken() {}
    LifeToken& operator=(const LifeToken&) noexcept { return *this; }

    // Expires when this token (with its holder) is destroyed.
    Watch watch() const noexcept { return token_; }

private:
    std::shared_ptr<const char> token_;
};

} // namespace platform
