// Diode (element letter D).
#pragma once

#include "browser/parts/active.h"

namespace browser {

class Diode : public Active {
    KORVALEN_DECLARE_SERIAL(Diode)
public:
    Diode();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    void InitFailureModes() override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
