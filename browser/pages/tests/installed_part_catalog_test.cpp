// The Part / Model page's catalogue over the part database and index the
// build writes for the bundled model libraries.
#include "browser/pages/part_catalog.h"
#include "browser/pages/part_model_rules.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace browser::pages {
namespace {

CatalogPaths BundledCatalog()
{
    const std::filesystem::path root = KORVALEN_ROOT_DIR;
    return {(root / kPartIndexName).string(), (root / kPartDatabaseName).string()};
}

TEST(InstalledPartCatalog, ReadsTheBundledCatalogueAtFileOffsets)
{
    platform::ScopedRecordingMessages messages;
    InstalledPartCatalog catalog(BundledCatalog());
    std::string records;
    ASSERT_TRUE(catalog.LoadRecords(records));
    const std::vector<CatalogGroup> groups = catalog.LoadCategories();
    ASSERT_FALSE(groups.empty());
    // Every group's first record lies where the table says, in the text the
    // page searches: its offsets are file offsets.
    for (const CatalogGroup& g : groups) {
        ASSERT_LT(g.firstRecord, records.size()) << g.name;
        EXPECT_TRUE(g.firstRecord == kDatabaseHeadSize || records[g.firstRecord - 1] == '\r') << g.name;
    }
    const std::size_t at = records.find("2N3904;");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(records[at - 1], '\r');
    ASSERT_TRUE(catalog.OpenIndex());
    PartIndexEntry entry;
    ASSERT_TRUE(catalog.Lookup("2N3904", entry));
    EXPECT_EQ(entry.letter, 'Q');
    EXPECT_TRUE(messages.shown.empty());
}

TEST(InstalledPartCatalog, MissingFilesAreReportedAndReadAsNothing)
{
    platform::ScopedRecordingMessages messages;
    InstalledPartCatalog catalog({"/nonexistent/index.@@@", "/nonexistent/dbase.@@@"});
    std::string records;
    EXPECT_FALSE(catalog.LoadRecords(records));
    EXPECT_TRUE(catalog.LoadCategories().empty());
    EXPECT_FALSE(catalog.OpenIndex());
    PartIndexEntry entry;
    EXPECT_FALSE(catalog.Lookup("2N3904", entry));
    EXPECT_FALSE(messages.shown.empty());
}

TEST(InstalledPartCatalog, PartModelPageOpensForEveryBundledKind)
{
    platform::ScopedRecordingMessages messages;
    // A part of each kind the bundled libraries hold, placed with one of
    // their part numbers: the page finds its category, lists the part's
    // sub type and selects it.
    const struct {
        char letter;
        const char* modelType;
        const char* partNumber;
        const char* subType;
    } cases[] = {
        {'R', "R", "RMF50", "Metal film"},
        {'C', "C", "CPP", "Film"},
        {'L', "L", "LFER", "Ferrite"},
        {'D', "D", "1N4148", "Small signal"},
        {'Q', "NPN", "2N3904", "General purpose"},
        {'Q', "PNP", "2N3906", "General purpose"},
        {'J', "NJF", "J310", "RF amplifier"},
        {'M', "NMOS", "IRF540", "Power"},
        {'M', "PMOS", "BS250", "Small signal"},
        {'D', "D", "1N4733A", "Zener"},
        {'D', "D", "LEDBLUE", "LED"},
        {'D', "D", "1N5822", "Schottky"},
        {'Q', "NPN", "2N3055", "Power"},
        {'Q', "PNP", "TIP42C", "Power"},
        {'J', "PJF", "J176", "Switch"},
        {'M', "NMOS", "IRLZ44N", "Logic level"},
        {'M', "PMOS", "IRF4905", "Power"},
    };
    for (const auto& c : cases) {
        InstalledPartCatalog catalog(BundledCatalog());
        PartModelRules rules(catalog);
        ASSERT_EQ(rules.Open(c.letter, c.modelType, c.partNumber, c.partNumber), PartModelRules::OpenResult::Ready)
            << c.partNumber;
        ASSERT_GE(rules.SelectedSubType(), 0) << c.partNumber;
        EXPECT_EQ(rules.SubTypes()[static_cast<std::size_t>(rules.SelectedSubType())].name, c.subType);
        ASSERT_GE(rules.SelectedDesired(), 0) << c.partNumber;
        EXPECT_EQ(rules.DesiredParts()[static_cast<std::size_t>(rules.SelectedDesired())].partName, c.partNumber);
    }
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
} // namespace browser::pages
