// Junction FET (element letter J), model types NJF and PJF; its model table
// also carries the Parker-Skellern MESFET parameters.
#pragma once

#include "browser/parts/active.h"

namespace browser {

class Jfet : public Active {
    KORVALEN_DECLARE_SERIAL(Jfet)
public:
    Jfet();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    void UpdateModelKind() override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
