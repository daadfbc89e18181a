// The units services a graph vector needs from its interpreter record: the
// archive form of the record's units (an object reference of class "CUnits"
// holding one term), their comparison, and the units of an import filter's
// unit kind code.
#pragma once

#include "platform/archive.h"
#include "script/script.h"
#include "script/units/units.h"

#include <memory>
#include <string>

namespace graph {

// Unit kind code of phase data in degrees.
inline constexpr int kUnitKindDegrees = 24;
// Unit kind code of frequencies.
inline constexpr int kUnitKindFrequency = 4;

// Writes the units as an object reference (null when there are none).
void WriteUnitsObject(platform::Archive& ar, const script::ScriptUnits* units);
// Reads units written by write_units_object; null for the null reference.
std::unique_ptr<script::ScriptUnits> ReadUnitsObject(platform::Archive& ar);

// True when both have the same units: operator, argument and the names of
// numerator and denominator in order, all compared without regard to case.
// Two records without units count as alike; one without units does not.
bool UnitsSame(const script::ScriptUnits* a, const script::ScriptUnits* b);

// True for the units of phase data in degrees.
bool UnitsAreDegrees(const script::ScriptUnits* units);
// True for the units of frequencies in hertz.
bool UnitsAreHertz(const script::ScriptUnits* units);

// Gives a record the units of an import filter's unit kind code; an unknown
// code gives "unknown" units.
void SetUnitsOfKind(script::ScriptVector& record, int kind);

} // namespace graph
