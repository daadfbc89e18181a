// The parts bin's window offscreen over the fixture folder: the part under
// a point, the one-time report of bad lines and symbol paths, and the beep
// of a press on a cell whose symbol cannot be loaded.
#include "schematic/dialogs/ui/parts_bin_bar_window.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>

namespace schematic {
namespace {

// A plain struct that each test creates for itself, not a test framework fixture. The recorder is
// declared before the bar, so it is there before the bar is built and goes away after it.
struct BarFixture {
    BarFixture()
    {
        // A root without symbol libraries, which no earlier run made: every
        // symbol path is bad.
        platform::setInstallRoot((std::filesystem::temp_directory_path() / "no-install-root").string());
        // The size is fixed before loading and painting because cells are found by position; at
        // another size FirstCell might miss.
        bar.resize(140, 700);
        bar.LoadTabsFrom(std::string(KORVALEN_TEST_DATA) + "/ppl");
        bar.show();
    }
    // grab() draws the widget at once, even offscreen, and processEvents then runs whatever the
    // drawing left in the event queue. The checks on reports need both steps.
    void Paint()
    {
        bar.grab();
        QApplication::processEvents();
    }
    // The install root is a global setting that outlives the fixture, so it is set again here and
    // doesn't stay on the temp path for later tests.
    ~BarFixture() { platform::setInstallRoot(""); }
    // Halfway across the list and 20 pixels below its top, which lies in the first cell. It is
    // worked out from ListRect at each call, so it follows the current layout.
    QPoint FirstCell() const { return bar.ListRect().topLeft() + QPoint(bar.ListRect().width() / 2, 20); }
    platform::ScopedRecordingMessages messages;
    CPartsBinBar bar;
};

TEST(PartsBinWindow, NamesThePartUnderAPoint)
{
    BarFixture f;
    ASSERT_EQ(f.bar.Model().TabCount(), 2);
    EXPECT_EQ(f.bar.Model().CurrentTabName(), "Passive");
    EXPECT_EQ(f.bar.GetEntryNameAt(f.FirstCell()), "C1");
    f.bar.ShowTab(1);
    EXPECT_EQ(f.bar.Model().CurrentTabName(), "Transistors");
    EXPECT_EQ(f.bar.GetEntryNameAt(f.FirstCell()), "2N2222");
    // Same height as the first cell but only 2 pixels from the left edge, which is outside the
    // list; a point on no part gives an empty name.
    EXPECT_EQ(f.bar.GetEntryNameAt(QPoint(2, f.bar.ListRect().top() + 20)), "") << "a point on the tab strip";
}

TEST(PartsBinWindow, BadLinesAndPathsAreReportedOncePerRun)
{
    BarFixture f;
    // The tab is switched before the first Paint, so the one report expected below is about
    // Transistors and not about Passive, whose symbol paths are bad as well.
    f.bar.ShowTab(1);
    f.Paint();
    // One message gathers all errors of the file, the bad line and the bad path together.
    ASSERT_EQ(f.messages.shown.size(), 1u);
    const auto& report = f.messages.shown[0];
    EXPECT_EQ(report.caption, "PPL File Errors");
    EXPECT_EQ(report.style, platform::mb::IconWarning);
    // rfind with start 0 can only match at the very beginning, so this checks that the text starts
    // with the file name.
    EXPECT_EQ(report.text.rfind("Errors in file \"Transistors.@@@\":", 0), 0u) << report.text;
    EXPECT_NE(report.text.find("\nThe format of file line \"BADLINE\" is invalid."), std::string::npos);
    // The path is reported in full, with the symbol base in front, not as it stands in the tab
    // file.
    EXPECT_NE(report.text.find("\nThe symbol pathname \"" + PartsBinSymbolBase() + "\\symlib.sym\\Q\" is invalid."),
              std::string::npos)
        << report.text;
    // Forces a second drawing of the same bad tab; the count must stay at one, or every repaint
    // would bring up the message.
    f.bar.update();
    f.Paint();
    EXPECT_EQ(f.messages.shown.size(), 1u);
}

TEST(PartsBinWindow, APressOnAPartWhoseSymbolDoesNotLoadBeeps)
{
    BarFixture f;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(f.FirstCell()), QPointF(f.bar.mapToGlobal(f.FirstCell())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the beep can be checked right away.
    QApplication::sendEvent(&f.bar, &press);
    EXPECT_EQ(f.messages.beeps, (std::vector<std::uint32_t>{platform::mb::IconError}));
}

TEST(PartsBinWindow, AnEmptyFolderGivesNoTabsAndPressesDoNothing)
{
    // BarFixture isn't used because it loads the folder with two tabs; the recorder still comes
    // before the bar.
    platform::ScopedRecordingMessages messages;
    CPartsBinBar bar;
    bar.resize(140, 700);
    bar.LoadTabsFrom(std::string(KORVALEN_TEST_DATA) + "/no-such-folder");
    bar.show();
    bar.grab();
    QApplication::processEvents();
    // A point well inside the list, where a cell would be if there were any parts.
    const QPoint inList = bar.ListRect().topLeft() + QPoint(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(inList), QPointF(bar.mapToGlobal(inList)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &press);
    EXPECT_EQ(bar.GetEntryNameAt(inList), "");
    EXPECT_TRUE(messages.beeps.empty());
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
} // namespace schematic

// The bar is a widget, so a full QApplication is needed.
KORVALEN_TEST_APPLICATION(QApplication);
