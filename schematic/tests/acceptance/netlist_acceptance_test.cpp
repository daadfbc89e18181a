// Netlists of the small drawings made through the real drawing model, its
// automation object, the browser object and the set-up object (created by
// the drawing by ProgID, here served by this process): saving each drawing
// writes the ".cir" whose body equals the browser library's expected file,
// and the netlist runs in ngspice.
#include "browser/automation/part_browser.h"
#include "browser/parts/subckt.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing_builder.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/page.h"
#include "setup/edit_controls.h"
#include "setup/sim_setup.h"
#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using namespace schematic;

namespace {

// The bytes are taken unchanged, so CRLF line ends survive and the comparisons below see them.
std::string ReadText(const std::string& path)
{
    const auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string Expected(const std::string& name)
{
    return ReadText(std::string(BROWSER_TEST_DATA) + "/" + name);
}

// Drops the first line, which holds the path and the configuration and so differs between runs.
// The text must contain a CRLF: for "a\r\nb\r\n" the find gives 1 and the body starts at 3,
// "b\r\n".
std::string Body(const std::string& netlist)
{
    return netlist.substr(netlist.find("\r\n") + 2);
}

// A drawing as the editor makes one in its program context, with the
// objects it created.
struct RealDrawing {
    explicit RealDrawing(CDravApp& app)
    {
        // The static makes the registration happen once per process. It must come before the
        // drawing is made, because the drawing creates both objects by ProgID.
        static const bool registered = [] {
            browser::RegisterBrowserClass();
            return setup::RegisterVantroClass();
        }();
        (void)registered;
        drawing = std::make_unique<CDravDrawing>(app);
        drawing->OnNewDocument();
        // The casts reach the real classes because the objects live in this process. Both pointers
        // are borrowed from the drawing, so they must not be used after drawing is reset.
        doc = dynamic_cast<browser::PartBrowser*>(drawing->Browser().Object());
        setupObject = dynamic_cast<setup::CEditControls*>(drawing->Setup().Object());
        builder = std::make_unique<DrawingBuilder>(*drawing);
    }
    std::unique_ptr<CDravDrawing> drawing;
    browser::PartBrowser* doc = nullptr;
    setup::CEditControls* setupObject = nullptr;
    std::unique_ptr<DrawingBuilder> builder;
    CDravLayer* layer = nullptr; // null: the current one

    // Places one part with a net name for each pin. An empty value leaves the part's own property
    // 1 alone, as for the transistors, which get their model through UseModel.
    int AddPart(const std::string& kind, const std::string& value, std::vector<std::string> nets)
    {
        const int id = doc->GetNewPartId(kind, 0);
        EXPECT_GE(id, 0) << kind;
        browser::Part* p = doc->partAt(id);
        p->SetRefDes("");
        if (!value.empty())
            p->SetProperty(1, value);
        EXPECT_TRUE(builder->Place(id, nets, layer)) << kind;
        return id;
    }

    void UseModel(int id, const std::string& modelLine)
    {
        partstest::UseModel(doc->models, *doc->partAt(id), modelLine, -1);
    }

    void AddSubcircuit(const std::string& name, const std::string& library, std::vector<std::string> nets)
    {
        // The cast relies on CreatePart giving an xSubckt for 'X'. The model name and library path
        // are set before LoadModelFromLibrary, which is given neither.
        auto* x = static_cast<browser::xSubckt*>(doc->CreatePart('X', 0));
        x->name = name;
        x->modelName = name;
        x->libraryPath = std::string(BROWSER_TEST_DATA) + "/" + library;
        x->LoadModelFromLibrary(0, 0);
        x->deletedState = 0;
        x->refNumber = -1;
        x->SetRefDes("");
        EXPECT_TRUE(builder->Place(x->partId, nets, layer));
    }

    // A configuration of its own with a layer that only it shows.
    void UseNewConfiguration(const std::string& name)
    {
        CDravConfig* c = drawing->AddConfig(CDravConfig::ConstructNamed(drawing.get(), name));
        drawing->SetCurrentConfig(c);
        const std::int32_t n = drawing->AddLayer(name + " layer");
        drawing->SetCurrentLayer(n);
        // AddPart and AddSubcircuit pass this layer to Place, so parts added before this call
        // would land on the earlier layer.
        layer = drawing->Pages().front()->FindLayer(n);
    }
};

// The time constant is 1k times 1u, or 1 ms. Charged from zero by 1 V, the output reaches about
// 0.63 V at 1 ms, the moment the control text measures.
void BuildRc(RealDrawing& d)
{
    d.AddPart("V", "1", {"in", "0"});
    d.AddPart("R", "1k", {"in", "out"});
    d.AddPart("C", "1u", {"out", "0"});
}

// Two transistor stages with the same bias; only the first is coupled to the input. Roughly 11.3 V
// across 470k gives 24 uA of base current, and a gain of 150 makes that 3.6 mA and a drop of 7.2 V
// in 2k. VAF raises the current a little, so v(c) settles somewhat below 4.8 V.
void BuildAmplifier(RealDrawing& d)
{
    d.AddPart("V", "12", {"vcc", "0"});
    d.AddPart("V", "0", {"in", "0"});
    d.AddPart("C", "10u", {"in", "b"});
    d.AddPart("R", "470k", {"vcc", "b"});
    d.AddPart("R", "2k", {"vcc", "c"});
    d.UseModel(d.AddPart("Q", "", {"c", "b", "0"}), "QN NPN BF=150 IS=1e-15 VAF=80");
    d.AddPart("R", "2k", {"vcc", "c2"});
    d.AddPart("R", "470k", {"vcc", "b2"});
    d.UseModel(d.AddPart("Q", "", {"c2", "b2", "0"}), "QN NPN BF=150 IS=1e-15 VAF=80");
}

// The name picks the branch in SetUp and also names the folder, the drawing, the expected ".cir"
// file and the expected results. The control text is what ngspice is told to run and measure.
struct Case {
    const char* name;
    const char* control;
};

// A new name needs a branch in SetUp, or its drawing stays empty. The "uic" starts the capacitor
// uncharged, which the measurement at 1 ms depends on. In "hier" two 1k resistors halve 2 V, and
// the 1meg load pulls v(mid) only slightly below 1 V.
const Case kCases[] = {
    {"rc", "tran 10u 5m uic\r\nmeas tran vout find v(out) at=1m\r\n"},
    {"amp", "op\r\nlet vc = v(c)\r\nprint vc\r\n"},
    {"mixed", "tran 1n 100n\r\nmeas tran vy find v(y) at=90n\r\n"},
    {"testpoint", "tran 10u 5m uic\r\nmeas tran vout find v(out) at=1m\r\n"},
    {"hier", "op\r\nlet vmid = v(mid)\r\nprint vmid\r\n"},
};

class DrawingNetlist : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        folder = testing::TempDir() + "drawing_netlists_" + GetParam().name + "/";
        // The temporary folder can outlive a run, and a netlist left there could be read in place
        // of the new one.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string name = GetParam().name;
        top.drawing->SetPathName(folder + name + ".DWG", false);
        if (name == "rc") {
            BuildRc(top);
        } else if (name == "amp") {
            BuildAmplifier(top);
        } else if (name == "mixed") {
            // Comes before the parts, so that all of them go onto the new configuration's layer.
            top.UseNewConfiguration("Digital");
            top.AddPart("V", "5", {"in", "0"});
            top.AddPart("R", "1k", {"in", "a"});
            top.AddSubcircuit("DBUF", "digital.lib", {"a", "y"});
            top.AddPart("R", "10k", {"y", "0"});
        } else if (name == "testpoint") {
            top.drawing->Setup().SetConfiguration("Transient");
            ASSERT_TRUE(top.setupObject->SetupObject());
            setup::CConfiguration* c = top.setupObject->SetupObject()->Active();
            ASSERT_TRUE(c);
            c->tran.SetValues("10u", "5m", "", "", 0);
            c->tran.SetEnabled(true);
            // Taken after the transient analysis is enabled, so that its lines are included. The
            // expected file lacks them, and WithoutLines removes them before the comparison; in
            // the other cases this string stays empty.
            setupLines = top.drawing->Setup().GetEditControlsText("");
            BuildRc(top);
            top.AddPart("Y", "", {"out"});
        } else if (name == "hier") {
            // The child is saved, named and given its symbol before the parent places it. Its
            // ports IN and OUT pair by position with the parent's nets in and mid.
            child = std::make_unique<RealDrawing>(app);
            const std::string childPath = folder + "child.DWG";
            child->AddPart("R", "1k", {"IN", "OUT"});
            child->AddPart("R", "1k", {"OUT", "0"});
            ASSERT_TRUE(child->drawing->DoSave(childPath, true));
            child->drawing->Work().name = "DIVIDE";
            child->drawing->Work().visible = {"IN", "OUT"};
            child->drawing->Work().portCount = 2;
            ASSERT_TRUE(child->drawing->MakeDefaultSubdrawingSymbol({"IN", "OUT"}));
            top.AddPart("V", "2", {"in", "0"});
            ASSERT_TRUE(top.builder->PlaceSubdrawing(childPath, "DIVIDE", {"in", "mid"}));
            top.AddPart("R", "1meg", {"mid", "0"});
        }
    }
    void TearDown() override { app.Shell().CloseOpenedDrawings(); }

    std::string folder;
    std::string setupLines;
    // Declared before app and top, so it is built first and destroyed last: messages shown while
    // those are made or torn down are recorded too. app likewise has to precede top, which is
    // built from it.
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    RealDrawing top{app};
    std::unique_ptr<RealDrawing> child;
};

// The body less the lines that the set-up object contributed.
std::string WithoutLines(std::string body, const std::string& lines)
{
    // Each contributed line is cut from the body once, at its first occurrence. With lines
    // "A\r\nB", the first pass removes "A\r\n" and moves start to 3; the second finds no CRLF,
    // takes the rest as "B" and ends the loop.
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find("\r\n", start);
        if (end == std::string::npos)
            end = lines.size();
        const std::string line = lines.substr(start, end - start) + "\r\n";
        // An empty line is only its CRLF. Searching for that would hit the first line end in the
        // body and join two lines.
        if (line.size() > 2)
            if (const std::size_t at = body.find(line); at != std::string::npos)
                body.erase(at, line.size());
        start = end + 2;
    }
    return body;
}

TEST_P(DrawingNetlist, SavingWritesTheExpectedNetlist)
{
    const Case& c = GetParam();
    const std::string path = folder + c.name + ".DWG";
    ASSERT_TRUE(top.drawing->DoSave(path, true));
    const std::string written = ReadText(folder + c.name + ".CIR");
    const std::string config = top.drawing->CurrentConfig()->m_name;
    EXPECT_EQ(written.substr(0, written.find("\r\n") + 2),
              folder + c.name + ".cir/" + config + "/" + top.drawing->Setup().GetConfiguration() + "\r\n");
    EXPECT_EQ(WithoutLines(Body(written), setupLines), Expected(std::string(c.name) + ".cir"));
    // None of these drawings should bring up a message, so each recorded one fails the test with
    // its text.
    for (const auto& m : messages.shown)
        ADD_FAILURE() << "message: " << m.text;

    // The drawing opens again and gives the same netlist.
    top.drawing.reset();
    app.Shell().CloseOpenedDrawings();
    RealDrawing again(app);
    ASSERT_TRUE(again.drawing->OnOpenDocument(path));
    // Compared with the whole written body, set-up lines included, so the set-up must have
    // survived the save as well as the parts.
    EXPECT_EQ(Body(again.drawing->Browser().GetDravmont(again.drawing->CurrentConfigNumber(), 0)), Body(written));
}

TEST_P(DrawingNetlist, RunsInNgspice)
{
    const Case& c = GetParam();
    // The flag belongs to the application object shared by the whole process. It is off only while
    // this netlist is made and goes back on for the tests that follow.
    browser::LibraryApp().subcktParameterEvaluation = false;
    std::string netlist = top.drawing->Browser().GetDravmont(top.drawing->CurrentConfigNumber(), 0);
    browser::LibraryApp().subcktParameterEvaluation = true;
    // A fatal failure inside a helper ends only that helper; this wrapper also stops the test, so
    // ngspice isn't run on a netlist without its control block.
    ASSERT_NO_FATAL_FAILURE(partstest::InsertControl(netlist, c.control));
    const auto results = partstest::RunNgspice(std::string("drawing_") + c.name, netlist);
    partstest::ExpectSampleCircuitResults(c.name, results);
}

// The sweep set-up is part of the drawing: saved and opened again, both
// loops come back with their names, starts, stops and steps.
TEST(DrawingSweepSetUp, ComesBackWhenTheDrawingOpensAgain)
{
    struct SweepCase {
        const char* name;
        browser::SweepLoopTexts inner, outer;
    };
    // The first case leaves the outer loop empty, which checks that an unused loop comes back
    // empty. No sweep is run; only the texts are compared.
    const SweepCase cases[] = {
        {"inner", {"RVAL", "1k", "3k", "1k"}, {}},
        {"both", {"RVAL", "1k", "3k", "1k"}, {"CVAL", "1n", "10n", "3n"}},
    };
    platform::ScopedRecordingMessages messages;
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = testing::TempDir() + "drawing_sweep_" + c.name + "/";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string path = folder + "rc.DWG";
        CDravApp app;
        {
            // The inner scope destroys this drawing before the file is opened again, so the loops
            // can only come from what was saved.
            RealDrawing d(app);
            d.drawing->SetPathName(path, false);
            d.AddPart("V", "1", {"in", "0"});
            d.AddPart("R", "RVAL", {"in", "out"});
            d.AddPart("C", "CVAL", {"out", "0"});
            d.doc->setSweepLoop(browser::SweepLoop::Inner, c.inner);
            d.doc->setSweepLoop(browser::SweepLoop::Outer, c.outer);
            ASSERT_TRUE(d.drawing->DoSave(path, true));
        }
        app.Shell().CloseOpenedDrawings();
        RealDrawing again(app);
        ASSERT_TRUE(again.drawing->OnOpenDocument(path));
        EXPECT_EQ(again.doc->sweepLoop(browser::SweepLoop::Inner), c.inner);
        EXPECT_EQ(again.doc->sweepLoop(browser::SweepLoop::Outer), c.outer);
        // The drawing goes before app, which is made anew for each case and which the drawing was
        // built from.
        again.drawing.reset();
        app.Shell().CloseOpenedDrawings();
    }
    for (const auto& m : messages.shown)
        ADD_FAILURE() << "message: " << m.text;
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Drawings, DrawingNetlist, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
