// The preprocessing chain as a simulation runs it: include pass (".cir" to
// ".tmp"), parameter reader and parameter pass (".tmp" to ".ckt"), then a
// nominal Monte Carlo case; every prepared netlist runs in ngspice.
#include "launcher/error_file.h"
#include "launcher/include_pass.h"
#include "launcher/montecarlo_pass.h"
#include "launcher/param_pass.h"
#include "launcher/param_reader.h"
#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace launcher;
using preptest::ScratchProject;
namespace fs = std::filesystem;

namespace {

fs::path prepDataPath(const std::string& f)
{
    return fs::path(KORVALEN_TEST_DATA) / "chain" / f;
}

} // namespace

TEST(PrepChain, FixtureProjectThroughEveryPass)
{
    // The passes write next to their input, so they work on a scratch copy and the fixture folders
    // stay unchanged.
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    fs::copy(prepDataPath("proj"), proj.project(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(prepDataPath("root"), proj.launcherDir(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Written after the copy, so that it replaces an index.@@@ that the fixture may have brought
    // along.
    preptest::writeFile(proj.launcherDir() / "index.@@@",
                        "..\\PR\r\n..\\DV\r\nX0 LPF \\FILTERS.LIB \\SYMBOL.LIB\\LPF\r\n");
    // The first entry is the project folder, where the passes find chain.cir and leave their
    // results.
    proj.run().folders = {proj.project().string(), proj.launcherDir().string(), proj.launcherDir().string(), {}};

    // Each pass reads the file the one before it wrote, so a failure here ends the test instead of
    // causing misleading failures further on.
    ASSERT_EQ(RunIncludePass(proj.run(), "chain.cir", "chain.tmp"), 0) << proj.run().errors.text;
    EXPECT_EQ(ReadErrorFile(proj.run()), '0');
    // Carries what the reader found in chain.tmp to the parameter pass, so both calls must be
    // given the same netlist.
    ParamReadResult params;
    ASSERT_EQ(ReadParams(proj.run(), "chain.tmp", PrepFolder::Project, params), 0);
    ASSERT_EQ(PassErrorCode(proj.run()), 0);
    ASSERT_EQ(RunParamPass(proj.run(), "chain.tmp", "chain.ckt", params), 0) << proj.run().errors.text;
    EXPECT_TRUE(boxes.shown.empty());
    // The intermediate files are compared too, which shows the pass where a difference first
    // arises.
    for (const char* f : {"chain.tmp", "chain.prm", "chain.par", "chain.ckt"})
        EXPECT_EQ(proj.read(f), preptest::readFile(prepDataPath(std::string(f) + ".golden"))) << f;

    ASSERT_EQ(RunMonteCarloPass(proj.run(), true, 1, 1, "chain.ckt"), 0);
    // The case is written to a subfolder named after the netlist, apart from the chain.ckt that
    // was its input.
    std::string nominal = proj.read("chain/chain.ckt");
    EXPECT_EQ(nominal.find("TOL="), std::string::npos);
    EXPECT_NE(nominal.find("RL OUT 0 10.00000K"), std::string::npos) << nominal;

    ASSERT_TRUE(fs::exists("/usr/bin/ngspice")) << "ngspice is not installed; tools/install-deps.sh installs it";
    fs::path log = proj.project() / "ngspice.log";
    // The single quotes keep a scratch path with blanks in one piece, and 2>&1 after the
    // redirection sends ngspice's error output to the same log.
    std::string cmd =
        "/usr/bin/ngspice -b '" + (proj.project() / "chain" / "chain.ckt").string() + "' > '" + log.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << preptest::readFile(log);
    // "rror" matches both "Error" and "error".
    EXPECT_EQ(preptest::readFile(log).find("rror"), std::string::npos) << preptest::readFile(log);
}
