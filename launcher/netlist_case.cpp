#include "launcher/netlist_case.h"

#include <cctype>
#include <cstring>

namespace launcher {

namespace {

bool wordAt(const char* text, std::size_t i, std::size_t length, const char* word)
{
    std::size_t n = std::strlen(word);
    if (i + n > length)
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(text[i + k])) != word[k])
            return false;
    return true;
}

} // namespace

void FoldNetlistCase(char* text, std::size_t length, FoldState& state)
{
    for (std::size_t i = 0; i < length; ++i) {
        char& c = text[i];
        if (state.inControl) {
            if (c == '.' && wordAt(text, i + 1, length, "ENDC"))
                state.inControl = false;
            continue;
        }
        if (c == '.' && wordAt(text, i + 1, length, "CONTROL"))
            state.inControl = true;
        unsigned char u = static_cast<unsigned char>(c);
        if (c != '\n' && (u < 32 || u > 126))
            c = ' ';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (state.inControl) {
            // The keyword itself is folded.
            for (std::size_t k = 1; k <= 7; ++k)
                text[i + k] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + k])));
            i += 7;
        }
    }
}

void FoldNetlistCase(std::string& text)
{
    FoldState state;
    FoldNetlistCase(text.data(), text.size(), state);
}

} // namespace launcher
