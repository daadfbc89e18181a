// Bipolar transistor (element letter Q), model types NPN and PNP.
#pragma once

#include "browser/parts/active.h"

namespace browser {

class qBJT : public Active {
    KORVALEN_DECLARE_SERIAL(qBJT)
public:
    qBJT();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    void InitFailureModes() override;
    void UpdateModelKind() override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
