// Switches: the voltage-controlled switch (S, model type SW) and the
// current-controlled switch (W, model type CSW).
#pragma once

#include "browser/parts/controlled_source.h"

namespace browser {

class sVswitch : public controlledSource {
    KORVALEN_DECLARE_SERIAL(sVswitch)
public:
    sVswitch();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

class wIswitch : public controlledSource {
    KORVALEN_DECLARE_SERIAL(wIswitch)
public:
    wIswitch();
    void serialize(platform::Archive& ar) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    void GetNetlistText(std::string& out, int runIndex) override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
