/*
 * Appends printf-style text to a string in two passes: the first measures the length, the second
 * writes into the grown string.
 */
#include "browser/dspcode/text_out.h"

#include <cstdarg>
#include <cstdio>

namespace browser::dspcode {

void Append(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it works on a copy.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0) {
        const std::size_t start = out.size();
        // The extra byte takes vsnprintf's terminator and is cut off again below.
        out.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, args);
        out.resize(start + static_cast<std::size_t>(length));
    }
    va_end(args);
}

} // namespace browser::dspcode
