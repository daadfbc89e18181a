// EDIF 2 0 0 output: one element per line, indented by two blanks per
// nesting level.
#pragma once

#include "platform/records.h"

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace symbols {

// 2 x level blanks (none for level 0 or below).
std::string EdifIndent(int level);
// The indentation of the level, the text and a line feed.
void EdifWriteLine(int level, std::string_view text, std::ostream& out);
// printf-style formatting of one element line with integers only.
std::string EdifFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A figure of points: the head ("(path", "(polygon"), its point list with one
// "(pt x y)" line a point, and the closing lines.
void EdifWritePointList(int level, std::string_view head, std::span<const platform::Point32> points, std::ostream& out);

} // namespace symbols
