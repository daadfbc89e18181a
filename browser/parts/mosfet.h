// MOSFET (element letter M), model types NMOS and PMOS. The part keeps the
// model level, which selects one of twelve model tables.
#pragma once

#include "browser/parts/active.h"

namespace browser {

// The level key of a level text: the leading decimal integer (0 when none),
// plus 10000 when the second character is "B" or "b" ("8b" gives 10008).
int ParseModelLevel(const char* text);
inline int ParseModelLevel(const std::string& text)
{
    return ParseModelLevel(text.c_str());
}

class MosFet : public Active {
    KORVALEN_DECLARE_SERIAL(MosFet)
public:
    MosFet();
    void serialize(platform::Archive& ar) override;
    int GetExtraName(std::string& text, int number) override;
    const PartPropertyEntry* GetInstanceTable() const override;
    const PartPropertyEntry* GetModelTable() const override;
    SharedKeyList ClassKeyList() const override;
    void UpdateModelKind() override;
    void OnModelLevelChanged() override;
    void ParseModelText(const std::string& text, const PartPropertyEntry* table, Model& model,
                        const std::string* libraryText) override;
    void OnModelValueChanged(int modelRow) override;

    // Moves to another level: every stored model value, tolerance, sweep and
    // optimisation value moves to the row of the same name in the new
    // level's table; a value whose parameter the new level lacks is kept in
    // the "USER" text as "NAME=value" (tolerances and sweeps of such a row
    // are dropped).
    void ChangeModelLevel(int levelKey);

    std::int32_t modelLevel = 1;

    static const PartPropertyEntry kInstanceTable[];

private:
    const char* TypeTextForVariant() const;
};

} // namespace browser
