// Inductor (element letter L); no model rows.
#pragma once

#include "browser/parts/passive.h"
#include "browser/parts/table_part.h"

namespace browser {

class Inductor : public TablePart<Inductor, Passive> {
    KORVALEN_DECLARE_SERIAL(Inductor)
public:
    Inductor();

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
