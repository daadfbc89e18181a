/*
 * Moves the symbol editor's settings and frame layout between memory and the profile. Save writes
 * the entries, Load reads them back and fits the window and palette onto the screen, and Restore
 * deletes them while resetting the settings in memory. The window entry doubles as the mark that a
 * profile exists, so Load gives up before touching the settings when it is missing. Names and
 * record sizes must agree between the three functions.
 */
#include "schematic/symedit/symbol_preferences.h"

#include "platform/registry.h"
#include "schematic/document/drawing.h"

#include <array>
#include <cstring>

namespace symedit {

namespace {

using schematic::kEditorProfile;
using schematic::kPreferences;

constexpr const char* kWindowEntry = "SymEditWindow";
constexpr const char* kPaletteEntry = "SymPaletteLoc";
constexpr const char* kFontEntry = "SymFont";
constexpr const char* kRulersEntry = "SymRulers";
constexpr const char* kToolBarEntry = "SymToolBar";

// The integer settings and their entries.
struct IntEntry {
    const char* name;
    // A pointer to member, so one table drives saving, loading and restoring. A plain integer
    // setting added to the table takes part in all three without further code.
    std::int32_t SymbolEditorSettings::*field;
};
constexpr IntEntry kIntEntries[] = {
    {"SymJust", &SymbolEditorSettings::justifyId},
    {"SymArrowSt", &SymbolEditorSettings::arrowStyle},
    {"SymFillTp", &SymbolEditorSettings::fillType},
};

int ReadInt(const char* entry, int current)
{
    return platform::getProfileInt(kEditorProfile, kPreferences, entry, current);
}

void WriteInt(const char* entry, int value)
{
    platform::writeProfileInt(kEditorProfile, kPreferences, entry, value);
}

void Forget(const char* entry)
{
    platform::deleteProfileEntry(kEditorProfile, kPreferences, entry);
}

} // namespace

void SaveSymbolPreferences(const SymbolEditorSettings& settings, const SymbolFramePreferences& frame)
{
    // The record is encoded into a fixed byte buffer, so the stored form does not depend on the
    // struct's layout in memory.
    std::array<std::uint8_t, platform::WindowPlacement::kSize> window{};
    frame.window.encode(window.data());
    platform::writeProfileBinary(kEditorProfile, kPreferences, kWindowEntry, window.data(), window.size());
    if (frame.paletteCorner) {
        const std::int32_t corner[2] = {frame.paletteCorner->x, frame.paletteCorner->y};
        platform::writeProfileBinary(kEditorProfile, kPreferences, kPaletteEntry, corner, sizeof corner);
    }
    std::array<std::uint8_t, platform::LogFont::kSize> font{};
    settings.textFont.encode(font.data());
    platform::writeProfileBinary(kEditorProfile, kPreferences, kFontEntry, font.data(), font.size());
    for (const IntEntry& e : kIntEntries)
        WriteInt(e.name, settings.*e.field);
    WriteInt("SymShowGrid", settings.showGrid ? 1 : 0);
    WriteInt("SymAllDots", settings.allDots ? 1 : 0);
    WriteInt(kRulersEntry, frame.showRulers ? 1 : 0);
    WriteInt(kToolBarEntry, frame.showToolBar ? 1 : 0);
}

std::optional<LoadedSymbolFrame> LoadSymbolPreferences(SymbolEditorSettings& settings, const Rect32& screen,
                                                       Size32 paletteSize)
{
    const auto window = platform::getProfileBinary(kEditorProfile, kPreferences, kWindowEntry);
    if (!window)
        return std::nullopt;
    LoadedSymbolFrame loaded;
    // A longer record is accepted because decode needs only the first kSize bytes; a shorter one
    // is skipped and loaded.window stays empty, while the other entries are still read.
    if (window->size() >= platform::WindowPlacement::kSize) {
        const platform::WindowPlacement placement = platform::WindowPlacement::decode(window->data());
        if (placement.normalPosition != Rect32{0, 0, 0, 0})
            loaded.window = WindowBackOnScreen(placement.normalPosition, screen);
    }
    const auto palette = platform::getProfileBinary(kEditorProfile, kPreferences, kPaletteEntry);
    // The corner is two 32-bit integers, so anything but 8 bytes is ignored. The bytes are copied
    // out with memcpy because the buffer promises no alignment for an int32.
    if (palette && palette->size() == 2 * sizeof(std::int32_t)) {
        std::int32_t corner[2];
        std::memcpy(corner, palette->data(), sizeof corner);
        loaded.paletteCorner = PaletteBackOnScreen({corner[0], corner[1]}, paletteSize, screen);
    }
    const auto font = platform::getProfileBinary(kEditorProfile, kPreferences, kFontEntry);
    if (font && font->size() == platform::LogFont::kSize)
        settings.textFont = platform::LogFont::decode(font->data());
    // The current value is passed as the fallback, so a missing entry leaves its setting
    // unchanged.
    for (const IntEntry& e : kIntEntries)
        settings.*e.field = ReadInt(e.name, settings.*e.field);
    settings.showGrid = ReadInt("SymShowGrid", settings.showGrid ? 1 : 0) != 0;
    settings.allDots = ReadInt("SymAllDots", settings.allDots ? 1 : 0) != 0;
    loaded.showToolBar = ReadInt(kToolBarEntry, 1) != 0;
    loaded.showRulers = ReadInt(kRulersEntry, 0) != 0;
    return loaded;
}

void RestoreDefaultSymbolPreferences(SymbolEditorSettings& settings, bool showGrid)
{
    // Once this entry is gone the next load returns nullopt, even if another entry were left
    // behind.
    Forget(kWindowEntry);
    Forget(kPaletteEntry);
    settings.textFont = SymbolEditorSettings::DefaultTextFont();
    Forget(kFontEntry);
    // A freshly constructed object supplies the defaults, so they are stated once, in the struct.
    const SymbolEditorSettings defaults;
    for (const IntEntry& e : kIntEntries) {
        settings.*e.field = defaults.*e.field;
        Forget(e.name);
    }
    settings.showGrid = showGrid;
    Forget("SymShowGrid");
    settings.allDots = true;
    Forget("SymAllDots");
    Forget(kRulersEntry);
    Forget(kToolBarEntry);
}

} // namespace symedit
