// The rules of the Part Browser's Find window: the whole part database text
// (up to the category table), a position in it, and the forward and
// backward searches that make the browser select the record of a match.
#pragma once

#include "browser/parts/pattern_search.h"

#include <cstdint>
#include <string>

namespace browser {

inline constexpr const char* kCantStartFind = "Can't start find!";
inline constexpr std::size_t kFoundNameLimit = 31;

class PartFindModel {
public:
    // Loads the database text once (from its first byte up to the category
    // table). False, after "Can't start find!", when it cannot be read.
    bool Load(const std::string& nativeDatabasePath);
    bool loaded() const noexcept { return loaded_; }
    // For tests and callers that hold the text already.
    void SetText(std::string text);

    // Steps `line` records from `offset` and makes the start of that record
    // the position (nothing for a negative line). With takeNumber, the part
    // number of that record (text before a ';' after its first character)
    // becomes the search text.
    void ShowAtLine(std::uint32_t offset, int line, bool takeNumber);

    std::string searchText;
    // The 31 characters from the last match.
    const std::string& foundName() const noexcept { return foundName_; }
    std::uint32_t position() const noexcept { return position_; }

    // Each answers the database offset the browser selects, or -1 after a
    // beep when nothing matches (the position then as before; Find First
    // resets it to 0). An empty search text does nothing (-1, no beep).
    long FindFirst();
    long FindNext();
    long FindPrevious();

private:
    long SearchForward(bool fromStart);

    std::string text_;
    std::uint32_t position_ = 0;
    std::string foundName_;
    PatternSearch search_;
    bool loaded_ = false;
};

} // namespace browser
