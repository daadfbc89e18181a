// The Part / Model page's rules over an in-memory part catalogue: the
// category of the part's letter, its sub types and parts, the search and
// what "Replace" chooses.
#include "browser/pages/part_model_rules.h"

#include <gtest/gtest.h>

#include <map>

using namespace browser;
using namespace browser::pages;

namespace {

const std::string kGeneric = "..\\DV\\SYMBOL.LIB";

// A part database (head, records, groups) and a part index in memory.
struct FixtureCatalog : PartCatalog {
    // The head is 4 zero bytes and the 7 characters of "MACVN1\r", so the first group starts at
    // offset 11. The zeros come from the counting constructor because a literal converted to a
    // string would end at its first zero byte.
    FixtureCatalog() : text(std::string(4, '\0') + "MACVN1\r") {}

    // A group starts at the current end of the text, so it must be added before its records. Its
    // offset counts from the start of the text, head included.
    void Group(const std::string& name) { groups.push_back({name, static_cast<std::uint32_t>(text.size()), 0, {}, 0}); }
    void SubGroup(const std::string& name)
    {
        // A sub group's offset counts from its group's first record, not from the start of the
        // text. In MakeCatalog, two records of 34 bytes each precede "Metal film", so its offset
        // is 68. A group must already exist.
        CatalogGroup& g = groups.back();
        g.subGroups.push_back({name, static_cast<std::uint32_t>(text.size() - g.firstRecord)});
    }
    void Record(const std::string& part, const std::string& model, const std::string& description, int flags,
                const std::string& symbol = kGeneric)
    {
        // A record is part;model;R;1;description, then a flag byte if any flag is set, then a
        // carriage return. With flags of 0 no byte is added, so the record ends in its printable
        // description.
        text += part + ";" + model + ";R;1;" + description;
        if (flags)
            text += static_cast<char>(flags);
        text += '\r';
        // The length is worked out afresh after each record and includes its closing carriage
        // return, so the group always ends where the text ends.
        groups.back().byteLength = static_cast<std::uint32_t>(text.size() - groups.back().firstRecord);
        // The index is keyed by model name, not part number. A second record with the same model
        // would replace the first entry, and a record without a model is in the text only.
        if (!model.empty())
            index[model] = {'R', '0', model, "..\\PR\\RES.LIB", symbol};
    }

    bool LoadRecords(std::string& out) override
    {
        // Counted on failed reads too, so a test can tell whether Open went back to the catalogue
        // or used text it already had.
        ++loads;
        out = text;
        return readable;
    }
    std::vector<CatalogGroup> LoadCategories() override { return groups; }
    bool OpenIndex() override { return indexOpens; }
    // The match is exact, letter case included, and on a miss the entry is left as the caller
    // passed it.
    bool Lookup(const std::string& model, PartIndexEntry& entry) override
    {
        auto it = index.find(model);
        if (it == index.end())
            return false;
        entry = it->second;
        return true;
    }
    // Every entry gets the symbol name "r", which is what the tests expect back as the symbol
    // reference.
    std::string SymbolPath(const PartIndexEntry& entry) override { return entry.symbolLibrary + "\\r"; }

    std::string text;
    std::vector<CatalogGroup> groups;
    std::map<std::string, PartIndexEntry> index;
    bool readable = true;
    bool indexOpens = true;
    int loads = 0;
};

// Capacitors first, then resistors in three sub types: carbon film (two
// parts offered), metal film (one offered, one subcircuit, one not offered)
// and wirewound (nothing offered, so not listed).
FixtureCatalog MakeCatalog()
{
    FixtureCatalog c;
    c.Group("Capacitors");
    c.SubGroup("Ceramic");
    c.Record("C0805", "CAP0805", "ceramic 0805", recordflag::Offered);
    c.Group("Resistors");
    c.SubGroup("Carbon film");
    c.Record("CF25", "RCF25", "carbon film 1/4 W", recordflag::Offered);
    c.Record("CF50", "RCF50", "carbon film 1/2 W", recordflag::Offered);
    c.SubGroup("Metal film");
    c.Record("RN55", "RRN55", "metal film precision", recordflag::Offered);
    c.Record("RNET8", "XRNET8", "metal film network", recordflag::Offered | recordflag::Subcircuit);
    // Flags of 0 keep this part out of the list, but it is in the text and its symbol is allowed,
    // so a search can still stop on it.
    c.Record("RN60", "RRN60", "metal film hidden", 0);
    // The reverse of RN60: the offered flag puts this part in the list, but its symbol is not
    // among those allowed for resistors, so a search passes over it.
    c.Record("RN65", "RRN65", "metal film odd symbol", recordflag::Offered, "..\\DV\\SYMBOLS\\OTHER.SYM");
    c.SubGroup("Wirewound");
    c.Record("WW5", "RWW5", "wirewound 5 W", 0);
    return c;
}

std::vector<std::string> SubTypeNames(const PartModelRules& rules)
{
    std::vector<std::string> names;
    for (const auto& s : rules.SubTypes())
        names.push_back(s.name);
    return names;
}

std::string SelectedPart(const PartModelRules& rules)
{
    int i = rules.SelectedDesired();
    // No selection, index -1, becomes an empty string, so a comparison with a part name fails
    // cleanly instead of indexing the list with -1.
    return i < 0 ? std::string() : rules.DesiredParts()[static_cast<std::size_t>(i)].partName;
}

} // namespace

TEST(PartModelRules, CategoryByLetterAndModelType)
{
    // The model type matters only for J, M and Q, whose letter covers two polarities. A letter
    // without a category gives an empty name and no symbols.
    const std::tuple<char, const char*, const char*, std::size_t> cases[] = {
        {'C', "", "Capacitors", 5},
        {'D', "", "Diodes", 6},
        {'J', "NJF", "JFETs N", 2},
        {'J', "PJF", "JFETs P", 2},
        {'L', "", "Inductors", 2},
        {'M', "NMOS", "MOSFETs N", 8},
        {'M', "PMOS", "MOSFETs P", 8},
        {'Q', "NPN", "BJTs NPN", 5},
        {'Q', "PNP", "BJTs PNP", 5},
        {'R', "", "Resistors", 2},
        {'X', "", "", 0},
    };
    for (auto [letter, type, name, symbols] : cases) {
        const PartCategoryChoice choice = CategoryForPart(letter, type);
        EXPECT_EQ(choice.name, name) << letter << type;
        EXPECT_EQ(choice.allowedSymbols.size(), symbols) << letter << type;
    }
    EXPECT_EQ(CategoryForPart('R', "").allowedSymbols[1], "..\\DV\\SYMBOLS\\RESISTOR.SYM");
}

TEST(PartModelRules, RecordFieldsAndFlags)
{
    // A last character that is not printable is taken as the flags and cut from the description:
    // \x01 gives 1, while a closing "." stays text and gives 0. A line feed before the part name
    // is dropped. Two fields alone are still read, but the record is not complete.
    const std::tuple<std::string, const char*, const char*, const char*, int, bool> cases[] = {
        {"CF25;RCF25;R;1;carbon film\x01", "CF25", "RCF25", "carbon film", 1, true},
        {"X1;XNET;X;2;network\x03", "X1", "XNET", "network", 3, true},
        {"P1;M1;R;1;ends printable.", "P1", "M1", "ends printable.", 0, true},
        {"\nP2;M2;R;1;after a line feed", "P2", "M2", "after a line feed", 0, true},
        {"ONLY;ONE", "ONLY", "ONE", "", 0, false},
        {"", "", "", "", 0, false},
    };
    for (const auto& [text, part, model, description, flags, complete] : cases) {
        const DatabaseRecord r = ParseDatabaseRecord(text);
        EXPECT_EQ(r.partName, part) << text;
        EXPECT_EQ(r.modelName, model) << text;
        EXPECT_EQ(r.description, description) << text;
        EXPECT_EQ(r.flags, flags) << text;
        EXPECT_EQ(r.complete, complete) << text;
    }
}

TEST(PartModelRules, PreviewSymbolParts)
{
    // The path is split at its last backslash, and only if a dot that is not the first character
    // comes before it. In "C:\\DV\\SYMLIB.SYM\\q.1" the first dot is in SYMLIB.SYM, so the split
    // is good and the later dot belongs to the symbol name "q.1".
    const std::tuple<const char*, bool, const char*, const char*> cases[] = {
        {"C:\\DV\\SYMLIB.SYM\\r", true, "C:\\DV\\SYMLIB.SYM", "r"},
        {"C:\\DV\\SYMLIB.SYM\\q.1", true, "C:\\DV\\SYMLIB.SYM", "q.1"},
        {"..\\DV\\SYMLIB.SYM\\r", false, "", ""}, // a path that begins with a dot
        {"SYMBOL.LIB", false, "", ""},            // no symbol name
        {".\\r", false, "", ""},                  // the dot is the first character
        {"C:\\DV\\SYMLIB\\q.1", false, "", ""},   // the first dot follows the last backslash
        {"", false, "", ""},
    };
    for (auto [path, ok, library, symbol] : cases) {
        std::string lib, sym;
        EXPECT_EQ(PreviewSymbolParts(path, lib, sym), ok) << path;
        // The two output strings are checked only on success; after a refusal the test expects
        // nothing of them.
        if (ok) {
            EXPECT_EQ(lib, library) << path;
            EXPECT_EQ(sym, symbol) << path;
        }
    }
}

TEST(PartModelRules, APartWithoutNumberOpensWithNoneAndNoSubType)
{
    FixtureCatalog catalog = MakeCatalog();
    PartModelRules rules(catalog);
    // "-" stands for no part number and no model. That is no failure: the page opens with its
    // category's sub types listed and waits for a choice.
    ASSERT_EQ(rules.Open('R', "", "-", "-"), PartModelRules::OpenResult::Ready);
    EXPECT_EQ(rules.CurrentPartNumberText(), "none");
    EXPECT_EQ(SubTypeNames(rules), (std::vector<std::string>{"Carbon film", "Metal film"}))
        << "a sub type without an offered part is not listed";
    EXPECT_EQ(rules.SelectedSubType(), -1);
    EXPECT_TRUE(rules.DesiredParts().empty());

    rules.ChooseSubType(1);
    // The three entries are RN55, RNET8 and RN65. RN65 is listed because the list goes by the
    // offered flag, not by the symbol.
    ASSERT_EQ(rules.DesiredParts().size(), 3u) << "the part not offered stays out";
    EXPECT_EQ(rules.DesiredParts()[0].text, "RN55    metal film precision");
    EXPECT_EQ(rules.DesiredParts()[1].text, "RNET8    metal film network    SUBCKT");
    EXPECT_EQ(rules.DesiredParts()[1].itemData, 2);
    EXPECT_EQ(rules.SelectedDesired(), -1);
    EXPECT_EQ(rules.SymbolPath(), "");
}

TEST(PartModelRules, APartNumberSelectsItsSubTypeAndEntry)
{
    FixtureCatalog catalog = MakeCatalog();
    PartModelRules rules(catalog);
    ASSERT_EQ(rules.Open('R', "", "RN55", "RRN55"), PartModelRules::OpenResult::Ready);
    EXPECT_EQ(rules.CurrentPartNumberText(), "RN55");
    EXPECT_EQ(rules.FindText(), "RN55");
    EXPECT_EQ(rules.SelectedSubType(), 1);
    EXPECT_EQ(SelectedPart(rules), "RN55");
    EXPECT_FALSE(rules.WarningShown());
    // The path comes from the index entry found under the model name RRN55, with the symbol name
    // the fixture appends.
    EXPECT_EQ(rules.SymbolPath(), kGeneric + "\\r");
    // The libraries are named as this machine names them, the model library
    // below the install root.
    const std::string shown = rules.LibrariesText();
    // Finding the text at position 0 makes this a test of how it begins. The install root in the
    // middle differs between machines, so only the beginning and the end are compared.
    EXPECT_EQ(shown.rfind("SymLib:  ../DV/SYMBOL.LIB/r \r\nModLib:  ", 0), 0u) << shown;
    EXPECT_TRUE(shown.ends_with("/RES.LIB")) << shown;
    EXPECT_EQ(shown.find("..\\"), std::string::npos) << shown;

    EXPECT_EQ(rules.Replace().kind, PartModelRules::ReplaceChoice::Kind::None)
        << "the part's own model is not replaced by itself";
    // Entry 0 is RN55 again, so choosing it by hand still leaves nothing to replace.
    rules.ChooseDesired(0);
    EXPECT_EQ(rules.Replace().kind, PartModelRules::ReplaceChoice::Kind::None);
}

TEST(PartModelRules, OpeningFailures)
{
    FixtureCatalog unreadable = MakeCatalog();
    unreadable.readable = false;
    EXPECT_EQ(PartModelRules(unreadable).Open('R', "", "-", "-"), PartModelRules::OpenResult::DatabaseUnreadable);
    FixtureCatalog noIndex = MakeCatalog();
    noIndex.indexOpens = false;
    EXPECT_EQ(PartModelRules(noIndex).Open('R', "", "-", "-"), PartModelRules::OpenResult::IndexUnavailable);
    FixtureCatalog catalog = MakeCatalog();
    PartModelRules rules(catalog);
    // The fixture has no group for diodes, so letter D finds no category. The same rules then open
    // for a resistor, which shows that a failed Open does not block the next one.
    EXPECT_EQ(rules.Open('D', "", "-", "-"), PartModelRules::OpenResult::NoCategory);
    EXPECT_EQ(rules.Open('R', "", "-", "-"), PartModelRules::OpenResult::Ready);
    EXPECT_EQ(catalog.loads, 1) << "the database text is read once";
}

TEST(PartModelRules, ReplaceChoosesByTheEntrysKind)
{
    FixtureCatalog catalog = MakeCatalog();
    PartModelRules rules(catalog);
    ASSERT_EQ(rules.Open('R', "", "CF25", "RCF25"), PartModelRules::OpenResult::Ready);
    rules.ChooseDesired(1);
    PartModelRules::ReplaceChoice choice = rules.Replace();
    // An ordinary entry keeps the part and loads another model into it. The choice carries both
    // names: CF50 is the part number and RCF50 the index entry's model.
    EXPECT_EQ(choice.kind, PartModelRules::ReplaceChoice::Kind::LoadModel);
    EXPECT_EQ(choice.partName, "CF50");
    EXPECT_EQ(choice.entry.name, "RCF50");

    rules.ChooseSubType(1);
    rules.ChooseDesired(1);
    EXPECT_TRUE(rules.WarningShown()) << "a subcircuit entry warns";
    choice = rules.Replace();
    // A subcircuit cannot be loaded as a model of the present part, so the choice is a new part.
    // For that it also carries the symbol's name and library, split from the path
    // "..\\DV\\SYMBOL.LIB\\r".
    EXPECT_EQ(choice.kind, PartModelRules::ReplaceChoice::Kind::NewPartOfKind);
    EXPECT_EQ(choice.partName, "RNET8");
    EXPECT_EQ(choice.symbolReference, "r");
    EXPECT_EQ(choice.library, kGeneric);
    rules.ChooseDesired(0);
    EXPECT_FALSE(rules.WarningShown());
}

TEST(PartModelRules, SearchFirstNextPrior)
{
    FixtureCatalog catalog = MakeCatalog();
    PartModelRules rules(catalog);
    ASSERT_EQ(rules.Open('R', "", "-", "-"), PartModelRules::OpenResult::Ready);
    using SK = PartModelRules::SearchKind;
    using SR = PartModelRules::SearchResult;
    EXPECT_EQ(rules.Search(SK::First, ""), SR::NoText);
    // No sub type is selected yet, so First starts at the category's first record and stops at
    // CF25.
    EXPECT_EQ(rules.Search(SK::First, "FILM"), SR::Found) << "letter case is ignored";
    EXPECT_EQ(SelectedPart(rules), "CF25");
    // Next goes on after the last hit, in the order of the database text, and crosses from one sub
    // type into the next.
    EXPECT_EQ(rules.Search(SK::Next, "film"), SR::Found);
    EXPECT_EQ(SelectedPart(rules), "CF50");
    EXPECT_EQ(rules.Search(SK::Next, "film"), SR::Found);
    EXPECT_EQ(SelectedPart(rules), "RN55");
    EXPECT_EQ(rules.SelectedSubType(), 1) << "the hit's sub type is selected";
    EXPECT_EQ(rules.Search(SK::Next, "film"), SR::Found);
    EXPECT_EQ(SelectedPart(rules), "RNET8");
    EXPECT_EQ(rules.Search(SK::Next, "film"), SR::Found) << "a part not offered is found by the search";
    EXPECT_EQ(rules.SelectedDesired(), -1) << "but has no entry to select";
    // After RN60 come RN65, which is passed over, and WW5, whose description lacks the word. The
    // search ends with the category and does not wrap round to CF25.
    EXPECT_EQ(rules.Search(SK::Next, "film"), SR::NotFound) << "RN65's symbol is not allowed for resistors";
    // Only RN55 is described with this word, and it lies before RN60, so going back must reach it.
    EXPECT_EQ(rules.Search(SK::Prior, "precision"), SR::Found);
    EXPECT_EQ(SelectedPart(rules), "RN55");
    EXPECT_EQ(rules.Search(SK::First, "ceramic"), SR::NotFound) << "capacitors lie before the category";
    EXPECT_EQ(rules.Search(SK::First, "nothing like it"), SR::NotFound);
}

TEST(PartModelRules, FirstBeginsWithTheSelectedSubType)
{
    FixtureCatalog catalog = MakeCatalog();
    PartModelRules rules(catalog);
    ASSERT_EQ(rules.Open('R', "", "-", "-"), PartModelRules::OpenResult::Ready);
    rules.ChooseSubType(1);
    // Letter case is ignored, so "R" would already match "carbon film" in CF25. Stopping at RN55
    // therefore shows where the search began.
    EXPECT_EQ(rules.Search(PartModelRules::SearchKind::First, "R"), PartModelRules::SearchResult::Found);
    EXPECT_EQ(SelectedPart(rules), "RN55") << "the carbon film parts lie before the selected sub type";
}
