// Netlists of small drawings fed through the drawing object as the editor
// feeds them: each equals its expected file, is rewritten only when it
// changed, and runs in ngspice with an analysis line added.
#include "fake_drawing.h"

#include "browser/parts/source.h"
#include "browser/parts/subckt.h"

#include "platform/byte_stream.h"
#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace browser;
using namespace browsertest;

namespace {

// The bytes are passed on unchanged, so comparisons also cover the line ends.
std::string ReadNetlistFile(const std::string& path)
{
    auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

[[maybe_unused]] std::string Expected(const std::string& name)
{
    return ReadNetlistFile(std::string(KORVALEN_TEST_DATA) + "/" + name);
}

// The unnamed fifth argument is ignored. A caller that wants another configuration must still fill
// it: the trailing 0, 1 in the "mixed" case means configuration 1.
int AddPart(Drawing& d, const std::string& kind, const std::string& value, std::vector<std::string> nodes,
            int /*variant*/ = 0, int config = 0)
{
    const int id = browsertest::AddPart(d, kind.c_str(), value, std::move(nodes), config);
    EXPECT_GE(id, 0) << kind;
    return id;
}

void UseModel(Drawing& d, int id, const std::string& modelLine)
{
    partstest::UseModel(d.doc->models, *d.doc->partAt(id), modelLine, -1);
}

// A library subcircuit call.
int AddSubcircuit(Drawing& d, const std::string& name, const std::string& library, std::vector<std::string> nodes,
                  int config = 0)
{
    // The cast is unchecked and relies on the letter 'X' producing an xSubckt.
    auto* x = static_cast<xSubckt*>(d.doc->CreatePart('X', 0));
    x->name = name;
    x->modelName = name;
    x->libraryPath = std::string(KORVALEN_TEST_DATA) + "/" + library;
    // The call is given neither name nor path, so the fields above are filled in first.
    x->LoadModelFromLibrary(0, 0);
    x->deletedState = 0;
    x->refNumber = -1;
    x->SetRefDes("");
    d.fake->Place(config, x->partId, std::move(nodes));
    return x->partId;
}

// The RC low-pass: a 1 V step into 1k and 1u.
void BuildRc(Drawing& d)
{
    // R times C is 1 ms, so at 1 ms the output has reached 1 - 1/e, about 0.632 V, provided the
    // capacitor starts empty, as "uic" in the analysis arranges.
    AddPart(d, "V", "1", {"in", "0"});
    AddPart(d, "R", "1k", {"in", "out"});
    AddPart(d, "C", "1u", {"out", "0"});
}

// A common-emitter stage: two transistors of one model.
void BuildAmplifier(Drawing& d)
{
    // About 11.3 V across 470k gives a base current near 24 uA. Times 150 that is some 3.6 mA,
    // which drops a little over 7 V in the 2k collector resistor and keeps the transistor in its
    // active region.
    AddPart(d, "V", "12", {"vcc", "0"});
    AddPart(d, "V", "0", {"in", "0"});
    AddPart(d, "C", "10u", {"in", "b"});
    AddPart(d, "R", "470k", {"vcc", "b"});
    AddPart(d, "R", "2k", {"vcc", "c"});
    UseModel(d, AddPart(d, "Q", "", {"c", "b", "0"}), "QN NPN BF=150 IS=1e-15 VAF=80");
    AddPart(d, "R", "2k", {"vcc", "c2"});
    AddPart(d, "R", "470k", {"vcc", "b2"});
    // The model line is identical to the first transistor's, so both parts share the one name QN
    // with the same parameters.
    UseModel(d, AddPart(d, "Q", "", {"c2", "b2", "0"}), "QN NPN BF=150 IS=1e-15 VAF=80");
}

// A drawing whose configuration 0 is the sub-assembly "DIVIDE" with the
// ports IN and OUT: a 1k over 1k divider.
void BuildDivider(Drawing& d)
{
    AddPart(d, "R", "1k", {"IN", "OUT"});
    AddPart(d, "R", "1k", {"OUT", "0"});
    d.doc->SelectConfig(0);
    // The port names repeat the node names used above, and their order is the order in which the
    // parent lists its nodes: {"in", "mid"} connects in to IN and mid to OUT.
    d.doc->sendSubAssyNodes("IN OUT", 0, false);
    d.doc->SetSubAssyName("DIVIDE", 0);
}

// A sub-assembly part in parent for the child drawing; the editor opens the
// child's file and hands the child's document over.
int AddSubAssembly(Drawing& parent, Drawing& child, const std::string& file, std::vector<std::string> nodes)
{
    // The file holds just a word. The child's document comes from the callback below, not from
    // this text.
    std::ofstream(std::filesystem::path(parent.fake->path).parent_path() / file) << "drawing";
    child.fake->path = (std::filesystem::path(parent.fake->path).parent_path() / file).string();
    // Both drawings are captured by reference and must outlive the callback. The fixture ensures
    // this by holding them as members.
    parent.fake->openSubDrawing = [&parent, &child](const std::string&, int id) {
        parent.doc->SetChildDocument(child.doc.get(), id);
    };
    // The name must match the one BuildDivider gave the child, so the child is built before this
    // is called.
    const int id = parent.doc->GetNewPartIdX("DIVIDE", file, "");
    EXPECT_GE(id, 0);
    parent.fake->Place(0, id, std::move(nodes));
    return id;
}

// The netlists of the small drawings, their expected bodies and the
// analysis that runs each in ngspice with a measured value.
struct Case {
    const char* name;
    // The second drawing is the child, which the "hier" case alone fills.
    void (*build)(Drawing&, Drawing&);
    int config;
    const char* control;
};

const Case kCases[] = {
    {"rc", [](Drawing& d, Drawing&) { BuildRc(d); }, 0, "tran 10u 5m uic\r\nmeas tran vout find v(out) at=1m\r\n"},
    {"amp", [](Drawing& d, Drawing&) { BuildAmplifier(d); }, 0, "op\r\nlet vc = v(c)\r\nprint vc\r\n"},
    {"mixed",
     [](Drawing& d, Drawing&) {
         // The configuration's name is part of the first netlist line, where the test expects
         // "Digital" for this case.
         d.fake->configs[1] = {"Digital", {}};
         AddPart(d, "V", "5", {"in", "0"}, 0, 1);
         AddPart(d, "R", "1k", {"in", "a"}, 0, 1);
         AddSubcircuit(d, "DBUF", "digital.lib", {"a", "y"}, 1);
         AddPart(d, "R", "10k", {"y", "0"}, 0, 1);
     },
     1, "tran 1n 100n\r\nmeas tran vy find v(y) at=90n\r\n"},
    {"testpoint",
     [](Drawing& d, Drawing&) {
         d.fake->analyses["TRAN"] = ".TRAN 10u 5m";
         BuildRc(d);
         AddPart(d, "Y", "", {"out"});
     },
     0, "tran 10u 5m uic\r\nmeas tran vout find v(out) at=1m\r\n"},
    {"hier",
     [](Drawing& d, Drawing& child) {
         // The 1meg load hardly disturbs the divider: 1k in parallel with 1meg is about 999 ohms,
         // so 2 V gives about 0.9995 V at mid.
         BuildDivider(child);
         AddPart(d, "V", "2", {"in", "0"});
         AddSubAssembly(d, child, "child.drw", {"in", "mid"});
         AddPart(d, "R", "1meg", {"mid", "0"});
     },
     0, "op\r\nlet vmid = v(mid)\r\nprint vmid\r\n"},
};

class NetlistCase : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        folder = testing::TempDir() + "browser_netlists_" + GetParam().name + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The path has to be set before the builder runs, because AddSubAssembly derives the
        // child's folder from it.
        top.fake->path = folder + GetParam().name + ".drw";
        top.fake->analyses["OP"] = ".OP";
        GetParam().build(top, child);
        // The drawing and the document each keep a current configuration, so both are set to the
        // same number.
        top.fake->current = GetParam().config;
        top.doc->currentConfigNumber = GetParam().config;
    }
    std::string folder;
    platform::ScopedRecordingMessages messages;
    // The case's own program context, which its two drawings share.
    CBrowserApp app;
    // Members are constructed in order of declaration and destroyed in reverse, so the context
    // must stay declared above the drawings that use it.
    Drawing top{app}, child{app};
};

// Drops the first line, which contains the temporary folder and so differs between machines. The
// text must contain at least one \r\n.
std::string Body(const std::string& netlist)
{
    return netlist.substr(netlist.find("\r\n") + 2);
}

} // namespace

TEST_P(NetlistCase, MatchesExpectedFileAndIsWrittenOnlyWhenChanged)
{
    const Case& c = GetParam();
    const std::string cir = folder + c.name + ".cir";
    // The result is 1 when the file was written and 0 when it was left alone.
    EXPECT_EQ(top.doc->WriteNetlistFile(nullptr, -1, 0), 1);
    const std::string written = ReadNetlistFile(cir);
    const std::string config = c.config == 0 ? "Default" : "Digital";
    EXPECT_EQ(written.substr(0, written.find("\r\n") + 2), folder + c.name + ".cir/" + config + "/Setup1\r\n");
    EXPECT_EQ(Body(written), Expected(std::string(c.name) + ".cir"));
    EXPECT_EQ(written, top.doc->GetDravmont(c.config));

    // Unchanged text leaves the file alone; a forced simulation rewrites it once.
    const auto stamp = std::filesystem::last_write_time(cir);
    // Moving the time back an hour makes a rewrite visible even where file times are coarse.
    std::filesystem::last_write_time(cir, stamp - std::chrono::hours(1));
    EXPECT_EQ(top.doc->WriteNetlistFile(nullptr, -1, 0), 0);
    EXPECT_EQ(std::filesystem::last_write_time(cir), stamp - std::chrono::hours(1));
    // The flag works once: the next call writes, and the one after it returns 0 without the test
    // resetting anything.
    app.forceNetlistRewrite = true;
    EXPECT_EQ(top.doc->WriteNetlistFile(nullptr, -1, 0), 1);
    EXPECT_EQ(top.doc->WriteNetlistFile(nullptr, -1, 0), 0);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

TEST_P(NetlistCase, RunsInNgspice)
{
    const Case& c = GetParam();
    // Without the launcher in between, X lines carry no empty parameter braces.
    app.subcktParameterEvaluation = false;
    // The text is built after the flag above is set, since the flag affects how X lines are
    // written.
    std::string netlist = top.doc->GetDravmont(c.config);
    // A fatal failure inside the helper returns from the helper alone. This wrapper ends the test
    // as well, so ngspice is not started on an incomplete netlist.
    ASSERT_NO_FATAL_FAILURE(partstest::InsertControl(netlist, c.control));
    const auto results = partstest::RunNgspice(std::string("browser_") + c.name, netlist);
    partstest::ExpectSampleCircuitResults(c.name, results);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Drawings, NetlistCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

namespace {

// Records the parts the document lists as net list errors.
struct NetListErrorsUi : BrowserUi {
    // Replaced on each call, so it holds the most recent list.
    std::vector<int> listed;
    void ShowNetListErrors(SpiceDoc&, const std::vector<int>& parts) override { listed = parts; }
};

} // namespace

TEST(FileSourceNetlist, ReadsThePointsBesideTheDrawingAndListsAMissingFile)
{
    platform::ScopedRecordingMessages messages;
    const std::string folder = testing::TempDir() + "browser_file_source/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "drive.txt") << "0 0\n1e-3 5\n";
    CBrowserApp app;
    NetListErrorsUi ui;
    // The context keeps a plain pointer and, being declared earlier, outlives ui. That is why it
    // is reset to null at the end.
    app.SetUi(&ui);
    Drawing d(app);
    // A bare file name in the source's text is looked up in this drawing's folder.
    d.fake->path = folder + "pwl.drw";
    const int v = AddPart(d, "V", "", {"in", "0"});
    AddPart(d, "R", "1k", {"in", "0"});
    auto& source = dynamic_cast<Source&>(*d.doc->partAt(v));
    source.SetGeneratorText("PWL input_file=drive.txt");

    const std::string good = d.doc->GetDravmont(0);
    // The two points are written inline and renumbered: 1e-3 in the file appears as 0.001.
    EXPECT_NE(good.find("\r\nV1 in 0 PWL(0 0 0.001 5)\r\n"), std::string::npos) << good;
    EXPECT_EQ(source.healthy, 1);
    // CheckSetup follows the netlist call because building the netlist is what updates the
    // source's healthy mark.
    EXPECT_FALSE(d.doc->CheckSetup());

    std::filesystem::remove(folder + "drive.txt");
    const std::string missing = d.doc->GetDravmont(0);
    // A missing file does not stop the netlist: a comment line names the part and the full path
    // tried.
    EXPECT_NE(missing.find("* V1: Unable to open file " + folder + "drive.txt.\r\n"), std::string::npos) << missing;
    EXPECT_EQ(source.healthy, 0);
    EXPECT_TRUE(d.doc->CheckSetup());
    EXPECT_EQ(ui.listed, std::vector<int>{v});
    // The source still refers to its file; neither the points read nor the failure has replaced
    // its text.
    EXPECT_EQ(source.GeneratorText(), "PWL input_file=drive.txt\r\n");
    app.SetUi(nullptr);
}
