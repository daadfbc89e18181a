/*
 * Decides whether a name can stand as one word in a command script, and words the refusal.
 * IsScriptName walks the bytes once, asking breaks_word about each and counting open brackets.
 */
#include "viewer/dialogs/script_names.h"

namespace viewerdlg {

namespace {

bool breaks_word(unsigned char c)
{
    // Covers the blank, tabs and line breaks; bytes from 0x80 up pass, so UTF-8 names are
    // accepted.
    if (c <= 0x20 || c == 0x7F)
        return true;
    switch (c) {
    case '"':
    case '\'':
    case '`':
    case '{':
    case '}':
    case ';':
    case '=':
    case '$':
    case '!':
    case '\\':
    case '&':
    case '|':
    case '<':
    case '>': return true;
    default: return false;
    }
}

} // namespace

bool IsScriptName(std::string_view name)
{
    if (name.empty() || name.size() > kMostScriptNameLength)
        return false;
    int round = 0;
    int square = 0;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // A comma divides words outside brackets only ("v(out,in)" is one).
        if (breaks_word(c) || (c == ',' && round == 0 && square == 0))
            return false;
        round += c == '(' ? 1 : c == ')' ? -1 : 0;
        square += c == '[' ? 1 : c == ']' ? -1 : 0;
        // Refusing at once catches ")(", whose counts end at zero.
        if (round < 0 || square < 0)
            return false;
    }
    return round == 0 && square == 0;
}

std::string ScriptNameRefusal(std::string_view name)
{
    std::string shown(name.substr(0, 80));
    // The cast keeps bytes from 0x80 up, negative where char is signed, from turning into question
    // marks.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return "The name \"" + shown + "\" cannot be used in a command script.";
}

} // namespace viewerdlg
