// Ambiguity groups: set operations, measurement ownership, weights, texts,
// highlighting and the stored forms (current and older data versions built
// with the archive's own primitives); the carried failure record; writing an
// object under another class.
#include "fake_drawing.h"

#include "browser/netlist/failure_records.h"
#include "browser/netlist/sim_scripts.h"
#include "browser/parts/stream_pass.h"

#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <limits>

using namespace browser;

namespace {

// Two calls that differ only in selected name the same failure with different id values; the tests
// use such pairs to show where that bit counts and where it is ignored.
constexpr std::int32_t GroupFail(int part, int mode, bool selected = true)
{
    return MakeFailureId(part, mode, selected);
}

// The group gets members and nothing else: no measurement, no vector list, and the state and kind
// of a new group.
AmbiguityGroup GroupOf(std::vector<std::int32_t> members)
{
    AmbiguityGroup g;
    g.members = std::move(members);
    return g;
}

// A test with one measurement of vector 1.
std::unique_ptr<CTest> GroupTestWithMeasure(const std::string& userName)
{
    auto test = std::make_unique<CTest>();
    test->userName = userName;
    auto m = std::make_unique<CMeasure>();
    // The back pointer must be set by hand: GetText takes the test's name through it and answers
    // "unknown" when it is null.
    m->test = test.get();
    // Index 1 is the second name of a list, counted from 0, so with the names "v(in)", "v(out)"
    // the texts show "v(out)".
    m->vectorIndex = 1;
    test->measurements.push_back(std::move(m));
    return test;
}

std::unique_ptr<VectorList> GroupVectors(std::vector<std::string> names)
{
    auto list = std::make_unique<VectorList>();
    for (auto& n : names) {
        list->references.push_back(std::make_unique<ScriptVec>());
        list->references.back()->name = n;
    }
    return list;
}

// Parts R1 (modes "open" with weight "2k", "short" with an empty weight)
// and C2 (one mode, weight "  ") in a document of the part model.
struct GroupPartsFixture {
    // The document must outlive the ids below, which mean something only together with it.
    BasicPartDocument doc;
    int r = 0;
    int c = 0;
    GroupPartsFixture()
    {
        Part& r1 = partstest::Add(doc, 'R', "1", {"a", "0"}, "1k");
        Part& c2 = partstest::Add(doc, 'C', "2", {"a", "0"}, "1u");
        r = r1.partId;
        c = c2.partId;
        // Failure ids hold a mode by its position, so the lists are emptied first; "open", "short"
        // and the null slot then sit at 0, 1 and 2 whatever Add put there.
        r1.failures.clear();
        c2.failures.clear();
        auto mode = [](const char* name, const char* weight) {
            auto f = std::make_unique<Failure>();
            f->name = name;
            f->weight = weight;
            return f;
        };
        r1.failures.push_back(mode("open", "2k"));
        r1.failures.push_back(mode("short", ""));
        // Slot 2 exists but is empty, which is a different case from mode 3, past the end:
        // FailureWeight gives 1 for the first and the caller's weight for the second.
        r1.failures.push_back(nullptr); // a slot not used yet
        c2.failures.push_back(mode("leak", "  "));
    }
};

std::vector<std::uint8_t> StoreInPass(const std::function<void(platform::Archive&)>& write, std::int32_t version)
{
    platform::MemoryStream ms;
    platform::Archive ar(ms, platform::Archive::Store);
    // The pass carries the data version that the stored classes consult. It is declared before the
    // scope that refers to it, so it is destroyed after it.
    const BrowserStreamPass pass = partstest::PassOfVersion(version);
    platform::ArchivePassScope scope(ar, pass);
    write(ar);
    // Closing comes before the bytes are taken, so that nothing is still waiting in the archive's
    // buffer when the stream is copied out.
    ar.close();
    return ms.data();
}

// What one loading pass gives back: the test first, then the group and,
// when written, the vector list.
struct LoadedGroupStream {
    // Members are destroyed in reverse order, so the group goes before the test that owns the
    // measurement it names.
    std::unique_ptr<CTest> test;
    std::unique_ptr<AmbiguityGroup> group;
    std::unique_ptr<VectorList> list;
    std::uint64_t left = 0;
};

// The reads must follow the order of the writes. A stream that does not start with a test and then
// a group cannot be loaded with this helper.
LoadedGroupStream LoadGroupStream(const std::vector<std::uint8_t>& bytes, std::int32_t version, bool withList)
{
    platform::MemoryStream ms(bytes);
    platform::Archive ar(ms, platform::Archive::Load);
    const BrowserStreamPass pass = partstest::PassOfVersion(version);
    platform::ArchivePassScope scope(ar, pass);
    LoadedGroupStream out;
    // The test comes first because it owns the measurement; the group's own field can then resolve
    // to the object already loaded instead of a second one.
    out.test = ar.readOwnedObject<CTest>();
    // With withList the list follows as an object of its own, and reading it hands over ownership.
    // Without it the list came in through the group's plain pointer, so the archive is asked to
    // give it up to out.list, or nothing here would own it.
    out.group = ar.readOwnedObject<AmbiguityGroup>();
    if (withList)
        out.list = ar.readOwnedObject<VectorList>();
    else if (out.group->vectorList) // a list that only the group names
        out.list.reset(static_cast<VectorList*>(ar.adopt(out.group->vectorList).release()));
    // Zero here shows that the load consumed exactly what was written; a field read too many or
    // too few would otherwise go unnoticed at the end of the stream.
    out.left = ar.remainingBytes();
    return out;
}

} // namespace

TEST(AmbiguityGroups, SetOperationsCompareFailuresWithoutTheSelectedBit)
{
    const std::int32_t A = GroupFail(1, 0), B = GroupFail(1, 1), C = GroupFail(2, 0);
    // A2 and C2 are A and C without the selected bit. D is a failure that none of the others
    // matches.
    const std::int32_t A2 = GroupFail(1, 0, false), C2 = GroupFail(2, 0, false), D = GroupFail(3, 4);
    enum class Op { Intersect, Unite, Subtract };
    struct {
        const char* what;
        Op op;
        // The expected values are full ids, selected bit included. {A, B, C} intersected with {C2,
        // A2} must give {A, C}: the match ignores the bit, but the values and the order come from
        // the group being changed.
        std::vector<std::int32_t> mine, other, expected;
    } const cases[] = {
        {"intersection keeps this group's values and order", Op::Intersect, {A, B, C}, {C2, A2}, {A, C}},
        {"empty intersection empties the group", Op::Intersect, {A, B}, {C, D}, {}},
        {"a failure held twice outnumbers the other: unchanged", Op::Intersect, {A, A2, B}, {A2}, {A, A2, B}},
        {"intersection with NoFault", Op::Intersect, {kNoFault, A}, {kNoFault}, {kNoFault}},
        {"union appends the other's new members in its order", Op::Unite, {A}, {B, A2, C}, {A, B, C}},
        {"union with an empty group", Op::Unite, {A, B}, {}, {A, B}},
        {"union does not repeat the other's duplicates", Op::Unite, {A}, {D, D}, {A, D}},
        {"difference keeps the rest in order", Op::Subtract, {A, B, C, D}, {C2, A2}, {B, D}},
        {"difference removes every copy", Op::Subtract, {A, A2, B}, {A}, {B}},
        {"difference with nothing in common", Op::Subtract, {A}, {B}, {A}},
    };
    for (const auto& c : cases) {
        // The operations change the group in place, so each case starts from a fresh one.
        AmbiguityGroup g = GroupOf(c.mine);
        const AmbiguityGroup other = GroupOf(c.other);
        switch (c.op) {
        case Op::Intersect: g.Intersect(other); break;
        case Op::Unite: g.Unite(other); break;
        case Op::Subtract: g.Subtract(other); break;
        }
        EXPECT_EQ(g.members, c.expected) << c.what;
    }
    // The group as its own operand.
    for (Op op : {Op::Intersect, Op::Unite, Op::Subtract}) {
        // Subtract is expected to leave all three members here as well: a group taken from itself
        // stays as it was and is not emptied.
        AmbiguityGroup g = GroupOf({A, B, C});
        if (op == Op::Intersect)
            g.Intersect(g);
        else if (op == Op::Unite)
            g.Unite(g);
        else
            g.Subtract(g);
        // On a failure the operation is printed as its number: 0 intersect, 1 unite, 2 subtract.
        EXPECT_EQ(g.members, (std::vector<std::int32_t>{A, B, C})) << static_cast<int>(op);
    }
}

TEST(AmbiguityGroups, SameMembersNeedsEqualCountsAndNoRest)
{
    const std::int32_t A = GroupFail(1, 0), B = GroupFail(1, 1), C = GroupFail(2, 0);
    struct {
        std::vector<std::int32_t> mine, other;
        // The first case pairs {A, B} with {B, A without its bit}, so neither order nor the
        // selected bit may matter. {A, B} against {A, C} has equal counts and still differs, so
        // comparing sizes is not enough.
        int same;
    } const cases[] = {
        {{A, B}, {B, GroupFail(1, 0, false)}, 1},
        {{A, B}, {A, B, C}, 0},
        {{A, B}, {A, C}, 0},
        {{}, {}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupOf(c.mine).HasSameMembers(GroupOf(c.other)), c.same)
            << c.mine.size() << " against " << c.other.size();
}

TEST(AmbiguityGroups, ReleasingTheLastReferenceLeavesTheTestsMeasurement)
{
    auto test = GroupTestWithMeasure("gain");
    CMeasure* measure = test->measurements[0].get();
    // The watch expires when the measurement is destroyed, which lets the test ask whether it
    // still exists without touching the pointer first.
    const platform::LifeToken::Watch alive = measure->Watch();
    {
        AmbiguityGroup group;
        group.SetMeasurement(measure);
        group.TakeReference();
        // The second call must not count again: the group gives back one reference when it ends,
        // so a count of 2 would never return to 0.
        group.TakeReference(); // once per group
        EXPECT_TRUE(group.HoldsReference());
        EXPECT_EQ(measure->referenceCount, 1);
    }
    // This is an assertion that stops the test, because the lines after it read through the raw
    // pointer.
    ASSERT_FALSE(alive.expired()) << "the group deleted its test's measurement";
    EXPECT_EQ(measure->referenceCount, 0);
    ASSERT_EQ(test->measurements.size(), 1u);
    EXPECT_EQ(test->measurements[0].get(), measure);
    EXPECT_EQ(measure->test, test.get()); // still readable: not freed
}

TEST(AmbiguityGroups, CopiesNameTheMeasurementWithoutHoldingIt)
{
    auto test = GroupTestWithMeasure("gain");
    CMeasure* measure = test->measurements[0].get();
    auto original = std::make_unique<AmbiguityGroup>(GroupOf({GroupFail(1, 0)}));
    original->SetMeasurement(measure);
    // Values other than the defaults are set on purpose, so that a field the copy leaves out shows
    // up as a difference.
    original->state = 4;
    original->kind = FailureStateKind::Tertiary;
    original->secondaryScore = 0.75;
    original->entropy = 1.5;
    original->TakeReference();
    {
        // The copy names the same measurement but takes no reference, so the count stays at 1
        // while both groups exist.
        AmbiguityGroup copy(*original);
        EXPECT_FALSE(copy.HoldsReference());
        EXPECT_EQ(copy.Measurement(), measure);
        EXPECT_EQ(copy.state, 4);
        EXPECT_EQ(copy.kind, FailureStateKind::Tertiary);
        EXPECT_EQ(copy.secondaryScore, 0.75);
        // The entropy is not carried over: the original has 1.5 and the copy starts at 0, unlike
        // secondaryScore, which is copied.
        EXPECT_EQ(copy.entropy, 0.0);
        EXPECT_EQ(copy.members, original->members);
        EXPECT_EQ(measure->referenceCount, 1);
    }
    EXPECT_EQ(measure->referenceCount, 1); // the copy gave back nothing
    // A holding group that becomes a copy of another gives its reference back.
    AmbiguityGroup other;
    other.SetMeasurement(measure);
    other.TakeReference();
    EXPECT_EQ(measure->referenceCount, 2);
    // Assignment has to release before it takes the new content: the count drops from 2 to 1,
    // which leaves the original's reference alone, and the measurement becomes that of the
    // assigned group, none.
    other = GroupOf({});
    EXPECT_FALSE(other.HoldsReference());
    EXPECT_EQ(other.Measurement(), nullptr);
    EXPECT_EQ(measure->referenceCount, 1);
    // The last holder goes and the count reaches 0, yet the measurement remains because the test
    // owns it.
    original.reset();
    EXPECT_EQ(measure->referenceCount, 0);
}

TEST(AmbiguityGroups, AGroupOutlivingItsMeasurementReadsItAsGone)
{
    GroupPartsFixture parts;
    auto test = GroupTestWithMeasure("gain");
    AmbiguityGroup holding;
    holding.SetMeasurement(test->measurements[0].get());
    holding.TakeReference();
    AmbiguityGroup copy(holding);
    // The reference count is 1 at this point and does not keep the measurement alive; the test's
    // list is the owner. Both groups must therefore notice the deletion by themselves, the one
    // holding a reference as well as the one that only names it.
    test->measurements.clear(); // the test deletes it while groups name it
    for (const AmbiguityGroup* g : {&holding, &copy}) {
        EXPECT_EQ(g->Measurement(), nullptr);
        EXPECT_EQ(g->GetText(parts.doc, nullptr, "", kGroupAll, 0), "unknown");
    }
    // Storing writes no reference to freed memory, and the holding group's
    // destructor touches nothing.
    const auto bytes = StoreInPass([&](platform::Archive& ar) { ar.writeObject(&holding); }, 24);
    // The stream is read by hand because it holds a group alone, while LoadGroupStream expects a
    // test in front of it.
    platform::MemoryStream ms(bytes);
    platform::Archive ar(ms, platform::Archive::Load);
    const BrowserStreamPass pass = partstest::PassOfVersion(24);
    platform::ArchivePassScope scope(ar, pass);
    auto loaded = ar.readOwnedObject<AmbiguityGroup>();
    EXPECT_EQ(loaded->Measurement(), nullptr);
}

TEST(AmbiguityGroups, FailureWeightsReadTheModesWeightText)
{
    GroupPartsFixture f;
    struct {
        const char* what;
        std::int32_t failure;
        // The caller's weight is 0.25 throughout, so a result of 0.25 means the fallback was used
        // and 1.0 means a mode without a usable weight. "2k" reads as 2 times 1000, hence 2000.
        double weight;
    } const cases[] = {
        {"NoFault weighs what the caller says", kNoFault, 0.25},
        {"a weight given is a SPICE value", GroupFail(f.r, 0), 2000.0},
        {"the selected bit does not matter", GroupFail(f.r, 0, false), 2000.0},
        {"an empty weight weighs 1", GroupFail(f.r, 1), 1.0},
        {"a blank weight weighs 1", GroupFail(f.c, 0), 1.0},
        {"an unused mode slot weighs 1", GroupFail(f.r, 2), 1.0},
        {"a mode beyond the part's modes", GroupFail(f.r, 3), 0.25},
        {"a part beyond the document", GroupFail(f.c + 7, 0), 0.25},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(FailureWeight(c.failure, f.doc, 0.25), c.weight) << c.what;
    // This changes the mode used in the table above, so it has to come after the loop.
    f.doc.partAt(f.r)->failures[0]->weight = "heavy";
    EXPECT_DOUBLE_EQ(FailureWeight(GroupFail(f.r, 0), f.doc, 0.25), 1.0) << "a text without a number";
}

TEST(AmbiguityGroups, TextsByMode)
{
    GroupPartsFixture parts;
    const std::string r1 = parts.doc.partAt(parts.r)->refDes;
    const std::string c2 = parts.doc.partAt(parts.c)->refDes;
    auto test = GroupTestWithMeasure("gain at 1k");
    auto own = GroupVectors({"v(in)", "v(out)"});
    auto fallback = GroupVectors({"v(a)", "v(b)"});
    // Mode 5 of the first part does not exist, since its slots end at 2. It is left out of the
    // text, so four members give the three lines of memberLines.
    const std::vector<std::int32_t> members = {kNoFault, GroupFail(parts.r, 1), GroupFail(parts.r, 5),
                                               GroupFail(parts.c, 0)};
    // The two tabs before each line come from the indent of 2 passed to GetText below. Each member
    // line ends in a carriage return and line feed, while the test line alone has no ending.
    const std::string memberLines = "\t\tNoFault\r\n\t\t" + r1 + "::short\r\n\t\t" + c2 + "::leak\r\n";
    struct {
        const char* what;
        FailureStateKind kind;
        // A tertiary state prints as "hi" for 4 and "lo" for 2 and 0. For histogram and vector
        // kinds the shift is not constant: 1 prints as -2, three less, while 3 prints as 1 and 5
        // as 3, two less.
        int state;
        bool ownList;
        // Modes are whole values, not flags to combine: the test line or-ed with the members gives
        // neither the state nor any member lines.
        int mode;
        std::string text;
    } const cases[] = {
        {"test line, tertiary high", FailureStateKind::Tertiary, 4, true, kGroupTestLine, "\t\t> gain at 1k v(out) hi"},
        {"test line, tertiary low", FailureStateKind::Tertiary, 2, true, kGroupTestLine, "\t\t> gain at 1k v(out) lo"},
        {"histogram state 1 is -2", FailureStateKind::Histogram, 1, true, kGroupTestLine,
         "\t\t> gain at 1k v(out)::-2"},
        {"vector state 5 is 3", FailureStateKind::Vector, 5, true, kGroupTestLine, "\t\t> gain at 1k v(out)::3"},
        {"binary has no state", FailureStateKind::Binary, 3, true, kGroupTestLine, "\t\t> gain at 1k v(out)"},
        {"fallback list", FailureStateKind::Binary, 0, false, kGroupTestLine, "\t\t> gain at 1k v(b)"},
        {"label: no test name", FailureStateKind::Histogram, 3, true, kGroupLabel, "\t\tv(out)::1"},
        {"candidate: no state", FailureStateKind::Tertiary, 0, true, kGroupCandidate, "\t\t> gain at 1k v(out)"},
        {"members", FailureStateKind::Tertiary, 0, true, kGroupMembers, memberLines},
        {"all", FailureStateKind::Tertiary, 0, true, kGroupAll, "\t\t> gain at 1k v(out) lo\r\n" + memberLines},
        {"other modes: the line alone", FailureStateKind::Tertiary, 0, true, kGroupTestLine | kGroupMembers,
         "\t\t> gain at 1k v(out)"},
    };
    for (const auto& c : cases) {
        AmbiguityGroup g = GroupOf(members);
        g.SetMeasurement(test->measurements[0].get());
        g.kind = c.kind;
        g.state = c.state;
        // A list of the group's own wins over the one passed in. With null here the passed list is
        // used, and index 1 then gives "v(b)" instead of "v(out)".
        g.vectorList = c.ownList ? own.get() : nullptr;
        EXPECT_EQ(g.GetText(parts.doc, fallback.get(), "> ", c.mode, 2), c.text) << c.what;
    }
    AmbiguityGroup noList = GroupOf(members);
    noList.SetMeasurement(test->measurements[0].get());
    // With no list at all the vector name is empty, but the space after the test's name stays.
    EXPECT_EQ(noList.GetText(parts.doc, nullptr, "", kGroupTestLine, 0), "gain at 1k ");
    // Index 9 is past the two names and is treated like a missing list, not as an error.
    test->measurements[0]->vectorIndex = 9; // beyond the list: no name
    EXPECT_EQ(noList.GetText(parts.doc, own.get(), "", kGroupCandidate, 1), "\tgain at 1k ");
    // The measurement still exists here, but without its test there is no name to show, so the
    // whole text falls back to "unknown".
    test->measurements[0]->test = nullptr;
    EXPECT_EQ(noList.GetText(parts.doc, own.get(), "", kGroupTestLine, 0), "unknown");
    EXPECT_EQ(AmbiguityGroup().GetText(parts.doc, own.get(), "", kGroupAll, 0), "unknown");
}

TEST(AmbiguityGroups, MemberTextGoesIntoTheRowOfItsCount)
{
    GroupPartsFixture parts;
    // One row is filled beforehand to show that growing the list leaves existing rows as they are.
    std::vector<std::string> rows = {"x"};
    GroupOf({GroupFail(parts.c, 0)}).AddMemberTextToRow(rows, parts.doc);
    // A group of one member writes to index 2, so the list grows from one row to three. The test
    // stops here on any other size, because rows[2] is read next.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "x");
    EXPECT_EQ(rows[2], parts.doc.partAt(parts.c)->refDes + "::leak\r\n");
    // A second group of one member lands in the same row and is appended, so groups of equal size
    // collect there and the list does not grow.
    GroupOf({kNoFault}).AddMemberTextToRow(rows, parts.doc);
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], parts.doc.partAt(parts.c)->refDes + "::leak\r\nNoFault\r\n");
}

TEST(AmbiguityGroups, HighlightingSelectsTheMembersParts)
{
    struct {
        const char* what;
        std::vector<std::int32_t> members;
        std::vector<int> parts;
        // One flag per SelectPart call: false replaces the selection and true adds to it. Part 4
        // is in the group with two modes and is selected twice; repeats are not filtered out.
        std::vector<bool> adds;
    } const cases[] = {
        {"NoFault alone clears the selection", {kNoFault}, {-1}, {false}},
        {"NoFault is skipped beside others", {kNoFault, GroupFail(4, 1)}, {4}, {false}},
        {"the first replaces, the later add",
         {GroupFail(4, 1), GroupFail(7, 0), GroupFail(4, 2)},
         {4, 7, 4},
         {false, true, true}},
        {"an empty group selects nothing", {}, {}, {}},
    };
    for (const auto& c : cases) {
        // A new drawing for each case starts with empty records. The parts need not be placed in
        // it, since the fake notes the SelectPart arguments without looking the part up.
        browsertest::Drawing d;
        GroupOf(c.members).HighlightMembers(d.doc->drawing);
        EXPECT_EQ(d.fake->selections, c.parts) << c.what;
        EXPECT_EQ(d.fake->selectionAdds, c.adds) << c.what;
    }
}

TEST(AmbiguityGroups, StoredFormRoundTripsWithItsReferences)
{
    auto test = GroupTestWithMeasure("gain");
    auto list = GroupVectors({"v(in)", "v(out)"});
    // One id has its selected bit off, so that a stored form that dropped or forced the bit would
    // fail the comparison of members.
    AmbiguityGroup group = GroupOf({kNoFault, GroupFail(3, 2), GroupFail(3, 3, false)});
    group.SetMeasurement(test->measurements[0].get());
    group.TakeReference();
    group.state = 5;
    group.kind = FailureStateKind::Histogram;
    group.vectorList = list.get();
    // The score is set so that its loss is visible: it is not part of the stored form and loads as
    // 0.
    group.secondaryScore = 3.0;
    for (std::int32_t version : {15, 16, 24}) {
        const auto bytes = StoreInPass(
            [&](platform::Archive& ar) {
                // The list is written after the group that names it, so this last object refers
                // back to the one already stored, and the loaded pointers can be compared for
                // identity.
                ar.writeObject(test.get());
                ar.writeObject(&group);
                ar.writeObject(list.get());
            },
            version);
        LoadedGroupStream loaded = LoadGroupStream(bytes, version, true);
        EXPECT_EQ(loaded.left, 0u) << version;
        const AmbiguityGroup& g = *loaded.group;
        // The loaded group must point at the very measurement inside the loaded test, not at a
        // copy with equal fields.
        EXPECT_EQ(g.Measurement(), loaded.test->measurements[0].get()) << version;
        EXPECT_EQ(g.vectorList, loaded.list.get()) << version;
        EXPECT_EQ(g.members, group.members) << version;
        EXPECT_EQ(g.state, 5);
        EXPECT_EQ(g.kind, FailureStateKind::Histogram);
        EXPECT_FALSE(g.HoldsReference());
        EXPECT_EQ(g.secondaryScore, 0.0);
        // Holding a reference is not stored either: the written group held one, but after loading
        // the count is 0 until someone calls TakeReference.
        EXPECT_EQ(loaded.test->measurements[0]->referenceCount, 0);
    }
}

// Older streams, written field by field as their data versions had them.
TEST(AmbiguityGroups, OlderDataVersionsLoadTheFieldsTheyHave)
{
    auto test = GroupTestWithMeasure("gain");
    auto list = GroupVectors({"v(x)"});
    const std::vector<std::int32_t> members = {GroupFail(2, 1), kNoFault};
    struct {
        // In the versions tried here, 8 stores no fields, 9 and 10 the measurement, state and
        // members, 13 and 14 add the kind, and 15 and 16 the vector list.
        std::int32_t version;
        bool measurement, kind, vectorList;
    } const cases[] = {
        {8, false, false, false}, {9, true, false, false}, {10, true, false, false}, {13, true, true, false},
        {14, true, true, false},  {15, true, true, true},  {16, true, true, true},
    };
    for (const auto& c : cases) {
        const auto bytes = StoreInPass(
            [&](platform::Archive& ar) {
                ar.writeObject(test.get());
                // This writes only the start of the object; the fields that follow are put in by
                // hand, so the bytes do not depend on how the class stores itself today.
                ar.writeUniqueObjectStart(AmbiguityGroup::kClass);
                if (c.measurement) {
                    ar.writeObject(test->measurements[0].get());
                    ar << std::int32_t{4};
                    platform::writeDWordArray(ar, members);
                }
                if (c.kind)
                    ar << std::int32_t{1};
                if (c.vectorList)
                    ar.writeObject(list.get());
            },
            c.version);
        // No separate list follows the group in these streams, so the helper takes ownership of
        // the one the group brought in.
        LoadedGroupStream loaded = LoadGroupStream(bytes, c.version, false);
        EXPECT_EQ(loaded.left, 0u) << c.version;
        const AmbiguityGroup& g = *loaded.group;
        EXPECT_EQ(g.Measurement(), c.measurement ? loaded.test->measurements[0].get() : nullptr) << c.version;
        // Fields absent from a version must load as those of a new group: state 0, no members,
        // kind Binary, no list.
        EXPECT_EQ(g.state, c.measurement ? 4 : 0) << c.version;
        EXPECT_EQ(g.members, c.measurement ? members : std::vector<std::int32_t>{}) << c.version;
        EXPECT_EQ(g.kind, c.kind ? FailureStateKind::Tertiary : FailureStateKind::Binary) << c.version;
        EXPECT_EQ(g.vectorList != nullptr, c.vectorList) << c.version;
        if (g.vectorList) {
            EXPECT_EQ(g.vectorList->references.at(0)->name, "v(x)");
        }
    }
}

TEST(AmbiguityGroups, AStoreAtAnOlderVersionDoesNotChangeTheNextLoad)
{
    auto test = GroupTestWithMeasure("gain");
    auto list = GroupVectors({"v(x)"});
    AmbiguityGroup group = GroupOf({GroupFail(1, 0)});
    group.SetMeasurement(test->measurements[0].get());
    group.vectorList = list.get();
    const auto newer = StoreInPass(
        [&](platform::Archive& ar) {
            ar.writeObject(test.get());
            ar.writeObject(&group);
            ar.writeObject(list.get());
        },
        16);
    // The same group, its list still set, is stored at a version without a list field. This comes
    // between the newer store and its load, so a version remembered outside the pass would make
    // that load misread.
    const auto older = StoreInPass(
        [&](platform::Archive& ar) {
            ar.writeObject(test.get());
            ar.writeObject(&group);
        },
        14);
    LoadedGroupStream loaded = LoadGroupStream(newer, 16, true);
    EXPECT_EQ(loaded.group->vectorList, loaded.list.get());
    LoadedGroupStream old = LoadGroupStream(older, 14, false);
    EXPECT_EQ(old.left, 0u);
    EXPECT_EQ(old.group->vectorList, nullptr);
}

TEST(AmbiguityGroups, BadStoredFormsFailWithArchiveError)
{
    auto test = GroupTestWithMeasure("gain");
    const auto badKind = StoreInPass(
        [&](platform::Archive& ar) {
            ar.writeObject(test.get());
            ar.writeUniqueObjectStart(AmbiguityGroup::kClass);
            // The measurement is null and the other fields are valid, which leaves the kind of 7
            // as the sole reason to fail.
            ar.writeObject(nullptr);
            ar << std::int32_t{0};
            platform::writeDWordArray(ar, std::vector<std::int32_t>{});
            ar << std::int32_t{7};
        },
        13);
    EXPECT_THROW(LoadGroupStream(badKind, 13, false), platform::ArchiveError);
    // State 5 loads in the round trip test, so 6 is the first value too high and -1 the first too
    // low; the smallest integer is tried as an extreme.
    for (std::int32_t badState : {-1, 6, std::numeric_limits<std::int32_t>::min()}) {
        const auto bytes = StoreInPass(
            [&](platform::Archive& ar) {
                ar.writeObject(test.get());
                ar.writeUniqueObjectStart(AmbiguityGroup::kClass);
                ar.writeObject(nullptr);
                ar << badState;
                platform::writeDWordArray(ar, std::vector<std::int32_t>{});
                ar << std::int32_t{0};
            },
            13);
        EXPECT_THROW(LoadGroupStream(bytes, 13, false), platform::ArchiveError) << badState;
    }
    AmbiguityGroup group = GroupOf({GroupFail(1, 0), GroupFail(2, 0)});
    group.SetMeasurement(test->measurements[0].get());
    auto whole = StoreInPass(
        [&](platform::Archive& ar) {
            ar.writeObject(test.get());
            ar.writeObject(&group);
        },
        14);
    // At version 14 the kind is the last field, four bytes long, so cutting two leaves half of it.
    // The load has to fail with the archive's error and not return a partly filled group.
    whole.resize(whole.size() - 2);
    EXPECT_THROW(LoadGroupStream(whole, 14, false), platform::ArchiveError);
}

TEST(FailureRecords, OlderFailureRecordIsCarriedUnchanged)
{
    CFailure original;
    original.firstValue = 1.25;
    original.secondValue = -3.5;
    original.firstCount = 7;
    original.secondCount = 8;
    original.thirdCount = 9;
    auto inner = std::make_unique<CFailure>();
    inner->firstCount = 42;
    original.objects.push_back(std::move(inner));
    // A null entry is stored as such and keeps its place, so the count is 2 and the loaded list
    // has two entries as well.
    original.objects.push_back(nullptr);
    // The stored order: objects, first count, first value, second value,
    // second count, third count.
    const auto fixture = StoreInPass(
        [&](platform::Archive& ar) {
            ar.writeUniqueObjectStart(CFailure::kClass);
            ar.writeCount(2);
            ar.writeObject(original.objects[0].get());
            ar.writeObject(nullptr);
            ar << std::int32_t{7} << 1.25 << -3.5 << std::int32_t{8} << std::int32_t{9};
        },
        24);
    // The class must write exactly the bytes built by hand, so a change in the order of its fields
    // is caught even if loading changed along with it.
    EXPECT_EQ(StoreInPass([&](platform::Archive& ar) { ar.writeObject(&original); }, 24), fixture);
    platform::MemoryStream ms(fixture);
    platform::Archive ar(ms, platform::Archive::Load);
    auto loaded = ar.readOwnedObject<CFailure>();
    EXPECT_EQ(loaded->firstValue, 1.25);
    EXPECT_EQ(loaded->secondValue, -3.5);
    EXPECT_EQ(loaded->firstCount, 7);
    EXPECT_EQ(loaded->secondCount, 8);
    EXPECT_EQ(loaded->thirdCount, 9);
    ASSERT_EQ(loaded->objects.size(), 2u);
    // The list holds its objects through a more general type, so the cast is needed to reach the
    // count that shows the inner record was read.
    EXPECT_EQ(static_cast<CFailure&>(*loaded->objects[0]).firstCount, 42);
    EXPECT_EQ(loaded->objects[1], nullptr);
    EXPECT_EQ(StoreInPass([&](platform::Archive& w) { w.writeObject(loaded.get()); }, 24), fixture);
}

namespace {

// A failure record stored under a name of its own, as a part is stored
// under the class of an older file version.
class FailureRecordOlderForm : public CFailure {
    // The class adds no fields, so its objects are read with the layout of CFailure and differ
    // only in the class named in the stream.
    KORVALEN_DECLARE_SERIAL(FailureRecordOlderForm)
};
// The registration lets a loading archive create this class when it meets its name.
KORVALEN_IMPLEMENT_SERIAL(FailureRecordOlderForm, CFailure, 0)

} // namespace

TEST(FailureRecords, WritingAnObjectUnderAnotherClass)
{
    CFailure record;
    record.thirdCount = 5;
    platform::MemoryStream ms;
    {
        platform::Archive ar(ms, platform::Archive::Store);
        EXPECT_EQ(ObjectAlreadyStored(ar, &record), 0);
        // The first write puts out the other class's name followed by the record's own content,
        // and enters the record in the archive's map of stored objects.
        WriteObjectAs(ar, &record, &FailureRecordOlderForm::kClass);
        EXPECT_EQ(ObjectAlreadyStored(ar, &record), 1);
        WriteObjectAs(ar, &record, &FailureRecordOlderForm::kClass); // a back-reference
        WriteObjectAs(ar, nullptr, &FailureRecordOlderForm::kClass);
        // A null class is acceptable here because the record is already stored: a reference to it
        // is written and no class is needed, as the last read below confirms.
        WriteObjectAs(ar, &record, nullptr);
        ar.close();
    }
    platform::MemoryStream in(ms.data());
    platform::Archive ar(in, platform::Archive::Load);
    // The question concerns this archive, which is loading and has stored nothing, so the earlier
    // store of the same record does not count.
    EXPECT_EQ(ObjectAlreadyStored(ar, &record), 0);
    auto first = ar.readOwnedObject<CFailure>();
    ASSERT_EQ(&first->runtimeClass(), &FailureRecordOlderForm::kClass);
    EXPECT_EQ(first->thirdCount, 5);
    // This returns a plain pointer to the object that first already owns; the null and the second
    // reference follow in the order they were written.
    EXPECT_EQ(ar.readObjectAs<CFailure>(), first.get());
    EXPECT_EQ(ar.readObjectAs<CFailure>(), nullptr);
    EXPECT_EQ(ar.readObjectAs<CFailure>(), first.get());
    EXPECT_EQ(ar.remainingBytes(), 0u);
}

TEST(FailureRecords, ObjectIndicesBeyondTheShortFormUseTheLongOne)
{
    std::vector<CFailure> filler(0x7FFF);
    CFailure record;
    platform::MemoryStream ms;
    platform::Archive ar(ms, platform::Archive::Store);
    // Mapping gives each filler an index without writing any bytes, which uses up the indices that
    // fit the short form.
    for (CFailure& f : filler)
        ar.mapObject(&f);
    WriteObjectAs(ar, &record, &FailureRecordOlderForm::kClass);
    // The flush brings the buffered bytes into the stream, so that the size taken next covers the
    // whole first write and the difference is the back-reference alone.
    ar.flush();
    const std::size_t written = ms.data().size();
    WriteObjectAs(ar, &record, &FailureRecordOlderForm::kClass);
    ar.close();
    const std::vector<std::uint8_t>& bytes = ms.data();
    // Six bytes are a two-byte mark and a four-byte index, both with the low byte first. The index
    // is 0x7FFF + 1 + 1 = 0x8001, stored as 01 80 00 00.
    ASSERT_EQ(bytes.size(), written + 6);
    // 0x7FFF, then the object's index (0x7FFF objects, a class, this object).
    const std::vector<std::uint8_t> tail(bytes.end() - 6, bytes.end());
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00}));
}
