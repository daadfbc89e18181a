// The checks of a stream name that the "File Stream" dialog makes, with the
// messages they give; they work without a display.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// What the dialog checks, with the messages it gives.
class StreamNameRules {
public:
    // The dialog's modes: in save mode an existing name is overwritten after a
    // question, in open mode the name must exist.
    enum { ModeSave = 0, ModeOpen = 1 };
    static constexpr std::size_t kMaxName = 32;

    // Data exchange of the name field: at most 32 characters, no blanks.
    // Gives the message and returns false when the text cannot be taken.
    static bool Exchange(const std::string& text);
    // The OK button: true when the dialog may end with this name. exists
    // tells whether the storage holds an element of a name.
    static bool Accept(const std::string& name, int mode, const std::function<bool(const std::string&)>& exists);
};
