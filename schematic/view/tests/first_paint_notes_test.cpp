// The notes of a drawing's first paint: the name and path limits, each at
// its bound and one past it, and the caution for an autosaved copy.
#include "schematic/view/first_paint_notes.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

TEST(FirstPaintNotes, NameAndPathLimits)
{
    // The folder length counts the path without the file name, which is how the 240 limit is
    // measured; the name has its own limit of 43.
    struct Case {
        std::size_t nameLength, folderLength;
        const char* begins; // empty: no warning
        const char* contains;
    } cases[] = {
        {43, 240, "", ""},
        {44, 240, "Marriks schematic names are limited to 43 characters.", "\nhas 44 characters. This may"},
        {43, 241, "The path less the file name is limited to 240 characters.",
         "\nYour selected path contains 241 characters."},
        {44, 241, "Marriks schematic file names are limited to 43 characters.",
         "\nAlso, the path less the file name is limited to 240 characters."},
    };
    for (const Case& c : cases) {
        const std::string name(c.nameLength, 'n');
        // No separator goes between folder and name, so the path less the name is exactly
        // folderLength: 240 and 44 make a path of 284 characters, of which 240 count against the
        // folder limit.
        const std::string path = std::string(c.folderLength, 'p') + name;
        const std::string warning = DrawingNameWarning(name, path);
        // This row kind must leave the loop here, because an empty search text is found at
        // position 0 of any warning and the two checks below would pass whatever came back.
        if (*c.begins == '\0') {
            EXPECT_EQ(warning, "") << c.nameLength << " " << c.folderLength;
            continue;
        }
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // starts-with test.
        EXPECT_EQ(warning.rfind(c.begins, 0), 0u) << warning;
        EXPECT_NE(warning.find(c.contains), std::string::npos) << warning;
    }
    const std::string both = DrawingNameWarning(std::string(50, 'n'), std::string(300, 'p') + std::string(50, 'n'));
    EXPECT_NE(both.find("\nThe current name: " + std::string(50, 'n')), std::string::npos);
    EXPECT_NE(both.find("\nYour selected path contains 300 characters."), std::string::npos);
    // The text from the last newline to the end is compared whole, so the advice must be the
    // closing line with nothing after it.
    EXPECT_EQ(both.substr(both.rfind('\n')), "\nPlease use \"File / Save As\" to select shorter path and file names.");
}

TEST(FirstPaintNotes, AutosavedCopyNamesThePrimaryFile)
{
    const auto caution = AutosaveCautionFor("/home/u/x/abc_AS_.DWG");
    // The assertion ends the test on an empty result, since the lines below dereference it.
    ASSERT_TRUE(caution.has_value());
    EXPECT_EQ(caution->primaryPath, "/home/u/x/abc.dwg");
    EXPECT_NE(caution->text.find("\"/home/u/x/abc.dwg\" instead."), std::string::npos);
    EXPECT_EQ(caution->text.rfind("You have opened an Auto-Saved file.", 0), 0u);
    // Here nothing stands before the autosave ending, so there is no primary name to offer; the
    // next path lacks that ending altogether.
    EXPECT_FALSE(AutosaveCautionFor("_AS_.DWG").has_value());
    EXPECT_FALSE(AutosaveCautionFor("/home/u/x/abc.DWG").has_value());
    EXPECT_FALSE(AutosaveCautionFor("").has_value());
}

} // namespace
} // namespace schematic
