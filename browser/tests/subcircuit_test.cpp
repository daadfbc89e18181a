// Subcircuits in the browser document: calls found through the part index,
// library definitions with parameters, pinouts and swap lines, the "Edit
// Subcircuit" dialog's OK and Cancel, nested sub-assemblies and the
// assembly tree of a project (instance names, probe nodes).
#include "fake_drawing.h"

#include "browser/netlist/assy_tree.h"
#include "browser/parts/part_index.h"
#include "browser/parts/subckt.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace browser;
using namespace browsertest;

namespace {

// An install root of its own with a part index naming the test libraries.
struct IndexedRoot {
    std::string previous = platform::installRoot();
    std::string folder = testing::TempDir() + "browser_indexed_root/";
    IndexedRoot()
    {
        std::filesystem::create_directories(folder + "lib");
        std::filesystem::copy_file(std::string(KORVALEN_TEST_DATA) + "/subckts.lib", folder + "lib/subckts.lib",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(folder + "index.@@@", std::ios::binary)
            << folder << "lib\r\n?\r\nX0 OPAMP \\subckts.lib \\amp\r\nX0 DIV \\subckts.lib \\div\r\n"
            << "R0 RC0805 " << folder << "lib/subckts.lib res\r\n";
        platform::setInstallRoot(folder);
    }
    ~IndexedRoot() { platform::setInstallRoot(previous); }
    IndexedRoot(const IndexedRoot&) = delete;
    IndexedRoot& operator=(const IndexedRoot&) = delete;
};

class EditSubcktAnswer : public PartSheetService {
public:
    int answer = 1;
    bool usePrivate = true;
    std::string privateText;
    EditSubcktFields seen;
    int RunPartSheet(Part&, const std::string&, bool, bool, bool) override { return 2; }
    int RunGeneratorSheet(Part&, int, const std::string&, std::string&) override { return 2; }
    int RunEditSubckt(Part&, EditSubcktFields& fields) override
    {
        seen = fields;
        fields.usePrivate = usePrivate;
        if (!privateText.empty())
            fields.privateText = privateText;
        return answer;
    }
};

} // namespace

TEST(PartIndex, LooksUpNamesAndJoinsFolders)
{
    IndexedRoot root;
    PartIndexEntry e;
    ASSERT_TRUE(LookupPartIndex("opamp ", e));
    EXPECT_EQ(e.letter, 'X');
    EXPECT_EQ(e.subtype, '0');
    EXPECT_EQ(e.name, "OPAMP");
    EXPECT_EQ(e.modelLibrary, root.folder + "lib\\subckts.lib");
    EXPECT_EQ(e.symbolLibrary, "\\amp"); // line 2 names no symbol folder
    ASSERT_TRUE(LookupPartIndex("RC0805", e));
    EXPECT_EQ(e.modelLibrary, root.folder + "lib/subckts.lib");
    EXPECT_FALSE(LookupPartIndex("NOPE", e));
    EXPECT_FALSE(LookupPartIndex("", e));
}

TEST(Subcircuits, ACallFromTheIndexCarriesParametersPinoutAndSwap)
{
    IndexedRoot root;
    Drawing d;
    const int id = d.doc->GetNewPartId("OPAMP", 0);
    ASSERT_GE(id, 0);
    auto& x = dynamic_cast<xSubckt&>(*d.doc->partAt(id));
    EXPECT_EQ(x.name, "OPAMP");
    EXPECT_EQ(d.doc->SubcktUseCount("OPAMP"), 1);
    // Ports with their families, then the parameters of "params:".
    std::vector<std::string> rows;
    for (int r = 0; r < x.instanceRowCount; ++r)
        rows.push_back(x.InstanceRow(r).name ? x.InstanceRow(r).name : "");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "GAIN = 1e5"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "ROUT"), rows.end());
    // "*pinout 1=in+ 2=in- 3=out": a component under the part's key whose
    // name is the first token; "*swap 1 2" names no such component.
    ASSERT_EQ(d.doc->packages.size(), 1u);
    EXPECT_EQ(d.doc->packages[0]->key, "OPAMP:OPAMP");
    EXPECT_EQ(d.doc->packages[0]->name, "1");
    EXPECT_EQ(d.doc->packages[0]->GetSwapLine(), "");
    d.fake->Place(0, id, {"p", "n", "o"});
    const std::string text = d.doc->GetDravmont(0);
    EXPECT_NE(text.find(".SUBCKT OPAMP 1 2 3 params: GAIN=1e5 tol=RTOL ROUT=???"), std::string::npos) << text;
    EXPECT_EQ(d.doc->partAt(id)->healthy, 0); // ROUT is still "???"
}

TEST(Subcircuits, EditSubcircuitOkAndCancel)
{
    IndexedRoot root;
    EditSubcktAnswer dialog;
    Drawing d;
    d.doc->app().partSheets = &dialog;
    const int id = d.doc->GetNewPartId("DIV", 0);
    ASSERT_GE(id, 0);
    auto& x = dynamic_cast<xSubckt&>(*d.doc->partAt(id));
    x.SetRefDes("X4");
    std::string text = "keep";
    EXPECT_EQ(x.EditSpecial(text, 3), 3);
    EXPECT_EQ(text, "keep");
    dialog.answer = 2;
    EXPECT_EQ(x.EditSpecial(text, 2), 2);
    EXPECT_EQ(text, "");
    EXPECT_EQ(dialog.seen.libraryHeader, ".SUBCKT DIV");
    EXPECT_FALSE(dialog.seen.usePrivate);

    dialog.answer = 1;
    dialog.privateText = "in out {RATIO=0.25}\r\nR1 in out 3k\r\nR2 out 0 1k\r\n.ends\r\n";
    EXPECT_EQ(x.EditSpecial(text, 2), -3);
    EXPECT_EQ(x.privateName, "DIVX4");
    EXPECT_EQ(text, "DIVX4");
    ASSERT_GE(x.privateIndex, 0);
    EXPECT_EQ(x.currentIndex, x.privateIndex);
    EXPECT_EQ(d.doc->subckts.at(x.privateIndex)->text, dialog.privateText);
    EXPECT_EQ(d.doc->SubcktUseCount("DIVX4"), 1);
    EXPECT_EQ(d.doc->SubcktUseCount("DIV"), 0);
    d.doc->app().partSheets = nullptr;
}

TEST(Hierarchy, NestedSubAssembliesAndTheProjectTree)
{
    platform::ScopedRecordingMessages messages;
    const std::string folder = testing::TempDir() + "browser_nested/";
    std::filesystem::create_directories(folder);
    for (const char* f : {"top.drw", "mid.drw", "leaf.drw"})
        std::ofstream(folder + f) << "drawing";
    // The project's own program context, which its drawings share.
    CBrowserApp app;
    Drawing top(app), mid(app), leaf(app);
    top.fake->path = folder + "top.drw";
    mid.fake->path = folder + "mid.drw";
    leaf.fake->path = folder + "leaf.drw";
    auto addR = [](Drawing& d, std::vector<std::string> nodes) {
        const int id = d.doc->GetNewPartId("R", 0);
        d.doc->partAt(id)->SetRefDes("");
        d.doc->partAt(id)->SetProperty(1, "1k");
        d.fake->Place(0, id, std::move(nodes));
    };
    auto block = [](Drawing& d, const char* name, const char* ports) {
        d.doc->SelectConfig(0);
        d.doc->sendSubAssyNodes(ports, 0, false);
        d.doc->SetSubAssyName(name, 0);
    };
    auto use = [](Drawing& parent, Drawing& child, const char* name, const char* file, std::vector<std::string> nodes) {
        parent.fake->openSubDrawing = [&parent, &child](const std::string&, int id) {
            parent.doc->SetChildDocument(child.doc.get(), id);
        };
        const int id = parent.doc->GetNewPartIdX(name, file, "");
        ASSERT_GE(id, 0);
        parent.fake->Place(0, id, std::move(nodes));
    };
    addR(leaf, {"A", "0"});
    block(leaf, "LEAF", "A");
    use(mid, leaf, "LEAF", "leaf.drw", {"M"});
    addR(mid, {"IN", "M"});
    block(mid, "MID", "IN");
    use(top, mid, "MID", "mid.drw", {"t1"});
    use(top, mid, "MID", "mid.drw", {"t2"});
    const std::string text = top.doc->GetDravmont(0);
    // One block per instance, each followed by its own sub-assemblies.
    const std::size_t x1 = text.find(".SUBCKT X1_MID IN\r\n");
    const std::size_t x1x1 = text.find(".SUBCKT X1_X1_LEAF A\r\n");
    const std::size_t x2 = text.find(".SUBCKT X2_MID IN\r\n");
    const std::size_t x2x1 = text.find(".SUBCKT X2_X1_LEAF A\r\n");
    ASSERT_NE(x1, std::string::npos) << text;
    ASSERT_NE(x2x1, std::string::npos) << text;
    EXPECT_LT(x1, x1x1);
    EXPECT_LT(x1x1, x2);
    EXPECT_LT(x2, x2x1);
    EXPECT_NE(text.find("X1 M X1_X1_LEAF {  }\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("X1 t1 X1_MID {  }\r\n"), std::string::npos) << text;

    // The project tree: instance names and probe nodes seen from the top.
    app.projectDocument = top.doc.get();
    EXPECT_TRUE(top.doc->IsDrwgInProject());
    EXPECT_TRUE(leaf.doc->IsDrwgInProject());
    EXPECT_EQ(mid.doc->GetInstanceNames(), ":X1\n:X2\n");
    EXPECT_EQ(leaf.doc->GetInstanceNames(), ":X1:X1\n:X1:X2\n");
    // A leaf port wired to a node inside the middle drawing stops there.
    EXPECT_EQ(leaf.doc->GetProbeNodeName("A:X1:X1", 0), "M:X1");
    EXPECT_EQ(mid.doc->GetProbeNodeName("IN:X2", 0), "t2");
    EXPECT_EQ(leaf.doc->GetProbeNodeName("N5:X1:X2", 0), "N5:X1:X2");
    EXPECT_EQ(leaf.doc->GetProbeNodeName("plain", 0), "plain");
    // The drawing tree: every instance under its parent, in placing order.
    top.fake->name = "top.drw";
    mid.fake->name = "mid.drw";
    leaf.fake->name = "leaf.drw";
    const AssyTree* shown = RefreshDrawingTree(app);
    ASSERT_NE(shown, nullptr);
    std::vector<std::string> captions;
    for (const DrawingTreeRow& row :
         DrawingTreeRows(*shown, [](const AssyTree& n) { return n.document->drawing.GetProjName(); }))
        captions.push_back(std::string(static_cast<std::size_t>(row.depth), ' ') + row.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"top", " mid:X1", "  leaf:X1:X1", " mid:X2", "  leaf:X1:X2"}));
    EXPECT_EQ(FindAssyNodeByName(const_cast<AssyTree*>(shown), ":X1:X2")->nodeNames, (std::vector<std::string>{"M"}));
    Drawing stranger(app);
    EXPECT_FALSE(stranger.doc->IsDrwgInProject());
    // A drawing of another program context is outside this project.
    Drawing elsewhere;
    EXPECT_FALSE(elsewhere.doc->IsDrwgInProject());
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;

    // The leaf may not use the middle drawing that already holds it.
    leaf.fake->openSubDrawing = [&leaf, &mid](const std::string&, int id) {
        leaf.doc->SetChildDocument(mid.doc.get(), id);
    };
    EXPECT_EQ(leaf.doc->GetNewPartIdX("MID", "mid.drw", ""), -1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "This drawing-configuration was used previously in\nthis project; resulting in a "
                                      "recursive usage\nthat is not permitted");
}

namespace {
class HelpRecorder : public BrowserUi {
public:
    std::vector<std::string> html, rtf, context;
    void ShowHtmlHelp(const std::string& at) override { html.push_back(at); }
    void ShowUserPropertyHelp(const std::string& file, const std::string& name) override
    {
        rtf.push_back(file + "|" + name);
    }
    void ShowContextHelp(const std::string& file, int) override { context.push_back(file); }
};
} // namespace

// The user closes an open sub-drawing and saves its parent: the parent's
// netlist opens the sub-drawing again instead of reading the closed one.
TEST(Hierarchy, AClosedSubDrawingIsOpenedAgainForTheParentsNetlist)
{
    const std::string folder = testing::TempDir() + "browser_closed_child/";
    std::filesystem::create_directories(folder);
    for (const char* f : {"top.drw", "divide.drw"})
        std::ofstream(folder + f) << "drawing";
    CBrowserApp app;
    Drawing top(app);
    top.fake->path = folder + "top.drw";
    std::unique_ptr<Drawing> child;
    int opened = 0;
    // The editor opens the file as a fresh drawing whenever none is open.
    const auto openChild = [&] {
        child = std::make_unique<Drawing>(app);
        child->fake->path = folder + "divide.drw";
        const int id = child->doc->GetNewPartId("R", 0);
        child->doc->partAt(id)->SetProperty(1, "1k");
        child->fake->Place(0, id, {"IN", "0"});
        child->doc->SelectConfig(0);
        child->doc->sendSubAssyNodes("IN", 0, false);
        child->doc->SetSubAssyName("DIVIDE", 0);
    };
    top.fake->openSubDrawing = [&](const std::string&, int id) {
        ++opened;
        openChild();
        top.doc->SetChildDocument(child->doc.get(), id);
    };
    const int block = top.doc->GetNewPartIdX("DIVIDE", "divide.drw", "");
    ASSERT_GE(block, 0);
    top.fake->Place(0, block, {"in"});

    EXPECT_NE(top.doc->GetDravmont(0).find(".SUBCKT X1_DIVIDE IN\r\n"), std::string::npos);
    EXPECT_EQ(opened, 1);
    EXPECT_NE(top.doc->GetDravmont(0).find(".SUBCKT X1_DIVIDE IN\r\n"), std::string::npos);
    EXPECT_EQ(opened, 1) << "an open sub-drawing is used as it is";

    child.reset(); // File > Close on the sub-drawing
    openChild();   // another drawing takes its place in memory, unrelated to the part
    const std::unique_ptr<Drawing> unrelated = std::move(child);
    const std::string text = top.doc->GetDravmont(0);
    EXPECT_EQ(opened, 2) << "the closed sub-drawing is opened again";
    EXPECT_NE(text.find(".SUBCKT X1_DIVIDE IN\r\n"), std::string::npos) << text;
}

TEST(PartHelp, LibraryHelpEntriesAndSyntaxTopics)
{
    IndexedRoot root;
    // The model database names each model with its library key; the
    // library entries carry help lines or not.
    std::ofstream(root.folder + "index.@@@", std::ios::binary)
        << "..\r\n?\r\nX0 OPAMP \\lib\\helped.lib amp\r\nX0 BUF2 \\lib\\helped.lib buf\r\nA0 ADC \\lib\\helped.lib "
           "adc\r\n"
        << "Q0 QN \\lib\\helped.lib npn\r\n";
    // A part database: table offset, magic, records, an empty category table.
    const std::string records = "OPAMP;OPAMP;x\rBUF2;BUF2;x\rQN;QN;x\r";
    const auto tableOffset = static_cast<std::uint32_t>(11 + records.size());
    std::string dbase(4, '\0');
    for (int i = 0; i < 4; ++i)
        dbase[static_cast<std::size_t>(i)] = static_cast<char>((tableOffset >> (8 * i)) & 0xFF);
    dbase += "MACVN1\r" + records + std::string(28, '\0');
    std::ofstream(root.folder + "dbase.@@@", std::ios::binary) << dbase;
    std::ofstream(root.folder + "lib/helped.lib", std::ios::binary)
        << "*SRC=OPAMP;OPAMP;Amplifiers\r\n*help notes.RTF OPAMP\r\n.SUBCKT OPAMP 1 2 3\r\n.ENDS\r\n*****\r\n"
        << "*SRC=BUF2;BUF2;Buffers\r\n.SUBCKT BUF2 1 2\r\n.ENDS\r\n*****\r\n"
        << "*SRC=QN;QN;Transistors\r\n*help models.hlp \"npn transistors\"\r\n.MODEL QN NPN\r\n*****\r\n";
    HelpRecorder ui;
    CBrowserApp app;
    app.SetUi(&ui);
    Drawing d(app);
    const std::string dir = InstallDirectory();
    EXPECT_TRUE(d.doc->DisplayPartHelp("OPAMP"));
    EXPECT_TRUE(d.doc->DisplayPartHelp("BUF2"));
    EXPECT_TRUE(d.doc->DisplayPartHelp("QN"));
    EXPECT_FALSE(d.doc->DisplayPartHelp("MISSING"));
    // A library's "*help" file is looked for in the help folder.
    EXPECT_EQ(ui.rtf, (std::vector<std::string>{dir + "Help\\notes.RTF|OPAMP"}));
    EXPECT_EQ(ui.html, (std::vector<std::string>{dir + "Help\\QeSyntax.chm::/htm/Subcircuit_Help.htm",
                                                 dir + "Help\\models.chm::/htm/npn_transistors.htm"}));

    // A part's own help: a code model without help entry opens its topic.
    ui.html.clear();
    Part* a = d.doc->CreatePart('A', 0);
    a->name = "ADC";
    d.doc->ShowPartHelp(*a);
    EXPECT_EQ(ui.html, (std::vector<std::string>{dir + "Help\\QeSyntax.chm::/htm/Code_Model_Listings.htm"}));
    Part* r = d.doc->CreatePart('R', 0);
    r->name = "NOTINDEXED";
    d.doc->ShowPartHelp(*r);
    EXPECT_EQ(ui.context, (std::vector<std::string>{dir + "Help\\Lexmo5.chm"}));
}

TEST(Subcircuits, LibraryPinoutsWithSectionsAndSwaps)
{
    Drawing d;
    auto* x = static_cast<xSubckt*>(d.doc->CreatePart('X', 0));
    x->name = x->modelName = "DUALOP";
    x->libraryPath = std::string(KORVALEN_TEST_DATA) + "/dual.lib";
    x->LoadModelFromLibrary(0, 0);
    x->deletedState = 0;
    ASSERT_EQ(d.doc->packages.size(), 2u);
    const Component& dip = *d.doc->packages[0];
    EXPECT_EQ(dip.name, "DIP8");
    ASSERT_EQ(dip.gates.size(), 2u);
    EXPECT_EQ(dip.gates[1]->lines, (std::vector<std::string>{"5", "6", "7"}));
    EXPECT_EQ(dip.GetSwapLine(), "DIP8 3 2;5 6");
    EXPECT_EQ(dip.attributes.at(0)->lines.front(), "V+");
    // The continued pinout keeps one section, without the "+".
    const Component& so = *d.doc->packages[1];
    EXPECT_EQ(so.gates.at(0)->lines, (std::vector<std::string>{"3", "2", "1", "5", "6", "7"}));
    EXPECT_EQ(so.first, 0); // one chain under the part's key
    EXPECT_EQ(dip.next, 1);
    // Registration puts the call into the first section of a DIP8.
    x->refNumber = -1;
    d.doc->SpiceDoc::SetupNewPart(*x, nullptr, -1);
    EXPECT_EQ(x->refDes, "X1A");
    EXPECT_EQ(d.doc->GetPkgSize(x->partId), 2);
    std::string line;
    x->GetNetlistText(line, 0);
    // Parameters left at their library values are not written.
    EXPECT_NE(line.find(" DUALOP {  }"), std::string::npos) << line;
}
