// The catalogue readers over index and database fixtures built here, the
// builder's database format as they read it, and the catalogue the build
// compiles from the bundled libraries.
#include "browser/parts/part_index.h"
#include "browser/parts/pattern_search.h"
#include "dbbuilder/part_database.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <sstream>

using namespace browser;

namespace {

// A part record of the builder: part number; model name; type; sub type;
// description.
std::string MakePart(const std::string& number, const std::string& model, const std::string& category,
                     const std::string& sub)
{
    return number + ";" + model + ";" + category + ";" + sub + ";desc";
}

// The database the builder writes over the records (flag 1: no symbol of
// their own, offered on the Part / Model page), sorted as it sorts them.
std::string Database(const std::vector<std::string>& records)
{
    dbbuilder::PartRecords parts;
    parts.libraries = {"test.lib"};
    for (const std::string& r : records)
        parts.records.push_back({r + "\x01\r", 0});
    dbbuilder::BuildProgress progress;
    // The tests rely on this sort: "Diodes" comes out ahead of "Transistors" whatever order the
    // records were given in.
    EXPECT_TRUE(dbbuilder::SortPartRecords(parts, progress));
    std::string bytes, problem;
    EXPECT_TRUE(dbbuilder::WritePartDatabase(parts, bytes, problem)) << problem;
    return bytes;
}

// Each call has its own stream and search, so no lookup depends on where an earlier one stopped.
// The name must carry its closing blank.
bool FindIn(const std::string& indexText, const std::string& name, PartIndexEntry& entry)
{
    std::istringstream index(indexText);
    PatternSearch search;
    return FindPartInIndexFile(index, name, entry, search);
}

// An index whose line for `name` begins at `at` (filler lines before it).
std::string IndexWithLineAt(std::size_t at, const std::string& name)
{
    std::string text = "..\r\n?\r\n";
    int n = 0;
    // Stopping within 80 characters of the goal leaves more than the 7 that the padding line below
    // needs at least, as a filler line takes about 40.
    while (text.size() + 80 < at)
        text += "Q0 FILL" + std::to_string(n++) + " \\pr\\fill.lib \\dv\\symlib.sym\r\n";
    // The padding line has 7 characters besides its Z's: "R0 " and " x" with the line end. For at
    // = 300 the text is 235 long after six fillers, so 58 Z's bring it to exactly 300.
    text += "R0 " + std::string(at - text.size() - 7, 'Z') + " x\r\n";
    return text + "Q1 " + name + " \\pr\\found.lib \\dv\\symlib.sym\r\nQ0 TAIL \\pr\\t.lib \\s\r\n";
}

std::unique_ptr<std::istream> Stream(const std::string& bytes)
{
    return std::make_unique<std::istringstream>(bytes);
}

} // namespace

TEST(PartIndex, NamesStandBetweenBlanks)
{
    // The first two lines name the model and symbol folders; a symbol line that begins with "?"
    // stands for no folder, even with text after it.
    const std::string text = "C:\\lib\r\n?x\r\nQ0 2N2222A \\a.lib \\dv\\symlib.sym\r\nQ2 BC557 D:\\b.lib sym\\q\r\n";
    PartIndexEntry e;
    // The closing blank keeps the shorter name from matching the start of 2N2222A.
    EXPECT_FALSE(FindIn(text, "2N2222 ", e));
    EXPECT_TRUE(FindIn(text, "2n2222a ", e));
    // The entry holds the index's spelling, not that of the lookup.
    EXPECT_EQ(e.name, "2N2222A");
    EXPECT_EQ(e.modelLibrary, "C:\\lib\\a.lib");    // relative paths get the folders
    EXPECT_EQ(e.symbolLibrary, "\\dv\\symlib.sym"); // "?" names no symbol folder
    ASSERT_TRUE(FindIn(text, "BC557 ", e));
    EXPECT_EQ(e.subtype, '2');
    // A path with a drive letter is complete and gets no folder.
    EXPECT_EQ(e.modelLibrary, "D:\\b.lib");
    EXPECT_FALSE(FindIn(text, "C:\\lib ", e));                 // the folder lines are no entries
    EXPECT_FALSE(FindIn("..\r\n..\r\nQ0  X a b\r\n", " ", e)); // no name is no lookup
}

TEST(PartIndex, FindsNamesAcrossWindowBoundaries)
{
    // The line moves from 400 bytes before the window's end to just past it. The step of 7 is
    // shorter than the 8 characters of the name with its two blanks, so at least one position has
    // the boundary inside them.
    for (std::size_t at = kCatalogWindow - 400; at < kCatalogWindow + 60; at += 7) {
        const std::string text = IndexWithLineAt(at, "ACROSS");
        // Checks the helper first: a misplaced line would pass the lookups without testing the
        // boundary.
        ASSERT_EQ(text.find("Q1 ACROSS"), at);
        PartIndexEntry e;
        ASSERT_TRUE(FindIn(text, "ACROSS ", e)) << at;
        EXPECT_EQ(e.modelLibrary, "..\\pr\\found.lib") << at;
        // The line after the searched one must be found as well, so nothing may be lost behind the
        // boundary.
        EXPECT_TRUE(FindIn(text, "TAIL ", e)) << at;
    }
}

TEST(PartIndex, OverlongFieldsAreRefused)
{
    // Both strings are one character over their limits; the path's leading backslash counts.
    const std::string longName(kPartNameLimit + 1, 'N');
    const std::string longPath = "\\" + std::string(kIndexPathLimit, 'p');
    // GOOD comes last, so finding it shows that the refused lines before it do not stop the
    // search.
    const std::string text = "..\r\n..\r\nQ0 " + longName + " \\a.lib \\s\r\nQ0 LONGLIB " + longPath +
                             " \\s\r\nQ0 NOLIB\r\nQ0 GOOD \\a.lib \\s\r\n";
    PartIndexEntry e;
    e.name = "untouched";
    EXPECT_FALSE(FindIn(text, "LONGLIB ", e));
    EXPECT_FALSE(FindIn(text, "NOLIB ", e));
    // The start of an overlong name must not be taken for the name itself.
    EXPECT_FALSE(FindIn(text, longName.substr(0, 60) + " ", e));
    // With its blank this name is longer than the longest pattern, and must fail as a plain miss.
    EXPECT_FALSE(FindIn(text, std::string(PatternSearch::kMaxPatternLength, 'N') + " ", e));
    // Failed lookups must leave the caller's entry as it was.
    EXPECT_EQ(e.name, "untouched");
    EXPECT_TRUE(FindIn(text, "GOOD ", e));
    EXPECT_FALSE(FindIn("", "GOOD ", e));
    // A first line of 300 characters makes the lookup fail, although the entry below it is well
    // formed.
    EXPECT_FALSE(FindIn(std::string(300, 'x') + "\r\n?\r\nQ0 GOOD a b\r\n", "GOOD ", e));
}

TEST(PartDatabase, CategoryTableAndRecords)
{
    // Given out of order in category, sub-category and number, so that the order expected below
    // can only come from the builder.
    const std::vector<std::string> parts = {
        MakePart("PN2222", "2N2222", "Transistors", "NPN"), MakePart("1N4148", "1N4148", "Diodes", "Small"),
        MakePart("BC557", "BC557", "Transistors", "PNP"), MakePart("2N3904", "2N3904", "Transistors", "NPN")};
    const std::string bytes = Database(parts);
    // The first four bytes hold the table's offset; the seven characters of the mark follow.
    ASSERT_EQ(bytes.substr(4, 7), kPartDatabaseMagic);
    PartDatabase db;
    ASSERT_TRUE(db.Attach(Stream(bytes), "dbase.@@@"));
    ASSERT_EQ(db.LoadCategoryTable(), 0);
    const auto& groups = db.categories();
    // Types in order, records sorted within their sub types; the table ends
    // with the file.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Diodes");
    EXPECT_EQ(groups[1].name, "Transistors");
    EXPECT_EQ(groups[1].recordCount, 3);
    ASSERT_EQ(groups[1].subGroups.size(), 2u);
    EXPECT_EQ(groups[1].subGroups[1].name, "PNP");
    std::string records;
    ASSERT_TRUE(db.ReadRange(groups[1].firstRecord, groups[1].byteLength, records));
    // Each record ends with its flag byte: offered on the Part / Model page.
    EXPECT_EQ(records, "2N3904;2N3904;Transistors;NPN;desc\x01\rPN2222;2N2222;Transistors;NPN;desc\x01\r"
                       "BC557;BC557;Transistors;PNP;desc\x01\r");
    // Sub-group offsets count from the group's first record. The two NPN records take 36 bytes
    // each, so BC557 stands at 72.
    EXPECT_EQ(records.substr(groups[1].subGroups[1].offset, 5), "BC557");
    // Groups lie end to end and the last one ends where the table begins, so a group's length
    // follows from the next offset.
    EXPECT_EQ(groups[0].firstRecord + groups[0].byteLength, groups[1].firstRecord);
    EXPECT_EQ(groups[1].firstRecord + groups[1].byteLength, db.tableOffset());
}

TEST(PartDatabase, AliasNeedsARecordStart)
{
    // XPN2222 contains PN2222, so a search that did not check for a record start could return
    // WRONG.
    std::vector<std::string> parts = {MakePart("XPN2222", "WRONG", "T", "N"), MakePart("PN2222", "2N2222", "T", "N")};
    PartDatabase db;
    ASSERT_TRUE(db.Attach(Stream(Database(parts)), "dbase.@@@"));
    PatternSearch search;
    std::string alias;
    EXPECT_EQ(db.FindPartAlias("pn2222 ", alias, search), 1);
    // The alias comes back with its closing blank, ready to be looked up in the index.
    EXPECT_EQ(alias, "2N2222 ");
    // 0 means not found: N2222 is the tail of both part numbers but begins no record.
    EXPECT_EQ(db.FindPartAlias("N2222 ", alias, search), 0);
    PartDatabase closed;
    // -1 tells a database that was not opened from a name that is not there.
    EXPECT_EQ(closed.FindPartAlias("PN2222 ", alias, search), -1);

    // The alias of a record far into the file, past several windows.
    for (int i = 0; i < 3000; ++i)
        parts.insert(parts.begin(), MakePart("F" + std::to_string(i), "M", "T", "N"));
    PartDatabase big;
    ASSERT_TRUE(big.Attach(Stream(Database(parts)), "dbase.@@@"));
    EXPECT_EQ(big.FindPartAlias("PN2222 ", alias, search), 1);
    EXPECT_EQ(alias, "2N2222 ");
    EXPECT_EQ(big.FindPartAlias("F17 ", alias, search), 1);
    EXPECT_EQ(alias, "M ");
}

TEST(PartDatabase, BadFilesAreReportedOnce)
{
    std::string bytes = Database({MakePart("A", "A", "T", "N")});
    // Byte 6 lies inside the mark, which begins at byte 4, so the file is refused when attached.
    bytes[6] = 'X';
    platform::ScopedRecordingMessages messages;
    PartDatabase db;
    EXPECT_FALSE(db.Attach(Stream(bytes), "/root/dbase.@@@"));
    // An ASSERT, since the lines below read the first message and there must be one.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Invalid file:\n/root/dbase.@@@");
    EXPECT_NE(messages.shown[0].style & platform::mb::IconError, 0u);
    // After a refused file the database behaves as one that is not open, with no categories left
    // over.
    EXPECT_EQ(db.LoadCategoryTable(), -1);
    EXPECT_TRUE(db.categories().empty());
    // With false the failure is kept in problem() and not shown, so the count of messages below
    // stays at one.
    EXPECT_FALSE(db.Open("/nonexistent/dbase.@@@", "/nonexistent/dbase.@@@", false));
    EXPECT_EQ(db.problem().message, "Error opening file:");
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST(PartDatabase, OversizedTablesAreRefused)
{
    // A table is built by hand: head, no records, then group records.
    auto table = [](int groups, int subGroups, bool terminated, std::size_t extra) {
        std::string b(4, '\0');
        b.append(kPartDatabaseMagic);
        // The head is 4 + 7 = 11 bytes long, and as there are no records the table starts right
        // behind it. The value fits the lowest of the four offset bytes.
        b[0] = static_cast<char>(b.size());
        for (int g = 0; g < groups; ++g) {
            std::string rec(kGroupRecordSize, '\0');
            rec[0] = 'G';
            // Byte 16 begins the offset of the first record, here the start of the table, and byte
            // 20 the record count.
            rec[16] = 11;
            rec[20] = 1;
            // The count of sub-groups is stored low byte first: 1024 gives 00 04, and -1 gives FF
            // FF.
            rec[22] = static_cast<char>(subGroups & 0xFF);
            rec[23] = static_cast<char>(subGroups >> 8);
            // A negative count gets no sub-group records; without the max the cast would turn it
            // into a huge length.
            b += rec + std::string(static_cast<std::size_t>(std::max(subGroups, 0)) * kSubGroupRecordSize, 'S');
        }
        if (terminated)
            b.append(kGroupRecordSize, '\0');
        // The extra bytes are not zero, so they cannot pass for the end of the table.
        return b + std::string(extra, 'G');
    };
    // The cases stand in pairs on both sides of a limit: 255 groups load and 256 do not, 1024
    // sub-groups load and 1025 do not.
    const struct {
        int groups;
        int subGroups;
        bool terminated;
        std::size_t extra; // bytes after the table: part of a group record
        int result;
    } cases[] = {
        {255, 1, true, 0, 0},   {256, 1, true, 0, -1}, {1, 1024, true, 0, 0},
        {1, 1025, true, 0, -1}, {1, -1, true, 0, -1},  {255, 1, false, 0, 0},
        {256, 1, false, 0, -1}, {3, 2, false, 0, 0}, // the table ends with the file
        {3, 2, false, 27, -1},                       // a group record cut short
    };
    for (const auto& c : cases) {
        PartDatabase db;
        // Attaching succeeds even for the bad tables, because the head is in order; it is
        // LoadCategoryTable that refuses them.
        ASSERT_TRUE(db.Attach(Stream(table(c.groups, c.subGroups, c.terminated, c.extra)), "d", false));
        EXPECT_EQ(db.LoadCategoryTable(), c.result) << c.groups << " " << c.subGroups;
        if (c.result == 0) {
            EXPECT_EQ(db.categories().size(), static_cast<std::size_t>(c.groups));
            EXPECT_EQ(db.categories()[0].name, "G");
            EXPECT_EQ(db.categories()[0].subGroups.size(), static_cast<std::size_t>(c.subGroups));
        } else {
            EXPECT_EQ(db.problem().message, "Invalid file:");
        }
    }
    std::vector<std::string> many;
    for (int i = 0; i < 256; ++i)
        many.push_back(MakePart("P" + std::to_string(i), "M", "C" + std::to_string(i), "S"));
    // The builder refuses more types than the readers take.
    dbbuilder::PartRecords parts;
    parts.libraries = {"test.lib"};
    for (const std::string& r : many)
        parts.records.push_back({r + "\r", 0});
    std::string bytes, problem;
    EXPECT_FALSE(dbbuilder::WritePartDatabase(parts, bytes, problem));
    EXPECT_EQ(problem, "more than 255 part types");
    // One record less leaves 255 types, the most that are accepted, so the refusal above came from
    // the count alone.
    parts.records.pop_back();
    EXPECT_TRUE(dbbuilder::WritePartDatabase(parts, bytes, problem));
}

TEST(PartIndex, AliasRetry)
{
    const std::string index = "..\r\n..\r\nQ0 2N2222 \\pr\\b.lib \\dv\\symlib.sym\r\n";
    PartDatabase db;
    ASSERT_TRUE(db.Attach(Stream(Database({MakePart("PN2222", "2N2222", "T", "N")})), "d"));
    // The first lookup reads this stream twice, once for PN2222 without success and once for its
    // alias, so the search has to start again from the beginning of the stream.
    std::istringstream in(index);
    PatternSearch search;
    PartIndexEntry e;
    ASSERT_TRUE(FindPartWithAlias(in, &db, "PN2222 ", e, search));
    EXPECT_EQ(e.name, "2N2222");
    EXPECT_FALSE(FindPartWithAlias(in, &db, "BC547 ", e, search));
    // Without a database there is no alias to retry under, and the lookup simply fails.
    EXPECT_FALSE(FindPartWithAlias(in, nullptr, "PN2222 ", e, search));
}

TEST(PartIndex, SymbolPaths)
{
    // In the generic library the symbol is the lower-case letter, with the sub type added unless
    // it is '0': Q and '2' give "q.2". In other libraries the last part of the path is the symbol
    // and the part before it the ".sym" file. For the letter A the count starts at '4', so '5'
    // gives ".1". A leading ".." or backslash is replaced by the root, while a drive letter stays.
    const struct {
        char letter;
        char subtype;
        const char* symbol;
        const char* path;
    } cases[] = {
        {'Q', '1', "..\\dv\\symlib.sym", "C:\\K\\dv\\symlib.sym\\q.1"},
        {'Q', '0', "..\\dv\\symlib.sym", "C:\\K\\dv\\symlib.sym\\q"},
        {'D', '0', "\\dv\\SYMBOL.LIB", "C:\\K\\dv\\symlib.sym\\d"},
        {'Q', '2', "E:\\sym\\symlib.sym", "E:\\sym\\symlib.sym\\q.2"},
        {'X', '0', "..\\dv\\amps\\OPAMP", "C:\\K\\dv\\amps.sym\\OPAMP"},
        {'A', '5', "..\\dv\\adcs\\ADC", "C:\\K\\dv\\adcs.sym\\ADC.1"},
        {'A', '4', "E:\\lib\\adcs\\ADC", "E:\\lib\\adcs.sym\\ADC"},
        {'X', '2', "\\own\\mine\\BOX", "C:\\K\\own\\mine.sym\\BOX.2"},
    };
    for (const auto& c : cases) {
        PartIndexEntry e;
        e.letter = c.letter;
        e.subtype = c.subtype;
        e.symbolLibrary = c.symbol;
        EXPECT_EQ(GetPartSymbolPath(e, "C:\\K\\"), c.path) << c.symbol;
        // The second call must give the same path, so the first may not have changed the entry.
        EXPECT_EQ(GetPartSymbolPath(e, "C:\\K\\"), c.path) << "twice: " << c.symbol;
    }
    // An entry that was not filled in has no symbol path.
    EXPECT_EQ(GetPartSymbolPath(PartIndexEntry{}, "C:\\K\\"), "");
}

TEST(LibraryScans, HeadersAndHelp)
{
    // The entries differ in one thing each: a "*SRC=" inside a line, blanks around a number, a
    // help line behind the separator, and help files given by climbing, absolute and plain
    // relative paths.
    const std::string lib =
        "* x *SRC=FAKE;F\r\n*****\r\n*SRC=2N3904;Q3904;T;NPN;d\r\n*help models.hlp \"npn small\"\r\n"
        ".MODEL Q3904 NPN\r\n*****\r\n*SRC= BC547 ;BC547;T\r\n.MODEL BC547 NPN\r\n*****\r\n"
        "*help later.chm t\r\n*SRC=UP;U\r\n*help ..\\..\\etc\\passwd x\r\n*****\r\n"
        "*SRC=ABS;A\r\n*help /etc/passwd x\r\n*****\r\n*SRC=SUB;S\r\n*help sub\\a.HLP Topic\r\n*****\r\n";
    // With false the part number is compared and with true the model name; the header returned
    // ends with the field that matched.
    EXPECT_EQ(FindLibraryEntryHeaderIn(lib, "2n3904", false), "*SRC=2N3904");
    EXPECT_EQ(FindLibraryEntryHeaderIn(lib, "Q3904", true), "*SRC=2N3904;Q3904");
    // The blanks around the number are ignored in the comparison but kept in the result, so that
    // it still matches the library's text.
    EXPECT_EQ(FindLibraryEntryHeaderIn(lib, "BC547", false), "*SRC= BC547 ");
    EXPECT_EQ(FindLibraryEntryHeaderIn(lib, "FAKE", false), ""); // not at a line start
    EXPECT_EQ(FindLibraryEntryHeaderIn(lib, "none", false), "");

    // An ".hlp" file is looked for as ".chm", in either case of the ending, and a blank in the
    // topic becomes an underscore: "npn small" gives "npn_small".
    const struct {
        const char* entry;
        int found;
        const char* file;
        const char* topic;
    } cases[] = {
        {"*SRC=2N3904", 1, "models.chm", "npn_small"},
        {"*SRC= BC547", 0, "", ""}, // the help line lies after the separator
        {"*SRC=UP", 0, "", ""},     // climbs out of the help folder
        {"*SRC=ABS", 0, "", ""},
        {"*SRC=SUB", 1, "sub\\a.chm", "Topic"},
        {"*SRC=MISSING", 0, "", ""},
    };
    for (const auto& c : cases) {
        std::string file, topic;
        EXPECT_EQ(GetLibraryEntryHelpIn(lib, c.entry, file, topic), c.found) << c.entry;
        // When no help is found, file and topic must stay empty, also for a path that was refused.
        EXPECT_EQ(file, c.file) << c.entry;
        EXPECT_EQ(topic, c.topic) << c.entry;
    }
}

TEST(BundledCatalogue, FindsTheShippedParts)
{
    const std::string root = KORVALEN_ROOT_DIR;
    const CatalogPaths catalog{root + "/index.@@@", root + "/dbase.@@@"};
    PartIndexEntry e;
    // This lookup takes the bare name, without the closing blank that FindIn needs.
    ASSERT_TRUE(LookupPartIndex(catalog, "2n3904", e));
    EXPECT_EQ(e.letter, 'Q');
    EXPECT_EQ(e.subtype, '0');
    EXPECT_EQ(e.modelLibrary, "..\\PR\\bipolar.lib");
    EXPECT_EQ(GetPartSymbolPath(e, "C:\\K\\"), "C:\\K\\DV\\symlib.sym\\q");
    ASSERT_TRUE(LookupPartIndex(catalog, "2N3906", e));
    EXPECT_EQ(GetPartSymbolPath(e, "C:\\K\\"), "C:\\K\\DV\\symlib.sym\\q.2");
    ASSERT_TRUE(LookupPartIndex(catalog, "OPAMP1", e));
    EXPECT_EQ(e.letter, 'X');
    // Uses the library path just as the index gives it, so this also checks that the path leads to
    // a library that can be read.
    EXPECT_EQ(FindLibraryEntryHeader("OPAMP1", e.modelLibrary, false), "*SRC=OPAMP1");
    // Subcircuits are drawn with the generic box of their pin count, a Zener
    // with the Zener variant of the diode.
    const struct {
        const char* name;
        char letter;
        const char* library;
        const char* symbol;
    } drawn[] = {
        {"OPAMP1", 'X', "..\\PR\\opamp.lib", "C:\\K\\DV\\SYMLIB.sym\\05pin"},
        {"LM393", 'X', "..\\PR\\comparators.lib", "C:\\K\\DV\\SYMLIB.sym\\05pin"},
        {"LM7805", 'X', "..\\PR\\regulators.lib", "C:\\K\\DV\\SYMLIB.sym\\03pin"},
        {"LM4040_2V5", 'X', "..\\PR\\references.lib", "C:\\K\\DV\\SYMLIB.sym\\02pin"},
        {"TL431", 'X', "..\\PR\\references.lib", "C:\\K\\DV\\SYMLIB.sym\\03pin"},
        {"1N4733A", 'D', "..\\PR\\zeners.lib", "C:\\K\\DV\\symlib.sym\\d.2"},
        {"LEDRED", 'D', "..\\PR\\leds.lib", "C:\\K\\DV\\symlib.sym\\d"},
        {"IRF540", 'M', "..\\PR\\mosfet_power.lib", "C:\\K\\DV\\symlib.sym\\m"},
        {"J176", 'J', "..\\PR\\jfet.lib", "C:\\K\\DV\\symlib.sym\\j.2"},
        {"TIP42C", 'Q', "..\\PR\\bipolar_power.lib", "C:\\K\\DV\\symlib.sym\\q.2"},
    };
    for (const auto& d : drawn) {
        ASSERT_TRUE(LookupPartIndex(catalog, d.name, e)) << d.name;
        EXPECT_EQ(e.letter, d.letter) << d.name;
        EXPECT_EQ(e.modelLibrary, d.library) << d.name;
        EXPECT_EQ(GetPartSymbolPath(e, "C:\\K\\"), d.symbol) << d.name;
    }
    // The passive models, drawn with the generic symbols of their letters.
    const struct {
        const char* name;
        char letter;
        const char* symbol;
    } passives[] = {{"RMF50", 'R', "C:\\K\\DV\\symlib.sym\\r"},
                    {"CC0G", 'C', "C:\\K\\DV\\symlib.sym\\c"},
                    {"LFER", 'L', "C:\\K\\DV\\symlib.sym\\l"}};
    for (const auto& p : passives) {
        ASSERT_TRUE(LookupPartIndex(catalog, p.name, e)) << p.name;
        EXPECT_EQ(e.letter, p.letter);
        EXPECT_EQ(GetPartSymbolPath(e, "C:\\K\\"), p.symbol);
    }
    // The start of 2N3904 is not a part, so a shortened name must fail.
    EXPECT_FALSE(LookupPartIndex(catalog, "2N39", e));

    PartDatabase db;
    ASSERT_TRUE(db.Open(catalog.database, catalog.database));
    ASSERT_EQ(db.LoadCategoryTable(), 0);
    // The category names are those the Part / Model page looks for by a
    // part's letter and model type.
    std::vector<std::string> names;
    for (const auto& g : db.categories())
        names.push_back(g.name);
    for (const char* wanted : {"BJTs NPN", "BJTs PNP", "Capacitors", "Diodes", "Inductors", "JFETs N", "JFETs P",
                               "MOSFETs N", "MOSFETs P", "Resistors"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    // The part browser lists the groups with their sub-groups: the bundled
    // counts of some, as the builder grouped them.
    std::map<std::string, int> counts;
    for (const auto& g : db.categories()) {
        // A group's own key holds its number of records, while a key with a slash only marks that
        // the sub-group exists.
        counts[g.name] = g.recordCount;
        for (const auto& sub : g.subGroups)
            counts[g.name + "/" + sub.name] = 1;
    }
    const struct {
        const char* group;
        int least;
    } sizes[] = {{"Diodes", 100},    {"BJTs NPN", 30},  {"BJTs PNP", 30},  {"JFETs N", 20},     {"JFETs P", 8},
                 {"MOSFETs N", 25},  {"MOSFETs P", 12}, {"Op-Amps", 25},   {"Comparators", 10}, {"References", 20},
                 {"Regulators", 25}, {"Resistors", 5},  {"Capacitors", 5}, {"Inductors", 3}};
    int total = 0;
    for (const auto& size : sizes) {
        // A group that is missing reads as 0 from the map and so fails here, under its name.
        EXPECT_GE(counts[size.group], size.least) << size.group;
        total += counts[size.group];
    }
    EXPECT_GE(total, 150 + 13);
    for (const char* sub : {"Diodes/Zener", "Diodes/LED", "Diodes/Schottky", "BJTs NPN/Power", "MOSFETs N/Logic level",
                            "Regulators/Low dropout", "References/Shunt adjustable"})
        EXPECT_EQ(counts[sub], 1) << sub;
}

TEST(CatalogueRobustness, DamagedFilesStayBounded)
{
    std::vector<std::string> parts;
    // As 5 and 3 have no common factor, the 40 parts spread over all 15 pairs of category and
    // sub-category, with 8 parts in each category.
    for (int i = 0; i < 40; ++i)
        parts.push_back(MakePart("P" + std::to_string(i), "M" + std::to_string(i), "C" + std::to_string(i % 5),
                                 "S" + std::to_string(i % 3)));
    const std::string database = Database(parts);
    const std::string index = IndexWithLineAt(300, "TARGET");
    // A fixed start value makes the damage the same on every run, so a failing round can be
    // repeated. The unsigned arithmetic wraps by definition.
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        std::string d = database, x = index;
        for (int k = 0; k < 8; ++k) {
            // The lowest bits of such a generator repeat after few steps, so the new byte is taken
            // from higher ones.
            d[next() % d.size()] = static_cast<char>(next() >> 8);
            x[next() % x.size()] = static_cast<char>(next() >> 8);
        }
        // Cuts off 0 to 63 bytes, which reaches into the table at the end of the file.
        d.resize(d.size() - next() % 64);
        PartDatabase db;
        // Damage to the mark or the table's offset may already be refused here, and that is a
        // valid result.
        if (db.Attach(Stream(d), "d", false)) {
            const int loaded = db.LoadCategoryTable();
            // A damaged table may load or be refused, but no other result is allowed.
            ASSERT_TRUE(loaded == 0 || loaded == -1);
            for (const auto& g : db.categories()) {
                std::string bytes;
                if (db.ReadRange(g.firstRecord, g.byteLength, bytes)) {
                    // Whatever offsets the damaged table gives, the bytes read for a group must
                    // not run past the records into the table.
                    EXPECT_LE(g.firstRecord + bytes.size(), db.tableOffset());
                }
            }
            std::string alias;
            PatternSearch search;
            EXPECT_LE(db.FindPartAlias("P7 ", alias, search), 1);
            // The alias stays short even if damage has removed the semicolon that ends it.
            EXPECT_LE(alias.size(), 31u);
        }
        PartIndexEntry e;
        // Damage may hide the entry, but if one is found it must bear the name asked for.
        if (FindIn(x, "TARGET ", e)) {
            EXPECT_EQ(e.name, "TARGET");
            // The library is at most a folder followed by a path, each within the limit, which
            // gives twice the limit.
            EXPECT_LE(e.modelLibrary.size(), 2 * kIndexPathLimit);
        }
    }
}
