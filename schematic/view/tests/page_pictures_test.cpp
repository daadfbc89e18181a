// Pictures of the example drawings as the view paints them offscreen (grid,
// border, zone frame and items) at the whole page, at the default size and
// at twice it, compared with the kept references with a tolerance.
// KORVALEN_REGENERATE_PICTURES=1 writes new references instead (look at
// them before keeping them).
#include "schematic/view/tests/view_window_fixture.h"

#include "testsupport/picture_compare.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace schematic {
namespace {

namespace fs = std::filesystem;

const fs::path kReferences = fs::path(KORVALEN_TEST_DATA);

bool Regenerating()
{
    const char* v = std::getenv("KORVALEN_REGENERATE_PICTURES");
    return v && std::string(v) == "1";
}

struct Shot {
    const char* drawing; // below the examples folder
    const char* name;    // of the reference
    double zoom;         // 0: the whole page
};

// The drawing opened with its border and zones shown, in a 480 by 360 view
// at a zoom, centred on the drawing's items.
QImage Picture(const Shot& shot, std::string& problem)
{
    test::RecordedViewWindow w;
    w.app.Preferences().showGrid = 1;
    w.app.Preferences().displayAll = 1;
    w.app.Preferences().gridDivSize = 0.254;
    if (!w.OpenExample(shot.drawing, problem))
        return {};
    CDravDrawing& drawing = *w.drawing;
    drawing.m_border[2] = 1;
    drawing.m_border[3] = 1;
    w.Show(480, 360);
    CDravPageView& view = *w.view;
    if (shot.zoom == 0) {
        view.ZoomToPage(drawing.m_pageWidth, drawing.m_pageHeight);
    } else {
        const Rect32 items = NormalizedRect(view.GetPage()->GetItemsExtent(false));
        const Point32 middle{(items.left + items.right) / 2, (items.top + items.bottom) / 2};
        view.m_ptCurrent = DrawingToView(middle, view.Zoom());
        view.ZoomTo(shot.zoom, true);
    }
    QApplication::processEvents();
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class PagePictures : public ::testing::TestWithParam<Shot> {};

TEST_P(PagePictures, MatchesReference)
{
    const Shot& shot = GetParam();
    std::string problem;
    const QImage picture = Picture(shot, problem);
    ASSERT_FALSE(picture.isNull()) << problem;
    const fs::path reference = kReferences / (std::string(shot.name) + ".png");
    if (Regenerating()) {
        ASSERT_TRUE(picture.save(QString::fromStdString(reference.string())));
        return;
    }
    const QImage expected(QString::fromStdString(reference.string()));
    ASSERT_FALSE(expected.isNull()) << reference << " is missing";
    const imagecmp::Difference d = imagecmp::CompareGrey(picture, expected);
    EXPECT_LT(d.mean, 2.0) << shot.name;
    EXPECT_LT(d.far_share, 0.005) << shot.name;
}

const Shot kShots[] = {
    {"rc/rc.DWG", "rc_page", 0},     {"rc/rc.DWG", "rc_zoom1", 1},     {"rc/rc.DWG", "rc_zoom2", 2},
    {"amp/amp.DWG", "amp_page", 0},  {"amp/amp.DWG", "amp_zoom1", 1},  {"amp/amp.DWG", "amp_zoom2", 2},
    {"hier/top.DWG", "top_page", 0}, {"hier/top.DWG", "top_zoom1", 1}, {"hier/top.DWG", "top_zoom2", 2},
};

INSTANTIATE_TEST_SUITE_P(Examples, PagePictures, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& p) { return std::string(p.param.name); });

// A picture differs from the reference of another drawing: the comparison
// sees a wrong page.
TEST(PagePictureCompare, OtherDrawingDiffers)
{
    std::string problem;
    const QImage rc = Picture(kShots[1], problem);
    const QImage amp = Picture(kShots[4], problem);
    ASSERT_FALSE(rc.isNull() || amp.isNull()) << problem;
    const imagecmp::Difference d = imagecmp::CompareGrey(rc, amp);
    EXPECT_TRUE(d.mean >= 2.0 || d.far_share >= 0.005);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
