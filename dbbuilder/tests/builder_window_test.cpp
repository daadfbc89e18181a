// Catalux's main window over a fixture tree: compiles, the status list kept
// across an index-then-database compile, automatic runs and Stop.
#include "dbbuilder/tests/builder_fixture.h"
#include "dbbuilder/ui/builder_window.h"
#include "platform/user_folders.h"
#include "testsupport/event_wait.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

KORVALEN_TEST_APPLICATION(QApplication);

using namespace dbbuilder;
using dbbuilder::testing::BuilderTree;

namespace {

void WwWriteTree(const BuilderTree& tree)
{
    tree.Write("lib.@@@", "..\\PR\r\n");
    tree.Write("pr/a.lib", "*****\r\n*SRC=2N3904;Q2N3904;BJTs NPN;General;small NPN\r\n"
                           ".MODEL Q2N3904 NPN (BF=300)\r\n*****\r\n");
}

// Serves events until the window's compile has ended.
bool WwSettle(const CataluxWindow& window)
{
    return korvalen::test::WaitForEvent(
        [&window] { return !window.StatusLines().isEmpty() && !window.rules().running(); });
}

} // namespace

TEST(CataluxWindow, CompilesWhatIsChosen)
{
    BuilderTree tree;
    WwWriteTree(tree);
    CataluxWindow window(tree.folders(), false, false);
    EXPECT_TRUE(window.choiceButton(CompileChoice::Both)->isChecked());
    EXPECT_TRUE(window.compileButton()->isEnabled());
    EXPECT_FALSE(window.stopButton()->isEnabled());
    EXPECT_EQ(window.StateText(), "Idle");

    window.compileButton()->click();
    QStringList lines = window.StatusLines();
    EXPECT_EQ(lines.first(), "--- Index ---");
    EXPECT_EQ(lines.last(), "--- Database Complete ---");
    EXPECT_EQ(window.StateText(), "Idle");
    EXPECT_FALSE(window.stopButton()->isEnabled());
    EXPECT_FALSE(window.rules().errors());
    EXPECT_TRUE(tree.Exists("index.@@@"));
    EXPECT_TRUE(tree.Exists("dbase.@@@"));

    // The index alone, then the database alone: the index's lines stay.
    window.choiceButton(CompileChoice::Index)->click();
    window.compileButton()->click();
    EXPECT_EQ(window.StatusLines().last(), " ");
    window.choiceButton(CompileChoice::Database)->click();
    window.compileButton()->click();
    lines = window.StatusLines();
    EXPECT_EQ(lines.first(), "--- Index ---");
    EXPECT_EQ(lines.last(), "--- Database Complete ---");
    EXPECT_EQ(tree.Read("Catalux.log"), "--- Database ---\r\n--- Database Complete ---\r\n");
    // Edit Library starts its choice in the user's library folder (the
    // install's are only read), made when missing; a cancelled choice opens
    // nothing.
    EXPECT_TRUE(window.editLibraryButton()->isEnabled());
    std::string start;
    window.SetChooseLibrary([&start](const std::string& folder) {
        start = folder;
        return std::string();
    });
    window.editLibraryButton()->click();
    EXPECT_EQ(start, platform::userLibraryFolder());
    EXPECT_TRUE(std::filesystem::is_directory(start));
    // Any other compile starts a fresh list.
    window.compileButton()->click();
    EXPECT_EQ(window.StatusLines().first(), "--- Database ---");
}

TEST(CataluxWindow, AutomaticRunsCloseUnlessStopped)
{
    BuilderTree tree;
    WwWriteTree(tree);
    {
        CataluxWindow window(tree.folders(), true, false);
        window.show();
        ASSERT_TRUE(WwSettle(window));
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_FALSE(window.rules().errors());
    }
    {
        CataluxWindow window(tree.folders(), true, false);
        window.show();
        // Stop is pressed at the run's first report.
        QTimer::singleShot(0, &window, [&window] { window.stopButton()->click(); });
        ASSERT_TRUE(WwSettle(window));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.StateText(), "Idle");
        EXPECT_TRUE(window.StatusLines().contains("--- Index Interrupted ---"));
        EXPECT_FALSE(window.StatusLines().contains("--- Database ---"));
        EXPECT_TRUE(window.compileButton()->isEnabled());
        EXPECT_FALSE(window.stopButton()->isEnabled());
        // The stop request ended with the run: the next compile runs whole.
        window.compileButton()->click();
        EXPECT_EQ(window.StatusLines().last(), "--- Database Complete ---");
        EXPECT_TRUE(window.isVisible());
        window.close();
    }
}
