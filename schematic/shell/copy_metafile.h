// The choices of the Copy Metafile dialog and what they make of a picture
// copy: the drawing's picture goes to the clipboard as a vector picture
// (SVG, for the enhanced-metafile choice) and a bitmap (PNG, for the
// older-format choice), or into a picture file on disk, with or without a
// margin around the objects.
#pragma once

namespace schematic {

struct CopyMetafileOptions {
    bool oldFormat = true; // "Windows 3.x Compatible Metafile": PNG on the clipboard
    bool enhanced = true;  // "WindowsNT/Windows95 Enhanced Metafile": SVG on the clipboard
    int destination = 0;   // 0 the clipboard, 1 a disk file
    bool margin = true;    // a margin around the objects (disk file only)
};

// Which controls the dialog enables for a destination: the two formats for
// the clipboard, the margin for a disk file.
struct CopyMetafileControls {
    bool formatsEnabled;
    bool marginEnabled;
};
CopyMetafileControls ControlsForDestination(int destination);

// The clipboard formats the options ask for; none chosen gives the vector
// picture alone, so that a copy always puts something on the clipboard.
struct PictureFormats {
    bool svg;
    bool png;
};
PictureFormats ClipboardFormatsFor(const CopyMetafileOptions& options);

} // namespace schematic
