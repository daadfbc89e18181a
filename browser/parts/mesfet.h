// MESFET (element letter Z), model types NMF and PMF.
#pragma once

#include "browser/parts/active.h"
#include "browser/parts/table_part.h"

namespace browser {

class zMesFet : public TablePart<zMesFet, Active> {
    KORVALEN_DECLARE_SERIAL(zMesFet)
public:
    zMesFet();
    void UpdateModelKind() override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
