// The name checks that the editor's dialogs run when their fields are read
// back (OK, or a field losing the focus). Each does nothing while a dialog
// fills its fields; when reading back, a failing check beeps, shows its
// message and marks the exchange failed, so that the dialog stays open with
// the field focused. The tests themselves are the node-name rules of
// schematic/model/name_rules.h.
#pragma once

#include <string>
#include <string_view>

namespace schematic {

// One reading of a dialog's fields: saving is false while the dialog fills
// its fields (the checks then pass), true while it reads them back.
struct DataExchange {
    bool saving = true;
    bool failed = false;
};

// The caption of the editor's own message boxes.
inline constexpr const char* kEditorCaption = "Dravmont";
inline constexpr const char* kEditorErrorCaption = "Dravmont Error";

bool DDV_NameNotEmpty(DataExchange& dx, std::string_view name);
// forbidden: the characters refused; label names the field in the message
// ("The subdrawing name"), empty for the plain wording.
bool DDV_NameChars(DataExchange& dx, std::string_view name, std::string_view forbidden, std::string_view label = {});
bool DDV_NameDigits(DataExchange& dx, std::string_view name);
// A number in minimum..maximum; the refusal is a warning box captioned
// "Error", without a beep.
bool DDV_UIntRange(DataExchange& dx, long long value, long long minimum, long long maximum, std::string_view label);
// The length check of a text field: "Please enter no more than n characters.".
bool DDV_MaxChars(DataExchange& dx, std::string_view text, std::size_t most);

// A refusal of a dialog's rule: a beep of the icon's kind, then the box.
void RefuseWithBeep(const std::string& text, const std::string& caption, unsigned style);

} // namespace schematic
