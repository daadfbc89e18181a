// Finding a part number's family and entry in a component database.
#include "browser/components/entry_lookup.h"

#include <gtest/gtest.h>

using namespace browser::components;

namespace {

// The capacitor tree has three levels below its root: group, family, entry. Families with
// overlapping templates, such as CKR with CKR2 and M15a with M15b, stand side by side in this
// order because some lookups run on from one family into the next. NoTemplate has no template at
// all, and Bare has one made only of a bracketed group.
constexpr const char* kCapacitors = R"(<Capacitors>
  <Ceramic>
    <CKR>
      <partnumber val="M39014[/sheet]-[dash]"/>
      <CKR05><s Sheet="01"/></CKR05>
      <CKR22a><s Sheet="05"/></CKR22a>
      <CKR22b><s Sheet="05"/></CKR22b>
      <CKR22c><s Sheet="05"/></CKR22c>
      <CKR22d><s Sheet="05"/></CKR22d>
    </CKR>
    <CKR2>
      <partnumber val="M39014[/sheet]"/>
      <CKR2x><s Sheet="22"/></CKR2x>
      <CKR2y><s Sheet="22"/></CKR2y>
      <CKR2z><s Sheet="22"/></CKR2z>
    </CKR2>
    <CCR><partnumber val="CCR[size]C[env][value][tol][fr]"/><CCR05/><CCR06/></CCR>
    <CKS><partnumber val="M123A[sheet]B"/><CKS01><s Sheet="01"/></CKS01><CKS02><s Sheet="02"/></CKS02></CKS>
    <PS><partnumber val="M49470[char][sheet]"/><PS01/><PS02/></PS>
  </Ceramic>
  <Electrolytic>
    <DSCC><partnumber val="87106-[dash]"/><DSCC_50V/><DSCC_100V/><DSCC_200V/></DSCC>
    <CSR><partnumber val="M39003/[r]"/><CSR13/><CSS13/><CSS33/></CSR>
    <CYR><partnumber val="M23269/[r]"/><CYR10/><CYR20/></CYR>
    <CLR><partnumber val="M39006/[r]"/><CLR79/><CLR90/></CLR>
    <CWR><partnumber val="CWR[size]"/><CWR06/><CWR09/></CWR>
    <CRH><partnumber val="M83421/01-[dash]"/><CRH01/><CRH03/></CRH>
    <CHS><partnumber val="M87217/01-[dash]"/><CHS01/><CHS02/></CHS>
    <M15a><partnumber val="M39015[/type]"/><M15a1><d Dash="-001"/></M15a1></M15a>
    <M15b><partnumber val="M39015[/type]"/><M15b1><d Dash="-002"/></M15b1></M15b>
    <NoTemplate><X1/></NoTemplate>
    <Bare><partnumber val="[only]"/><Bare1/></Bare>
  </Electrolytic>
</Capacitors>
)";

// Googletest builds a new fixture object for each test, so both databases are parsed afresh and no
// test sees another's changes.
class EntryLookup : public ::testing::Test {
protected:
    // A failed ASSERT here is fatal, and googletest then skips the test body, so the tests can use
    // both databases without checking them again.
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(ParseComponentDatabase(kCapacitors, capacitors_, message)) << message;
        // The resistor tree comes from a file in the test data, so the resistor expectations below
        // depend on the names and the order of the items in that file.
        ASSERT_TRUE(ReadComponentDatabase(std::string(KORVALEN_TEST_DATA) + "/RR.type", resistors_, message))
            << message;
    }

    static std::string TextOf(const ComponentDatabase& db, ItemId id)
    {
        // A miss is turned into text before db.item is reached, which lets the case tables state
        // "(none)" like any other entry.
        return id == kNoItem ? "(none)" : db.item(id).text;
    }

    // The family item of that text anywhere below the groups.
    static ItemId Family(const ComponentDatabase& db, std::string_view text)
    {
        // Only the first top-level item is searched, and families are looked for exactly one level
        // below each group. If two groups held a family of the same text, the one in the earlier
        // group would be returned.
        for (ItemId group : db.item(db.topLevel().front()).children)
            if (ItemId found = db.findChild(group, text); found != kNoItem)
                return found;
        return kNoItem;
    }

    ComponentDatabase capacitors_;
    ComponentDatabase resistors_;
};

TEST_F(EntryLookup, SelectedEntryOfEachRule)
{
    // Where no rule picks an entry, the family's first one is the fallback. For example, 87106-060
    // has dash number 60, which DsccRatedVoltage puts at 100 V, hence DSCC_100V, while 87106-999
    // gives 0 V and falls back to DSCC_50V.
    const struct {
        const char* number;
        const char* entry;
    } capacitorCases[] = {
        // M39014 sheets: "05" entries are counted 11, 12, 14, 15
        {"M39014/05-2201", "CKR22a"},
        {"M39014/05-2260", "CKR22b"},
        {"M39014/05-2280", "CKR22c"},
        {"M39014/05-2310", "CKR22d"},
        {"M39014/05-2300", "CKR05"},  // no range: the family's first entry
        {"T39014/05-2280", "CKR22c"}, // T in place of M
        // "22" entries start at 22 and run on into the next family
        {"M39014/22-1000", "CKR2x"},
        {"M39014/22-1100", "CKR2y"},
        {"M39014/22-1145", "CKR2z"},
        {"M39014/01-0001", "CKR05"},
        {"CCR06CG472KP", "CCR06"},
        {"M123A02BPB472KC", "CKS02"},
        {"M123A07BPB472KC", "CKS01"},
        {"T49470P02472KAN", "PS02"},
        {"87106-060", "DSCC_100V"},
        {"87106-010", "DSCC_50V"},
        {"87106-999", "DSCC_50V"}, // 0 V has no entry
        {"M39003/10-2535", "CSS33"},
        {"M39003/10-3035", "CSS13"},
        {"M39003/01-0001", "CSR13"},
        {"M23269/03-0001", "CYR20"},
        {"M23269/09-0001", "CYR10"},
        {"M39006/30-0001", "CLR90"},
        {"CWR09CC106KD", "CWR09"},
        {"M83421/01-3001R", "CRH03"},
        {"M87217/01-2005A", "CHS02"},
        {"M39015/2-002", "M15b1"}, // across families
        {"M39015/2-001", "M15a1"},
        {"M39015/3-002", "M15b1"}, // from the next family on
        {"M39015/3-001", "M15a1"}, // found nowhere from there: the family's first
        {"bare1", "Bare1"},        // a template without fixed text: the family's name
        {"NoTemplate", "(none)"},
        {"XYZ123", "(none)"},
    };
    for (const auto& c : capacitorCases)
        EXPECT_EQ(TextOf(capacitors_, SelectPartNumberEntry(capacitors_, c.number)), c.entry) << c.number;
    // RLR99 names no entry and falls back to RLR07, and the lower-case rnc55 shows that case is
    // ignored. Empty is a family that exists but yields no entry.
    const struct {
        const char* number;
        const char* entry;
    } resistorCases[] = {
        {"RLR20C4701FR", "RLR20"},    {"RLR07C4701FR", "RLR07"},    {"RLR99C4701FR", "RLR07"},
        {"rnc55H4701FR", "RNC55"},    {"RNC90Y10K000FP", "RNC90Y"}, {"M8340101Y4701FA", "RZ010"},
        {"M8340102Y4701FA", "RZ010"}, {"Empty", "(none)"},
    };
    for (const auto& c : resistorCases)
        EXPECT_EQ(TextOf(resistors_, SelectPartNumberEntry(resistors_, c.number)), c.entry) << c.number;
}

TEST_F(EntryLookup, TemplatePrefixes)
{
    // The prefix is the fixed text in front of the first bracketed group, so a slash outside the
    // brackets stays (M39003/) and one inside them does not (M39014). Without any fixed text the
    // family's own name takes its place.
    const struct {
        const ComponentDatabase* db;
        const char* family;
        const char* prefix;
    } cases[] = {
        {&resistors_, "RLR", "RLR"},      {&resistors_, "RN_", "RN"},
        {&resistors_, "RZ", "M83401"},    {&resistors_, "Empty", "Empty"},
        {&capacitors_, "CKR", "M39014"},  {&capacitors_, "PS", "M49470"},
        {&capacitors_, "DSCC", "87106-"}, {&capacitors_, "CSR", "M39003/"},
        {&capacitors_, "Bare", "Bare"},   {&capacitors_, "NoTemplate", "NoTemplate"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemplatePrefix(*c.db, Family(*c.db, c.family)), c.prefix) << c.family;

    // a template whose leading group is followed by fixed text
    ComponentDatabase db;
    std::string message;
    // The leading blank and [rel] are both passed over, and [char] ends the text, which leaves
    // 49470. The R, G and F levels are needed because Family looks for families below a group.
    ASSERT_TRUE(ParseComponentDatabase("<R><G><F><partnumber val=' [rel]49470[char]'/><E/></F></G></R>", db, message));
    EXPECT_EQ(TemplatePrefix(db, Family(db, "F")), "49470");
}

TEST_F(EntryLookup, NextEntryItemWalksIntoTheNextFamily)
{
    const ItemId rlr20 = resistors_.findChild(Family(resistors_, "RLR"), "RLR20");
    // The step from RLR20 lands on an entry of the next family, not on the family item itself.
    EXPECT_EQ(TextOf(resistors_, NextEntryItem(resistors_, rlr20)), "RNC55");
    const ItemId rnc90 = resistors_.findChild(Family(resistors_, "RN_"), "RNC90Y");
    // RNC90Y has no successor although its family is followed by RZ, so a caller has to expect
    // kNoItem even when a later family exists.
    EXPECT_EQ(NextEntryItem(resistors_, rnc90), kNoItem);
    // Asked about a family item, the function stays on that level and answers with a family.
    EXPECT_EQ(TextOf(resistors_, NextEntryItem(resistors_, Family(resistors_, "RN_"))), "RZ");
    EXPECT_EQ(NextEntryItem(resistors_, Family(resistors_, "Empty")), kNoItem);
    EXPECT_EQ(NextEntryItem(resistors_, resistors_.topLevel().front()), kNoItem);
}

TEST(DsccRatedVoltage, DashNumberBands)
{
    // The pairs sit on both sides of the band edges, for example 54 gives 50 V and 55 gives 100 V.
    // Voltages do not rise steadily with the dash number: they start again at 50 V from 223 and
    // from 241. Numbers below 1 or above 480 give 0.
    const std::pair<int, int> cases[] = {
        {-1, 0},    {0, 0},     {1, 50},    {54, 50},   {55, 100},  {112, 100}, {113, 200}, {172, 200}, {173, 500},
        {222, 500}, {223, 50},  {228, 50},  {229, 100}, {230, 100}, {231, 500}, {240, 500}, {241, 50},  {300, 50},
        {301, 100}, {360, 100}, {361, 200}, {420, 200}, {421, 500}, {480, 500}, {481, 0},   {1000, 0},  {1001, 0}};
    for (const auto& [dash, volts] : cases)
        EXPECT_EQ(DsccRatedVoltage(dash), volts) << dash;
}

} // namespace
