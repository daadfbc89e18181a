// The symbol request of the outside model tool: in the shared block
// "pexilon_billboard" (layout: common/model_billboard_layout.h) the tool
// writes the request word 2, a library text and a text holding "*SYM="
// followed by the symbol's name. The symbol editor serves the request by
// storing the symbol it converted into that library of the user's symbol
// folder, and writes the request word back to 0.
#pragma once

#include "platform/shared_memory.h"

#include <optional>
#include <string>
#include <string_view>

namespace symedit {

// What the request names.
struct SymbolRequest {
    std::string symbolName;  // empty: the stream name is asked for
    std::string libraryText; // the block's library text as written
};

// The name after the first "*SYM=": up to the first character below '!' or
// byte of 128 or more, at most 255 characters; empty without "*SYM=".
std::string SymbolNameFromRequestText(std::string_view text);

// The file name of the user library the request names: the library text with
// its last four characters replaced by ".SYM". Only a plain file name is
// accepted (no folder separators, no drive, not "." or ".."), so that the
// library always lies inside the user's symbol folder; nullopt otherwise.
std::optional<std::string> UserLibraryFileName(std::string_view libraryText);

class SymbolRequestBlock {
public:
    enum class State {
        Absent,    // no program holds the block
        NoRequest, // the block exists, its request word is not 2
        Pending,   // a symbol request waits
    };

    // Opens the block when some program holds it (never creates one).
    State Open();
    // The request's texts (empty when the block is not open).
    SymbolRequest Request() const;
    // Writes the request word back to 0.
    void Clear();

private:
    std::int32_t RequestWord() const;
    std::string TextAt(std::size_t offset, std::size_t size) const;

    platform::SharedMemory memory_;
};

// True when the block exists and a symbol request waits in it.
bool IsSymbolRequestPending();

} // namespace symedit
