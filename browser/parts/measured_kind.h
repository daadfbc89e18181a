// The kind of physical quantity a measured quantity's text names (a vector
// name or a device reference such as @R1[i]); the test-design measurements
// pick their default limits by it.
#pragma once

#include <string>

namespace browser {

namespace quantitykind {
constexpr int Resistance = 0;  // R
constexpr int Inductance = 1;  // L
constexpr int Capacitance = 2; // C
constexpr int Voltage = 3;     // V, and every text no other rule takes
constexpr int Current = 4;     // I
constexpr int Power = 5;       // P
constexpr int Diode = 6;       // D, never returned
constexpr int Time = 7;        // T
} // namespace quantitykind

int ClassifyMeasuredQuantity(std::string text);

} // namespace browser
