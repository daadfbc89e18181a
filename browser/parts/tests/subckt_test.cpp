// Subcircuit parts: definitions taken from a fixture library with
// "params:", node families, pinouts and swaps; X lines written and read;
// shared definitions; sub-assemblies; default failure modes; stored forms.
#include "browser/parts/subckt.h"
#include "browser/parts/test_point.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "symbols/versioned_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace browser;

namespace {

std::string Fixture()
{
    return std::string(KORVALEN_TEST_DATA) + "/subckts.lib";
}

// Prepares an X part for LoadModelFromLibrary, so the names, the path and the list must all be set
// here first. The entry name and the model name are kept apart because they can differ, as in
// DIVIDER and DIV. The cast relies on variant 0 of letter X being an xSubckt.
xSubckt& NewX(BasicPartDocument& doc, CSubCkt& list, const std::string& entry, const std::string& model,
              const std::string& number)
{
    auto& x = static_cast<xSubckt&>(doc.Add(CreatePartForLetter('X', 0)));
    x.subcktList = &list;
    // With 1 as the second argument the text is only the number and the part's letter is put in
    // front, so "1" becomes X1; test points pass 0 and give the whole name.
    x.SetRefDesText(number, 1);
    x.name = entry;
    x.modelName = model;
    x.libraryPath = Fixture();
    return x;
}

std::string WrittenSubckt(Part& p)
{
    std::string out;
    p.GetNetlistText(out, 0);
    return out;
}

} // namespace

TEST(Subcircuits, DefinitionFromLibrary)
{
    // Catches the messages that would be shown, so that the end of the test can check that the
    // load raised none.
    platform::ScopedRecordingMessages messages;
    BasicPartDocument doc;
    CSubCkt list;
    xSubckt& x = NewX(doc, list, "OPAMP", "OPAMP", "1");
    x.LoadModelFromLibrary(1, 0);
    ASSERT_EQ(x.RowCount(), 10) << doc.messages;
    // Rows 0 to 3 are there whatever the definition holds. The nodes follow, then the parameters,
    // then one USER row: 4 + 3 + 2 + 1 = 10. Code that addresses a row by number depends on this
    // order.
    const struct {
        int row;
        const char* name;
        // A "#" before the family name makes the node optional, as in row 4.
        std::int32_t mode;
        const char* def;
    } rows[] = {{2, ".SUBCKT", pmode::Instance, "???"},  {3, "Type", pmode::InstanceType, "-"},
                {4, "#VCC 1", pmode::OptionalNode, "-"}, {5, "TTL 2", pmode::Node, "-"},
                {6, "TTL 3", pmode::Node, "-"},          {7, "GAIN = 1e5", pmode::Instance, "-"},
                {8, "ROUT", pmode::Instance, "???"},     {9, "USER", pmode::Instance, "-"}};
    const PartPropertyEntry* t = x.GetInstanceTable();
    for (const auto& r : rows) {
        EXPECT_STREQ(t[r.row].name, r.name);
        EXPECT_EQ(t[r.row].mode, r.mode) << r.name;
        EXPECT_STREQ(t[r.row].defaultText, r.def) << r.name;
    }
    EXPECT_EQ(x.instanceRowCount, 10);
    std::string family, node;
    // The search starts after the given row and returns the row it found. Row 3 is the last one
    // before the nodes, and passing each result back in walks through them.
    EXPECT_EQ(x.GetNextNode(family, node, 3), 4);
    EXPECT_EQ(family, "#VCC");
    EXPECT_EQ(x.GetNextNode(family, node, 4), 5);
    EXPECT_EQ(family, "TTL");

    // The parameter before tol=RTOL carries the tolerance and its value;
    // the library's .tol line is taken once.
    EXPECT_EQ(x.GetTolerance(7, 1), "RTOL");
    EXPECT_EQ(x.GetProperty(7), "1e5");
    EXPECT_EQ(doc.tolLines, std::vector<std::string>{".tol RTOL dev 5%"});
    EXPECT_EQ(x.GetProperty(8), "???") << "a required parameter";

    // Pinout and swap lines go to the document with the key model:part.
    EXPECT_EQ(doc.pinoutKeys, std::vector<std::string>{"OPAMP:OPAMP"});

    // The definition is registered once and counted.
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0)->name, "OPAMP");
    EXPECT_EQ(list.at(0)->useCount, 1);
    EXPECT_EQ(list.at(0)->text.substr(0, 38), "1 2 3 params: GAIN=1e5 tol=RTOL ROUT=?");
    // Model name and reference designator joined, so two parts with the same model get different
    // private names.
    EXPECT_EQ(x.privateName, "OPAMP_X1");

    x.SetNodes({"vcc", "a", "b"}, 0);
    EXPECT_EQ(WrittenSubckt(x), "X1 vcc a b OPAMP { GAIN=1e5 ROUT=??? }\r\n");
    x.SetProperty(8, "50");
    // Text in the USER row is copied as it stands behind the named parameters.
    x.SetProperty(9, "K=2");
    EXPECT_EQ(WrittenSubckt(x), "X1 vcc a b OPAMP { GAIN=1e5 ROUT=50 K=2 }\r\n");
    EXPECT_TRUE(messages.shown.empty());
}

TEST(Subcircuits, EntryRules)
{
    platform::ScopedRecordingMessages messages;
    BasicPartDocument doc;
    CSubCkt list;
    // Second "*SRC=" field in mode 1; braces in place of "params:".
    xSubckt& d = NewX(doc, list, "DIVIDER", "DIV", "2");
    d.LoadModelFromLibrary(1, 0);
    // Four fixed rows, two nodes, one parameter and the USER row.
    ASSERT_EQ(d.RowCount(), 8);
    EXPECT_STREQ(d.GetInstanceTable()[6].name, "RATIO = 0.5");
    EXPECT_STREQ(d.GetInstanceTable()[4].name, "Node in");
    std::string family, node;
    d.GetNextNode(family, node, 3);
    // The family is held apart from the row text: the row reads "Node in", but its family is
    // ANALOG.
    EXPECT_EQ(family, "ANALOG");
    doc.parameterEvaluation = true;
    d.SetNodes({"1", "2"}, 0);
    // RATIO still has its default and is left out, while GAIN in the test above got a value
    // through its tolerance and is written. With parameter evaluation on, the braces stay even
    // with nothing between them; with it off they go as well.
    EXPECT_EQ(WrittenSubckt(d), "X2 1 2 DIV {  }\r\n");
    doc.parameterEvaluation = false;
    EXPECT_EQ(WrittenSubckt(d), "X2 1 2 DIV\r\n");
    doc.parameterEvaluation = true;

    // Too many blanks between ".SUBCKT" and the name: never found.
    xSubckt& b = NewX(doc, list, "BUF2", "BUF2", "3");
    b.LoadModelFromLibrary(0, 0);
    // A part whose definition was not found is left with two rows.
    EXPECT_EQ(b.RowCount(), 2);
    // No entry of that name at all.
    xSubckt& none = NewX(doc, list, "NOPE", "NOPE", "4");
    none.LoadModelFromLibrary(1, 0);
    // One message in all for the two failed searches.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("begins with asterisks"), std::string::npos);

    xSubckt& missing = NewX(doc, list, "OPAMP", "OPAMP", "5");
    missing.libraryPath = Fixture() + ".absent";
    missing.LoadModelFromLibrary(0, 0);
    // A library that cannot be read is looked for in the document's own message text, not among
    // the messages shown.
    EXPECT_NE(doc.messages.find("to read subcircuit model"), std::string::npos);
}

TEST(Subcircuits, XLinesReadAndShared)
{
    platform::ScopedRecordingMessages messages;
    BasicPartDocument doc;
    CSubCkt list;
    xSubckt& first = NewX(doc, list, "OPAMP", "OPAMP", "1");
    // This load puts OPAMP into the list; the parts below load no library and find the definition
    // there.
    first.LoadModelFromLibrary(0, 0);
    // A second part calling a known definition takes its rows from it.
    auto& x = static_cast<xSubckt&>(doc.Add(CreatePartForLetter('X', 0)));
    x.subcktList = &list;
    std::string unused;
    // The text starts after the letter X, so the leading 7 is the number of the part.
    x.ParseInstanceLine("7 a b c OPAMP { GAIN=2e5 EXTRA=1 MORE=2 }", 4, unused);
    EXPECT_EQ(x.refDes, "X7");
    EXPECT_EQ(x.GetProperty(2), "OPAMP");
    EXPECT_EQ(x.GetProperty(7), "2e5");
    // Names the definition does not know are gathered, in their order, in the USER row.
    EXPECT_EQ(x.GetProperty(9), "EXTRA=1 MORE=2");
    // Both parts share one list entry, which counts its users.
    EXPECT_EQ(list.at(0)->useCount, 2);
    x.SetNodes({"a", "b", "c"}, 0);
    x.SetProperty(8, "10");
    // Parameters are written in row order and not in that of the line read: ROUT comes before
    // EXTRA although it was set last.
    EXPECT_EQ(WrittenSubckt(x), "X7 a b c OPAMP { GAIN=2e5 ROUT=10 EXTRA=1 MORE=2 }\r\n");

    // The params: form; a pair without a value is reported.
    auto& y = static_cast<xSubckt&>(doc.Add(CreatePartForLetter('X', 0)));
    y.subcktList = &list;
    y.ParseInstanceLine("8 a b c OPAMP params: GAIN=3 ROUT", 4, unused);
    // The pair before the faulty one keeps its value.
    EXPECT_EQ(y.GetProperty(7), "3");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Error parsing component with reference designator X8. The netlist line is not formatted correctly.");
}

TEST(Subcircuits, ProbesFaultsAndSubAssemblies)
{
    BasicPartDocument doc;
    CSubCkt list;
    xSubckt& x = NewX(doc, list, "OPAMP", "OPAMP", "1");
    x.LoadModelFromLibrary(0, 0);
    x.SetNodes({"vcc", "a", "b"}, 0);
    x.SetProperty(8, "50");
    // A pin probe on pin 2 moves the pin onto the probe node.
    auto& probe = static_cast<yixTestPoint&>(doc.Add(CreateTestPoint(6)));
    // The name links the probe to its pin: part X1, pin 2.
    probe.SetRefDesText("IX1_2", 0);
    // Must be set before the probe text is asked for, since that call also fills probeSources.
    doc.probeRunState().collectingProbes = true;
    std::string text;
    probe.GetProbeText(text, probekind::Viewer, 0, nullptr);
    EXPECT_EQ(text.substr(0, 22), "*#save @VX1_a[i]\r\n*#al");
    // A voltage source is put in series with the pin: it runs from the old node "a" to the new
    // node X1_a, so its current is the pin current that the save line asks for. This works only
    // together with the changed X line checked next.
    EXPECT_EQ(doc.probeRunState().probeSources, "VX1_a a X1_a\r\n");
    EXPECT_EQ(WrittenSubckt(x), "X1 vcc X1_a b OPAMP { GAIN=1e5 ROUT=50 }\r\n");

    // Amplifier symbols get three failure modes.
    x.symbolPath = "..\\dv\\symlib.sym\\UA741";
    x.InitFailureModes();
    // The modes depend on the symbol's pins being present in the part; here only three nodes are.
    EXPECT_TRUE(x.failures.empty()) << "UA741 names pins 4 and 5, which this part lacks";
    x.symbolPath = "..\\dv\\symlib.sym\\C231";
    x.InitFailureModes();
    ASSERT_EQ(x.failures.size(), 3u);
    const char* names[] = {"shortVcc", "shortVee", "openOut"};
    // The keys are table rows, and pin 1 is in row 4. For C231 the output is row 6: the two shorts
    // join it to row 4 and to row 5, and the open needs the output alone.
    const std::vector<int> keys[] = {{6, 4}, {6, 5}, {6}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(x.failures[i]->name, names[i]);
        ASSERT_EQ(x.failures[i]->items.size(), keys[i].size());
        for (std::size_t k = 0; k < keys[i].size(); ++k)
            EXPECT_EQ(x.failures[i]->items[k]->key, keys[i][k]) << names[i];
    }
    EXPECT_EQ(x.failures[2]->items[0]->text1, "100Meg");
    x.symbolPath = "..\\dv\\symlib.sym\\c231";
    // Each call starts afresh, so the three modes made for C231 are gone afterwards.
    x.InitFailureModes();
    EXPECT_TRUE(x.failures.empty()) << "symbol names are compared with case";
    int pos = 0, neg = 0, out = 0;
    x.symbolPath = "c:\\lib\\ACF2101M.sym";
    EXPECT_EQ(x.FindFaultPins(pos, neg, out), 3);
    // Packs the three pins into one number: 11 * 10000 + 12 * 100 + 5 = 111205. The lookup goes by
    // symbol name alone and does not mind that this part has only three nodes.
    EXPECT_EQ(pos * 10000 + neg * 100 + out, 111205);

    // Variant 2 of letter X is the sub-assembly.
    auto& sub = static_cast<xSubAssy&>(doc.Add(CreatePartForLetter('X', 2)));
    EXPECT_EQ(sub.sheetTitle, "SubAssemblySubcircuit Properties");
    sub.SetRefDesText("3", 1);
    sub.configurationName = "FILT";
    // The first list pairs each node with its family, the second each parameter with its default.
    sub.BuildFromConfiguration({{"in", "ANALOG"}, {"gnd", "#ANALOG"}}, {{"FC", "1k"}});
    sub.SetNodes({"n1", "0"}, 0);
    sub.SetNodeNames({"X1"});
    // The called name is made of the enclosing sheet, the part and the configuration: X1, X3 and
    // FILT. FC stays at its default and is not written.
    EXPECT_EQ(WrittenSubckt(sub), "X3 n1 0 X1_X3_FILT {  }\r\n");
    EXPECT_EQ(sub.GetInstanceTable()[5].mode, pmode::OptionalNode);
}

// The editor closes a sub-drawing whenever the user does: the parent's
// part then reads its child as absent.
TEST(Subcircuits, ASubAssemblyForgetsItsClosedSubDrawing)
{
    BasicPartDocument doc;
    auto& sub = static_cast<xSubAssy&>(doc.Add(CreatePartForLetter('X', 2)));
    EXPECT_EQ(sub.ChildDocument(), nullptr);
    auto child = std::make_unique<BasicPartDocument>();
    sub.SetChildDocument(child.get());
    EXPECT_EQ(sub.ChildDocument(), child.get());
    // Destroys the document while the part still refers to it. The part must notice this by
    // itself, as nobody calls SetChildDocument in between.
    child.reset();
    EXPECT_EQ(sub.ChildDocument(), nullptr);
    sub.SetChildDocument(nullptr);
    EXPECT_EQ(sub.ChildDocument(), nullptr);
}

TEST(Subcircuits, StoredForms)
{
    BasicPartDocument doc;
    CSubCkt list;
    xSubckt& x = NewX(doc, list, "OPAMP", "OPAMP", "1");
    x.LoadModelFromLibrary(0, 0);
    auto& sub = static_cast<xSubAssy&>(doc.Add(CreatePartForLetter('X', 2)));
    sub.configurationName = "FILT";
    sub.configurationNumber = 2;
    sub.childHeader = ".SUBCKT FILT in gnd";
    // The sub-assembly is an xSubckt too, so both go through the same checks, and its own fields
    // are tested further down.
    for (Part* p : std::initializer_list<Part*>{&x, &sub}) {
        platform::MemoryStream ms;
        {
            symbols::CVersionedArchive ar(ms, platform::Archive::Store);
            ar.version = 10;
            ar.writeObject(p);
            // The list follows the part in the same archive, so loading has to read the two in
            // this order.
            list.serialize(ar);
            ar.close();
        }
        platform::MemoryStream in(ms.data());
        symbols::CVersionedArchive ar(in, platform::Archive::Load);
        auto loaded = ar.readOwnedObject<Part>();
        auto& r = dynamic_cast<xSubckt&>(*loaded);
        auto& original = dynamic_cast<xSubckt&>(*p);
        // Stops here on a difference, because the loop below indexes both tables by one count.
        ASSERT_EQ(r.RowCount(), original.RowCount());
        for (int i = 0; i < r.RowCount(); ++i)
            EXPECT_STREQ(r.GetInstanceTable()[i].name, original.GetInstanceTable()[i].name);
        EXPECT_EQ(r.instanceRowCount, original.RowCount());
        EXPECT_EQ(r.privateName, original.privateName);
        EXPECT_EQ(r.nodeFamilies, original.nodeFamilies);
        if (auto* s = dynamic_cast<xSubAssy*>(&r)) {
            EXPECT_EQ(s->configurationName, "FILT");
            EXPECT_EQ(s->configurationNumber, 2);
            EXPECT_EQ(s->childHeader, ".SUBCKT FILT in gnd");
        }
        CSubCkt back;
        back.serialize(ar);
        ASSERT_EQ(back.count(), 1);
        EXPECT_EQ(back.at(0)->text, list.at(0)->text);
    }
}

TEST(Subcircuits, DamagedStreamsAreArchiveErrors)
{
    BasicPartDocument doc;
    CSubCkt list;
    xSubckt& x = NewX(doc, list, "OPAMP", "OPAMP", "1");
    x.LoadModelFromLibrary(0, 0);
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar.version = 10;
        ar.writeObject(&x);
        ar.close();
    }
    std::vector<std::uint8_t> bytes = ms.data();
    // The row count follows the private name "OPAMP_X1": make it huge.
    const std::string marker = "OPAMP_X1";
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    // Steps back from the name by 1 and 12 bytes, then by the 4 bytes of the count itself. A
    // change to the fields stored between them moves this offset.
    const std::size_t countAt = static_cast<std::size_t>(at - bytes.begin()) - 1 - 12 - 4;
    std::vector<std::uint8_t> huge = bytes;
    // Sets the highest byte of the 32-bit count, which makes it at least 0x7F000000 and still
    // positive.
    huge[countAt + 3] = 0x7F;
    // The second stream is the first half of the good one. Both must end in the archive's own
    // error, not in a huge allocation or a read past the end.
    for (const auto& damaged :
         {huge, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2))}) {
        platform::MemoryStream in(damaged);
        symbols::CVersionedArchive ar(in, platform::Archive::Load);
        EXPECT_THROW(ar.readOwnedObject<Part>(), platform::ArchiveError);
    }
}
