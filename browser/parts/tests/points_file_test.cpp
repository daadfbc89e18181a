// Points files: their reading, and a file source's netlist line that carries
// the file's points inline (or names the source a net list error when it
// cannot), run in ngspice.
#include "browser/parts/points_file.h"
#include "browser/parts/source.h"

#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace browser;
using namespace partstest;

namespace {

TEST(PointsFile, ParsesPointLinesOnly)
{
    // A point line starts with a digit, which rules out headings, comments, signs, indents and
    // ".5". In the second case the first line fixes the tab as separator, so "1e-6 5" has none and
    // is dropped, leaving one point. In the fourth the blanks before -3 are skipped and the third
    // field is ignored.
    struct Case {
        const char* content;
        std::vector<double> times;
        std::vector<double> values;
    } const cases[] = {
        {"time value\n0 0\n1e-6 5\n2e-6 0\n", {0, 1e-6, 2e-6}, {0, 5, 0}},
        // The first point line's tab stays the separator of the file.
        {"0\t1\n1e-6 5\n", {0}, {1}},
        // Scale letters are not read; comments, signs and indents are skipped.
        {"* comment\n 1 2\n-1 2\n.5 3\n1   5m\r\n", {1}, {5}},
        {"0\t1\n2\t  -3\t9\n", {0, 2}, {1, -3}},
        // A line without the separator is skipped; "nan" and overflow count as 0.
        {"5\n1 nan\n2 1e999\n", {1, 2}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const FilePoints points = ParsePointsFile(c.content);
        // Compared exactly, without a tolerance, so the text must convert to the same double as
        // the literal in the table.
        EXPECT_EQ(points.times, c.times);
        EXPECT_EQ(points.values, c.values);
    }
}

// Quotes keep blanks inside a path; without them the trailing blanks and the line break are cut
// off. A missing path gives empty text, which the netlist writer reports as an error of its own.
TEST(PointsFile, PathOfWaveformText)
{
    EXPECT_EQ(PointsPathOfWaveform("PWL input_file=\"/a b/c.txt\"\r\n"), "/a b/c.txt");
    EXPECT_EQ(PointsPathOfWaveform("PWL input_file=pts.txt  \r\n"), "pts.txt");
    EXPECT_EQ(PointsPathOfWaveform("PWL input_file=\r\n"), "");
    EXPECT_EQ(PointsPathOfWaveform("PWL"), "");
    EXPECT_EQ(PointsPathOfWaveform("FILE \"a b.txt\"\r\n"), "a b.txt");
    EXPECT_EQ(PointsPathOfWaveform("FILE"), "");
}

// Gives each test a new document whose drawing folder is a directory under the test temp path. The
// directory is not emptied between tests, so each test writes the files it reads, and no test here
// may create missing.txt.
class FileSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(::testing::TempDir()) / "file_source";
        std::filesystem::create_directories(folder);
        // Relative points paths are resolved against this folder, not against the working
        // directory.
        doc.folder = folder.string();
    }

    void WriteFile(const std::string& name, const std::string& content)
    {
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before a source reads it. Binary mode keeps the line ends as given on every
        // platform.
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << content;
    }

    // The cast relies on the letter 'V' making a source. The reference is valid until the part
    // leaves the document, which clearing doc.parts does.
    Source& AddSource(const std::string& waveform)
    {
        auto& v = static_cast<Source&>(Add(doc, 'V', "1", {"in", "0"}, nullptr));
        v.SetGeneratorText(waveform);
        return v;
    }

    std::filesystem::path folder;
    BasicPartDocument doc;
};

TEST_F(FileSource, NetlistLineCarriesThePointsOrSaysWhyNot)
{
    WriteFile("good.txt", "time value\n0 0\n1e-3 5\n2e-3 -2.5\n");
    WriteFile("badline.txt", "0 0\nvalue at 1 ms\n1e-3 oops\n2e-3 1\n");
    WriteFile("backwards.txt", "0 0\n2e-3 1\n1e-3 2\n");
    WriteFile("nopoints.txt", "no points here\n");
    const std::string missing = (folder / "missing.txt").string();
    struct Case {
        std::string waveform;
        std::string line;
    } const cases[] = {
        {"PWL input_file=" + (folder / "good.txt").string(), "V1 in 0 PWL(0 0 0.001 5 0.002 -2.5)\r\n"},
        // Relative to the drawing's folder.
        {"PWL input_file=good.txt", "V1 in 0 PWL(0 0 0.001 5 0.002 -2.5)\r\n"},
        // A line that is no point is skipped; a value that does not read is 0.
        {"PWL input_file=badline.txt", "V1 in 0 PWL(0 0 0.001 0 0.002 1)\r\n"},
        {"PWL input_file=" + missing, "V1 in 0 PWL(???"
                                      ")\r\n* V1: Unable to open file " +
                                          missing + ".\r\n"},
        {"PWL input_file=nopoints.txt", "V1 in 0 PWL(???"
                                        ")\r\n* V1: The file " +
                                            (folder / "nopoints.txt").string() + " holds no points.\r\n"},
        {"PWL input_file=backwards.txt", "V1 in 0 PWL(???"
                                         ")\r\n* V1: The time of point 3 in " +
                                             (folder / "backwards.txt").string() +
                                             " is not greater than the time before it. It will not simulate!\r\n"},
        {"PWL input_file=", "V1 in 0 PWL(???"
                            ")\r\n* V1: The waveform names no points file.\r\n"},
        // A line break in the path stays inside the comment.
        {"PWL input_file=\"/no\\nsuch\"", "V1 in 0 PWL(???"
                                          ")\r\n* V1: Unable to open file /no such.\r\n"},
        // A directory is not a points file.
        {"PWL input_file=.", "V1 in 0 PWL(???"
                             ")\r\n* V1: Unable to open file " +
                                 (folder / ".").string() + ".\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waveform);
        // Drops the source of the previous case, so that the document holds one source, V1, for
        // each waveform.
        doc.parts.clear();
        Source& v = AddSource(c.waveform);
        ASSERT_EQ(v.GeneratorKind(), genkind::File);
        std::string line;
        v.GetNetlistText(line, 0);
        EXPECT_EQ(line, c.line);
        // The drawing keeps the waveform text as it was.
        EXPECT_EQ(v.GeneratorText(), c.waveform + "\r\n");
    }
}

TEST_F(FileSource, RelativePathWithoutDrawingFolderIsAnError)
{
    // Undoes what SetUp did. The message is about the absent folder and not about opening, so
    // good.txt need not exist for this test.
    doc.folder.clear();
    Source& v = AddSource("PWL input_file=good.txt");
    std::string line;
    v.GetNetlistText(line, 0);
    EXPECT_EQ(line, "V1 in 0 PWL(???"
                    ")\r\n* V1: The points file good.txt is named relative to a drawing that has no "
                    "folder yet.\r\n");
}

TEST_F(FileSource, LongFileWrapsIntoContinuationLines)
{
    std::string content;
    // Times run from 0 to 39e-4 while the values repeat 0, 1, 2. The last point is therefore
    // 0.0039 with 39 % 3 = 0, the ending checked below.
    for (int i = 0; i < 40; ++i)
        content += std::to_string(i) + "e-4 " + std::to_string(i % 3) + "\n";
    WriteFile("long.txt", content);
    Source& v = AddSource("PWL input_file=long.txt");
    std::string line;
    v.GetNetlistText(line, 0);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the line.
    ASSERT_EQ(line.rfind("V1 in 0 PWL(0 0 1e-04 1 ", 0), 0u) << line;
    EXPECT_NE(line.find("\r\n+"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" 0.0039 0)\r\n")) << line;
    std::size_t lineStart = 0;
    // Measures each physical line without its break; a continuation's plus sign counts towards the
    // 70. The text ends in a break, so stepping over its two characters brings the loop to the end
    // exactly.
    while (lineStart < line.size()) {
        const std::size_t end = line.find("\r\n", lineStart);
        EXPECT_LE(end - lineStart, 70u) << line;
        lineStart = end + 2;
    }
}

TEST_F(FileSource, NgspiceFollowsTheFilesPoints)
{
    // A missing simulator fails the test instead of skipping it.
    ASSERT_TRUE(std::filesystem::exists(kNgspice)) << "ngspice is not installed; tools/install-deps.sh installs it";
    WriteFile("drive.txt", "time value\n0 0\n1e-3 5\n2e-3 5\n3e-3 -2\n");
    AddSource("PWL input_file=drive.txt");
    Add(doc, 'R', "1", {"in", "0"}, "1k");
    const std::string control = "tran 10u 3m\r\nmeas tran va find v(in) at=0.5m\r\n"
                                "meas tran vb find v(in) at=1.5m\r\nmeas tran vc find v(in) at=2.5m\r\n"
                                "meas tran vd find v(in) at=3m\r\n";
    const std::string netlist = Netlist(doc, control, false);
    auto results = RunNgspice("file_source", netlist);
    const struct {
        const char* name;
        // Values on the straight lines between points: at 0.5 ms halfway from 0 to 5 is 2.5, at
        // 1.5 ms the level 5, at 2.5 ms halfway from 5 to -2 is 1.5, and at 3 ms the last point.
        double value;
    } expected[] = {{"va", 2.5}, {"vb", 5.0}, {"vc", 1.5}, {"vd", -2.0}};
    for (const auto& e : expected) {
        // Tested before the lookup, since the bracket operator of a standard map would create a
        // missing name with the value 0 and hide a measurement that failed.
        ASSERT_TRUE(results.count(e.name)) << e.name << "\n" << netlist;
        EXPECT_NEAR(results[e.name], e.value, 1e-3) << e.name << "\n" << netlist;
    }
}

} // namespace
