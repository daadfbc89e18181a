/*
 * Checks how a bus turns node voltages into bits and the bits into text. MakeBus restores a bus
 * straight from samples, and Bits makes one-sample nodes from a string, so the display cases need
 * no waveform reader. Level sensing is called on bare data, while Build gets a reader of its own
 * that counts requests and refuses one of them.
 */
#include "viewer/digital/digital_bus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace digital {
namespace {

// A bus over given node samples (one sample per node unless said).
CDigiBus MakeBus(std::vector<std::vector<double>> samples, Display display, int encoding = 0, double level0 = 0.1,
                 double level1 = 4.9, bool invert = false, const MnemonicTable* table = nullptr)
{
    BusDefinition d;
    d.name = "B";
    d.nodes.assign(samples.size(), "n");
    d.display = display;
    d.encoding = encoding;
    d.logic_type = 1;
    d.level0 = level0;
    d.level1 = level1;
    d.invert = invert;
    CDigiBus bus;
    bus.Restore(d, std::move(samples), table);
    return bus;
}

std::vector<std::vector<double>> Bits(const std::string& bits)
{
    std::vector<std::vector<double>> out;
    for (char c : bits)
        out.push_back({c == '1' ? 5.0 : c == '0' ? 0.0 : 2.5});
    return out;
}

TEST(DigitalBus, BitThresholdsAndInversion)
{
    // A voltage must be above level 1 to read One, so 4.9 itself is undefined, while 0.1 at level
    // 0 already reads Zero. Inversion swaps One and Zero but leaves Undefined alone, and NaN reads
    // Zero.
    struct Case {
        double v;
        bool invert;
        Bit expected;
    } cases[] = {
        {4.9, false, Bit::Undefined},  {4.91, false, Bit::One}, {0.1, false, Bit::Zero},
        {0.11, false, Bit::Undefined}, {4.91, true, Bit::Zero}, {0.0, true, Bit::One},
        {2.0, true, Bit::Undefined},   {NAN, false, Bit::Zero},
    };
    for (const Case& c : cases) {
        const CDigiBus bus = MakeBus({{c.v}}, Display::Binary, 0, 0.1, 4.9, c.invert);
        EXPECT_EQ(bus.ReadBit(0, 0), c.expected) << c.v << " invert " << c.invert;
    }
}

TEST(DigitalBus, FormatSampleTable)
{
    // The first node is the highest bit. Hexadecimal and octal keep leading zeros for the node
    // count: five nodes take two hex digits, so 00011 is 03h. Encoding 1 takes each four bits from
    // the right as a decimal digit: 110101 splits into 11 and 0101, giving 35, and 1111 counts as
    // 15. One undefined bit spoils a whole decimal value, and 24 ones, 16777215, are rounded to
    // six digits.
    struct Case {
        std::string bits;
        Display display;
        int encoding;
        std::string expected;
    } cases[] = {
        {"101", Display::Binary, 0, "        101b"},
        {"1u1", Display::Binary, 0, "        1U1b"},
        {"101", Display::Decimal, 0, "           5"},
        {"1u1", Display::Decimal, 0, "       *NaN*"},
        {"11111", Display::Hexadecimal, 0, "         1Fh"},
        {"00011", Display::Hexadecimal, 0, "         03h"},
        {"1000", Display::Octal, 0, "         10o"},
        {"01000010", Display::Decimal, 1, "          42"},
        {"110101", Display::Decimal, 1, "          35"},
        {"1111", Display::Decimal, 1, "          15"},
        {std::string(24, '1'), Display::Decimal, 0, " 1.67772E+07"},
        {"101", Display::Decimal, 7, "           0"},
    };
    for (const Case& c : cases) {
        const CDigiBus bus = MakeBus(Bits(c.bits), c.display, c.encoding);
        EXPECT_EQ(bus.FormatSample(0, kSampleWidth), c.expected) << c.bits;
    }
}

TEST(DigitalBus, MnemonicAndAnalogDisplays)
{
    const MnemonicTable table{"IDLE", "READ", "WRITE", "undefined"};
    // The bits 10 make 2, which picks the third entry, as entries count from 0.
    EXPECT_EQ(MakeBus(Bits("10"), Display::Mnemonic, 0, 0.1, 4.9, false, &table).FormatSample(0, 12), "       WRITE");
    // A table that is not found shows nothing, not even padding.
    EXPECT_EQ(MakeBus(Bits("10"), Display::Mnemonic).FormatSample(0, 12), "");
    // A table too short for the value shows an empty, padded text.
    const MnemonicTable short_table{"A"};
    EXPECT_EQ(MakeBus(Bits("11"), Display::Mnemonic, 0, 0.1, 4.9, false, &short_table).FormatSample(0, 12),
              std::string(12, ' '));
    // 0.0012346 is 1.2346 thousandths, shown with four significant digits and the suffix m.
    EXPECT_EQ(MakeBus({{0.0012346}}, Display::Analog).FormatSample(0, 12), "      1.235m");
}

TEST(DigitalBus, SampleBeyondDataReadsZeroVolts)
{
    // Levels of -1 and 1 put 0 V between them. With the default levels a missing sample would read
    // Zero, and could not be told from a real low one.
    const CDigiBus bus = MakeBus({{5.0}}, Display::Binary, 0, -1.0, 1.0, false);
    EXPECT_EQ(bus.ReadBit(0, 0), Bit::One);
    EXPECT_EQ(bus.ReadBit(0, 1000), Bit::Undefined); // 0.0 lies between -1 and 1
    EXPECT_EQ(bus.ReadBit(7, 0), Bit::Undefined);
}

TEST(DigitalBus, SensedLevels)
{
    // The levels lie 2 % of the span inside the extremes: 0 to 5 V gives 0.1 and 4.9. The lowest
    // value is taken as at most 10 V and the highest as at least -10 V, so 12 to 15 V is treated
    // as 10 to 15 V, giving 10.1 and 14.9.
    struct Case {
        std::vector<std::vector<double>> data;
        double level0, level1;
    } cases[] = {
        {{{0.0, 5.0}}, 0.1, 4.9},
        {{{12.0, 15.0}}, 10.1, 14.9},
        {{{-12.0, -15.0}}, -14.9, -10.1},
    };
    for (const Case& c : cases) {
        const auto [l0, l1] = CDigiBus::SenseLevels(c.data);
        EXPECT_NEAR(l0, c.level0, 1e-12);
        EXPECT_NEAR(l1, c.level1, 1e-12);
    }
}

TEST(DigitalBus, BuildReadsNodesInPairsAndKeepsGoingAfterAFailure)
{
    std::map<std::pair<std::string, std::string>, int> asked;
    const WaveformPairReader read =
        [&](const std::string& x,
            const std::string& y) -> std::optional<std::pair<std::vector<double>, std::vector<double>>> {
        ++asked[{x, y}];
        // Refusing c also loses d, since both come from the same request.
        if (x == "v(c)")
            return std::nullopt;
        const double level = x == "v(a)" ? 0.0 : 5.0;
        return std::make_pair(std::vector<double>{level}, std::vector<double>{5.0});
    };
    BusDefinition d;
    d.nodes = {"a", "b", "c", "d", "e"};
    d.display = Display::Binary;
    CDigiBus bus;
    EXPECT_FALSE(bus.Build(d, nullptr, read));
    // Five nodes make three requests: a with b, c with d, and e alone against the default x. The
    // third is made although the second failed.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ((asked[{"v(a)", "v(b)"}]), 1);
    EXPECT_EQ((asked[{"*", "v(e)"}]), 1);
    // Sensed from the data read: 0 .. 5 V, with the -10 V and 10 V bounds.
    EXPECT_NEAR(bus.Level0(), 0.1, 1e-12);
    EXPECT_NEAR(bus.Level1(), 4.9, 1e-12);
    EXPECT_EQ(bus.FormatSample(0, 0), "01001b"); // c and d unread: 0 V; e is its y data
}

TEST(DigitalBus, DisplayCodes)
{
    EXPECT_EQ(DisplayForText("Decimal"), Display::Decimal);
    EXPECT_EQ(DisplayForText("Binary"), Display::Binary);
    EXPECT_EQ(DisplayForText("Analog"), Display::Analog);
    // Matching is by exact case; a text that is no built-in display counts as the name of a
    // mnemonic table.
    EXPECT_EQ(DisplayForText("decimal"), Display::Mnemonic);
}

} // namespace
} // namespace digital
