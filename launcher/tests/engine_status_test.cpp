// What the launcher's status display says of its engine, from the mailbox's
// simulator bytes.
#include "common/ipc_billboard.h"
#include "launcher/engine_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using B = IpcBillboard;
using launcher::EngineActivity;
using launcher::EngineBytes;

// Each row gives four bytes and the activity they must yield. Held and WaitsForRun both have the
// pause command and differ only in the busy byte: {1, 1, 1} is held, {1, 1, 0} waits. A quit
// command gives None with busy at 0 and at 1 alike.
TEST(EngineStatusTest, TheMailboxBytesTellWhatTheEngineDoes)
{
    struct Case {
        const char* what;
        EngineBytes bytes; // running, started, busy, command
        EngineActivity activity;
    };
    const Case cases[] = {
        {"no engine", {0, 0, 0, B::kSimulatorPause}, EngineActivity::None},
        {"gone, bytes left", {0, 1, 0, B::kSimulatorPause}, EngineActivity::None},
        {"starting", {1, 0, 1, B::kSimulatorPause}, EngineActivity::None},
        {"held, or a paused start loading", {1, 1, 1, B::kSimulatorPause}, EngineActivity::Held},
        {"loaded and paused", {1, 1, 0, B::kSimulatorPause}, EngineActivity::WaitsForRun},
        {"another bit of byte 48 only", {2, 1, 0, B::kSimulatorPause}, EngineActivity::None},
        {"running", {1, 1, 1, B::kSimulatorRun}, EngineActivity::Runs},
        {"run done, staying", {1, 1, 0, B::kSimulatorRun}, EngineActivity::None},
        {"told to quit", {1, 1, 0, B::kCommandQuit}, EngineActivity::None},
        {"quitting while running", {1, 1, 1, B::kCommandQuit}, EngineActivity::None},
    };
    // The row's text goes into the failure message, since a failing check has the same source line
    // for all rows.
    for (const Case& c : cases)
        EXPECT_EQ(launcher::EngineActivityOf(c.bytes), c.activity) << c.what;
}

// The display gets one line when the engine comes to wait, is held, or
// runs after a wait, and none while nothing changes.
TEST(EngineStatusTest, OneLineForEachChangeWorthSaying)
{
    // The bytes of loading equal those of runs, and those of loadingPaused equal held. Where equal
    // bytes get different lines below, only the steps before can make the difference.
    const EngineBytes loading{1, 1, 1, B::kSimulatorRun};
    const EngineBytes loadingPaused{1, 1, 1, B::kSimulatorPause};
    const EngineBytes waits{1, 1, 0, B::kSimulatorPause};
    const EngineBytes runs{1, 1, 1, B::kSimulatorRun};
    const EngineBytes held{1, 1, 1, B::kSimulatorPause};
    const EngineBytes done{1, 1, 0, B::kSimulatorRun};
    const EngineBytes gone{0, 1, 0, B::kSimulatorRun};
    struct Step {
        EngineBytes bytes;
        std::string line;
    };
    const std::string waitLine = launcher::EngineActivityText(EngineActivity::WaitsForRun);
    const std::string heldLine = launcher::EngineActivityText(EngineActivity::Held);
    const std::string runsLine = launcher::EngineActivityText(EngineActivity::Runs);
    // The running bytes give runsLine after waits and after held, but nothing after gone. The
    // paused busy bytes give heldLine after runs, but nothing after gone or after waits.
    const std::vector<Step> steps = {
        {gone, ""},       {loadingPaused, ""}, {waits, waitLine}, {waits, ""},
        {runs, runsLine}, {runs, ""},          {held, heldLine},  {held, ""},
        {runs, runsLine}, {done, ""},          {gone, ""},        {loading, ""},       // a run at once: no line
        {runs, ""},       {done, ""},          {waits, waitLine}, {loadingPaused, ""}, // a wait's end without a run
    };
    // One notice takes all the steps in order, because its answer depends on the bytes it was
    // given before.
    launcher::EngineStatusNotice notice;
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(notice.Next(steps[i].bytes), steps[i].line) << "step " << i;
    // The steps take their expected lines from EngineActivityText itself, so only these two checks
    // pin any wording.
    EXPECT_NE(waitLine.find("waits for Run"), std::string::npos);
    EXPECT_NE(waitLine.find("its window"), std::string::npos);
}

TEST(EngineStatusTest, AMailboxThatIsNotOpenShowsNoEngine)
{
    // This mailbox is never opened, so ReadEngineBytes must cope with that and give bytes that
    // count as no engine.
    IpcBillboard closed;
    EXPECT_EQ(launcher::EngineActivityOf(launcher::ReadEngineBytes(closed)), EngineActivity::None);
}

} // namespace
