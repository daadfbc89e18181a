/*
 * Checks the bytes that CPlotImageData and buildPlotImageBlock produce and the rules for filling
 * an image. The block tests compare a whole block with a Golden one, so the bytes left zero count
 * as much as the fields. The data tests fill an image in the order it demands, SetStrings,
 * SetupAxis, then units and points, or hand over a finished PlotImage, and look at the ranges,
 * counts and refusals that result. The last test covers the unit codes worked out from vector
 * names.
 */
#include "filters/plotimage/plot_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using filters::CPlotImageData;
using filters::UnitCode;

// Expected blocks are laid out by hand, field by field at literal offsets.
struct Golden {
    std::vector<std::uint8_t> bytes;
    // Starts all zero, so terminators, slot tails and unused descriptors need no line of their own
    // in a test.
    explicit Golden(std::size_t size) : bytes(size, 0) {}
    void word(std::size_t at, std::uint32_t v)
    {
        for (std::size_t i = 0; i < 4; ++i)
            bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void real(std::size_t at, double v)
    {
        // The double's bits are taken as a 64-bit integer so that they can be stored low byte
        // first whatever the host's order.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        for (std::size_t i = 0; i < 8; ++i)
            bytes.at(at + i) = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    void text(std::size_t at, const std::string& s)
    {
        for (std::size_t i = 0; i < s.size(); ++i)
            bytes.at(at + i) = static_cast<std::uint8_t>(s[i]);
    }
};

std::vector<std::uint8_t> blockOf(const CPlotImageData& data)
{
    std::vector<std::uint8_t> block;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(data.GetData(filters::kPlotImageMimeType, block), CPlotImageData::GetDataResult::Ok);
    return block;
}

TEST(PlotImageBlockTest, XOnlyImage)
{
    CPlotImageData data;
    ASSERT_TRUE(data.SetStrings("s.out", "d", "tran", "Transient"));
    ASSERT_TRUE(data.SetupAxis(0, "time", false));
    ASSERT_TRUE(data.SetUnitCode(0, UnitCode::Time));
    ASSERT_TRUE(data.AddPoint(0, 0.0));
    ASSERT_TRUE(data.AddPoint(0, 1e-3));

    Golden g(1276); // 732 + 5 + 1 + 9 + (513 + 2 x 8)
    // Strings are packed with their terminators, 72 + 5 + 1 = 78, whereas the plot name takes a
    // fixed 513 bytes, 80 + 513 = 593. The table that follows at 603 is therefore not aligned.
    g.word(0, 72), g.text(72, "s.out");
    g.word(4, 78), g.text(78, "d");
    g.word(8, 80), g.text(80, "tran");
    g.word(12, 593), g.text(593, "Transient");
    g.word(16, 603);
    g.word(20, 1);
    // x descriptor at 603; y at 651 and z at 699 stay zero.
    g.word(603, 747), g.word(607, 3), g.word(615, 1260);
    // Within a 48-byte descriptor the minimum is at +24, the maximum at +32 and the count at +40.
    g.real(627, 0.0), g.real(635, 1e-3), g.word(643, 2);
    g.text(747, "time");
    g.real(1260, 0.0), g.real(1268, 1e-3);
    EXPECT_EQ(blockOf(data), g.bytes);
}

TEST(PlotImageBlockTest, RealXAndY)
{
    CPlotImageData data;
    ASSERT_TRUE(data.SetStrings("a", "b", "dc1", "dc"));
    ASSERT_TRUE(data.SetupAxis(0, "v-sweep", false));
    ASSERT_TRUE(data.SetUnitCode(0, UnitCode::Voltage));
    ASSERT_TRUE(data.SetupAxis(1, "i(v1)", false));
    ASSERT_TRUE(data.SetUnitCode(1, UnitCode::Current));
    ASSERT_TRUE(data.AddPoint(0, 2.0));
    ASSERT_TRUE(data.AddPoint(1, -3.5));

    Golden g(1778); // 732 + 1 + 1 + 2 + 2 x (513 + 8)
    g.word(0, 72), g.text(72, "a");
    g.word(4, 74), g.text(74, "b");
    g.word(8, 76), g.text(76, "dc1");
    g.word(12, 589), g.text(589, "dc");
    g.word(16, 592), g.word(20, 2);
    // A single point is both minimum and maximum. Each axis's values follow its own name slot: 736
    // + 513 = 1249 for x, then 1249 + 8 = 1257 for the name of y.
    g.word(592, 736), g.word(596, 2), g.word(604, 1249), g.real(616, 2.0), g.real(624, 2.0), g.word(632, 1);
    g.word(640, 1257), g.word(644, 1), g.word(652, 1770), g.real(664, -3.5), g.real(672, -3.5), g.word(680, 1);
    g.text(736, "v-sweep"), g.real(1249, 2.0);
    g.text(1257, "i(v1)"), g.real(1770, -3.5);
    EXPECT_EQ(blockOf(data), g.bytes);
}

TEST(PlotImageBlockTest, ComplexYWithoutX)
{
    CPlotImageData data;
    ASSERT_TRUE(data.SetStrings("", "", "", ""));
    ASSERT_TRUE(data.SetupAxis(1, "v(out)", true));
    ASSERT_TRUE(data.SetUnitCode(1, UnitCode::Voltage));
    ASSERT_TRUE(data.AddPoint(1, 3.0, 4.0));
    ASSERT_TRUE(data.AddPoint(1, 0.0, 1.0));

    Golden g(1277); // 732 + 513 + 2 x 16
    g.word(0, 72), g.word(4, 73), g.word(8, 74), g.word(12, 587);
    // The count at 20 is of axes in use, not the highest index plus one: y alone gives 1.
    g.word(16, 588), g.word(20, 1);
    // y descriptor at 636: complex, range of the magnitudes 5 and 1.
    g.word(636, 732), g.word(640, 2), g.word(644, 1), g.word(652, 1245);
    // The word at 648, where a real axis gives the offset of its values, stays zero; complex
    // points use the one at 652.
    g.real(660, 1.0), g.real(668, 5.0), g.word(676, 2);
    g.text(732, "v(out)");
    g.real(1245, 3.0), g.real(1253, 4.0), g.real(1261, 0.0), g.real(1269, 1.0);
    EXPECT_EQ(blockOf(data), g.bytes);
}

TEST(PlotImageBlockTest, LongNamesAreCutToTheirSlot)
{
    CPlotImageData data;
    ASSERT_TRUE(data.SetStrings("", "", std::string(600, 'p'), ""));
    ASSERT_TRUE(data.SetupAxis(0, std::string(700, 'n'), false));
    const std::vector<std::uint8_t> block = blockOf(data);

    Golden g(1245); // 732 + 513: the names take their slots and no more
    // Of 600 and 700 characters 512 are kept, and the last byte of each slot stays zero as the
    // terminator. The axis has no points, so its data offset, range and count are zero as well.
    g.word(0, 72), g.word(4, 73), g.word(8, 74), g.word(12, 587), g.word(16, 588), g.word(20, 1);
    g.text(74, std::string(512, 'p'));
    g.word(588, 732);
    g.text(732, std::string(512, 'n'));
    EXPECT_EQ(block, g.bytes);
}

TEST(PlotImageBlockTest, OptionalValuesComeLast)
{
    filters::PlotImage image;
    image.optionalValues = {1.5, -2.0};
    const std::string block = filters::buildPlotImageBlock(image);
    ASSERT_EQ(block.size(), 732u + 16u);
    Golden g(748);
    // The axis table keeps its 144 bytes though no axis is in use, so the values start at 588 +
    // 144 = 732. The header gives their offset at 48 and their count at 52.
    g.word(0, 72), g.word(4, 73), g.word(8, 74), g.word(12, 587), g.word(16, 588);
    g.word(48, 732), g.word(52, 2), g.real(732, 1.5), g.real(740, -2.0);
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()), g.bytes);
}

TEST(PlotImageDataTest, RangesOfPoints)
{
    struct Case {
        std::vector<double> reals;
        double minimum, maximum;
    } const cases[] = {
        {{7.0}, 7.0, 7.0},
        {{2.0, -1.0, 5.0, 5.0, 0.0}, -1.0, 5.0},
        {{-3.0, -4.0, -2.0}, -4.0, -2.0},
    };
    // The range must start from the first point: from a start of 0, {7.0} would have the minimum 0
    // and {-3.0, -4.0, -2.0} the maximum 0.
    for (const Case& c : cases) {
        CPlotImageData data;
        ASSERT_TRUE(data.SetStrings("", "", "", ""));
        ASSERT_TRUE(data.SetupAxis(0, "x", false));
        for (double v : c.reals)
            ASSERT_TRUE(data.AddPoint(0, v));
        EXPECT_EQ(data.image().axes[0].minimum, c.minimum);
        EXPECT_EQ(data.image().axes[0].maximum, c.maximum);
    }
    CPlotImageData complex;
    ASSERT_TRUE(complex.SetStrings("", "", "", ""));
    ASSERT_TRUE(complex.SetupAxis(2, "z", true));
    ASSERT_TRUE(complex.AddPoint(2, 3.0, 4.0));
    EXPECT_EQ(complex.image().axes[2].minimum, 5.0);
    EXPECT_EQ(complex.image().axes[2].maximum, 5.0);
    ASSERT_TRUE(complex.AddPoint(2, 6.0, 8.0));
    ASSERT_TRUE(complex.AddPoint(2, 0.6, 0.8));
    EXPECT_DOUBLE_EQ(complex.image().axes[2].minimum, 1.0);
    EXPECT_DOUBLE_EQ(complex.image().axes[2].maximum, 10.0);
}

// An axis's points taken in whole have the range that adding them one by
// one keeps, NaNs and all (a NaN minimum gives way to the next number).
TEST(PlotImageDataTest, PointsTakenWholeHaveTheRangeOfPointsAdded)
{
    std::vector<double> many;
    // Every fifth value is scaled by 9, so the extremes lie among those. As 37 is no multiple of
    // 2, 4 or 8, a scan in such groups would have values left over at the end.
    for (int i = 0; i < 37; ++i)
        many.push_back(std::sin(i * 0.7) * (i % 5 == 0 ? 9 : 1));
    std::vector<double> nan_inside = many, nan_last = many, nan_first = many;
    nan_inside[20] = NAN;
    nan_last.back() = NAN;
    nan_first.front() = NAN;
    const std::vector<std::vector<double>> cases = {{7.0}, {2.0, -1.0, 5.0}, many, nan_inside, nan_last, nan_first};
    for (const std::vector<double>& reals : cases) {
        CPlotImageData added, taken;
        for (CPlotImageData* d : {&added, &taken}) {
            ASSERT_TRUE(d->SetStrings("", "", "", ""));
            ASSERT_TRUE(d->SetupAxis(1, "y", false));
        }
        for (double v : reals)
            ASSERT_TRUE(added.AddPoint(1, v));
        ASSERT_TRUE(taken.TakeValues(1, std::vector<double>(reals)));
        // NaN does not equal itself, so two NaN ranges need a rule of their own. The blocks below
        // are compared as bytes, where equal NaN bits do match.
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        EXPECT_TRUE(same(taken.image().axes[1].minimum, added.image().axes[1].minimum)) << reals.size();
        EXPECT_TRUE(same(taken.image().axes[1].maximum, added.image().axes[1].maximum)) << reals.size();
        EXPECT_EQ(blockOf(taken), blockOf(added)) << reals.size();
    }
    // Complex parts in turn: an odd count of parts, or an axis not set up,
    // is refused.
    CPlotImageData complex;
    ASSERT_TRUE(complex.SetStrings("", "", "", ""));
    ASSERT_TRUE(complex.SetupAxis(2, "z", true));
    EXPECT_FALSE(complex.TakeValues(2, {1.0, 2.0, 3.0}));
    EXPECT_FALSE(complex.TakeValues(0, {1.0}));
    // The refusals above must leave the axis usable. The parts pair up as (3, 4) and (0.6, 0.8),
    // with the magnitudes 5 and 1.
    ASSERT_TRUE(complex.TakeValues(2, {3.0, 4.0, 0.6, 0.8}));
    EXPECT_DOUBLE_EQ(complex.image().axes[2].minimum, 1.0);
    EXPECT_DOUBLE_EQ(complex.image().axes[2].maximum, 5.0);
}

// A block written into the room of a larger one, full of other bytes, is
// the block written afresh: every byte is written.
TEST(PlotImageDataTest, ABlockReusesTheRoomItIsGiven)
{
    CPlotImageData data;
    ASSERT_TRUE(data.SetStrings("src", "today", "tran1", "Transient"));
    ASSERT_TRUE(data.SetupAxis(0, "time", false));
    ASSERT_TRUE(data.SetupAxis(1, "v(out)", false));
    ASSERT_TRUE(data.AddPoint(0, 1.0));
    ASSERT_TRUE(data.AddPoint(1, 2.0));
    // The filler is not zero, so an unwritten terminator, slot tail or descriptor of the unused z
    // axis would show. The extra 4096 bytes must go too, as the comparison covers the size.
    std::vector<std::uint8_t> room(blockOf(data).size() + 4096, 0xA5);
    ASSERT_EQ(data.GetData(filters::kPlotImageMimeType, room), CPlotImageData::GetDataResult::Ok);
    EXPECT_EQ(room, blockOf(data));
    const std::string fresh = filters::buildPlotImageBlock(data.image());
    EXPECT_EQ(std::string(room.begin(), room.end()), fresh);
}

TEST(PlotImageDataTest, BuildingRefusesWhatDoesNotFit)
{
    CPlotImageData fresh;
    EXPECT_FALSE(fresh.SetupAxis(0, "x", false)) << "before the strings";

    CPlotImageData data;
    ASSERT_TRUE(data.SetStrings("", "", "", ""));
    ASSERT_TRUE(data.SetupAxis(0, "x", false));
    ASSERT_TRUE(data.SetupAxis(1, "y", true));
    // The calls run in order while the array is filled. The later cases need axis 2 still not set
    // up, which relies on the empty name being refused.
    struct Case {
        const char* what;
        bool result;
    } const cases[] = {
        {"axis -1", data.SetupAxis(-1, "x", false)},
        {"axis 3", data.SetupAxis(3, "x", false)},
        {"empty name", data.SetupAxis(2, "", false)},
        {"point on an axis not set up", data.AddPoint(2, 1.0)},
        {"complex point on a real axis", data.AddPoint(0, 1.0, 2.0)},
        {"real point on a complex axis", data.AddPoint(1, 1.0)},
        {"point on axis 3", data.AddPoint(3, 1.0)},
        {"unit of an axis not set up", data.SetUnitCode(2, UnitCode::Time)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.result) << c.what;
    // A refusal must change nothing: no point is stored, not even on the axes that are set up.
    EXPECT_EQ(data.image().axes[0].count(), 0u);
    EXPECT_EQ(data.image().axes[1].count(), 0u);
    EXPECT_TRUE(data.image().axes[2].name.empty());
}

TEST(PlotImageDataTest, PointsGrowGeometrically)
{
    CPlotImageData data;
    ASSERT_TRUE(data.SetStrings("", "", "", ""));
    ASSERT_TRUE(data.SetupAxis(0, "x", false));
    ASSERT_TRUE(data.SetupAxis(1, "y", true));
    // Doubling up to 100000 reals takes about 18 capacities (2^17 = 131072), and the 200000 parts
    // of the complex points about as many. Growing to the exact size would give a new capacity for
    // each point.
    std::set<std::size_t> realCapacities, complexCapacities;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(data.AddPoint(0, i));
        ASSERT_TRUE(data.AddPoint(1, i, -i));
        realCapacities.insert(data.image().axes[0].values.capacity());
        complexCapacities.insert(data.image().axes[1].values.capacity());
    }
    EXPECT_LE(realCapacities.size(), 20u);
    EXPECT_LE(complexCapacities.size(), 20u);
    EXPECT_EQ(data.image().axes[1].count(), 100000u);
}

TEST(PlotImageDataTest, GetDataRefusesOtherFormatsAndRepeats)
{
    CPlotImageData data;
    ASSERT_TRUE(data.SetStrings("src", "", "p", ""));
    ASSERT_TRUE(data.SetupAxis(0, "x", false));
    ASSERT_TRUE(data.AddPoint(0, 1.0));

    std::vector<std::uint8_t> untouched{1, 2, 3};
    for (const char* format : {"", "text/plain", "application/x-korvalen-plot-imag", "CF_TEXT"}) {
        EXPECT_EQ(data.GetData(format, untouched), CPlotImageData::GetDataResult::FormatRefused) << format;
        EXPECT_EQ(untouched, (std::vector<std::uint8_t>{1, 2, 3}));
    }
    std::vector<std::uint8_t> first = blockOf(data);
    const std::vector<std::uint8_t> second = blockOf(data);
    EXPECT_EQ(first, second);
    // Byte 80 lies in the plot name's slot, which starts at 77 here. Changing one copy must not
    // show in the next block.
    first[80] ^= 0xFF;
    EXPECT_NE(first, blockOf(data)) << "each block is the caller's own";
}

TEST(PlotImageDataTest, DispatchMembers)
{
    filters::PlotImage image;
    image.plotName = "ac1";
    image.axes[0].name = "frequency";
    image.axes[0].addReal(10.0);
    image.axes[1].name = "v(2)";
    image.axes[1].complex = true;
    image.axes[1].addComplex(0.5, 0.5);
    const auto data = std::make_shared<CPlotImageData>(image);

    // Through dispatch the block travels as a string, zero bytes included, and a refused format
    // comes back as an exception instead of a result code.
    const platform::Variant block =
        data->call("GetData", {platform::Variant::fromString(std::string(filters::kPlotImageMimeType))});
    EXPECT_EQ(block.toString(), filters::buildPlotImageBlock(image));
    EXPECT_EQ(data->get("Axes").toInt(), 2);
    EXPECT_EQ(data->idOfName("GetData"), 1);
    EXPECT_THROW(data->call("GetData", {platform::Variant::fromString("text/plain")}), platform::DispatchError);
    EXPECT_THROW(data->put("Axes", platform::Variant::fromInt(3)), platform::DispatchError);
}

TEST(PlotImageDataTest, UnitCodesOfNames)
{
    // Case does not matter, and db() takes its unit from the name inside: db(v(2)) is voltage
    // decibels, db(i(v1)) current decibels, db(x) plain decibels. In i(v1) the outer letter
    // decides, not the v within.
    const struct {
        const char* name;
        UnitCode code;
    } cases[] = {{"time", UnitCode::Time},
                 {"FREQUENCY", UnitCode::Frequency},
                 {"onoise", UnitCode::None},
                 {"v(out)", UnitCode::Voltage},
                 {"vdb(out)", UnitCode::VoltageDecibels},
                 {"vp(out)", UnitCode::Phase},
                 {"i(v1)", UnitCode::Current},
                 {"idb(v1)", UnitCode::CurrentDecibels},
                 {"db(v(2))", UnitCode::VoltageDecibels},
                 {"db(i(v1))", UnitCode::CurrentDecibels},
                 {"db(x)", UnitCode::Decibels},
                 {"ph(v(2))", UnitCode::Phase},
                 {"p(r1)", UnitCode::Power},
                 {"@r1[p]", UnitCode::Power},
                 {"@r1[i]", UnitCode::Current},
                 {"gain", UnitCode::None}};
    for (const auto& c : cases)
        EXPECT_EQ(filters::unitCodeForName(c.name), c.code) << c.name;
}

} // namespace
