// The schematic editor's main tool bar on a main window: made, given its
// pictures, texts and the Help folder's bitmap buttons, restored from the
// profile, and customized through the shared Customize dialog.
#pragma once

#include "common/dialogs/ui/custom_tool_bar.h"
#include "schematic/shell/editor_tool_bar.h"

#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>

#include <string>
#include <vector>

namespace schematic {

struct EditorToolBar {
    QToolBar* host = nullptr;                        // the dockable tool bar holding the bar
    korvalen::CCustomToolBar* bar = nullptr;         // control id 2003
    std::vector<korvalen::CustomizeCategory> groups; // what the Customize dialog offers
};

// Makes the bar at the top of the frame (it docks on every side and follows
// the dock's orientation), hands it the bitmap buttons and loads its layout
// from the profile over the defaults. The frame then connects the bar's
// command, prompt, state and notification handlers.
EditorToolBar CreateEditorToolBar(QMainWindow& frame, const std::string& profile, const BitmapButtonList& bitmaps,
                                  const std::string& installRoot);

// After the Help folder changed: the bar takes the new bitmap buttons and
// its layout again (list boxes made anew when reset), and the groups are
// rebuilt.
void RegisterBitmapButtons(EditorToolBar& toolBar, const BitmapButtonList& bitmaps, const std::string& installRoot,
                           bool reset);

// The "Customize" dialog on the bar with the six groups, until closed.
void RunEditorCustomizeDialog(EditorToolBar& toolBar, QWidget* parent);

// The picture of a strip's image (strips 0 to 5) at the given size.
QPixmap EditorStripGlyph(const QWidget& widget, int strip, int image, QSize size);

} // namespace schematic
