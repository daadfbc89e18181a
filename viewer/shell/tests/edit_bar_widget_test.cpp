/*
 * Exercises the edit bars as real dock widgets in a main window. The fixture docks only the
 * command bar at the bottom, so a test can see it alone before adding the output bar. One test
 * follows the toggle button as the neighbour is hidden and shown; the other checks text limits,
 * line endings and file loading in the editors.
 */
#include "viewer/shell/ui/edit_bar_widget.h"

#include "folder_tree.h"
#include "platform/message_service.h"
#include "qt_app.h"

#include <QApplication>
#include <QMainWindow>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace viewershell {
namespace {

class EditBarWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shell_test::EnsureApplication(); }
    void SetUp() override
    {
        frame.resize(800, 600);
        frame.setCentralWidget(new QWidget);
        command = new CEditBar(kCommandBarId, true);
        output = new CEditBar(kOutputBarId, true);
        commandDock = DockEditBar(frame, command, Qt::BottomDockWidgetArea);
        frame.show();
    }

    QMainWindow frame;
    CEditBar* command = nullptr;
    CEditBar* output = nullptr;
    QDockWidget* commandDock = nullptr;
};

TEST_F(EditBarWidgetTest, ToggleButtonFollowsTheOtherBarsOfTheSide)
{
    command->UpdateToggleButton();
    EXPECT_TRUE(command->ToggleButton()->isHidden()) << "alone on its side";
    QDockWidget* outputDock = DockEditBar(frame, output, Qt::BottomDockWidgetArea);
    command->UpdateToggleButton();
    EXPECT_FALSE(command->ToggleButton()->isHidden());
    // On the bottom side the arrow points right while the other bar is shown and left while it is
    // hidden.
    EXPECT_EQ(command->GetToggleArrow(), ToggleArrow::Right);

    output->HideButton()->click();
    EXPECT_TRUE(outputDock->isHidden());
    EXPECT_EQ(command->GetToggleArrow(), ToggleArrow::Left);

    // The command bar's toggle acts on its neighbour: it brings the output bar back, then hides it
    // again, and leaves its own dock visible.
    command->ToggleButton()->click();
    EXPECT_FALSE(outputDock->isHidden());
    EXPECT_EQ(command->GetToggleArrow(), ToggleArrow::Right);
    command->ToggleButton()->click();
    EXPECT_TRUE(outputDock->isHidden());
    EXPECT_FALSE(commandDock->isHidden());

    output->ShowBar();
    EXPECT_FALSE(outputDock->isHidden());
    EXPECT_EQ(command->GetToggleArrow(), ToggleArrow::Right);
    // The dock sizes settle in the event loop, so the widths mean nothing until it has run.
    QApplication::processEvents();
    EXPECT_NEAR(commandDock->width(), outputDock->width(), 12) << "shown again: the side is shared equally";
}

TEST_F(EditBarWidgetTest, OutputAppendsInPlaceAndCommandTextReadsAsCrLf)
{
    // A limit of 13 leaves room for 12 characters. Line ends count as one, so three lines of 4
    // just fit; the fourth makes 16 and pushes out "one\n".
    output->SetTextLimit(13);
    output->AppendText("one\r\ntwo\r\n");
    output->AppendText("six\r\n");
    EXPECT_EQ(output->Editor()->toPlainText(), "one\ntwo\nsix\n");
    output->AppendText("ten\r\n");
    EXPECT_EQ(output->Editor()->toPlainText(), "two\nsix\nten\n") << "whole lines dropped from the front";

    int changes = 0;
    command->SetChangeHandler([&] { ++changes; });
    command->SetText("let a = 1\r\nprint a\r\n");
    EXPECT_EQ(command->Text(), "let a = 1\r\nprint a\r\n");
    EXPECT_GT(changes, 0);

    shell_test::FolderTree tree;
    tree.file("s.scp", "print 2\r\n");
    EXPECT_TRUE(command->LoadFile(tree.path("s.scp")));
    EXPECT_EQ(command->Text(), "print 2\r\n");
    // Captures the error message of the failing load. That load must also leave the earlier text
    // as it was.
    platform::ScopedRecordingMessages messages;
    EXPECT_FALSE(command->LoadFile(tree.path("missing.scp")));
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(command->Text(), "print 2\r\n");
}

} // namespace
} // namespace viewershell
