// Vector references, vector lists and scripts: the stored forms of each data
// version, filling a list from the parts of a configuration, names with and
// without a sub-assembly suffix, binding a detached reference again, the
// filter of the next-vector search, and the markers of script text.
#include "fake_drawing.h"

#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/spice_doc.h"

#include "platform/byte_stream.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

using namespace browser;
using browsertest::AddPart;
using browsertest::Drawing;

namespace {

// Stores objects in one pass of a browser data version.
std::vector<std::uint8_t> StoreInVersion(std::int32_t version, const std::vector<const platform::Object*>& objects)
{
    platform::MemoryStream ms;
    {
        platform::Archive ar(ms, platform::Archive::Store);
        const BrowserStreamPass pass(version, kDefaultFormatLevel, false);
        platform::ArchivePassScope scope(ar, pass);
        for (const platform::Object* o : objects)
            ar.writeObject(o);
        ar.close();
    }
    return ms.data();
}

template <class T>
std::unique_ptr<T> LoadInVersion(std::int32_t version, const std::vector<std::uint8_t>& bytes,
                                 std::uint64_t* left = nullptr)
{
    platform::MemoryStream ms(bytes);
    platform::Archive ar(ms, platform::Archive::Load);
    const BrowserStreamPass pass(version, kDefaultFormatLevel, false);
    platform::ArchivePassScope scope(ar, pass);
    auto obj = ar.readOwnedObject<T>();
    if (left)
        *left = ar.remainingBytes();
    return obj;
}

// Archive bytes written field by field: the fixtures of older versions.
struct ScriptFixtureBytes {
    std::vector<std::uint8_t> bytes;
    ScriptFixtureBytes& u16(std::uint16_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    ScriptFixtureBytes& i32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    ScriptFixtureBytes& newObject(const std::string& className)
    {
        u16(0xFFFF).u16(0).u16(static_cast<std::uint16_t>(className.size()));
        bytes.insert(bytes.end(), className.begin(), className.end());
        return *this;
    }
};

// The instance rows of a part with a mode, in table order.
std::vector<int> RowsOfMode(const Part& part, std::int32_t mode)
{
    std::vector<int> rows;
    for (int i = 0; i < part.instanceRowCount; ++i)
        if (part.InstanceRow(i).mode == mode)
            rows.push_back(i);
    return rows;
}

int AddTestPoint(Drawing& d, int variant, std::vector<std::string> nodes)
{
    const int id = d.doc->GetNewPartId("Y", variant);
    d.fake->Place(0, id, std::move(nodes));
    return id;
}

std::vector<std::string> ReferenceNames(VectorList& list, SpiceDoc& doc)
{
    std::vector<std::string> names;
    for (auto& r : list.references)
        names.push_back(r->GetVectorName(&doc) + "/" + std::to_string(r->useCount));
    return names;
}

} // namespace

TEST(VectorRecords, StoredFormsOfEachDataVersion)
{
    VectorList list;
    list.configNumber = 3;
    list.filterMode = VectorFilter::Saved;
    for (const auto& [part, row, name] :
         std::vector<std::tuple<int, int, std::string>>{{2, 1, "V(out)"}, {-1, 4, "@R1[i]"}}) {
        auto v = std::make_unique<ScriptVec>();
        v->partIndex = part;
        v->row = row;
        v->name = name;
        v->useCount = 5;
        v->suffixedName = "out:X1";
        list.references.push_back(std::move(v));
    }
    struct Case {
        std::int32_t version;
        std::size_t references; // read back
        const char* firstName;
    };
    for (const Case& c : {Case{5, 0, ""}, Case{6, 2, "V(out)"}, Case{24, 2, "V(out)"}}) {
        SCOPED_TRACE(c.version);
        std::uint64_t left = 1;
        auto back = LoadInVersion<VectorList>(c.version, StoreInVersion(c.version, {&list}), &left);
        ASSERT_TRUE(back);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(back->configNumber, 3);
        EXPECT_EQ(back->filterMode, VectorFilter::AllNamed); // not stored
        ASSERT_EQ(back->references.size(), c.references);
        if (c.references == 0)
            continue;
        EXPECT_EQ(back->references[0]->partIndex, 2);
        EXPECT_EQ(back->references[0]->row, 1);
        EXPECT_EQ(back->references[0]->name, c.firstName);
        EXPECT_EQ(back->references[0]->useCount, 0);      // not stored
        EXPECT_EQ(back->references[0]->suffixedName, ""); // not stored
        EXPECT_EQ(back->references[1]->partIndex, -1);
        EXPECT_EQ(back->references[1]->name, "@R1[i]");
    }
    // A reference of a version before names: part index and row only.
    ScriptVec alone;
    alone.partIndex = 7;
    alone.row = 2;
    alone.name = "V(a)";
    const auto old = StoreInVersion(5, {&alone});
    EXPECT_EQ(old, ScriptFixtureBytes{}.newObject("ScriptVec").i32(7).i32(2).bytes);
    auto back = LoadInVersion<ScriptVec>(5, old);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->partIndex, 7);
    EXPECT_EQ(back->row, 2);
    EXPECT_EQ(back->name, "");
}

TEST(VectorRecords, ListOfAVersionBeforeReferencesHoldsOnlyItsConfiguration)
{
    const auto bytes = ScriptFixtureBytes{}.newObject("VectorList").i32(4).bytes;
    std::uint64_t left = 1;
    auto list = LoadInVersion<VectorList>(5, bytes, &left);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->configNumber, 4);
    EXPECT_TRUE(list->references.empty());
    EXPECT_EQ(left, 0u);
    // Read as a later version, the same bytes lack the references' count.
    EXPECT_THROW(LoadInVersion<VectorList>(6, bytes), platform::ArchiveError);
}

TEST(VectorRecords, ScriptTextAndFunctions)
{
    Script script;
    script.text = "homeCursors(__#0//)\r\n";
    platform::MemoryStream ms;
    {
        platform::Archive ar(ms, platform::Archive::Store);
        script.Serialize(ar);
        ar.close();
    }
    platform::MemoryStream in(ms.data());
    platform::Archive ar(in, platform::Archive::Load);
    Script back;
    back.Serialize(ar);
    EXPECT_EQ(back.text, script.text);

    const platform::RuntimeClass* cls = platform::RuntimeClass::fromName("Functions");
    ASSERT_NE(cls, nullptr);
    auto made = cls->createObject();
    auto* functions = dynamic_cast<Functions*>(made.get());
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->Pass(3, 9), 9);
}

TEST(VectorList, FillsOneReferencePerNodeAndOutput)
{
    Drawing d;
    const int v1 = AddPart(d, "V", "1", {"in", "0"});
    const int r1 = AddPart(d, "R", "1k", {"in", "out"});
    const int c1 = AddPart(d, "C", "1u", {"out", "0"});
    // A part whose output rows say "no" adds no reference of its own.
    for (int row : RowsOfMode(*d.doc->partAt(c1), pmode::Output))
        d.doc->partAt(c1)->SetProperty(row, "no");
    d.doc->SelectConfig(0);
    VectorList* list = d.doc->VectorListOf(0);
    ASSERT_NE(list, nullptr);
    // Ground never becomes a vector; a node shared by parts is counted once
    // for each of them.
    EXPECT_EQ(ReferenceNames(*list, *d.doc),
              (std::vector<std::string>{"V(in)/2", "@V1[i]/1", "@V1[p]/1", "V(out)/2", "@R1[i]/1", "@R1[p]/1"}));
    EXPECT_EQ(list->references[0]->partIndex, v1);
    EXPECT_EQ(list->references[3]->partIndex, r1);

    // Filling again counts anew; a part that is deleted detaches its own
    // references and keeps their names; positions stay.
    d.doc->partAt(v1)->deletedState = 1;
    d.doc->SelectConfig(0);
    ASSERT_EQ(list->references.size(), 7u);
    EXPECT_EQ(list->references[1]->partIndex, -1);
    EXPECT_EQ(list->references[1]->name, "@V1[i]");
    EXPECT_EQ(list->references[0]->partIndex, -1); // V(in) was made by V1
    EXPECT_EQ(list->references[3]->useCount, 2);
    // The resistor's node in now has a reference of its own, at the end.
    EXPECT_EQ(list->references[6]->partIndex, r1);
    EXPECT_EQ(list->references[6]->name, "V(in)");
    // A detached voltage is bound again to a live part on its node; a
    // detached device quantity is not.
    ScriptVec* in = list->GetVector(0, *d.doc, 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->partIndex, r1);
    EXPECT_EQ(in->GetVectorName(d.doc.get()), "V(in)");
    EXPECT_EQ(list->GetVector(1, *d.doc, 0), nullptr);
    EXPECT_EQ(list->GetVector(7, *d.doc, 0), nullptr);
    EXPECT_EQ(list->GetVector(-1, *d.doc, 0), nullptr);

    list->RemoveVector(list->references[1].get());
    EXPECT_EQ(list->references.size(), 6u);
}

TEST(VectorList, NamesWithASubAssemblySuffix)
{
    Drawing d;
    const int r1 = AddPart(d, "R", "1k", {"IN", "mid"});
    AddPart(d, "R", "1k", {"mid", "0"});
    d.doc->SelectConfig(0);
    d.doc->FindConfig(0)->subcktNodes = {"IN"};
    VectorList* list = d.doc->VectorListOf(0);
    ASSERT_NE(list, nullptr);
    struct Case {
        int position;
        const char* suffix;
        const char* name;
    };
    for (const Case& c : {Case{0, "", "V(IN)"}, Case{0, ":X1", ""}, Case{2, ":X1", "@R1:X1[i]"},
                          Case{1, ":X1", "V(mid:X1)"}, Case{1, "", "V(mid)"}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(list->references[static_cast<std::size_t>(c.position)]->GetVectorName(d.doc.get(), c.suffix), c.name);
    }
    EXPECT_EQ(list->references[1]->suffixedName, "mid:X1");
    EXPECT_EQ(list->references[0]->partIndex, r1);
    // Without a document the stored name answers.
    EXPECT_EQ(list->references[1]->GetVectorName(nullptr, ":X1"), "V(mid)");
}

TEST(VectorList, TestPointsAndOlderDrawings)
{
    Drawing d;
    AddPart(d, "R", "1k", {"a", "b"});
    const int voltage = AddTestPoint(d, 0, {"b", "-"});
    const int current = AddTestPoint(d, 3, {});
    d.doc->SelectConfig(0);
    VectorList* list = d.doc->VectorListOf(0);
    ASSERT_NE(list, nullptr);
    // The voltage test point counts on node b; its unset second node and the
    // current test point add nothing.
    EXPECT_EQ(ReferenceNames(*list, *d.doc), (std::vector<std::string>{"V(a)/1", "V(b)/2", "@R1[i]/1", "@R1[p]/1"}));
    // A reference of the current test point from a drawing of data version
    // 17 is detached when it is found again.
    auto old = std::make_unique<ScriptVec>();
    old->partIndex = current;
    old->row = 1;
    old->name = "@R1[i]";
    list->references.push_back(std::move(old));
    for (const auto& [version, partIndex] : std::vector<std::pair<int, int>>{{24, current}, {17, -1}}) {
        SCOPED_TRACE(version);
        list->references.back()->partIndex = current;
        d.doc->dataVersionInForce = version;
        list->ClearUseCounts();
        list->AddPartVectors(current, *d.doc);
        EXPECT_EQ(list->references.back()->partIndex, partIndex);
    }
    // A test point's node rows outlive a fill that did not count them.
    list->ClearUseCounts();
    list->Prune(*d.doc);
    EXPECT_EQ(list->references[1]->partIndex, -1); // made by the resistor
    list->references[1]->partIndex = voltage;
    list->references[1]->row = 1;
    list->Prune(*d.doc);
    EXPECT_EQ(list->references[1]->partIndex, voltage);
}

TEST(VectorList, NextVectorFollowsTheFilter)
{
    Drawing d;
    AddPart(d, "R", "1k", {"a", "b"});
    d.doc->SelectConfig(0);
    VectorList* list = d.doc->VectorListOf(0);
    ASSERT_NE(list, nullptr);
    d.doc->probeText = "save v(b) @r1[p]\r\n";
    // Positions: 0 V(a), 1 V(b), 2 @R1[i], 3 @R1[p].
    struct Case {
        VectorFilter filter;
        std::vector<int> accepted;
    };
    for (const Case& c : {Case{VectorFilter::AllNamed, {0, 1, 2, 3}}, Case{VectorFilter::Saved, {1, 3}},
                          Case{VectorFilter::SavedAndNonDevice, {0, 1, 3}}}) {
        SCOPED_TRACE(static_cast<int>(c.filter));
        list->filterMode = c.filter;
        std::vector<int> accepted;
        for (int i = list->FindNextVector(-1, *d.doc, {}); i >= 0; i = list->FindNextVector(i, *d.doc, {}))
            accepted.push_back(i);
        EXPECT_EQ(accepted, c.accepted);
    }
    // Detached references are never offered.
    list->filterMode = VectorFilter::AllNamed;
    list->references[0]->partIndex = -1;
    EXPECT_EQ(list->FindNextVector(-1, *d.doc, {}), 1);
}

TEST(Script, MarkersFollowARenamedNode)
{
    Drawing d;
    const int r1 = AddPart(d, "R", "1k", {"in", "out"});
    const int r2 = AddPart(d, "R", "1k", {"out", "0"});
    d.doc->SelectConfig(0);
    VectorList* list = d.doc->VectorListOf(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->references[1]->GetVectorName(d.doc.get()), "V(out)");
    Script script;
    script.SetText("homeCursors(V(out))\r\nprint V(out) @R1[i]  \r\n\r\n", list->references, d.doc.get());
    EXPECT_EQ(script.text, "homeCursors(__#1//)\r\nprint __#1// __#2//\r\n");
    for (int id : {r1, r2}) {
        Part* p = d.doc->partAt(id);
        for (int row : RowsOfMode(*p, pmode::Node))
            if (p->GetProperty(row) == "out")
                p->SetProperty(row, "vo");
    }
    EXPECT_EQ(script.GetText(list->references, d.doc.get()), "homeCursors(V(vo))\r\nprint V(vo) @R1[i]\r\n");
    // With no references the markers stay.
    platform::ObjectArray<ScriptVec> none;
    EXPECT_EQ(script.GetText(none, d.doc.get()), script.text);
    // A reference no row uses names nothing in a new text.
    list->references[0]->useCount = 0;
    script.SetText("echo V(in)", list->references, d.doc.get());
    EXPECT_EQ(script.text, "echo V(in)\r\n");
}

TEST(Script, MalformedMarkersStayAsTheyAre)
{
    Drawing d;
    AddPart(d, "R", "1k", {"a", "b"});
    d.doc->SelectConfig(0);
    VectorList* list = d.doc->VectorListOf(0);
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* stored;
        const char* decoded;
    };
    for (const Case& c :
         {Case{"__#9//", "__#9//"}, Case{"x __#0", "x __#0"}, Case{"__#x//__#0//", "__#x//V(a)"},
          Case{"__#99999999999999999999//", "__#99999999999999999999//"}, Case{"__#0//__#1//", "V(a)V(b)"}}) {
        SCOPED_TRACE(c.stored);
        Script script;
        script.text = c.stored;
        EXPECT_EQ(script.GetText(list->references, d.doc.get()), c.decoded);
    }
}

TEST(Script, EveryOccurrenceIsReplacedOnceFromLeftToRight)
{
    struct Case {
        std::string text, word, replacement, replaced;
        std::size_t count;
    };
    for (const Case& c : {
             Case{"aXaXa", "a", "aa", "aaXaaXaa", 3},
             Case{"aaa", "aa", "b", "ba", 1},
             Case{"#v#v#vend", "#v", "", "end", 3},
             Case{"abc", "", "x", "abc", 0},
             Case{"abc", "d", "x", "abc", 0},
             Case{"", "a", "x", "", 0},
         }) {
        SCOPED_TRACE(c.text + " / " + c.word);
        std::string text = c.text;
        EXPECT_EQ(ReplaceEveryOccurrence(text, c.word, c.replacement), c.count);
        EXPECT_EQ(text, c.replaced);
    }
}
