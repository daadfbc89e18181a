// What a drawing's first paint in a view may tell the user: a name or path
// too long for the rest of the suite, and that the drawing opened is an
// autosaved copy rather than the user's own file.
#pragma once

#include <optional>
#include <string>

namespace schematic {

// The longest drawing name, and the longest path without the name, that
// the programs which read a drawing's files take.
inline constexpr std::size_t kDrawingNameLimit = 43;
inline constexpr std::size_t kDrawingFolderLimit = 240;

// The warning for a drawing name and its full path; empty when both fit.
std::string DrawingNameWarning(const std::string& name, const std::string& pathName);

// The caution shown when the drawing was opened from its autosaved copy
// ("<primary>_AS_.DWG"): the user's primary file is "<primary>.dwg". Nothing
// for any other path, or when the path begins with the suffix.
struct AutosaveCaution {
    std::string primaryPath;
    std::string text;
};
std::optional<AutosaveCaution> AutosaveCautionFor(const std::string& openedPath);

} // namespace schematic
