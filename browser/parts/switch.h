// Switches: the voltage-controlled switch (S, model type SW) and the
// current-controlled switch (W, model type CSW).
#pragma once

#include "browser/parts/controlled_source.h"
#include "browser/parts/table_part.h"

namespace browser {

class sVswitch : public TablePart<sVswitch, controlledSource> {
    KORVALEN_DECLARE_SERIAL(sVswitch)
public:
    sVswitch();

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

class wIswitch : public TablePart<wIswitch, controlledSource> {
    KORVALEN_DECLARE_SERIAL(wIswitch)
public:
    wIswitch();
    void GetNetlistText(std::string& out, int runIndex) override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
