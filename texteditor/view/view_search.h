// The view's searches and moves through the text, without windows: Find
// Again and Find Last, Show All, Select Included Block, the text a Find
// dialog proposes, and the netlist keyword under a context-help click.
#pragma once

#include "texteditor/text_search.h"
#include "texteditor/view/view_editor.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace texteditor {

// The text a search dialog starts with: the selection's text on its first
// line, else the last search text.
std::string ProposedSearchText(const ViewEditor& editor, const std::string& lastSearchText);

// Searches from the caret: forward from a selection's end, backward from its
// start. Found: the match is selected (the caret at its end). Not found:
// false, the selection collapsed where the search started.
bool FindNext(ViewEditor& editor, const SearchOptions& options, bool forward);

// Every match of the text in document order, each search starting at the
// end of the previous match.
std::vector<TextRange> FindAll(const LineStore& store, const SearchOptions& options);

// The block tokens in pairs, opening then closing; a token beginning with
// '.' counts only at a line's start.
inline constexpr std::array<std::string_view, 12> kBlockTokens = {
    "(", ")", "{", "}", "[", "]", ".subckt", ".ends", ".control", ".endc", "#if", "#endif"};

// The index in kBlockTokens of the token at pos (ignoring case), or nullopt.
std::optional<std::size_t> BlockTokenAt(const LineStore& store, TextPos pos);
// Selects from the token at the insertion point to its partner, both
// included. Beep when there is no token, a selection, or no partner.
ViewAction SelectIncludedBlock(ViewEditor& editor);

// The syntax help topic of a line (its start compared with the netlist
// keywords in order, ignoring case), 0 when none matches.
int SyntaxHelpTopic(std::string_view lineText);
// Where the syntax help page tells of that line: an element's letter
// ("Element_R"), the model or subcircuit statements, else its contents.
std::string SyntaxHelpAnchor(std::string_view lineText);

} // namespace texteditor
