// What the editor's About sheet shows: the version text of the Program page
// and the files that serve the suite's components, read from the class
// registry.
#pragma once

#include <optional>
#include <string>

namespace drav5 {

inline constexpr const char* kAboutCaption = "About Dravmont";
inline constexpr const char* kAboutMenuText = "&About Dravmont...";
inline constexpr int kEditionCount = 13;

// The edition name of a browser version's absolute value; empty past the
// table (and for the eleventh entry, which has none).
std::string EditionName(int edition);

// The product version with the one character after its first dot replaced
// by the edition number ("8.1.2" and 3 give "8.3.2"); a version without a
// dot loses its first character and gets the number in front.
std::string EditionVersion(const std::string& productVersion, long long edition);

// The Program page's line: "<edition>:   <version>" while a drawing is
// active (browserVersion set), else "Version Number:   <version>". An
// edition without a name keeps "Version Number" before its version.
std::string AboutVersionText(const std::string& productVersion, std::optional<int> browserVersion);

struct AboutComponents {
    std::string program;  // the editor's own program file
    std::string browser;  // "Browser:" library of the part browser
    std::string setup;    // "Sim. Setup:" library of the simulation set-up
    std::string launcher; // "Marriks:" program of the launcher
    std::string editor;   // "Lexmo:" program of the text editor
};

// The registered files of the components; a class that is not registered
// leaves its field empty.
AboutComponents ReadAboutComponents(const std::string& programPath);

} // namespace drav5
