// The commands that print one name, text or value in a column of its own
// width (printname, printtext, printval) and the plot that holds a vector
// (printplot).
#include "script/script.h"

#include <cctype>
#include <cmath>

namespace script {

namespace {

// The colwidth variable overrides the caller's default, so one setting changes the columns of
// printname, printtext and printval together.
int columnWidth(int unset)
{
    int width = unset;
    // Sets the default again, so that the result does not depend on what a failed lookup left in
    // width.
    if (!cp_getvar_int("colwidth", width))
        width = unset;
    return width;
}

// A word for printtext -u: upper case, the top bit taken off, characters
// that are neither blank nor printable as '_'.
std::string upperCased(std::string word)
{
    for (char& c : word) {
        // Masking first keeps the value within 0 to 127, a range that isprint and toupper accept.
        // Byte 0xE9 becomes 0x69, 'i', and ends as 'I'; a tab (0x09) is not printable and becomes
        // '_'.
        auto u = static_cast<unsigned char>(c) & 0x7f;
        if (u != ' ' && !std::isprint(u))
            u = '_';
        c = static_cast<char>(std::toupper(u));
    }
    return word;
}

} // namespace

void com_printname(const Words& words)
{
    if (words.empty()) {
        script_fprintf(Stream::Err, "Warning: nothing to print for PRINTNAME\n");
        return;
    }
    const ScriptVector* v = evaluate_word(words[0]);
    if (!v || !v->has_data()) {
        script_fprintf(Stream::Err, "Warning: no such vector %s\n", words[0].c_str());
        return;
    }
    // A parameter reference prints no name; a complex one only gives the warning.
    if (v->type == VectorType::ParameterReference) {
        if (v->complex_data)
            script_fprintf(Stream::Err, "Warning: complex vector %s\n", words[0].c_str());
        return;
    }
    // Prefers the name of the vector found under the word itself; a word that only evaluates, such
    // as an expression, falls back to the name of its result.
    const ScriptVector* named = vec_get(words[0]);
    script_fprintf(Stream::Out, "%*s", columnWidth(15), (named ? named->name : v->name).c_str());
}

void com_printtext(const Words& words)
{
    bool lineEnd = true, upper = false;
    std::size_t first = 0;
    if (!words.empty()) {
        const std::string& option = words[0];
        if (option == "-n" || option == "-nu" || option == "-un")
            lineEnd = false;
        if (option == "-u" || option == "-nu" || option == "-un")
            upper = true;
        // Only a recognised first word is skipped; any other is printed as text, and so is a
        // second option, as in "-n -u".
        if (!lineEnd || upper)
            first = 1;
    }
    const int width = columnWidth(21);
    for (std::size_t i = first; i < words.size(); ++i)
        script_fprintf(Stream::Out, "%*s", width, (upper ? upperCased(words[i]) : words[i]).c_str());
    if (lineEnd)
        script_fputs("\n", Stream::Out);
}

void com_printval(const Words& words)
{
    if (words.empty()) {
        script_fprintf(Stream::Err, "Warning: nothing to print for PRINTVAL\n");
        return;
    }
    const ScriptVector* v = evaluate_word(words[0]);
    // The length test guards the read of element 0 below.
    if (!v || !v->real_data || v->length == 0) {
        script_fprintf(Stream::Err, "Warning: no such vector %s\n", words[0].c_str());
        return;
    }
    if (v->type == VectorType::ParameterReference)
        return;
    int digits = 0;
    // With spicedigits at 7 this gives 4 digits, at 2 it gives 0 rather than -1, and unset it
    // gives 2.
    digits = cp_getvar_int("spicedigits", digits) ? std::max(digits - 3, 0) : 2;
    script_fprintf(Stream::Out, "%*s", columnWidth(21), number_text(digits, v->realpart(0)).c_str());
}

void com_printplot(const Words& words)
{
    if (words.empty())
        return;
    const std::string name = alias_expand_word(words[0]);
    const auto holds = [&](const ScriptPlot* plot) {
        for (const ScriptVector* v = plot->vectors; v; v = v->next)
            if (text_eq_nocase(v->name, name))
                return true;
        return false;
    };
    // The current plot wins over earlier plots of the list that hold the same name.
    ScriptPlot* found = plot_cur() && plot_cur() != plot_constants() && holds(plot_cur()) ? plot_cur() : nullptr;
    // The walk stops at the constants plot, so neither it nor a plot behind it is searched.
    for (ScriptPlot* p = plot_list(); !found && p && p != plot_constants(); p = p->next)
        if (holds(p))
            found = p;
    if (!found) {
        script_fprintf(Stream::Err, "Warning: No such vector %s\n", name.c_str());
        return;
    }
    script_fprintf(Stream::Out, "%s ", found->name.c_str());
}

} // namespace script
