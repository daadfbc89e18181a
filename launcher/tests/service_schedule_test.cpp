// When the launcher's passes come: at once while each leaves work for the
// next, but no more than ServiceSchedule::kPassesInARow in a row without the
// engine's progress, and again at once as soon as the batch's engine has
// answered another case.
#include "launcher/launcher_state.h"
#include "launcher/service_schedule.h"

#include <gtest/gtest.h>

namespace {

using launcher::ServiceSchedule;
using Next = ServiceSchedule::Next;

// The passes that do not come at once among `passes` that each leave work,
// the batch's engine answering a case every `passesPerAnswer` passes (0:
// never).
int passesLaterAmong(ServiceSchedule& schedule, int passes, int passesPerAnswer)
{
    std::uint64_t answered = 0;
    int later = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        if (passesPerAnswer > 0 && pass % passesPerAnswer == 0)
            ++answered;
        later += schedule.after(true, answered) == Next::Later ? 1 : 0;
    }
    return later;
}

TEST(ServiceScheduleTest, PassesComeAtOnceWhileTheBatchEngineAnswers)
{
    struct Case {
        const char* what;
        int passesPerAnswer;
        int passes;
        int later;
    };
    constexpr int kLimit = ServiceSchedule::kPassesInARow;
    const Case cases[] = {
        // An engine ahead of the launcher: each pass takes up an answer.
        {"an answer each pass", 1, 10 * kLimit, 0},
        {"an answer every few passes", 3, 10 * kLimit, 0},
        // Nothing moves: the passes fall back to the fallback time.
        {"no answer", 0, kLimit - 1, 0},
        {"no answer beyond the limit", 0, kLimit + 9, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceSchedule schedule(launcher::Launcher());
        EXPECT_EQ(passesLaterAmong(schedule, c.passes, c.passesPerAnswer), c.later);
    }
}

TEST(ServiceScheduleTest, APassWithoutWorkEndsTheRun)
{
    ServiceSchedule schedule(launcher::Launcher());
    ASSERT_EQ(passesLaterAmong(schedule, ServiceSchedule::kPassesInARow + 5, 0), 6);
    EXPECT_EQ(schedule.after(false, 0), Next::Later);
    EXPECT_EQ(schedule.after(true, 0), Next::AtOnce) << "a pass without work starts the count anew";
}

} // namespace
