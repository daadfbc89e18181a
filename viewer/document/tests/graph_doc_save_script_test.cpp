// Save As Script: the script file that rebuilds a document.
#include "viewer/document/tests/script_export_fixture.h"

#include "viewer/graph/graph_text_label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace graphdoc {
namespace {

namespace fs = std::filesystem;
using graphdoc_test::ExportDocument;

// Binary mode hands back the bytes as they are on disk, which save() relies on to check line
// endings. A file that cannot be opened gives an empty string, so a missing script shows up as a
// failed comparison.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class SaveAsScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "korvalen-savescript-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs the string's own writable
        // buffer. dir_ is set after this check and stays empty if the directory could not be made.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Saves and returns the file's bytes with every CR LF read as a line feed.
    std::string save()
    {
        const fs::path path = dir_ / "out.scp";
        // This has to be EXPECT, since a fatal ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(document.OnSaveAsScript(path.string()));
        std::string bytes = read_file(path);
        std::string text;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Drops the carriage return of a pair and lets the next round append its line feed, so
            // "a\r\nb" comes back as "a\nb". The bounds test keeps a carriage return at the very
            // end from reading past the string; it falls through to the check below.
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                continue;
            EXPECT_NE(bytes[i], '\r') << "a lone carriage return at " << i;
            // A line feed is accepted only right after a carriage return. Testing i > 0 first
            // keeps bytes[i - 1] in range when the file starts with a line feed.
            EXPECT_TRUE(bytes[i] != '\n' || (i > 0 && bytes[i - 1] == '\r')) << "a bare line feed at " << i;
            text += bytes[i];
        }
        return text;
    }

    fs::path dir_;
    // The order of these three members matters: program is built from shell and document from
    // program, and destruction runs the other way round.
    RecordingViewerShell shell;
    ViewerProgram program{&shell};
    ExportDocument document{program};
};

// The script expected for the "amp" plot when its source text ends in "// rc.raw": that tail
// becomes the setsource line. The blank before the line feed after "med" belongs to the output,
// and the exact comparisons fail without it.
const char* const kAmpPlot = "newplot amp\n"
                             "setsource rc.raw\n"
                             "amp.v(2) = tran1.v(2)\n"
                             "plot amp.v(2)\n"
                             "setscaletype lin lin\n"
                             "settracestyle solidln med \n"
                             "setxlimits 0 1.00m\n"
                             "setylimits 0 5.00\n";

// Compares the whole script, so both the order of the sections and the absence of stray lines are
// checked. The second plot has no traces and adds a single makesmithplot line.
TEST_F(SaveAsScript, PlotsThenMarginsThenMasterLinkThenLabels)
{
    graph::CGraphPlot* plot = document.add_plot("amp", {{"v(2)", "tran1.v(2) = tran1.v(2) // rc.raw"}});
    document.add_plot("Smith 1", {}, true);
    // Top is written first and right last, with the two margins left at zero between them:
    // "setmargins 5 0 0 10".
    document.margin_top_ = 5;
    document.margin_right_ = 10;
    // The link is written as a selection of plot and vector followed by linkmaster, so it has to
    // come after the newplot lines that create what it selects.
    document.link_master(plot, plot->GetCurrentTrace());
    // Label positions are written at a tenth of their stored value: 2500, 5000 becomes "movelabel
    // 250 500", and 100, 200 becomes "movelabel 10 20".
    document.add_label(new graph::CTextLabel(&document, 2500, 5000, "Gain", {}));
    document.add_label(new graph::CTextLabel(&document, 100, 200, "Two words", {}));
    const std::string expected = std::string(kAmpPlot) + "makesmithplot\n"
                                                         "setmargins 5 0 0 10\n"
                                                         "setplot Amp\n"
                                                         "setvec v(2)\n"
                                                         "linkmaster\n"
                                                         "setlabeltype plaintext\n"
                                                         "makelabel Gain\n"
                                                         "setlabel border true\n"
                                                         "setlabel justify left\n"
                                                         "setlabel rotated false\n"
                                                         "setlabel transparent false\n"
                                                         "movelabel 250 500\n"
                                                         "setlabeltype plaintext\n"
                                                         "makelabel \"Two words\"\n"
                                                         "setlabel border true\n"
                                                         "setlabel justify left\n"
                                                         "setlabel rotated false\n"
                                                         "setlabel transparent false\n"
                                                         "movelabel 10 20\n";
    EXPECT_EQ(save(), expected);
    EXPECT_FALSE(document.IsModified());
}

// With margins, link and labels untouched, their commands are left out altogether instead of being
// written with default values.
TEST_F(SaveAsScript, NoMarginsNoLinkNoLabelsWriteThePlotsAlone)
{
    document.add_plot("amp", {{"v(2)", "tran1.v(2) = tran1.v(2) // rc.raw"}});
    EXPECT_EQ(save(), kAmpPlot);
}

TEST_F(SaveAsScript, NamesFromDataAreQuoted)
{
    graph::CGraphPlot* plot = document.add_plot("amp", {{"v(2)", "tran1.v(2) = tran1.v(2)"}});
    // The blank in the new name is what forces the quotes, both where the plot is created and
    // where it is selected again. The vector name v(2) has no blank and stays bare.
    plot->Rename("Two words");
    document.link_master(plot, plot->GetCurrentTrace());
    const std::string text = save();
    EXPECT_NE(text.find("newplot \"Two words\"\n"), std::string::npos) << text;
    // The leading line feed ties the match to the start of a line, and the single search string
    // proves that the three commands follow each other directly.
    EXPECT_NE(text.find("\nsetplot \"Two words\"\nsetvec v(2)\nlinkmaster\n"), std::string::npos) << text;
}

TEST_F(SaveAsScript, TheDialogOpensOnlyWhenThereIsAScript)
{
    std::vector<std::string> proposed;
    const fs::path path = dir_ / "none.scp";
    // Stands in for the file dialog: it records the name offered and answers with a path. The size
    // of proposed therefore tells how often the dialog was opened.
    const auto choose = [&](const std::string& name) {
        proposed.push_back(name);
        return path.string();
    };
    EXPECT_FALSE(document.OnUpdateNeedsPlots());
    EXPECT_FALSE(document.OnSaveAsScript(choose));
    EXPECT_TRUE(proposed.empty()) << "a document without plots opens no dialog";
    document.add_plot("amp", {{"v(2)", "tran1.v(2) = tran1.v(2)"}});
    EXPECT_TRUE(document.OnUpdateNeedsPlots());
    EXPECT_TRUE(document.OnSaveAsScript(choose));
    // One entry means that the refused call before the plot existed never reached the chooser, and
    // that the successful call asked once.
    EXPECT_EQ(proposed, std::vector<std::string>{document.ProposedScriptFileName()});
    // An empty path from the chooser stands for a cancelled dialog. The call returns false, and
    // the check below shows that this raises no message.
    EXPECT_FALSE(document.OnSaveAsScript([](const std::string&) { return std::string(); }))
        << "a cancelled dialog writes nothing";
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(SaveAsScript, AFileThatCannotBeMadeIsReported)
{
    document.add_plot("amp", {{"v(2)", "tran1.v(2) = tran1.v(2)"}});
    // The directory "missing" is never created, so opening the file for writing fails whatever the
    // document holds.
    const std::string path = (dir_ / "missing" / "out.scp").string();
    EXPECT_FALSE(document.OnSaveAsScript(path));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0], "Unable to open or create the file\r\n'" + path + "'.");
    EXPECT_EQ(shell.captions, std::vector<std::string>{"Save Script Error"});
}

TEST_F(SaveAsScript, ProposedNameIsTheTitleUpToItsFirstDot)
{
    EXPECT_EQ(document.ProposedScriptFileName(), "Graph" + std::to_string(document.DocumentNumber()) + ".SCP");
    // The cut is made at the first dot, not at the last: "rc.v2.grf" gives "rc", and ".SCP" is
    // added. Until a path is set, the name comes from the document number.
    document.SetPath("/data/rc.v2.grf");
    EXPECT_EQ(document.ProposedScriptFileName(), "rc.SCP");
}

} // namespace
} // namespace graphdoc
