/*
 * Tests the text and path handling behind the link: taking the argument out of a command line,
 * building one to hand over, looking names up in search folders, and reading the library list. The
 * two command-line functions are checked against each other, since what one writes the other must
 * read back. Folder lookups run on real scratch trees because they depend on which files exist and
 * how their names are spelled. The last test feeds generated bytes to the parsers and checks
 * properties of the results instead of exact values.
 */
#include "texteditor/link/search_folders.h"

#include "link_scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace texteditor {
namespace {

using linktest::LinkScratch;

// The rule depends on how the program name is written. After an unquoted program the rest of the
// line is one argument, blanks included, up to a quote; after a quoted program an unquoted
// argument ends at the first blank. So "a.cir b.cir" stays whole in the first form, while
// "/w/a.cir /x" gives "/w/a.cir" in the second.
TEST(CommandLineText, FirstArgumentOfEveryForm)
{
    struct Case {
        const char* line;
        const char* argument;
    };
    const Case cases[] = {
        {"Lexmo5 amp.cir", "amp.cir"},
        {"Lexmo5", ""},
        {"Lexmo5   /w/my circuits/amp.cir", "/w/my circuits/amp.cir"}, // unquoted blanks: the rest whole
        {"Lexmo5 a.cir b.cir", "a.cir b.cir"},                         // several unquoted words count as one
        {"Lexmo5 a.cir\r\n", "a.cir"},                                 // a line end after it is dropped
        {"Lexmo5 \"/w/a b.cir\" /x", "/w/a b.cir"},                    // the quoted argument
        {"Lexmo5 a.cir \"b.cir\"", "a.cir"},                           // up to a later quote, its blank dropped
        {"\"/opt/k/pr/Lexmo5\" \"/w/a b.cir\"", "/w/a b.cir"},
        {"\"/opt/k/pr/Lexmo5\" /w/a.cir /x", "/w/a.cir"}, // quoted program, first word of the rest
        {"\"/opt/k/pr/Lexmo5\"", ""},
        {"\"/opt/k/pr/Lexmo5", ""}, // an unclosed program quote names nothing
        {"Lexmo5+amp.cir", "amp.cir"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstCommandArgument(c.line), c.argument) << c.line;
}

// A relative argument is joined to the start folder with exactly one slash, whether or not the
// folder ends with one: "/w/" and "sub/amp.cir" give "/w/sub/amp.cir". A quote in either part, or
// a line feed in the argument, gives no text at all, because the quoted form could not carry it
// back unchanged.
TEST(CommandLineText, HandOverTextCarriesAnAbsolutePathBack)
{
    struct Case {
        const char* program;
        const char* argument;
        const char* startFolder;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"/opt/k/pr/Lexmo5", "amp.cir", "/w/proj", "\"/opt/k/pr/Lexmo5\" \"/w/proj/amp.cir\""},
        {"/opt/k/pr/Lexmo5", "sub/amp.cir", "/w/", "\"/opt/k/pr/Lexmo5\" \"/w/sub/amp.cir\""},
        {"/opt/k/pr/Lexmo5", "/x/my amp.cir", "/w", "\"/opt/k/pr/Lexmo5\" \"/x/my amp.cir\""},
        {"/opt/k/pr/Lexmo5", "", "/w", "\"/opt/k/pr/Lexmo5\""},
        {"/opt/k/pr/Lexmo5", "a\"b.cir", "/w", std::nullopt},
        {"/opt/k/pr/Lexmo5", "a.cir", "/w\"x", std::nullopt},
        {"/opt/k/pr/Lexmo5", "a\nb.cir", "/w", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> text = HandOverCommandLine(c.program, c.argument, c.startFolder);
        EXPECT_EQ(text, c.text) << c.argument;
        // Calling front() needs a non-empty string, and the case without an argument reads back as
        // an empty one.
        if (text && *c.argument != '\0') {
            EXPECT_EQ(FirstCommandArgument(*text).front(), '/') << "the running editor is handed a full path";
        }
    }
}

// A bare name has no separator of either kind, is not a dot name, holds no NUL and is 1 to 255
// bytes long. The NUL case passes its length of 3, as a plain literal would end after the "a".
TEST(SearchFolderList, BareNamesStayInTheirFolders)
{
    struct Case {
        std::string name;
        bool bare;
    };
    const Case cases[] = {
        {"amp.cir", true},
        {"my amp.cir", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../amp.cir", false},
        {"a/b", false},
        {"..\\amp.cir", false},
        {std::string("a\0b", 3), false},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name;
}

// The name a.cir exists in both folders with different contents, so the path found shows which
// folder won. The file outside.cir really exists one level up, so its refusal is not just a
// missing file.
TEST(SearchFolderList, FirstFolderAddedWinsAndNothingEscapes)
{
    LinkScratch scratch("search_folders_test");
    const std::string first = scratch.Folder("first");
    const std::string second = scratch.Folder("second");
    scratch.Write("first/a.cir", "first");
    scratch.Write("second/a.cir", "second");
    scratch.Write("second/b.cir", "b");
    scratch.Write("second/Mixed.CIR", "m");
    scratch.Write("outside.cir", "outside");
    scratch.Folder("second/folder.cir");

    SearchFolders folders;
    EXPECT_TRUE(folders.Add(first));
    // The folder goes in without its closing slash and must be listed with it, since Find puts the
    // file name straight after the folder.
    EXPECT_TRUE(folders.Add(second.substr(0, second.size() - 1))) << "a slash is appended";
    EXPECT_FALSE(folders.Add(first)) << "a listed folder is not added again";
    EXPECT_FALSE(folders.Add("relative/folder/")) << "only absolute folders";
    EXPECT_EQ(folders.Folders(), (std::vector<std::string>{first, second}));

    struct Case {
        const char* name;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"a.cir", first + "a.cir"},          {"b.cir", second + "b.cir"},
        {"mixed.cir", second + "Mixed.CIR"}, // another case of the name
        {"../outside.cir", std::nullopt},    {"..", std::nullopt},
        {"folder.cir", std::nullopt}, // a folder is no file
        {"missing.cir", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folders.Find(c.name), c.found) << c.name;
}

// Only PR exists on disk, which is why "pr" comes back in the spelling PR. Folders such as lib and
// a are listed although they do not exist. Leading dots are dropped and do not climb, so "..\PR"
// lands below the root.
TEST(SearchFolderList, LibraryListLines)
{
    LinkScratch scratch("search_folders_test");
    const std::string root = scratch.Root();
    scratch.Folder("PR");
    struct Case {
        const char* what;
        std::string text;
        // Tells whether the text is the whole file. The last piece "..\b" without a line end
        // counts when it is, and is dropped when it is not, as it may be half a name.
        bool complete;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"dots removed, below the root", "..\\PR\r\n", true, {root + "/PR/"}},
        {"matched without regard to case", "..\\pr\r\n", true, {root + "/PR/"}},
        {"absolute with a drive", "C:\\models\\spice\r\n", true, {"/models/spice/"}},
        {"empty and dot-only lines skipped", "\r\n...\r\n..\\lib\\\r\n", true, {root + "/lib/"}},
        {"LF alone ends a line too", "..\\a\n..\\b\n", true, {root + "/a/", root + "/b/"}},
        {"a last piece counts in a whole file", "..\\a\r\n..\\b", true, {root + "/a/", root + "/b/"}},
        {"a piece cut at the limit does not", "..\\a\r\n..\\b", false, {root + "/a/"}},
        {"a relative line without a leading separator", "lib\r\n", true, {root + "/lib/"}},
        {"a drive-relative line names no folder", "C:lib\r\n..\\b\r\n", true, {root + "/b/"}},
        {"a line with a NUL names no folder", std::string("..\\lib\0\\x\r\n..\\b\r\n", 17), true, {root + "/b/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryListFolders(c.text, root, c.complete), c.folders) << c.what;
    EXPECT_TRUE(LibraryListFolders("..\\PR\r\n", "", true).empty()) << "no root, no relative folders";
}

// The 110 lines make 1,100 bytes, more than is read. The 102 whole lines are numbered from 0, so
// the last folder is f0101, and the cut line must not add a shortened name.
TEST(SearchFolderList, TheListFileIsReadUpToItsLimit)
{
    LinkScratch scratch("search_folders_test");
    const std::string root = scratch.Root();
    EXPECT_TRUE(ReadLibraryListFolders(root).empty()) << "no list file";

    // Lines of 10 bytes: 102 whole ones fill 1,020 bytes; the 103rd is cut.
    std::string text;
    for (int i = 0; i < 110; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "..\\f%04d\r\n", i);
        text += line;
    }
    scratch.Write("dv/lib.@@@", text);
    const std::vector<std::string> folders = ReadLibraryListFolders(root);
    ASSERT_EQ(folders.size(), 102U);
    EXPECT_EQ(folders.back(), root + "/f0101/");

    SearchFolders list;
    RefreshSearchFolders(list, {scratch.Folder("pr"), scratch.Folder("opt"), root});
    // The two folders given directly come first, followed by the 102 from the list, which makes
    // 104. The order matters because lookups take the first match.
    ASSERT_EQ(list.Folders().size(), 104U);
    EXPECT_EQ(list.Folders()[0], root + "/pr/");
    EXPECT_EQ(list.Folders()[1], root + "/opt/");
    EXPECT_EQ(list.Folders()[2], root + "/f0000/");
}

// Recording a listed path again returns false and does not move it to the front: x.cir stays
// second after y.cir.
TEST(SearchFolderList, RecentNetlistsNewestFirstWithoutRepeats)
{
    RecentNetlists recent;
    EXPECT_TRUE(recent.Record("/a/x.cir"));
    EXPECT_TRUE(recent.Record("/b/y.cir"));
    EXPECT_FALSE(recent.Record("/a/x.cir")) << "a listed path keeps its place";
    EXPECT_FALSE(recent.Record(""));
    EXPECT_EQ(recent.Paths(), (std::vector<std::string>{"/b/y.cir", "/a/x.cir"}));
    EXPECT_EQ(FolderOf("/a/b/x.cir"), "/a/b/");
    // A path without a slash has no folder part, so the result is empty and not "./".
    EXPECT_EQ(FolderOf("x.cir"), "");
}

// Outside text of any bytes: the command-line argument is a piece of the
// line, the library list names only folders ending with '/', and nothing
// reads past the text.
TEST(SearchFolderList, AnyBytesAreTakenApartSafely)
{
    // A fixed seed gives the same texts on each run, so the round number in a failure message is
    // enough to repeat it.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245U + 12345U;
        // Takes bits 16 to 23 because the low bits of such a generator repeat after a short cycle.
        return static_cast<char>((seed >> 16) & 0xFF);
    };
    // Made of the characters the parsers treat specially, plus two letters. The NUL is added
    // separately, as a string built from a literal would stop at it.
    const std::string alphabet = std::string("\"\\/.:+ \t\r\nab") + std::string(1, '\0');
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 96, so empty text is covered too. Even rounds use arbitrary bytes,
        // and odd ones draw from the alphabet to hit quotes and separators far more often.
        std::string text(static_cast<std::size_t>(round % 97), '\0');
        for (char& c : text)
            c = round % 2 == 0 ? next() : alphabet[static_cast<unsigned char>(next()) % alphabet.size()];
        const std::string argument = FirstCommandArgument(text);
        // An empty argument passes as well, since an empty string is found in every text.
        EXPECT_NE(text.find(argument), std::string::npos) << round;
        for (const std::string& folder : LibraryListFolders(text, "/opt/k", round % 3 != 0)) {
            // Stops the test here because front() and back() below need at least one character.
            ASSERT_FALSE(folder.empty());
            EXPECT_EQ(folder.front(), '/') << round;
            EXPECT_EQ(folder.back(), '/') << round;
        }
        // Arguments that cannot be quoted give no command line and are passed over. For the
        // others, the argument read back must end before the closing quote.
        if (const auto handed = HandOverCommandLine("/k/Lexmo5", argument, "/w")) {
            EXPECT_EQ(FirstCommandArgument(*handed).find('"'), std::string::npos) << round;
        }
    }
}

} // namespace
} // namespace texteditor
