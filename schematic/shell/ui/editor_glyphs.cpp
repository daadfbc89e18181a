/*
 * Holds the pictures of the editor's tool bar, tool palette and layer bar as constant strings and
 * hands them out as glyph tables. Each strip is an array in which a picture is identified by its
 * position, so the order of entries matters as much as their content. Compile-time checks compare
 * the array lengths with the counts declared for the bars. The three functions at the end then
 * bundle counts, standard icons and strips into one table per bar. Nothing is drawn here and no
 * state is kept.
 */
#include "schematic/shell/ui/editor_glyphs.h"

#include "common/dialogs/ui/common_glyphs.h"
#include "schematic/shell/editor_tool_bar.h"
#include "schematic/shell/special_tool_bar_rules.h"

#include <iterator>

namespace schematic {
namespace {

using namespace korvalen::glyphs;

// Parts of the editor's pictures: a resistor across the top, a part block
// with pins, a probe needle, grids of dots and layers seen from the side.
#define KE_RESISTOR_TOP "L 0 3 2 3 3 0 5 6 7 0 9 6 10 3 12 3;"
// The KE_ pieces are string literals that the compiler joins to the literal next to them. Their
// closing semicolon separates them from the part that follows; without it two parts would run
// together.
#define KE_BLOCK "RaF 3 2 9 11;L 0 4 3 4;L 0 10 3 10;L 12 7 15 7;"
// Starts the Voltage/Current and Power pictures of the actions strip and is the whole Probe
// picture of the tool palette, so a change here shows in both bars.
#define KE_PROBE "Lb 0 15 5 10;PaF 4 8 7 11 15 3 12 0;"
// Shared by Snap Parts to Grid and Snap Art To Grid, which differ in what is added after it.
#define KE_DOTS_CORNERS "Ds 1 1 7 1 13 1 1 7 13 7 1 13 7 13 13 13;"
// Used by Move to Layer, Layers and both layer bar pictures. Show All Layers repeats the same
// coordinates in its own string, so moving this shape means editing that one too.
#define KE_LAYER_LOW "PlF 0 13 4 10 15 10 11 13;"
#define KE_LAYER_MID "PlF 0 9 4 6 15 6 11 9;"
// The common start of the three selection pictures in the edit strip: layer, page and all
// configurations.
#define KE_SELECT_FRAME "Ra 0 0 15 15;"
// Has no closing semicolon because it stands alone as the Waveform Viewer picture. Add one before
// joining anything after it.
#define KE_CHART_WAVE "L 1 0 1 14 15 14;La 2 10 4 5 6 3 8 5 10 10 12 12 14 9"

// Strip 0, positions 0 (kNew) to 20 (kSaveAs). Entries follow position, not topic: Save is at 2
// and Save As comes last. Bare names such as kNew are pictures defined outside this file.
// Inserting an entry in the middle moves each later picture by one.
constexpr const char* kFile[] = {
    kNew,
    kOpen,
    kSave,
    kPrint,
    kClose,
    "RaF 0 0 9 9;Rf 2 0 5 2;RaF 5 5 10 10;Rf 8 5 5 3;Rp 7 11 6 4",  // Save Copy As
    KG_PAGE "D 4 4 4 7 4 10;La 7 5 11 5;La 7 8 11 8;La 7 11 11 11", // Drawing Properties
    "EaF 0 10 10 4;RaFn 1 2 9 10;La 0 2 0 12;La 10 2 10 12;EaF 0 0 10 4;Lgb 13 15 13 8;Pgf 10 9 13 5 16 9", // part
                                                                                                            // database
    kPrintPreview,
    kPageSetup,
    KG_SMALL_PAGE "Ep 6 6 9 9;La 10 8 10 10 12 10",                 // recent drawings
    KG_PAGE "Lgb 0 9 7 9;Pgf 6 6 9 9 6 12",                         // import
    "RyF 1 0 8 15;Rf 7 8 1 1;Lgb 9 8 13 8;Pgf 12 5 15 8 12 11",     // exit
    "Rp 0 3 15 10;L 0 3 7 9 15 3",                                  // send by mail
    KG_PAGE "Ta 3 4 9 9 N",                                         // net list
    KG_SMALL_PAGE "Lab 14 14 14 10 12 8 9 8;Paf 6 8 9 5 9 11",      // revert
    KG_SMALL_PAGE "Lgb 5 11 12 11;Pgf 11 8 14 11 11 14",            // Export
    KE_BLOCK "L 5 7 6 7 7 5 8 9 9 7 10 7",                          // Place Subdrawing
    "Rap 0 0 6 3;Rp 8 5 7 3;Rp 8 11 7 3;L 3 3 3 12 8 12;L 3 6 8 6", // Drawing Tree
    "Ra 0 0 15 15;L 1 7 3 7 4 4 6 10 8 4 10 10 11 7 14 7",          // Make Subdrawing
    kSaveAs,
};

// Strip 1, positions 0 to 28. Many entries consist of several adjacent literals, so the comma
// alone ends a picture: dropping the one after Edit Symbol would merge it with duplicate and leave
// 28 entries, which the length check below rejects.
constexpr const char* kEdit[] = {
    kUndo,
    kRedo,
    kCut,
    kCopy,
    kPaste,
    kClear,
    "Aab 1 1 11 11 0 270;Paf 5 9 9 12 5 15;Rf 6 6 1 1",                                          // Rotate
    "PaF 6 2 6 13 0 13;Paf 9 2 9 13 15 13;Ll 7 0 7 15",                                          // Flip
    "PaF 2 6 13 6 13 0;Paf 2 9 13 9 13 15;Ll 0 7 15 7",                                          // flip upside down
    "RlF 0 0 9 9;RaF 6 6 9 9",                                                                   // Move to Front
    "RaF 0 0 9 9;Rp 6 6 9 9",                                                                    // Move to Back
    KE_RESISTOR_TOP KG_PENCIL,                                                                   // Edit Symbol
    "RlF 0 0 9 9;RaF 5 5 9 9;Lgb 8 10 12 10;Lgb 10 8 10 12",                                     // duplicate
    KE_RESISTOR_TOP "RyF 0 8 15 7;L 5 11 10 11",                                                 // Parts Browser
    KE_SELECT_FRAME "PlF 2 10 5 5 13 5 10 10",                                                   // Select All in Layer
    KE_SELECT_FRAME "Pp 4 3 9 3 11 5 11 12 4 12",                                                // Select All in Page
    KE_SELECT_FRAME "Rp 2 2 7 7;Rp 4 4 7 7;Rp 6 6 7 7",                                          // all configurations
    "PaF 0 5 4 2 15 2 11 5;" KE_LAYER_LOW "Lgb 7 5 7 10;Pgf 4 8 7 11 10 8",                      // Move to Layer
    KE_RESISTOR_TOP "Rp 2 7 13 8;D 4 9 4 12;La 7 10 12 10;La 7 13 12 13",                        // Part Properties
    "RlF 2 1 11 7;L 4 9 4 11;L 7 9 7 11;L 10 9 10 11;La 2 14 13 14;La 2 12 2 15;La 13 12 13 15", // mechanical
    "Ta 0 0 15 8 N1;L 0 12 15 12;D 7 11",                                                        // Node Names
    "L 0 3 7 3;L 0 12 7 12;L 3 3 3 12;D 2 2 2 11;Agb 8 4 7 7 -60 280;Pgf 6 9 10 13 11 8",        // Re Net All
    "L 1 0 1 15;Rp 3 2 11 4;Rp 3 9 7 4",                                                         // align left
    "EaF 0 0 9 9;Lb 9 9 13 13",                                                                  // Find
    "E 0 1 5 5;R 0 9 5 5;Lab 7 7 9 7;Paf 9 5 11 7 9 9;RaF 12 2 3 11",                            // artwork to symbol
    "Ryf 1 2 4 3;Ryf 1 6 4 3;Ryf 1 10 4 3;Ryf 10 2 4 3;Ryf 10 6 4 3;Ryf 10 10 4 3;Rl 6 1 3 13",  // Footprint
    "Ta 0 0 11 8 R1;Lyb 8 14 14 8;Lb 6 15 7 14",                                                 // Manual RefDes
    "PgF 0 13 4 10 15 10 11 13;PyF 0 9 4 6 15 6 11 9;PaF 0 5 4 2 15 2 11 5",                     // Show All Layers
    "T 0 0 15 7 R1;Tg 0 8 15 7 R2",                                                              // Automatic RefDes
};

// Strip 2, positions 0 to 39. Related pictures need not be neighbours: Line Width is at 26 and
// Wire Line Width at 33, Snap Parts to Grid at 15 and Snap Art To Grid at 32. The trailing
// comments are the quickest way to tell entries apart, so keep them with their strings when
// editing.
constexpr const char* kOptions[] = {
    "Rrf 1 1 5 5;Rgf 9 1 5 5;Raf 1 9 5 5;Ryf 9 9 5 5", // Drawing Item Colors
    "L 0 4 0 0 4 0;L 11 0 15 0 15 4;L 0 11 0 15 4 15;L 11 15 15 15 15 11;Pp 4 3 9 3 11 5 11 12 4 12", // Fit to Page
    korvalen::glyphs::kZoomIn,
    korvalen::glyphs::kZoomOut,
    "Rp 0 0 10 10;Rp 2 2 10 10;RaF 4 4 10 10;Ta 5 5 9 9 C",                                       // Configurations
    KG_SMALL_PAGE "Pp 6 4 11 4 14 7 14 15 6 15;L 11 4 11 7 14 7;Ta 7 8 7 7 2",                    // Pages
    KE_LAYER_LOW KE_LAYER_MID "PaF 0 5 4 2 15 2 11 5",                                            // Layers
    "Rp 4 0 11 11;La 1 0 1 11;La 0 0 2 0;La 0 11 2 11;La 4 14 15 14;La 4 13 4 15;La 15 13 15 15", // page size
    "Rp 0 0 15 15;R 2 2 11 11;RaF 7 9 6 4", // Border and Title Block
    kFont,
    "L 0 2 15 2;L 0 5 10 5;L 0 8 15 8;L 0 11 10 11;La 0 14 15 14",                               // Text Justification
    "Erf 0 0 9 9;Egf 6 0 9 9;Eaf 3 6 9 9",                                                       // Global Colors
    "Ds 1 1 5 1 9 1 13 1 1 5 5 5 9 5 13 5;La 1 12 5 12;La 1 10 1 14;La 5 10 5 14",               // Grid Size
    "RyF 0 0 15 3;RyF 0 0 3 15;L 6 0 6 2;L 9 0 9 1;L 12 0 12 2;L 0 6 2 6;L 0 9 1 9;L 0 12 2 12", // Show Rulers
    "Ds 1 1 5 1 9 1 13 1 1 5 5 5 9 5 13 5 1 9 5 9 9 9 13 9 1 13 5 13 9 13 13 13",                // Show Grid
    KE_DOTS_CORNERS "La 1 7 3 7 4 4 6 10 8 4 10 10 11 7 13 7",                                   // Snap Parts to Grid
    "R 0 0 15 15;Lab 7 0 7 15;Lab 0 7 15 7",                                                     // page breaks
    "Ta 0 0 8 9 V;Lgb 15 13 15 9 13 7 10 7;Pgf 8 7 11 4 11 10",                                  // Refresh OP Values
    kSavePreferences,
    kRestoreDefaults,
    "RaF 6 2 9 11;L 0 9 6 9;T 0 1 5 6 1",                                                       // Pin Numbers
    "L 0 3 2 3 3 0 5 6 7 0 9 6 10 3 15 3;Ta 0 8 15 7 10k",                                      // Part Labels
    "L 0 12 15 12;D 7 11;Ta 0 0 15 8 12",                                                       // Node Numbers
    "Lab 0 7 1 4 2 2 4 1 6 3 7 6 8 9 9 12 11 14 13 13 14 10 15 7",                              // Waveforms
    "Ta 0 1 15 13 V",                                                                           // OP Voltages
    "PyF 0 14 5 4 10 14;EaF 7 1 8 8",                                                           // Artwork
    "L 0 2 15 2;Lb 0 6 15 6;Rf 0 10 15 3",                                                      // Line Width
    "L 2 7 13 7;Pf 0 7 4 4 4 10;Pf 15 7 11 4 11 10",                                            // Arrow Heads
    "Rp 0 1 15 13;La 1 8 7 2;La 1 13 12 2;La 6 13 14 5",                                        // Fill Type
    "RaF 0 0 5 5;RaF 10 10 5 5;L 5 2 8 2 8 12 10 12",                                           // Rubberbanding
    "RaF 0 0 5 5;RaF 10 10 5 5;L 5 2 8 2;L 8 12 10 12;Lrb 11 1 15 5;Lrb 15 1 11 5",             // No Rubberbanding
    KG_SMALL_PAGE "RlF 8 7 6 8;L 7 6 15 6;L 10 5 12 5;L 10 9 10 13;L 12 9 12 13",               // Auto-Delete Files
    KE_DOTS_CORNERS "EaF 4 4 7 7",                                                              // Snap Art To Grid
    "La 0 2 15 2;Lab 0 7 15 7;Raf 0 11 15 3",                                                   // Wire Line Width
    "La 0 4 2 1 4 0 6 1 8 4 10 7 12 8 14 7 15 5;Lg 0 14 3 14 3 10 7 10 7 14 11 14 11 10 15 10", // mixed signal
    "Ta 0 1 7 13 I;Tr 8 1 7 13 P",                        // OP Currents and Powers
    "Tg 0 1 15 13 I",                                     // OP Currents
    "Tr 0 1 15 13 P",                                     // OP Powers
    "T 0 0 15 7 DSP;Lab 0 11 12 11;Paf 11 8 15 11 11 14", // stream DSP values
    "T 0 0 15 7 DSP;RyF 0 9 15 6;L 2 12 10 12",           // DSP label prefs
};

// Strip 3, positions 0 to 19. Net List Edit closes its own literal with a semicolon because
// KG_PENCIL is joined after it. The Tolerance Setup string holds a character outside ASCII, so its
// bytes depend on the source and execution character sets the compiler uses; keep the file's
// encoding when saving it.
constexpr const char* kActions[] = {
    KG_WINDOW "La 2 9 4 6 6 5 8 7 9 10 11 12 13 11",                              // Simulation Setup
    "Pgf 1 2 8 7 1 12;Rf 10 2 2 10;Rf 13 2 2 10",                                 // Simulation Control
    KG_PAGE "L 4 5 10 5;L 4 8 10 8;L 4 11 8 11",                                  // Text Edit
    "Pgf 3 1 13 8 3 15",                                                          // Simulate
    KE_CHART_WAVE,                                                                // Waveform Viewer
    KG_SMALL_PAGE "Ta 1 2 7 7 N;" KG_PENCIL,                                      // Net List Edit
    "T 0 0 15 8 AC;La 0 12 2 10 4 10 6 12 8 14 10 14 12 12 14 10 15 10",          // AC
    "T 0 0 15 8 DC;La 0 11 15 11;La 0 14 4 14;La 6 14 9 14;La 11 14 15 14",       // DC
    "T 0 0 15 8 TR;La 0 14 4 14 4 10 15 10",                                      // Tran
    "T 0 0 15 8 OP;L 0 12 15 12;D 7 11",                                          // OP
    KE_PROBE "Ta 0 0 9 7 VI",                                                     // Voltage/Current
    KE_PROBE "Tr 0 0 7 7 P",                                                      // Power
    "T 0 0 15 8 NS;La 0 12 2 10 3 14 5 11 6 13 8 9 9 14 11 11 12 13 14 10 15 12", // noise
    "T 0 0 9 9 >_;Lgb 4 12 13 12;Pgf 12 9 15 12 12 15",                           // Send Selected Script
    KG_WINDOW "Lgb 3 9 6 12 12 5",                                                // Standard Setup
    "L 0 14 15 14;Lab 0 13 3 12 5 8 7 3 8 3 10 8 12 12 15 13",                    // Monte Setup
    "Ep 1 1 13 13;E 4 4 7 7;Rrf 7 7 1 1",                                         // Optimizer Setup
    "La 0 12 15 2;Lg 0 13 15 6;Lr 0 14 15 10",                                    // Sweep Setup
    "T 0 1 15 13 p=",                                                             // Parameters Setup
    "Ta 0 0 15 15 ±",                                                             // Tolerance Setup
};

// Strip 4, positions 0 to 4: three pictures defined elsewhere, then two drawn here.
constexpr const char* kWindow[] = {
    kTileHorizontal,
    kTileVertical,
    kCascade,
    "Rp 0 11 6 4;Raf 0 11 6 1;Rp 8 11 7 4;Raf 8 11 7 1;Ll 0 0 15 0", // arrange icons
    KG_WINDOW "L 1 10 3 10 4 7 6 13 8 7 10 13 11 10 14 10",          // Parts Bin Window
};

// Strip 5. The full name is needed for the first entry: inside this initializer a bare kHelp
// already means the array being declared, not the shared picture.
constexpr const char* kHelp[] = {korvalen::glyphs::kHelp, kContextHelp};

// Stops the build when a strip and its declared count differ, for example after a lost comma or an
// added picture without a new count. It compares lengths alone, so two swapped pictures pass
// unnoticed.
static_assert(std::size(kFile) == kEditorStripCounts[0] && std::size(kEdit) == kEditorStripCounts[1] &&
              std::size(kOptions) == kEditorStripCounts[2] && std::size(kActions) == kEditorStripCounts[3] &&
              std::size(kWindow) == kEditorStripCounts[4] && std::size(kHelp) == kEditorStripCounts[5]);

// The order has to match kEditorStripCounts, because strip and count are paired by index: kOptions
// is strip 2 here and is checked against count 2 above.
constexpr korvalen::GlyphStrip kEditorStrips[] = {kFile, kEdit, kOptions, kActions, kWindow, kHelp};

// Pairs some pictures with icons of the Qt style. The two numbers are strip and position: {3, 3}
// is kActions[3], Simulate, and {1, 5} is kEdit[5], kClear. Pictures without an entry, such as
// kPrint at {0, 3}, have no style icon. Moving a picture means changing its numbers here as well;
// the length check does not notice a stale pair.
constexpr korvalen::StandardGlyph kEditorStandard[] = {
    {0, 0, QStyle::SP_FileIcon},          {0, 1, QStyle::SP_DialogOpenButton},   {0, 2, QStyle::SP_DialogSaveButton},
    {0, 4, QStyle::SP_DialogCloseButton}, {1, 0, QStyle::SP_ArrowBack},          {1, 1, QStyle::SP_ArrowForward},
    {1, 5, QStyle::SP_TrashIcon},         {2, 1, QStyle::SP_TitleBarMaxButton},  {3, 3, QStyle::SP_MediaPlay},
    {5, 0, QStyle::SP_DialogHelpButton},  {5, 1, QStyle::SP_MessageBoxQuestion},
};

// The thirteen tools of the palette, from Normal at 0 to Polygon at 12. KE_PROBE keeps its closing
// semicolon here although nothing follows it.
constexpr const char* kPaletteTools[] = {
    "Pp 3 0 3 13 6 10 9 15 11 14 8 9 12 9",                                   // Normal
    "Lab 1 12 6 12 6 3 14 3;D 0 11 13 2",                                     // Wire
    "T 0 0 15 15 T",                                                          // Text
    "Ep 0 0 9 9;Lb 9 9 13 13;Ra 3 3 3 3",                                     // Zoom
    KE_PROBE,                                                                 // Probe
    "L 0 8 2 8 3 5 5 11 7 5 9 11 10 8 15 8;Lab 2 14 13 3;Paf 10 1 14 1 14 5", // Alter
    "Lb 1 14 14 1",                                                           // Line
    "La 0 14 1 9 3 5 6 3 8 5 9 8 11 11 14 12 15 10;L 0 14 4 14;L 15 10 15 6", // Bezier Curve
    "L 0 13 4 3 9 10 15 1;Ds 3 2 8 9",                                        // Polyline
    "RaF 1 3 13 9",                                                           // Rectangle
    "PaF 3 3 12 3 14 5 14 10 12 12 3 12 1 10 1 5",                            // Rounded Rectangle
    "EaF 0 3 15 9",                                                           // Ellipse
    "PaF 1 12 3 3 9 1 14 7 10 14",                                            // Polygon
};
// Ties the array to the count that kPaletteCounts passes on, so the table cannot announce more
// pictures than there are, or fewer.
static_assert(std::size(kPaletteTools) == kToolPalettePictures);
// A bar with a single row of pictures still needs an array of strips, here with one element, to
// have the same form as the editor's six.
constexpr korvalen::GlyphStrip kPaletteStrips[] = {kPaletteTools};
constexpr int kPaletteCounts[] = {kToolPalettePictures};

// Both pictures start from the same lower layer and differ in what is added: a second layer, or
// the shape for View Layer.
constexpr const char* kLayerPictures[] = {
    KE_LAYER_LOW "PaF 0 8 4 5 15 5 11 8",   // layers
    KE_LAYER_LOW "Ep 1 0 13 7;Eaf 5 1 5 5", // View Layer
};
// The same length check as for the palette: adding a picture needs kLayerBarPictures raised with
// it.
static_assert(std::size(kLayerPictures) == kLayerBarPictures);
constexpr korvalen::GlyphStrip kLayerStrips[] = {kLayerPictures};
// One count for the one strip in kLayerStrips; a second strip would need a second count at the
// same index.
constexpr int kLayerCounts[] = {kLayerBarPictures};

} // namespace

// The three table functions read nothing but constants, so they can be called at any time and give
// the same table each time.
korvalen::GlyphTable EditorGlyphTable()
{
    // The arrays have static storage, so they remain valid after the return even where a table
    // merely refers to them.
    return {kEditorStripCounts, kEditorStandard, kEditorStrips};
}

korvalen::GlyphTable ToolPaletteGlyphTable()
{
    // The empty middle member means that no palette picture is paired with a style icon; the
    // strings are the sole source for this bar.
    return {kPaletteCounts, {}, kPaletteStrips};
}

korvalen::GlyphTable LayerBarGlyphTable()
{
    // As with the palette, no style icons are listed. To pair one, add a list like
    // kEditorStandard, with strip 0 and the picture's position.
    return {kLayerCounts, {}, kLayerStrips};
}

} // namespace schematic
