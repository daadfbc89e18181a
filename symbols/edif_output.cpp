/*
 * Writes nested element text to a stream. The point-list writer formats one line per point and
 * passes every line through the line writer, which adds the indentation.
 */
#include "symbols/edif_output.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace symbols {

std::string EdifIndent(int level)
{
    return level > 0 ? std::string(static_cast<std::size_t>(level) * 2, ' ') : std::string();
}

void EdifWriteLine(int level, std::string_view text, std::ostream& out)
{
    out << EdifIndent(level) << text << '\n';
}

std::string EdifFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring with vsnprintf uses up the argument list it is given, so the first pass gets a
    // copy. "(pt 3 -4)" measures 9 and needs 10 bytes with its terminator.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        out.assign(buf.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

void EdifWritePointList(int level, std::string_view head, std::span<const platform::Point32> points, std::ostream& out)
{
    EdifWriteLine(level, head, out);
    EdifWriteLine(level + 1, "(pointList", out);
    for (const platform::Point32& p : points)
        EdifWriteLine(level + 2, EdifFormat("(pt %d %d)", p.x, p.y), out);
    EdifWriteLine(level + 1, ")", out);
    EdifWriteLine(level, ")", out);
}

} // namespace symbols
