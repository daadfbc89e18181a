// The MOSFET: its level tables, the level key of a level text, the model
// level taken from models and .MODEL texts, type defaults of levels 10 and
// 14, default tolerances, level changes and the stored level.
#include "browser/parts/mosfet.h"
#include "browser/parts/mosfet_tables.h"

#include "platform/paths.h"
#include "symbols/versioned_archive.h"
#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace browser;

namespace {

// One expected row of a level table, where row is the zero-based index into that table. The texts
// are compared character by character, so case and blanks count: level 8 must hold " -0.11" at row
// 88 with its leading blank.
struct RowSample {
    int row;
    const char* name;
    std::int32_t type;
    std::int32_t mode;
    const char* defaultText;
};

// The document takes ownership of the new part, so the returned reference is good only while doc
// lives. The cast holds because the part just added is a MosFet.
MosFet& NewMosfet(BasicPartDocument& doc)
{
    auto& m = static_cast<MosFet&>(doc.Add(std::make_unique<MosFet>()));
    m.SetRefDesText("1", 1);
    return m;
}

} // namespace

// Model records store row numbers, not names, so a row inserted or removed in a level table moves
// each later parameter. Row count and sampled indexes together catch such a shift.
TEST(MosfetTables, CountsAndSampleRows)
{
    using namespace ptype;
    using namespace pmode;
    // The samples lean towards rows that are easy to get wrong. Some names occur twice in one
    // table, such as TEMP at rows 2 and 40 of level 4 and "at" at rows 24 and 185 of level 14,
    // with different or equal defaults.
    const struct {
        int level;
        int rows;
        std::vector<RowSample> samples;
    } cases[] = {
        {1,
         33,
         {{0, "Type", Text, ModelKind, "NMOS"},
          {1, "Level", Number, ModelKind, "1"},
          {18, "MJ", Number, ModelParam, "0.5"},
          {28, "TOX", Number, ModelParam, "1E-7"},
          {32, "USER", Text, ModelParam, "-"}}},
        {2, 40, {{30, "TNOM", Number, ModelParam, "27"}, {33, "UCRIT", Number, ModelParam, "1E4"}}},
        {3, 41, {{17, "KAPPA", Number, ModelParam, "0.2"}, {30, "RSH", Number, ModelParam, "0"}}},
        {4,
         79,
         {{0, "Type", Number, ModelKind, "NMOS"},
          {2, "TEMP", Number, ModelParam, "27"},
          {34, "PB", Number, ModelParam, "0.1"},
          {40, "TEMP", Number, ModelParam, "-"},
          {41, "TOX", Number, ModelParam, "-"},
          {77, "XPART", Number, ModelParam, "-"}}},
        {5,
         137,
         {{38, "MU0", Number, ModelParam, "400"},
          {90, "TEMP", Number, ModelParam, "-"},
          {91, "TOX", Number, ModelParam, "0.03"},
          {134, "WDF", Number, ModelParam, "10"}}},
        {6,
         40,
         {{1, "Level", Number, ModelKind, "6"},
          {15, "KV", Number, ModelParam, "2"},
          {17, "LAMBDA0", Number, ModelParam, "0"},
          {39, "USER", Text, ModelParam, "-"}}},
        {7,
         88,
         {{2, "DC", Text, Separator, "PARAMERTERS"},
          {7, "tox", Number, ModelParam, "1.5e-008"},
          {61, "tnom", Number, ModelParam, "300"},
          {69, "ldd", Number, ModelParam, "2.63e-308"}}},
        {8,
         369,
         {{3, "VTHO", Number, ModelParam, "0.7"},
          {60, "AC AND CAP.", Text, Separator, "PARAMETERS"},
          {65, "CGBO", Number, ModelParam, "2*Dwe*Cox"},
          {88, "KT1", Number, ModelParam, " -0.11"},
          {112, "TOX", Number, ModelParam, "1.50E-8"},
          {359, "paramchk", YesNo, ModelParam, "no"},
          {360, "version", Number, ModelParam, "3.1"},
          {362, "cjswg", Number, ModelParam, "cjsw"}}},
        {9,
         58,
         {{18, "IBA", Number, ModelParam, "0"},
          {41, "RS", Number, ModelParam, "0"},
          {43, "RSH", Number, ModelParam, "510"}}},
        {10,
         227,
         {{2, "soiMod", Number, ModelKind, "0"},
          {29, "DC", Text, Separator, "PARAMETERS"},
          {132, "GATE-BODY TUNNELING", Text, Separator, "PARAMETERS"},
          {134, "toxqm", Number, ModelParam, "1x10-8"},
          {159, "csdmin", Number, ModelParam, ""},
          {226, "USER", Text, ModelParam, "-"}}},
        {14,
         633,
         {{19, "version", Number, ModelParam, "4.0.0"},
          {24, "at", Number, ModelParam, "3.3e4"},
          {133, "vth0", Number, ModelParam, "0.7"},
          {142, "AC & CAP.", Text, Separator, "PARAMERTERS"},
          {185, "at", Number, ModelParam, "3.3e4"},
          {631, "vddeot", Number, ModelParam, "1.5"}}},
        {kBinnedLevel8,
         6,
         {{1, "Level", Number, ModelKind, "8"},
          {4, "BinExe", Text, ModelKind, "-"},
          {5, "USER", Text, ModelParam, "-"}}},
    };
    for (const auto& c : cases) {
        const PartPropertyEntry* table = MosfetLevelTable(c.level);
        EXPECT_EQ(CountTableRows(table), c.rows) << c.level;
        EXPECT_STREQ(table[0].name, "Type");
        EXPECT_STREQ(table[1].name, "Level");
        // The end marker is not part of the count: level 1 has 33 rows, and its last one, USER, is
        // row 32.
        EXPECT_STREQ(table[c.rows - 1].name, "USER") << c.level;
        for (const RowSample& s : c.samples) {
            // The four checks below do not print where they are, so the trace supplies the level
            // and row of a failure.
            SCOPED_TRACE(std::to_string(c.level) + " row " + std::to_string(s.row));
            EXPECT_STREQ(table[s.row].name, s.name);
            EXPECT_EQ(table[s.row].type, s.type);
            EXPECT_EQ(table[s.row].mode, s.mode);
            EXPECT_STREQ(table[s.row].defaultText, s.defaultText);
        }
    }
    // The addresses are compared, not the contents: a key without a table of its own must yield
    // the very table of level 1. 10004, the key of "4b", is among them, while 10008 has its own
    // six rows.
    for (int key : {0, 11, 12, 13, 10004})
        EXPECT_EQ(MosfetLevelTable(key), MosfetLevelTable(1)) << key;
}

// The key is the leading number, and a "b" of either case adds 10000 for levels 4 and 8: "8b"
// gives 10008. For "10b" the letter is ignored and the key stays 10. Leading blanks are skipped,
// and text without a number gives 0.
TEST(Mosfet, ParseModelLevel)
{
    const struct {
        const char* text;
        int key;
    } cases[] = {{"8b", 10008}, {"8B", 10008}, {"8", 8},  {"10b", 10}, {"", 0},
                 {"4b", 10004}, {"x", 0},      {" 3", 3}, {"14", 14}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseModelLevel(c.text), c.key) << c.text;
    EXPECT_EQ(ParseModelLevel(nullptr), 0);
}

// The level and the type text are stored fields, so UpdateModelKind has to be called after
// modelIndex or symbolVariant changes. The test makes each change by hand and then calls it.
TEST(Mosfet, LevelFromModelAndType)
{
    BasicPartDocument doc;
    MosFet& m = NewMosfet(doc);
    EXPECT_EQ(m.modelLevel, 1);
    EXPECT_EQ(m.modelTypeText, "NMOS");
    EXPECT_EQ(CountTableRows(m.GetModelTable()), 33);

    // Keys and values run in parallel: key 1 is the Level row and its value "8b" becomes level
    // 10008.
    const int rec = doc.models.FindOrAddModel("B8");
    doc.models.at(rec)->keys = {1};
    doc.models.at(rec)->values = {"8b"};
    m.modelIndex = rec;
    m.UpdateModelKind();
    EXPECT_EQ(m.modelLevel, kBinnedLevel8);
    EXPECT_EQ(CountTableRows(m.GetModelTable()), 6);

    // Index -1 means that no shared model is attached. The level must then drop from 10008 to 1
    // instead of keeping what the last record said.
    m.modelIndex = -1;
    m.UpdateModelKind();
    EXPECT_EQ(m.modelLevel, 1) << "no shared model: level 1";

    m.symbolVariant = 2;
    m.UpdateModelKind();
    EXPECT_EQ(m.modelTypeText, "PMOS");
}

TEST(Mosfet, EachPartKeepsTheDefaultsOfItsChannelType)
{
    // The defaults of levels 10 and 14 follow the part's channel type; a
    // part of the other type fetching its table does not change them.
    BasicPartDocument doc;
    MosFet& n = NewMosfet(doc);
    MosFet& p = NewMosfet(doc);
    p.symbolVariant = 2;
    n.modelLevel = p.modelLevel = 14;
    // This pointer is kept across the fetch for the other part below. A single table patched on
    // each fetch would pass the first two checks and fail the repeated one.
    const PartPropertyEntry* t = p.GetModelTable();
    EXPECT_STREQ(t[133].defaultText, "-0.7");
    EXPECT_STREQ(t[631].defaultText, "-1.5");
    const PartPropertyEntry* tn = n.GetModelTable();
    EXPECT_STREQ(tn[133].defaultText, "0.7");
    EXPECT_STREQ(t[133].defaultText, "-0.7") << "the other type's fetch leaves this table alone";
    n.modelLevel = p.modelLevel = 10;
    const PartPropertyEntry* soi = n.GetModelTable();
    EXPECT_STREQ(soi[198].defaultText, "0.054");
    EXPECT_STREQ(p.GetModelTable()[46].defaultText, "250");
    // Read after the p-channel part has fetched its own level 10 table, so 670 shows that the
    // earlier pointer was not overwritten with 250.
    EXPECT_STREQ(soi[46].defaultText, "670");
}

// The rows belong to each level's own table, so one number can mean different parameters: row 41
// is TOX at level 4 but RS at level 9.
TEST(Mosfet, DefaultTolerancesByLevel)
{
    const struct {
        int level;
        std::vector<std::pair<int, const char*>> tolerances;
    } cases[] = {{7, {{7, "20%"}}},
                 {4, {{41, "20%"}}},
                 {8, {{112, "20%"}}},
                 {9, {{18, "30%"}, {41, "20%"}}},
                 {1, {{18, "30%"}}}};
    for (const auto& c : cases) {
        // A new document and part for each level keep the tolerances of the level before out of
        // the result.
        BasicPartDocument doc;
        MosFet& m = NewMosfet(doc);
        m.modelLevel = c.level;
        m.OnModelLevelChanged();
        for (const auto& [row, tol] : c.tolerances)
            EXPECT_EQ(m.GetModelTolerance(row, 1), tol) << c.level << " row " << row;
        if (c.level == 1) {
            EXPECT_EQ(m.GetModelTolerance(41, 1), "unknown") << "no tolerance past the table's end";
        }
    }
}

// Rows are numbered per level, so LEVEL must be found before any other parameter is stored,
// wherever it stands in the text. Otherwise the keys would be rows of the wrong table.
TEST(Mosfet, ModelTextTakesItsLevelFirst)
{
    BasicPartDocument doc;
    MosFet& m = NewMosfet(doc);
    const int rec = doc.models.FindOrAddModel("N3");
    Model& model = *doc.models.at(rec);
    // KAPPA comes before LEVEL and still finds its level-3 row.
    m.ParseModelText("NMOS KAPPA=0.5 LEVEL=3 VTO=0.7 TOX=2e-8", m.GetModelTable(), model, nullptr);
    EXPECT_EQ(m.modelLevel, 3);
    // The model line is built from the record at modelIndex under the part's model name, so both
    // are set before the text is asked for.
    m.modelIndex = rec;
    m.SetModelName("N3");
    // The output does not keep the order of the input: Level moves to the front, and VTO, which
    // came before TOX, now follows it.
    EXPECT_EQ(m.GetModelText(), ".MODEL N3 NMOS Level=3 KAPPA=0.5 TOX=2e-8 VTO=0.7\r\n");

    // A level-14 AT goes to the first "at" row.
    MosFet& b = NewMosfet(doc);
    Model b4;
    b.ParseModelText("NMOS LEVEL=14 AT=1e4", nullptr, b4, nullptr);
    // Key 0 is the Type row, filled from NMOS, and key 1 is Level. AT matches "at" without regard
    // to case and lands on row 24, not on the second "at" at row 185.
    EXPECT_EQ(b4.keys, (std::vector<std::uint32_t>{0, 1, 24}));

    // The binned form is stored and written, never run.
    MosFet& binned = NewMosfet(doc);
    const int br = doc.models.FindOrAddModel("NB");
    binned.ParseModelText("NMOS LEVEL=8b BinLib=a.lib ParamFile=p.txt BinExe=bin.exe", nullptr, *doc.models.at(br),
                          nullptr);
    binned.modelIndex = br;
    binned.SetModelName("NB");
    EXPECT_EQ(binned.modelLevel, kBinnedLevel8);
    // The level is written back as "8b", not as its key 10008. With BinExe the line would be 67
    // characters long, so it breaks before that word, at 52.
    EXPECT_EQ(binned.GetModelText(), ".MODEL NB NMOS Level=8b BinLib=a.lib ParamFile=p.txt\r\n+ BinExe=bin.exe\r\n");
}

// A level change has to move values by name. Row 30 is TNOM at level 2 but RSH at level 3, so a
// record left with its old keys would show the temperature 30 as RSH.
TEST(Mosfet, LevelChangeKeepsValuesWithTheirNames)
{
    BasicPartDocument doc;
    MosFet& m = NewMosfet(doc);
    const int rec = doc.models.FindOrAddModel("_M1_mod");
    Model& model = *doc.models.at(rec);
    m.ParseModelText("NMOS LEVEL=2 TNOM=30 UCRIT=2e4 VTO=0.8", nullptr, model, nullptr);
    m.modelIndex = rec;
    // The part is attached by writing modelIndex directly, so its use of the record is counted by
    // hand as well.
    ++model.useCount;
    m.SetModelName("_M1_mod");
    m.SetModelTolerance(37, kNone, "10%"); // VTO at level 2
    EXPECT_EQ(m.GetModelParamText(30), "30");

    // The model page changes the level to 3.
    m.ChangeModel(1, "3");
    EXPECT_EQ(m.modelLevel, 3);
    const PartPropertyEntry* t = m.GetModelTable();
    // Looks the row up by name in the new table. "no row" tells a name the table lacks from
    // "unknown", which means the row exists but has no value.
    auto valueOf = [&](const char* name) {
        for (int k = 0; !IsEndRow(t[k]); ++k)
            if (std::strcmp(t[k].name, name) == 0)
                return m.GetModelParamValue(k);
        return std::string("no row");
    };
    EXPECT_EQ(valueOf("TNOM"), "30");
    EXPECT_EQ(valueOf("VTO"), "0.8");
    EXPECT_EQ(valueOf("RSH"), "unknown") << "nothing is shown under another name";
    EXPECT_EQ(valueOf("USER"), "UCRIT=2e4") << "a parameter level 3 lacks is kept as text";
    EXPECT_EQ(m.GetModelTolerance(37, 1), "10%") << "VTO is row 37 at level 3 too";
    // The text kept in USER is written bare at the end, as UCRIT=2e4, without the row's own name
    // before it.
    EXPECT_EQ(m.GetModelText(), ".MODEL _M1_mod NMOS Level=3 TNOM=30 VTO=0.8 UCRIT=2e4\r\n");
}

// The level is the last field of a stored part, four bytes with the lowest first: 10008 is 0x2718,
// so the stream ends in 0x18, 0x27, 0, 0.
TEST(Mosfet, StoredLevel)
{
    BasicPartDocument doc;
    MosFet& m = NewMosfet(doc);
    m.modelLevel = kBinnedLevel8;
    std::vector<std::uint8_t> bytes = partstest::StorePart(m);
    // This must stop the test when it fails: with fewer than four bytes, n - 4 would wrap round to
    // a huge index.
    ASSERT_GE(bytes.size(), 4u);
    const std::size_t n = bytes.size();
    EXPECT_EQ(bytes[n - 4] | bytes[n - 3] << 8 | bytes[n - 2] << 16 | bytes[n - 1] << 24, kBinnedLevel8);
    auto loaded = partstest::LoadPart(bytes);
    EXPECT_EQ(dynamic_cast<MosFet&>(*loaded).modelLevel, kBinnedLevel8);
    // A stream cut inside the level is an archive error, not a crash.
    bytes.resize(n - 2);
    EXPECT_THROW(partstest::LoadPart(bytes), platform::ArchiveError);
}
