// The farm client's windows, offscreen: the cost calculator's buttons do
// what its rules say (messages, the dialog staying open, the settings and
// the run state taken on Simulate), and the status window shows a batch's
// stages, the cluster's answers and an abort as the worker reports them.
#include "browser/launcher/farm_windows.h"

#include "browser/parts/part_document.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

using namespace browser;
using korvalen::FindControl;
using korvalen::test::kEventCeilingMs;

namespace {

// A batch of `count` cases that runs until it is cancelled, or, with
// finishAfter > 0, completes after that many polls.
class WindowFarmTransport : public FarmTransport {
public:
    explicit WindowFarmTransport(int finishAfter) : finishAfter_(finishAfter) {}
    FarmResult Connect() override { return {true, "Slurmctld(primary) at head is UP"}; }
    // Only the number of cases is kept; the other answers of this transport are worked out from
    // it, so Submit has to come before Poll, Collect and Abort.
    FarmResult Submit(const std::vector<FarmCase>& cases, const std::string&, double) override
    {
        count_ = static_cast<int>(cases.size());
        return {true, "Submitted " + std::to_string(count_) + " cases as job 77."};
    }
    FarmResult Poll(FarmProgress& progress) override
    {
        progress = {};
        // The order of the tests matters: once cancelled, or with finishAfter_ at 0, the poll
        // counter is not touched. With finishAfter_ 3, polls one and two report a running batch
        // and the third reports the end.
        const bool done = cancelled_ || (finishAfter_ > 0 && ++polls_ >= finishAfter_);
        // The three counts add up to count_ at each poll, which needs a batch of at least 2 cases.
        // Five cases give 2 completed and 3 running, then 5 completed at the end, or 2 completed
        // and 3 failed after an abort.
        progress.completed = done ? (cancelled_ ? 2 : count_) : 2;
        progress.failed = cancelled_ ? count_ - 2 : 0;
        progress.running = done ? 0 : count_ - 2;
        // The index counts from 0 and the name from 1, so index 2 is L1C3, the same name
        // StartWindowFarm gives the third case.
        for (int i = 2; i < count_ && cancelled_; ++i)
            progress.failures.push_back({i, "L1C" + std::to_string(i + 1), kFarmCancelledReason});
        progress.finished = done;
        return {true, "77_1|COMPLETED"};
    }
    FarmResult Collect(FarmCollection& collection) override
    {
        collection.collected = cancelled_ ? 2 : count_;
        return {true,
                "Collected " + std::to_string(collection.collected) + " of " + std::to_string(count_) + " cases."};
    }
    FarmResult CheckNodes() override { return {true, {}}; }
    FarmResult Receive(FarmProgress&) override { return {true, {}}; }
    void Release() override {}
    FarmResult Abort() override
    {
        // Abort only raises the flag; the next Poll turns it into a finished batch with failed
        // cases.
        cancelled_ = true;
        return {true, "The batch was cancelled; 2 of " + std::to_string(count_) + " cases finished."};
    }

private:
    int finishAfter_;
    int polls_ = 0;
    int count_ = 0;
    // Atomic, so that Abort may run on another thread than Poll. The plain counters beside it have
    // no such protection and rely on the order of the calls.
    std::atomic<bool> cancelled_{false};
};

// The transport moves into the connection and from there into the thread object, so a test steers
// it only through finishAfter and the dialog's buttons. Case names start at L1C1 to agree with the
// names the transport reports as failed.
std::unique_ptr<CDlgThread> StartWindowFarm(int finishAfter, int cases)
{
    FarmConnection connection;
    connection.transport = std::make_unique<WindowFarmTransport>(finishAfter);
    std::vector<FarmCase> list;
    for (int i = 1; i <= cases; ++i)
        list.push_back({"L1C" + std::to_string(i), "/w/amp/L1C" + std::to_string(i) + ".ckt", "/w/amp"});
    return std::make_unique<CDlgThread>(std::move(connection), list, "amp", FarmStatus(100.0, cases), 1);
}

// Reads either kind of edit by trying the line edit first. An id that matches neither gives a text
// naming the id, so a comparison fails with a readable message instead of a null access.
QString WindowText(const QWidget& dialog, int id)
{
    if (auto* edit = FindControl<QLineEdit>(dialog, id))
        return edit->text();
    if (auto* text = FindControl<QPlainTextEdit>(dialog, id))
        return text->toPlainText();
    return QStringLiteral("<no control %1>").arg(id);
}

// The id must belong to a line edit, as the pointer is used unchecked. setText also works on a
// read-only edit, which a user could not type into.
void SetWindowText(const QWidget& dialog, int id, const char* text)
{
    FindControl<QLineEdit>(dialog, id)->setText(QString::fromLatin1(text));
}

// click() does nothing on a disabled button, so a press that must have an effect needs the button
// enabled first.
void Press(const QWidget& dialog, int id)
{
    FindControl<QPushButton>(dialog, id)->click();
}

} // namespace

TEST(FarmWindows, CostCalculatorButtons)
{
    testsupport::TemporaryHive hive;
    // An assertion rather than an expectation, so the test ends here before it writes settings
    // without a hive of its own.
    ASSERT_TRUE(hive.made());
    // Stored before the dialog is built, because the first checks read the edits as they open.
    // Speed 2 with 1.5 and 4 gives 1.5 x 4 x 2 = 12.00, and speed 1 later gives 6.000; both are
    // shown with four significant digits.
    platform::writeProfileString("browser", kFarmSection, "This Computers Speed", "2");
    platform::writeProfileString("browser", kFarmSection, "Farm IP", "old-host");
    platform::ScopedRecordingMessages messages;
    ProbeRunState runState;
    runState.remoteRun = true; // Simulate with the box clear takes it away
    CFarmCostDlg dialog("browser", 1.5, 4, &runState);
    EXPECT_EQ(WindowText(dialog, CFarmCostDlg::kEstimatedCostEdit).toStdString(), "12.00");
    EXPECT_EQ(WindowText(dialog, CFarmCostDlg::kAuthorizedCostEdit).toStdString(), "15.00");
    EXPECT_EQ(WindowText(dialog, CFarmCostDlg::kAddressEdit).toStdString(), "old-host");

    // Inside this test the struct's name hides the helper function of the same name, so the helper
    // has to be called as ::Press.
    struct Press {
        const char* speed;
        const char* authorized;
        int button;
        const char* message; // "" none
        const char* estimatedCost;
        bool accepted;
    };
    // The rows run in order on one dialog and build on each other. The two refused speeds leave
    // the estimate at 12.00, and speed 1 brings it to 6.000. An authorized cost of 5 is then below
    // the estimate and is refused, while 6 equals it and passes, so the limit itself is allowed.
    static constexpr Press kPresses[] = {
        {"fast", "15", CFarmCostDlg::kDoCalcButton, "Invalid Spice Value", "12.00", false},
        {"0", "15", CFarmCostDlg::kDoCalcButton, kFarmSpeedMissing, "12.00", false},
        {"1", "15", CFarmCostDlg::kDoCalcButton, "", "6.000", false},
        {"1", "5", CFarmCostDlg::kSimulateButton, kFarmCostTooHigh, "6.000", false},
        {"1", "6", CFarmCostDlg::kSimulateButton, "", "6.000", true},
    };
    for (const Press& press : kPresses) {
        // Cleared for each row, so that the front message can only come from this row's press.
        messages.clear();
        SetWindowText(dialog, CFarmCostDlg::kSpeedEdit, press.speed);
        SetWindowText(dialog, CFarmCostDlg::kAuthorizedCostEdit, press.authorized);
        // The box stays clear for the accepted Simulate, which is what turns remoteRun from true
        // to false below.
        FindControl<QCheckBox>(dialog, CFarmCostDlg::kEliminatePrintBox)->setChecked(false);
        ::Press(dialog, press.button);
        const std::string shown = messages.shown.empty() ? std::string() : messages.shown.front().text;
        EXPECT_EQ(shown, press.message) << press.speed << " " << press.authorized;
        EXPECT_EQ(WindowText(dialog, CFarmCostDlg::kEstimatedCostEdit).toStdString(), press.estimatedCost);
        // A QDialog's result starts as Rejected and changes when the dialog is accepted, so a
        // refused press shows here as a dialog still open for another try.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, press.accepted);
    }
    // The address is the farm settings' submit host, shown only: Simulate
    // leaves it as the settings keep it.
    EXPECT_TRUE(FindControl<QLineEdit>(dialog, CFarmCostDlg::kAddressEdit)->isReadOnly());
    EXPECT_EQ(platform::getProfileString("browser", kFarmSection, "Farm IP"), "old-host");
    // The typed 1 has replaced the stored 2, and it is kept in the same four-digit form as the
    // costs.
    EXPECT_EQ(platform::getProfileString("browser", kFarmSection, "This Computers Speed"), "1.000");
    EXPECT_FALSE(runState.remoteRun);
    EXPECT_FALSE(dialog.calculator().eliminatePrintCommands);

    // Emptied again so that the count of one below belongs to the Balance press alone.
    messages.clear();
    ::Press(dialog, CFarmCostDlg::kBalanceButton);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kFarmBalanceUnknown);
}

TEST(FarmWindows, TheEliminatePrintBoxReachesTheRunState)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    // Simulate is pressed without typing a speed, so a usable one has to be stored; a speed of 0
    // would be answered with kFarmSpeedMissing.
    platform::writeProfileString("browser", kFarmSection, "This Computers Speed", "1");
    platform::ScopedRecordingMessages messages;
    ProbeRunState runState;
    CFarmCostDlg dialog("browser", 1.0, 1, &runState);
    // The box is left as it opens, so this covers the ticked case, the counterpart of the cleared
    // box in the test before.
    EXPECT_TRUE(FindControl<QCheckBox>(dialog, CFarmCostDlg::kEliminatePrintBox)->isChecked());
    Press(dialog, CFarmCostDlg::kSimulateButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(runState.remoteRun);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(FarmWindows, StatusWindowFollowsABatchToItsEnd)
{
    // The dialog holds on to the thread object it is given, so the thread is declared first and
    // destroyed last.
    const auto thread = StartWindowFarm(3, 5);
    CRemoteSimStatusDlg dialog(*thread, 12.0);
    ASSERT_TRUE(thread->WaitUntilOver(kEventCeilingMs));
    // Called directly, so the checks do not depend on when the window would next update by itself.
    dialog.Refresh();
    // The stage edits have consecutive ids starting at kFirstStageEdit. A line starts with "OK "
    // for a stage that is done, ">> " for the one under way and three blanks for one not begun.
    for (int i = 0; i < kFarmStageCount; ++i)
        EXPECT_TRUE(WindowText(dialog, CRemoteSimStatusDlg::kFirstStageEdit + i).startsWith("OK ")) << i;
    EXPECT_EQ(WindowText(dialog, CRemoteSimStatusDlg::kFirstStageEdit).toStdString(),
              "OK Connecting to the remote server");
    EXPECT_EQ(WindowText(dialog, CRemoteSimStatusDlg::kStatusEdit).toStdString(), "All 5 cases came back.");
    // The answers of Connect, Submit and Collect are searched for one by one, so other lines may
    // stand between them.
    const std::string listed = WindowText(dialog, CRemoteSimStatusDlg::kMessagesEdit).toStdString();
    for (const char* answer :
         {"Slurmctld(primary) at head is UP", "Submitted 5 cases as job 77.", "Collected 5 of 5 cases."})
        EXPECT_NE(listed.find(answer), std::string::npos) << answer << " in " << listed;
    // The bar's value is a number of cases, not a percentage: 5 of 5.
    EXPECT_EQ(FindControl<QProgressBar>(dialog, CRemoteSimStatusDlg::kRunProgress)->value(), 5);
    EXPECT_EQ(WindowText(dialog, CRemoteSimStatusDlg::kCostEdit).toStdString(), "12.00");
    EXPECT_FALSE(FindControl<QPushButton>(dialog, CRemoteSimStatusDlg::kAbortButton)->isEnabled());
}

TEST(FarmWindows, StatusWindowAbortsTheRunningBatch)
{
    // With finishAfter 0 the transport never ends by itself, so the abort is sure to meet a batch
    // still running.
    const auto thread = StartWindowFarm(0, 6);
    CRemoteSimStatusDlg dialog(*thread, 1.0);
    // The window has to be on show, or the isVisible check at the end would hold without the
    // second press doing anything.
    dialog.show();
    // Waiting for this stage puts the press after the submission, when the transport already knows
    // its number of cases.
    ASSERT_TRUE(thread->WaitUntil([](const FarmJobSnapshot& s) { return s.stage == FarmStage::ReceivingResults; },
                                  kEventCeilingMs));
    dialog.Refresh();
    // Offset 4 is the line of the ReceivingResults stage, now under way; offset 5 is the stage
    // after it.
    EXPECT_TRUE(WindowText(dialog, CRemoteSimStatusDlg::kFirstStageEdit + 4).startsWith(">> "));
    EXPECT_TRUE(WindowText(dialog, CRemoteSimStatusDlg::kFirstStageEdit + 5).startsWith("   "));
    EXPECT_TRUE(FindControl<QPushButton>(dialog, CRemoteSimStatusDlg::kAbortButton)->isEnabled());
    Press(dialog, CRemoteSimStatusDlg::kAbortButton);
    ASSERT_TRUE(thread->WaitUntilOver(kEventCeilingMs));
    dialog.Refresh();
    // The transport reports 2 completed cases for a cancelled batch, whatever its size, and the
    // other 4 as failed.
    EXPECT_EQ(WindowText(dialog, CRemoteSimStatusDlg::kStatusEdit).toStdString(), "Aborted: 2 of 6 cases finished.");
    EXPECT_NE(WindowText(dialog, CRemoteSimStatusDlg::kMessagesEdit)
                  .toStdString()
                  .find("The batch was cancelled; 2 of 6 cases finished."),
              std::string::npos);
    // The stage after receiving was never entered, so its line keeps its blanks instead of turning
    // to "OK ".
    EXPECT_TRUE(WindowText(dialog, CRemoteSimStatusDlg::kFirstStageEdit + 5).startsWith("   "));
    EXPECT_TRUE(dialog.shown());
    // A second press no longer waits: the window goes.
    FindControl<QPushButton>(dialog, CRemoteSimStatusDlg::kAbortButton)->setEnabled(true);
    Press(dialog, CRemoteSimStatusDlg::kAbortButton);
    EXPECT_FALSE(dialog.shown());
    EXPECT_FALSE(dialog.isVisible());
    // Each press counts, also the second one, which came after the batch was over.
    EXPECT_EQ(thread->Snapshot().abortCount, 2);
}

TEST(FarmWindows, SettingsAreCheckedBeforeTheyAreKept)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    platform::ScopedRecordingMessages messages;
    // A full path that exists on the machine running the test; rows with a null jobFolder use it,
    // since a relative path is refused.
    const std::string jobs = ::testing::TempDir();
    CFarmSettingsDlg dialog("Drav5");
    struct Entry {
        const char* host;
        const char* jobFolder;
        const char* timeLimit;
        const char* message; // a part of it; "" accepted
    };
    // The first row has an empty job folder too, yet the message about the host is the one
    // expected first. In the third row "ten" cannot be read as a number and becomes -1, which
    // brings the message about values below 0.
    const Entry entries[] = {
        {"-oProxyCommand=x", "", "0", "option of ssh"},
        {"login1", "relative/jobs", "0", "full path"},
        {"login1", nullptr, "ten", "below 0"},
        {"login1", nullptr, "10", ""},
    };
    for (const Entry& e : entries) {
        messages.clear();
        SetWindowText(dialog, CFarmSettingsDlg::kHostEdit, e.host);
        SetWindowText(dialog, CFarmSettingsDlg::kJobFolderEdit, e.jobFolder ? e.jobFolder : jobs.c_str());
        SetWindowText(dialog, CFarmSettingsDlg::kEngineEdit, "/shared/sm/Tessaly4");
        SetWindowText(dialog, CFarmSettingsDlg::kTimeLimitEdit, e.timeLimit);
        Press(dialog, CFarmSettingsDlg::kOkButton);
        const std::string shown = messages.shown.empty() ? std::string() : messages.shown.front().text;
        if (*e.message == '\0')
            EXPECT_EQ(shown, "") << e.host;
        else
            EXPECT_NE(shown.find(e.message), std::string::npos) << shown;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, *e.message == '\0') << e.host;
        // Nothing is kept before the settings pass.
        EXPECT_EQ(FarmConfigured("Drav5"), *e.message == '\0') << e.host;
    }
    // Read back from the store rather than from the dialog, which shows that OK wrote the accepted
    // row.
    const FarmSettings kept = ReadFarmSettings("Drav5");
    EXPECT_EQ(kept.submitHost, "login1");
    EXPECT_EQ(kept.timeLimitMinutes, 10);
    // The opened window shows what is kept; Test names what is wrong.
    CFarmSettingsDlg again("Drav5");
    EXPECT_EQ(WindowText(again, CFarmSettingsDlg::kHostEdit).toStdString(), "login1");
    // Typed but not stored: Test has to judge the edits as they stand, because the kept host is
    // still login1.
    SetWindowText(again, CFarmSettingsDlg::kHostEdit, "login1;id");
    messages.clear();
    Press(again, CFarmSettingsDlg::kTestButton);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("not allowed in a host name"), std::string::npos);
}

TEST(FarmWindows, EachSettingHasAnEditOfItsOwn)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    // Each field gets a value no other field has, so two edits wired to each other's settings
    // would show up as a mismatch.
    FarmSettings stored;
    stored.submitHost = "login2";
    stored.slurmConfig = "/etc/slurm/other.conf";
    stored.jobRoot = "/shared/jobs";
    stored.enginePath = "/shared/sm/Tessaly4";
    stored.partition = "batch";
    stored.timeLimitMinutes = 15;
    stored.maxArrayTasks = 250;
    stored.outageMinutes = 12;
    // The dialog fills its edits when it is built, so the settings must be stored before that.
    ASSERT_TRUE(WriteFarmSettings("Drav5", stored));
    CFarmSettingsDlg dialog("Drav5");
    const std::pair<int, const char*> shown[] = {
        {CFarmSettingsDlg::kHostEdit, "login2"},
        {CFarmSettingsDlg::kConfigEdit, "/etc/slurm/other.conf"},
        {CFarmSettingsDlg::kJobFolderEdit, "/shared/jobs"},
        {CFarmSettingsDlg::kEngineEdit, "/shared/sm/Tessaly4"},
        {CFarmSettingsDlg::kPartitionEdit, "batch"},
        {CFarmSettingsDlg::kTimeLimitEdit, "15"},
        {CFarmSettingsDlg::kMaxTasksEdit, "250"},
        {CFarmSettingsDlg::kOutageEdit, "12"},
    };
    for (const auto& [id, text] : shown)
        EXPECT_EQ(WindowText(dialog, id).toStdString(), text) << id;

    SetWindowText(dialog, CFarmSettingsDlg::kPartitionEdit, "  debug ");
    SetWindowText(dialog, CFarmSettingsDlg::kMaxTasksEdit, "99");
    // Settings() reads the edits without OK being pressed. Only two were changed, so the other six
    // must come back as stored.
    FarmSettings typed = dialog.Settings();
    EXPECT_EQ(typed.submitHost, "login2");
    EXPECT_EQ(typed.slurmConfig, "/etc/slurm/other.conf");
    EXPECT_EQ(typed.jobRoot, "/shared/jobs");
    EXPECT_EQ(typed.enginePath, "/shared/sm/Tessaly4");
    EXPECT_EQ(typed.partition, "debug") << "the edits are read trimmed";
    EXPECT_EQ(typed.timeLimitMinutes, 15);
    EXPECT_EQ(typed.maxArrayTasks, 99);
    EXPECT_EQ(typed.outageMinutes, 12);

    // An unreadable number becomes one the checks refuse.
    SetWindowText(dialog, CFarmSettingsDlg::kTimeLimitEdit, "ten");
    SetWindowText(dialog, CFarmSettingsDlg::kMaxTasksEdit, "many");
    SetWindowText(dialog, CFarmSettingsDlg::kOutageEdit, "long");
    typed = dialog.Settings();
    // The time limit falls back to -1 and not to 0 because its check refuses only what is below 0;
    // for the other two numbers the fallback is 0.
    EXPECT_EQ(typed.timeLimitMinutes, -1);
    EXPECT_EQ(typed.maxArrayTasks, 0);
    EXPECT_EQ(typed.outageMinutes, 0);
    // An empty string from FarmSettingsProblem means that the settings pass.
    EXPECT_NE(FarmSettingsProblem(typed), "");
}

// Each of the farm's windows opens the farm's help page at its own topic,
// and the page shipped in the install root holds an anchor for each; a
// window given no way to open help greys its button.
TEST(FarmWindows, HelpOpensTheRemoteSpicePageAtEachWindowsTopic)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    platform::ScopedRecordingMessages messages;
    std::vector<int> opened;
    // The callback keeps a reference to the list, so the list is declared ahead of the windows
    // that can call it.
    const FarmHelp help = [&opened](int topic) { opened.push_back(topic); };
    const auto thread = StartWindowFarm(3, 2);
    CFarmCostDlg cost("browser", 1.0, 2, nullptr, nullptr, help);
    CRemoteSimStatusDlg status(*thread, 1.0, nullptr, help);
    CFarmSettingsDlg settings("browser", nullptr, help);
    // The element type is spelled out because the three pointers have different types, from which
    // a braced list could not deduce one.
    for (QDialog* window : std::initializer_list<QDialog*>{&cost, &status, &settings})
        Press(*window, kFarmHelpButton);
    // The comparison is by order as well, so a window that opened another one's topic would fail
    // here.
    EXPECT_EQ(opened, (std::vector<int>{CFarmCostDlg::kHelpTopic, CRemoteSimStatusDlg::kHelpTopic,
                                        CFarmSettingsDlg::kHelpTopic}));

    std::ifstream in(std::string(KORVALEN_ROOT_DIR) + "/Help/RemoteSpice.html");
    std::stringstream page;
    // A file that could not be opened leaves the stream empty, which the assertion below reports
    // as a missing page.
    page << in.rdbuf();
    ASSERT_FALSE(page.str().empty()) << "RemoteSpice.html is not in the install root's Help folder";
    for (int topic : opened)
        EXPECT_NE(page.str().find("id=\"hid-" + std::to_string(topic) + "\""), std::string::npos) << topic;

    CFarmSettingsDlg without("browser");
    EXPECT_FALSE(FindControl<QPushButton>(without, kFarmHelpButton)->isEnabled());
    // The batch ends after three polls; waiting for it keeps the thread from still working when
    // the locals are destroyed.
    ASSERT_TRUE(thread->WaitUntilOver(kEventCeilingMs));
}

// Simulation Control's Farm Settings window, as the suite makes it, opens
// the farm's page of the install root's Help folder at its topic.
TEST(FarmWindows, TheSuitesFarmSettingsHelpReachesTheDesktop)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    platform::ScopedRecordingMessages messages;
    // The install root is shared by the whole process, so it is remembered here and put back for
    // the tests that follow.
    const std::string previous = platform::installRoot();
    const std::string root = ::testing::TempDir() + "farm_help_root";
    std::filesystem::create_directories(root + "/Help");
    // The temporary stream closes at the end of the statement, so the page is complete on disk
    // before the window looks for it.
    std::ofstream(root + "/Help/RemoteSpice.html") << "<html></html>";
    platform::setInstallRoot(root);
    WidgetBrowserUi ui;
    std::vector<QUrl> opened;
    // Takes the place of the desktop's opener: the address is recorded and success reported, so no
    // browser starts.
    ui.openHelpUrl = [&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    // Stands in for the modal loop, which would otherwise wait for a user. It presses Help and
    // answers Rejected, which is why editFarmSettings returns false below.
    ui.runModal = [](QDialog& dialog) {
        Press(dialog, kFarmHelpButton);
        return static_cast<int>(QDialog::Rejected);
    };
    QWidget owner;
    EXPECT_FALSE(ui.simControlServices.editFarmSettings(owner));
    // Put back before the first assertion that could leave the test early.
    platform::setInstallRoot(previous);
    ASSERT_EQ(opened.size(), 1u);
    // toLocalFile gives the path without the fragment, so the topic is checked separately on the
    // next line.
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), root + "/Help/RemoteSpice.html");
    EXPECT_EQ(opened[0].fragment().toStdString(), "hid-" + std::to_string(CFarmSettingsDlg::kHelpTopic));
    EXPECT_TRUE(messages.shown.empty());
    std::filesystem::remove_all(root);
}

// The status window counts the cases and lists each failed one with its
// reason.
TEST(FarmWindows, StatusWindowListsTheCasesThatDidNotFinish)
{
    const auto thread = StartWindowFarm(0, 5);
    CRemoteSimStatusDlg dialog(*thread, 1.0);
    ASSERT_TRUE(thread->WaitUntil([](const FarmJobSnapshot& s) { return s.stage == FarmStage::ReceivingResults; },
                                  kEventCeilingMs));
    // This batch would not end without the abort; the cancellation is also what makes the
    // transport report failures.
    Press(dialog, CRemoteSimStatusDlg::kAbortButton);
    ASSERT_TRUE(thread->WaitUntilOver(kEventCeilingMs));
    dialog.Refresh();
    // Of 5 cases the transport reports 2 completed and 5 - 2 = 3 failed; pending stays at 0
    // because Poll never sets it.
    EXPECT_EQ(WindowText(dialog, CRemoteSimStatusDlg::kCountsEdit).toStdString(),
              "Pending 0, running 0, finished 2, failed 3");
    // Indexes 2 to 4 are the cases L1C3 to L1C5, one line each in the order the transport listed
    // them, with no line break after the last.
    EXPECT_EQ(WindowText(dialog, CRemoteSimStatusDlg::kFailuresEdit).toStdString(),
              "L1C3: cancelled\nL1C4: cancelled\nL1C5: cancelled");
}

// The tests build widgets, and Qt widgets need a QApplication; a QCoreApplication would not be
// enough.
KORVALEN_TEST_APPLICATION(QApplication);
