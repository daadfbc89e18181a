/*
 * Moves SPICE numbers between edit controls and doubles: the reader and the writer work on one
 * control, and the dialog exchange uses both, reading on save and rewriting the control
 * afterwards.
 */
#include "browser/parts/spice_value_controls.h"

#include "common/spice_number.h"
#include "platform/data_exchange.h"
#include "platform/message_service.h"

#include <limits>
#include <string>

namespace {

constexpr const char* kInvalidSpiceValue = "Invalid Spice Value";

} // namespace

int GetWindowSpiceValue(const QWidget* window, double& value)
{
    if (!window)
        return 0;
    return ReadSpiceValueText(platform::controlText(window), value);
}

void SetWindowSpiceValue(QWidget* window, double value)
{
    if (value == std::numeric_limits<double>::infinity())
        return;
    std::string text;
    FormatSpiceValue(kBrowserExtraDecimals, text, value);
    platform::setControlText(window, text);
}

void DDX_SpiceValue(platform::DataExchange& dx, int controlId, double& value)
{
    QWidget* control = dx.prepareEditControl(controlId);
    if (!control)
        return;
    if (dx.saveAndValidate()) {
        // The parser gets value by reference, so the old number is kept apart to restore it after
        // an invalid entry.
        const double old = value;
        if (!GetWindowSpiceValue(control, value)) {
            value = old;
            platform::messages().show(kInvalidSpiceValue, dx.caption(), platform::mb::Ok);
            SetWindowSpiceValue(control, old);
            dx.fail();
        }
    }
    // On saving, this rewrites the accepted entry in standard form.
    SetWindowSpiceValue(control, value);
}
