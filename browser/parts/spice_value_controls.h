// SPICE values in the edit controls of the browser's dialogs: the windows
// side of spice_number.h, which reads and writes the texts.
#pragma once

class QWidget;

namespace platform {
class DataExchange;
}

// Reads a control's text as ReadSpiceValueText does; 0 without a control.
int GetWindowSpiceValue(const QWidget* window, double& value);

// Shows value in a control in the browser form; positive infinity leaves the
// text as it is.
void SetWindowSpiceValue(QWidget* window, double value);

// Exchanges a value with an edit control holding a SPICE number. An invalid
// entry shows "Invalid Spice Value", restores the old value in the control and
// fails the exchange; otherwise the control shows the value in standard form.
void DDX_SpiceValue(platform::DataExchange& dx, int controlId, double& value);
