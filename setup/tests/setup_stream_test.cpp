// Configurations and the set-up stream: selection, ids, the stream's bytes
// and its version gates.
#include "setup/sim_setup.h"

#include "platform/errors.h"

#include "stream_bytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace setup;
using setup_test::ByteBuilder;
using setup_test::Bytes;

namespace {

// Stores a set-up through an archive of the version word (-2: a plain
// archive).
Bytes store(CSimSetupDlg& s, int version)
{
    return setup_test::storeBytes([&](platform::Archive& ar) { s.Serialize(ar); }, version);
}

void load(CSimSetupDlg& s, const Bytes& bytes, int version)
{
    setup_test::loadBytes(
        bytes, [&](platform::Archive& ar) { s.Serialize(ar); }, version);
}

std::string names(const CSimSetupDlg& s)
{
    std::string out;
    for (const auto& c : s.Configurations())
        out += c->name + ":" + std::to_string(c->id) + " ";
    return out;
}

TEST(Configurations, SelectionNamesAndIds)
{
    CSimSetupDlg s;
    EXPECT_EQ(s.Active(), nullptr);
    EXPECT_EQ(s.DefaultConfigName(), "Setup1");
    ASSERT_TRUE(s.SelectConfiguration("Anything"));
    EXPECT_EQ(names(s), "Setup1:0 ");
    EXPECT_EQ(s.nextId, 1);
    EXPECT_EQ(s.Active()->name, "Setup1");
    EXPECT_EQ(s.Active()->owner, &s);
    s.SelectConfiguration("Anything");
    EXPECT_EQ(names(s), "Setup1:0 Setup2:1 ");
    EXPECT_EQ(s.Active()->name, "Setup2");
    s.SelectConfiguration("Setup1");
    EXPECT_EQ(s.Active()->id, 0);
    s.SelectConfiguration("setup1"); // case counts
    EXPECT_EQ(names(s), "Setup1:0 Setup2:1 Setup3:2 ");
    EXPECT_EQ(s.GeneratedNames(), (std::vector<std::string>{"Setup1", "Setup2", "Setup3"}));

    // Two configurations of one name: selection finds the first.
    s.Configurations()[2]->name = "Setup1";
    s.SelectConfiguration("Setup1");
    EXPECT_EQ(s.Active()->id, 0);
}

TEST(Configurations, CopyStatementsTakesOnlyWhatIsSet)
{
    CConfiguration from, to;
    from.description = "hot corner";
    from.userStatements = ".include x";
    from.ac.SetValues("1", "1k", 0, "10");
    from.temp.value = "85";
    to.dc.SetValues("V1", "0", "1", "0.1", "", "", "", "");
    to.name = "mine";
    ASSERT_TRUE(to.CopyStatements(&from));
    EXPECT_EQ(to.description, "hot corner");
    EXPECT_EQ(to.userStatements, "");
    EXPECT_EQ(to.name, "mine");
    EXPECT_EQ(to.ac.GetStatementText(), ".AC DEC 10 1 1k");
    EXPECT_EQ(to.dc.GetStatementText(), ".DC V1 0 1 0.1"); // empty in the source: kept
    EXPECT_EQ(to.temp.value, "85");
    EXPECT_FALSE(to.CopyStatements(nullptr));
}

// ---- Expected bytes, written from the stream's layout ----

struct ConfigFields {
    std::string name, description, user;
    std::int32_t id = 0;
    // AC statement
    bool acEnabled = false;
    std::int32_t acInterval = 0;
    std::string acPoints, acStart, acEnd;
    // Save Data
    std::int32_t saveNodes = 0, csdf = 0;
    // Simulation page of the More Options sheet
    std::int32_t chgtol = 0;
};

void statementRecords(ByteBuilder& b, const ConfigFields& f, int format, int schema)
{
    b.u32(1).u32(f.acEnabled).u32(f.acInterval).str(f.acPoints).str(f.acStart).str(f.acEnd); // AC
    b.u32(1).u32(0);
    for (int i = 0; i < 8; ++i)
        b.str(""); // DC
    if (format >= 10)
        b.u32(3).u32(0).u32(0).str("").str("").str("").str("").str(""); // transient with buffer
    else
        b.u32(2).u32(0).u32(0).str("").str("").str("").str("");
    b.str(f.user);
    if (schema < 2)
        return;
    b.u32(1).u32(0).u32(0).u32(0).u32(0);                                  // OP
    b.u32(1).u32(0).u32(0).str("").str("").str("").str("").str("").u32(0); // noise
    b.u32(1).u32(0).str("").str("");                                       // TF
    b.u32(1).u32(0).str("27");                                             // temperature
    b.u32(1).u32(0).u32(0).str("").str("").str("").str("").str("");        // sensitivity
    b.u32(1).u32(0).str("").str("");                                       // Fourier
    b.u32(1).u32(0).u32(0).str("").str("").str("").str("");                // distortion
    b.u32(1).u32(1).u32(f.saveNodes).u32(0).u32(0);                        // Save Data
    b.u32(format >= 10 ? 2 : 1).u32(0);                                    // options
    b.u32(0).str("1E-12").u32(0).str("0.001").u32(0).str("1E-6").u32(1);
    b.u32(0).str(".025").u32(0).str("100").u32(0).str("50").u32(0).str("10").u32(0).str("60");
    b.u32(0).u32(0).u32(0).str("1E-12").u32(0).str("1E12").u32(0).str("27").u32(0).str("2");
    if (format >= 10)
        b.u32(0).str("1E-6");
    if (format >= 13)
        b.u32(0).str("0").u32(0).str("7");
    if (format >= 15)
        b.u32(0).str("-2").u32(0).str("40");
}

void configBytes(ByteBuilder& b, const ConfigFields& f, int format, int schema = 3)
{
    b.str(f.name).str(f.description);
    statementRecords(b, f, format, schema);
    if (schema == 3)
        b.u32(static_cast<std::uint32_t>(f.id));
}

void blockA(ByteBuilder& b, const ConfigFields& f)
{
    b.u32(4).u32(0).u32(f.csdf);
}

void blockB(ByteBuilder& b, const ConfigFields& f, int format)
{
    for (int i = 0; i < 13; ++i)
        b.u32(i == 0 ? f.chgtol : 0);
    for (const char* v : {"1E-14", "10", "2", "", "", "1", "6", "1E-3", "1E-13", "0", "27"})
        b.str(v);
    if (format >= 12)
        b.u32(0);
    for (int i = 0; i < 7; ++i)
        b.u32(0);
    b.str("0").str("0").str("100u").str("100u");
    for (int i = 0; i < 7; ++i)
        b.u32(0);
    b.str("0.1").str("0.25").str("300").str("300");
    b.u32(0).u32(0).str("1");
    if (format >= 18)
        b.u32(0).u32(0).str("2");
    b.u32(0).u32(0).u32(0).str("5.0").str("2.5").str("0.0");
}

void configArrayHead(ByteBuilder& b, std::uint16_t count)
{
    b.u16(count).u16(0xFFFF).u16(3).u16(14);
    for (char c : std::string("CConfiguration"))
        b.u8(static_cast<std::uint8_t>(c));
}

// Two configurations: Setup1 with an AC sweep, Setup2 (active) with user
// statements, a Save Data flag, the CSDF flag and a More Options entry.
void fillTwo(CSimSetupDlg& s, ConfigFields& one, ConfigFields& two)
{
    s.SelectConfiguration("");
    s.Active()->ac.SetValues("1", "1Meg", 1, "20");
    s.Active()->description = "first";
    s.SelectConfiguration("");
    s.Active()->userStatements = "R9 1 0 1k";
    s.Active()->save.nodeVoltages = 1;
    s.Active()->save.SetCsdf(1);
    s.Active()->options.Sheet().Simulation().Checked(0) = 1;

    one.name = "Setup1";
    one.description = "first";
    one.id = 0;
    one.acEnabled = true;
    one.acInterval = 1;
    one.acPoints = "20";
    one.acStart = "1";
    one.acEnd = "1Meg";
    two.name = "Setup2";
    two.user = "R9 1 0 1k";
    two.id = 1;
    two.saveNodes = 1;
    two.csdf = 1;
    two.chgtol = 1;
}

Bytes expectedTwo(const ConfigFields& one, const ConfigFields& two, int format, bool blocks)
{
    ByteBuilder b;
    b.u32(4).str("Setup2");
    configArrayHead(b, 2);
    configBytes(b, one, format);
    b.u16(0x8001); // the class again, by reference
    configBytes(b, two, format);
    b.u16(2).str("Setup1").str("Setup2").u32(2);
    if (blocks) {
        blockA(b, one);
        blockB(b, one, format);
        blockA(b, two);
        blockB(b, two, format);
    }
    return b.bytes;
}

TEST(SetupStream, GoldenBytesOfTwoConfigurations)
{
    for (int format : {18, 15, 13, 12, 10, 9, 7, 6}) {
        CSimSetupDlg s;
        ConfigFields one, two;
        fillTwo(s, one, two);
        EXPECT_EQ(store(s, format), expectedTwo(one, two, format, format > 6)) << "version " << format;
    }
    // A plain archive (no version word) always has the extension blocks.
    CSimSetupDlg s;
    ConfigFields one, two;
    fillTwo(s, one, two);
    EXPECT_EQ(store(s, -2), expectedTwo(one, two, 8, true));
}

TEST(SetupStream, RoundTripsAtEveryVersionGate)
{
    for (int format : {-2, 6, 7, 9, 10, 11, 12, 13, 15, 17, 18}) {
        CSimSetupDlg s;
        ConfigFields one, two;
        fillTwo(s, one, two);
        s.Active()->tran.SetValues("1n", "1u", "", "", 0);
        s.Active()->tran.sweepBuffer = "7n";
        Bytes bytes = store(s, format);

        CSimSetupDlg back;
        load(back, bytes, format);
        EXPECT_EQ(names(back), "Setup1:0 Setup2:1 ") << format;
        ASSERT_NE(back.Active(), nullptr);
        EXPECT_EQ(back.Active()->name, "Setup2") << format;
        EXPECT_EQ(back.nextId, 2);
        EXPECT_EQ(back.Active()->owner, &back);
        EXPECT_EQ(back.Configurations()[0]->ac.GetStatementText(), ".AC OCT 20 1 1Meg");
        EXPECT_EQ(back.Active()->userStatements, "R9 1 0 1k");
        bool blocks = format == -2 || format > 6;
        EXPECT_EQ(back.Active()->save.csdf, blocks ? 1 : 0) << format;
        EXPECT_EQ(back.Active()->options.Sheet().Simulation().Checked(0), blocks ? 1 : 0) << format;
        bool buffer = format >= 10; // a plain archive is read as of version 8
        EXPECT_EQ(back.Active()->tran.sweepBuffer, buffer ? "7n" : "") << format;
        // What was read is written again byte for byte.
        EXPECT_EQ(store(back, format), bytes) << format;
    }
}

TEST(SetupStream, OlderStreams)
{
    // Version 1, configurations of schema 1: no next id, no extension
    // blocks; ids become positions and the next id the count plus one.
    ConfigFields a, b;
    a.name = "Alpha";
    a.id = 5;
    a.acPoints = "3";
    b.name = "Beta";
    b.id = 9;
    ByteBuilder v1;
    v1.u32(1).str("Beta");
    v1.u16(2).u16(0xFFFF).u16(1).u16(14);
    for (char c : std::string("CConfiguration"))
        v1.u8(static_cast<std::uint8_t>(c));
    configBytes(v1, a, 9, 1);
    v1.u16(0x8001);
    configBytes(v1, b, 9, 1);
    v1.u16(1).str("Setup1");
    {
        CSimSetupDlg s;
        s.nextId = 7;
        load(s, v1.bytes, 18);
        EXPECT_EQ(names(s), "Alpha:0 Beta:1 ");
        EXPECT_EQ(s.nextId, 3);
        EXPECT_EQ(s.Active()->name, "Beta");
        EXPECT_EQ(s.Configurations()[0]->ac.points, "3");
        EXPECT_EQ(s.Active()->save.csdf, 0);
    }

    // Version 3, schema 2: ids from the counter as read, then the stored
    // next id; block A is read, block B is not.
    ConfigFields c;
    c.name = "Gamma";
    c.csdf = 1;
    c.chgtol = 1;
    ByteBuilder v3;
    v3.u32(3).str("Gamma");
    v3.u16(1).u16(0xFFFF).u16(2).u16(14);
    for (char ch : std::string("CConfiguration"))
        v3.u8(static_cast<std::uint8_t>(ch));
    configBytes(v3, c, 18, 2);
    v3.u16(0).u32(12);
    blockA(v3, c);
    {
        CSimSetupDlg s;
        load(s, v3.bytes, 18);
        EXPECT_EQ(names(s), "Gamma:0 ");
        EXPECT_EQ(s.nextId, 12);
        EXPECT_EQ(s.Active()->save.csdf, 1);
        EXPECT_EQ(s.Active()->options.Sheet().Simulation().Checked(0), 0);
    }
}

TEST(SetupStream, ActiveNameMissingAddsDefault)
{
    CSimSetupDlg s;
    ConfigFields one, two;
    fillTwo(s, one, two);
    s.Active()->name = "Renamed";
    Bytes bytes = store(s, 18);
    // Rename in the stored bytes would change lengths; instead store with an
    // active name that matches nothing by giving it to no configuration.
    ByteBuilder b;
    b.u32(4).str("Nobody");
    Bytes tail(bytes.begin() + 4 + 1 + 7, bytes.end());
    b.append(tail);
    CSimSetupDlg back;
    load(back, b.bytes, 18);
    EXPECT_EQ(names(back), "Setup1:0 Renamed:1 Setup3:2 ");
    EXPECT_EQ(back.Active()->name, "Setup3");
    EXPECT_EQ(back.GeneratedNames().back(), "Setup3");
}

TEST(SetupStream, BadStreamsAreArchiveErrors)
{
    CSimSetupDlg s;
    ConfigFields one, two;
    fillTwo(s, one, two);
    Bytes good = store(s, 18);

    // An unknown configuration schema stops the reading with an error.
    Bytes schema = good;
    std::size_t at = 4 + 1 + 6 + 2 + 2; // version, active name, count, new-class tag
    ASSERT_LT(at, schema.size());
    int found = schema.at(at);
    ASSERT_EQ(found, 3);
    schema.at(at) = 4;
    {
        CSimSetupDlg back;
        try {
            load(back, schema, 18);
            ADD_FAILURE() << "schema 4 was read";
        } catch (const platform::ArchiveError& e) {
            EXPECT_EQ(e.cause(), platform::ArchiveCause::BadSchema);
        }
    }

    // Every truncation fails cleanly.
    for (std::size_t n = 0; n < good.size(); ++n) {
        CSimSetupDlg back;
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(load(back, cut, 18), platform::ArchiveError) << "length " << n;
    }

    // Damaged bytes are read or refused, never anything else.
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes bad = good;
        bad[i] ^= 0xA5;
        CSimSetupDlg back;
        try {
            load(back, bad, 18);
        } catch (const platform::ArchiveError&) {
        }
    }
}

} // namespace
