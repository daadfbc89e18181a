// Library lookup: entries by name, "*SRC=" header fields, ".instance" values,
// tolerance codes and definitions, private models and symbol paths.
#include "browser/parts/capacitor.h"
#include "browser/parts/resistor.h"

#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace browser;

namespace {

const std::string kFixture = std::string(KORVALEN_TEST_DATA) + "/passives.lib";

// Parts hold library paths in the stored form, while the test reads the file itself through the
// plain path.
std::string StoredFixture()
{
    return platform::toStoredPath(kFixture);
}

// Makes a part ready for a lookup without doing one: name and libraryPath say what to find and
// where. The number goes into the designator and from there into the names of private models, such
// as _R3_mod.
template <class T>
T& NewPart(BasicPartDocument& doc, const std::string& name, int number = 1)
{
    auto owned = std::make_unique<T>();
    // The reference is taken before the move empties the pointer. The object itself stays where it
    // is and belongs to the document from then on.
    T& p = *owned;
    doc.Add(std::move(owned));
    p.name = name;
    p.libraryPath = StoredFixture();
    p.refNumber = number;
    p.SetRefDesText(std::to_string(number), 1);
    return p;
}

// Returns the bytes unchanged, CR LF included, so that a test can cut the text at any place.
std::string ReadLibraryText(const std::string& path)
{
    auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(LibraryLookup, EntryWithHeaderAndContinuation)
{
    BasicPartDocument doc;
    Resistor& r = NewPart<Resistor>(doc, "RMOD");
    r.partNumber = "RN55";
    // With 0 as the second argument the load fills the part's rows and counts a use of the model;
    // with 1 it only refreshes the model record.
    r.LoadModelFromLibrary(0, 0);
    ASSERT_GE(r.modelIndex, 0);
    const Model& m = *r.GetModel();
    EXPECT_EQ(m.name, "RMOD");
    EXPECT_EQ(m.useCount, 1);
    EXPECT_EQ(r.GetModelParamValue(1), "R");
    EXPECT_EQ(r.GetModelParamValue(2), "0.001");
    EXPECT_EQ(r.GetModelParamValue(3), "1e-6");
    EXPECT_EQ(r.GetModelParamValue(4), "50") << "continuation lines belong to the model";
    EXPECT_EQ(r.GetModelParamValue(8), "XYZ = 3") << "unknown keywords go to the last row";
    EXPECT_EQ(r.GetProperty(0), "R1");
    EXPECT_EQ(r.GetProperty(1), "RN55");
    EXPECT_EQ(r.GetProperty(6), "RMOD");
    EXPECT_EQ(doc.pinoutKeys, (std::vector<std::string>{"RMOD:RN55"}));
    // The writer puts header and continuation lines back on one line, and the unknown XYZ follows
    // the known keywords.
    EXPECT_EQ(r.GetModelText(), ".MODEL RMOD R TC1=0.001 TC2=1e-6 RSH=50 XYZ = 3\r\n");
    EXPECT_TRUE(doc.messages.empty());

    // A second part of the same model shares the record.
    Resistor& r2 = NewPart<Resistor>(doc, "RMOD", 2);
    r2.LoadModelFromLibrary(0, 0);
    EXPECT_EQ(r2.modelIndex, r.modelIndex);
    EXPECT_EQ(r.GetModel()->useCount, 2);
}

TEST(LibraryLookup, InstanceLineHeaderFieldAndTolerances)
{
    BasicPartDocument doc;
    Resistor& r = NewPart<Resistor>(doc, "RR1234-D");
    r.partNumber = "RR1234-D";
    // The default tolerances are cleared so that the 1% found below can only come from the load.
    r.instanceTolerances.clear();
    r.LoadModelFromLibrary(0, 0);
    EXPECT_EQ(r.GetProperty(1), "10k");
    EXPECT_EQ(r.GetProperty(2), "RR1234-D");
    EXPECT_EQ(r.GetProperty(3), "metal");
    EXPECT_EQ(r.GetProperty(6), "RRGEN") << "the model name field of the header";
    EXPECT_EQ(r.GetTolerance(1, 1), "1%") << "part number ending in d";
    EXPECT_EQ(r.GetTolerance(1, 0), "-");
    // The .tol definition goes to the document, while the model row keeps only its name, RTOL.
    EXPECT_EQ(doc.tolLines, (std::vector<std::string>{".tol RTOL LOT=5% DEV=1%"}));
    EXPECT_EQ(r.GetModelTolerance(2, 1), "RTOL") << "tol names the definition after TC1";

    Capacitor& c = NewPart<Capacitor>(doc, "CTOL");
    c.LoadModelFromLibrary(0, 0);
    EXPECT_EQ(c.GetModelParamValue(2), "1e-4");
    EXPECT_EQ(c.GetModelParamValue(3), "2e-10");
    EXPECT_EQ(c.GetModelTolerance(2, 0), "-");
    EXPECT_EQ(c.GetModelTolerance(2, 1), "5%");
    // CTOL gives its tolerance as a plain 5%, which needs no definition, so the list still holds
    // just the one line from the resistor.
    EXPECT_EQ(doc.tolLines.size(), 1u);
}

TEST(LibraryLookup, EntriesThatAreNotFound)
{
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"FARAWAY", "the name stands more than 12 characters after .model"},
        {"LAST", "no delimiter follows the last entry"},
        {"NOSUCH", "no entry"},
        {"RMO", "a prefix of another name"},
    };
    // Each case has a document of its own, so a model count of 0 shows that the failed lookup left
    // no empty record behind.
    for (const auto& c : cases) {
        BasicPartDocument doc;
        Resistor& r = NewPart<Resistor>(doc, c.name);
        r.LoadModelFromLibrary(0, 0);
        EXPECT_EQ(r.modelIndex, -1) << c.why;
        EXPECT_EQ(r.GetProperty(1), "unknown") << c.why;
        EXPECT_EQ(doc.models.count(), 0) << c.why;
    }
    BasicPartDocument doc;
    // The counterpart of the prefix case: looking for RMOD2 must not stop at RMOD, whose value in
    // this row is 0.001.
    Resistor& r = NewPart<Resistor>(doc, "RMOD2");
    r.LoadModelFromLibrary(0, 0);
    EXPECT_EQ(r.GetModelParamValue(2), "0.5");
}

TEST(LibraryLookup, MissingLibraryGoesToTheConversionMessages)
{
    BasicPartDocument doc;
    Resistor& r = NewPart<Resistor>(doc, "RMOD");
    r.libraryPath = "C:\\no\\such\\folder\\parts.lib";
    r.LoadModelFromLibrary(0, 0);
    EXPECT_EQ(doc.messages, "Failed to open C:\\no\\such\\folder\\parts.lib to read subcircuit model. The file does "
                            "not exist or the MARRIKSdir environment variable is not set correctly.\r\n");
    EXPECT_EQ(r.modelIndex, -1);
    // A return of 0 reports the failure to the caller; a successful call returns 1.
    EXPECT_EQ(r.ApplyDatabaseModel("RR1", 'R', "RMOD", r.libraryPath), 0);
}

TEST(LibraryLookup, InstallRelativeLibraryPath)
{
    // The install root holds for the whole process, so it is put back at the end for the tests
    // that follow. The checks in between are all EXPECT, because a failed ASSERT would leave the
    // function before that.
    const std::string savedRoot = platform::installRoot();
    platform::setInstallRoot(KORVALEN_TEST_DATA);
    BasicPartDocument doc;
    Resistor& r = NewPart<Resistor>(doc, "RMOD");
    r.libraryPath = "..\\passives.lib";
    r.LoadModelFromLibrary(0, 0);
    EXPECT_GE(r.modelIndex, 0);
    r.letter = 'r';
    r.symbolVariant = 3;
    r.MakeSymbolName();
    // The symbol name is the letter followed by a dot and the variant, giving r.3 here. Variant 0
    // drops the dot and the number.
    EXPECT_EQ(r.symbolPath, platform::installRootStored() + "dv\\symlib.sym\\r.3");
    r.symbolVariant = 0;
    r.MakeSymbolName();
    EXPECT_EQ(r.symbolPath, platform::installRootStored() + "dv\\symlib.sym\\r");
    platform::setInstallRoot(savedRoot);
}

TEST(LibraryLookup, ModelOnlyRefresh)
{
    BasicPartDocument doc;
    Resistor& r = NewPart<Resistor>(doc, "RMOD");
    r.LoadModelFromLibrary(0, 0);
    const int index = r.modelIndex;
    // values runs parallel to the record's keys. Index 0 is the kind in row 1, so index 1 is row
    // 2, which the library gives as 0.001.
    r.GetModel()->values[1] = "0.9";
    r.LoadModelFromLibrary(0, 1);
    // The record is refilled in place. Other parts refer to it by index and would lose it if a
    // refresh made a new one.
    EXPECT_EQ(r.modelIndex, index);
    EXPECT_EQ(r.GetModelParamValue(2), "0.001");
    EXPECT_EQ(r.GetModel()->useCount, 1) << "a refresh does not count a use";
    EXPECT_EQ(r.GetModel()->pinout, "2 1 2");
}

TEST(LibraryLookup, DatabaseModel)
{
    BasicPartDocument doc;
    Resistor& r = NewPart<Resistor>(doc, "");
    // The part is first given leftovers of an earlier choice: a package, a type text and a counted
    // use of model OLD. The call has to replace the first two and give back the use.
    r.packageIndex = 2;
    r.SetProperty(3, "old type");
    int old = doc.models.FindOrAddModel("OLD");
    doc.models.at(old)->useCount = 1;
    r.modelIndex = old;
    // The entry is found by the model name RR1234-D, but the tolerance follows the ending of the
    // part number RR1234-E, so it is 0.5% and not the 1% that a D gives.
    EXPECT_EQ(r.ApplyDatabaseModel("RR1234-E", 'R', "RR1234-D", StoredFixture()), 1);
    EXPECT_EQ(r.packageIndex, -1);
    EXPECT_EQ(r.partNumber, "RR1234-E");
    EXPECT_EQ(r.name, "RR1234-D");
    EXPECT_EQ(r.GetProperty(1), "10k");
    EXPECT_EQ(r.GetProperty(2), "RR1234-E");
    EXPECT_EQ(r.GetProperty(3), "metal");
    // Row 6 takes the name passed in, whereas a plain load of the same entry puts RRGEN from the
    // header there.
    EXPECT_EQ(r.GetProperty(6), "RR1234-D");
    EXPECT_EQ(r.GetTolerance(1, 1), "0.5%");
    EXPECT_EQ(doc.models.at(old)->useCount, 0);
    EXPECT_EQ(r.GetModel()->useCount, 1);
    EXPECT_EQ(doc.pinoutKeys.back(), "RR1234-D:RR1234-E");

    Capacitor& c = NewPart<Capacitor>(doc, "");
    c.instanceTolerances.clear();
    EXPECT_EQ(c.ApplyDatabaseModel("CC100", 'C', "CTOL", StoredFixture()), 1);
    // CTOL has no .instance line to supply a value, so the part number goes into row 1.
    EXPECT_EQ(c.GetProperty(1), "CC100");
    EXPECT_EQ(c.GetProperty(6), "unknown") << "capacitors and resistors take no model name without .instance";
    EXPECT_EQ(c.GetTolerance(1, 1), "unknown") << "no .instance line, no tolerance code";
}

TEST(ModelText, ParsingIntoARecord)
{
    BasicPartDocument doc;
    Resistor& r = NewPart<Resistor>(doc, "X");
    Model m;
    // The brackets are dropped and keywords match in either case. The first word is the kind in
    // row 1, and the unknown ABC and DEF are gathered in the last row, 8.
    r.ParseModelText("PR (TC1=1 tc2=2 ABC=4 DEF=5)", r.GetModelTable(), m, nullptr);
    EXPECT_EQ(m.keys, (std::vector<std::uint32_t>{1, 2, 3, 8}));
    EXPECT_EQ(m.values, (std::vector<std::string>{"PR", "1", "2", "ABC = 4 DEF = 5"}));
    EXPECT_EQ(r.symbolVariant, 2) << "a kind beginning with P";
    EXPECT_EQ(m.variant, 2);
    Model n;
    // The first parse left the variant at 2, so it is cleared before the part reads a kind that
    // does not begin with P.
    r.symbolVariant = 0;
    // tol belongs to the parameter before it, here TC1 in row 2, and sets only the tolerance under
    // index 1.
    r.ParseModelText("R TC1=1e-3 tol=5%", r.GetModelTable(), n, nullptr);
    EXPECT_EQ(r.GetModelTolerance(2, 1), "5%");
    EXPECT_EQ(r.GetModelTolerance(2, 0), "-");
    Model empty;
    r.ParseModelText("", r.GetModelTable(), empty, nullptr);
    EXPECT_TRUE(empty.keys.empty());
}

TEST(ModelText, KeywordValues)
{
    // The value may follow the keyword after an equals sign or a blank. With a blank before the
    // equals sign the result is empty, as it is for a missing keyword or one that ends the text.
    const struct {
        const char* text;
        const char* value;
    } cases[] = {{".instance Value=10k", "10k"},
                 {".instance value 10k Type=x", "10k"},
                 {".instance Value = 10k", ""},
                 {".instance Type=x", ""},
                 {"Value", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetKeywordValue("Value", c.text), c.value) << c.text;
}

TEST(PrivateModels, ChangeModelCopiesSharedModels)
{
    platform::ScopedRecordingMessages messages;
    BasicPartDocument doc;
    Resistor& r3 = NewPart<Resistor>(doc, "RMOD", 3);
    r3.LoadModelFromLibrary(0, 0);
    Resistor& r4 = NewPart<Resistor>(doc, "RMOD", 4);
    r4.LoadModelFromLibrary(0, 0);
    const int shared = r3.modelIndex;
    // R3 shares RMOD with R4, so the change must not reach the common record. R3 gets a copy named
    // after its designator, and RMOD loses one use.
    r3.ChangeModel(2, "0.005");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Model changed to: _R3_mod");
    EXPECT_NE(r3.modelIndex, shared);
    EXPECT_EQ(r3.GetModel()->name, "_R3_mod");
    EXPECT_EQ(r3.GetProperty(6), "_R3_mod");
    EXPECT_EQ(r3.GetModelParamValue(2), "0.005");
    EXPECT_EQ(r3.GetModelParamValue(4), "50") << "copied from RMOD";
    EXPECT_EQ(r4.GetModelParamValue(2), "0.001") << "RMOD unchanged";
    EXPECT_EQ(doc.models.at(shared)->useCount, 1);

    // The private model now changes in place.
    r3.ChangeModel(2, "0.006");
    // The count still stands at 1, so the second change made no further copy.
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(r3.GetModelParamValue(2), "0.006");
    // No change: same text, the type row, texts that begin with a blank.
    r3.ChangeModel(2, "0.006");
    r3.ChangeModel(1, "X");
    r3.ChangeModel(2, " 1");
    // An empty text is refused as well, so a stored value cannot be cleared this way.
    r3.ChangeModel(2, "");
    EXPECT_EQ(r3.GetModelParamValue(2), "0.006");
    EXPECT_EQ(r3.GetModelParamValue(1), "R");
    // A value beginning with a byte above 127 is stored.
    r3.ChangeModel(2, "\xc2\xb5"
                      "5");
    // The literal is in two pieces because a \x escape takes in all hex digits that follow, and
    // the 5 would become part of it.
    EXPECT_EQ(r3.GetModelParamValue(2), "\xc2\xb5"
                                        "5");

    // A taken name gets an X.
    int taken = doc.models.FindOrAddModel("_R4_mod");
    // The use count marks the name as taken by another part.
    doc.models.at(taken)->useCount = 1;
    // R4 is by now the only user of RMOD and still gets a copy, so a use count of 1 is not enough
    // for a change in place.
    r4.ChangeModel(2, "0.007");
    EXPECT_EQ(messages.shown.back().text, "Model changed to: _R4_modX");
    EXPECT_EQ(r4.GetModel()->name, "_R4_modX");

    // Without a model the part gets a private one, silently.
    Resistor& r5 = NewPart<Resistor>(doc, "", 5);
    r5.ChangeModel(2, "0");
    EXPECT_EQ(r5.modelIndex, -1) << "the default without a stored value changes nothing";
    r5.ChangeModel(2, "0.1");
    EXPECT_EQ(r5.GetModel()->name, "_R5_mod");
    EXPECT_EQ(r5.name, "_R5_mod");
    EXPECT_EQ(r5.GetModelParamValue(2), "0.1");
    // The count is still 2, from R3 and R4: the new model for R5 was made without a message.
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST(LibraryLookup, DamagedLibrariesNeverCrash)
{
    const std::string good = ReadLibraryText(kFixture);
    const std::string path = ::testing::TempDir() + "damaged.lib";
    std::vector<std::string> texts;
    // Cuts the fixture after every seventh byte, starting with an empty file, so the text breaks
    // off inside headers, keywords and values alike.
    for (std::size_t n = 0; n <= good.size(); n += 7)
        texts.push_back(good.substr(0, n));
    texts.push_back(std::string("*****\r\n.model RMOD") + std::string(5000, '('));
    texts.push_back(std::string("*****\r\n.model RMOD R tol=") + "\r\n*****");
    // The length is given because the text contains zero bytes, at which the constructor would
    // otherwise stop. The 34 are 33 characters and the literal's closing zero.
    texts.push_back(std::string("\0\0*****.model RMOD\0R TC1=\xff\r\n*****", 34));
    texts.push_back(";RMOD;" + std::string(1000, 'x') + "\r\n.model RMOD R\r\n*****");
    for (const std::string& t : texts) {
        {
            // The inner block closes the stream, so the whole text is on disk before the part
            // opens the file.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << t;
        }
        BasicPartDocument doc;
        Resistor& r = NewPart<Resistor>(doc, "RMOD");
        r.libraryPath = platform::toStoredPath(path);
        r.LoadModelFromLibrary(0, 0);
        // The refresh and the database call run on the part as the first load left it, so a
        // half-read model goes through them too.
        r.LoadModelFromLibrary(0, 1);
        r.ApplyDatabaseModel("RR1", 'R', "RMOD", r.libraryPath);
        std::string line;
        r.GetNetlistText(line, r.runIndex);
        r.GetModelText();
        // What is read depends on the damage, so no values are compared. The test passes if all
        // calls return and the part still writes an element line.
        EXPECT_FALSE(line.empty());
    }
}
