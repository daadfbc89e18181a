/*
 * Sorts a quantity's text into a kind by one deciding letter: the first one after leading spaces,
 * or, for a device reference starting with @, the one after the first bracket.
 */
#include "browser/parts/measured_kind.h"

namespace browser {

int ClassifyMeasuredQuantity(std::string text)
{
    const std::size_t start = text.find_first_not_of(' ');
    // Empty or blank text has no deciding letter and counts as voltage; returning here also keeps
    // text[0] below on a real character.
    if (start == std::string::npos)
        return quantitykind::Voltage;
    text.erase(0, start);
    switch (text[0]) {
    case '@': {
        const std::size_t bracket = text.find('[');
        // Text such as "@R1[" ends at the bracket and has no letter to read.
        if (bracket == std::string::npos || bracket + 1 >= text.size())
            return quantitykind::Voltage;
        const char after = text[bracket + 1];
        // In "@R1[i]" the bracket is at 3, so text[4] decides and gives current. Just lower-case
        // letters match here, while the plain names below match in both cases.
        return after == 'i' ? quantitykind::Current : after == 'p' ? quantitykind::Power : quantitykind::Voltage;
    }
    case 'R':
    case 'r': return quantitykind::Resistance;
    case 'L':
    case 'l': return quantitykind::Inductance;
    case 'C':
    case 'c': return quantitykind::Capacitance;
    case 'I':
    case 'i': return quantitykind::Current;
    case 'P':
    case 'p': return quantitykind::Power;
    case 'T':
    case 't': return quantitykind::Time;
    default: return quantitykind::Voltage;
    }
}

} // namespace browser
