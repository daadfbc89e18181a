// Code-model parts: entries with ports, families and parameters read from a
// fixture library, element and .MODEL lines written and read, plug-ins from
// the registry only, and the stored form.
#include "browser/parts/code_model.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "symbols/versioned_archive.h"

#include <gtest/gtest.h>

using namespace browser;

namespace {

// The static_cast is unchecked, so it relies on letter 'A' giving an AcodeModel. Entry and library
// path are only set here; the tests call LoadModelFromLibrary next, which needs both.
AcodeModel& NewA(BasicPartDocument& doc, const std::string& entry)
{
    auto& a = static_cast<AcodeModel&>(doc.Add(CreatePartForLetter('A', 0)));
    a.SetRefDesText("1", 1);
    a.name = entry;
    a.libraryPath = std::string(KORVALEN_TEST_DATA) + "/codemodels.lib";
    return a;
}

// Answers 1 for "gain" alone, which turns that row into ptype::Special, and edits by appending a
// zero, so "1.0" comes back as "1.00" and a plug-in edit can be told from a typed value.
struct GainPlugin : CodeModelPlugin {
    std::int32_t queryParam(const std::string& p) override { return p == "gain" ? 1 : 0; }
    std::string getParam(const std::string&, const std::string& value, const std::string& netlist) override
    {
        lastNetlist = netlist;
        return value + "0";
    }
    static inline std::string lastNetlist;
};

} // namespace

// Rows of LIM1 after loading: 5 and 6 are its two ports, 7 the "Code Model" row, and 8, 9 and 10
// the parameters gain, in_offset and x_array. The row numbers below rest on this layout.
TEST(CodeModels, EntryPortsAndParameters)
{
    platform::ScopedRecordingMessages messages;
    BasicPartDocument doc;
    AcodeModel& a = NewA(doc, "LIM1");
    a.LoadModelFromLibrary(0, 0);
    EXPECT_EQ(a.GetProperty(4), "limit");
    // The model name joins the entry name and the reference: LIM1 and A1 give LIM1A1. The same
    // name heads the .MODEL line and the pinout key.
    EXPECT_EQ(a.GetProperty(2), "LIM1A1");
    ASSERT_EQ(a.ports.size(), 2u);
    EXPECT_EQ(a.ports[0]->family, "v");
    const PartPropertyEntry* t = a.GetInstanceTable();
    EXPECT_STREQ(t[5].name, "v");
    EXPECT_STREQ(t[6].name, "v");
    EXPECT_EQ(t[1].mode, pmode::ModelKind);
    EXPECT_STREQ(t[7].name, "Code Model");
    EXPECT_EQ(a.firstParameterMark, 9);
    EXPECT_STREQ(t[8].name, "gain");
    EXPECT_EQ(t[8].type, ptype::Number) << "no plug-in registered";
    EXPECT_EQ(a.GetProperty(8), "1.0");
    EXPECT_EQ(a.GetTolerance(8, 1), "GTOL");
    EXPECT_EQ(doc.tolLines, std::vector<std::string>{".tol GTOL dev 5%"});
    EXPECT_STREQ(t[9].defaultText, "???");
    EXPECT_EQ(a.GetProperty(9), "???") << "a required parameter";
    EXPECT_EQ(doc.pinoutKeys, std::vector<std::string>{"LIM1A1:LIM1"});

    a.SetNodes({"in", "out"}, 0);
    std::string line;
    a.GetNetlistText(line, 0);
    EXPECT_EQ(line, "A1 in out LIM1A1\r\n.MODEL LIM1A1 limit( gain=1.0 in_offset=??"
                    "?)\r\n")
        << "the unset vector is left out, without brackets";
    // The value is kept without brackets; writing the line adds them, so "0 1" becomes x_array=[0
    // 1]. Output follows row order, not the order of these two calls.
    a.SetProperty(10, "0 1");
    a.SetProperty(9, "0.1");
    a.GetNetlistText(line, 0);
    EXPECT_EQ(line, "A1 in out LIM1A1\r\n.MODEL LIM1A1 limit( gain=1.0 in_offset=0.1 x_array=[0 1])\r\n");

    // The .MODEL line read back.
    BasicPartDocument other;
    AcodeModel& b = NewA(other, "LIM1");
    b.LoadModelFromLibrary(0, 0);
    std::string unused;
    // Parameters are matched by name: x_array comes before in_offset here yet lands in row 10. The
    // spaces inside the brackets must not split the value, which is kept as "0 1 2".
    b.ParseInstanceLine(".MODEL LIM1A1 limit( gain=2 x_array=[0 1 2] in_offset=0.5)", 0, unused);
    EXPECT_EQ(b.GetProperty(8), "2");
    EXPECT_EQ(b.GetProperty(10), "0 1 2");
    EXPECT_EQ(b.GetProperty(9), "0.5");
    EXPECT_TRUE(messages.shown.empty());
}

TEST(CodeModels, PortKindsAndLimits)
{
    BasicPartDocument doc;
    AcodeModel& a = NewA(doc, "VEC");
    a.LoadModelFromLibrary(0, 0);
    ASSERT_EQ(a.ports.size(), 2u) << "(3 ends the port list";
    EXPECT_EQ(a.ports[0]->kind, 2);
    EXPECT_EQ(a.ports[1]->kind, 1);
    EXPECT_EQ(a.ports[0]->family, "TTLin");
    const PartPropertyEntry* t = a.GetInstanceTable();
    // A port with several nodes gets a separator row showing its family, then a row per node: row
    // 5 is the heading and rows 6 to 9 take a to d. In LIM1 a port is a single row.
    EXPECT_STREQ(t[5].name, "TTLin");
    EXPECT_EQ(t[5].mode, pmode::Separator);
    EXPECT_STREQ(t[6].name, "Node 1");
    EXPECT_STREQ(t[9].name, "Node 4");
    a.SetNodes({"a", "b", "c", "d", "p", "n"}, 0);
    std::string family, node;
    // The search starts behind the row passed in, so 5 yields row 6, and the family is that of the
    // port the row belongs to.
    EXPECT_EQ(a.GetNextNode(family, node, 5), 6);
    EXPECT_EQ(family, "TTLin");
    std::string line;
    a.GetNetlistText(line, 0);
    EXPECT_EQ(line.substr(0, line.find("\r\n")), "A1 [ a b c d ] ( p n ) VECA1");
    // Fields are counted from zero and cut at semicolons, with the leading equals sign and blanks
    // dropped, so index 1 is "b". An index past the end of a one-field text gives that field, not
    // an empty string.
    EXPECT_EQ(GetEntryField("= a ; b;c\nd", 1), "b");
    EXPECT_EQ(GetEntryField("a", 2), "a");
}

TEST(CodeModels, PluginsComeFromTheRegistryOnly)
{
    platform::ScopedRecordingMessages messages;
    BasicPartDocument doc;
    // Registration comes before the load, since the load sets pluginAvailable and the row type
    // from it. The registry is not tied to the document, so the entry is taken out again below;
    // EntryPortsAndParameters expects a plain Number row.
    RegisterCodeModelPlugin("MARRIK_limit", [] { return std::make_unique<GainPlugin>(); });
    AcodeModel& a = NewA(doc, "LIM1");
    a.LoadModelFromLibrary(0, 0);
    EXPECT_EQ(a.pluginProgId, "MARRIK_limit");
    EXPECT_EQ(a.pluginAvailable, 1);
    EXPECT_EQ(a.GetInstanceTable()[8].type, ptype::Special);
    std::string text;
    EXPECT_EQ(a.EditSpecial(text, 8), 8);
    EXPECT_EQ(text, "1.00");
    EXPECT_EQ(a.GetProperty(8), "1.00");
    EXPECT_NE(GainPlugin::lastNetlist.find(".MODEL LIM1A1 limit("), std::string::npos);

    // The plug-in gone at edit time: the message and the generic dialog.
    a.plugin.reset();
    UnregisterCodeModelPlugin("MARRIK_limit");
    // Plays the user: it types 7 and accepts by returning true. The edit then stores 7 in row 8,
    // just as it stored the plug-in's result.
    doc.enterData = [](std::string& t) {
        t = "7";
        return true;
    };
    EXPECT_EQ(a.EditSpecial(text, 8), 8);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Dravmont was unable to locate the code model plugin \"MARRIK_limit\"r\nUsing a generic substitute.");
    EXPECT_EQ(a.GetProperty(8), "7");
    // A name from library text that is no registered plug-in creates nothing.
    EXPECT_EQ(CreateCodeModelPlugin("MARRIK_../../lib/evil"), nullptr);
}

TEST(CodeModels, StoredForm)
{
    BasicPartDocument doc;
    AcodeModel& a = NewA(doc, "VEC");
    a.LoadModelFromLibrary(0, 0);
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar.version = 10;
        ar.writeObject(&a);
        ar.close();
    }
    platform::MemoryStream in(ms.data());
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    // The archive records the object's class, so reading it as a Part rebuilds an AcodeModel; the
    // dynamic_cast to a reference throws if another type comes back.
    auto loaded = ar.readOwnedObject<Part>();
    auto& r = dynamic_cast<AcodeModel&>(*loaded);
    EXPECT_EQ(r.SamePorts(a.ports), 1);
    EXPECT_EQ(r.RowCount(), a.RowCount());
    EXPECT_EQ(r.pluginProgId, a.pluginProgId);
    EXPECT_EQ(r.firstParameterMark, a.firstParameterMark);
    r.ports[0]->family = "ttlin";
    EXPECT_EQ(r.SamePorts(a.ports), 0) << "families compare with case";
}

TEST(CodeModels, ModelStatementFoundInImportedNetlist)
{
    platform::ScopedRecordingMessages messages;
    // A gain of 1.0 is the library value and means that no statement was taken. In the second case
    // the netlist wins over the model text, so gain becomes 3 and not 9, though both statements
    // are cut.
    const struct {
        const char* name;
        const char* netlist;
        const char* models;
        const char* gain; // row 8 after reading
        const char* netlistAfter;
        const char* modelsAfter;
    } cases[] = {
        {"named on the element line", "title\r\nA1 in out LIM1A1\r\n.MODEL LIM1A1 limit( gain=2)\r\n.end\r\n", "", "2",
         "title\r\nA1 in out LIM1A1\r\n.end\r\n", ""},
        {"case ignored, continuation line, also cut from the model text",
         "title\r\nA1 in out lim1a1\r\n.model LIM1A1 limit(\r\n+ gain=3)\r\n.end\r\n",
         ".MODEL lim1a1 limit( gain=9)\r\n.MODEL other limit\r\n", "3", "title\r\nA1 in out lim1a1\r\n.end\r\n",
         ".MODEL other limit\r\n"},
        {"named after the part", "title\r\nA1 in out\r\n.MODEL LIM1 limit( gain=4)\r\n", "", "4",
         "title\r\nA1 in out\r\n", ""},
        {"a longer name is another model", "title\r\nA1 in out LIM1A1\r\n.MODEL LIM1A10 limit( gain=5)\r\n", "", "1.0",
         "title\r\nA1 in out LIM1A1\r\n.MODEL LIM1A10 limit( gain=5)\r\n", ""},
        {"not at a line start", "title\r\nA1 in out LIM1A1\r\n* .MODEL LIM1A1 limit( gain=6)\r\n", "", "1.0",
         "title\r\nA1 in out LIM1A1\r\n* .MODEL LIM1A1 limit( gain=6)\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BasicPartDocument doc;
        AcodeModel& a = NewA(doc, "LIM1");
        a.LoadModelFromLibrary(0, 0);
        std::string netlist = c.netlist;
        std::string models = c.models;
        a.ParseNetlistEntry(netlist, models);
        EXPECT_EQ(a.GetProperty(8), c.gain);
        EXPECT_EQ(netlist, c.netlistAfter);
        EXPECT_EQ(models, c.modelsAfter);
    }

    // Without a statement, the template named by the symbol is moved out of
    // both texts with an error note in front of the model text.
    BasicPartDocument doc;
    AcodeModel& a = NewA(doc, "LIM1");
    a.LoadModelFromLibrary(0, 0);
    // The statement is named limit, matching neither LIM1A1 nor LIM1, so gain=7 is not read and
    // the part keeps 1.0. It sits in both texts, yet ends up once in the model text, commented out
    // under the note.
    a.symbolPath = "codemodels.limit";
    std::string netlist = "title\r\nA1 in out LIM1A1\r\n.MODEL limit limit( gain=7)\r\n";
    std::string models = ".MODEL limit limit( gain=7)\r\n.MODEL keep limit\r\n";
    a.ParseNetlistEntry(netlist, models);
    EXPECT_EQ(a.GetProperty(8), "1.0");
    EXPECT_EQ(netlist, "title\r\nA1 in out LIM1A1\r\n");
    EXPECT_EQ(models, "*ERROR, the following code model has no library template\r\n* .MODEL limit limit( gain=7)\r\n"
                      ".MODEL keep limit\r\n");
    EXPECT_TRUE(messages.shown.empty());
}
