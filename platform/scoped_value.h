// Sets a variable for the length of a scope: the former value comes back
// when the scope ends, by return or by exception, so that a flag such as
// "a save is under way" never stays set behind an error.
#pragma once

#include <utility>

namespace platform {

template <class T>
class ScopedValue {
public:
    ScopedValue(T& target, T value) : target_(target), saved_(std::exchange(target, std::move(value))) {}
    ~ScopedValue() { target_ = std::move(saved_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& target_;
    T saved_;
};

} // namespace platform
