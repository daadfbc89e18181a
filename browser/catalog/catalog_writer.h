// Writes the part catalogue ("index.@@@" and "dbase.@@@") of a set of model
// libraries, in the form the catalogue readers of browser/parts/part_index.h
// read. The bundled libraries' catalogue is written so at build time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser::catalog {

// One part of a model library: its "*SRC=" line (part number; model name;
// category; sub-category; description) and the kind of its ".MODEL" or
// ".SUBCKT" statement.
struct CatalogPart {
    char letter = 0;
    char subtype = '0';
    std::string partNumber;
    std::string modelName;
    std::string category;
    std::string subCategory;
    std::string description;
    std::string libraryPath;
    std::string symbolPath;
};

// The index letter and sub type of a ".MODEL" kind (NPN, PNP, D, NJF, PJF,
// NMOS, PMOS); false for kinds the catalogue does not list.
bool ModelKindLetter(std::string_view kind, char& letter, char& subtype);

// The parts of a model library: each "*SRC=" entry up to the next "*****"
// line with its first ".MODEL" or ".SUBCKT" statement. Entries without one,
// or of a kind not listed, are passed over. libraryPath and symbolPath are
// written into every part.
std::vector<CatalogPart> ReadLibraryParts(std::string_view text, const std::string& libraryPath,
                                          const std::string& symbolPath);

// The index text: the two folder prefixes, then one line per part.
std::string WriteIndex(std::string_view libraryFolder, std::string_view symbolFolder,
                       const std::vector<CatalogPart>& parts);

// The database bytes, parts grouped by category and sub-category in the
// order they first occur. False with `problem` set when the parts do not fit
// the format (too many groups or sub-groups, a group of too many records).
bool WriteDatabase(const std::vector<CatalogPart>& parts, std::string& bytes, std::string& problem);

} // namespace browser::catalog
