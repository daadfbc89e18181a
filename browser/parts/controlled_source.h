// Controlled sources: controlledSource is the base of the linear dependent
// sources (E, F, G, H), their two-input multiplier forms (eSource2,
// gSource2), the switches (S, W) and the behavioral source (B). It holds the
// row of the controlling voltage source (F, H and W), the linear element-line
// writer and the element-line reader of E, F, G, H, S and W.
#pragma once

#include "browser/parts/part.h"

namespace browser {

class controlledSource : public Part {
    KORVALEN_DECLARE_SERIAL(controlledSource)
public:
    controlledSource() = default;
    void serialize(platform::Archive& ar) override;
    void GetNetlistText(std::string& out, int runIndex) override;
    void ParseInstanceLine(const std::string& statement, int count, std::string& modelText) override;

    // Instance row naming the controlling voltage source (not stored).
    std::int32_t controllingRow = 0;

protected:
    void InitSource(const char* displayName, char elementLetter, std::int32_t typeCode);
    // Element line with "poly(2)" inserted after the two output nodes and the
    // value as the coefficient of the product term.
    void WritePoly2(std::string& out, int runIndex);
};

#define KORVALEN_CONTROLLED_SOURCE_CLASS(Class)                                                                        \
    class Class : public controlledSource {                                                                            \
        KORVALEN_DECLARE_SERIAL(Class)                                                                                 \
    public:                                                                                                            \
        Class();                                                                                                       \
        void serialize(platform::Archive& ar) override;                                                                \
        const PartPropertyEntry* GetInstanceTable() const override;                                                    \
        const PartPropertyEntry* GetModelTable() const override;                                                       \
        SharedKeyList ClassKeyList() const override;                                                                   \
        static const PartPropertyEntry kInstanceTable[];

KORVALEN_CONTROLLED_SOURCE_CLASS(eSource)
};
KORVALEN_CONTROLLED_SOURCE_CLASS(gSource)
}
;
KORVALEN_CONTROLLED_SOURCE_CLASS(fSource)
}
;
KORVALEN_CONTROLLED_SOURCE_CLASS(hSource)
}
;
KORVALEN_CONTROLLED_SOURCE_CLASS(eSource2)
void GetNetlistText(std::string& out, int runIndex) override;
}
;
KORVALEN_CONTROLLED_SOURCE_CLASS(gSource2)
void GetNetlistText(std::string& out, int runIndex) override;
}
;

#undef KORVALEN_CONTROLLED_SOURCE_CLASS

// The empty model table of the classes that take no .MODEL.
extern const PartPropertyEntry kEmptyModelTable[];

} // namespace browser
