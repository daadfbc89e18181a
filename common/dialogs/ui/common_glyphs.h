// Button pictures both programs show for the same kind of command, and the
// parts their own pictures are made of, as descriptions for the glyph
// painter (common/dialogs/ui/glyph_painter.h). The parts are macros so that
// a picture is one string literal made of them.
#pragma once

// A page with a folded corner, the full height and a smaller one at the
// top left.
#define KG_PAGE "Pp 2 0 9 0 13 4 13 15 2 15;L 9 0 9 4 13 4;"
#define KG_SMALL_PAGE "Pp 0 0 6 0 9 3 9 11 0 11;L 6 0 6 3 9 3;"
// A window with its title bar, filling the square.
#define KG_WINDOW "Rp 0 1 15 13;Raf 0 1 15 2;"
// A floppy disk at the top left, 12 units wide.
#define KG_DISK "RaF 0 0 11 11;Rf 3 0 5 3;Rp 2 7 7 4;"
// The x and y axes of a plot.
#define KG_AXES "L 1 0 1 14 15 14;"
// A magnifier, its lens at the top left.
#define KG_LENS "Ep 0 0 9 9;Lb 9 9 13 13;"
// A pencil writing at the bottom left.
#define KG_PENCIL "Lyb 6 13 14 5;Lb 4 15 5 14;"
// A table of three rows: bullets and lines.
#define KG_LIST_LINES "La 5 5 10 5;La 5 8 10 8;La 5 11 10 11;"

namespace korvalen::glyphs {

inline constexpr const char kNew[] = KG_PAGE "Lgb 9 12 15 12;Lgb 12 9 12 15";
inline constexpr const char kOpen[] = "PyF 0 2 5 2 7 4 13 4 13 14 0 14;Pyf 0 14 3 7 15 7 13 14";
inline constexpr const char kSave[] = "RaF 1 1 13 13;Rf 4 1 7 4;Rp 3 9 9 5";
inline constexpr const char kClose[] = KG_SMALL_PAGE "Lrb 9 9 14 14;Lrb 14 9 9 14";
inline constexpr const char kHelp[] = "Eaf 0 0 15 15;Tw 3 1 9 13 ?";
inline constexpr const char kContextHelp[] = "Pp 0 0 0 11 3 8 5 13 7 12 5 7 9 7;Ta 8 3 7 12 ?";
inline constexpr const char kCut[] = "Ea 1 10 4 4;Ea 10 10 4 4;Lb 4 10 11 0;Lb 11 10 4 0";
inline constexpr const char kCopy[] =
    "Pp 0 0 6 0 8 2 8 10 0 10;Pp 6 5 12 5 14 7 14 15 6 15;La 8 9 12 9;La 8 11 12 11;La 8 13 12 13";
inline constexpr const char kPaste[] =
    "Ryf 0 2 10 13;Rf 3 1 4 2;Pp 6 6 11 6 14 9 14 15 6 15;La 8 11 12 11;La 8 13 12 13";
inline constexpr const char kUndo[] = "Lab 13 13 13 7 11 5 5 5;Paf 1 5 5 1 5 9";
inline constexpr const char kRedo[] = "Lab 2 13 2 7 4 5 10 5;Paf 14 5 10 1 10 9";
inline constexpr const char kClear[] = "Lrb 3 3 12 12;Lrb 12 3 3 12";
inline constexpr const char kPrint[] = "Rp 4 0 7 5;RlF 0 5 15 6;Rgf 11 7 1 1;Rp 3 10 9 5;La 5 12 10 12";
inline constexpr const char kPrintPreview[] = KG_SMALL_PAGE "Ep 5 5 6 6;Lab 6 8 10 8;Lb 11 11 14 14";
inline constexpr const char kPageSetup[] = KG_PAGE "Ra 4 6 7 7;La 4 3 8 3";
inline constexpr const char kSaveAs[] = KG_DISK KG_PENCIL;
inline constexpr const char kTileHorizontal[] = "Rp 0 0 15 6;Raf 0 0 15 1;Rp 0 8 15 7;Raf 0 8 15 1";
inline constexpr const char kTileVertical[] = "Rp 0 0 7 15;Raf 0 0 7 1;Rp 8 0 7 15;Raf 8 0 7 1";
inline constexpr const char kCascade[] = "Rp 0 0 10 9;Raf 0 0 10 1;Rp 5 6 10 9;Raf 5 6 10 1";
inline constexpr const char kZoomIn[] = KG_LENS "La 2 4 6 4;La 4 2 4 6";
inline constexpr const char kZoomOut[] = KG_LENS "La 2 4 6 4";
inline constexpr const char kFont[] = "T 0 0 10 12 A;La 9 14 15 14;Ta 8 4 7 10 a";
inline constexpr const char kSavePreferences[] = KG_DISK "Lgb 9 12 11 14 15 9";
inline constexpr const char kRestoreDefaults[] = KG_DISK "Lab 15 14 15 10 13 9 8 9;Paf 6 9 9 6 9 12";

} // namespace korvalen::glyphs
