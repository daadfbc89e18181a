// Mutual inductance (element letter K): the coupling of two inductors named
// by their reference designators; no nodes and no model rows.
#pragma once

#include "browser/parts/passive.h"
#include "browser/parts/table_part.h"

namespace browser {

class Mutual : public TablePart<Mutual, Passive> {
    KORVALEN_DECLARE_SERIAL(Mutual)
public:
    Mutual();
    void GetNetlistText(std::string& out, int runIndex) override;
    void ParseInstanceLine(const std::string& statement, int count, std::string& modelText) override;

    static const PartPropertyEntry kInstanceTable[];
    static const PartPropertyEntry kModelTable[];
};

} // namespace browser
