// What the set-up dialog itself decides: loading a template fills its
// fields, a wrong header leaves them alone, and OK refuses an incomplete
// definition with the message that names the gap.
#include "viewer/digital/ui/digital_setup_dialog.h"

#include "platform/message_service.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace digital {
namespace {

// QApplication keeps a reference to argc and uses argv for its whole life, so both live at file
// level and not in SetUp.
int argc = 1;
char arg0[] = "digital_setup_dialog_test";
char* argv[] = {arg0, nullptr};

class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows one application object per process and needs it before a widget is created. If
        // one already exists, app stays null and the fixture does not own it.
        if (!QApplication::instance())
            app = std::make_unique<QApplication>(argc, argv);
    }
    std::unique_ptr<QApplication> app;
    platform::ScopedRecordingMessages messages;
};

TEST_F(SetupDialogTest, LoadingATemplateFillsTheDialog)
{
    CDigiInitDlg dialog(DigitalSetup{}, "/tmp/rc.raw", "Trova5");
    // The numbers in brackets count from 1: NODENAME(1.2) is the second node of bus 1.
    dialog.LoadTemplateText("* Plotvane Digital-Data Viewer Template.\nCLOCK=clk\nTRANS=1\nBUSCOUNT=2\n"
                            "BUSNAME(1)=A\nENCODE(1)=0\nDISPLAY(1)=Binary\nLOGICTYPE(1)=0\nINVERT(1)=0\n"
                            "NODECOUNT(1)=2\nNODENAME(1.1)=a1\nNODENAME(1.2)=a0\n"
                            "BUSNAME(2)=B\nENCODE(2)=0\nDISPLAY(2)=Decimal\nLOGICTYPE(2)=0\nINVERT(2)=0\n"
                            "NODECOUNT(2)=1\nNODENAME(2.1)=b\n");
    // The clock node's field is the first line edit the dialog yields, so adding one ahead of it
    // would break this lookup.
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().front()->text(), "clk");
    ASSERT_EQ(dialog.Setup().buses.size(), 2u);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Setup().buses[0].nodes, (std::vector<std::string>{"a1", "a0"}));
}

TEST_F(SetupDialogTest, OkRefusesAnIncompleteDefinition)
{
    CDigiInitDlg dialog(DigitalSetup{}, "", "Trova5");
    // Called directly, without running the dialog; the recorder collects the message that would
    // otherwise be shown.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "Error: The clock node is not defined.");
}

TEST_F(SetupDialogTest, AWrongHeaderIsReportedAndChangesNothingElse)
{
    DigitalSetup s;
    // A clock name set beforehand tells a field left alone from one that was emptied or
    // overwritten with x.
    s.clock_node = "keep";
    CDigiInitDlg dialog(s, "", "Trova5");
    dialog.LoadTemplateText("* Something\nCLOCK=x\n");
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().front()->text(), "keep");
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "This is not a valid Digital-Data Viewer template file.");
}

} // namespace
} // namespace digital
