// Where each kind of property sheet was left, so that it reopens there while
// the program runs. The browser application object keeps one record per kind
// of sheet; a sheet borrows its kind's record.
#pragma once

namespace browser {

struct SheetPlacement {
    // 0 while no sheet of this kind has closed: the next one opens at its
    // default position.
    int length = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
};

struct SheetPlacements {
    // Every part property sheet shares one record.
    SheetPlacement partSheet;
    SheetPlacement generatorSheet;
    SheetPlacement simulationControl;
};

} // namespace browser
