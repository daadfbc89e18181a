// The listing reader reads its files through the platform's bounded line
// reader.
#pragma once

#include "platform/listing_lines.h"

namespace filters {

using platform::holdsOverlongLine;
using platform::ListingFile;
using platform::ListingLines;

} // namespace filters
