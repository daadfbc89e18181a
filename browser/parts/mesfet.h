// MESFET (element letter Z), model types NMF and PMF.
#pragma once

#include "browser/parts/active.h"

namespace browser {

class zMesFet : public Active {
    KORVALEN_DECLARE_SERIAL(zMesFet)
public:
    zMesFet();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    void UpdateModelKind() override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
