/*
 * Holds the process-wide user interface pointer and substitutes a do-nothing default while none is
 * set.
 */
#include "browser/netlist/browser_ui.h"

namespace browser {

namespace {
BrowserUi*& UiSlot()
{
    static BrowserUi* ui = nullptr;
    return ui;
}
} // namespace

void SetBrowserUi(BrowserUi* ui) { UiSlot() = ui; }

BrowserUi& GetBrowserUi()
{
    static BrowserUi fallback;
    return UiSlot() ? *UiSlot() : fallback;
}

} // namespace browser
