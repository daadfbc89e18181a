// The part base: property lists, property texts, labels, construction values.
#include "browser/parts/capacitor.h"
#include "browser/parts/inductor.h"
#include "browser/parts/mutual.h"
#include "browser/parts/resistor.h"
#include "browser/parts/source.h"

#include <gtest/gtest.h>

#include <map>

using namespace browser;

namespace {

// A document whose label templates come from a map instead of the profile.
struct ProfileDocument {
    // The lambda captures this, so the object must stay where it was built: a copy or a moved
    // object would hold a reader that looks in the old object's map. The map is searched at each
    // call, so a template stored after construction is still found, and an entry with no template
    // reads as empty text.
    ProfileDocument()
    {
        doc.SetProfileReader([this](const std::string& entry) {
            auto it = profile.find(entry);
            return it == profile.end() ? std::string() : it->second;
        });
    }
    // Declared before doc, so it is built first and destroyed last, and the reader never looks
    // into a dead map while the document exists.
    std::map<std::string, std::string> profile;
    BasicPartDocument doc;
};

} // namespace

TEST(PartProperties, SetAndGetFollowTheMarkers)
{
    // The list is passed in, so the resistor's own construction values play no part. Key 5 enters
    // with "1k" and from then on takes "-" and the empty text too. Key 6 was offered only an empty
    // text and never enters, hence one key at the end.
    Resistor r;
    ValueList list;
    EXPECT_EQ(r.GetProperty(5, list), "unknown");
    r.SetProperty(5, list, "-");
    r.SetProperty(6, list, "");
    EXPECT_TRUE(list.empty()) << "absent keys take neither \"-\" nor an empty text";
    r.SetProperty(5, list, "1k");
    r.SetProperty(5, list, "-");
    EXPECT_EQ(r.GetProperty(5, list), "-") << "a present key stores \"-\"";
    r.SetProperty(5, list, "");
    EXPECT_EQ(r.GetProperty(5, list), "");
    EXPECT_EQ(list.keys.size(), 1u);
}

TEST(PartProperties, ParamTextForms)
{
    // In these calls the second argument chooses between keyword and value (0) and the value alone
    // (1). The third places the separating blank: 0 in front, 1 behind, -1 and 2 nowhere. Row 0
    // puts the class letter before a bare number, so "12" gives "R12", but text that already
    // starts with the letter in either case stays as typed.
    Resistor r;
    r.SetProperty(0, "12");
    EXPECT_EQ(r.GetParamText(0, 1, -1), "R12");
    r.SetProperty(0, "r12");
    EXPECT_EQ(r.GetParamText(0, 1, -1), "r12");
    r.SetProperty(8, "50");
    EXPECT_EQ(r.GetParamText(8, 0, 0), " Temp=50");
    EXPECT_EQ(r.GetParamText(8, 0, 1), "Temp=50 ");
    EXPECT_EQ(r.GetParamText(8, 1, 2), "50");
    r.SetProperty(13, "2");
    EXPECT_EQ(r.GetParamText(13, 0, 0), " M=2") << "keyword ends at the first blank";
    r.SetProperty(1, "1k");
    EXPECT_EQ(r.GetParamText(1, 0, 0), " 1k") << "Value takes no keyword";
    EXPECT_EQ(r.GetParamText(4, 0, 0), "") << "node rows are no parameters";
    EXPECT_EQ(r.GetParamText(11, 0, 0), "") << "an unset yes/no row writes nothing";
    r.SetProperty(11, "YES");
    EXPECT_EQ(r.GetParamText(11, 0, 0), "") << "output rows only ask for save lines";

    // A source's row 1 keeps text that already carries "v=" or "I=", whatever the source's own
    // kind, and puts DC= before a bare number. The two texts for a missing value write nothing,
    // not even the keyword.
    VSource v;
    const struct {
        const char* dc;
        const char* text;
    } dc[] = {{"v=5", " v=5"}, {"I=2", " I=2"}, {"5", " DC=5"}, {"-", ""}, {"unknown", ""}};
    for (const auto& c : dc) {
        v.SetProperty(1, c.dc);
        EXPECT_EQ(v.GetParamText(1, 0, 0), c.text) << c.dc;
    }
}

TEST(PartProperties, ModelParamsWithAndWithoutRecord)
{
    BasicPartDocument doc;
    // The document owns the part from here on; the reference holds only as long as the part stays
    // in it.
    Resistor& r = static_cast<Resistor&>(doc.Add(std::make_unique<Resistor>()));
    EXPECT_EQ(r.GetModelParamValue(1), "R") << "the type row without a record is the model type text";
    EXPECT_EQ(r.GetModelParamValue(2), "unknown");
    EXPECT_EQ(r.GetModelParamText(2), "0") << "the default of TC1";
    int m = doc.models.FindOrAddModel("RMOD");
    // Keys and values are parallel lists: the first value belongs to the first key, here model row
    // 2. Filling one without the other would break the pairing.
    doc.models.at(m)->keys = {2};
    doc.models.at(m)->values = {"0.001"};
    r.modelIndex = m;
    EXPECT_EQ(r.GetModelParamValue(2), "0.001");
    // With a record the type row is looked up like the other rows, and this record has no key 1.
    // The text form on the next line still falls back to the type, so it suits output while the
    // value form tells whether something was stored.
    EXPECT_EQ(r.GetModelParamValue(1), "unknown");
    EXPECT_EQ(r.GetModelParamText(1), "R");
    r.modelIndex = 99;
    EXPECT_EQ(r.GetModelParamValue(2), "unknown") << "an index outside the list is no model";
}

// Construction values that other code counts on. A model name row equal to the row count, as for
// L, K, V and I, lies one past the last instance row, so no instance row holds a model name there.
// For R and C it is row 6 of 14.
TEST(PartConstruction, ClassValues)
{
    const struct {
        std::unique_ptr<Part> part;
        char letter;
        int typeCode;
        int rows;
        int modelNameRow;
        const char* caseTol;
        std::vector<std::string> modes;
        const char* title;
    } cases[] = {
        {std::make_unique<Resistor>(), 'R', 2, 14, 6, "2%", {"Open"}, "Resistor Properties"},
        {std::make_unique<Capacitor>(), 'C', 3, 14, 6, "5%", {"Short", "Open"}, "Capacitor Properties"},
        {std::make_unique<Inductor>(), 'L', 5, 10, 10, "5%", {"Short", "Open"}, "Inductor Properties"},
        {std::make_unique<Mutual>(), 'K', 6, 4, 4, "unknown", {}, "Mutual Inductance Properties"},
        {std::make_unique<VSource>(), 'V', 105, 10, 10, "unknown", {}, "Voltage Source Properties"},
        {std::make_unique<iSource>(), 'I', 4, 10, 10, "unknown", {}, "Current Source Properties"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(c.part->letter, c.letter);
        EXPECT_EQ(c.part->partTypeCode, c.typeCode);
        EXPECT_EQ(c.part->instanceRowCount, c.rows);
        EXPECT_EQ(c.part->modelNameRow, c.modelNameRow);
        EXPECT_EQ(c.part->GetTolerance(1, 1), c.caseTol);
        // A class with a case tolerance stores a pair for row 1 whose lot side is "-". A class
        // without one has no key at all and answers "unknown" for both sides.
        EXPECT_EQ(c.part->GetTolerance(1, 0), std::string(c.caseTol) == "unknown" ? "unknown" : "-");
        EXPECT_EQ(c.part->sheetTitle, c.title);
        EXPECT_EQ(c.part->runIndex, 37);
        const bool source = c.letter == 'V' || c.letter == 'I';
        // The two source classes share the list of their base class; the other parts use the list
        // of their own class.
        EXPECT_EQ(c.part->ClassKeyList().sharedBy, source ? &Source::kClass : &c.part->runtimeClass());
        std::vector<std::string> names;
        // Entries are read without a null check, which holds for newly built parts. Asking later
        // for a failure mode further on can leave empty positions in this list.
        for (const auto& f : c.part->failures)
            names.push_back(f->name);
        EXPECT_EQ(names, c.modes);
    }
    Inductor l;
    ASSERT_NE(l.GetModelTable(), nullptr);
    // An end row in first place lets code that walks the table stop at once, where a null pointer
    // would need a test of its own.
    EXPECT_TRUE(IsEndRow(l.GetModelTable()[0])) << "the inductor's model table is empty, not missing";
}

TEST(PartConstruction, PassiveFailureItems)
{
    Capacitor c;
    ASSERT_EQ(c.failures.size(), 2u);
    const Failure& shorted = *c.failures[0];
    // A short joins two nodes, so it takes two items, keyed by the two node rows 4 and 5. An open
    // cuts one connection and needs a single item.
    ASSERT_EQ(shorted.items.size(), 2u);
    EXPECT_EQ(shorted.items[0]->key, 4);
    EXPECT_EQ(shorted.items[1]->key, 5);
    EXPECT_EQ(shorted.items[0]->kind, fkind::Short);
    EXPECT_EQ(shorted.items[0]->text1, ".1");
    EXPECT_EQ(shorted.weight, "1.0");
    const Failure& open = *c.failures[1];
    ASSERT_EQ(open.items.size(), 1u);
    EXPECT_EQ(open.items[0]->kind, fkind::Open);
    EXPECT_EQ(open.items[0]->text1, "100Meg");
    EXPECT_EQ(c.faultsOn, 1);
}

TEST(PartLabel, LabelTemplatesFromTheProfile)
{
    // Fields up to the last tab; non-numbers and numbers that are no row
    // index are passed over; an empty field ends the template; the template
    // overwrites the class's first keys from the start and keeps their tail.
    const struct {
        const char* savedTemplate;
        std::vector<std::uint32_t> keys;
    } cases[] = {
        {nullptr, {0, 1}},
        {"0\t8\tx\t13\ttrailing", {0, 8, 13}},
        {"5\t", {5, 1}},
        {"5\t\t9\t", {5, 1}},
        {"-4\t99999\t7\t", {7, 1}},
        {"3", {0, 1}},
        {"3\t4", {3, 1}},
    };
    // Traces: in "0 8 x 13 trailing", split at tabs, the text after the last tab is dropped and x
    // is passed over, leaving 0, 8, 13. "3" has no tab and so no field, and the default 0, 1
    // stays. In "-4 99999 7" the two unusable numbers take up no place, so 7 lands first and the
    // default's 1 remains behind it.
    for (const auto& c : cases) {
        ProfileDocument d;
        if (c.savedTemplate)
            d.profile["Tmpl_Resistor"] = c.savedTemplate;
        // The template has to be in the map before this call, because the document reads it once,
        // when the class first needs its keys.
        Part& r = d.doc.Add(std::make_unique<Resistor>());
        ASSERT_NE(r.GetClassKeys(), nullptr);
        EXPECT_EQ(*r.GetClassKeys(), c.keys) << (c.savedTemplate ? c.savedTemplate : "no template");
        EXPECT_EQ(r.LabelKeys(), c.keys);
    }
}

TEST(PartLabel, ClassKeyListsBelongToTheirDocument)
{
    ProfileDocument first;
    ProfileDocument second;
    first.profile["Tmpl_Resistor"] = "0\t8\t13\t";
    second.profile["Tmpl_Resistor"] = "1\t";
    Part& a = first.doc.Add(std::make_unique<Resistor>());
    Part& a2 = first.doc.Add(std::make_unique<Resistor>());
    Part& b = second.doc.Add(std::make_unique<Resistor>());
    EXPECT_EQ(a.LabelKeys(), (std::vector<std::uint32_t>{0, 8, 13}));
    EXPECT_EQ(b.LabelKeys(), (std::vector<std::uint32_t>{1, 1}));
    // Compares the pointers, not the contents: the parts must see the same list, so that the
    // assignment below through one of them reaches the other.
    EXPECT_EQ(a.GetClassKeys(), a2.GetClassKeys()) << "the parts of a class share their document's list";

    a.GetClassKeys()->assign({0, 2});
    EXPECT_EQ(a2.LabelKeys(), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(b.LabelKeys(), (std::vector<std::uint32_t>{1, 1})) << "another document keeps its own list";
    first.profile["Tmpl_Resistor"] = "4\t";
    EXPECT_EQ(first.doc.Add(std::make_unique<Resistor>()).LabelKeys(), (std::vector<std::uint32_t>{0, 2}))
        << "a document reads a class's template once";
}

TEST(PartLabel, SourcesShareOneListThatBeginsWithTheName)
{
    ProfileDocument d;
    d.profile["Tmpl_iSource"] = "0\t2\t";
    // The order of these two calls matters. The current source comes first, so its template entry
    // is the one read; the voltage source then finds the shared list already made.
    Part& i = d.doc.Add(std::make_unique<iSource>());
    Part& v = d.doc.Add(std::make_unique<VSource>());
    EXPECT_EQ(*i.GetClassKeys(), (std::vector<std::uint32_t>{0, 2})) << "the template of the class that asked first";
    EXPECT_EQ(v.GetClassKeys(), i.GetClassKeys());

    ProfileDocument plain;
    // Without a template a source shows its name alone, where a resistor shows rows 0 and 1.
    EXPECT_EQ(plain.doc.Add(std::make_unique<VSource>()).LabelKeys(), (std::vector<std::uint32_t>{0}));
}

TEST(PartLabel, APartOutsideADocumentTakesItsClassDefault)
{
    Resistor r;
    // The list lives in the document, so callers must allow for null here. LabelKeys hides the
    // difference by falling back to the class default.
    EXPECT_EQ(r.GetClassKeys(), nullptr);
    EXPECT_EQ(r.LabelKeys(), (std::vector<std::uint32_t>{0, 1}));
    r.labelKeys = {0, 3};
    EXPECT_EQ(r.LabelKeys(), (std::vector<std::uint32_t>{0, 3})) << "a part's own keys come first";
}

TEST(PartLabel, LabelModes)
{
    BasicPartDocument doc;
    Part& r = doc.Add(std::make_unique<Resistor>());
    // Keys from the instance row count (14) up address model rows, so 14 + 2 is model row 2, TC1.
    // Key 400 is no row and leaves no trace in the label.
    r.labelKeys = {0, 1, 8, 11, 14 + 2, 400};
    r.SetProperty(1, "4.7k");
    r.SetRefDes("");
    EXPECT_EQ(r.refDes, "R1") << "the next free number";
    EXPECT_EQ(r.label, "R1\r\n4.7k\r\nTemp = unknown\r\ni = yes\r\nTC1 = 0\r\n");
    // Mode 1 ends each entry with a blank where mode 0 uses a line break, the last entry included.
    r.labelMode = 1;
    r.SetRefDes("R7");
    EXPECT_EQ(r.label, "R7 4.7k Temp = unknown i = yes TC1 = 0 ");
    // Mode 2 leaves only the name in the label and moves the other rows to the comment. There TC1
    // shows as unknown, where the label showed its default 0. An empty name keeps R7, since the
    // part already has a number.
    r.labelMode = 2;
    r.SetRefDes("");
    EXPECT_EQ(r.label, "R7\r\n");
    EXPECT_EQ(r.labelComment, "4.7k\r\nTemp = unknown\r\ni current = unknown\r\nTC1 = unknown\r\n");

    Part& k = doc.Add(std::make_unique<Mutual>());
    k.SetProperty(1, "L1");
    k.SetProperty(3, "0.9");
    k.labelKeys = {0, 1, 3};
    k.SetRefDes("K1");
    EXPECT_EQ(k.label, "K1\r\nL1\r\n0.9\r\n") << "K names its rows from row 4 on";

    Part& second = doc.Add(std::make_unique<Resistor>());
    second.SetRefDes("");
    // The number is not the lowest unused one: R7 and K1 are the names in use at this point, and
    // the new resistor still becomes R2.
    EXPECT_EQ(second.refDes, "R2");
}

TEST(PartLabel, LineBreaksStayOutOfTheLabel)
{
    Resistor r;
    // Each of the two break characters turns into one blank, hence two blanks after 1k. A break
    // let through would look like the end of a label entry.
    r.SetProperty(1, "1k\r\nV9 1 0 5");
    r.SetRefDes("R1");
    EXPECT_EQ(r.label, "R1\r\n1k  V9 1 0 5\r\n");
}
