// Parsing of the oscilloscope's replies: the channel list, the
// identification, the units and the waveform identification of the
// preamble, the header of a binary block, and the scaling of its samples.
// Replies are byte strings exactly as read (terminator included or not).
#pragma once

#include "filters/plotimage/plot_image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace filters::vistrel {

struct ChannelState {
    std::string name;
    int state = 0; // 0 off, anything else on
};

// ":SELECT:CH1 1;CH2 0;MATH 1" -> CH1 1, CH2 0, MATH 1: the items after the
// reply's last ':', separated by ';', each a name and a number; items that
// do not convert are left out.
std::vector<ChannelState> parseChannelList(std::string_view reply);

// The identification as shown for an instrument: the reply up to (not
// including) its second comma; a reply with fewer commas whole. Trailing
// line ends and blanks are dropped either way.
std::string identificationTitle(std::string_view reply);

// The x axis of ":wfmpre:xunit?": "s" is time, "hz" frequency, else none
// (without regard to case).
struct XUnit {
    UnitCode code = UnitCode::None;
    std::string_view name = "default";
};
XUnit parseXUnit(std::string_view reply);

// The y unit of ":wfmpre:yunit?": the quoted text containing "volt" is a
// voltage, "amp" a current, "db" decibels, else none.
UnitCode parseYUnit(std::string_view reply);

// The plot title from the reply of ":wfmpre:wfid?": the instrument title,
// the quoted text from its first comma up to its second, and from its last
// comma on; nothing when the text has fewer than three commas.
std::optional<std::string> waveformTitle(std::string_view instrumentTitle, std::string_view reply);

// A number at the start of a reply, as the C conversions read it; nothing
// when none converts.
std::optional<double> parseReal(std::string_view reply);
std::optional<std::uint32_t> parseUnsigned(std::string_view reply);
std::optional<int> parseInt(std::string_view reply);

// The scaling of a waveform's preamble: sample j of byte b lies at
// xZero + (j - pointOffset) * xIncrement with the value
// (b - yOffset) * yMultiplier + yZero.
struct WaveformScale {
    double xZero = 0;
    double pointOffset = 0;
    double xIncrement = 0;
    double yZero = 0;
    double yMultiplier = 0;
    double yOffset = 0;

    double time(std::size_t j) const noexcept { return xZero + (static_cast<double>(j) - pointOffset) * xIncrement; }
    double value(std::int8_t b) const noexcept { return (b - yOffset) * yMultiplier + yZero; }
};

} // namespace filters::vistrel
