// Resistor (element letter R).
#pragma once

#include "browser/parts/passive.h"

namespace browser {

class Resistor : public Passive {
    KORVALEN_DECLARE_SERIAL(Resistor)
public:
    Resistor();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
