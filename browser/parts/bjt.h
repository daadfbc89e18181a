// Bipolar transistor (element letter Q), model types NPN and PNP.
#pragma once

#include "browser/parts/active.h"
#include "browser/parts/table_part.h"

namespace browser {

class qBJT : public TablePart<qBJT, Active> {
    KORVALEN_DECLARE_SERIAL(qBJT)
public:
    qBJT();
    void InitFailureModes() override;
    void UpdateModelKind() override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
