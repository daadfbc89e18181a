// The "Browser" stream: round trips at every version the editor's file
// formats map to, golden bytes of a document with parts, models,
// subcircuits, packages and configurations, the version mapping, and
// damaged streams that raise archive errors without crashing.
#include "fake_drawing.h"

#include "browser/parts/subckt.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "symbols/versioned_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace browser;
using namespace browsertest;

namespace {

// A document with a resistor, two transistors of one model, a library
// subcircuit call, a part in a two-section package, two configurations,
// run settings and an optimizer range.
void Fill(Drawing& d)
{
    auto add = [&](const char* kind, const char* value, std::vector<std::string> nodes, int config) {
        return AddPart(d, kind, value, std::move(nodes), config);
    };
    d.fake->configs[1] = {"Second", {}};
    const int r = add("R", "1k", {"in", "out"}, 0);
    add("C", "1u", {"out", "0"}, 1);
    for (const char* c : {"c", "c2"}) {
        const int q = add("Q", "", {c, "b", "0"}, 0);
        Part& p = *d.doc->partAt(q);
        int m = d.doc->models.FindModel("QN", 'Q', -1);
        if (m < 0) {
            m = d.doc->models.FindOrAddModel("QN");
            d.doc->models.at(m)->letter = 'Q';
            p.ParseModelText("NPN BF=150", p.GetModelTable(), *d.doc->models.at(m), nullptr);
        }
        p.modelIndex = m;
        ++d.doc->models.at(m)->useCount;
        p.SetModelName("QN");
    }
    auto* x = static_cast<xSubckt*>(d.doc->CreatePart('X', 0));
    x->name = x->modelName = "DBUF";
    x->libraryPath = std::string(KORVALEN_TEST_DATA) + "/digital.lib";
    x->LoadModelFromLibrary(0, 0);
    x->libraryPath = "digital.lib"; // the stored bytes do not depend on the checkout's folder
    x->deletedState = 0;
    x->SetRefDes("");
    d.fake->Place(0, x->partId, {"a", "y"});
    // A two-section package for the resistor's key.
    d.doc->partAt(r)->name = "RNET";
    d.doc->ReadPinoutAndSwap("*pinout DIP 1 2;3 4\n*swap DIP 1 2\n", "RNET:");
    d.doc->SpiceDoc::SetupNewPart(*d.doc->partAt(r), nullptr, -1);
    d.doc->SelectConfig(1);
    d.doc->SelectConfig(0);
    d.doc->monteCases = 50;
    d.doc->runVars[3] = "TEMP";
    d.doc->controlLines = {"let a = 1"};
    d.doc->logicLevels[0] = 0.7;
    d.doc->optimizerRanges.push_back({1100, 900, 1000, {1, 2, 3, 4, 5, 6, 7, 8}, 1, r, 7, 9});
}

std::vector<std::uint8_t> Store(SpiceDoc& doc, int format)
{
    platform::MemoryStream ms;
    symbols::CVersionedArchive ar(ms, platform::Archive::Store);
    ar.version = format;
    EXPECT_TRUE(doc.SerializeBrowser(ar));
    ar.close();
    return ms.data();
}

bool Load(SpiceDoc& doc, const std::vector<std::uint8_t>& bytes)
{
    platform::MemoryStream ms(bytes);
    symbols::CVersionedArchive ar(ms, platform::Archive::Load);
    return doc.SerializeBrowser(ar);
}

std::string VersionText(const std::vector<std::uint8_t>& bytes)
{
    platform::MemoryStream ms(bytes);
    platform::Archive ar(ms, platform::Archive::Load);
    return ar.readString();
}

// The first offset where two byte strings differ, with the bytes around it.
std::string FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return {};
    auto show = [i](const std::vector<std::uint8_t>& v) {
        std::string out;
        for (std::size_t k = i >= 80 ? i - 80 : 0; k < std::min(v.size(), i + 16); ++k)
            out += (v[k] >= 32 && v[k] < 127) ? std::string(1, static_cast<char>(v[k])) : "\\" + std::to_string(v[k]);
        return out;
    };
    return "at " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ": " +
           show(a) + " | " + show(b);
}

} // namespace

TEST(BrowserStream, FormatWordsMapToVersions)
{
    struct {
        int format;
        const char* text;
    } const cases[] = {{3, "22"},  {4, "14"},  {5, "16"},  {6, "18"},  {7, "18"},  {8, "20"},  {9, "20"}, {10, "21"},
                       {11, "21"}, {12, "22"}, {13, "23"}, {16, "23"}, {17, "24"}, {18, "24"}, {9, "20"}, {2, "20"}};
    Drawing d;
    for (const auto& c : cases)
        EXPECT_EQ(VersionText(Store(*d.doc, c.format)), c.text) << c.format;
}

TEST(BrowserStream, EachDocumentWritesItsOwnVersion)
{
    // A format that maps to no version writes the version of the document's
    // last store, whatever another document wrote in between.
    Drawing older;
    Drawing newer;
    EXPECT_EQ(VersionText(Store(*older.doc, 12)), "22");
    EXPECT_EQ(VersionText(Store(*newer.doc, 17)), "24");
    EXPECT_EQ(VersionText(Store(*older.doc, 3)), "22");
    EXPECT_EQ(VersionText(Store(*newer.doc, 3)), "24");
    EXPECT_EQ(older.doc->ClipboardPass().dataVersion, 22);
    EXPECT_EQ(newer.doc->ClipboardPass().dataVersion, 24);
}

TEST(BrowserStream, RoundTripsAtEveryVersion)
{
    platform::ScopedRecordingMessages messages;
    for (int format = 4; format <= 17; ++format) {
        SCOPED_TRACE(format);
        Drawing d;
        Fill(d);
        const auto first = Store(*d.doc, format);
        const int version = std::atoi(VersionText(first).c_str());
        Drawing back;
        back.fake->configs = d.fake->configs;
        back.doc->monteSeed = 99;
        ASSERT_TRUE(Load(*back.doc, first));
        // Loading sets the parts' fault switch, so the first reload may
        // differ there; from then on the bytes stay the same.
        const auto second = Store(*back.doc, format);
        EXPECT_EQ(second.size(), first.size());
        Drawing again;
        again.fake->configs = d.fake->configs;
        ASSERT_TRUE(Load(*again.doc, second));
        EXPECT_EQ(FirstDifference(Store(*again.doc, format), second), "");
        EXPECT_EQ(back.doc->monteSeed, 99); // never stored
        EXPECT_EQ(back.doc->partCount(), d.doc->partCount());
        EXPECT_EQ(back.doc->configs.size(), 2u);
        EXPECT_EQ(back.doc->packages.size(), 1u);
        EXPECT_EQ(back.doc->monteCases, 50);
        EXPECT_EQ(back.doc->runVars[3], version > 3 ? "TEMP" : "");
        EXPECT_EQ(back.doc->controlLines.size(), version > 18 ? 1u : 0u);
        EXPECT_DOUBLE_EQ(back.doc->logicLevels[0], version > 20 ? 0.7 : 0.6);
        ASSERT_EQ(back.doc->optimizerRanges.size(), version >= 22 ? 1u : 0u);
        if (version >= 22) {
            const OptimizerRange& row = back.doc->optimizerRanges[0];
            EXPECT_EQ(row.carriedBytes[7], 8);
            EXPECT_EQ(row.carriedTail[0], version == 24 ? 7 : 0);
            EXPECT_DOUBLE_EQ(row.nominal, 1000);
        }
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

// The sweep set-up is kept with the drawing: both loops' names, start, stop
// and step texts and the sweep's flags come back as they were set.
TEST(BrowserStream, TheSweepSetUpComesBack)
{
    struct Case {
        const char* name;
        SweepLoopTexts inner, outer;
        int paramSweep, includeSweep;
    };
    const Case cases[] = {
        {"the inner loop only", {"RVAL", "1k", "3k", "1k"}, {}, 1, 1},
        {"both loops", {"RVAL", "1k", "3k", "1k"}, {"CVAL", "1n", "10n", "3n"}, 0, 1},
        {"the outer loop only, flags off", {}, {"TEMP", "-40", "85", "25"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        Fill(d);
        d.doc->setSweepLoop(SweepLoop::Inner, c.inner);
        d.doc->setSweepLoop(SweepLoop::Outer, c.outer);
        d.doc->paramSweep = c.paramSweep;
        d.doc->includeSweep = c.includeSweep;
        Drawing back;
        back.fake->configs = d.fake->configs;
        ASSERT_TRUE(Load(*back.doc, Store(*d.doc, 17)));
        EXPECT_EQ(back.doc->sweepLoop(SweepLoop::Inner), c.inner);
        EXPECT_EQ(back.doc->sweepLoop(SweepLoop::Outer), c.outer);
        EXPECT_EQ(back.doc->paramSweep, c.paramSweep);
        EXPECT_EQ(back.doc->includeSweep, c.includeSweep);
    }
}

TEST(BrowserStream, GoldenBytes)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    Fill(d);
    const auto bytes = Store(*d.doc, 17);
    const std::string golden = std::string(KORVALEN_TEST_DATA) + "/browser_v24.bin";
    if (std::getenv("KORVALEN_WRITE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(FirstDifference(bytes, platform::readWholeFile(golden)), "");
    // The head: the version text, then the component array with its class.
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), std::string("\x02"
                                                                         "24",
                                                                         3));
}

TEST(BrowserStream, TestDataStreamHoldsOnlyTheTables)
{
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar << std::string("Test Data");
        CModel models;
        models.at(models.FindOrAddModel("QTABLE"))->useCount = 1;
        CSubCkt subckts;
        models.serialize(ar);
        subckts.serialize(ar);
        ar.writeCount(0); // configurations
        ar.writeCount(0); // spare array
        ar.writeCount(0); // parts
        ar.writeCount(0); // netlisted configurations
        ar.writeCount(0); // spare array
        ar << std::int32_t{0};
        ar.close();
    }
    Drawing d;
    EXPECT_TRUE(Load(*d.doc, ms.data()));
    // Read as the tables alone: a model record where newer data have packages.
    ASSERT_EQ(d.doc->models.count(), 1);
    EXPECT_EQ(d.doc->models.at(0)->name, "QTABLE");
}

TEST(BrowserStream, DamagedStreamsRaiseArchiveErrors)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    Fill(d);
    const auto bytes = Store(*d.doc, 17);
    // Every truncation fails cleanly.
    for (std::size_t n = 0; n < bytes.size(); n += std::max<std::size_t>(1, bytes.size() / 97)) {
        Drawing back;
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Load(*back.doc, cut), platform::ArchiveError) << n;
    }
    // Corrupt counts and class names, and an unreadable version text.
    // Any other failure than an archive error (or a crash) fails the test.
    for (std::size_t at = 3; at < bytes.size(); at += 5) {
        for (std::uint8_t flip : {std::uint8_t{0xFF}, std::uint8_t{0x80}}) {
            std::vector<std::uint8_t> bad = bytes;
            bad[at] ^= flip;
            Drawing back;
            back.fake->configs = d.fake->configs;
            try {
                Load(*back.doc, bad);
                back.doc->GetDravmont(0);
            } catch (const platform::ArchiveError&) {
            }
        }
    }
    std::vector<std::uint8_t> badVersion = bytes;
    badVersion[1] = 'x';
    Drawing back;
    EXPECT_THROW(Load(*back.doc, badVersion), platform::ArchiveError);
}

TEST(BrowserStream, PartsThatDoNotMatchTheDrawingAreReported)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    Fill(d);
    const auto bytes = Store(*d.doc, 17);
    Drawing back;
    back.fake->configs = d.fake->configs;
    back.fake->configs[0].parts[0].pins = 5; // the resistor shows five pins
    back.doc->changeCount = 3;
    EXPECT_FALSE(Load(*back.doc, bytes));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "ERROR: InvalidParts");
    EXPECT_EQ(messages.shown[0].text,
              "This file contains errors.\r\nThe following parts must be replaced before it can "
              "be run:\r\n    Part R1A error: Wrong Pin Count");
    EXPECT_EQ(back.doc->changeCount, 3);
}

TEST(BrowserStream, NumbersFromAFileAreCheckedBeforeUse)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    Fill(d);
    // Damage that a file may carry: part lists naming parts that do not
    // exist, a current configuration nobody lists, package and component
    // indexes out of range, an optimizer row for a missing part.
    CConfig& c = *d.doc->FindConfig(0);
    for (int bad : {9999, -7})
        c.partLists.Add(bad);
    d.doc->currentConfigNumber = 1 << 30;
    d.doc->partAt(0)->packageIndex = 50;
    d.doc->partArrays[0]->instances[0]->component = 99;
    d.doc->optimizerRanges.push_back({2, 1, 1.5, {}, 1, 12345, 0, 0});
    const auto bytes = Store(*d.doc, 17);
    Drawing back;
    back.fake->configs = d.fake->configs;
    EXPECT_FALSE(Load(*back.doc, bytes)); // the resistor's package is reported
    EXPECT_NE(messages.shown.at(0).text.find("Invalid Part Array ID"), std::string::npos);
    EXPECT_EQ(back.doc->NextPartInConfig(-1, 0), back.doc->NextPartInConfig(-1, 0));
    EXPECT_EQ(back.doc->GetPkgSize(0), 1);
    back.doc->RepairPackageInstances();
    back.doc->RestoreOptimizeValues();
    EXPECT_NO_THROW(back.doc->GetDravmont(0));
}

TEST(BrowserStream, ThroughTheAutomationInterface)
{
    platform::ScopedRecordingMessages messages;
    Drawing d;
    Fill(d);
    d.doc->changeCount = 4;
    EXPECT_TRUE(d.doc->call("IsDirty").toBool());
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar.version = 17;
        EXPECT_TRUE(d.doc->call("SerializeBrowser", {Variant::fromRef(&ar)}).toBool());
        ar.close();
    }
    EXPECT_FALSE(d.doc->call("IsDirty").toBool());
    EXPECT_EQ(d.doc->netlistDirty, 1);
    Drawing back;
    back.fake->configs = d.fake->configs;
    platform::MemoryStream in(ms.data());
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    EXPECT_TRUE(back.doc->call("SerializeBrowser", {Variant::fromRef(&ar)}).toBool());
    EXPECT_EQ(back.doc->partCount(), d.doc->partCount());
    // Another kind of archive reference is refused by the interface.
    platform::MemoryStream other;
    platform::Archive plain(other, platform::Archive::Store);
    EXPECT_THROW(back.doc->call("SerializeBrowser", {Variant::fromRef(&plain)}), platform::DispatchError);
}
