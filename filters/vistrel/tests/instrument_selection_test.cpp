// The instrument list's lines and its rule for OK.
#include "filters/vistrel/instrument_selection.h"

#include <gtest/gtest.h>

namespace filters::vistrel {
namespace {

TEST(InstrumentSelection, LinesIdentificationsAndChoice)
{
    // Two resources are enough to show the rule for OK: a line stays choosable while nobody has
    // asked its instrument or once it has answered, and is refused after the text "Unavailable".
    InstrumentSelection s({"TCPIP0::10.0.0.5::4000::SOCKET", "ASRL1::INSTR"});
    EXPECT_EQ(s.Line(0), "TCPIP0::10.0.0.5::4000::SOCKET");
    EXPECT_FALSE(s.Identified(0));
    EXPECT_TRUE(s.CanChoose(0));
    s.SetIdentification(0, "TEKTRONIX,TDS 2024B");
    s.SetIdentification(1, "Unavailable");
    EXPECT_EQ(s.Line(0), "TCPIP0::10.0.0.5::4000::SOCKET  =  TEKTRONIX,TDS 2024B");
    EXPECT_EQ(s.Line(1), "ASRL1::INSTR  =  Unavailable");
    EXPECT_TRUE(s.Identified(1));
    EXPECT_TRUE(s.CanChoose(0));
    EXPECT_FALSE(s.CanChoose(1));
    // Row 2 lies one past the end: it can't be chosen, its line is empty, and naming row 7 changes
    // nothing.
    EXPECT_FALSE(s.CanChoose(2));
    EXPECT_EQ(s.Line(2), "");
    s.SetIdentification(7, "ignored");
    EXPECT_EQ(s.identifications(), (std::vector<std::string>{"TEKTRONIX,TDS 2024B", "Unavailable"}));
}

} // namespace
} // namespace filters::vistrel
