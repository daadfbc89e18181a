// The farm client against a cluster of a hundred nodes (farm_fake_cluster.h,
// behind the command runner): 10,000 cases go out in at most ten sbatch
// calls whatever the time of a case, each poll asks squeue once, with an
// answer that grows with the arrays and the running tasks, never with the
// cases, and every case comes back.
#include "browser/launcher/farm_transport.h"
#include "browser/tests/farm_fake_cluster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace browser;
namespace fs = std::filesystem;

namespace {

constexpr int kClusterCases = 10000;

// 10,000 case netlists in a scratch folder, and a job root beside them.
struct ClusterBatch {
    ClusterBatch()
    {
        std::string pattern = (fs::temp_directory_path() / "farm-cluster-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        fs::create_directories(folder / "amp");
        fs::create_directories(folder / "jobs");
        for (int i = 1; i <= kClusterCases; ++i) {
            const std::string name = "L" + std::to_string((i - 1) / 100 + 1) + "C" + std::to_string((i - 1) % 100 + 1);
            const fs::path netlist = folder / "amp" / (name + ".ckt");
            std::ofstream(netlist) << "* case " << i << "\n.end\n";
            cases.push_back({name, netlist.string(), (folder / "amp").string()});
        }
        settings.jobRoot = (folder / "jobs").string();
        settings.enginePath = "/shared/sm/Tessaly4";
    }
    ~ClusterBatch()
    {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::vector<FarmCase> cases;
    FarmSettings settings;
};

} // namespace

TEST(FarmOnAHundredNodes, TenThousandCasesGoInFewArraysAndEachPollAsksOnce)
{
    ClusterBatch batch;
    ASSERT_EQ(batch.cases.size(), static_cast<std::size_t>(kClusterCases));
    struct Row {
        double caseSeconds;
        int arrays;
        int casesPerTask;
    };
    // Short cases go 25 a task, one task a slot; ten-minute ones one a task,
    // 10,000 tasks in ten arrays of a thousand.
    static constexpr Row kRows[] = {{0.2, 1, 25}, {60.0, 1, 10}, {600.0, 10, 1}};
    for (const Row& row : kRows) {
        test::FakeSlurmCluster cluster(100, 4, 5);
        SlurmTransport transport(cluster, batch.settings);
        const FarmResult sent = transport.Submit(batch.cases, "amp", row.caseSeconds);
        ASSERT_TRUE(sent.ok) << sent.message;
        EXPECT_EQ(cluster.calls["sbatch"], row.arrays) << row.caseSeconds;
        EXPECT_LE(cluster.calls["sbatch"], 10);
        EXPECT_EQ(transport.casesPerTask(), row.casesPerTask) << row.caseSeconds;
        const int tasks = transport.taskCount();

        FarmProgress progress;
        for (int poll = 0; poll < 1000 && !progress.finished; ++poll) {
            const int asked = cluster.calls["squeue"];
            ASSERT_TRUE(transport.Poll(progress).ok);
            EXPECT_LE(cluster.calls["squeue"] - asked, 1) << "one squeue a poll";
        }
        ASSERT_TRUE(progress.finished) << row.caseSeconds;
        EXPECT_EQ(progress.completed, kClusterCases);
        EXPECT_EQ(progress.failed, 0);
        // No more than a line for each array's waiting tasks and one for each
        // task a slot can run: a small part of the cases.
        ASSERT_FALSE(cluster.queueLines.empty());
        const int most = *std::max_element(cluster.queueLines.begin(), cluster.queueLines.end());
        EXPECT_LE(most, row.arrays + std::min(tasks, cluster.slotCount())) << row.caseSeconds;
        EXPECT_LT(most, kClusterCases / 20) << row.caseSeconds;
        EXPECT_EQ(cluster.calls["scancel"], 0);

        FarmCollection collection;
        EXPECT_TRUE(transport.Collect(collection).ok);
        EXPECT_EQ(collection.collected, kClusterCases);
        transport.Release();
        EXPECT_TRUE(fs::is_empty(batch.settings.jobRoot));
        int listings = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(batch.folder / "amp"))
            listings += entry.path().extension() == ".out";
        EXPECT_EQ(listings, kClusterCases);
        EXPECT_EQ(std::ifstream(batch.folder / "amp" / "L100C100.out").get(), 'v');
        RemoveEarlierFarmResults(batch.cases);
    }
}
