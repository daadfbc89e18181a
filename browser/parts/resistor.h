// Resistor (element letter R).
#pragma once

#include "browser/parts/passive.h"
#include "browser/parts/table_part.h"

namespace browser {

// Passes itself to TablePart as a template argument and adds only its two static tables and a
// constructor.
class Resistor : public TablePart<Resistor, Passive> {
    KORVALEN_DECLARE_SERIAL(Resistor)
public:
    Resistor();

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
