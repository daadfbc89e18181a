/*
 * Finds text, partner block tokens and netlist keywords, and turns them into a selection, a list
 * of ranges or a place in the syntax help. The code reads the LineStore and changes only the
 * ViewEditor's state, not the text. FindNext and SelectIncludedBlock both select by collapsing at
 * one end and then extending to the other, so the order of those calls decides where the caret
 * lands. The two help functions need no editor: both look the line up in one ordered keyword
 * table, so topic and anchor come from the same row.
 */
#include "texteditor/view/view_search.h"

#include <utility>

namespace texteditor {

std::string ProposedSearchText(const ViewEditor& editor, const std::string& lastSearchText)
{
    const auto range = editor.Selection();
    if (!range)
        return lastSearchText;
    const LineStore& store = editor.Store();
    if (range->start.line == range->end.line)
        return store.GetText(range->start, range->end);
    const std::string_view line = store.LineText(range->start.line);
    // The clamp keeps substr from throwing when the column lies past the line's end; the result is
    // then empty.
    return std::string(line.substr(std::min<std::size_t>(line.size(), std::size_t(range->start.column))));
}

bool FindNext(ViewEditor& editor, const SearchOptions& options, bool forward)
{
    const auto range = editor.Selection();
    const TextPos from = range ? (forward ? range->end : range->start) : editor.InsertionPoint();
    // This comes before the empty-text test, so even a search for nothing drops the selection and
    // Show All.
    editor.CollapseSelection(from);
    if (options.text.empty())
        return false;
    const auto match =
        forward ? FindForward(editor.Store(), options, from) : FindBackward(editor.Store(), options, from);
    if (!match)
        return false;
    // Start first, end second: the caret lands at the match's end, and a repeated search in either
    // direction leaves this match behind.
    editor.CollapseSelection(match->start);
    editor.ExtendSelection(match->end);
    return true;
}

std::vector<TextRange> FindAll(const LineStore& store, const SearchOptions& options)
{
    std::vector<TextRange> matches;
    // An empty text has no width, so the loop below could not rely on match->end to move it
    // forward.
    if (options.text.empty())
        return matches;
    TextPos from{};
    while (const auto match = FindForward(store, options, from)) {
        matches.push_back(*match);
        from = match->end;
    }
    return matches;
}

std::optional<std::size_t> BlockTokenAt(const LineStore& store, TextPos pos)
{
    const std::string_view line = store.LineText(pos.line);
    // A column equal to the line's size passes: rest is then empty and no token fits. A larger one
    // would make substr throw.
    if (pos.column < 0 || std::size_t(pos.column) > line.size())
        return std::nullopt;
    const std::string_view rest = line.substr(std::size_t(pos.column));
    for (std::size_t i = 0; i < kBlockTokens.size(); ++i) {
        const std::string_view token = kBlockTokens[i];
        if (token[0] == '.' && pos.column != 0)
            continue;
        if (rest.size() >= token.size() && TextEqualNoCase(rest.substr(0, token.size()), token))
            return i;
    }
    return std::nullopt;
}

ViewAction SelectIncludedBlock(ViewEditor& editor)
{
    if (editor.HasSelection())
        return ViewAction::Beep;
    const TextPos at = editor.InsertionPoint();
    const auto index = BlockTokenAt(editor.Store(), at);
    if (!index)
        return ViewAction::Beep;
    // Even indexes open and odd ones close: ".subckt" is 6, so its partner is 7, ".ends".
    const bool opening = *index % 2 == 0;
    const std::string_view token = kBlockTokens[*index];
    const std::string_view partner = kBlockTokens[opening ? *index + 1 : *index - 1];
    const TextPos found = editor.Store().FindMatchingToken(at.line, at.column, token, partner, !opening);
    // Getting the starting position back means no partner was found. The editor is still untouched
    // here.
    if (found == at)
        return ViewAction::Beep;
    const auto width = [](std::string_view t) { return static_cast<std::int32_t>(t.size()); };
    // With "(" at column 3 and ")" at 9, starting on "(" selects from 3 to 10 with the caret at
    // 10; starting on ")" selects from 10 back to 3.
    if (opening) {
        editor.CollapseSelection(at);
        editor.ExtendSelection({found.line, found.column + width(partner)});
    } else {
        editor.CollapseSelection({at.line, at.column + width(token)});
        editor.ExtendSelection(found);
    }
    return ViewAction::Done;
}

namespace {

struct HelpKeyword {
    std::string_view keyword;
    int topic;
};

// In this order: the first keyword the line begins with wins.
constexpr HelpKeyword kSyntaxHelpKeywords[] = {
    {".subckt", 18},   {".model", 19},
    {".dc", 20},       {".options", 32},
    {".op", 21},       {".tf", 22},
    {".nodeset", 23},  {".ac", 24},
    {".noise", 25},    {".disto", 26},
    {".tran", 27},     {".ic", 28},
    {".four", 29},     {".print", 30},
    {".plot", 31},     {".ends", 38},
    {".endc", 48},     {".end", 39},
    {".control", 47},  {"errorstops", 49},
    {"nopoints", 50},  {"points", 51},
    {"print", 52},     {"sendplot", 53},
    {"setquery", 54},  {"showmod", 56},
    {"show", 55},      {"view", 57},
    {"write", 58},     {"alias", 59},
    {"diff", 60},      {"display", 61},
    {"function", 62},  {"functionundef", 63},
    {"let", 64},       {"linearize", 65},
    {"save", 66},      {"shift", 67},
    {"unalias", 68},   {"unlet", 69},
    {"delete", 70},    {"resume", 71},
    {"quit", 72},      {"reset", 73},
    {"run", 74},       {"status", 75},
    {"step", 76},      {"stop", 77},
    {"trace", 78},     {"where", 79},
    {"break", 80},     {"continue", 81},
    {"dowhile", 82},   {"foreach", 83},
    {"goto", 84},      {"if", 85},
    {"else", 86},      {"label", 87},
    {"repeat", 88},    {"while", 89},
    {"alter", 90},     {"echo", 91},
    {"listings", 92},  {"load", 93},
    {"rusage", 94},    {"setcirc", 96},
    {"setplot", 97},   {"set", 95},
    {"source", 98},    {"strcmp", 99},
    {"unset", 100},    {"version", 101},
    {"fourier", 102},  {"sens", 103},
    {"v", 105},        {".view", 107},
    {"*include", 110}, {"*define", 111},
    {"*opt", 112},     {"*tol", 113},
    {"r", 2},          {"c", 3},
    {"i", 4},          {"l", 5},
    {"k", 6},          {"t", 7},
    {"e", 8},          {"f", 9},
    {"g", 10},         {"h", 11},
    {"d", 12},         {"q", 13},
    {"j", 14},         {"m", 15},
    {"z", 16},         {"x", 17},
    {"*", 41},         {"o", 42},
    {"u", 43},         {"b", 44},
    {"s", 45},         {"w", 46},
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(std::size(kSyntaxHelpKeywords) == 102);

} // namespace

namespace {

// Compares only the line's first characters, with no word boundary needed: "R1 1 0 50" matches
// "r", while "run" meets its own row before "r". A leading blank or an empty line matches nothing.
const HelpKeyword* MatchingHelpKeyword(std::string_view lineText)
{
    for (const HelpKeyword& k : kSyntaxHelpKeywords)
        if (lineText.size() >= k.keyword.size() && TextEqualNoCase(lineText.substr(0, k.keyword.size()), k.keyword))
            return &k;
    return nullptr;
}

} // namespace

int SyntaxHelpTopic(std::string_view lineText)
{
    const HelpKeyword* k = MatchingHelpKeyword(lineText);
    return k ? k->topic : 0;
}

std::string SyntaxHelpAnchor(std::string_view lineText)
{
    const HelpKeyword* k = MatchingHelpKeyword(lineText);
    if (!k)
        return "contents";
    if (k->keyword == ".model")
        return "Model_Statement";
    if (k->keyword == ".subckt" || k->keyword == ".ends")
        return "Subcircuit_Help";
    // The range test keeps out "*", which is also one character long. Table letters are lower
    // case, so "r" becomes "Element_R".
    if (k->keyword.size() == 1 && k->keyword[0] >= 'a' && k->keyword[0] <= 'z')
        return std::string("Element_") + char(k->keyword[0] - 'a' + 'A');
    return "contents";
}

} // namespace texteditor
