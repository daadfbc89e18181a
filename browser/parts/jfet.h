// Junction FET (element letter J), model types NJF and PJF; its model table
// also carries the Parker-Skellern MESFET parameters.
#pragma once

#include "browser/parts/active.h"
#include "browser/parts/table_part.h"

namespace browser {

class Jfet : public TablePart<Jfet, Active> {
    KORVALEN_DECLARE_SERIAL(Jfet)
public:
    Jfet();
    void UpdateModelKind() override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
