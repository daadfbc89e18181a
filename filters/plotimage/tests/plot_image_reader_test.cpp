/*
 * Tests that PlotImageReader gives back what buildPlotImageBlock wrote and refuses blocks that are
 * cut short or altered. The tests start from a block built of sampleImage(), which fills two axes
 * and leaves the third unused. The damage tests copy that block, overwrite one field or stretch of
 * text, and expect open() to fail with a message. Since the reader borrows the bytes, each block
 * is a named string that outlives the reads.
 */
#include "filters/plotimage/plot_image_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using filters::PlotImageReader;

// Point i gives y the parts 1/i and -i/2, so the second point is (0.5, -1.0), while x runs 10, 20,
// 30. The first test's expected values and range follow from these.
filters::PlotImage sampleImage()
{
    filters::PlotImage image;
    image.source = "/work/rc.out";
    image.date = "Tue Dec 15 16:04:05 2026";
    image.plotName = "ac1";
    image.plotType = "AC Analysis";
    image.axes[0].name = "frequency";
    image.axes[0].unitCode = filters::UnitCode::Frequency;
    image.axes[1].name = "v(out)";
    image.axes[1].unitCode = filters::UnitCode::Voltage;
    image.axes[1].complex = true;
    for (int i = 1; i <= 3; ++i) {
        image.axes[0].addReal(10.0 * i);
        image.axes[1].addComplex(1.0 / i, -0.5 * i);
    }
    image.optionalValues = {42.0};
    return image;
}

// Stores the low byte first, as the block's words are laid out. There is no bounds check: at + 4
// must not pass the end of the block.
void putWord(std::string& block, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        block[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Copies the bytes out because a word need not be aligned: the sample's axis table starts at 635.
std::uint32_t wordAt(const std::string& block, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, block.data() + at, 4);
    return v;
}

TEST(PlotImageReaderTest, ReadsWhatWasWritten)
{
    const filters::PlotImage image = sampleImage();
    const std::string block = filters::buildPlotImageBlock(image);
    PlotImageReader reader;
    ASSERT_TRUE(reader.open(block)) << reader.error();
    EXPECT_EQ(reader.source(), image.source);
    EXPECT_EQ(reader.date(), image.date);
    EXPECT_EQ(reader.plotName(), "ac1");
    EXPECT_EQ(reader.plotType(), "AC Analysis");
    EXPECT_EQ(reader.axesSetUp(), 2u);

    const PlotImageReader::Axis& x = reader.axis(0);
    EXPECT_TRUE(x.inUse);
    EXPECT_EQ(x.name, "frequency");
    EXPECT_EQ(x.unitCode, 4);
    EXPECT_FALSE(x.complex);
    ASSERT_EQ(x.count, 3u);
    EXPECT_EQ(x.real(2), 30.0);
    EXPECT_EQ(x.minimum, 10.0);
    EXPECT_EQ(x.maximum, 30.0);

    const PlotImageReader::Axis& y = reader.axis(1);
    EXPECT_TRUE(y.complex);
    ASSERT_EQ(y.count, 3u);
    EXPECT_EQ(y.real(1), 0.5);
    EXPECT_EQ(y.imag(1), -1.0);
    std::vector<double> values;
    y.appendValues(values);
    EXPECT_EQ(values, image.axes[1].values);

    EXPECT_FALSE(reader.axis(2).inUse);
    ASSERT_EQ(reader.optionalCount(), 1u);
    EXPECT_EQ(reader.optionalValue(0), 42.0);
}

TEST(PlotImageReaderTest, EveryTruncationFails)
{
    const std::string block = filters::buildPlotImageBlock(sampleImage());
    // Runs from the empty block to one byte short of the whole. Even that last cut must fail,
    // since it takes a byte from the optional value at the end.
    for (std::size_t size = 0; size < block.size(); ++size) {
        PlotImageReader reader;
        EXPECT_FALSE(reader.open(std::string_view(block.data(), size))) << size;
        EXPECT_FALSE(reader.error().empty()) << size;
        EXPECT_FALSE(reader.axis(0).inUse) << size;
    }
}

TEST(PlotImageReaderTest, RejectsDamagedBlocks)
{
    const std::string good = filters::buildPlotImageBlock(sampleImage());
    const std::uint32_t size = static_cast<std::uint32_t>(good.size());
    const std::size_t table = wordAt(good, 16);
    const std::size_t x = table, y = table + 48, z = table + 96;
    const std::uint32_t xName = wordAt(good, x);
    // Each case changes one word. Both 0x20000000 values of 8 bytes and 0x10000000 points of 16
    // bytes come to 2^32 bytes, which would wrap to 0 in 32-bit arithmetic and seem to fit.
    const struct {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    } cases[] = {
        {"source past the end", 0, size},
        {"source inside the header", 0, 8},
        {"date far past the end", 4, 0xFFFFFFFF},
        {"plot-name slot running past the end", 8, size - 100},
        {"axis table past the end", 16, size - 10},
        {"axis table over the header", 16, 40},
        {"axis count larger than the axes in use", 20, 3},
        {"axis count smaller", 20, 1},
        {"value array past the end", 48, size - 4},
        {"value count too large", 52, 0x20000000},
        {"x name past the end", x, size - 1},
        {"x name over the plot-name slot", x, wordAt(good, 8) + 8},
        {"x complex flag 2", x + 8, 2},
        {"x reals past the end", x + 12, size - 8},
        {"x reals over the axis table", x + 12, static_cast<std::uint32_t>(table + 8)},
        {"x also gives complex points", x + 16, wordAt(good, x + 12)},
        {"x count too large", x + 40, 0xFFFFFFFF},
        {"y reals given for complex data", y + 12, wordAt(good, y + 16)},
        {"y points missing", y + 16, 0},
        {"y count covering the x name", y + 40, 0x10000000},
        {"z in use on the x name", z, xName},
    };
    for (const auto& c : cases) {
        std::string block = good;
        putWord(block, c.at, c.value);
        PlotImageReader reader;
        EXPECT_FALSE(reader.open(block)) << c.what;
        EXPECT_FALSE(reader.error().empty()) << c.what;
    }
}

TEST(PlotImageReaderTest, RejectsUnterminatedText)
{
    std::string block = filters::buildPlotImageBlock(sampleImage());
    std::string slotFull = block;
    // Fills all 513 bytes of the slot, the terminator's place included. The offset stays valid, so
    // the missing terminator is the one thing wrong.
    std::memset(slotFull.data() + wordAt(block, 8), 'p', filters::kPlotImageNameMax + 1);
    PlotImageReader reader;
    EXPECT_FALSE(reader.open(slotFull));
    EXPECT_NE(reader.error().find("without an end"), std::string::npos) << reader.error();

    // A string that runs to the block's last byte without a terminator.
    std::string unterminated = block;
    // Points the plot type at the last three bytes, which belong to the optional value. The text
    // then overlaps that array too, so the message is checked to show that the missing terminator
    // was what open() reported.
    putWord(unterminated, 12, static_cast<std::uint32_t>(block.size() - 3));
    unterminated.replace(block.size() - 3, 3, "xyz");
    EXPECT_FALSE(reader.open(unterminated));
    EXPECT_NE(reader.error().find("has no end"), std::string::npos) << reader.error();
}

} // namespace
