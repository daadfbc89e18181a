// Sendscript blocks: which lines the interpreter runs, what reaches the
// simulator's session through the launcher, and what the Output window shows.
#include "viewer/document/tests/doc_fixture.h"

#include "platform/automation_bus.h"

#include <QCoreApplication>

#include <unistd.h>

namespace graphdoc_test {
namespace {

using graphdoc::CScriptBridge;
using platform::CallKind;
using platform::Variant;

class FakeSession : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable kNone;
        return kNone;
    }
    Variant invoke(platform::DispId id, CallKind kind, platform::DispatchArgs args) override
    {
        if (id == 11 && kind == CallKind::Method && !args.empty()) {
            received.push_back(args[0].toString());
            return {};
        }
        if (id == 10 && kind == CallKind::PropertyGet)
            return Variant::fromString("warning: none\n");
        if (id == 9 && kind == CallKind::PropertyGet)
            return Variant::fromString("a = 1\n");
        throw platform::DispatchError(platform::DispatchStatus::MemberNotFound, "no such member");
    }
    std::vector<std::string> received;
};

class FakeLauncher : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override
    {
        static const platform::DispatchTable kNone;
        return kNone;
    }
    Variant invoke(platform::DispId id, CallKind kind, platform::DispatchArgs) override
    {
        if (id == 30 && kind == CallKind::PropertyGet)
            return Variant::fromObject(session);
        throw platform::DispatchError(platform::DispatchStatus::MemberNotFound, "no such member");
    }
    std::shared_ptr<FakeSession> session;
};

using SendScriptTest = DocumentTest;

TEST_F(SendScriptTest, LinesOfABlockAreCollectedNotRun)
{
    // No launcher runs on the test's bus: blocks are dropped silently.
    CScriptBridge& bridge = *doc().Bridge();
    const struct {
        const char* line;
        int runs;
        int state_after;
    } steps[] = {
        {"sendscript", 1, CScriptBridge::kSendIdle},        // no word: the interpreter's usage message
        {"sendscript end", 0, CScriptBridge::kSendPending}, // outside a block: only the state
        {"let x = 1", 1, CScriptBridge::kSendIdle},         // the next line runs normally
        {"sendscript begin", 0, CScriptBridge::kSendBegun},
        {"let y = 2", 0, CScriptBridge::kSendCollecting},
        {"print y", 0, CScriptBridge::kSendCollecting},
        {"sendscript end", 1, CScriptBridge::kSendIdle}, // ending line emptied; no launcher: dropped
        {"sendscript begin", 0, CScriptBridge::kSendBegun},
        {"sendscript end", 1, CScriptBridge::kSendIdle}, // an empty block sends nothing and closes
    };
    for (const auto& s : steps) {
        std::string line = s.line;
        EXPECT_EQ(bridge.FilterSendScript(line), s.runs) << s.line;
        EXPECT_EQ(bridge.GetSendState(), s.state_after) << s.line;
    }
}

// A sendscript that the interpreter runs itself (from a script file) opens
// and ends the document's block as the bridge's own filter does.
TEST_F(SendScriptTest, TheInterpretersSendscriptCommandSetsTheBridgesBlock)
{
    script::ActiveScriptContext own(doc().Bridge()->Context());
    script::GraphHooks& hooks = *doc().Program().GetGraphHooks();
    hooks.send_script(1);
    EXPECT_EQ(doc().Bridge()->GetSendState(), CScriptBridge::kSendBegun);
    std::string line = "let q = 3";
    EXPECT_EQ(doc().Bridge()->FilterSendScript(line), 0) << "the next line is collected";
    hooks.send_script(3);
    EXPECT_EQ(doc().Bridge()->GetSendState(), CScriptBridge::kSendPending);
}

TEST_F(SendScriptTest, ABlockReachesTheSessionAndItsAnswerTheOutputWindow)
{
    ASSERT_TRUE(platform::sessionBusAvailable())
        << "no session bus; run the test under dbus-run-session, as ctest does";
    static int argc = 1;
    static char name[] = "script_bridge_send_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    auto launcher = std::make_shared<FakeLauncher>();
    std::string error;
    ASSERT_TRUE(platform::registerActiveObject("Marriks.Application", launcher, &error)) << error;

    doc().Bridge()->Execute("sendscript begin\r\nlet A=1\r\nPrint \"Mixed\"\r\nsendscript end\r\nlet b = 2\r\n");
    EXPECT_EQ(shell.output, "Connection to Tessaly4 Failed");
    launcher->session = std::make_shared<FakeSession>();
    shell.output.clear();
    doc().Bridge()->Execute("sendscript begin\r\nlet A=1\r\nPrint \"Mixed\"\r\nsendscript end\r\nlet b = 2\r\n");
    ASSERT_EQ(launcher->session->received.size(), 1u);
    EXPECT_EQ(launcher->session->received[0], "let a = 1\r\nprint \"Mixed\"\r\n");
    EXPECT_EQ(shell.output, "warning: none\r\na = 1\r\n");
    EXPECT_EQ(doc().Bridge()->GetSendState(), CScriptBridge::kSendIdle);
    // The block's lines did not run here; the line after it did.
    script::ActiveScriptContext own(doc().Bridge()->Context());
    EXPECT_EQ(script::vec_get("a"), nullptr);
    EXPECT_NE(script::vec_get("b"), nullptr);
    platform::revokeActiveObject("Marriks.Application");
}

} // namespace
} // namespace graphdoc_test
