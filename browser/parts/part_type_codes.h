// The part type code of each element class (Part::partTypeCode). A part's
// archive stores its code and the code is the number of the part's help
// topic, so every code keeps its number.
#pragma once

#include <cstdint>

namespace browser::parttype {

constexpr std::int32_t Resistor = 2;
constexpr std::int32_t Capacitor = 3;
constexpr std::int32_t CurrentSource = 4;
constexpr std::int32_t Inductor = 5;
constexpr std::int32_t MutualInductance = 6;
constexpr std::int32_t IdealLine = 7;
constexpr std::int32_t Vcvs = 8;
constexpr std::int32_t Cccs = 9;
constexpr std::int32_t Ccvs = 10;
constexpr std::int32_t Vccs = 11;
constexpr std::int32_t Diode = 12;
constexpr std::int32_t Bjt = 13;
constexpr std::int32_t Jfet = 14;
constexpr std::int32_t Mesfet = 15;
constexpr std::int32_t Mosfet = 16;
constexpr std::int32_t Subcircuit = 17; // sub-assemblies too
constexpr std::int32_t LossyLine = 42;
constexpr std::int32_t RcLine = 43;
constexpr std::int32_t Behavioral = 44;
constexpr std::int32_t VoltageSwitch = 45;
constexpr std::int32_t CurrentSwitch = 46;
constexpr std::int32_t VoltageSource = 105;
constexpr std::int32_t TestPoint = 107;

} // namespace browser::parttype
