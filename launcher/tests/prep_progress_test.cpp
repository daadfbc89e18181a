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
    ScopedPrepProgressSink scope(&sink);
    ClearPassErrors();
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("T\nR1 1 0 1\n", f);
    std::rewind(f);
    SegmentStore store;
    std::string longName(300, 'N');
    store.ReadNetlistFile(f, 0, longName);
    std::fclose(f);
    // The window is kept alive before the text; the name is cut at 260.
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"<alive>", "reading in " + std::string(260, 'N')}));
}

TEST(PrepProgress, IncludePassReportsItsSteps)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    RecordingSink sink;
    ScopedPrepProgressSink scope(&sink);
    proj.write("pr/lib.lib", ".MODEL DX D (IS=1N)\n");
    proj.write("p.cir", "T\n*INCLUDE \\LIB.LIB\nD1 1 0 DX\n.END\n");
    SetPrepFolders({proj.project().string(), proj.project().string(), proj.project().string(), {}});
    ASSERT_EQ(RunIncludePass("p.cir", "p.ckt"), 0) << PassErrors().text;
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
    EXPECT_EQ(sink.texts, expected);
}

TEST(PrepProgress, ReaderAndBinningPassNameTheirNetlist)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    RecordingSink sink;
    ScopedPrepProgressSink scope(&sink);
    proj.write("r.cir", "T\nR1 1 0 1\n.END\n");
    ParamReadResult params;
    ASSERT_EQ(ReadParams("r.cir", PrepFolder::Project, params), 0);
    ASSERT_EQ(RunBinningPass("r.cir"), 0);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"reading in r.cir", "reading in r.cir"}));
    // Without a sink nothing is reported and nothing fails.
    SetPrepProgressSink(nullptr);
    ReportPrepProgress("unseen");
    KeepPrepAlive();
    EXPECT_EQ(sink.texts.size(), 2u);
}
