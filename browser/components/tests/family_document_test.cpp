// Family table documents: their text, damaged documents refused, and the
// databases and documents that the staged install root ships, read and
// checked with the built-in rules.
#include "browser/components/component_database.h"
#include "browser/components/entry_lookup.h"
#include "browser/components/family_document.h"
#include "browser/components/part_number_validators.h"
#include "browser/components/picker_rules.h"
#include "common/rich_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace browser::components;

namespace {

// A document's text, or a refusal that says what is wrong and where.
TEST(ReadFamilyDocumentText, TextOrARefusalWithItsOffset)
{
    // The brace of the header counts as the first level, so kMaxRichTextDepth - 1 more braces
    // reach exactly the greatest depth that is still accepted.
    const std::string deepest = "{\\rtf1" + std::string(korvalen::kMaxRichTextDepth - 1, '{') + "x" +
                                std::string(korvalen::kMaxRichTextDepth, '}');
    // Offsets count bytes from 0 and point at the character that is refused. In "{\rtf1 a}}" the
    // second closing brace is byte 9. In the row that nests too deep the header fills bytes 0 to
    // 5, so the last of the kMaxRichTextDepth braces, the one too many, is at 5 +
    // kMaxRichTextDepth.
    const struct {
        std::string rtf;
        std::string text;
        std::string message; // empty: read
    } cases[] = {
        {"{\\rtf1 a\\par\r\nb\\line c\\tab d \\'b1\\u937?}", "a\nb\nc\td \xC2\xB1\xCE\xA9", ""},
        {deepest, "x", ""},
        {"plain text", "", "The document is not rich text at offset 0\r\n"},
        {"{\\rtf1 a}}", "", "Text after the end of the document at offset 9\r\n"},
        {"{\\rtf1" + std::string(korvalen::kMaxRichTextDepth, '{') + "x", "",
         "The document nests too deep at offset " + std::to_string(5 + korvalen::kMaxRichTextDepth) + "\r\n"},
        {"{\\rtf1 \\'zz}", "", "A character escape is not hexadecimal at offset 9\r\n"},
        {"{\\rtf1 " + std::string(kMaxFamilyDocumentBytes, 'a') + "}", "",
         "The document is longer than 1 MiB at offset 0\r\n"},
    };
    for (const auto& c : cases) {
        // The trace is cut to 60 characters because one row is longer than 1 MiB and would flood a
        // failure message.
        SCOPED_TRACE(c.rtf.substr(0, 60));
        const FamilyDocumentText read = ReadFamilyDocumentText(c.rtf);
        EXPECT_EQ(read.read, c.message.empty());
        // Refused rows expect empty text, so nothing that was read before the fault may be left in
        // the result.
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.message, c.message);
    }
    // The message repeats the path exactly as it was passed, backslash included.
    EXPECT_EQ(ReadFamilyDocument("/nonexistent/pr\\CKR05.rtf").message,
              "Unable to open /nonexistent/pr\\CKR05.rtf\r\n");
}

// ---- the staged install root ---------------------------------------------------

std::string StagedPr()
{
    return std::string(KORVALEN_ROOT_DIR) + "/pr/";
}

// The value after "\t<key> = " in an entry's details.
std::string DetailValue(const std::string& details, const std::string& key)
{
    // The leading tab and the " = " tie the match to a whole key, so a longer key that merely ends
    // in the same word is not taken for it.
    const std::string marker = "\t" + key + " = ";
    const std::size_t at = details.find(marker);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + marker.size();
    // The value ends at the carriage return of its line. If there is none, the count passed to
    // substr is larger than the rest of the text and substr stops at the end.
    return details.substr(start, details.find('\r', start) - start);
}

// The families whose built-in check is a lookup in the entry's table.
bool ChecksInTable(const std::string& style)
{
    return style == "CKR" || style == "CYR" || style == "CS" || style == "CLR";
}

// Each entry's details hold a sample number and value. The test sends that number through lookup,
// family document and check, so a mismatch between any two of them shows up at the entry
// concerned.
TEST(StagedComponentDatabases, OpenAndEverySampleNumberValidatesInItsOwnEntry)
{
    for (const char letter : {'R', 'C'}) {
        ComponentDatabase database;
        std::string message;
        // The letter is appended twice, giving RR.type and CC.type.
        const std::string path = StagedPr() + letter + letter + ".type";
        ASSERT_TRUE(ReadComponentDatabase(path, database, message)) << path << ": " << message;
        std::map<std::string, int> samplesOfFamily;
        // Item ids run without gaps from 0 to itemCount() - 1, so counting visits families and
        // entries alike. Level 2 is a family and level 3 an entry.
        for (ItemId id = 0; id < static_cast<ItemId>(database.itemCount()); ++id) {
            const DatabaseItem& item = database.item(id);
            if (item.level == 2) {
                ASSERT_NE(database.familyOf(id), nullptr) << item.text;
                const FamilyView family = ShowFamily(database, id);
                EXPECT_FALSE(family.templateText.empty()) << item.text;
                // a family with properties besides its template shows as Style
                EXPECT_TRUE(family.showsStyle) << item.text;
                // A family is entered with 0 before any of its entries are counted. Without this a
                // family that has no entries would be absent from the map and the check after the
                // loop could not notice it.
                samplesOfFamily.emplace(item.text, 0);
            }
            if (item.level != 3)
                continue;
            const std::string style = database.item(item.parent).text;
            const std::string details = EntryDetails(database, id);
            SCOPED_TRACE(style + " " + item.text);
            EXPECT_FALSE(EntryFootprints(database, id, "").names.empty());
            const std::string number = DetailValue(details, "number");
            ASSERT_FALSE(number.empty()) << details;
            ++samplesOfFamily[style];
            // the number leads back to the entry that carries it
            EXPECT_EQ(SelectPartNumberEntry(database, number), id) << number;

            // The table stays empty for families that show no document, and the validation below
            // then runs without one.
            std::string table;
            if (ShowsFamilyDocument(style)) {
                // Documents are named after the entry, not after its family.
                const FamilyDocumentText document = ReadFamilyDocument(StagedPr() + item.text + ".rtf");
                ASSERT_TRUE(document.read) << document.message;
                table = document.text;
                // the picker finds the number's line (a CWR line holds the
                // pattern the builder fills, which the number's key names)
                EXPECT_NE(FindWholeWord(table, FamilyDocumentKey(style, number)), std::string::npos)
                    << number << " in\n"
                    << table;
            }
            // These are the fields as the picker would hold them with the sample number entered,
            // so the sample is checked against its own value and details.
            PickerFields fields;
            fields.style = style;
            fields.partNumber = number;
            fields.spiceValue = DetailValue(details, "value");
            fields.details = details;
            const FamilyValidation v = ValidateByFamily(fields, table);
            EXPECT_EQ(v.outcome.report, "") << number;
            // Some families end with a mark that is neither a tick nor a cross, so a tick is
            // demanded only of the families listed below.
            EXPECT_NE(v.outcome.mark, ValidationMark::Cross) << number;
            EXPECT_FALSE(v.outcome.offersWizard) << number;
            if (ChecksInTable(style) || style == "RLR" || style == "RN_" || style == "RM_Chip") {
                EXPECT_EQ(v.outcome.mark, ValidationMark::Tick) << number;
            }
        }
        for (const auto& [family, samples] : samplesOfFamily)
            EXPECT_GT(samples, 0) << family << " has no entry";
        // A lower bound on the families keeps a nearly empty database from passing simply because
        // the loop had little to check.
        EXPECT_GE(samplesOfFamily.size(), 6u);
    }
}

TEST(LoadFamilyDocument, TableFamiliesShowTheSelectedItemsDocumentWithTheKeyFound)
{
    // LoadFamilyDocument is given the install root itself, unlike ReadFamilyDocument above, which
    // gets the full path below pr/.
    const std::string root = std::string(KORVALEN_ROOT_DIR) + "/";
    const struct {
        const char* style;
        const char* item;
        const char* number;
        bool shown;
        const char* found; // nullptr: not found
    } cases[] = {
        {"CS", "CSR13", "M39003/01-2290", true, "M39003/01-2290"},
        {"CS", "CSR13", "M39003/01-229", true, nullptr}, // only inside a longer word
        {"CRH", "CRH01", "M83421/01-1005M", true, "-1005"},
        {"CHS", "CHS03", "M87217/01-3009K", true, "-3009"},
        {"CKR", "CKR05", "", true, nullptr},
        {"RLR", "RLR07", "RLR07C4701FR", false, nullptr},  // a family without a document
        {"CS", "CSR99", "M39003/01-2290", false, nullptr}, // no document for the item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.number);
        // Whether a document is shown and whether the number is found in it are separate results:
        // CKR05 with an empty number shows its text with nothing found. For CRH and CHS only the
        // dash and its digits are searched, so M83421/01-1005M looks for -1005.
        const FamilyDocumentView view = LoadFamilyDocument(root, c.style, c.item, c.number);
        EXPECT_EQ(view.shown, c.shown);
        if (c.found) {
            // This has to be fatal, because substr throws when it is given npos as its start.
            ASSERT_NE(view.foundAt, std::string::npos);
            EXPECT_EQ(view.text.substr(view.foundAt, view.foundLength), c.found);
        } else {
            EXPECT_EQ(view.foundAt, std::string::npos);
        }
    }
}

} // namespace
