// Active: the common base of the semiconductor elements (diode, bipolar
// transistor, JFET, MESFET, MOSFET). It marks a missing model as required,
// gives three-terminal field-effect devices their five default failure modes
// and reads the semiconductor syntax of an element line (model name, a
// positional area, OFF and IC= with one to three values).
#pragma once

#include "browser/parts/part.h"

namespace browser {

// One failure mode of a default table: its name, item kind and the pins
// (counted over the node rows from 1; 0 ends the list) it affects.
struct DefaultFailureMode {
    const char* name;
    std::int32_t kind;
    int pins[3];
};

// Replaces the part's failure list by the modes of the table (count entries).
void BuildDefaultFailureModes(Part& part, const DefaultFailureMode* modes, std::size_t count);

class Active : public Part {
    KORVALEN_DECLARE_SERIAL(Active)
public:
    Active();
    void serialize(platform::Archive& ar) override;
    void InitFailureModes() override;
    void ParseInstanceLine(const std::string& statement, int count, std::string& modelText) override;

protected:
    // The model type text by symbol variant: the N form for variant 0 and odd
    // variants, the P form for even ones.
    void SetKindByVariant(const char* nKind, const char* pKind);
};

} // namespace browser
