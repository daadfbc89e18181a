/*
 * Checks the shell's rectangle helpers, its test for drawing files of the older format, and the
 * folder taken from the current drawing path. The rectangle cases run in two orientations, told
 * apart by whether top is greater than bottom. A rectangle of four zeros means "none" there, both
 * as input and as result. The file test works on real files that a fixture writes and removes.
 */
#include "schematic/shell/shell_utils.h"

#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace schematic {
namespace {

using platform::Point32;
using platform::Rect32;

// Left and top belong to the rectangle, right and bottom do not, whichever way the vertical axis
// runs.
TEST(RectHelpers, PointInRectangleForBothOrientations)
{
    struct Case {
        Rect32 r;
        Point32 p;
        bool inside;
    };
    const Case cases[] = {
        // drawing orientation: bottom excluded, top included
        {{0, 100, 100, 0}, {0, 100}, true},
        {{0, 100, 100, 0}, {0, 0}, false},
        {{0, 100, 100, 0}, {100, 50}, false},
        {{0, 100, 100, 0}, {99, 1}, true},
        // screen orientation: top included, bottom excluded
        {{0, 0, 100, 100}, {0, 0}, true},
        {{0, 0, 100, 100}, {50, 100}, false},
        {{0, 0, 100, 100}, {-1, 50}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtInRectEx(c.r, c.p), c.inside) << c.p.x << "," << c.p.y << " in " << c.r.top << ">" << c.r.bottom;
}

TEST(RectHelpers, UnionTreatsAllZeroAsNone)
{
    struct Case {
        Rect32 a, b, expected;
    };
    // Taken as a real rectangle, the all-zero one would stretch the first result to the origin,
    // {0, 50, 60, 0}. With top above bottom the union takes the larger top and the smaller bottom;
    // on screen it is the reverse.
    const Case cases[] = {
        {{}, {10, 50, 60, 20}, {10, 50, 60, 20}},
        {{10, 50, 60, 20}, {}, {10, 50, 60, 20}},
        {{0, 10, 10, 0}, {5, 30, 40, 5}, {0, 30, 40, 0}},
        {{0, 0, 10, 10}, {5, 5, 40, 30}, {0, 0, 40, 30}},
        // a screen rectangle without area takes no part
        {{5, 5, 5, 20}, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnionRectEx(c.a, c.b), c.expected);
}

TEST(RectHelpers, IntersectionOfBothOrientations)
{
    struct Case {
        Rect32 a, b, expected;
    };
    // In drawing orientation the overlap takes the smaller top and the larger bottom: tops 100 and
    // 150 give 100, bottoms 0 and 50 give 50. Rectangles that do not meet give all zeros.
    const Case cases[] = {
        {{0, 100, 100, 0}, {}, {}},
        {{}, {0, 100, 100, 0}, {}},
        {{0, 100, 100, 0}, {50, 150, 150, 50}, {50, 100, 100, 50}},
        {{0, 0, 100, 100}, {50, 50, 150, 150}, {50, 50, 100, 100}},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectRectEx(c.a, c.b), c.expected);
}

class OldDrawingFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The ".d" in the folder name is deliberate bait for a search over the whole path. The
        // closing slash lets names be appended directly.
        folder = testing::TempDir() + "old_drawing_files/designs.dwg/";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(testing::TempDir() + "old_drawing_files"); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the caller reads it. An existing file is overwritten, which lets cases reuse a
        // name.
        std::ofstream(folder + name, std::ios::binary) << bytes;
        return folder + name;
    }
    std::string folder;
};

TEST_F(OldDrawingFiles, LooksAtTheFileNameAndTheEndOfTheFile)
{
    struct Case {
        const char* name;
        const char* bytes;
        bool old;
    };
    // Name and content must both fit: ".d" in either case after the first character, but not the
    // current extension, and "DWG" as the last three bytes.
    const Case cases[] = {
        {"amp.D01", "....DWG", true},  {"amp.d1", "xxDWG", true},
        {"amp.D01", "....DWX", false}, {"amp.DWG", "....DWG", false}, // the current format
        {"amp.txt", "....DWG", false},                                // no ".d" in the name
        {".d1", "....DWG", false},                                    // ".d" only at the start of the name
        {"amp.D2", "WG", false},                                      // shorter than the mark
    };
    // Every file lies in the folder "designs.dwg", which does not count.
    for (const Case& c : cases)
        EXPECT_EQ(TestOldDrawingFile(Write(c.name, c.bytes)), c.old) << c.name;
    // The name alone would pass; a file that cannot be read counts as not old.
    EXPECT_FALSE(TestOldDrawingFile(folder + "missing.D01"));
}

TEST(DrawingFolder, FollowsTheDrawingPathSetLast)
{
    CDravApp app;
    // Without a drawing path the folder is empty; once set, it keeps its closing backslash.
    EXPECT_EQ(GetDrawingFolder(app), "");
    app.Paths().SetBase("C:\\work\\amp.DWG");
    EXPECT_EQ(GetDrawingFolder(app), "C:\\work\\");
}

} // namespace
} // namespace schematic
