// The farm client's work for one poll of a 10,000-case batch on a cluster of
// a hundred nodes of four slots (browser/tests/farm_fake_cluster.h behind
// the command runner): the squeue answer read, the progress files of the
// running tasks read, and the cases that ended since moved to their result
// folder. The fake cluster's own work (its answers, and the listings it
// writes for its nodes) is left out of the time; the goal is under 50 ms a
// poll (goal_ms). Two batches: cases of 0.2 s (25 a task, one task a slot,
// 2,000 cases ending between two polls) and of ten minutes (one a task,
// 10,000 tasks in ten arrays, 400 ending between two polls). A poll takes
// in what it can within its share of time (taken_in_per_poll); the client
// takes in the rest between polls without asking the scheduler.
#include "browser/launcher/farm_transport.h"
#include "browser/tests/farm_fake_cluster.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace browser;

namespace {

constexpr int kPollBenchCases = 10000;

struct PollBenchBatch {
    PollBenchBatch()
    {
        folder = fs::temp_directory_path() / ("korvalen_farm_poll_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder / "amp");
        fs::create_directories(folder / "jobs");
        for (int i = 1; i <= kPollBenchCases; ++i) {
            const std::string name = "L" + std::to_string((i - 1) / 100 + 1) + "C" + std::to_string((i - 1) % 100 + 1);
            std::ofstream(folder / "amp" / (name + ".ckt")) << "* case " << i << "\n.end\n";
            cases.push_back({name, (folder / "amp" / (name + ".ckt")).string(), (folder / "amp").string()});
        }
        settings.jobRoot = (folder / "jobs").string();
        settings.enginePath = "/shared/sm/Tessaly4";
    }
    ~PollBenchBatch()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::vector<FarmCase> cases;
    FarmSettings settings;
};

PollBenchBatch& SharedPollBatch()
{
    static PollBenchBatch batch;
    return batch;
}

// Each iteration is one poll; a batch that is over is collected and a new
// one sent, outside the time.
void BM_FarmPoll10000CasesOn100Nodes(benchmark::State& state)
{
    PollBenchBatch& batch = SharedPollBatch();
    const double caseSeconds = state.range(0) / 1000.0;
    std::unique_ptr<test::FakeSlurmCluster> cluster;
    std::unique_ptr<SlurmTransport> transport;
    FarmProgress progress;
    double slowestMs = 0.0;
    double totalMs = 0.0;
    std::size_t mostLines = 0;
    int polls = 0;
    long long takenIn = 0;
    for (auto _ : state) {
        if (!transport || progress.finished) {
            if (transport) {
                FarmCollection collection;
                transport->Collect(collection);
                transport->Release();
                RemoveEarlierFarmResults(batch.cases);
            }
            cluster = std::make_unique<test::FakeSlurmCluster>(100, 4, 5);
            transport = std::make_unique<SlurmTransport>(*cluster, batch.settings);
            progress = {};
            const FarmResult sent = transport->Submit(batch.cases, "bench", caseSeconds);
            if (!sent.ok) {
                state.SkipWithError(sent.message.c_str());
                break;
            }
        }
        const int endedBefore = progress.completed + progress.failed;
        const auto clusterBefore = cluster->work;
        const auto started = std::chrono::steady_clock::now();
        const FarmResult polled = transport->Poll(progress);
        const auto spent = std::chrono::steady_clock::now() - started - (cluster->work - clusterBefore);
        if (!polled.ok) {
            state.SkipWithError(polled.message.c_str());
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(spent).count();
        state.SetIterationTime(ms / 1000.0);
        slowestMs = std::max(slowestMs, ms);
        totalMs += ms;
        takenIn += progress.completed + progress.failed - endedBefore;
        ++polls;
        if (!cluster->queueLines.empty())
            mostLines = std::max(mostLines, static_cast<std::size_t>(cluster->queueLines.back()));
    }
    if (transport) {
        transport->Abort();
        transport->Release();
        RemoveEarlierFarmResults(batch.cases);
    }
    state.counters["mean_ms"] = polls ? totalMs / polls : 0.0;
    state.counters["slowest_ms"] = slowestMs;
    state.counters["goal_ms"] = 50;
    state.counters["squeue_lines"] = static_cast<double>(mostLines);
    state.counters["taken_in_per_poll"] = polls ? static_cast<double>(takenIn) / polls : 0.0;
    state.counters["cases"] = kPollBenchCases;
}
BENCHMARK(BM_FarmPoll10000CasesOn100Nodes)
    ->Arg(200)
    ->Arg(600000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

} // namespace

BENCHMARK_MAIN();
