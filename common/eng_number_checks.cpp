/*
 * Turns the verdict of a parser, a digit scan or a comparison with zero into a beep or message for
 * the user, followed by a failed exchange.
 */
#include "common/eng_number_checks.h"

#include "common/eng_number.h"
#include "platform/data_exchange.h"
#include "platform/message_service.h"

#include <cctype>

void DDV_EngNumber(platform::DataExchange& dx, const std::string& text)
{
    if (!dx.saveAndValidate())
        return;
    double value = 0.0;
    // Only the verdict matters here: the parsed value is dropped, and the default trailing check
    // applies, which refuses bytes from 0x80 on.
    if (!ParseEngNumber(text.c_str(), value)) {
        platform::messages().beep(platform::mb::IconWarning);
        dx.fail();
    }
}

void DDV_SignedInteger(platform::DataExchange& dx, const std::string& text)
{
    if (!dx.saveAndValidate())
        return;
    std::size_t i = 0;
    // One leading sign is stepped over; empty text has no character to refuse and passes.
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        i = 1;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            platform::messages().beep(platform::mb::IconWarning);
            dx.fail();
        }
    }
}

void DDV_NonZero(platform::DataExchange& dx, double value, const std::string& quantityName)
{
    if (!dx.saveAndValidate() || value != 0.0)
        return;
    platform::messages().show("The quantity \"" + quantityName + "\" must not be zero!", dx.caption(),
                              platform::mb::Ok | platform::mb::IconWarning);
    dx.fail();
}

void DDV_ComplexNumber(platform::DataExchange& dx, const std::string& text)
{
    if (!dx.saveAndValidate())
        return;
    // ParseComplexText beeps itself on refusal, so no beep is added here.
    if (!ParseComplexText(text))
        dx.fail();
}
