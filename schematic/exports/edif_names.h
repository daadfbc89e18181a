// Names and strings of the EDIF schematic export: legal EDIF identifiers
// (with the name kept in a rename clause where a name had to change),
// escaped string literals, and the names the export builds from the drawing.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace schematic {

// The text with a..z made A..Z (other bytes kept).
std::string EdifCapitals(std::string text);

// A string literal: the text between double quotes, escaped as
// symbols::EdifString escapes it (every byte but printable ASCII, and '"'
// and '%', written as EDIF's "%code%" escapes).
std::string EdifQuoted(std::string_view text);

// Whether a text is an EDIF identifier: a letter followed by letters, digits
// and '_', or '&' followed by at least one letter, digit or '_'.
bool IsEdifIdentifier(std::string_view text);

// Hands out the identifiers of one file. The same name always gets the
// same identifier; different names never share one (EDIF compares
// names without regard to case, so neither does this table).
class EdifNameTable {
public:
    // The identifier to refer to the name with.
    const std::string& Legal(const std::string& name);
    // The identifier as a definition writes it: the identifier alone, or
    // "(rename IDENT \"name\")" when the name is not itself legal.
    std::string Definition(const std::string& name);
    // Room for this many names, so that a large drawing's table is not
    // rehashed as it fills.
    void Reserve(std::size_t names);

private:
    std::unordered_map<std::string, std::string> m_legalOf;
    std::unordered_set<std::string> m_taken; // identifiers in capitals
};

// The drawing's title up to its last '.' (a '.' at the start does not
// count), in capitals.
std::string EdifDrawingName(const std::string& title);
// The configuration's name with each blank after the first character made
// '_', in capitals.
std::string EdifViewName(const std::string& configuration);
// A node's name with each '.' made '_', in capitals.
std::string EdifNodeName(const std::string& nodeName);
// The EDIF orientation of an item's orientation code; empty for code 4 and
// codes outside 0..8, which name no orientation.
std::string EdifOrientationName(int code);
// The source of a library symbol: its key (library path, '\', symbol
// name), shortened to the library's file name and the symbol name when the
// key holds a '.' after its first character.
std::string EdifSymbolSource(const std::string& key);

} // namespace schematic
