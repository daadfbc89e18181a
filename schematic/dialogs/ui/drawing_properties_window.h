// CDrawingPropertiesDlg: "Drawing Properties", the read-only facts of a
// drawing's file (drawing_properties.h). Fields carry their ids as object
// names; the icon 1620 holds the id of the icon it shows (254, or 255 for a
// read-only file) in its property "iconId".
#pragma once

#include "schematic/dialogs/drawing_properties.h"

#include <QDialog>

namespace schematic {

class CDrawingPropertiesDlg : public QDialog {
public:
    CDrawingPropertiesDlg(const CDravDrawing& drawing, QWidget* parent = nullptr);
    // The same for given texts (the file facts read elsewhere).
    CDrawingPropertiesDlg(const DrawingPropertiesText& text, QWidget* parent = nullptr);
    int DoModal();
};

} // namespace schematic
