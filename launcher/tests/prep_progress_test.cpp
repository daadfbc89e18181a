// The progress texts that the passes hand to the launcher's status display.
#include "launcher/binning_pass.h"
#include "launcher/include_pass.h"
#include "launcher/netlist_buffers.h"
#include "launcher/param_reader.h"
#include "launcher/prep_progress.h"
#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace launcher;
using preptest::ScratchProject;

namespace {

// Both callbacks append to one list, so a test can check the order of keep-alive calls relative to
// the texts and not just their number.
struct RecordingSink : PrepProgressSink {
    std::vector<std::string> texts;
    int keepAlive = 0;
    void ShowProgress(const std::string& text) override { texts.push_back(text); }
    void KeepAlive() override
    {
        ++keepAlive;
        texts.push_back("<alive>");
    }
};

} // namespace

TEST(PrepProgress, ReadingAFileNamesIt)
{
    RecordingSink sink;
    PrepRun run;
    run.progress = &sink;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("T\nR1 1 0 1\n", f);
    // Brings the position back to the start; C also requires a repositioning between writing and
    // reading the same stream.
    std::rewind(f);
    SegmentStore store(run);
    // At 300 characters the name is 40 over the limit, so the cut is visible in the reported text.
    std::string longName(300, 'N');
    store.ReadNetlistFile(f, 0, longName);
    // The test closes the stream itself, so ReadNetlistFile must leave it open.
    std::fclose(f);
    // The window is kept alive before the text; the name is cut at 260.
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"<alive>", "reading in " + std::string(260, 'N')}));
}

TEST(PrepProgress, IncludePassReportsItsSteps)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    RecordingSink sink;
    proj.run().progress = &sink;
    // The netlist asks for \LIB.LIB without a folder; the expected texts show it resolved to
    // pr\lib.lib.
    proj.write("pr/lib.lib", ".MODEL DX D (IS=1N)\n");
    proj.write("p.cir", "T\n*INCLUDE \\LIB.LIB\nD1 1 0 DX\n.END\n");
    proj.run().folders = {proj.project().string(), proj.project().string(), proj.project().string(), {}};
    ASSERT_EQ(RunIncludePass(proj.run(), "p.cir", "p.ckt"), 0) << proj.run().errors.text;
    // Two resolution cycles: the first copies DX, the second finds every name.
    std::vector<std::string> expected = {"    Processing Define's",
                                         "reading in ",
                                         "<alive>",
                                         "reading in p.ckt",
                                         "loading include files",
                                         "<alive>",
                                         "reading in pr\\lib.lib",
                                         "checking for unresolved subckts",
                                         "<alive>",
                                         "reading in p.ckt",
                                         "loading include files",
                                         "checking for unresolved subckts",
                                         " "};
    // The whole list is compared, so an extra, missing or reordered report fails. The library is
    // read in the first cycle alone, since DX is already in p.ckt when the second one starts.
    EXPECT_EQ(sink.texts, expected);
}

TEST(PrepProgress, ReaderAndBinningPassNameTheirNetlist)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    RecordingSink sink;
    proj.run().progress = &sink;
    proj.write("r.cir", "T\nR1 1 0 1\n.END\n");
    ParamReadResult params;
    ASSERT_EQ(ReadParams(proj.run(), "r.cir", PrepFolder::Project, params), 0);
    ASSERT_EQ(RunBinningPass(proj.run(), "r.cir"), 0);
    // One text comes from the reader and an identical one from the binning pass; neither call adds
    // a keep-alive here.
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"reading in r.cir", "reading in r.cir"}));
    // Without a sink nothing is reported and nothing fails.
    proj.run().progress = nullptr;
    // These calls must accept a null sink. The count of 2 below also shows that the detached sink
    // is no longer reached.
    ReportPrepProgress(proj.run(), "unseen");
    KeepPrepAlive(proj.run());
    EXPECT_EQ(sink.texts.size(), 2u);
}

// Guards against state shared between PrepRun objects: one run fails first, then the other must
// succeed in its own folder without altering the first one's result.
TEST(PrepProgress, TwoRunsKeepTheirOwnErrorsFoldersAndProgress)
{
    platform::ScopedRecordingMessages boxes;
    ScratchProject proj;
    proj.write("f.cir", "T\n.INC missing.inc\n.END\n");
    PrepRun& failing = proj.run();
    RecordingSink failingSink;
    failing.progress = &failingSink;
    // A second run whose project folder is the scratch launcher folder.
    preptest::writeFile(proj.launcherDir() / "p.cir", "T\nR1 1 0 1\n.END\n");
    PrepRun passing;
    passing.folders = {proj.launcherDir().string(), proj.launcherDir().string(), proj.root().string(), {}};
    RecordingSink passingSink;
    passing.progress = &passingSink;

    EXPECT_NE(RunIncludePass(failing, "f.cir", "f.ckt"), 0);
    // Kept for the last check, where the code must be the same after the other run has succeeded.
    const int failure = PassErrorCode(failing);
    EXPECT_NE(failure, 0);
    EXPECT_NE(failing.errors.text.find("MISSING.INC"), std::string::npos) << failing.errors.text;
    // The other run saw neither the error nor the progress, and its folder
    // stays its own: its netlist is found and prepared there.
    EXPECT_EQ(PassErrorCode(passing), 0);
    // This and the next check have to come before the passing run starts, because that run fills
    // its own sink.
    EXPECT_TRUE(passing.errors.text.empty());
    EXPECT_TRUE(passingSink.texts.empty());
    // Changes the selection in one run so that the next line can tell a per-run field from a
    // common one; the other run must still have its default.
    failing.selected = PrepFolder::Launcher;
    EXPECT_EQ(passing.selected, PrepFolder::Project);
    ASSERT_EQ(RunIncludePass(passing, "p.cir", "p.ckt"), 0) << passing.errors.text;
    // With no includes or defines to resolve, the pass hands the netlist through unchanged.
    EXPECT_EQ(preptest::readFile(proj.launcherDir() / "p.ckt"), "T\nR1 1 0 1\n.END\n");
    // A result in the failing run's project folder would mean that the passing run had used the
    // wrong folders.
    EXPECT_FALSE(std::filesystem::exists(proj.project() / "p.ckt"));
    EXPECT_FALSE(passingSink.texts.empty());
    // A successful pass in one run must not reset the error recorded in another.
    EXPECT_EQ(PassErrorCode(failing), failure);
}
