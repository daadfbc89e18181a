// What the viewer's About box shows: the version line and the files that
// serve the suite's components, read from the class registry.
#pragma once

#include <string>

namespace viewershell {

inline constexpr const char* kAboutCaption = "About Plotvane";
inline constexpr const char* kProductName = "Plotvane";
inline constexpr const char* kListingFilterClsid = "{D5E5CAB3-77C9-4057-9F59-B35538C641A7}";
inline constexpr const char* kLiveFilterClsid = "{CB20BBD7-4897-4DDB-B738-50173A68370B}";
inline constexpr const char* kLauncherClsid = "{58B8A391-2995-4BC1-964F-D1BCE5084D42}";

// "Version Number:   " and the version.
std::string AboutVersionLine(const std::string& version);

struct AboutComponents {
    std::string program;       // the viewer's own program file
    std::string listingFilter; // library of the output-listing import filter
    std::string liveFilter;    // library of the live-simulation import filter
    std::string launcher;      // program of the launcher
};

// The registered files of the components; a class that is not registered
// leaves its field empty.
AboutComponents ReadAboutComponents(const std::string& programPath);

} // namespace viewershell
