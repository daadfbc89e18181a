// The names of the symbol editor: symbol paths, proposed library and stream
// names, filter versions, plain file names, old symbol files and the model
// tool's request texts.
#include "schematic/symedit/symbol_names.h"
#include "schematic/symedit/symbol_request.h"
#include "symbols/tests/old_symbol_file.h"
#include "symbols/tests/scratch_files.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace symedit;

namespace {

namespace fs = std::filesystem;

// The tests feed tables of names to free functions and compare the whole result, so a row is one
// rule. Path splitting, file recognition and library proposals also look at the disk, so the
// second test first writes a few small files into a scratch folder and reuses their paths in its
// later checks. The last two tests cover text that comes from outside: library names that must
// stay inside one folder, and request text from which a symbol name is cut.
TEST(SymbolNames, SymbolPathsSplitWhereTheLastPointLiesBeforeTheLastBackslash)
{
    struct Case {
        std::string path, library, stream;
    };
    // The cut is made at the last backslash, and only if the last point comes before it. In
    // C:\lib\parts.sym the point comes after it, so the whole text is the library and the stream
    // is empty. Forward slashes do not separate a stream, so /home/u/lib.d/parts stays whole.
    const std::vector<Case> cases{
        {"C:\\lib\\parts.sym\\NPN", "C:\\lib\\parts.sym", "NPN"},
        {"C:\\lib.d\\parts", "C:\\lib.d", "parts"},
        {"C:\\lib\\parts.sym", "C:\\lib\\parts.sym", ""},
        {"/nowhere/parts.sym\\q.2", "/nowhere/parts.sym\\q.2", ""},
        {"/home/u/lib.d/parts", "/home/u/lib.d/parts", ""},
        {"parts", "parts", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const SymbolPath split = SplitSymbolPath(c.path);
        EXPECT_EQ(split.library, c.library) << c.path;
        EXPECT_EQ(split.stream, c.stream) << c.path;
    }
}

TEST(SymbolNames, ProposedNamesVersionsAndStreamNames)
{
    struct Case {
        std::string pathName, title;
        bool replace;
        std::string proposed;
    };
    // The title is cut at the first space or '#' before the extension is added: "Resistor
    // Network#2" gives "Resistor.SYM", and "#first" leaves nothing but ".SYM". A path name that is
    // already there wins over the title, and without the replace flag an empty path stays empty.
    const std::vector<Case> cases{
        {"", "Resistor Network#2", true, "Resistor.SYM"},
        {"", "Amp", true, "Amp.SYM"},
        {"", "Op#amp", true, "Op.SYM"},
        {"", "#first", true, ".SYM"},
        {"", "Amp", false, ""},
        {"/lib/parts.sym", "Amp", true, "/lib/parts.sym"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposedLibraryName(c.pathName, c.title, c.replace, ".SYM"), c.proposed) << c.title;

    const symtestfiles::ScratchFolder scratch("symedit_names");
    const fs::path& dir = scratch.Root();
    oldsymtest::OldFile old;
    old.libraryHeader().header("r").body(oldsymtest::Records{}.rect(0, 0, 10, 10).b).dwg();
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return scratch.Write(name, bytes);
    };
    // The same old bytes go under several names, and other.sym gets the right extension with
    // different bytes, so the checks below can tell a refusal for the name from one for the
    // content.
    const std::string amp = write("amp.sym", old.b);
    const std::string other = write("other.sym", {'a', 'b', 'c', 'd'});
    const std::string drawing = write("amp.dwg", old.b);
    const std::string both = write("lib.dwg.sym", old.b);
    const std::string dotted = write(".sym", old.b);
    // A stream named with a point after a library file that exists.
    const SymbolPath dotted2 = SplitSymbolPath(other + "\\q.2");
    // By the point rule alone this path would stay whole, as the /nowhere row of the first test
    // does; the existing file makes the split possible.
    EXPECT_EQ(dotted2.library, other);
    EXPECT_EQ(dotted2.stream, "q.2");
    EXPECT_EQ(SplitSymbolPath(dir.string() + "\\q.2").library, dir.string() + "\\q.2"); // a folder, no file

    // A proposal that names an old symbol file is replaced.
    EXPECT_EQ(ProposedLibraryName(amp, "Amp", true, ".SYM"), "Untitled.sym");

    // Content and name must both fit: amp.sym passes, the same bytes as amp.dwg or lib.dwg.sym do
    // not.
    const std::vector<std::pair<std::string, bool>> files{{amp, true},
                                                          {other, false},
                                                          {drawing, false},
                                                          {both, false},
                                                          {".sym", false},
                                                          {dotted, true},
                                                          {dir / "missing.sym", false}};
    for (const auto& [path, old7x] : files)
        EXPECT_EQ(IsOldSymbolFile(path), old7x) << path;

    // Filters 1, 2 and 3 select versions 7, 5 and 4; an index outside them, here 0 and 4, falls
    // back to 7.
    for (const auto& [index, version] : std::vector<std::pair<int, int>>{{1, 7}, {2, 5}, {3, 4}, {0, 7}, {4, 7}})
        EXPECT_EQ(ArchiveVersionForFilter(index), version) << index;
    // The stream name is the title in lower case without its extension, and a doubled extension
    // goes completely.
    for (const auto& [title, stream] : std::vector<std::pair<std::string, std::string>>{
             {"AMP.SYM", "amp"}, {"Lib.sym.sym", "lib"}, {"Untitled", ""}, {".sym", ""}})
        EXPECT_EQ(DefaultStreamName(title), stream) << title;
}

TEST(SymbolNames, OnlyPlainFileNamesNameAUserLibrary)
{
    // A slash, a backslash or a drive colon disqualifies a name, as do the two folder names and
    // the empty text. "..SYM" is accepted because it names a file.
    const std::vector<std::pair<std::string, bool>> names{
        {"models.SYM", true}, {"..SYM", true},     {"../models.SYM", false},
        {"a/b.SYM", false},   {"a\\b.SYM", false}, {"C:b.SYM", false},
        {"..", false},        {".", false},        {"", false},
    };
    for (const auto& [name, plain] : names)
        EXPECT_EQ(IsPlainFileName(name), plain) << name;

    // The extension is exchanged for .SYM whatever its case, and the result must still be a plain
    // file name. Text with a folder in it gives nullopt rather than a shortened name.
    const std::vector<std::pair<std::string, std::optional<std::string>>> libraries{
        {"models.lib", "models.SYM"},
        {"opamps.LIB", "opamps.SYM"},
        {"../../etc/models.lib", std::nullopt},
        {"C:\\models\\opamps.lib", std::nullopt},
        {"/tmp/models.lib", std::nullopt},
        {"..lib", "..SYM"}, // a file of the folder, never the folder above
        {".lib", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, file] : libraries)
        EXPECT_EQ(UserLibraryFileName(text), file) << text;
}

TEST(SymbolNames, TheRequestTextNamesTheSymbolAfterTheTag)
{
    // The name runs from the first tag to a space, a control character or a byte such as 0x80, and
    // holds at most 255 characters, so 300 give 255. The 0x80 literal is split in two because C
    // and D are hex digits and would otherwise be read as part of the escape.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"*SYM=OPAMP1 more words", "OPAMP1"},
        {"*SRC=x;y\r\n*SYM=Q2\r\n", "Q2"},
        {"no tag here", ""},
        {"*SYM=", ""},
        {"*SYM=A\tB", "A"},
        {"*SYM=AB\x80"
         "CD",
         "AB"},
        {"*SYM=first *SYM=second", "first"},
        {"*SYM=" + std::string(300, 'N'), std::string(255, 'N')},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(SymbolNameFromRequestText(text), name) << text;
}

} // namespace
