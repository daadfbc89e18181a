// The part database build: record reading and flags, the comparison, the
// checks and their lines, the file's bytes, and runs over a fixture tree.
#include "dbbuilder/part_database.h"
#include "dbbuilder/tests/builder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace dbbuilder;
using dbbuilder::testing::BuilderTree;
using dbbuilder::testing::StatusLines;

namespace {

// Writes a number as four bytes, lowest first, whatever the byte order of the machine: 199 gives
// C7 00 00 00. The expected bytes are built with it, not with the writer under test.
std::string DbU32(std::uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}
std::string DbU16(std::uint32_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string DbName(const std::string& name, std::size_t size)
{
    std::string field = name;
    field.resize(size, '\0');
    return field;
}
std::uint32_t DbReadU32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    // Goes from the highest byte down. The cast to unsigned char matters: where char is signed, a
    // byte such as C7 would be sign-extended and set all the higher bits.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}
unsigned DbReadU16(const std::string& b, std::size_t at)
{
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Every record of a database, walked through its group table: for each
// record "<group>/<sub-group>: <record text>". Fails the test on an offset
// that does not land on a record start.
std::vector<std::string> DbWalk(const std::string& bytes)
{
    std::vector<std::string> out;
    // The file starts with the offset of the group table in four bytes, then the seven signature
    // bytes, so the first record lies at 11. The table runs from its offset to the end of the
    // file.
    const std::uint32_t table = DbReadU32(bytes, 0);
    EXPECT_EQ(bytes.substr(4, 7), std::string("MACVN1\r"));
    struct Group {
        std::string name;
        std::uint32_t first;
        unsigned count;
        std::vector<std::pair<std::string, std::uint32_t>> subs;
    };
    std::vector<Group> groups;
    // A group entry takes 28 bytes: name at 0, offset of its first record at 16, record count at
    // 20, sub-group count at 22 and a zero at 24. Its sub-group entries of 36 bytes follow
    // directly, so the next group is found by walking over them.
    for (std::size_t at = table; at + 28 <= bytes.size();) {
        Group g{bytes.substr(at, 16).c_str(), DbReadU32(bytes, at + 16), DbReadU16(bytes, at + 20), {}};
        EXPECT_EQ(DbReadU32(bytes, at + 24), 0u);
        const unsigned subs = DbReadU16(bytes, at + 22);
        at += 28;
        for (unsigned s = 0; s < subs; ++s, at += 36)
            g.subs.emplace_back(bytes.substr(at, 32).c_str(), DbReadU32(bytes, at + 32));
        groups.push_back(std::move(g));
    }
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        const Group& g = groups[gi];
        // No lengths are stored, so a range ends where the next one begins: the last sub-group at
        // the next group's first record, and the last group at the table, which follows the
        // records.
        const std::uint32_t groupEnd = gi + 1 < groups.size() ? groups[gi + 1].first : table;
        unsigned records = 0;
        for (std::size_t si = 0; si < g.subs.size(); ++si) {
            const std::uint32_t from = g.first + g.subs[si].second;
            const std::uint32_t to = si + 1 < g.subs.size() ? g.first + g.subs[si + 1].second : groupEnd;
            EXPECT_TRUE(from == 11 || bytes[from - 1] == '\r') << g.name << "/" << g.subs[si].first;
            for (std::uint32_t pos = from; pos < to; ++records) {
                const std::size_t cr = bytes.find('\r', pos);
                out.push_back(g.name + "/" + g.subs[si].first + ": " + bytes.substr(pos, cr - pos + 1));
                pos = static_cast<std::uint32_t>(cr + 1);
            }
        }
        EXPECT_EQ(records, g.count) << g.name;
    }
    return out;
}

// Four delimiters enclose three entries. 2N3904 has no *SYM line and R1K names the generic
// RESISTOR, so both get flag 1; MYRES is no generic name, so R999 gets none although it has a
// .MODEL line too.
const char* const kLibraryA = "* before the first delimiter: *SRC=NOT;A;RECORD;X;Y\r\n"
                              "*****\r\n"
                              "*SRC=2N3904;Q2N3904;BJTs NPN;General;small NPN\r\n"
                              ".MODEL Q2N3904 NPN (BF=300)\r\n"
                              "*****\r\n"
                              "*SRC=R1K;RMOD1K;Resistor;1002;10k metal film\r\n"
                              "*SYM=RESISTOR\r\n"
                              ".MODEL RMOD1K R (TC1=0)\r\n"
                              "*****\r\n"
                              "*SRC=R999;RMOD999;Resistor;9991;9.99k\r\n"
                              "*SYM=MYRES\r\n"
                              ".MODEL RMOD999 R (TC1=0)\r\n"
                              "*****\r\n";
const char* const kLibraryB = "*****\r\n"
                              "*SRC=OP1;OP1;Op-Amps;Generic;op-amp\r\n"
                              "*SYM=X\r\n"
                              ".SUBCKT OP1 1 2 3\r\n"
                              ".ENDS\r\n"
                              "*****\r\n"
                              "*SRC=BC547;QBC547;BJTs NPN;Audio;audio NPN\r\n"
                              ".MODEL QBC547 NPN\r\n"
                              "*****\r\n"
                              "*SRC=LAST;LAST;T;S;never closed\r\n"
                              ".MODEL LAST D\r\n";

// The list lies in the root of the tree, but its folder is taken from the program folder dv, so
// "..\PR" leads to the libraries in pr.
void WriteFixtureTree(const BuilderTree& tree, const std::string& a = kLibraryA, const std::string& b = kLibraryB)
{
    tree.Write("lib.@@@", "..\\PR\r\n");
    tree.Write("pr/a.lib", a);
    tree.Write("pr/b.lib", b);
}

PartRecords DbRead(const std::string& text, StatusLines* lines = nullptr, int* code = nullptr)
{
    StatusLines own;
    BuildReport report((lines ? lines : &own)->sink());
    PartRecords parts;
    korvalen::PatternSearch search;
    const int result = ReadLibraryRecords(text, "x.lib", parts, report, search);
    if (code)
        *code = result;
    return parts;
}

} // namespace

TEST(PartRecordReading, EntriesFlagsAndKeys)
{
    // The flags are bits in one byte before the closing CR, and the byte is left out when they are
    // 0: 1 for a generic symbol or no *SYM line, 2 for a .SUBCKT, 4 for a *NAME whose second field
    // is exactly A. A generic CAP with a .subckt thus gives 1 + 2 = 3.
    const struct {
        const char* entry;
        const char* record; // empty: none
    } cases[] = {
        {"*SRC=P;S;T;U;D\r\n.MODEL S D\r\n", "P;S;T;U;D\x01\r"},
        {"*SRC=P;S;T;U;D\r\n*SYM=DIODE\r\n", "P;S;T;U;D\x01\r"},
        {"*SRC=P;S;T;U;D\r\n*sym=DIODE\n", "P;S;T;U;D\x01\r"}, // lower case key, LF line end
        {"*SRC=P;S;T;U;D\r\n*SYM=diode\r\n", "P;S;T;U;D\r"},   // generic names are exact
        {"*src=  P;S;T;U;D\r\n*SYM=MINE\r\n", "P;S;T;U;D\r"},  // any case, leading blanks skipped
        {"*SRC=P;S;T;U;D\r\n*SYM=X\r\n.SUBCKT S 1 2\r\n", "P;S;T;U;D\x02\r"},
        {"*SRC=P;S;T;U;D\r\n*SYM=CAP\r\n.subckt S 1\r\n", "P;S;T;U;D\x03\r"},
        {"*SRC=P;S;T;U;D\r\n*SYM=M\r\n*NAME=x;A;y\r\n", "P;S;T;U;D\x04\r"},
        {"*SRC=P;S;T;U;D\r\n*SYM=M\r\n*NAME=x;AB;y\r\n", "P;S;T;U;D\r"},
        {"*SRC=\r\n*SYM=M\r\n", ""},           // empty value, flags 0: no record
        {"*SRC=\r\n.MODEL A D\r\n", "\x01\r"}, // flags make it a record
        {" *SRC=P;S;T;U;D\r\n", ""},           // an indented key is not a key
        {".MODEL A D\r\n", ""},
    };
    for (const auto& c : cases) {
        const PartRecords parts = DbRead(std::string("*****\r\n") + c.entry + "*****\r\n");
        if (std::string(c.record).empty()) {
            EXPECT_TRUE(parts.records.empty()) << c.entry;
        } else {
            ASSERT_EQ(parts.records.size(), 1u) << c.entry;
            EXPECT_EQ(parts.records[0].text, c.record) << c.entry;
        }
    }
    // The last entry, not closed by a delimiter, gives nothing; a file that
    // begins with its delimiter starts an entry there.
    EXPECT_EQ(DbRead(kLibraryB).records.size(), 2u);
    EXPECT_EQ(DbRead(kLibraryA).records.size(), 3u);
    // A part line is kept up to 255 characters.
    const PartRecords longOne = DbRead("*****\r\n*SRC=" + std::string(300, 'L') + "\r\n*****\r\n");
    ASSERT_EQ(longOne.records.size(), 1u);
    // The limit holds for the text alone. The flag byte and the CR are added after the cut, so 300
    // characters become 255 and the record takes 257 bytes.
    EXPECT_EQ(longOne.records[0].text, std::string(255, 'L') + "\x01\r");
}

TEST(PartRecordReading, EntryErrorsStopTheReading)
{
    // A subcircuit needs a *SYM line; the message cuts its name to 20 characters. Both bad *SRC
    // lines lack the "=", which is an error, whereas "*SRC=" with nothing after it is accepted.
    // Without a .SUBCKT the name in the message is empty, hence the two blanks.
    const struct {
        const char* library;
        int code;
        const char* line;
    } cases[] = {
        {"*****\r\n*SRC=P;S;T;U;D\r\n.SUBCKT AMPLIFIER_WITH_LONG_NAME 1 2\r\n*****\r\n", kMissingSymbol,
         "** Missing or bad *SYM in Subckt AMPLIFIER_WITH_LONG_ in x.lib"},
        {"*****\r\n*SRC P;S;T;U;D\r\n.MODEL A D\r\n*****\r\n", kBadPartLine,
         "** Missing or bad *SRC in Subckt  in x.lib"},
        {"*****\r\n*SRC;\r\n*SYM=X\r\n.SUBCKT AMP 1\r\n*****\r\n", kBadPartLine,
         "** Missing or bad *SRC in Subckt AMP in x.lib"},
    };
    for (const auto& c : cases) {
        StatusLines lines;
        int code = 0;
        DbRead(c.library, &lines, &code);
        EXPECT_EQ(code, c.code) << c.library;
        ASSERT_EQ(lines.lines.size(), 1u) << c.library;
        EXPECT_EQ(lines.lines[0], c.line);
    }
}

TEST(PartRecordOrder, ComparisonTable)
{
    // A resistor code is three digits and a count of zeros: 1002 is 100 with two zeros and goes
    // after 9991, which is 999 with one. Capacitors of equal sub-type go by description before
    // part number, so 1u follows 470n although A precedes B. Low after high shows that case is
    // ignored, as a plain byte comparison would put the capital first. In the last case the flag
    // byte and the CR count as text, and the shorter record goes first.
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        // Resistor sub-types of four digits are resistor codes: 1002 is
        // 10,000, 9991 is 9,990.
        {"A;A;Resistor;1002;d", "B;B;Resistor;9991;d", 1},
        // ResistorsRM (and Capacitor) compare sub-types as numbers.
        {"A;A;ResistorsRM;1002;d", "B;B;ResistorsRM;9991;d", -1},
        {"A;A;Capacitors;10n;d", "B;B;Capacitors;2.2u;d", -1},
        {"A;A;Capacitors;10n;d", "B;B;Capacitors;Film;d", -1}, // a number before a word
        {"A;A;Capacitors;X;1u", "B;B;Capacitors;X;470n", 1},   // then the descriptions
        // Fractions and decimals of resistor sub-types.
        {"A;A;Resistors;1/4 W;d", "B;B;Resistors;1/2 W;d", -1},
        {"A;A;Resistors;1/4 W;d", "A;A;Resistors;1/4W;d", 0},
        {"A;A;Resistors;2.5;d", "B;B;Resistors;2.25;d", 1},
        {"A;A;Resistors;2.50;d", "A;A;Resistors;2.5;d", 0},
        // Types first, without regard to case or blanks.
        {"Z;Z;BJTs;x;d", "A;A;Diodes;x;d", -1},
        {"A;A;bjts;x;d", "A;A;B J T S;x;d", 0},
        // Plain types: digit runs by value, then part numbers, names, descriptions.
        {"Q9;A;T;S;d", "Q10;A;T;S;d", -1},
        {"Q010;A;T;S;d", "Q10;A;T;S;d", 0},
        {"P;A;T;S;d", "P;B;T;S;d", -1},
        {"P;A;T;S;Low", "P;A;T;S;high", 1},
        {"P;A;T;S;d", "P;A;T;S;d\x01\r", -1},
    };
    for (const auto& c : cases) {
        const int ab = ComparePartRecords(c.a, c.b);
        // Both directions are tried because a sort needs a comparison that agrees with itself:
        // swapping the arguments must flip the sign, and equal must stay equal.
        const int ba = ComparePartRecords(c.b, c.a);
        EXPECT_EQ((ab > 0) - (ab < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ((ba > 0) - (ba < 0), -c.sign) << c.b << " vs " << c.a;
    }
    EXPECT_LT(ComparePartTexts("1/3", "1/2", 1), 0);
    // These digit runs differ in the last place and are too long for a 64-bit integer or the
    // precision of a double, so the comparison cannot rest on converting them to either.
    EXPECT_GT(ComparePartTexts("99999999999999999999999", "99999999999999999999998", 0), 0);
}

TEST(PartDatabaseChecks, FieldCountsAndDuplicates)
{
    PartRecords parts;
    parts.libraries = {"a.lib", "b.lib"};
    // The second member is the index into libraries. Part numbers match without regard to case, so
    // p1 counts as another P1; part names match exactly, so s1 is not reported with S1. Matches
    // need not be neighbours: S1 is in the first and fourth records. Repeated names set the code,
    // repeated numbers do not.
    parts.records = {
        {"P1;S1;T;U;D\r", 0}, {"p1;S2;T;U;D\r", 1}, {"P1;S3;T;U;D\r", 1}, {"P4;S1;T;U;D\r", 1}, {"P5;s1;T;U;D\r", 0}};
    StatusLines lines;
    BuildReport report(lines.sink());
    BuildProgress progress;
    EXPECT_EQ(CheckDuplicateParts(parts, report, progress), kDuplicateNames);
    const std::vector<std::string> expected = {
        "Checking for Duplicates...",
        "-- Warning: Duplicate Part Number P1 in a.lib",
        "-- Warning: Duplicate Part Number P1 in b.lib",
        "-- Warning: Duplicate Part Number P1 in b.lib",
        "** Error: Duplicate Part Name S1 in a.lib",
        "** Error: Duplicate Part Name S1 in b.lib",
    };
    EXPECT_EQ(lines.lines, expected);
    parts.records.resize(3);
    lines.lines.clear();
    EXPECT_EQ(CheckDuplicateParts(parts, report, progress), 0); // warnings only
    EXPECT_EQ(CheckFieldCounts(parts, report), 0);
    parts.records.push_back({"NONE\r", 0});
    EXPECT_EQ(CheckFieldCounts(parts, report), kFieldCounts);
}

TEST(PartDatabaseFile, FixtureTreeGivesExactBytesAndLog)
{
    BuilderTree tree;
    WriteFixtureTree(tree);
    StatusLines lines;
    BuildReport report(lines.sink());
    BuildProgress progress;
    ASSERT_EQ(CreatePartDatabase(tree.folders(), report, progress, false), kBuildDone);

    // The records in file order. Sub-types count before part numbers, so Audio puts BC547 ahead of
    // 2N3904, and the resistor code 9991 (9,990) puts R999 ahead of R1K (10,000).
    const std::string r1 = "BC547;QBC547;BJTs NPN;Audio;audio NPN\x01\r";
    const std::string r2 = "2N3904;Q2N3904;BJTs NPN;General;small NPN\x01\r";
    const std::string r3 = "OP1;OP1;Op-Amps;Generic;op-amp\x02\r";
    const std::string r4 = "R999;RMOD999;Resistor;9991;9.99k\r";
    const std::string r5 = "R1K;RMOD1K;Resistor;1002;10k metal film\x01\r";
    // The first record follows the 11 header bytes. The first two take 39 and 43 bytes, so Op-Amps
    // starts at 93; its 32 bytes put Resistor at 125, and 33 and 41 more put the table at 199.
    const auto g1 = 11u, g2 = static_cast<std::uint32_t>(g1 + r1.size() + r2.size()),
               g3 = static_cast<std::uint32_t>(g2 + r3.size());
    const auto table = static_cast<std::uint32_t>(g3 + r4.size() + r5.size());
    // Group entries hold offsets in the file, sub-group entries offsets from their group: General
    // is stored as 39, the length of BC547's record, not as 50.
    const std::string expected =
        DbU32(table) + "MACVN1\r" + r1 + r2 + r3 + r4 + r5 +                  //
        DbName("BJTs NPN", 16) + DbU32(g1) + DbU16(2) + DbU16(2) + DbU32(0) + //
        DbName("Audio", 32) + DbU32(0) + DbName("General", 32) + DbU32(static_cast<std::uint32_t>(r1.size())) +
        DbName("Op-Amps", 16) + DbU32(g2) + DbU16(1) + DbU16(1) + DbU32(0) + DbName("Generic", 32) + DbU32(0) +
        DbName("Resistor", 16) + DbU32(g3) + DbU16(2) + DbU16(2) + DbU32(0) + //
        DbName("9991", 32) + DbU32(0) + DbName("1002", 32) + DbU32(static_cast<std::uint32_t>(r4.size()));
    const std::string bytes = tree.Read("dbase.@@@");
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(DbWalk(bytes).size(), 5u);
    EXPECT_EQ(tree.Read("Catalux.log"), "--- Database ---\r\n--- Database Complete ---\r\n");
    const std::vector<std::string> status = {"--- Database ---",  "Reading library files:",     "  ../PR/a.lib",
                                             "  ../PR/b.lib",     "Checking for Duplicates...", "Sorting the data...",
                                             "Building Index...", "--- Database Complete ---"};
    EXPECT_EQ(lines.lines, status);
    EXPECT_EQ(progress.Percent(), 100);

    // The same libraries give the same bytes every time.
    BuildProgress again;
    // A second run over the same tree replaces the database but adds its lines to the log. The
    // last argument is true here and false above, and the bytes must not depend on it.
    ASSERT_EQ(CreatePartDatabase(tree.folders(), report, again, true), kBuildDone);
    EXPECT_EQ(tree.Read("dbase.@@@"), expected);
    EXPECT_EQ(tree.Read("Catalux.log"), "--- Database ---\r\n--- Database Complete ---\r\n"
                                        "--- Database ---\r\n--- Database Complete ---\r\n");
}

TEST(PartDatabaseFile, ErrorCodesAndTheirLines)
{
    const std::string twice = "*****\r\n*SRC=P1;Q1;T;U;D\r\n*****\r\n";
    // Both records are listed in the log, as the field check goes on after the first bad one. P1
    // has three ";" where four are needed.
    const std::string fewFields = "*****\r\n*SRC=P1;Q1;T;U\r\n*****\r\n*SRC=NOSEMI\r\n*****\r\n";
    const std::string noSym = "*****\r\n*SRC=P;S;T;U;D\r\n.SUBCKT SUB1 1\r\n*****\r\n";
    const std::string noEquals = "*****\r\n*SRC\r\n.MODEL M D\r\n*****\r\n";
    const std::string errorLine = "** The input data has errors. See file Catalux.log";
    const struct {
        std::string a, b;
        int code;
        std::string log;
    } cases[] = {
        {twice, twice, kDuplicateNames,
         "--- Database ---\r\n-- Warning: Duplicate Part Number P1 in a.lib\r\n"
         "-- Warning: Duplicate Part Number P1 in b.lib\r\n** Error: Duplicate Part Name Q1 in a.lib\r\n"
         "** Error: Duplicate Part Name Q1 in b.lib\r\n" +
             errorLine + "\r\n"},
        {fewFields, "", kFieldCounts,
         "--- Database ---\r\n Too few ';' in P1 definition in a.lib\r\n"
         " Too few ';' in NOSEMI definition in a.lib\r\n" +
             errorLine + "\r\n"},
        {noSym, "", kMissingSymbol,
         "--- Database ---\r\n** Missing or bad *SYM in Subckt SUB1 in a.lib\r\n" + errorLine + "\r\n"},
        {"", noEquals, kBadPartLine,
         "--- Database ---\r\n** Missing or bad *SRC in Subckt  in b.lib\r\n" + errorLine + "\r\n"},
    };
    for (const auto& c : cases) {
        BuilderTree tree;
        WriteFixtureTree(tree, c.a, c.b);
        tree.Write("dbase.@@@", "OLD");
        StatusLines lines;
        BuildReport report(lines.sink());
        BuildProgress progress;
        EXPECT_EQ(CreatePartDatabase(tree.folders(), report, progress, false), c.code);
        EXPECT_EQ(tree.Read("Catalux.log"), c.log);
        EXPECT_EQ(tree.Read("dbase.@@@"), "OLD"); // a failed build leaves the old file
        ASSERT_FALSE(lines.lines.empty());
        EXPECT_EQ(lines.lines.back(), errorLine);
    }
}

TEST(PartDatabaseFile, StopBeforeOrDuringTheSortWritesNothing)
{
    // 37 and 80 have no common factor, so (i * 37) % 80 takes each value from 0 to 79 once: P0,
    // P37, P74, P31 and so on. That gives the sort real work. The names all differ too, since a
    // duplicate name would fail the build first.
    std::string many = "*****\r\n";
    for (int i = 0; i < 80; ++i)
        many += "*SRC=P" + std::to_string((i * 37) % 80) + ";S" + std::to_string(i) + ";T;U;D\r\n*****\r\n";
    // 0 asks for the stop at the first report of progress; 52 is meant to fall within the sort, so
    // a change in the stage weights can move it elsewhere.
    for (const int stopAt : {0, 52}) {
        BuilderTree tree;
        WriteFixtureTree(tree, many, "");
        tree.Write("dbase.@@@", "OLD");
        StatusLines lines;
        BuildReport report(lines.sink());
        // The callback has to reach the object it is being passed to, which does not exist yet at
        // that point. The pointer stays null until construction is over, and the callback checks
        // it.
        BuildProgress* self = nullptr;
        BuildProgress progress(
            [&](int percent) {
                if (percent >= stopAt && self)
                    self->RequestStop();
            },
            {});
        self = &progress;
        EXPECT_EQ(CreatePartDatabase(tree.folders(), report, progress, false), kBuildStopped) << stopAt;
        EXPECT_EQ(tree.Read("dbase.@@@"), "OLD") << stopAt;
        EXPECT_EQ(lines.lines.back(), "--- Database Interrupted ---");
        EXPECT_EQ(tree.Read("Catalux.log"), "--- Database ---\r\n--- Database Interrupted ---\r\n");
    }
}

TEST(PartDatabaseFile, LongRecordsAndEveryRecordIsReachable)
{
    std::string lib = "*****\r\n";
    // 20 characters of fields and 280 of description make 300, so the line is cut to 255 and takes
    // 257 bytes in the file.
    lib += "*SRC=LONG;LONG;Alpha;One;" + std::string(280, 'd') + "\r\n*****\r\n";
    for (int i = 0; i < 40; ++i)
        lib += "*SRC=N" + std::to_string(i) + ";M" + std::to_string(i) + ";" + (i % 3 ? "Alpha" : "beta") + ";" +
               (i % 2 ? "One" : "two") + ";d\r\n*****\r\n";
    PartRecords parts = DbRead(lib);
    BuildProgress progress;
    ASSERT_TRUE(SortPartRecords(parts, progress));
    std::string bytes, problem;
    ASSERT_TRUE(WritePartDatabase(parts, bytes, problem)) << problem;
    const std::vector<std::string> walked = DbWalk(bytes);
    ASSERT_EQ(walked.size(), 41u);
    EXPECT_NE(std::find_if(walked.begin(), walked.end(),
                           [](const std::string& r) { return r.find("LONG") != std::string::npos && r.size() > 256; }),
              walked.end());
    // Sorted and reversed input give the same file.
    PartRecords reversed = DbRead(lib);
    // No two part numbers are equal, so the comparison leaves no ties and the input order cannot
    // show in the result.
    std::reverse(reversed.records.begin(), reversed.records.end());
    ASSERT_TRUE(SortPartRecords(reversed, progress));
    std::string again;
    ASSERT_TRUE(WritePartDatabase(reversed, again, problem));
    EXPECT_EQ(again, bytes);
}

TEST(PartDatabaseFile, EmptyDataFolderMeansTheProgramFolder)
{
    BuilderTree tree;
    // The list is in dv, the program folder, and not in the root, which the fixture otherwise
    // gives as the data folder. Its relative folder still leads to pr.
    tree.Write("dv/lib.@@@", "..\\PR\r\n");
    tree.Write("pr/a.lib", kLibraryA);
    BuildFolders folders = tree.folders();
    folders.data.clear();
    StatusLines lines;
    BuildReport report(lines.sink());
    BuildProgress progress;
    ASSERT_EQ(CreatePartDatabase(folders, report, progress, false), kBuildDone);
    EXPECT_TRUE(tree.Exists("dv/dbase.@@@"));
    EXPECT_TRUE(tree.Exists("dv/Catalux.log"));
    EXPECT_FALSE(tree.Exists("dbase.@@@"));
}

TEST(PartDatabaseFile, MissingListAndDamagedLibraries)
{
    BuilderTree tree;
    StatusLines lines;
    BuildReport report(lines.sink());
    BuildProgress progress;
    EXPECT_EQ(CreatePartDatabase(tree.folders(), report, progress, false), kErrorOpening);
    EXPECT_EQ(lines.lines.back(), "** Error opening file lib.@@@");

    // Damaged library texts end in a known code, never a crash.
    std::uint32_t state = 4711;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    const std::string base = std::string(kLibraryA) + kLibraryB;
    for (int round = 0; round < 400; ++round) {
        std::string text = base;
        // Overwrites up to 12 bytes, as positions may repeat; then 0 to 39 are cut from the end.
        // The new byte is taken from bit 9 upwards because the low bits of such a generator repeat
        // after a few steps.
        for (int k = 0; k < 12; ++k)
            text[next() % text.size()] = static_cast<char>(next() >> 9);
        text.resize(text.size() - next() % 40);
        int code = 0;
        PartRecords parts = DbRead(text, nullptr, &code);
        // An error ends the reading but not the round: the records handed back still have to sort
        // and write. The field count check is not run here, so the sort and the writer must also
        // cope with records that lack fields.
        ASSERT_TRUE(code == 0 || code == kMissingSymbol || code == kBadPartLine) << code;
        ASSERT_TRUE(SortPartRecords(parts, progress));
        std::string bytes, problem;
        ASSERT_TRUE(WritePartDatabase(parts, bytes, problem));
        EXPECT_EQ(DbWalk(bytes).size(), parts.records.size());
    }
}

TEST(BuildProgressMeter, WeightedStagesAndStop)
{
    std::vector<int> shown;
    int served = 0;
    BuildProgress progress([&](int percent) { shown.push_back(percent); }, [&] { ++served; });
    // SetStage takes the stage's number, its first and last position and its share of the whole.
    // Halfway through 0 to 10 with a share of 0.3 gives 15 percent. The result false means that no
    // stop was asked for.
    EXPECT_FALSE(progress.SetStage(1, 0, 10, 0.3));
    EXPECT_FALSE(progress.SetPosition(1, 5));
    EXPECT_EQ(progress.Percent(), 15);
    progress.SetPosition(1, 99); // clamped into the stage
    EXPECT_EQ(progress.Percent(), 30);
    progress.SetStage(2, 4, 4, 0.5); // no range: counts nothing
    EXPECT_EQ(progress.Percent(), 30);
    progress.SetStage(3, 0, 3, 0.7);
    progress.SetPosition(3, 1);
    EXPECT_EQ(progress.Percent(), 53); // 30 + 70 / 3, rounded
    progress.RequestStop();
    // A stop shows in the return value, but the position still moves: 30 + 70 * 2 / 3 is 76.7,
    // shown as 77.
    EXPECT_TRUE(progress.SetPosition(3, 2));
    EXPECT_EQ(served, 7); // one event served per report
    EXPECT_EQ(shown.back(), 77);
    progress.Reset();
    EXPECT_EQ(progress.Percent(), 0);
    EXPECT_EQ(shown.back(), 0);
    // Reset sets the meter back but keeps the stop request, so reusing a stopped meter does not
    // clear the stop.
    EXPECT_TRUE(progress.StopRequested());
}
