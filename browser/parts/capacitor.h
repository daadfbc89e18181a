// Capacitor (element letter C). With a model the value is written before
// the model name when it is given; a missing value is then no error (the
// model's geometry gives the capacitance).
#pragma once

#include "browser/parts/passive.h"

namespace browser {

class Capacitor : public Passive {
    KORVALEN_DECLARE_SERIAL(Capacitor)
public:
    Capacitor();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    void GetNetlistText(std::string& out, int runIndex) override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
