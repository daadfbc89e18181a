// Parts by element letter.
#include "browser/parts/capacitor.h"
#include "browser/parts/inductor.h"
#include "browser/parts/mutual.h"
#include "browser/parts/resistor.h"
#include "browser/parts/source.h"
#include "platform/text.h"

namespace browser {

std::unique_ptr<Part> CreatePartForLetter(char partLetter, int)
{
    switch (platform::asciiUpper(partLetter)) {
    case 'R': return std::make_unique<Resistor>();
    case 'C': return std::make_unique<Capacitor>();
    case 'L': return std::make_unique<Inductor>();
    case 'K': return std::make_unique<Mutual>();
    case 'V': return std::make_unique<VSource>();
    case 'I': return std::make_unique<iSource>();
    default: return nullptr;
    }
}

} // namespace browser
