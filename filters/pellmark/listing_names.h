// Names in output listings: the two forms of a device-parameter name, the
// unit code a name stands for, and the name categories by which the vector
// list is narrowed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filters {

// Category bits, in the order of the category names.
namespace listing_category {
inline constexpr std::uint32_t Voltages = 0x01;
inline constexpr std::uint32_t Currents = 0x02;
inline constexpr std::uint32_t Powers = 0x04;
inline constexpr std::uint32_t Subcircuits = 0x08;
inline constexpr std::uint32_t Other = 0x10;
inline constexpr std::uint32_t All = 0x1F;
} // namespace listing_category

// "@dev[param]" as clients see it, "param(dev)"; other names (and names
// with anything after the ']') unchanged.
std::string clientNameForm(std::string_view printed);
// The printed name a client means by name, without regard to case: the
// printed name itself or, failing that, the one whose client form it is;
// nullptr when none. Every name the vector list gives is found again.
const std::string* findPrintedName(const std::vector<std::string>& printed, std::string_view name);

// The viewer's unit code of a name (3 time, 4 frequency, 2 voltage,
// 1 current, 7 power, 19/20/21 decibels, 24 phase, 0 none); of a
// subcircuit's name ("x1:v(3)"), the code of the part after the last ':'.
std::int32_t listingUnitCode(std::string_view name);
// The category bits a name computes to: Subcircuits for a name with ':',
// plus Currents, Voltages or Powers by its unit code, else Other.
std::uint32_t listingCategoryBits(std::string_view name);

} // namespace filters
