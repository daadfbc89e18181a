// The part body in the browser stream, the model records and the model list.
#include "browser/parts/capacitor.h"
#include "browser/parts/mutual.h"
#include "browser/parts/resistor.h"
#include "browser/parts/source.h"

#include "platform/paths.h"
#include "symbols/versioned_archive.h"
#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace browser;
using partstest::LoadObject;
using partstest::PassOfVersion;
using partstest::StoreObject;
using platform::MemoryStream;

namespace {

// The class library's encodings, written out independently of the archive.
struct Bytes {
    // The bytes built so far. The methods return the object itself, so a record can be written as
    // one chain in stream order.
    std::vector<std::uint8_t> b;
    Bytes& u8(unsigned v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Low byte first; u8 cuts the shifted rest down to eight bits.
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& i32(std::int32_t v)
    {
        // Going through an unsigned type makes the shift well defined for negative numbers: -1
        // becomes four bytes FF.
        auto u = static_cast<std::uint32_t>(v);
        return u16(u & 0xFFFF).u16(u >> 16);
    }
    // Writes a single length byte, so it serves short texts only: "R1" becomes 02 52 31.
    Bytes& str(const std::string& s)
    {
        u8(static_cast<unsigned>(s.size()));
        for (char c : s)
            u8(static_cast<unsigned char>(c));
        return *this;
    }
    Bytes& count(unsigned n) { return u16(n); }
    // A 16-bit count followed by the numbers. An empty list is therefore two zero bytes, not
    // nothing.
    Bytes& ints(std::initializer_list<std::int32_t> v)
    {
        count(static_cast<unsigned>(v.size()));
        for (auto x : v)
            i32(x);
        return *this;
    }
    Bytes& strs(std::initializer_list<std::string> v)
    {
        count(static_cast<unsigned>(v.size()));
        for (const auto& s : v)
            str(s);
        return *this;
    }
    // The header of a class that appears for the first time: the tag FFFF, the schema, the name's
    // length and its bare characters. For "Resistor" that is 2 + 2 + 2 + 8 = 14 bytes, an offset
    // the corruption test depends on.
    Bytes& newClass(const std::string& name, unsigned schema)
    {
        u16(0xFFFF).u16(schema).u16(static_cast<unsigned>(name.size()));
        for (char c : name)
            u8(static_cast<unsigned char>(c));
        return *this;
    }
};

// A resistor R1 of 1k, as constructed (tolerance 2% and one failure mode).
std::unique_ptr<Resistor> SampleResistor()
{
    // The golden bytes describe this part exactly, so a change here needs the same change in
    // GoldenResistor.
    auto r = std::make_unique<Resistor>();
    r->SetRefDesText("1", 1);
    r->refNumber = 1;
    r->SetProperty(1, "1k");
    return r;
}

// The expected stream of SampleResistor at a version.
std::vector<std::uint8_t> GoldenResistor(int version)
{
    // Built by hand and in stream order, so that a mistake made alike in storing and loading still
    // shows. The three version conditions are the only differences between the streams.
    Bytes g;
    g.newClass("Resistor", 0);
    g.ints({});                        // label keys
    // Keys and texts are two separate lists of equal length: key 0 belongs to "R1" and key 1 to
    // "1k".
    g.ints({0, 1}).strs({"R1", "1k"}); // instance values
    g.ints({}).strs({});               // second value list
    g.ints({1}).strs({"-", "2%"});     // instance tolerances
    g.ints({}).strs({});               // model tolerances
    g.count(1).newClass("Failure", 1); // failure modes
    g.count(1).newClass("Failed_params", 0).i32(4).i32(1).str("100Meg").str("");
    g.str(".1").str("100Meg").str("10").str("V=0").str("Open");
    if (version >= 8)
        g.str("").str("1.0");                          // description and weight
    g.ints({}).strs({});                               // instance sweeps
    g.ints({}).strs({});                               // model sweeps
    g.ints({}).strs({});                               // third list
    g.ints({}).strs({});                               // fourth list
    g.strs({});                                        // text list
    g.str("").str("").str("").str("").str("").str(""); // name .. symbol path
    g.i32(0).i32(2).i32(-1).i32(0).i32('R').i32(0).i32(1).i32(0).i32(0);
    g.str("R1").i32(1).i32(0).str("Resistor Properties").str("");
    g.i32(6).i32(14).i32(0).i32(1).i32(1).i32(1); // model-name row .. sweeps on
    if (version > 23)
        g.i32(1).ints({}); // optimise on, run-exempt keys
    g.str("R");            // model type text
    // A version 1 stream ends before these three integers.
    if (version > 1)
        g.i32(-1).i32(-1).i32(-1);
    return g.b;
}

} // namespace

TEST(PartArchive, GoldenBytesAtTheVersionGates)
{
    // One version on either side of each condition in GoldenResistor: 24 and 23, 8 and 7, 2 and 1.
    for (int version : {24, 23, 8, 7, 2, 1}) {
        SCOPED_TRACE(version);
        auto r = SampleResistor();
        std::vector<std::uint8_t> bytes = StoreObject(*r, PassOfVersion(version));
        EXPECT_EQ(bytes, GoldenResistor(version));
        auto back = LoadObject(bytes, PassOfVersion(version));
        // Must stop the test on null, because the next lines use the part.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->runtimeClass().name(), "Resistor");
        // Storing the loaded part again reveals a field that was written correctly but lost or
        // changed in loading.
        EXPECT_EQ(StoreObject(*back, PassOfVersion(version)), bytes) << "stored again unchanged";
    }
}

TEST(PartArchive, PassesSideBySideKeepTheirOwnVersions)
{
    // Two loads and two stores of different versions, open at once and used
    // in turn: each reads and writes in its own version.
    const BrowserStreamPass older = PassOfVersion(23);
    const BrowserStreamPass newer = PassOfVersion(24);
    MemoryStream olderIn(GoldenResistor(23)), newerIn(GoldenResistor(24)), olderOut, newerOut;
    symbols::CVersionedArchive loadOlder(olderIn, platform::Archive::Load);
    symbols::CVersionedArchive loadNewer(newerIn, platform::Archive::Load);
    symbols::CVersionedArchive storeOlder(olderOut, platform::Archive::Store);
    symbols::CVersionedArchive storeNewer(newerOut, platform::Archive::Store);
    // The version is tied to the archive and not to the program as a whole. The scopes are
    // declared after the archives and so end before them.
    platform::ArchivePassScope olderLoadPass(loadOlder, older), newerLoadPass(loadNewer, newer);
    platform::ArchivePassScope olderStorePass(storeOlder, older), newerStorePass(storeNewer, newer);
    auto fromOlder = loadOlder.readOwnedObject<Part>();
    auto fromNewer = loadNewer.readOwnedObject<Part>();
    // The parts are crossed over: the one read as 23 is written as 24 and the other way round.
    // Version 24 still gets its golden bytes because the fields absent from 23 hold the
    // constructor's values, which the sample has too.
    storeNewer.writeObject(fromOlder.get());
    storeOlder.writeObject(fromNewer.get());
    // The archives are closed before the streams' contents are compared.
    storeOlder.close();
    storeNewer.close();
    EXPECT_EQ(olderOut.data(), GoldenResistor(23));
    EXPECT_EQ(newerOut.data(), GoldenResistor(24));
}

TEST(PartArchive, OldVersionsKeepConstructorValues)
{
    // Each field gets a value other than the constructor's, so a default found after loading
    // proves that the stream did not carry it.
    auto r = SampleResistor();
    r->optimizeOn = 0;
    r->runExemptKeys = {1};
    r->packageIndex = 3;
    r->instanceIndex = 4;
    r->gateIndex = 5;
    r->faultsOn = 0;

    auto v23 = LoadObject(StoreObject(*r, PassOfVersion(23)), PassOfVersion(23));
    // Version 23 has neither the optimise flag nor the exempt keys, so 0 and {1} come back as 1
    // and an empty list. The package index is already stored there.
    EXPECT_EQ(v23->optimizeOn, 1);
    EXPECT_TRUE(v23->runExemptKeys.empty());
    EXPECT_EQ(v23->packageIndex, 3);
    EXPECT_EQ(v23->faultsOn, 1) << "faults come back on";

    auto v1 = LoadObject(StoreObject(*r, PassOfVersion(1)), PassOfVersion(1));
    // Version 1 lacks the three indexes, and all of them return to -1.
    EXPECT_EQ(v1->packageIndex, -1);
    EXPECT_EQ(v1->instanceIndex, -1);
    EXPECT_EQ(v1->gateIndex, -1);

    auto v24 = LoadObject(StoreObject(*r, PassOfVersion(24)), PassOfVersion(24));
    // Version 24 carries what 23 dropped.
    EXPECT_EQ(v24->optimizeOn, 0);
    EXPECT_EQ(v24->runExemptKeys, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(v24->gateIndex, 5);
}

TEST(PartArchive, EveryFieldSurvives)
{
    // Fills the fields with values that differ from one another where possible, so that two fields
    // swapped in the stream would show up.
    auto c = std::make_unique<Capacitor>();
    c->name = "CK05";
    c->partNumber = "CK05BX104K";
    c->label = "C1\r\n100n";
    c->labelComment = "comment";
    c->labelMode = 2;
    c->classVariant = 7;
    c->symbolVariant = 3;
    c->healthy = 0;
    c->partId = 12;
    c->deletedState = 2;
    c->refDes = "C1";
    c->refNumber = 1;
    // The members of carried have no use in this test beyond coming back from the stream
    // unchanged.
    c->carried.integerAfterRefNumber = -9;
    c->classCaption = "caption";
    c->drawingUseCount = 4;
    c->labelKeys = {0, 1, 12};
    c->carried.listAfterInstanceValues = {{3}, {"x"}};
    c->carried.firstListAfterSweeps = {{5}, {"y"}};
    c->carried.secondListAfterSweeps = {{6}, {"z"}};
    // The empty text in the middle must keep its place in the list.
    c->carried.textsAfterSweeps = {"a", "", "b"};
    c->SetModelTolerance(2, "1%", "2%");
    c->SetSweepValue(1, "1n", "2n");
    c->SetModelSweepValue(3, "a", "b");
    c->modelTypeText = "C";
    auto back = LoadObject(StoreObject(*c, PassOfVersion(24)), PassOfVersion(24));
    // The cast is unchecked and relies on the stream having created a Capacitor.
    auto& d = static_cast<Capacitor&>(*back);
    EXPECT_EQ(d.name, c->name);
    EXPECT_EQ(d.partNumber, c->partNumber);
    EXPECT_EQ(d.label, c->label);
    EXPECT_EQ(d.labelComment, c->labelComment);
    EXPECT_EQ(d.labelMode, 2);
    // Not set above, so the 3 comes from the part itself.
    EXPECT_EQ(d.partTypeCode, 3);
    EXPECT_EQ(d.classVariant, 7);
    EXPECT_EQ(d.symbolVariant, 3);
    EXPECT_EQ(d.healthy, 0);
    EXPECT_EQ(d.partId, 12);
    EXPECT_EQ(d.deletedState, 2);
    EXPECT_EQ(d.carried.integerAfterRefNumber, -9);
    EXPECT_EQ(d.classCaption, "caption");
    EXPECT_EQ(d.drawingUseCount, 4);
    EXPECT_EQ(d.labelKeys, c->labelKeys);
    EXPECT_EQ(d.carried.listAfterInstanceValues.texts, c->carried.listAfterInstanceValues.texts);
    EXPECT_EQ(d.carried.firstListAfterSweeps.keys, c->carried.firstListAfterSweeps.keys);
    EXPECT_EQ(d.carried.secondListAfterSweeps.texts, c->carried.secondListAfterSweeps.texts);
    EXPECT_EQ(d.carried.textsAfterSweeps, c->carried.textsAfterSweeps);
    // The last argument picks one of the two values that were set: 1 gives the second, "2%", and 0
    // gives the first.
    EXPECT_EQ(d.GetModelTolerance(2, 1), "2%");
    EXPECT_EQ(d.GetSweepValue(1, 1), "2n");
    EXPECT_EQ(d.GetModelSweepValue(3, 0), "a");
    ASSERT_EQ(d.failures.size(), 2u);
    EXPECT_EQ(d.failures[0]->items.size(), 2u);
    // The loaded part must own failure objects of its own and not share those of the original.
    EXPECT_NE(d.failures[0].get(), c->failures[0].get());
}

TEST(PartArchive, SourcesStoreTheirGenerator)
{
    VSource v;
    v.SetRefDesText("1", 1);
    v.SetGeneratorText("PULSE 0 5 1n 1n 1n 1u 2u");
    std::vector<std::uint8_t> bytes = StoreObject(v, PassOfVersion(24));
    Bytes tail;
    // The generator is the last thing a source writes: its text, ended with a line break it was
    // not given, and then its kind as an integer, 1 for a pulse.
    tail.str("PULSE 0 5 1n 1n 1n 1u 2u\r\n").i32(1);
    // Needed before the comparison, which steps back from the end by the length of the tail.
    ASSERT_GE(bytes.size(), tail.b.size());
    EXPECT_TRUE(std::equal(tail.b.begin(), tail.b.end(), bytes.end() - static_cast<long>(tail.b.size())));
    auto back = LoadObject(bytes, PassOfVersion(24));
    auto* s = platform::objectCast<Source>(back.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GeneratorText(), "PULSE 0 5 1n 1n 1n 1u 2u\r\n");
    EXPECT_EQ(s->GeneratorKind(), genkind::Pulse);
    EXPECT_EQ(s->GetProperty(7), "PULSE");

    // A generator kind outside 0..6 is refused.
    bytes[bytes.size() - 4] = 9;
    // The kind fills the last four bytes, low byte first, so the change above turned the 1 into a
    // 9.
    EXPECT_THROW(LoadObject(bytes, PassOfVersion(24)), platform::ArchiveError);
}

TEST(PartArchive, CorruptStreamsRaiseArchiveErrors)
{
    auto r = SampleResistor();
    const std::vector<std::uint8_t> good = StoreObject(*r, PassOfVersion(24));
    // Every truncation.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Takes the lengths from 0 up to one byte short of the whole stream.
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_THROW(LoadObject(cut, PassOfVersion(24)), std::runtime_error) << n;
    }
    // Unknown class name, wrong schema, huge counts, unequal lists.
    std::vector<std::uint8_t> badClass = good;
    // Offset 6 follows the tag, the schema and the name length, so the class name now reads
    // "Xesistor".
    badClass[6] = 'X';
    EXPECT_THROW(LoadObject(badClass, PassOfVersion(24)), platform::ArchiveError);
    std::vector<std::uint8_t> badSchema = good;
    // Offset 2 is the low byte of the schema, which changes from 0 to 5.
    badSchema[2] = 5;
    EXPECT_THROW(LoadObject(badSchema, PassOfVersion(24)), platform::ArchiveError);
    std::vector<std::uint8_t> hugeCount = good;
    hugeCount[14] = 0xFF; // the label key count becomes 0xFFFF + a 32-bit count
    hugeCount[15] = 0xFF;
    EXPECT_THROW(LoadObject(hugeCount, PassOfVersion(24)), platform::ArchiveError);
    std::vector<std::uint8_t> unequal = good;
    // Offset 16 follows the 14-byte class header and the two-byte count of label keys. It is the
    // low byte of the instance key count, which was 2.
    unequal[16] = 3; // three instance keys against two texts
    EXPECT_THROW(LoadObject(unequal, PassOfVersion(24)), std::runtime_error);
    // Every byte changed: the load either works or raises an error, and a
    // loaded part writes its texts.
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            std::vector<std::uint8_t> bad = good;
            bad[i] = value;
            // Only runtime errors are accepted. An exception of another type leaves the try block
            // and fails the test.
            try {
                auto part = LoadObject(bad, PassOfVersion(24));
                std::string text;
                // The texts are not compared; the point is that a part loaded from damaged data
                // can still be asked for them.
                part->GetNetlistText(text, part->runIndex);
                part->SetRefDes("");
                text = part->GetSaveText() + part->GetModelText() + part->GetFaultText(1);
            } catch (const std::runtime_error&) {
            }
        }
    }
    // A stream read with the wrong version runs out of data.
    EXPECT_THROW(LoadObject(StoreObject(*r, PassOfVersion(1)), PassOfVersion(24)), std::runtime_error);
}

TEST(PartArchive, DeletedPartsReleaseTheirModelInTheirDocumentsData)
{
    // Only a store of the document's own data changes its use counts.
    for (bool documentData : {true, false}) {
        SCOPED_TRACE(documentData);
        BasicPartDocument doc;
        int m = doc.models.FindOrAddModel("RMOD");
        // Set by hand to match the two parts below, whose modelIndex is assigned directly and so
        // changes no count.
        doc.models.at(m)->useCount = 2;
        Part& live = doc.Add(SampleResistor());
        Part& gone = doc.Add(SampleResistor());
        live.modelIndex = m;
        gone.modelIndex = m;
        gone.deletedState = 1;
        const BrowserStreamPass pass(24, kDefaultFormatLevel, documentData);
        StoreObject(live, pass);
        // Storing as document data detaches the deleted part from its model: its index becomes -1
        // and the use count falls from 2 to 1. Otherwise both stay as they were.
        StoreObject(gone, pass);
        // The live part keeps its model in both cases.
        EXPECT_EQ(live.modelIndex, m);
        EXPECT_EQ(gone.modelIndex, documentData ? -1 : m);
        EXPECT_EQ(doc.models.at(m)->useCount, documentData ? 1 : 2);
    }
}

TEST(PartArchive, InstallRelativePaths)
{
    // The install root is shared by the whole process, so the old value is put back at the end for
    // the tests that follow.
    const std::string savedRoot = platform::installRoot();
    platform::setInstallRoot("/opt/suite");
    auto r = SampleResistor();
    const std::string root = platform::installRootStored();
    ASSERT_FALSE(root.empty());
    // One path lies below the install root and one outside it. Only the first may be rewritten.
    r->libraryPath = root + "lib\\parts.lib";
    r->symbolPath = "D:\\elsewhere\\my.sym\\r";
    auto bytes = StoreObject(*r, PassOfVersion(24));
    // Storing also changes the path in the part itself, not just in the stream.
    EXPECT_EQ(r->libraryPath, "..\\lib\\parts.lib");
    std::string stored(bytes.begin(), bytes.end());
    EXPECT_NE(stored.find("..\\lib\\parts.lib"), std::string::npos);
    auto back = LoadObject(bytes, PassOfVersion(24));
    // Loading puts the current root back in front, which gives the full path again.
    EXPECT_EQ(back->libraryPath, root + "lib\\parts.lib");
    EXPECT_EQ(back->symbolPath, "D:\\elsewhere\\my.sym\\r");
    platform::setInstallRoot(savedRoot);
}

TEST(ModelArchive, RecordsAndFreeRecords)
{
    CModel list;
    int a = list.FindOrAddModel("QN");
    // This model gets no use count, so it is stored as a free record: its values are dropped and
    // its count becomes -1, while its name stays.
    int b = list.FindOrAddModel("UNUSED");
    list.at(a)->useCount = 1;
    list.at(a)->letter = 'Q';
    list.at(a)->variant = 2;
    list.at(a)->keys = {1, 2};
    list.at(a)->values = {"NPN", "1e-15"};
    list.at(b)->keys = {1};
    list.at(b)->values = {"NPN"};
    const BrowserStreamPass documentData(kCurrentBrowserDataVersion, kDefaultFormatLevel, true);
    MemoryStream ms;
    {
        platform::Archive ar(ms, platform::Archive::Store);
        platform::ArchivePassScope passScope(ar, documentData);
        list.serialize(ar);
        ar.close();
    }
    Bytes g;
    // The order within a record is values, keys, use count, name, variant and letter.
    g.count(2).newClass("Model", 0).strs({"NPN", "1e-15"}).ints({1, 2}).i32(1).str("QN").i32(2).i32('Q');
    // The class was described in the first record, so the second refers back to it: 8000 marks a
    // class reference and 1 is its number.
    g.u16(0x8001).strs({}).ints({}).i32(-1).str("UNUSED").i32(0).i32(0);
    EXPECT_EQ(ms.data(), g.b);

    CModel loaded;
    MemoryStream in(ms.data());
    {
        platform::Archive ar(in, platform::Archive::Load);
        platform::ArchivePassScope passScope(ar, documentData);
        loaded.serialize(ar);
    }
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(loaded.at(0)->values, (std::vector<std::string>{"NPN", "1e-15"}));
    EXPECT_EQ(loaded.at(1)->useCount, -1);
    // The new model takes index 1, the place of the free record, instead of being appended. Its
    // use count then starts again from 0.
    EXPECT_EQ(loaded.FindOrAddModel("NEW"), 1) << "the free record is reused";
    EXPECT_EQ(loaded.at(1)->useCount, 0);
    EXPECT_EQ(loaded.at(1)->name, "NEW");

    std::vector<std::uint8_t> bad = g.b;
    // The last record ends with 4 bytes of use count, 7 of name and twice 4 of variant and letter,
    // 19 in all. The byte before them is the high byte of the key count, which now claims 0x7F00,
    // or 32512 keys.
    bad[bad.size() - 20] = 0x7F;
    MemoryStream badIn(bad);
    platform::Archive badAr(badIn, platform::Archive::Load);
    CModel broken;
    EXPECT_THROW(broken.serialize(badAr), std::runtime_error);
}

TEST(ModelList, Lookups)
{
    CModel list;
    // Takes index 0, so that the lookups below are about records with other indexes.
    list.FindOrAddModel("first");
    int r = list.FindOrAddModel("M1");
    list.at(r)->letter = 'R';
    int c = list.FindOrAddModel("M2");
    list.at(c)->letter = 'C';
    // The copy keeps the letter C under the new name, so two models are now called "M1" and differ
    // by letter: index 1 has R, index 3 has C.
    int c2 = list.CopyModel(c, "M1");
    EXPECT_EQ(list.FindModel("M1", 'C', 0), c2);
    EXPECT_EQ(list.FindModel("M1", 'C', r), r) << "the hint is taken without its letter";
    EXPECT_EQ(list.FindModel("M1", 'C', 0), c2) << "hint 0 is never used";
    // The name exists, but this record was never given the letter C.
    EXPECT_EQ(list.FindModel("first", 'C', 0), -1);
    // A hint past the end of the list does no harm, and no record has this letter.
    EXPECT_EQ(list.FindModel("M1", 'Q', 7), -1);
    // An index that does not exist comes back unchanged and adds no record, so the count stays at
    // 4.
    EXPECT_EQ(list.CopyModel(42, "X"), 42);
    EXPECT_EQ(list.count(), 4);
    list.FindOrAddModel("_R1_mod");
    list.FindOrAddModel("_R1_modX");
    // An X is added until the name is free: "_R1_modX" is taken too, so a second one follows.
    EXPECT_EQ(list.MakeUniqueName("_R1_mod"), "_R1_modXX");
    EXPECT_EQ(list.MakeUniqueName("free"), "free");

    Model a, b;
    a.keys = b.keys = {1};
    a.values = {"npn"};
    b.values = {"NPN"};
    // Values are compared without regard to case, but the keys must agree, and a null model equals
    // nothing.
    EXPECT_EQ(ModelsEqual(&a, &b), 1);
    b.keys = {2};
    EXPECT_EQ(ModelsEqual(&a, &b), 0);
    EXPECT_EQ(ModelsEqual(nullptr, &b), 0);
}

TEST(ModelList, NormalDistribution)
{
    EXPECT_DOUBLE_EQ(NormalCdf(0), 0.5);
    // The two tails must mirror each other far more closely than the function has to match the
    // true values below.
    for (double x : {0.3, 1.0, 1.96, 3.0})
        EXPECT_NEAR(NormalCdf(-x), 1.0 - NormalCdf(x), 1e-12);
    EXPECT_NEAR(NormalCdf(1.96), 0.975, 2e-4);
    EXPECT_NEAR(Erf(1.0), std::erf(1.0), 3e-7);
    RandomState random;
    // Both fields start from values that seeding must clear, so the checks cannot pass on
    // leftovers.
    random.draws = 5;
    random.cached = 0.5;
    SeedRandom(random, 1234);
    EXPECT_EQ(random.seed, 1234u);
    EXPECT_EQ(random.draws, 0);
    EXPECT_EQ(random.cached, -1.0);
}
