// The viewer lists names in the suite's natural order (common/natural_order.h).
#pragma once

#include "common/natural_order.h"

namespace viewerdlg {

using korvalen::CompareNaturalNoCase;
using korvalen::NaturalInsertIndex;

} // namespace viewerdlg
