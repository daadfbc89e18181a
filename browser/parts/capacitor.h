// Capacitor (element letter C). With a model the value is written before
// the model name when it is given; a missing value is then no error (the
// model's geometry gives the capacitance).
#pragma once

#include "browser/parts/passive.h"
#include "browser/parts/table_part.h"

namespace browser {

class Capacitor : public TablePart<Capacitor, Passive> {
    KORVALEN_DECLARE_SERIAL(Capacitor)
public:
    Capacitor();
    void GetNetlistText(std::string& out, int runIndex) override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
