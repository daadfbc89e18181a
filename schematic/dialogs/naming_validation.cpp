/*
 * Runs the name, range and length checks of a dialog against one shared DataExchange. Each check
 * passes at once while saving is false. Otherwise it shows its refusal, sets failed and returns
 * false. The name checks take their text from the name rules, where an empty message means the
 * name is accepted. Nothing here clears failed, so one refusal stays recorded through later checks
 * that pass.
 */
#include "schematic/dialogs/naming_validation.h"

#include "platform/message_service.h"
#include "schematic/model/name_rules.h"

namespace schematic {

namespace {

// An error refusal of a name check: the beep, the box, the failed exchange.
bool FailName(DataExchange& dx, const std::string& message)
{
    if (message.empty())
        return true;
    RefuseWithBeep(message, kEditorCaption, platform::mb::IconError);
    dx.failed = true;
    return false;
}

} // namespace

void RefuseWithBeep(const std::string& text, const std::string& caption, unsigned style)
{
    // The mask leaves only the icon bits, so button flags in style reach the box but not the beep.
    platform::messages().beep(style & platform::mb::IconMask);
    platform::messages().show(text, caption, style);
}

bool DDV_NameNotEmpty(DataExchange& dx, std::string_view name)
{
    return !dx.saving || FailName(dx, EmptyNameMessage(name));
}

bool DDV_NameChars(DataExchange& dx, std::string_view name, std::string_view forbidden, std::string_view label)
{
    return !dx.saving || FailName(dx, ForbiddenCharMessage(name, forbidden, label));
}

bool DDV_NameDigits(DataExchange& dx, std::string_view name)
{
    return !dx.saving || FailName(dx, LeadingDigitMessage(name));
}

bool DDV_UIntRange(DataExchange& dx, long long value, long long minimum, long long maximum, std::string_view label)
{
    if (!dx.saving)
        return true;
    const std::string message = RangeMessage(value, minimum, maximum, label);
    if (message.empty())
        return true;
    platform::messages().show(message, "Error", platform::mb::IconWarning);
    dx.failed = true;
    return false;
}

bool DDV_MaxChars(DataExchange& dx, std::string_view text, std::size_t most)
{
    // The limit itself is allowed: with most = 8, eight chars pass and nine are refused.
    if (!dx.saving || text.size() <= most)
        return true;
    platform::messages().show("Please enter no more than " + std::to_string(most) + " characters.", kEditorCaption,
                              platform::mb::IconError);
    dx.failed = true;
    return false;
}

} // namespace schematic
