// Diode (element letter D).
#pragma once

#include "browser/parts/active.h"
#include "browser/parts/table_part.h"

namespace browser {

// Diode is passed to its own base template, so that base can reach the static tables, which are
// public.
class Diode : public TablePart<Diode, Active> {
    KORVALEN_DECLARE_SERIAL(Diode)
public:
    Diode();
    void InitFailureModes() override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
