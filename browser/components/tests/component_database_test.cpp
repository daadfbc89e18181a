// The XML component database: a fixture database read into its tree and
// records, what a family shows, and files that are refused with a message.
#include "browser/components/component_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace browser::components;

namespace {

// The directory comes from a macro set outside this code; a later test opens that directory itself
// as an example of something unreadable.
const std::string kFixture = std::string(KORVALEN_TEST_DATA) + "/RR.type";

// The tree as indented lines: "<level><text>[F|E]".
std::string TreeOutline(const ComponentDatabase& db)
{
    std::string out;
    // The lambda receives itself as an argument because it cannot name itself, and the written
    // return type is needed since a recursive call cannot wait for a deduced one.
    auto walk = [&](auto&& self, ItemId id) -> void {
        const DatabaseItem& item = db.item(id);
        // The indent comes from the stored level and not from the depth of the walk, so an item
        // that stands at the top with level 3 still shows six blanks.
        out += std::string(static_cast<std::size_t>(item.level) * 2, ' ') + item.text;
        out += item.record == RecordKind::Family ? " F" : item.record == RecordKind::Entry ? " E" : "";
        out += "\n";
        for (ItemId child : item.children)
            self(self, child);
    };
    for (ItemId top : db.topLevel())
        walk(walk, top);
    return out;
}

ItemId ItemAt(const ComponentDatabase& db, std::initializer_list<const char*> path)
{
    // findChild takes kNoItem as the place above the top level, so the first text of the path is
    // looked up among the top items.
    ItemId id = kNoItem;
    for (const char* text : path) {
        id = db.findChild(id, text);
        // Stopping here matters: passing kNoItem on would start the next lookup at the top again
        // and could find an unrelated item.
        if (id == kNoItem)
            return kNoItem;
    }
    return id;
}

TEST(ComponentDatabase, FixtureTreeAndRecords)
{
    ComponentDatabase db;
    std::string message;
    ASSERT_TRUE(ReadComponentDatabase(kFixture, db, message)) << message;
    // The missing letter after RNC90Y is part of the check: the item is in the tree but has no
    // record. "Empty" does have one, although it lists nothing.
    EXPECT_EQ(TreeOutline(db), "Resistors\n"
                               "  Fixed\n"
                               "    RLR F\n"
                               "      RLR07 E\n"
                               "      RLR20 E\n"
                               "    RN_ F\n"
                               "      RNC55 E\n"
                               "      RNC90Y\n"
                               "  Networks\n"
                               "    RZ F\n"
                               "      RZ010 E\n"
                               "    Empty F\n");

    const DatabaseFamily* rlr = db.familyOf(ItemAt(db, {"Resistors", "Fixed", "RLR"}));
    ASSERT_NE(rlr, nullptr);
    // UTF-8 text stays UTF-8: the bytes of "±" and "°" are kept
    EXPECT_EQ(rlr->entries, (std::vector<std::string>{"partnumber\r\n\tval = RLR[size]C[value][tol][fr]\r\n",
                                                      "power\r\n\trating = 0.25 W\r\n\ttc = \xC2\xB1"
                                                      "100 ppm/\xC2\xB0"
                                                      "C\r\n"}));
    // The literals are split after the escapes because a hex escape swallows all hex digits that
    // follow: "\xB1" directly before "1 %" would be read as one escape with three digits. The "C"
    // after the degree sign needs the same split.
    EXPECT_EQ(rlr->paragraph, "Established reliability film resistors.\r\nTolerance \xC2\xB1"
                              "1 % or \xC2\xB1"
                              "2 %.\r\n");
    EXPECT_EQ(rlr->link, "http://example.com/rlr");
    EXPECT_EQ(db.familyOf(ItemAt(db, {"Resistors", "Fixed", "RN_"}))->link, "http://example.com/rlr");
    // The record keeps this link just as it was read; withholding it is left to ShowFamily, which
    // the next test checks on the same family.
    EXPECT_EQ(db.familyOf(ItemAt(db, {"Resistors", "Networks", "RZ"}))->link, "file:///etc/passwd");
    EXPECT_TRUE(db.familyOf(ItemAt(db, {"Resistors", "Networks", "Empty"}))->entries.empty());
    EXPECT_EQ(db.familyOf(ItemAt(db, {"Resistors", "Networks", "Empty"}))->paragraph, "");

    const DatabaseEntry* rlr07 = db.entryOf(ItemAt(db, {"Resistors", "Fixed", "RLR", "RLR07"}));
    ASSERT_NE(rlr07, nullptr);
    // Names and values pair up by index, "Horizontal" with "RLR07_H". EntryFootprints relies on
    // this when it picks a value by its position.
    EXPECT_EQ(rlr07->footprintNames, (std::vector<std::string>{"Horizontal", "Vertical"}));
    EXPECT_EQ(rlr07->footprintValues, (std::vector<std::string>{"RLR07_H", "RLR07_V"}));
    EXPECT_EQ(rlr07->texts, (std::vector<std::string>{"description\r\n\ttext = 1/4 W\r\n",
                                                      "range\r\n\tmin = 10\r\n\tmax = 2.2Meg\r\n"}));
    // text before an element at depth 4 heads that element's lines
    EXPECT_EQ(EntryDetails(db, ItemAt(db, {"Resistors", "Fixed", "RLR", "RLR20"})),
              "\tRated at 70 \xC2\xB0"
              "C\r\nrange\r\n\tmin = 1\r\n\tmax = 1Meg\r\n");
    EXPECT_EQ(EntryDetails(db, ItemAt(db, {"Resistors", "Networks", "RZ", "RZ010"})),
              "\tSheet 01\r\ninfo\r\n\tcode = x\r\n");
    // An item without a record gives empty details rather than a failure.
    EXPECT_EQ(EntryDetails(db, ItemAt(db, {"Resistors", "Fixed", "RN_", "RNC90Y"})), "");
    // A family item answers nullptr here, which is how EntryFootprints tells that there are no
    // variants to offer.
    EXPECT_EQ(db.entryOf(ItemAt(db, {"Resistors", "Fixed", "RLR"})), nullptr);
}

TEST(ComponentDatabase, WhatAFamilyShows)
{
    ComponentDatabase db;
    std::string message;
    ASSERT_TRUE(ReadComponentDatabase(kFixture, db, message)) << message;

    const FamilyView rlr = ShowFamily(db, ItemAt(db, {"Resistors", "Fixed", "RLR"}));
    EXPECT_TRUE(rlr.hasRecord);
    EXPECT_TRUE(rlr.showsStyle);
    EXPECT_EQ(rlr.style, "RLR");
    EXPECT_EQ(rlr.templateText, "Make the Part Nmber using this template\r\nRLR[size]C[value][tol][fr]");
    // The family's second block of lines, "power", becomes the component properties, while the
    // template above comes from the val line of the first block.
    EXPECT_EQ(rlr.componentProperties, db.familyOf(ItemAt(db, {"Resistors", "Fixed", "RLR"}))->entries[1]);
    EXPECT_EQ(rlr.link, "http://example.com/rlr");

    // only a template: Style and the paragraph stay as they were
    const FamilyView rn = ShowFamily(db, ItemAt(db, {"Resistors", "Fixed", "RN_"}));
    EXPECT_TRUE(rn.hasRecord);
    EXPECT_FALSE(rn.showsStyle);
    EXPECT_EQ(rn.templateText, "Make the Part Nmber using this template\r\nRN[lead][size][char][value][tol][fr]");
    // a link that is not a web address is never offered
    EXPECT_EQ(ShowFamily(db, ItemAt(db, {"Resistors", "Networks", "RZ"})).link, "");
    // A group item and kNoItem both give a view without a record, so a caller can ask about
    // whatever is selected.
    EXPECT_FALSE(ShowFamily(db, ItemAt(db, {"Resistors", "Fixed"})).hasRecord);
    EXPECT_FALSE(ShowFamily(db, kNoItem).hasRecord);
}

TEST(ComponentDatabase, MalformedDeepAndLongFilesAreRefused)
{
    const std::string kLongMarkup = "The XML database holds a tag, comment or declaration longer than 65536 bytes";
    // nested(2) gives "<e0><e1></e1></e0>". The tags must close in reverse order, or the parser
    // would report a mismatched tag instead of the depth.
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<e" + std::to_string(i) + ">";
        for (int i = depth - 1; i >= 0; --i)
            xml += "</e" + std::to_string(i) + ">";
        return xml;
    };
    // The limits are tested in pairs, the largest accepted size and one step more. For markup, the
    // tag name a and the attribute name x take two bytes, so a value of kMaxDatabaseMarkup - 2
    // just fits and one of kMaxDatabaseMarkup - 1 does not. The cases several times that size
    // check that the limit also holds far beyond its edge.
    const struct {
        std::string xml;
        std::string message; // empty: accepted
    } cases[] = {
        {"", "no element found at line 1\n"},
        {"   \n\n", "no element found at line 3\n"},
        {"<a><b></a>", "mismatched tag at line 1\n"},
        {"<a>\n<b x='1' x='2'/></a>", "duplicate attribute at line 2\n"},
        {"<a>&nothing;</a>", "undefined entity at line 1\n"},
        {"<a/><b/>", "junk after document element at line 1\n"},
        {nested(kMaxDatabaseDepth), ""},
        {nested(kMaxDatabaseDepth + 1), "The XML database nests its elements deeper than 32 levels at line 1\n"},
        {"<a>" + std::string(kMaxDatabaseText, 'x') + "<b/></a>", ""},
        {"<a>\n" + std::string(kMaxDatabaseText, 'x') + "</a>",
         "The XML database holds a text longer than 65536 bytes at line 2\n"},
        // markup: the name and attributes of a tag up to the limit, and
        // markup over it wherever it stands, '>' inside or not
        {"<a x='" + std::string(kMaxDatabaseMarkup - 2, 'y') + "'/>", ""},
        {"\n<a x='" + std::string(kMaxDatabaseMarkup - 1, 'y') + "'/>", kLongMarkup + " at line 2\n"},
        {"<a>\n<b x='" + std::string(5 * kMaxDatabaseMarkup, '>') + "'/></a>", kLongMarkup + " at line 2\n"},
        {"<a>\n<" + std::string(3 * kMaxDatabaseMarkup, 'n') + "/></a>", kLongMarkup + " at line 2\n"},
        {"<a>\n<!--" + std::string(3 * kMaxDatabaseMarkup, '>') + "--></a>", kLongMarkup + " at line 2\n"},
        {"\n<?pi " + std::string(3 * kMaxDatabaseMarkup, '?') + "?><a/>", kLongMarkup + " at line 2\n"},
        {"<!DOCTYPE a [\n<!ENTITY e '" + std::string(3 * kMaxDatabaseMarkup, '>') + "'>]><a/>",
         kLongMarkup + " at line 2\n"},
    };
    for (const auto& c : cases) {
        // A new database and message for each case keep one case's leftovers from deciding the
        // next.
        ComponentDatabase db;
        std::string message;
        const bool ok = ParseComponentDatabase(c.xml, db, message);
        // The label is cut to 40 characters because some cases hold well over 100,000 bytes.
        SCOPED_TRACE(c.xml.substr(0, 40));
        EXPECT_EQ(ok, c.message.empty());
        EXPECT_EQ(message, c.message);
    }
}

TEST(ComponentDatabase, DeclaredEncodingsAndOddPlacesDoNotFail)
{
    // a Latin-1 file's "±" arrives as UTF-8
    ComponentDatabase db;
    std::string message;
    // The single byte B1 is the Latin-1 plus-minus sign and must come out as the two bytes C2 B1.
    // The blank behind it ends the hex escape. With the root at depth 0, range stands at depth 4,
    // where its name and attributes turn into detail lines.
    ASSERT_TRUE(ParseComponentDatabase("<?xml version='1.0' encoding='ISO-8859-1'?>"
                                       "<R><G><F><E><range tol='\xB1 1'/></E></F></G></R>",
                                       db, message));
    EXPECT_EQ(EntryDetails(db, ItemAt(db, {"R", "G", "F", "E"})), "range\r\n\ttol = \xC2\xB1 1\r\n");

    // attribute elements at depth 0 and 3 before any family, plain elements at
    // depth 4 before any entry, text everywhere: no target, no failure
    ComponentDatabase odd;
    ASSERT_TRUE(ParseComponentDatabase("<R a='1'>text<G b='2'><x c='3'>t<y/>u<F/></x></G>"
                                       "<G2><description/><F2><E2><plain/></E2></F2></G2>"
                                       "<par>p</par></R>",
                                       odd, message))
        << message;
    // y and F have no open plain element above them and stand at the top
    EXPECT_EQ(TreeOutline(odd), "      y\n      F\n  G2 E\n    F2 F\n      E2\n        plain\n");
    // The attributes a, b and c came before any family record existed; they are dropped, not saved
    // up for F2, the first family made.
    EXPECT_TRUE(odd.familyOf(ItemAt(odd, {"G2", "F2"}))->entries.empty());
    // a depth-4 element's lines go to the entry record made last
    EXPECT_EQ(odd.entryOf(ItemAt(odd, {"G2"}))->texts, (std::vector<std::string>{"plain\r\n"}));
}

TEST(ComponentDatabase, FilesLargerThanAChunkAndFilesThatCannotBeRead)
{
    // The process id in the name keeps test runs at the same time from writing to each other's
    // file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("korvalen_components_" + std::to_string(::getpid()) + ".type");
    {
        // The stream lives in a block of its own, so that it is flushed and closed before the
        // database reads the file.
        std::ofstream out(path, std::ios::binary);
        out << "<R><G><F>";
        // The lines add up to roughly 180,000 bytes. That is more than the 65536 allowed for one
        // text or tag, so reading it also shows that those limits do not apply to the file as a
        // whole.
        for (int i = 0; i < 4000; ++i)
            out << "<E" << i << "><range min='" << i << "' max='" << i + 1 << "'/></E" << i << ">\n";
        out << "</F></G></R>";
    }
    ComponentDatabase db;
    std::string message;
    ASSERT_TRUE(ReadComponentDatabase(path.string(), db, message)) << message;
    const ItemId family = ItemAt(db, {"R", "G", "F"});
    ASSERT_NE(family, kNoItem);
    EXPECT_EQ(db.item(family).children.size(), 4000u);
    EXPECT_EQ(EntryDetails(db, db.item(family).children.back()), "range\r\n\tmin = 3999\r\n\tmax = 4000\r\n");
    // Removing the file is also preparation: the loop below uses the same path as its example of a
    // missing file.
    std::filesystem::remove(path);

    // Two kinds of failure share one message: a path where nothing exists, and a directory, which
    // has no content to read as a file.
    for (const std::string& unreadable : {path.string(), std::string(KORVALEN_TEST_DATA)}) {
        ComponentDatabase none;
        EXPECT_FALSE(ReadComponentDatabase(unreadable, none, message));
        EXPECT_EQ(message, "Unable to open the XML database\r\n");
        EXPECT_EQ(none.itemCount(), 0u);
    }
    // message still holds the text of the last failed read, including its own line break, hence
    // the two breaks at the end of the expected text.
    EXPECT_EQ(DatabaseFailureText("C:\\K\\pr\\RR.type", message),
              "File C:\\K\\pr\\RR.type\r\n Unable to open the XML database\r\n\r\n");
    // The letter is doubled to form the file name: 'C' gives "CC.type", just as the fixture is
    // called "RR.type".
    EXPECT_EQ(ComponentDatabasePath("C:\\K\\", 'C'), "C:\\K\\pr\\CC.type");
}

TEST(ComponentDatabase, OnlyWebAddressesAreOpened)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/a", true}, {"HTTPS://example.com", true},  {"https://", false},
        {"file:///etc/passwd", false},  {"javascript:alert(1)", false}, {"C:\\Windows\\x.exe", false},
        {"http://a b", false},          {"http://a\nb", false},         {"", false},
    };
    for (const auto& [address, openable] : cases)
        EXPECT_EQ(IsOpenableWebLink(address), openable) << address;
}

} // namespace
