/*
 * Checks two groups of helpers: the lookup of environment values for scripts, and the conversion
 * between device pixels and hundredths of a millimetre. The lookup tests fill the buffer with
 * stars first, so a write that should not happen shows up. The conversion tests feed made-up
 * display sizes through a recording device context and convert points in place, in both
 * directions. The last of them use a device that reports no size, where the logical resolution has
 * to serve instead.
 */
#include "viewer/document/viewer_utils.h"

#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace graphdoc {
namespace {

using platform::DeviceCaps;
using platform::Point32;

TEST(ScriptEnvironment, ProgramFolderIsCopiedOnlyWhenItFits)
{
    const std::string folder = "/opt/korvalen/programs/trova/x"; // 30 characters
    ASSERT_EQ(folder.size(), 30u);
    struct Case {
        const char* name;
        std::size_t size;
        bool copied;
    };
    // The name matches in any case. The folder has 30 characters and needs 31 bytes with its
    // closing zero, so a size of 30 copies nothing.
    const Case cases[] = {
        {"MARRIKSDIR", 10, false},
        {"Marriksdir", 30, false},
        {"marriksdir", 31, true},
        {"MarriksDir", 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        std::string buffer(64, '*');
        // The result is the folder's length whether or not it was copied, so a caller cannot tell
        // from it alone that the buffer was too small.
        EXPECT_EQ(GetScriptEnvironment(c.name, buffer.data(), c.size, folder), 30u);
        if (c.copied)
            EXPECT_EQ(std::string(buffer.c_str()), folder);
        else
            EXPECT_EQ(buffer, std::string(64, '*'));
    }
}

TEST(ScriptEnvironment, OtherNamesComeFromTheProcessEnvironment)
{
    ASSERT_EQ(::setenv("KORVALEN_VIEWER_UTILS_TEST", "abc", 1), 0);
    ::unsetenv("KORVALEN_VIEWER_UTILS_UNSET");
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t result;
        const char* buffer_after;
    };
    // When the value fits, the result is its length without the zero, 3 for abc; when it does not,
    // the result is the size needed with the zero, 4. An unset name gives 0.
    const Case cases[] = {
        {"KORVALEN_VIEWER_UTILS_TEST", 4, 3, "abc"},     // value and zero fit
        {"KORVALEN_VIEWER_UTILS_TEST", 3, 4, "*******"}, // the size needed
        {"KORVALEN_VIEWER_UTILS_UNSET", 8, 0, "*******"},
        {"Marriksdirx", 8, 0, "*******"}, // not the program folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        std::string buffer(7, '*');
        buffer.reserve(16);
        EXPECT_EQ(GetScriptEnvironment(c.name, buffer.data(), c.size, "/folder"), c.result);
        EXPECT_STREQ(buffer.c_str(), c.buffer_after);
    }
    ::unsetenv("KORVALEN_VIEWER_UTILS_TEST");
}

// A display as it reports itself: pixels and millimetres along x and y.
DeviceCaps display(int res_x, int size_x, int res_y, int size_y)
{
    DeviceCaps caps;
    caps.horzRes = res_x;
    caps.horzSize = size_x;
    caps.vertRes = res_y;
    caps.vertSize = size_y;
    return caps;
}

TEST(Himetric, PixelsBecomeHundredthsOfAMillimetre)
{
    // 508 mm is 20 inches and 254 mm is 10, so this display has 96 pixels per inch along x and 72
    // along y. Different values per axis reveal a mix-up of the two.
    const platform::RecordingDC dc(display(1920, 508, 720, 254));
    struct Case {
        Point32 pixels;
        Point32 himetric;
    };
    // Results are rounded to the nearest unit, alike for both signs: 2 pixels along x are 52.9 and
    // become 53, and -2 become -53.
    const Case cases[] = {
        {{96, 72}, {2540, 2540}},
        {{0, 0}, {0, 0}},
        {{1, 1}, {26, 35}},
        {{2, 2}, {53, 71}},
        {{-2, -2}, {-53, -71}},
        {{3, -5}, {79, -176}},
        {{1920, 720}, {50800, 25400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels.x) + "," + std::to_string(c.pixels.y));
        Point32 p = c.pixels;
        DeviceToHimetric(dc, p);
        EXPECT_EQ(p, c.himetric);
    }
}

TEST(Himetric, TheInchIsSlightlyLongerThan254Millimetres)
{
    // With 25.4 the result would be 26458333; the longer inch gives fewer
    // hundredths of a millimetre per pixel.
    const platform::RecordingDC dc(display(1920, 508, 1920, 508));
    // The difference is about two parts in a million, so it takes a million pixels to show; at 96
    // pixels both inches give 2540.
    Point32 p{1000000, -1000000};
    DeviceToHimetric(dc, p);
    EXPECT_EQ(p, (Point32{26458281, -26458281}));
}

TEST(Himetric, HundredthsOfAMillimetreBecomePixels)
{
    const platform::RecordingDC dc(display(1920, 508, 720, 254));
    struct Case {
        Point32 himetric;
        Point32 pixels;
    };
    // The values sit on either side of half a pixel: along x, 13 is 0.49 pixels and gives 0, while
    // 14 is 0.53 and gives 1.
    const Case cases[] = {
        {{2540, 2540}, {96, 72}},
        {{13, 17}, {0, 0}},
        {{14, 18}, {1, 1}},
        {{-14, -18}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.himetric.x) + "," + std::to_string(c.himetric.y));
        Point32 p = c.himetric;
        HimetricToDevice(dc, p);
        EXPECT_EQ(p, c.pixels);
    }
    // A pixel spans about 26 units along x and 35 along y, so rounding to a whole unit never
    // shifts the way back by a pixel.
    for (int px = -300; px <= 300; ++px) {
        Point32 p{px, px};
        DeviceToHimetric(dc, p);
        HimetricToDevice(dc, p);
        ASSERT_EQ(p, (Point32{px, px}));
    }
}

// A device that reports no size in millimetres (and, with logical 0, no
// resolution at all).
class SizelessDC : public platform::RecordingDC {
public:
    SizelessDC(int logical_x, int logical_y) : logical_x_(logical_x), logical_y_(logical_y) {}
    std::int32_t getDeviceCaps(int index) const override
    {
        switch (index) {
        case platform::HORZSIZE:
        case platform::VERTSIZE: return 0;
        case platform::LOGPIXELSX: return logical_x_;
        case platform::LOGPIXELSY: return logical_y_;
        default: return RecordingDC::getDeviceCaps(index);
        }
    }

private:
    int logical_x_, logical_y_;
};

TEST(Himetric, DevicesWithoutASizeUseTheirLogicalResolution)
{
    const SizelessDC logical(100, 50);
    Point32 p{100, 100};
    DeviceToHimetric(logical, p);
    // At 100 pixels per inch, 100 pixels are one inch, 2540; at 50 per inch they are two inches,
    // 5080.
    EXPECT_EQ(p, (Point32{2540, 5080}));

    // Only the x resolution is 0, yet y must stay unchanged too: the point is converted on both
    // axes or not at all.
    const SizelessDC none(0, 50);
    for (auto convert : {&DeviceToHimetric, &HimetricToDevice}) {
        Point32 q{7, 9};
        convert(none, q);
        EXPECT_EQ(q, (Point32{7, 9}));
    }
}

} // namespace
} // namespace graphdoc
