// Editing a library's part information: applying fields as a table of
// cases, the parts list, the listing, and the backup after a save.
#include "dbbuilder/library_editor.h"
#include "dbbuilder/tests/builder_fixture.h"

#include <gtest/gtest.h>

using namespace dbbuilder;
using dbbuilder::testing::BuilderTree;

namespace {

PartFields LeFields(const char* number, const char* name, const char* type, const char* sub, const char* description,
                    const char* symbol)
{
    return {number, name, type, sub, description, symbol};
}

const char* const kLeLibrary = "* A library\r\n.SUBCKT FIRST 1 2\r\n.ENDS\r\n"
                               "*****\r\n*SRC=2N3904;Q2N3904;BJTs NPN;General;small NPN\r\n*SYM=RFNBJT\r\n"
                               ".MODEL Q2N3904 NPN (BF=300)\r\n"
                               "*****\r\n.model QBARE pnp\r\n"
                               "*****\r\n*SRC=;NONUMBER;T;U;D\r\n.MODEL NONUMBER D\r\n"
                               "*****\r\n* only a comment\r\n"
                               "*****\r\n*SRC=\r\n  .SUBCKT AMP 1 2 3\r\n*SYM=OPAMP\r\n";

} // namespace

TEST(LibraryEditorApply, FieldsAsATable)
{
    const std::string entry = "*****\r\n*SRC=A;B;C;D;E\r\n*SYM=S\r\n.MODEL B D\r\n";
    const struct {
        std::string entry;
        PartFields fields;
        std::string result;
        bool changed;
    } cases[] = {
        {entry, LeFields("A", "B", "C", "D", "E", "S"), entry, false},
        {entry, LeFields("A2", "B", "C", "D", "E 2", "S"), "*****\r\n*SRC=A2;B;C;D;E 2\r\n*SYM=S\r\n.MODEL B D\r\n",
         true},
        // Clearing the five fields removes the part line; clearing the
        // symbol removes the symbol line.
        {entry, LeFields("", "", "", "", "", "S"), "*****\r\n*SYM=S\r\n.MODEL B D\r\n", true},
        {entry, LeFields("A", "B", "C", "D", "E", ""), "*****\r\n*SRC=A;B;C;D;E\r\n.MODEL B D\r\n", true},
        // Lines are inserted after the delimiter line, the symbol after the
        // part line.
        {"*****\r\n.MODEL Q NPN\r\n", LeFields("P", "Q", "T", "U", "D", "X"),
         "*****\r\n*SRC=P;Q;T;U;D\r\n*SYM=X\r\n.MODEL Q NPN\r\n", true},
        {"*****\r\n.MODEL Q NPN\r\n", LeFields("", "", "", "", "", "X"), "*****\r\n*SYM=X\r\n.MODEL Q NPN\r\n", true},
        {"*****\r\n*SYM=X\r\n.MODEL Q NPN\r\n", LeFields("P", "Q", "T", "U", "D", "X"),
         "*****\r\n*SRC=P;Q;T;U;D\r\n*SYM=X\r\n.MODEL Q NPN\r\n", true},
        // Without a delimiter line, at the start of the text.
        {".MODEL Q NPN\r\n", LeFields("P", "Q", "T", "U", "D", ""), "*SRC=P;Q;T;U;D\r\n.MODEL Q NPN\r\n", true},
        // "*SRC=" with nothing after it is not the part line.
        {"*****\r\n*SRC=\r\n.MODEL Q NPN\r\n", LeFields("P", "Q", "T", "U", "D", ""),
         "*****\r\n*SRC=P;Q;T;U;D\r\n*SRC=\r\n.MODEL Q NPN\r\n", true},
        // An indented part line in any case is found and replaced.
        {"*****\r\n  *src=A;B\r\n.MODEL B D\r\n", LeFields("A", "B", "", "", "", ""),
         "*****\r\n*SRC=A;B;;;\r\n.MODEL B D\r\n", true},
    };
    for (const auto& c : cases) {
        bool changed = false;
        EXPECT_EQ(ApplyPartFields(c.entry, c.fields, changed), c.result) << c.entry;
        EXPECT_EQ(changed, c.changed) << c.entry;
    }
    EXPECT_EQ(ReadPartFields(entry), LeFields("A", "B", "C", "D", "E", "S"));
    EXPECT_EQ(ReadPartFields("*SRC=A;B;C;D;E;F\r\n"), LeFields("A", "B", "C", "D", "E", ""));
    EXPECT_EQ(ReadPartFields("*SRC=A\r\n*SYM=\r\n"), LeFields("A", "", "", "", "", ""));
}

TEST(LibraryEditorParts, ListAndListing)
{
    BuilderTree tree;
    tree.Write("pr/a.lib", kLeLibrary);
    LibraryEditor editor;
    ASSERT_TRUE(editor.Open(tree.path("pr/a.lib").string()));
    EXPECT_EQ(editor.PartCount(), 5);
    const std::vector<ListedPart> list = editor.PartsList();
    std::vector<std::string> lines;
    for (const ListedPart& p : list)
        lines.push_back(p.line + " #" + std::to_string(p.part));
    // The part without a part number is not listed.
    const std::vector<std::string> expected = {"FIRST\t ----\t ---- #0", "2N3904\tSRC\tSYM #1",
                                               "QBARE\t ----\t ---- #2", "AMP\t ----\tSYM #4"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(editor.Fields(1), LeFields("2N3904", "Q2N3904", "BJTs NPN", "General", "small NPN", "RFNBJT"));
    EXPECT_EQ(editor.Listing(2), (std::vector<std::string>{".model QBARE pnp"}));
    EXPECT_EQ(editor.Listing(0).front(), "* A library");
    EXPECT_TRUE(editor.Listing(9).empty());
    EXPECT_FALSE(editor.Apply(9, PartFields{}));
}

TEST(LibraryEditorFiles, BackupAfterASaveAndNoneWithout)
{
    BuilderTree tree;
    const std::string path = tree.path("pr/a.lib").string();
    tree.Write("pr/a.lib", kLeLibrary);
    tree.Write("pr/a.lbk", "OLDER BACKUP");
    {
        LibraryEditor editor;
        ASSERT_TRUE(editor.Open(path));
        EXPECT_TRUE(tree.Exists("pr/a.tmp"));
        ASSERT_TRUE(editor.Apply(2, LeFields("QB", "QBARE", "BJTs PNP", "Bare", "no data", "")));
        EXPECT_TRUE(editor.modified());
        ASSERT_TRUE(editor.Save());
        EXPECT_FALSE(editor.modified());
        editor.Done();
    }
    EXPECT_EQ(tree.Read("pr/a.lbk"), kLeLibrary); // the library as it was
    EXPECT_FALSE(tree.Exists("pr/a.tmp"));
    EXPECT_NE(tree.Read("pr/a.lib").find("*****\r\n*SRC=QB;QBARE;BJTs PNP;Bare;no data\r\n.model QBARE pnp\r\n"),
              std::string::npos);

    // A run that never saves leaves the backup and removes the copy.
    const std::string edited = tree.Read("pr/a.lib");
    {
        LibraryEditor editor;
        ASSERT_TRUE(editor.Open(path));
        editor.Apply(1, PartFields{});
        editor.Done();
    }
    EXPECT_EQ(tree.Read("pr/a.lbk"), kLeLibrary);
    EXPECT_EQ(tree.Read("pr/a.lib"), edited);
    EXPECT_FALSE(tree.Exists("pr/a.tmp"));

    // Empty and missing files cannot be opened; a save that fails says why.
    tree.Write("pr/empty.lib", "");
    LibraryEditor editor;
    EXPECT_FALSE(editor.Open(tree.path("pr/empty.lib").string()));
    EXPECT_FALSE(editor.Open(tree.path("pr/missing.lib").string()));
    ASSERT_TRUE(editor.Open(path));
    EXPECT_FALSE(editor.Save(tree.path("no/such/folder/a.lib").string()));
    EXPECT_EQ(editor.error(), "The file could not be located.");
    EXPECT_EQ(LibraryEditor::OpenErrorText("C:\\x.lib"),
              "Catalux has encountered an error accessing\n\n    C:\\x.lib\n\nPlease be sure the file is not locked or "
              "read protected.");
    editor.Done();
}
