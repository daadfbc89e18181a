// The choices the Export dialog remembers while the library is loaded, one
// per mode (each opens on its own), both 0 at the start.
#pragma once

namespace browser {

struct ExportChoices {
    int file = 0;
    int dsp = 0;
};

} // namespace browser
