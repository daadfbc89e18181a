// The fields of a component's part-number work that the value codes, the
// part-number validators and the builders read and write: what the footprint
// dialog shows, held as plain text so that the rules run without a window.
#pragma once

#include <string>

namespace browser::components {

// The Part Number Encoding shown when no value code is known.
inline constexpr const char* kNoEncoding = "????";

struct PickerFields {
    std::string style;                  // family name: the text of the selected family item
    std::string entryName;              // text of the selected database entry item
    std::string partNumber;             // as typed or built
    std::string spiceValue;             // a SPICE number text
    std::string encoding = kNoEncoding; // the value code last made or confirmed
    std::string tolerance;              // tolerance text ("1%", ".25p")
    std::string details;                // the selected entry's detail lines ("min = ", "Sheet = ")
};

} // namespace browser::components
