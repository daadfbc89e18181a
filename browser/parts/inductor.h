// Inductor (element letter L); no model rows.
#pragma once

#include "browser/parts/passive.h"

namespace browser {

class Inductor : public Passive {
    KORVALEN_DECLARE_SERIAL(Inductor)
public:
    Inductor();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
