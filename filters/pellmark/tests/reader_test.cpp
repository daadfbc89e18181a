/*
 * Drives CPellmarkReader as a client does: a listing is loaded, then its plots, their vectors,
 * modifiers and lengths are asked for by analysis keyword. The listings are data files or small
 * scratch files written by the tests. Lists come back as one string with an entry per line, and
 * the calls that fill one must replace what the caller's string held, which is why those strings
 * start as "stale". The category selection is state kept in the reader between calls, so the order
 * of SetFilters and Plots matters.
 */
#include "filters/pellmark/listing_lines.h"
#include "filters/pellmark/pellmark_reader.h"

#include "listing_fixture.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using filters::CPellmarkReader;
using listingtest::dataPath;
using listingtest::entries;
using listingtest::scratchFile;
using Strings = std::vector<std::string>;

// Added to the end of a name to mark the plot's scale, which the expected lists hold as their last
// entry.
const std::string kScale = "\x04";
// Added to the end of a name whose column holds complex values; real columns and the scale go
// without it.
const std::string kComplex = "\x01";

TEST(PellmarkLoad, ResultCodes)
{
    // Collects the messages the loads show. The list is cleared between the cases below, so that a
    // count of one belongs to the latest load alone.
    platform::ScopedRecordingMessages messages;
    CPellmarkReader reader;
    EXPECT_EQ(reader.Load(dataPath("classic.out")), CPellmarkReader::Ok);
    EXPECT_EQ(reader.GetSource(), dataPath("classic.out"));
    EXPECT_EQ(reader.Load(dataPath("missing.out")), CPellmarkReader::OpenFailed);
    // A missing file is reported by its code alone, while the folder and the device below give the
    // same code and a message too.
    EXPECT_TRUE(messages.shown.empty());
    // A folder or a device (which could be read without end) is no listing.
    for (const std::string& notAFile : {dataPath(""), std::string("/dev/zero")}) {
        messages.shown.clear();
        EXPECT_EQ(reader.Load(notAFile), CPellmarkReader::OpenFailed);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "File " + notAFile + " is not a regular file.");
    }

    // A line without end is read no further than its bound.
    messages.shown.clear();
    // One character over the bound, and on the second line, so the bound is seen to hold for lines
    // after the title as well.
    const std::string endless =
        scratchFile("endless.out", "title\n" + std::string(filters::ListingLines::kMaxLineLength + 1, 'x') + "\n");
    EXPECT_EQ(reader.Load(endless), CPellmarkReader::InvalidFormat);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "File " + endless + " has a line longer than 16 MB: it is not read.");
    // The file is over 16 MB, so it is not left in the scratch folder.
    std::filesystem::remove(endless);

    messages.shown.clear();
    const std::string empty = scratchFile("empty.out", "");
    EXPECT_EQ(reader.Load(empty), CPellmarkReader::InvalidFormat);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "File " + empty + " is empty.");
    EXPECT_EQ(messages.shown[0].caption, "Plotvane");
    EXPECT_EQ(messages.shown[0].style, platform::mb::IconWarning);

    // No name and nobody to ask: cancelled, and nothing is loaded.
    EXPECT_EQ(reader.Load(""), CPellmarkReader::Cancelled);
    // The first load of this test succeeded, yet nothing of it may be served after the later ones
    // failed: Plots answers NoData and empties the list.
    std::string list = "stale";
    EXPECT_EQ(reader.Plots(list), CPellmarkReader::NoData);
    EXPECT_EQ(list, "");
}

TEST(PellmarkLoad, EmptyNameAsksTheFileDialog)
{
    CPellmarkReader reader;
    reader.SetBasePath("/work/projects");
    std::vector<filters::ListingFileDialog> asked;
    // The chooser captures this string by reference, so changing it later changes what the next
    // dialog answers.
    std::string answer = dataPath("classic.out");
    reader.setFileChooser([&](const filters::ListingFileDialog& dialog) {
        asked.push_back(dialog);
        return answer;
    });
    EXPECT_EQ(reader.Load(""), CPellmarkReader::Ok);
    // The source is the path the chooser gave, not the empty name passed to Load.
    EXPECT_EQ(reader.GetSource(), answer);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Select Source File");
    EXPECT_EQ(asked[0].filterName, "Output Files");
    EXPECT_EQ(asked[0].filterPattern, "*.OUT");
    EXPECT_EQ(asked[0].recentSection, "OutFilePaths");
    EXPECT_EQ(asked[0].initialFolder, "/work/projects");
    EXPECT_EQ(asked[0].maxRecentFolders, 25);

    answer.clear(); // the user cancels
    // An empty answer means cancelled. The count of two shows that the chooser was asked again and
    // the earlier choice was not reused.
    EXPECT_EQ(reader.Load(""), CPellmarkReader::Cancelled);
    EXPECT_EQ(asked.size(), 2u);
}

TEST(PellmarkPlots, AnalysisKeywordsOfThePrintLines)
{
    struct Case {
        const char* deck;
        long code;
        const char* plots;
    };
    // Keywords are listed once each, in the order they first appear, and a "*.PRINT" counts like a
    // ".PRINT". DISTO stands for three plots: two DISTO lines and a NOISE line give four entries,
    // not seven. With no plot found the code is 8 and the list is empty.
    const Case cases[] = {
        {"t\n.PRINT TRAN V(1) V(2)\n*.PRINT AC VDB(3)\n.END\n", 0, "TRAN\nAC"},
        {"t\n  .PRINT\tTRAN V(1)\n.PRINT TRAN V(2)\n.PRINT DC V(1)\n.END\n", 0, "TRAN\nDC"},
        {"t\n.PRINT DISTO V(2)\n.PRINT DISTO V(3)\n.PRINT NOISE ONOISE\n.END\n", 0, "DISTO1\nDISTO2\nDISTO3\nNOISE"},
        // A keyword with nothing after it, another statement, a lower-case
        // statement and a ".PRINT" after the deck are no plots.
        {"t\n.PRINT TRAN\n.PRINTER AC V(1)\n.print dc v(1)\n.END\n.PRINT AC V(1)\n", 8, ""},
        {"t\nV1 1 0 1\n.END\n", 8, ""},
        // Without ".END" the whole file is the deck.
        {"t\n.PRINT TRAN V(1)\n", 0, "TRAN"},
    };
    for (const Case& c : cases) {
        CPellmarkReader reader;
        listingtest::loadOrFail(reader, scratchFile("plots.out", c.deck));
        std::string plots = "stale";
        EXPECT_EQ(reader.Plots(plots), c.code) << c.deck;
        EXPECT_EQ(plots, c.plots) << c.deck;
    }
}

// One call of Vectors and its expected answer; the order of the vectors counts, as the lists are
// compared entry by entry.
struct VectorsCase {
    const char* file;
    const char* plot;
    const char* filters; // nullptr: the initial selection (all)
    long code;
    Strings vectors;
};

void checkVectors(const VectorsCase& c)
{
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, dataPath(c.file));
    // An empty string is a selection of its own, of no category, so only nullptr leaves the
    // reader's initial one. Plots is not called here, since it would select every category again.
    if (c.filters != nullptr)
        reader.SetFilters(c.filters);
    std::string list = "stale";
    EXPECT_EQ(reader.Vectors(c.plot, list), c.code) << c.file << " " << c.plot;
    EXPECT_EQ(entries(list), c.vectors) << c.file << " " << c.plot << " " << (c.filters ? c.filters : "");
}

TEST(PellmarkVectors, ClassicDialect)
{
    // The scale is added whatever the filter, but only when some vector is left; otherwise the
    // list is empty and the code is 8. A subcircuit's vector needs both its categories: X1:V(3) is
    // missing under "Voltages" and appears once "Subcircuits" is selected too.
    const VectorsCase cases[] = {
        // @M1[ID] as ID(M1); names spread over two tables of one title; the
        // printed scale listed once, as the scale.
        {"classic.out",
         "TRAN",
         nullptr,
         0,
         {"V(1)", "V(2)", "ID(M1)", "I(VIN)", "X1:V(3)", "P(R1)", "OUT", "TIME" + kScale}},
        {"classic.out", "TRAN", "Voltages", 0, {"V(1)", "V(2)", "TIME" + kScale}},
        {"classic.out", "TRAN", "Voltages\nSubcircuits", 0, {"V(1)", "V(2)", "X1:V(3)", "TIME" + kScale}},
        // OUT is an alias of a current.
        {"classic.out", "TRAN", "Currents", 0, {"I(VIN)", "OUT", "TIME" + kScale}},
        {"classic.out", "TRAN", "Powers", 0, {"P(R1)", "TIME" + kScale}},
        {"classic.out", "TRAN", "Other", 0, {"ID(M1)", "TIME" + kScale}},
        {"classic.out", "TRAN", "", 8, {}},
        // Complex columns; a printed name no table holds is left out.
        {"classic.out", "AC", nullptr, 0, {"V(2)" + kComplex, "VDB(2)", "VP(2)", "FREQ" + kScale}},
        // Each distortion product under its own title.
        {"classic.out", "DISTO2", nullptr, 0, {"V(2)" + kComplex, "FREQ" + kScale}},
        {"classic.out", "DISTO3", nullptr, 0, {"V(2)" + kComplex, "FREQ" + kScale}},
        // Noise is searched under "AC ANALYSIS": its names stand in a later
        // table with that title.
        {"classic.out", "NOISE", nullptr, 0, {"ONOISE", "INOISE", "FREQ" + kScale}},
        // A keyword without a section title, and one nobody printed.
        {"classic.out", "OP", nullptr, 8, {}},
        {"classic.out", "DC", nullptr, 8, {}},
    };
    for (const VectorsCase& c : cases)
        checkVectors(c);
}

TEST(PellmarkVectors, EngineAndControlBlockDialects)
{
    // The expected order is that of the listing, and the transient plot has V(2) before V(1). The
    // loop below adds V(3) to V(11) to both lists.
    Strings tran = {"V(2)", "V(1)"};
    Strings ac = {"V(1)" + kComplex, "V(2)" + kComplex};
    for (int n = 3; n <= 11; ++n) {
        tran.push_back("V(" + std::to_string(n) + ")");
        ac.push_back("V(" + std::to_string(n) + ")" + kComplex);
    }
    tran.insert(tran.end(), {"i(vdd)", "i(vin)", "time" + kScale});
    // Every AC column is complex here, the currents included, but the frequency scale is not
    // marked so.
    ac.insert(ac.end(), {"i(vdd)" + kComplex, "i(vin)" + kComplex, "frequency" + kScale});
    // Under "Voltages" the noise plot has no vector left, as onoise and inoise are in category
    // Other, and so its scale is not listed either.
    const VectorsCase cases[] = {
        {"engine_sample.out", "TRAN", nullptr, 0, tran},
        {"engine_sample.out", "AC", nullptr, 0, ac},
        {"engine_sample.out", "NOISE", nullptr, 0, {"onoise", "inoise", "frequency" + kScale}},
        {"engine_sample.out", "NOISE", "Voltages", 8, {}},
        // The engine echoes its print lines as it heads its columns: a
        // column printed twice in two cases is listed once.
        {"engine_kinds.out", "DC", nullptr, 0, {"V(1)", "V(2)", "I(VIN)", "v-sweep" + kScale}},
        // Aliases of a control block (in any case) have their targets'
        // categories; one outside it is a name like any other.
        {"control_alias.out", "DC", nullptr, 0, {"OUT", "HALF", "LOOSE", "X2:I(R1)", "v-sweep" + kScale}},
        {"control_alias.out", "DC", "Voltages", 0, {"HALF", "v-sweep" + kScale}},
        {"control_alias.out", "DC", "Currents", 0, {"OUT", "v-sweep" + kScale}},
        {"control_alias.out", "DC", "Currents\nSubcircuits", 0, {"OUT", "X2:I(R1)", "v-sweep" + kScale}},
        {"control_alias.out", "DC", "Other", 0, {"LOOSE", "v-sweep" + kScale}},
    };
    for (const VectorsCase& c : cases)
        checkVectors(c);
}

TEST(PellmarkFilters, CategoriesAndTheirSelection)
{
    CPellmarkReader reader;
    EXPECT_EQ(reader.UsableFilters(), "Voltages\nCurrents\nPowers\nSubcircuits\nOther");
    // One letter for each name of UsableFilters, in the same order: "TTFFT" recommends Voltages,
    // Currents and Other, leaving out Powers and Subcircuits.
    EXPECT_EQ(reader.RecommendedFilters(), "TTFFT");
    EXPECT_EQ(entries(reader.UsableFilters()).size(), reader.RecommendedFilters().size());
    // All five category bits are set from the start, before any file is loaded.
    EXPECT_EQ(reader.categoryMask(), 0x1Fu);

    struct Case {
        const char* list;
        std::uint32_t mask;
    };
    // Other is 0x10, Voltages and Currents together are 0x03, and Powers and Subcircuits together
    // are 0x0C, so the first case gives 0x13. Blanks before a name and empty lines are passed
    // over, but a blank or CR after a name makes it unknown, and an unknown name adds no bit.
    const Case cases[] = {
        {"Voltages\nCurrents\nOther", 0x13},
        {"  Powers\n\tSubcircuits\n\nOther", 0x1C},
        {"voltages\nCurrents ", 0x00}, // exact names only
        {"Currents\r\nOther", 0x10},   // a CR stays in its line
        {"", 0x00},
    };
    for (const Case& c : cases) {
        // Each call replaces the selection instead of adding to it; the same reader serves all the
        // cases, so bits left over from one would show in the next.
        reader.SetFilters(c.list);
        EXPECT_EQ(reader.categoryMask(), c.mask) << c.list;
    }
    // Listing the plots selects everything again.
    listingtest::loadOrFail(reader, dataPath("classic.out"));
    std::string plots;
    reader.Plots(plots);
    // The last case left the mask at 0. A client must therefore call SetFilters after Plots, or
    // its selection is lost.
    EXPECT_EQ(reader.categoryMask(), 0x1Fu);
}

TEST(PellmarkModifiers, OnlyForComplexPlots)
{
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, dataPath("classic.out"));
    struct Case {
        const char* plot;
        const char* modifiers;
    };
    // AC offers the modifiers although its VDB(2) and VP(2) columns are real. NOISE, which is
    // searched under the same section title, offers none, and neither does OP, which has no
    // section.
    const Case cases[] = {
        {"AC", "Mag*\nReal*\nImag*\nPhase*\ndB*"},
        {"DISTO1", "Mag*\nReal*\nImag*\nPhase*\ndB*"},
        {"TRAN", ""},
        {"NOISE", ""},
        {"OP", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reader.UsableModifiers(c.plot), c.modifiers) << c.plot;
}

TEST(PellmarkVectorLength, RowsOfThePlotsTable)
{
    struct Case {
        const char* file;
        const char* plot;
        long length;
    };
    // Each distortion product is counted by its own table: DISTO1 has one row and DISTO2 two. A
    // plot without a table has length 0.
    const Case cases[] = {
        {"classic.out", "TRAN", 3},        {"classic.out", "AC", 2},       {"classic.out", "DISTO1", 1},
        {"classic.out", "DISTO2", 2},      {"classic.out", "NOISE", 3},    {"classic.out", "OP", 0},
        {"engine_sample.out", "TRAN", 63}, {"engine_sample.out", "AC", 4}, {"engine_sample.out", "NOISE", 3},
        {"engine_sample.out", "DC", 0},
    };
    for (const Case& c : cases) {
        CPellmarkReader reader;
        listingtest::loadOrFail(reader, dataPath(c.file));
        EXPECT_EQ(reader.GetVectorLength(c.plot), c.length) << c.file << " " << c.plot;
    }
    // A reader that has loaded nothing also answers 0, so the length alone does not tell an absent
    // plot from an absent file.
    CPellmarkReader unloaded;
    EXPECT_EQ(unloaded.GetVectorLength("TRAN"), 0);
}

TEST(PellmarkReload, AChangedFileIsReadAgain)
{
    const std::string path = scratchFile("changing.out", "t\n.PRINT TRAN V(1)\n.END\n**** TRANSIENT ANALYSIS\n"
                                                         "time V(1)\n0 1\n1 2\n");
    CPellmarkReader reader;
    listingtest::loadOrFail(reader, path);
    EXPECT_EQ(reader.GetVectorLength("TRAN"), 2);
    // The new text has a column and a row more, so the file differs in size too and not only in
    // its time of writing.
    scratchFile("changing.out", "t\n.PRINT TRAN V(1) V(2)\n.END\n**** TRANSIENT ANALYSIS\n"
                                "time V(1) V(2)\n0 1 5\n1 2 6\n2 3 7\n");
    std::string list;
    // Load is not called again: the reader has to notice the change by itself when it is next
    // asked.
    EXPECT_EQ(reader.Vectors("TRAN", list), CPellmarkReader::Ok);
    EXPECT_EQ(entries(list), (Strings{"V(1)", "V(2)", "time" + kScale}));
    EXPECT_EQ(reader.GetVectorLength("TRAN"), 3);
    std::filesystem::remove(path);
    // Once the file is gone, the vectors read from it before are no longer served, and the length
    // falls back to 0.
    EXPECT_EQ(reader.Vectors("TRAN", list), CPellmarkReader::NoData);
    EXPECT_EQ(reader.GetVectorLength("TRAN"), 0);
}

} // namespace
