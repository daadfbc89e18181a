// How long the oscilloscope filter takes where an instrument fails it,
// against a fake instrument on the loopback address (testsupport's), with
// its resource configured in a temporary registry hive:
// - BM_RefusedWaveformReply/<case>: a waveform read that the filter refuses
//   (a bad block, a bad preamble, a device that stops answering), at a read
//   time-out of 300 ms; the bar is 1500 ms, a few time-outs at most.
// - BM_BusyInstrumentOpened: the instrument refuses connections for its
//   first 1.8 s; the filter, with its own attempts and pauses (5, 500 ms),
//   waits it out: the floor is 1500 ms, the time the pauses take.
// - BM_InstrumentBusyForEveryAttempt: the instrument stays busy; with pauses
//   of 40 ms the filter gives up after its attempts: the floor is 160 ms,
//   its four pauses.
// Each figure is printed beside its bar or floor, and the label says which
// side of it the figure lies.
#include "bench/scratch_folder.h"
#include "filters/vistrel/tests/fake_scope.h"
#include "filters/vistrel/vistrel_filter.h"
#include "platform/message_service.h"
#include "platform/visa.h"
#include "testsupport/fake_instrument.h"
#include "testsupport/temporary_hive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using filters::vistrel::CVistrelFilter;
using filters::vistrel::ScopeOptions;
using filters::vistrel::test::record;
using filters::vistrel::test::Replies;
using filters::vistrel::test::scopeReplies;
using testsupport::FakeInstrument;

constexpr platform::visa::ViUInt32 kReadTimeOutMs = 300;
constexpr double kRefusalBarMs = 1500;
constexpr double kBusyFloorMs = 1500;
constexpr double kEveryAttemptFloorMs = 4 * 40;

struct BadReply {
    const char* what;
    std::function<Replies()> replies;
    std::uint32_t maxBlockBytes;
};

Replies with(Replies replies, const std::string& command, const std::string& reply)
{
    replies[command] = reply;
    return replies;
}

Replies without(Replies replies, const std::string& command)
{
    replies.erase(command);
    return replies;
}

const std::vector<BadReply>& badReplies()
{
    static const std::vector<BadReply> cases = {
        {"block shorter than its count", [] { return with(scopeReplies(), "curve?", "#42500" + record(100) + "\n"); },
         1u << 20},
        {"no block header", [] { return with(scopeReplies(), "curve?", "2500\n"); }, 1u << 20},
        {"length digits not digits", [] { return with(scopeReplies(), "curve?", "#4x500" + record(2500) + "\n"); },
         1u << 20},
        {"block larger than allowed", [] { return scopeReplies(); }, 1000},
        {"waveform without title", [] { return with(scopeReplies(), ":wfmpre:wfid?", "\"Ch1 only\"\n"); }, 1u << 20},
        {"x origin not a number", [] { return with(scopeReplies(), ":wfmpre:xzero?", "none\n"); }, 1u << 20},
        {"device stops answering", [] { return without(scopeReplies(), "curve?"); }, 1u << 20},
        {"preamble unanswered", [] { return without(scopeReplies(), ":wfmpre:ymult?"); }, 1u << 20},
    };
    return cases;
}

// A device folder with nothing in it, lock files and a user hive of the
// benchmark's own, and the messages recorded; the filter takes the fake
// instrument it is given.
class Bench {
public:
    Bench() : folder_("vistrel-bench-")
    {
        std::filesystem::create_directories(folder_.path / "dev");
        options.visa.deviceFolder = (folder_.path / "dev").string();
        options.visa.lockFolder = folder_.path.string();
    }
    bool configure(const FakeInstrument& scope)
    {
        options.chooser = [resource = scope.resource()](const std::vector<std::string>& resources,
                                                        std::vector<std::string>&) {
            return static_cast<int>(std::find(resources.begin(), resources.end(), resource) - resources.begin());
        };
        return scope.listening() && platform::visa::addConfiguredResource(scope.resource(), "bench scope");
    }

    ScopeOptions options;

private:
    ScratchFolder folder_;
    testsupport::TemporaryHive hive_;
    platform::ScopedRecordingMessages messages_;
};

double msOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The figure beside its bar (a ceiling) or floor, and in the label which
// side of it the figure lies, after `what`.
void report(benchmark::State& state, const std::string& what, const char* figure, double ms, const char* limit,
            double limitMs, bool ceiling)
{
    state.counters[figure] = ms;
    state.counters[limit] = limitMs;
    const bool kept = ceiling ? ms <= limitMs : ms >= limitMs;
    const char* side =
        kept ? (ceiling ? "under the bar" : "above the floor") : (ceiling ? "over the bar" : "under the floor");
    state.SetLabel(what.empty() ? side : what + ": " + side);
}

void BM_RefusedWaveformReply(benchmark::State& state)
{
    const BadReply& c = badReplies().at(static_cast<std::size_t>(state.range(0)));
    double most = 0;
    for (auto _ : state) {
        Bench bench;
        FakeInstrument scope(FakeInstrument::Mode::Answer, c.replies());
        if (!bench.configure(scope)) {
            state.SkipWithError("the fake instrument cannot be configured");
            return;
        }
        bench.options.timeoutMs = kReadTimeOutMs;
        bench.options.maxBlockBytes = c.maxBlockBytes;
        CVistrelFilter filter(bench.options);
        std::string vectors;
        if (filter.Load("") != filters::kFilterOk || filter.Vectors("default", vectors) != filters::kFilterOk) {
            state.SkipWithError("the filter did not load the instrument");
            return;
        }
        filters::DataObjectSlot slot;
        std::int32_t code = 0;
        const double ms = msOf([&] { code = filter.GetVector("default", "*", "CH1", "", slot); });
        if (code != filters::kFilterInvalidFormat) {
            state.SkipWithError("the reply was not refused");
            return;
        }
        state.SetIterationTime(ms / 1000);
        most = std::max(most, ms);
    }
    report(state, c.what, "refusal_ms", most, "bar_ms", kRefusalBarMs, true);
}
BENCHMARK(BM_RefusedWaveformReply)->DenseRange(0, 7)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Load against an instrument busy for busyMs, with the options changed as
// given; the milliseconds it took and whether it found the instrument.
double timedLoad(benchmark::State& state, int busyMs, const std::function<void(ScopeOptions&)>& change,
                 std::int32_t expected)
{
    Bench bench;
    FakeInstrument scope(FakeInstrument::Mode::Answer, scopeReplies(), busyMs);
    if (!bench.configure(scope)) {
        state.SkipWithError("the fake instrument cannot be configured");
        return -1;
    }
    change(bench.options);
    CVistrelFilter filter(bench.options);
    std::int32_t code = 0;
    const double ms = msOf([&] { code = filter.Load(""); });
    if (code != expected) {
        state.SkipWithError("the filter's load did not end as expected");
        return -1;
    }
    return ms;
}

void BM_BusyInstrumentOpened(benchmark::State& state)
{
    double least = 0;
    for (auto _ : state) {
        const double ms = timedLoad(
            state, 1800, [](ScopeOptions&) {}, filters::kFilterOk);
        if (ms < 0)
            return;
        state.SetIterationTime(ms / 1000);
        least = least == 0 ? ms : std::min(least, ms);
    }
    report(state, "", "load_ms", least, "floor_ms", kBusyFloorMs, false);
}
BENCHMARK(BM_BusyInstrumentOpened)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InstrumentBusyForEveryAttempt(benchmark::State& state)
{
    double least = 0;
    for (auto _ : state) {
        const double ms = timedLoad(
            state, 60000, [](ScopeOptions& options) { options.busyPauseMs = 40; }, filters::kFilterNoActiveSource);
        if (ms < 0)
            return;
        state.SetIterationTime(ms / 1000);
        least = least == 0 ? ms : std::min(least, ms);
    }
    report(state, "", "load_ms", least, "floor_ms", kEveryAttemptFloorMs, false);
}
BENCHMARK(BM_InstrumentBusyForEveryAttempt)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
