// Family table documents: the text runs of the rich-text subset they use,
// hostile documents refused, and the databases and documents that the
// staged install root ships, read and checked with the built-in rules.
#include "browser/components/component_database.h"
#include "browser/components/entry_lookup.h"
#include "browser/components/family_document.h"
#include "browser/components/part_number_validators.h"
#include "browser/components/picker_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

using namespace browser::components;

namespace {

struct RunCase {
    const char* rtf;
    const char* text;
};

TEST(ReadRichTextRuns, TextRunsOfTheSubset)
{
    const RunCase cases[] = {
        {"{\\rtf1 plain}", "plain"},
        // tables, pictures and {\*...} groups are left out; groups nest
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}{\\colortbl;\\red0;}{\\*\\generator x;}A{\\b B}C}", "ABC"},
        {"{\\rtf1{\\info{\\title T}}{\\pict 0a0b}x}", "x"},
        // paragraph, line and tab; the line breaks of the file are not text
        {"{\\rtf1 a\\par\r\nb\\line c\\tab d}", "a\nb\nc\td"},
        // the space after a control word ends it; a number with its sign
        {"{\\rtf1\\fs18 x\\li-360 y}", "xy"},
        // escapes: braces, backslash, Windows-1252 bytes and \u with its stand-in
        {"{\\rtf1 \\{\\}\\\\}", "{}\\"},
        {"{\\rtf1 \\'b1 5 \\'b0C \\'80}", "\xC2\xB1 5 \xC2\xB0"
                                          "C \xE2\x82\xAC"},
        {"{\\rtf1 \\u8486?x \\u-4064?}", "\xE2\x84\xA6x \xEF\x80\xA0"},
        // trailing blanks after the document are allowed
        {"{\\rtf1 a}\r\n\0", "a"},
    };
    for (const RunCase& c : cases) {
        const FamilyDocumentText read = ReadRichTextRuns(c.rtf);
        SCOPED_TRACE(c.rtf);
        EXPECT_TRUE(read.read) << read.message;
        EXPECT_EQ(read.text, c.text);
    }
}

TEST(ReadRichTextRuns, HostileDocumentsAreRefusedWithAMessage)
{
    const std::string deepest =
        "{\\rtf1" + std::string(kMaxFamilyDocumentDepth - 1, '{') + "x" + std::string(kMaxFamilyDocumentDepth, '}');
    EXPECT_TRUE(ReadRichTextRuns(deepest).read);
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "The document is not rich text at offset 0\r\n"},
        {"", "The document is not rich text at offset 0\r\n"},
        {"{\\rtf1" + std::string(kMaxFamilyDocumentDepth, '{') + "x", "The document nests too deep at offset 37\r\n"},
        {"{\\rtf1 a", "A group is not closed at offset 8\r\n"},
        {"{\\rtf1 a}}", "Text after the end of the document at offset 9\r\n"},
        {"{\\rtf1 a}b", "Text after the end of the document at offset 9\r\n"},
        {"{\\rtf1 a\\", "A control word is cut off at offset 9\r\n"},
        {"{\\rtf1 \\'4", "A character escape is cut off at offset 9\r\n"},
        {"{\\rtf1 \\'zz}", "A character escape is not hexadecimal at offset 9\r\n"},
        {"{\\rtf1 \\" + std::string(40, 'a') + "}", "A control word is too long at offset 41\r\n"},
        {"{\\rtf1 \\fs123456789012}", "A control word's number is too long at offset 20\r\n"},
        {"{\\rtf1 " + std::string(kMaxFamilyDocumentBytes, 'a') + "}",
         "The document is longer than 1 MiB at offset 0\r\n"},
    };
    for (const auto& [rtf, message] : cases) {
        const FamilyDocumentText read = ReadRichTextRuns(rtf);
        SCOPED_TRACE(rtf.substr(0, 60));
        EXPECT_FALSE(read.read);
        EXPECT_EQ(read.message, message);
        EXPECT_EQ(read.text, "");
    }
    EXPECT_EQ(ReadFamilyDocument("/nonexistent/pr\\CKR05.rtf").message,
              "Unable to open /nonexistent/pr\\CKR05.rtf\r\n");
}

bool IsWellFormedUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Every mutation of a real document either reads into well-formed UTF-8 no
// longer than a few bytes per input byte, or is refused with a message.
TEST(ReadRichTextRuns, MutatedDocumentsReadOrAreRefused)
{
    const std::string seed = "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}{\\*\\x y}\\f0\\fs18{\\b Sheet}\\par\n"
                             "M39014/01-1234  4700\\tab 50\\'b1\\u937?\\par}";
    const char alphabet[] = "{}\\'*u-0123456789abfx \r\n\x80\xC2\xFF";
    std::mt19937 random(61);
    int read = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % (text.size() + 1);
            const char c = alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 3) {
            case 0: text.insert(at, 1, c); break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = c;
            }
        }
        const FamilyDocumentText result = ReadRichTextRuns(text);
        if (result.read) {
            ++read;
            ASSERT_TRUE(IsWellFormedUtf8(result.text)) << text;
            ASSERT_LE(result.text.size(), 3 * text.size()) << text;
        } else {
            ++refused;
            ASSERT_FALSE(result.message.empty()) << text;
            ASSERT_TRUE(result.text.empty()) << text;
        }
    }
    // the mutations reach both ways out
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}

// ---- the staged install root ---------------------------------------------------

std::string StagedPr()
{
    return std::string(KORVALEN_ROOT_DIR) + "/pr/";
}

// The value after "\t<key> = " in an entry's details.
std::string DetailValue(const std::string& details, const std::string& key)
{
    const std::string marker = "\t" + key + " = ";
    const std::size_t at = details.find(marker);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + marker.size();
    return details.substr(start, details.find('\r', start) - start);
}

// The families whose built-in check is a lookup in the entry's table.
bool ChecksInTable(const std::string& style)
{
    return style == "CKR" || style == "CYR" || style == "CS" || style == "CLR";
}

TEST(StagedComponentDatabases, OpenAndEverySampleNumberValidatesInItsOwnEntry)
{
    for (const char letter : {'R', 'C'}) {
        ComponentDatabase database;
        std::string message;
        const std::string path = StagedPr() + letter + letter + ".type";
        ASSERT_TRUE(ReadComponentDatabase(path, database, message)) << path << ": " << message;
        std::map<std::string, int> samplesOfFamily;
        for (ItemId id = 0; id < static_cast<ItemId>(database.itemCount()); ++id) {
            const DatabaseItem& item = database.item(id);
            if (item.level == 2) {
                ASSERT_NE(database.familyOf(id), nullptr) << item.text;
                const FamilyView family = ShowFamily(database, id);
                EXPECT_FALSE(family.templateText.empty()) << item.text;
                // a family with properties besides its template shows as Style
                EXPECT_TRUE(family.showsStyle) << item.text;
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

            std::string table;
            if (ShowsFamilyDocument(style)) {
                const FamilyDocumentText document = ReadFamilyDocument(StagedPr() + item.text + ".rtf");
                ASSERT_TRUE(document.read) << document.message;
                table = document.text;
                // the picker finds the number's line (a CWR line holds the
                // pattern the builder fills, which the number's key names)
                EXPECT_NE(FindWholeWord(table, FamilyDocumentKey(style, number)), std::string::npos)
                    << number << " in\n"
                    << table;
            }
            PickerFields fields;
            fields.style = style;
            fields.partNumber = number;
            fields.spiceValue = DetailValue(details, "value");
            fields.details = details;
            const FamilyValidation v = ValidateByFamily(fields, table);
            EXPECT_EQ(v.outcome.report, "") << number;
            EXPECT_NE(v.outcome.mark, ValidationMark::Cross) << number;
            EXPECT_FALSE(v.outcome.offersWizard) << number;
            if (ChecksInTable(style) || style == "RLR" || style == "RN_" || style == "RM_Chip") {
                EXPECT_EQ(v.outcome.mark, ValidationMark::Tick) << number;
            }
        }
        for (const auto& [family, samples] : samplesOfFamily)
            EXPECT_GT(samples, 0) << family << " has no entry";
        EXPECT_GE(samplesOfFamily.size(), 6u);
    }
}

TEST(LoadFamilyDocument, TableFamiliesShowTheSelectedItemsDocumentWithTheKeyFound)
{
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
        const FamilyDocumentView view = LoadFamilyDocument(root, c.style, c.item, c.number);
        EXPECT_EQ(view.shown, c.shown);
        if (c.found) {
            ASSERT_NE(view.foundAt, std::string::npos);
            EXPECT_EQ(view.text.substr(view.foundAt, view.foundLength), c.found);
        } else {
            EXPECT_EQ(view.foundAt, std::string::npos);
        }
    }
}

} // namespace
