/*
 * Moves the editor's settings between its profile and an EditorPreferences. Most integer settings
 * go through one table of entry names and member pointers, which loading and saving both walk;
 * placements, scale and colours are binary entries of fixed size. The "MainWindow" entry doubles
 * as the mark that preferences were saved: LoadPreferences reads nothing without it, and
 * RestoreDefaultPreferences deletes it along with the others.
 */
#include "schematic/shell/preferences.h"

#include "platform/registry.h"
#include "schematic/document/drawing.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace schematic {

namespace {

int ReadInt(const char* entry, int current)
{
    return platform::getProfileInt(kEditorProfile, kPreferences, entry, current);
}

bool WriteInt(const char* entry, int value)
{
    return platform::writeProfileInt(kEditorProfile, kPreferences, entry, value);
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& entry, std::size_t size)
{
    auto bytes = platform::getProfileBinary(kEditorProfile, kPreferences, entry);
    // An entry of the wrong size counts as missing, which lets the callers decode at fixed offsets
    // without checking bounds.
    if (!bytes || bytes->size() != size)
        return std::nullopt;
    return bytes;
}

std::optional<platform::WindowPlacement> ReadPlacement(const std::string& entry)
{
    const auto bytes = ReadBytes(entry, platform::WindowPlacement::kSize);
    if (!bytes)
        return std::nullopt;
    const platform::WindowPlacement p = platform::WindowPlacement::decode(bytes->data());
    // The size alone is not enough: the record's own length field must agree as well.
    if (p.length != platform::WindowPlacement::kSize)
        return std::nullopt;
    return p;
}

bool WritePlacement(const std::string& entry, const platform::WindowPlacement& p)
{
    std::uint8_t bytes[platform::WindowPlacement::kSize];
    p.encode(bytes);
    return platform::writeProfileBinary(kEditorProfile, kPreferences, entry, bytes, sizeof bytes);
}

std::uint32_t Le32(const std::uint8_t* p)
{
    // Lowest byte first, whatever the machine's byte order: FF C0 C0 00 reads as 0xC0C0FF. Each
    // byte is widened to unsigned before its shift, since a promoted signed int could overflow at
    // 24 bits.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The integer entries of the start-up table that this module owns, with
// where each lives.
struct IntEntry {
    const char* name;
    std::int32_t EditorPreferences::*field;
};
// A row added here is loaded at start-up and, unless WrittenByTheDrawing names it, also saved.
// RestoreDefaultPreferences has its own list of entries to delete, so a new setting that goes back
// to its default must be added there too.
constexpr IntEntry kIntEntries[] = {
    {"ShowPartsBin", &EditorPreferences::showPartsBin},
    {"TextStyle", &EditorPreferences::textStyle},
    {"DisplayAll", &EditorPreferences::displayAll},
    {"GridUnits", &EditorPreferences::gridUnits},
    {"GridDivUnit", &EditorPreferences::gridDivUnit},
    {"ShowGrid", &EditorPreferences::showGrid},
    {"ArtSnapToGrid", &EditorPreferences::artSnapToGrid},
    {"ParamWarn", &EditorPreferences::paramWarn},
    {"Units", &EditorPreferences::units},
    {"Rubberbanding", &EditorPreferences::rubberbanding},
    {"PenWidth", &EditorPreferences::penWidth},
    {"PenUnits", &EditorPreferences::penUnits},
    {"FillType", &EditorPreferences::fillType},
    {"ArrowType", &EditorPreferences::arrowType},
    {"ArrowStyle", &EditorPreferences::arrowStyle},
    {"VSigDigits", &EditorPreferences::vSigDigits},
    {"MinPrintLine", &EditorPreferences::minPrintLine},
};

// Entries written by the drawing's own Save Preferences; read here at
// start-up only.
bool WrittenByTheDrawing(const char* name)
{
    // SavePreferences skips these names, so that it does not write over what the drawing stored.
    return std::strcmp(name, "TextStyle") == 0 || std::strcmp(name, "Rubberbanding") == 0 ||
           std::strcmp(name, "MinPrintLine") == 0;
}

void ReadScaleAndColours(EditorPreferences& prefs)
{
    if (const auto scale = ReadBytes("ScaleFactor", 8)) {
        double v = 0;
        // The low half comes first, as SavePreferences writes it. The bits are copied into the
        // double with memcpy because reading them through a cast pointer would break the aliasing
        // rules.
        std::uint64_t bits = std::uint64_t(Le32(scale->data())) | std::uint64_t(Le32(scale->data() + 4)) << 32;
        std::memcpy(&v, &bits, sizeof v);
        // A zoom must be a finite number above zero to be usable.
        if (std::isfinite(v) && v > 0)
            prefs.scaleFactor = v;
    }
    if (const auto colours = ReadBytes("Colors", 12)) {
        prefs.selectionColor = Le32(colours->data());
        prefs.highlightColor = Le32(colours->data() + 4);
        prefs.thirdColor = Le32(colours->data() + 8);
    }
}

} // namespace

EditorPreferences BuiltInPreferences()
{
    // Fields not set below keep the initial values that EditorPreferences gives them.
    EditorPreferences prefs;
    prefs.selectionColor = 0xC0C0C0;
    prefs.highlightColor = 0xC0C0FF;
    prefs.thirdColor = 0xFF0000;
    prefs.textStyle = 1139;
    prefs.gridDivSize = 0.254;
    prefs.snapToGrid = true;
    prefs.rubberbanding = 0;
    prefs.minPrintLine = 25;
    return prefs;
}

std::optional<platform::WindowPlacement> LoadPreferences(EditorPreferences& prefs)
{
    // Read first because it decides everything: when it is missing or malformed, prefs is left
    // untouched.
    std::optional<platform::WindowPlacement> main = ReadPlacement("MainWindow");
    if (!main)
        return std::nullopt;
    ReadScaleAndColours(prefs);
    // The current value is passed as the default, so a missing entry leaves its field unchanged.
    for (const IntEntry& e : kIntEntries)
        prefs.*e.field = ReadInt(e.name, prefs.*e.field);
    // Stored as the setting times 1000, cut toward zero; read back only
    // when stored (converting the current value back and forth would lose
    // its last digit) and when it is a usable size.
    constexpr int kNotStored = std::numeric_limits<int>::min();
    // A stored 254 gives 0.254. The test for above zero turns away the not-stored mark, the lowest
    // int, together with zero and negative sizes.
    if (const int grid = ReadInt("GridDivSize", kNotStored); grid > 0)
        prefs.gridDivSize = grid * 0.001;
    prefs.snapToGrid = ReadInt("SnapToGrid", prefs.snapToGrid ? 1 : 0) != 0;
    return main;
}

bool SavePreferences(const EditorPreferences& prefs, const FramePreferences& frame)
{
    // Every entry is tried; one that fails makes the answer false.
    bool written = WritePlacement("MainWindow", frame.mainWindow);
    // The write stands to the left of && here and below; with the operands swapped, the first
    // failure would short-circuit and the later entries would not be written.
    written = WriteInt("ShowPartsBin", prefs.showPartsBin) && written;
    // Numbering starts at "Window0", the same numbers that LoadDrawingWindowPlacement takes.
    for (std::size_t n = 0; n < frame.drawingWindows.size(); ++n)
        written = WritePlacement("Window" + std::to_string(n), frame.drawingWindows[n]) && written;
    // The double is stored as its bit pattern, low half first. A scale of 1.0 is
    // 0x3FF0000000000000, so its bytes are six zeros, then F0 and 3F.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &prefs.scaleFactor, sizeof bits);
    std::uint8_t scale[8];
    PutLe32(scale, static_cast<std::uint32_t>(bits));
    PutLe32(scale + 4, static_cast<std::uint32_t>(bits >> 32));
    written = platform::writeProfileBinary(kEditorProfile, kPreferences, "ScaleFactor", scale, sizeof scale) && written;
    std::uint8_t colours[12];
    PutLe32(colours, prefs.selectionColor);
    PutLe32(colours + 4, prefs.highlightColor);
    PutLe32(colours + 8, prefs.thirdColor);
    written = platform::writeProfileBinary(kEditorProfile, kPreferences, "Colors", colours, sizeof colours) && written;
    written = WriteInt("ShowRulers", frame.showRulers ? 1 : 0) && written;
    written = WriteInt("ShowToolBar", frame.showToolBar ? 1 : 0) && written;
    // Of the table's 17 rows 13 are written here: three belong to the drawing, and "ShowPartsBin"
    // was already written above.
    for (const IntEntry& e : kIntEntries)
        if (!WrittenByTheDrawing(e.name) && std::strcmp(e.name, "ShowPartsBin") != 0)
            written = WriteInt(e.name, prefs.*e.field) && written;
    return written;
}

void RestoreDefaultPreferences(EditorPreferences& prefs)
{
    // The entries whose current values are kept, such as "Units" and "DisplayAll", are not in this
    // list, so their stored values survive as well.
    for (const char* entry :
         {"MainWindow", "ScaleFactor", "Colors", "GridUnits", "GridDivUnit", "ShowGrid", "ArtSnapToGrid", "ParamWarn",
          "ShowRulers", "ShowToolBar", "PenWidth", "PenUnits", "FillType", "ArrowType", "ArrowStyle"})
        platform::deleteProfileEntry(kEditorProfile, kPreferences, entry);
    DeleteStoredWindowPlacements();
    // Starts from the defaults and copies back what is to be kept, so a field later added to
    // EditorPreferences is reset unless it is copied below.
    EditorPreferences fresh = BuiltInPreferences();
    // Kept entries keep their values; the fill type goes to 0, not to the
    // first start's 1.
    fresh.showPartsBin = prefs.showPartsBin;
    fresh.displayAll = prefs.displayAll;
    fresh.units = prefs.units;
    fresh.vSigDigits = prefs.vSigDigits;
    fresh.minPrintLine = prefs.minPrintLine;
    fresh.fillType = 0;
    // What the model keeps beside the stored settings stays as it is.
    fresh.printInColour = prefs.printInColour;
    fresh.artLineWidth = prefs.artLineWidth;
    fresh.dotSize = prefs.dotSize;
    fresh.itemChars = prefs.itemChars;
    // Assigned last, because the copies above still read the old values from prefs.
    prefs = fresh;
}

std::optional<platform::WindowPlacement> LoadDrawingWindowPlacement(int n)
{
    return ReadPlacement("Window" + std::to_string(n));
}

bool LoadShowRulers(bool current)
{
    // The current flag serves as the default, and a stored number other than 0 means shown.
    return ReadInt("ShowRulers", current ? 1 : 0) != 0;
}

bool LoadShowToolBar(bool current)
{
    return ReadInt("ShowToolBar", current ? 1 : 0) != 0;
}

} // namespace schematic
