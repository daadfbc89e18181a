/*
 * Cuts a pinout text into tokens, consuming the caller's string, so repeated calls walk it to the
 * end.
 */
#include "browser/exports/pinout_tokens.h"

#include <cctype>

namespace browser {

std::string PopPinoutToken(std::string& text)
{
    static constexpr const char* kSeparators = ",;:=() '\n\r";
    std::size_t b = 0;
    while (b < text.size() && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    text.erase(0, b);
    if (text.empty())
        return {};
    // Blanks and line ends were skipped above, so only punctuation can match here.
    if (std::string_view(kSeparators).find(text[0]) != std::string_view::npos) {
        std::string t(1, text[0]);
        text.erase(0, 1);
        return t;
    }
    const std::size_t end = text.find_first_of(kSeparators);
    std::string t = text.substr(0, end);
    text.erase(0, end == std::string::npos ? text.size() : end);
    return t;
}

} // namespace browser
