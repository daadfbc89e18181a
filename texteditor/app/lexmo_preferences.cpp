/*
 * Moves the preferences between a LexmoPreferences record and the user's profile, one entry per
 * value. Loading and saving build the entry names with the same helpers and so have to stay in
 * step. Lists are stored as numbered entries, and their order is the order of the numbers.
 */
#include "texteditor/app/lexmo_preferences.h"

#include "platform/registry.h"

#include <algorithm>

namespace texteditor {

namespace {

constexpr const char* kPreferencesSection = "Preferences";
constexpr const char* kRecentSection = "Recent File List";

// Recent files count from 1: index 0 is stored as "File1", unlike the window places, which start
// at "Window0".
std::string RecentEntry(std::size_t index)
{
    return "File" + std::to_string(index + 1);
}

std::string DocumentWindowEntry(std::size_t index)
{
    return "Window" + std::to_string(index);
}

// A place as stored: exactly one 44-byte record, else none.
std::optional<platform::WindowPlacement> ReadPlacement(const std::string& entry)
{
    const auto bytes = platform::getProfileBinary(kLexmoProfile, kPreferencesSection, entry);
    // The length is checked first because decode gets only a pointer and cannot tell where the
    // bytes end.
    if (!bytes || bytes->size() != platform::WindowPlacement::kSize)
        return std::nullopt;
    return platform::WindowPlacement::decode(bytes->data());
}

bool WritePlacement(const std::string& entry, const platform::WindowPlacement& placement)
{
    std::uint8_t bytes[platform::WindowPlacement::kSize];
    placement.encode(bytes);
    return platform::writeProfileBinary(kLexmoProfile, kPreferencesSection, entry, bytes, sizeof bytes);
}

} // namespace

LexmoPreferences LoadLexmoPreferences()
{
    LexmoPreferences preferences;
    const std::string font = platform::getProfileString(kLexmoProfile, kPreferencesSection, "Font", "");
    if (!font.empty())
        preferences.defaultFont = ParseFontComment(font);
    preferences.fullPathnames = platform::getProfileInt(kLexmoProfile, kPreferencesSection, "FullPathnames", 0) != 0;
    for (std::size_t i = 0; i < kLexmoRecentFiles; ++i) {
        const std::string path = platform::getProfileString(kLexmoProfile, kRecentSection, RecentEntry(i), "");
        const auto& kept = preferences.recentFiles;
        // Gaps and repeated paths are skipped rather than ending the list, so the entries after
        // them still count.
        if (!path.empty() && std::find(kept.begin(), kept.end(), path) == kept.end())
            preferences.recentFiles.push_back(path);
    }
    preferences.mainWindow = ReadPlacement("MainWindow");
    for (std::size_t i = 0; i < kLexmoMaxDocumentWindows; ++i) {
        const auto placement = ReadPlacement(DocumentWindowEntry(i));
        // Here a gap does end the list: a place's position says which document it belongs to, so
        // later places must not move up.
        if (!placement)
            break;
        preferences.documentWindows.push_back(*placement);
    }
    return preferences;
}

bool SaveLexmoPreferences(const LexmoPreferences& preferences)
{
    bool ok = true;
    // Each write stands to the left of "&& ok", so it is carried out even when an earlier one
    // failed; one failure still makes the result false.
    if (preferences.defaultFont)
        ok = platform::writeProfileString(kLexmoProfile, kPreferencesSection, "Font",
                                          FontComment(*preferences.defaultFont)) &&
             ok;
    else
        platform::deleteProfileEntry(kLexmoProfile, kPreferencesSection, "Font");
    ok = platform::writeProfileInt(kLexmoProfile, kPreferencesSection, "FullPathnames",
                                   preferences.fullPathnames ? 1 : 0) &&
         ok;
    for (std::size_t i = 0; i < kLexmoRecentFiles; ++i) {
        // Entries past the end of a shorter list are deleted, or old paths would come back at the
        // next load.
        if (i < preferences.recentFiles.size())
            ok = platform::writeProfileString(kLexmoProfile, kRecentSection, RecentEntry(i),
                                              preferences.recentFiles[i]) &&
                 ok;
        else
            platform::deleteProfileEntry(kLexmoProfile, kRecentSection, RecentEntry(i));
    }
    if (preferences.mainWindow)
        ok = WritePlacement("MainWindow", *preferences.mainWindow) && ok;
    for (std::size_t i = 0; i < preferences.documentWindows.size(); ++i)
        ok = WritePlacement(DocumentWindowEntry(i), preferences.documentWindows[i]) && ok;
    return ok;
}

std::vector<std::string> WithRecentFile(std::vector<std::string> files, const std::string& path)
{
    // Removing the path before putting it in front keeps it single. Paths are compared as plain
    // text, so two spellings of one file count as two. A ninth path pushes the last one out.
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    if (files.size() > kLexmoRecentFiles)
        files.resize(kLexmoRecentFiles);
    return files;
}

} // namespace texteditor
