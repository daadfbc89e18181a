// The Alter dialog's work against the real programs: the launcher holds the
// RC netlist, the engine runs it and hands its session to the launcher, the
// viewer runs offscreen beside them, and a list of three values alters R1,
// runs three times and leaves one trace per value in the viewer's graph.
// They meet on a session bus, runtime folder and mailbox of the test's own.
#include "browser/dialogs/alter.h"
#include "browser/dialogs/alter_link.h"
#include "common/ipc_billboard.h"
#include "platform/automation.h"
#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/tests/private_session_bus.h"
#include "testsupport/event_wait.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace browser;

namespace {

namespace fs = std::filesystem;
using platform::Variant;

// The waits serve this process's events (the engine and the viewer call
// into the stand-in launcher) until their event comes.
using korvalen::test::kEventCeilingMs;
using korvalen::test::WaitForEvent;

// The session as the dialog used it, every command kept.
class RecordedAlterSession : public AlterSession {
public:
    RecordedAlterSession(std::unique_ptr<AlterSession> session, std::vector<std::string>& sent)
        : session_(std::move(session)), sent_(sent)
    {
    }
    void SendCommand(const std::string& command) override
    {
        sent_.push_back(command);
        session_->SendCommand(command);
    }
    std::string OutputText() override { return session_->OutputText(); }
    std::string ErrorText() override { return session_->ErrorText(); }
    std::string Vectors() override { return session_->Vectors(); }
    std::string CurrentPlot() override { return session_->CurrentPlot(); }
    void Execute(const std::string& command) override { session_->Execute(command); }

private:
    std::unique_ptr<AlterSession> session_;
    std::vector<std::string>& sent_;
};

class RecordedAlterLink : public LauncherAlterLink {
public:
    using LauncherAlterLink::LauncherAlterLink;
    std::vector<std::string> sent;
    std::unique_ptr<AlterSession> Session() override
    {
        std::unique_ptr<AlterSession> session = LauncherAlterLink::Session();
        if (!session)
            return nullptr;
        return std::make_unique<RecordedAlterSession>(std::move(session), sent);
    }
};

class AlterAgainstTheEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus_.Start(); }
    static void TearDownTestSuite() { bus_.Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(platform::sessionBusAvailable()) << "no session bus";
        for (const char* program :
             {KORVALEN_ROOT_DIR "/Marriks", KORVALEN_ROOT_DIR "/sm/Tessaly4", KORVALEN_ROOT_DIR "/pv/Trova5"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        platform::setBusCallTimeout(kEventCeilingMs);
        folder_ = fs::temp_directory_path() / ("alter-engine-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "runtime");
        fs::permissions(folder_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(folder_ / "rc.cir", std::ios::binary)
            << "rc alter\nV1 in 0 DC 1 PULSE(0 1 0 1n 1n 1 2)\nR1 in out 1k\nC1 out 0 1u\n.tran 10u 5m\n.end\n";
        // The programs this test starts share its runtime folder and scope,
        // so the mailbox is the test's own.
        ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
        ::setenv(platform::kSessionScopeVariable, ("alter-" + std::to_string(::getpid())).c_str(), 1);
        ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    void TearDown() override
    {
        if (mailbox_.isOpen())
            mailbox_.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kCommandQuit);
        WaitForEvent([&] { return !mailbox_.isOpen() || mailbox_.byte(IpcBillboard::kSimulatorRunning) == 0; });
        for (QProcess* program : {&viewer_, &launcher_}) {
            if (program->state() == QProcess::NotRunning)
                continue;
            program->terminate();
            if (!program->waitForFinished(kEventCeilingMs))
                program->kill();
            program->waitForFinished(kEventCeilingMs);
        }
        mailbox_.release();
        fs::remove_all(folder_);
    }

    void Start(QProcess& program, const char* path, const QStringList& arguments)
    {
        program.setWorkingDirectory(QString::fromStdString(folder_.string()));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QString::fromLatin1(path), arguments);
    }

    // The launcher on the netlist and the viewer beside it, linked through
    // the mailbox; then a run as the drawing asks for one, which the engine
    // ends and stays for its session.
    bool StartAndRun()
    {
        Start(launcher_, KORVALEN_ROOT_DIR "/Marriks", {QString::fromStdString((folder_ / "rc.cir").string())});
        Start(viewer_, KORVALEN_ROOT_DIR "/pv/Trova5", {});
        const bool linked = WaitForEvent([&] {
            if (!mailbox_.isOpen() && !mailbox_.open().ok())
                return false;
            return mailbox_.byte(IpcBillboard::kLauncherServing) == 1 &&
                   mailbox_.byte(IpcBillboard::kViewerPresent) != 0 && platform::isObjectRunning("Trova5.Probe");
        });
        if (!linked)
            return false;
        mailbox_.setByte(IpcBillboard::kSchematicSimRequest, 1);
        mailbox_.setByte(IpcBillboard::kRequestCode, IpcBillboard::kRequestSimulate);
        std::shared_ptr<platform::Dispatch> session;
        if (!WaitForEvent([&] { return (session = SimulatorSession()) != nullptr; }))
            return false;
        session->call("Run");
        return WaitForEvent([&] { return fs::exists(folder_ / "rc.out") && fs::file_size(folder_ / "rc.out") > 0; });
    }

    static std::shared_ptr<platform::Dispatch> Launcher()
    {
        try {
            return platform::getActiveObject("Marriks.Application");
        } catch (const platform::DispatchError&) {
            return nullptr;
        }
    }

    static std::shared_ptr<platform::Dispatch> SimulatorSession()
    {
        try {
            return platform::getActiveObject("Marriks.Application")->get("SpiceAdvise").toObject();
        } catch (const platform::DispatchError&) {
            return nullptr;
        }
    }

    static std::string TraceNames()
    {
        try {
            return platform::getActiveObject("Trova.Graph")->call("TraceNames").toString();
        } catch (const platform::DispatchError&) {
            return {};
        }
    }

    static inline platformtest::PrivateSessionBus bus_;
    fs::path folder_;
    IpcBillboard mailbox_;
    QProcess launcher_;
    QProcess viewer_;
};

TEST_F(AlterAgainstTheEngine, AListOfThreeValuesRunsThreeTimesAndTheViewerShowsEachValuesTrace)
{
    platform::ScopedRecordingMessages messages;
    ASSERT_TRUE(StartAndRun()) << "the launcher, the viewer or the engine's run did not come up";
    RecordedAlterLink link(&mailbox_, Launcher());
    AlterModel model(link, "R1");
    ASSERT_EQ(model.Open(), AlterOpening::Ready) << testing::PrintToString(link.sent);
    EXPECT_NEAR(AlterParseValue(model.initialValue()), 1000.0, 1e-9) << model.initialValue();
    ASSERT_FALSE(model.analyses().empty());
    EXPECT_EQ(model.analyses()[0].name, "tran");
    const std::vector<std::string> ys = model.YItems();
    const auto out = std::find(ys.begin(), ys.end(), "v(out)");
    ASSERT_NE(out, ys.end()) << testing::PrintToString(ys);
    ASSERT_TRUE(model.AddPlot(static_cast<int>(out - ys.begin()), 0, AlterOperation::Mag, AlterOperation::Mag));

    link.sent.clear();
    AlterSeriesInput input;
    input.list = "1k, 2k;3k";
    model.Run(input);
    EXPECT_EQ(link.sent,
              (std::vector<std::string>{
                  "setplot tran\ralter @r1[resistance] = 1.000k\rrun start\rlet v(out)_r1_1p000k = v(out)\r\n",
                  "setplot tran\ralter @r1[resistance] = 2.000k\rrun start\rlet v(out)_r1_2p000k = v(out)\r\n",
                  "setplot tran\ralter @r1[resistance] = 3.000k\rrun start\rlet v(out)_r1_3p000k = v(out)\r\n"}));
    // The engine had nothing to say about the runs.
    EXPECT_TRUE(messages.custom_shown.empty())
        << (messages.custom_shown.empty() ? std::string() : messages.custom_shown[0].text);

    std::string traces;
    EXPECT_TRUE(WaitForEvent([&] {
        traces = TraceNames();
        return traces.find("v(out)_r1_1p000k") != std::string::npos &&
               traces.find("v(out)_r1_2p000k") != std::string::npos &&
               traces.find("v(out)_r1_3p000k") != std::string::npos;
    })) << "the viewer's traces:\n"
        << traces;

    // Done puts the resistor back: a print shows the first value again.
    messages.answer(platform::id::Yes);
    model.Done();
    std::unique_ptr<AlterSession> session = link.Session();
    ASSERT_NE(session, nullptr);
    session->SendCommand("print @r1[resistance]");
    const std::string printed = session->OutputText();
    EXPECT_NEAR(AlterParseValue(printed.substr(printed.rfind('=') + 1)), 1000.0, 1e-9) << printed;
}

} // namespace

KORVALEN_TEST_APPLICATION(QApplication);
