// The texts made from a fault tree: the summary's counts, the step texts,
// the generated test program, and the ".TDF" and ".TDT" files of a tree
// over 12 failures and 6 measurements against their golden files.
#include "fault_tree_fixture.h"

#include "browser/netlist/fault_tree_reports.h"
#include "platform/byte_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace browser;

namespace {

using faulttreefixture::FaultTreeFixture;

std::string FtrReadFile(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Compares a text with its golden file (rewritten when
// KORVALEN_WRITE_GOLDEN is set).
void FtrExpectGolden(const std::string& text, const char* name)
{
    const std::string golden = std::string(KORVALEN_TEST_DATA) + "/" + name;
    // Any value of the variable, even an empty one, rewrites the file first. The temporary stream
    // closes at the end of its statement, so the read below sees the new text. Binary mode keeps
    // "\r\n" as it is.
    if (std::getenv("KORVALEN_WRITE_GOLDEN"))
        std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, FtrReadFile(golden)) << name;
}

// A node with the given groups; the test group names a measurement of the
// fixture.
std::unique_ptr<FaultTreeNode> FtrNode(CMeasure* measure, std::vector<std::int32_t> fail,
                                       std::vector<std::int32_t> pass, int state = 4,
                                       FailureStateKind kind = FailureStateKind::Tertiary)
{
    auto node = std::make_unique<FaultTreeNode>();
    node->kind = kind;
    for (AmbiguityGroup* g : {&node->testGroup, &node->failGroup, &node->passGroup}) {
        g->SetMeasurement(measure);
        g->state = state;
        g->kind = kind;
    }
    // The test group takes its copy before the fail group moves from the same vector; the other
    // way round it would come out empty.
    node->testGroup.members = fail;
    node->failGroup.members = std::move(fail);
    node->passGroup.members = std::move(pass);
    return node;
}

} // namespace

TEST(FaultTreeReports, SummaryCountsFinalGroups)
{
    FaultTreeFixture fx;
    CMeasure* m = fx.tests[0]->measurements[0].get();
    const std::int32_t a = fx.failures[0], b = fx.failures[1], c = fx.failures[2];
    FaultList list;
    EXPECT_EQ(WriteSummary(list).text, "No Tree To Summarize");
    EXPECT_EQ(WriteSummary(list).firstLine, "");

    // Root: fail {a, b} goes on to a step that parts a from b; pass
    // {NoFault, c} passes every test, so c goes undetected.
    list.root = FtrNode(m, {a, b}, {kNoFault, c});
    list.root->SetFailChild(FtrNode(m, {a}, {b}));
    // Of the three failures, a and b end in final groups of their own and c stays with NoFault: 2
    // of 3 is 66.7. Weights play no part, or c's weight of 2 would make it 2 of 4. The single
    // table row says that size 1 holds 66.7 percent in 2 groups.
    const FaultTreeSummary summary = WriteSummary(list);
    EXPECT_EQ(summary.firstLine, "66.7 Percent of Failures Detected");
    EXPECT_EQ(summary.text, "66.7 Percent of Failures Detected\r\n\r\nGroup Size\tPercent in Group\tNumber of "
                            "Groups\r\n1\t\t66.7\t\t2\r\n");
    // WriteSummary leaves its results in the tree as well: it numbers the steps and flags the one
    // whose pass side ends the all-passing path.
    EXPECT_EQ(list.root->stepNumber, 1);
    EXPECT_EQ(list.root->failChild->stepNumber, 2);
    EXPECT_EQ(list.root->finalPass, 1);
    EXPECT_EQ(list.root->failChild->finalPass, 0);

    // A tree that counts no failure divides by nothing.
    FaultList empty;
    empty.root = std::make_unique<FaultTreeNode>();
    empty.root->passGroup.members = {kNoFault};
    EXPECT_EQ(WriteSummary(empty).firstLine, "0.0 Percent of Failures Detected");
}

TEST(FaultTreeReports, StepTextsByPlaceAndKind)
{
    FaultTreeFixture fx;
    CMeasure* m = fx.tests[0]->measurements[0].get();
    const std::int32_t a = fx.failures[0], b = fx.failures[1];
    // The state picks the wording: for Tertiary 4 is above the high limit and 2 below the low one,
    // for Histogram 0 and 5 are the open-ended outer bins, for Binary 3 is outside either limit.
    // The texts also pin small details: "ELSE" has a blank after it except on the all-passing
    // path, and the trailing blanks of the test's description are cut.
    const struct {
        const char* what;
        FailureStateKind kind;
        int state;
        bool finalPass;
        std::vector<const char*> holds;
    } cases[] = {
        {"all-passing path",
         FailureStateKind::Tertiary,
         4,
         true,
         {"ELSE\r\n\t test finished see Pass Ambiguity Group\r\n", "above high limit", "Rise time of out\r\n"}},
        {"pass side replaced",
         FailureStateKind::Tertiary,
         2,
         false,
         {"ELSE \r\n\t replace Pass Ambiguity Group\r\n", "below low limit", "\tLow Limit = 9.000\r\n"}},
        {"histogram low bin", FailureStateKind::Histogram, 0, false, {"Low Limit = minimum limit", "between limits"}},
        {"histogram high bin", FailureStateKind::Histogram, 5, false, {"High Limit = maximum limit"}},
        {"binary", FailureStateKind::Binary, 3, false, {"outside of limits", "pFail = 0.5000\r\n"}},
    };
    // Both groups hold one failure whose empty weight counts as 1, hence the binary case's pFail
    // of 1 / (1 + 1) = 0.5000. Without children the text says "replace" instead of "goto".
    for (const auto& c : cases) {
        auto node = FtrNode(m, {a}, {b}, c.state, c.kind);
        node->stepNumber = 4;
        node->finalPass = c.finalPass ? 1 : 0;
        const std::string text = node->DescribeStep(fx.simulation, fx.doc(), 1.0);
        EXPECT_EQ(text.rfind("Step 4\r\n", 0), 0u) << c.what;
        EXPECT_NE(text.find("IF test fails\r\n\t replace Fail Ambiguity Group\r\n"), std::string::npos) << c.what;
        for (const char* part : c.holds)
            EXPECT_NE(text.find(part), std::string::npos) << c.what << ": " << part << "\n" << text;
    }
    // Children are named by their numbers; a measurement without its test warns.
    auto node = FtrNode(m, {a, b}, {kNoFault, b});
    node->stepNumber = 1;
    node->SetFailChild(FtrNode(m, {a}, {b}));
    node->failChild->stepNumber = 2;
    node->SetPassChild(FtrNode(m, {b}, {kNoFault}));
    node->passChild->stepNumber = 3;
    std::string text = node->DescribeStep(fx.simulation, fx.doc(), 1.0);
    EXPECT_NE(text.find("IF test fails\r\n\t goto Step 2\r\nELSE \r\n\tgoto Step 3\r\n"), std::string::npos) << text;
    // The measurement is declared before the node whose groups point to it, so it outlives that
    // node.
    CMeasure orphan;
    orphan.nominal = 10;
    auto lost = FtrNode(&orphan, {a}, {b});
    text = lost->DescribeStep(fx.simulation, fx.doc(), 1.0);
    EXPECT_NE(text.find("above high limit\r\n WARNING, measurement has been deleted.\r\n"), std::string::npos) << text;
}

TEST(FaultTreeReports, FilesGoBesideTheDrawingUnderItsName)
{
    FaultTreeFixture fx;
    auto list = fx.BuildList({});
    faulttreefixture::ReportFolder temp;
    ASSERT_FALSE(temp.path.empty());
    // A dotted folder and a drawing name without extension.
    const std::filesystem::path folder = temp.path / "designs.v2";
    std::filesystem::create_directory(folder);
    // Only the last path component may be searched for an extension: cutting at the last dot of
    // the whole path would turn "designs.v2/amp" into "designs.TDF". The second write below passes
    // "amp.dwg", where a real extension is replaced.
    const std::string drawing = (folder / "amp").string();
    std::string written;
    ASSERT_EQ(WriteFailureReport(*list, fx.doc(), fx.simulation, drawing, &written), FaultReportWrite::Written);
    EXPECT_EQ(written, drawing + ".TDF");
    EXPECT_EQ(FtrReadFile(written), FailureReportText(*list, fx.doc(), fx.simulation, written));
    ASSERT_EQ(WriteFaultTreeListing(*list, fx.doc(), fx.simulation, drawing + ".dwg", &written),
              FaultReportWrite::Written);
    EXPECT_EQ(written, drawing + ".TDT");
    EXPECT_EQ(FtrReadFile(written), FaultTreeListingText(*list, fx.doc(), fx.simulation, written));
    EXPECT_EQ(WriteFailureReport(*list, fx.doc(), fx.simulation, ""), FaultReportWrite::NoDrawingPath);
    // The folder "missing" is not made beforehand, so the file cannot be opened and the writer has
    // to report it.
    EXPECT_EQ(WriteFailureReport(*list, fx.doc(), fx.simulation, (temp.path / "missing" / "amp.dwg").string()),
              FaultReportWrite::CannotWrite);
    list->PrepareDelete();
}

TEST(FaultTreeReports, GoldenReportAndTestProgramOfTwelveFailures)
{
    FaultTreeFixture fx;
    auto list = fx.BuildList({FailureStateKind::Tertiary, 0.0});
    // The path is a fixed string, not one in a temporary folder, and the fixture's time stamp is a
    // constant, which keeps values that change between runs out of the comparison.
    FtrExpectGolden(FailureReportText(*list, fx.doc(), fx.simulation, "C:\\designs.v2\\amp.TDF"), "fault_tree_amp.TDF");
    FtrExpectGolden(FaultTreeListingText(*list, fx.doc(), fx.simulation, "C:\\designs.v2\\amp.TDT"),
                    "fault_tree_amp.TDT");
    list->PrepareDelete();
}

TEST(FaultTreeReports, RecalcReportsStepsWhoseTestGroupChanged)
{
    FaultTreeFixture fx;
    auto list = fx.BuildList({});
    int counter = 1;
    NumberFaultTreeSteps(list->root.get(), counter);
    FaultTreeNode& root = *list->root;
    const int tested = static_cast<int>(root.testGroup.members.size());
    const int passing = static_cast<int>(root.passGroup.members.size());
    const int failing = static_cast<int>(root.failGroup.members.size());
    ASSERT_GT(failing, 1);
    // One failure the first step detected now measures within the limits.
    CMeasure* measure = root.testGroup.Measurement();
    // 10.0 lies inside 9 .. 11, so the recheck takes this failure out of the test and fail groups
    // and puts it in the pass group. Counts of 6 tested, 7 passing and 6 failing would become 5, 8
    // and 5.
    measure->SetFailureResult(root.failGroup.members.front(), 10.0, 0);
    std::string report;
    root.RecheckSteps(fx.doc(), list->noFaultWeight, report);
    char expected[200];
    // The "old" line has a blank before its first count that the "new" line lacks, and the format
    // has to repeat that to match. Later steps may add more to the report, so only its beginning
    // is compared.
    std::snprintf(expected, sizeof expected, "\r\n%6d%6s %12d%12d%12d\r\n%6d%6s%12d%12d%12d\r\n", 1, "old", tested,
                  passing, failing, 1, "new", tested - 1, passing + 1, failing - 1);
    EXPECT_EQ(report.rfind(expected, 0), 0u) << report;
    EXPECT_NE(report.find("     1   old            "), std::string::npos);

    // A step whose measurement left its test.
    std::string again;
    // Only the back pointer is cleared, as the test still owns the measurement. It is put back
    // right after the recheck, before the list is taken down.
    CTest* owner = measure->test;
    measure->test = nullptr;
    root.RecheckSteps(fx.doc(), list->noFaultWeight, again);
    measure->test = owner;
    EXPECT_EQ(again.rfind("\r\nThe test for step 1 no longer exists\r\n", 0), 0u) << again;
    list->PrepareDelete();
}

TEST(FaultTreeReports, OneStepProgramWithTwoSingleGroups)
{
    FaultTreeFixture fx;
    auto node = FtrNode(fx.tests[0]->measurements[0].get(), {fx.failures[0]}, {kNoFault});
    std::string program;
    int depth = 0;
    // The condition is put together from the test's name, the vector at the measurement's index
    // (0, "v(out)") and "hi" for state 4. With no child steps to nest, the members of both groups
    // are written in place.
    ASSERT_TRUE(node->WriteTestProgram(program, fx.doc(), fx.simulation, depth));
    EXPECT_EQ(program,
              "if( Trise v(out) hi == FAIL)\r\n{ \r\n\tR1::short\r\n}\r\nelse\r\n{ \r\n\tNoFault\r\n\r\n}\r\n");
    EXPECT_EQ(depth, 0);
    // A step without children and without test writes nothing.
    FaultTreeNode bare;
    program.clear();
    EXPECT_FALSE(bare.WriteTestProgram(program, fx.doc(), fx.simulation, depth));
    EXPECT_EQ(program, "");
}
