// The real program on a real X display: Trova5 starts under Xvfb
// (xvfb-run) on the RC example's results, its probe object plots v(out) as
// the drawing's cross-probe does, and a screenshot taken with screen_grab
// shows the graph: the reference picture of the graph area is found on the
// screen and compared with a tolerance.
#include "testsupport/picture_compare.h"
#include "viewer/app/tests/rc_example_run.h"
#include "viewer/app/tests/xvfb_viewer.h"

#include "testsupport/test_main.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <unistd.h>

namespace trova {
namespace {

namespace fs = std::filesystem;

const char* const kScreenReference = KORVALEN_TEST_DATA "/rc_step_screen.png";

class XvfbPicture : public XvfbViewer {};

TEST_F(XvfbPicture, TheProgramsWindowShowsTheProbedStepOnTheScreen)
{
    ASSERT_FALSE(RunRcExample(folder_).empty());
    ASSERT_TRUE(fs::exists(folder_ / "rc.raw"));
    StartProgram();

    RunScript("load " + (folder_ / "rc.raw").string() + "\r\nplot v(out)\r\n");

    const QImage reference(QString::fromLatin1(kScreenReference));
    QImage screen;
    if (reference.isNull()) {
        // The first run on a machine: the screen, once it shows the plot,
        // is kept to cut the reference from.
        xvfb::WaitFor([&] { return FindPlotFrame(screen = display_->Screenshot()).has_value(); });
        screen.save(QString::fromStdString((fs::temp_directory_path() / "trova_xvfb_screen.png").string()));
        FAIL() << "no reference picture " << kScreenReference << ": the screen is in "
               << (fs::temp_directory_path() / "trova_xvfb_screen.png");
    }
    // The window is drawn some time after the call: the screen is taken
    // until the graph shows.
    imagecmp::Difference best;
    QPoint best_at;
    const bool shown = xvfb::WaitFor([&] {
        screen = display_->Screenshot();
        const std::optional<QPoint> at = imagecmp::FindReference(screen, reference);
        if (!at)
            return false;
        const imagecmp::Difference d = imagecmp::CompareGrey(screen.copy(QRect(*at, reference.size())), reference);
        if (d.mean < best.mean) {
            best = d;
            best_at = *at;
        }
        return d.mean < 3.0 && d.far_share < 0.002;
    });
    const fs::path kept = fs::temp_directory_path() / "trova_xvfb_shown.png";
    screen.save(QString::fromStdString(kept.string()));
    EXPECT_TRUE(shown) << "the graph did not show on the screen (kept in " << kept << "): best mean difference "
                       << best.mean << ", share of far pixels " << best.far_share << " at " << best_at.x() << ","
                       << best_at.y();
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QCoreApplication);
