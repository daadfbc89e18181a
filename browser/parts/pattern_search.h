// The library's case-blind literal text search: the suite's search (see
// common/pattern_search.h) under the library's names, and the one-shot
// search over a counted buffer.
#pragma once

#include "common/pattern_search.h"

#include <string_view>

namespace browser {

using korvalen::FindTextBackwardNoCase;
using korvalen::PatternRank;
using korvalen::PatternSearch;

// 1-based position of the first case-blind match of pattern lying wholly in
// buffer[0, length); -1 when none, length <= 0, or the pattern is empty or
// longer than PatternSearch::kMaxPatternLength.
int FindPattern(const char* buffer, int length, std::string_view pattern);

} // namespace browser
