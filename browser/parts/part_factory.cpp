// Parts by element letter.
#include "browser/parts/behavioral_source.h"
#include "browser/parts/bjt.h"
#include "browser/parts/capacitor.h"
#include "browser/parts/code_model.h"
#include "browser/parts/controlled_source.h"
#include "browser/parts/diode.h"
#include "browser/parts/inductor.h"
#include "browser/parts/jfet.h"
#include "browser/parts/mesfet.h"
#include "browser/parts/mosfet.h"
#include "browser/parts/mutual.h"
#include "browser/parts/resistor.h"
#include "browser/parts/source.h"
#include "browser/parts/subckt.h"
#include "browser/parts/switch.h"
#include "browser/parts/test_point.h"
#include "browser/parts/transmission_line.h"
#include "platform/text.h"

namespace browser {

// The variant selects the multiplier forms of E and G (variant 2) and the
// kind of a test point.
std::unique_ptr<Part> CreatePartForLetter(char partLetter, int variant)
{
    // Upper-casing first makes 'r' and 'R' build the same class. The caller owns the new part,
    // which is not yet in a document: joining one and getting a part id are separate steps.
    switch (platform::asciiUpper(partLetter)) {
    case 'R': return std::make_unique<Resistor>();
    case 'C': return std::make_unique<Capacitor>();
    case 'L': return std::make_unique<Inductor>();
    case 'K': return std::make_unique<Mutual>();
    case 'V': return std::make_unique<VSource>();
    case 'I': return std::make_unique<iSource>();
    case 'D': return std::make_unique<Diode>();
    case 'Q': return std::make_unique<qBJT>();
    case 'J': return std::make_unique<Jfet>();
    case 'Z': return std::make_unique<zMesFet>();
    case 'M': return std::make_unique<MosFet>();
    // Only the exact value 2 picks the second form; 0, 1, 3 or a negative variant all give the
    // plain eSource, and G below follows the same rule.
    case 'E':
        if (variant == 2)
            return std::make_unique<eSource2>();
        return std::make_unique<eSource>();
    case 'G':
        if (variant == 2)
            return std::make_unique<gSource2>();
        return std::make_unique<gSource>();
    case 'F': return std::make_unique<fSource>();
    case 'H': return std::make_unique<hSource>();
    case 'S': return std::make_unique<sVswitch>();
    case 'W': return std::make_unique<wIswitch>();
    case 'B': return std::make_unique<Behavioral>();
    case 'T': return std::make_unique<tLine>();
    case 'O': return std::make_unique<oLossyLine>();
    case 'U': return std::make_unique<uRCline>();
    // Here the variant is passed on unchanged, so CreateTestPoint decides what each value means
    // and which values it accepts.
    case 'Y': return CreateTestPoint(variant);
    case 'A': return std::make_unique<AcodeModel>();
    // X reads the variant too: 2 builds an xSubAssy, any other value an xSubckt. A caller that
    // recreates a saved part therefore has to supply its variant along with its letter.
    case 'X':
        if (variant == 2)
            return std::make_unique<xSubAssy>();
        return std::make_unique<xSubckt>();
    // Letters without a case, such as 'N' and 'P', and digits or a zero character end here, so
    // callers must test the result before using it.
    default: return nullptr;
    }
}

} // namespace browser
