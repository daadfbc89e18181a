#include "viewer/shell/ui/tool_glyphs.h"

#include "common/dialogs/ui/common_glyphs.h"

#include <iterator>

namespace viewershell {
namespace {

using namespace korvalen::glyphs;

// Parts of the viewer's pictures: a script page (a prompt on a page), a
// waveform on axes, the two cursors (vertical lines with a cross mark) and
// the link, break and tile marks of the scaling commands.
#define KV_SCRIPT_PAGE "Pp 0 0 6 0 9 3 9 11 0 11;L 6 0 6 3 9 3;La 2 4 4 6 2 8;L 5 8 7 8;"
#define KV_WAVE "L 1 0 1 14 15 14;La 2 10 4 5 6 3 8 5 10 10 12 12 14 9;"
#define KV_CURSOR_0 "Lr 4 0 4 15;Lr 2 5 6 5;"
#define KV_CURSOR_1 "Lg 11 0 11 15;Lg 9 9 13 9;"
#define KV_TRACE_LIGHT "Ll 0 10 3 4 6 12 9 5 12 11 15 6;"
#define KV_LINK "Eab 0 1 8 5;Eab 7 1 8 5;"
#define KV_UNLINK "Eab 0 1 6 5;Eab 9 1 6 5;Lr 7 0 8 7;"
#define KV_TILE "Rp 0 0 15 3;La 2 2 6 1 9 2 13 1;Rp 0 4 15 3;La 2 6 6 5 9 6 13 5;"

constexpr const char* kFile[] = {
    kNew,
    kOpen,
    kClose,
    kSave,
    kSaveAs,
    "RaF 0 0 8 8;Rf 2 0 4 2;Pp 6 4 12 4 15 7 15 15 6 15;La 8 8 10 10 8 12;L 11 12 13 12", // Save As Script
    KG_PAGE "D 4 4 4 7 4 10;La 7 5 11 5;La 7 8 11 8;La 7 11 11 11",                       // File Properties
    "Lab 0 5 3 1 6 4 9 0 12 3 15 1;D 1 8 1 12;L 4 9 14 9;L 4 13 14 13",                   // Trace Properties
    KV_SCRIPT_PAGE "PyF 7 8 10 8 11 9 15 9 15 15 7 15",                                   // Load Script
    KV_SCRIPT_PAGE "RaF 7 7 8 8;Rf 9 7 4 2;Rp 9 12 4 3",                                  // Save Script
    kPrintPreview,
    kPageSetup,
    kPrint,
};

constexpr const char* kEdit[] = {
    kUndo,
    kRedo,
    kCut,
    kCopy,
    kPaste,
    kClear,
    "Ep 0 3 15 9;Eaf 5 5 5 5;Rwf 6 6 1 1",                                  // Show All
    "Ta 0 3 10 9 ab;L 12 2 12 13;L 11 2 13 2;L 11 13 13 13",                // Rename Plot
    "L 1 0 1 14 15 14;Ta 4 2 7 9 x;L 12 2 12 11;L 11 2 13 2;L 11 11 13 11", // Rename Axes
    "RyF 0 1 13 10;T 2 2 9 8 A;L 3 11 1 15",                                // Text Label
};

constexpr const char* kOptions[] = {
    "R 0 0 15 15;Ll 5 1 5 14;Ll 10 1 10 14;Ll 1 5 14 5;Ll 1 10 14 10",                  // Grid
    "Lrb 0 3 5 1 10 4 15 2;Lgb 0 8 5 6 10 9 15 7;Lab 0 13 5 11 10 14 15 12",            // Trace Colors
    "Lrb 0 3 4 3;Lgb 0 10 4 10;T 6 0 9 14 A",                                           // Legend Font
    "RyF 0 0 12 11;T 1 1 10 9 A;L 2 12 0 15",                                           // Label Font
    "T 0 0 7 15 A;Tr 8 4 7 11 a",                                                       // Rich Text Labels
    "Lr 4 0 4 10;Lr 2 4 6 4;Lg 11 0 11 10;Lg 9 6 13 6;Rp 0 12 15 3",                    // Cursor Control
    "Rp 0 0 7 15;Raf 0 0 7 1;Rp 8 0 7 15;Raf 8 0 7 1;La 2 5 4 7 2 9;La 10 5 12 7 10 9", // Script Windows
    kSavePreferences,
    "PyF 0 0 5 0 6 2 14 2 14 8 0 8;La 0 12 15 12;La 5 11 4 13;La 10 11 9 13", // Show Pathnames
    KV_CURSOR_0 KV_CURSOR_1 "Lab 15 13 7 13;Paf 9 10 6 13 9 15",              // Reset Cursors
    KV_CURSOR_0 KV_CURSOR_1,                                                  // Default Cursors
    "Ly 4 0 4 15;Ly 2 5 6 5;La 11 0 11 15;La 9 9 13 9",                       // Non-Default Cursors
    "L 1 0 1 14 15 14;L 5 12 5 14;L 9 12 9 14;L 13 12 13 14;L 1 2 3 2;L 1 6 3 6;L 1 10 3 10;Lab 2 13 14 1", // Linear
    "L 1 0 1 14 15 14;L 5 12 5 14;L 9 12 9 14;L 13 12 13 14;L 1 2 3 2;L 1 3 3 3;L 1 5 3 5;L 1 10 3 10;Lab 2 13 6 5 14 "
    "1", // Linear-Log
    "L 1 0 1 14 15 14;L 5 12 5 14;L 11 12 11 14;L 13 12 13 14;L 14 12 14 14;L 1 2 3 2;L 1 6 3 6;L 1 10 3 10;Lab 2 13 "
    "10 9 14 1", // Log-Linear
    "L 1 0 1 14 15 14;L 5 12 5 14;L 11 12 11 14;L 13 12 13 14;L 14 12 14 14;L 1 2 3 2;L 1 3 3 3;L 1 5 3 5;L 1 10 3 "
    "10;Lab 2 13 14 1 ;Ds 8 6",                                               // Log-Log
    "Ep 0 0 15 15;La 0 7 15 7;Ea 5 2 10 11;Ea 10 5 5 5",                      // Smith
    "E 0 0 15 15;E 4 4 7 7;Ll 7 0 7 15;Ll 0 7 15 7",                          // polar
    "Rp 0 0 15 10;Lr 2 3 5 3;La 2 6 5 6;L 7 3 12 3;L 7 6 12 6;Lrb 1 14 14 1", // Hide Trace ID Legend
};

constexpr const char* kActions[] = {
    "L 0 4 2 4 3 1 5 7 7 1 9 7 10 4 12 4 12 9;L 8 9 15 9;L 10 11 14 11;L 11 13 13 13", // Schematic
    "RaF 0 2 15 11;Pwf 5 4 11 7 5 10",                                                 // Marriks
    KG_SMALL_PAGE "L 2 4 7 4;L 2 6 7 6;L 2 8 5 8;" KG_PENCIL,                          // Edit Text
    "Pgf 3 1 13 8 3 15",                                                               // Run Simulation
    KV_WAVE "Lgb 12 0 12 5;Pgf 9 4 12 7 15 4",                                         // Update
    KV_SCRIPT_PAGE "Pgf 9 6 15 10 9 14",                                               // Do Script
    "Rrf 2 2 11 11",                                                                   // Abort Script
    "Lab 0 5 3 5 3 1 8 1 8 5 12 5 12 1 15 1;Lg 0 13 5 13 5 9 10 9 10 13 15 13",        // Digital Viewer
};

constexpr const char* kScaling[] = {
    "L 7 0 7 5;L 7 10 7 15;L 0 7 5 7;L 10 7 15 7;Rrf 7 7 1 1",     // Normal cursor
    "Ra 0 0 10 8;Ep 5 5 7 7;Lb 11 11 14 14",                       // Zoom cursor
    "L 1 0 1 15;Lrb 0 8 15 8;La 2 4 5 2 8 8 11 13 14 10",          // Highlight Zero
    "L 1 0 1 5 15 5;L 1 8 1 13 15 13;Lab 4 5 4 13;Lab 11 5 11 13", // Link X Axes
    "Lab 7 2 7 13;Paf 4 3 7 0 10 3;Paf 4 12 7 15 10 12;Lab 2 7 13 7;Paf 3 4 0 7 3 10;Paf 12 4 15 7 12 10", // Scaling
    "R 4 4 7 7;La 3 3 0 0;La 12 3 15 0;La 3 12 0 15;La 12 12 15 15",                                       // autoscale
    // The default bar shows 6, 8 and 10 for the y-only commands and the
    // catalogue for the x-and-y ones: they are the plain pictures, and 7, 9
    // and 11 add the "y".
    "Eab 0 4 9 7;Eab 6 4 9 7",              // Link All
    KV_LINK "T 0 8 15 7 y",                 // Link All Y
    "Eab 0 4 6 7;Eab 9 4 6 7;Lrb 6 1 9 14", // Unlink All
    KV_UNLINK "T 0 8 15 7 y",               // Unlink All Y
    "Rp 0 0 15 3;La 2 2 6 1 9 2 13 1;Rp 0 6 15 3;La 2 8 6 7 9 8 13 7;Rp 0 12 15 3;La 2 14 6 13 9 14 13 13", // Tile All
    KV_TILE "T 0 8 15 7 y",   // Tile All Y
    KV_LINK "Tg 0 8 15 7 xy", // selected traces
    KV_LINK "Tg 0 8 15 7 y",
    KV_UNLINK "Tg 0 8 15 7 xy",
    KV_UNLINK "Tg 0 8 15 7 y",
    KV_TILE "Tg 0 8 15 7 xy",
    KV_TILE "Tg 0 8 15 7 y",
};

constexpr const char* kWindow[] = {
    kTileHorizontal,
    kTileVertical,
    kCascade,
    KV_WAVE "Lgb 12 0 12 6;Lgb 9 3 15 3",                                 // Add Waveform
    KG_WINDOW "Lr 5 4 5 13;Lr 3 7 7 7;Lg 10 4 10 13;Lg 8 10 12 10",       // Cursor Control
    KG_WINDOW "Lab 7 4 7 13;Lab 3 9 12 9",                                // Scaling
    KG_WINDOW "L 2 6 5 9 2 12;L 6 12 10 12",                              // Commands
    KG_WINDOW "L 2 6 12 6;L 2 9 12 9;L 2 12 8 12",                        // Output Record
    "Rp 0 0 10 9;Raf 0 0 10 1;Rp 5 6 10 9;Raf 5 6 10 1;La 7 9 9 11 7 13", // Script Windows
    "Rp 0 3 15 8;Raf 2 5 3 4;Rgf 6 5 3 4;Ryf 10 5 3 4",                   // tool bar
    "Rp 0 1 15 13;Raf 0 1 15 2;Rlf 0 12 15 2",                            // status bar
    "Rp 0 0 15 6;Raf 2 2 2 2;Rgf 6 2 2 2;" KG_PENCIL,                     // customize
    "T 0 2 15 11 .01",                                                    // digits
    KG_WINDOW "Lgb 7 6 7 12;Lgb 4 9 10 9",                                // new window
    KG_WINDOW "Lg 1 12 4 12 4 6 8 6 8 12 11 12 11 6 14 6",                // Digital-Data Viewer
};

constexpr const char* kCalculator[] = {
    KV_TRACE_LIGHT "Lrb 0 8 15 8",                                                    // Average
    "Ll 0 12 3 6 6 10 9 2 12 8 15 5;Lrb 0 1 15 1",                                    // Maximum
    "Ll 0 3 3 9 6 5 9 13 12 7 15 10;Lrb 0 14 15 14",                                  // Minimum
    KV_TRACE_LIGHT "La 13 1 13 14;Paf 11 3 13 0 15 3;Paf 11 12 13 15 15 12",          // Peak to Peak
    "T 0 0 15 15 rms",                                                                // RMS
    "Ta 0 0 15 15 σ",                                                                 // Std. Deviation
    KV_CURSOR_0 "RyF 7 1 8 7;L 8 8 7 10",                                             // Cursor 0 Comment
    KV_CURSOR_1 "RyF 0 1 8 7;L 7 8 8 10",                                             // Cursor 1 Comment
    "Lr 2 0 2 15;Lg 13 0 13 15;La 3 10 12 10;Paf 5 8 3 10 5 12;Paf 10 8 12 10 10 12", // Delta X
    "Lr 0 2 15 2;Lg 0 13 15 13;La 10 3 10 12;Paf 8 5 10 3 12 5;Paf 8 10 10 12 12 10", // Delta Y
    "La 0 12 3 8 6 11 9 7 12 10 15 8;RyF 2 0 10 6;L 4 7 3 9",                         // Trace Comment
    "Lab 0 13 3 8 6 11 9 6 12 9 15 5;E 0 0 6 4;E 5 0 6 4",                            // Link Master Trace
    KV_CURSOR_0 "RyF 7 2 8 8;T 8 2 7 8 A",                                            // Auto Label, Cursor 0
    KV_CURSOR_1 "RyF 0 2 8 8;T 1 2 7 8 A",                                            // Auto Label, Cursor 1
};

constexpr const char* kHelp[] = {korvalen::glyphs::kHelp, kContextHelp};

static_assert(std::size(kFile) == kStripImageCounts[0] && std::size(kEdit) == kStripImageCounts[1] &&
              std::size(kOptions) == kStripImageCounts[2] && std::size(kActions) == kStripImageCounts[3] &&
              std::size(kScaling) == kStripImageCounts[4] && std::size(kWindow) == kStripImageCounts[5] &&
              std::size(kCalculator) == kStripImageCounts[6] && std::size(kHelp) == kStripImageCounts[7]);

constexpr korvalen::GlyphStrip kStrips[] = {kFile, kEdit, kOptions, kActions, kScaling, kWindow, kCalculator, kHelp};

constexpr korvalen::StandardGlyph kStandard[] = {
    {0, 0, QStyle::SP_FileIcon},
    {0, 1, QStyle::SP_DialogOpenButton},
    {0, 2, QStyle::SP_DialogCloseButton},
    {0, 3, QStyle::SP_DialogSaveButton},
    {0, 10, QStyle::SP_FileDialogContentsView},
    {3, 3, QStyle::SP_MediaPlay},
    {3, 5, QStyle::SP_CommandLink},
    {3, 6, QStyle::SP_MediaStop},
    {5, 2, QStyle::SP_TitleBarNormalButton},
    {7, 0, QStyle::SP_DialogHelpButton},
    {7, 1, QStyle::SP_MessageBoxQuestion},
};

} // namespace

korvalen::GlyphTable ViewerGlyphTable()
{
    return {kStripImageCounts, kStandard, kStrips};
}

QPixmap StripGlyph(const QWidget& widget, int strip, int image)
{
    return StripGlyph(widget, strip, image, {kGlyphWidth, kGlyphHeight});
}

QPixmap StripGlyph(const QWidget& widget, int strip, int image, QSize size)
{
    return korvalen::StripGlyph(widget, ViewerGlyphTable(), strip, image, size);
}

} // namespace viewershell
