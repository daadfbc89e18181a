// Netlist text brought into the browser document: the logical lines of a
// netlist and the sections they are sorted into, a document built from a
// netlist file, an older drawing completed from its netlist and control
// files, and parameter lines loaded into the current configuration.
#include "fake_drawing.h"

#include "browser/exports/netlist_import.h"
#include "browser/parts/mosfet.h"
#include "browser/parts/subckt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace browser;
using namespace browsertest;

namespace {

namespace fs = std::filesystem;

// A scratch folder that goes with the test.
class ScratchFolder {
public:
    // A folder left behind by an aborted run is emptied first. Without that, a stale netlist or
    // control file of the same name could be picked up by a case that expects none.
    explicit ScratchFolder(const std::string& name) : path_(fs::path(testing::TempDir()) / name)
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    // Binary mode keeps the bytes as given, so the \r\n, lone \n and zero bytes in the test texts
    // reach the disk unchanged on every platform.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string file = (path_ / name).string();
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before its path is handed to the code under test.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Builds a path without creating the file. The conversion test uses it for drawing names such
    // as amp.drw that do not exist on disk.
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Keeps the texts in the order they were shown, so a comparison with an expected list also checks
// the sequence and that nothing extra appeared.
std::vector<std::string> MessageTexts(const platform::RecordingMessageService& messages)
{
    std::vector<std::string> texts;
    for (const auto& m : messages.shown)
        texts.push_back(m.text);
    return texts;
}

// Empty slots and parts with a nonzero deletedState are passed over, and the first match wins. The
// result is null when no live part carries the designator, so check it before use where the part
// may be absent.
Part* PartNamed(PartBrowser& doc, const std::string& refDes)
{
    for (int i = 0; i < doc.partCount(); ++i)
        if (Part* p = doc.partAt(i); p && p->deletedState == 0 && p->refDes == refDes)
            return p;
    return nullptr;
}

} // namespace

// A line starting with + is appended to the one before it without the +. A blank is put in between
// if the text has none of its own, and blanks already there stay: "+BF=100" adds " BF=100", while
// "+  VAF=50" keeps both of its blanks.
TEST(NetlistLines, ContinuationsJoinAndSubcircuitBlocksStayOneLine)
{
    using Lines = std::vector<std::string>;
    const struct {
        const char* what;
        // Physical lines carry no line ends. In the logical list a whole subcircuit block is one
        // entry, with \r\n between its lines and none after the last, whether it was closed by
        // .ends or by the end of the input.
        Lines physical;
        Lines logical;
    } cases[] = {
        {"one line each", {"R1 1 2 1k", "* note", ".TRAN 1u 1m"}, {"R1 1 2 1k", "* note", ".TRAN 1u 1m"}},
        {"leading blanks dropped", {"  R1 1 2 1k", "\tC1 2 0 1u"}, {"R1 1 2 1k", "C1 2 0 1u"}},
        {"continuation with its blank", {"R1 1 2", "+ 1k", "C1 2 0 1u"}, {"R1 1 2 1k", "C1 2 0 1u"}},
        {"continuation without a blank", {".model QN NPN", "+BF=100", "+  VAF=50"}, {".model QN NPN BF=100  VAF=50"}},
        {"subcircuit block with a continuation inside",
         {".SUBCKT AMP a b", "R1 a b", "+ 2k", "* inside", ".ENDS AMP", "X1 1 2 AMP"},
         {".SUBCKT AMP a b\r\nR1 a b 2k\r\n* inside\r\n.ENDS AMP", "X1 1 2 AMP"}},
        {"nested blocks end with the outer .ends",
         {".subckt OUT a", ".subckt IN b", "R1 b 0 1", ".ends IN", "X2 a IN", ".ends OUT", "R9 a 0 1"},
         {".subckt OUT a\r\n.subckt IN b\r\nR1 b 0 1\r\n.ends IN\r\nX2 a IN\r\n.ends OUT", "R9 a 0 1"}},
        {"block left open at the end",
         {"R1 1 0 1", ".SUBCKT U a", "R2 a 0 1"},
         {"R1 1 0 1", ".SUBCKT U a\r\nR2 a 0 1"}},
        {"continuation of the last line", {"V1 1 0", "+ DC 5"}, {"V1 1 0 DC 5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetlistLogicalLines(c.physical), c.logical) << c.what;
}

TEST(NetlistLines, EachLineGoesToItsSection)
{
    // The input mixes upper and lower case on purpose: "npn" against "NPN" decides the section of
    // a model, while "Amp" shows how a name is stored compared with the text around it.
    const std::string file = "   A title\r\n"
                             "R1 in out 1k\r\n"
                             "* a comment\r\n"
                             ".TRAN 1u 1m\r\n"
                             ".model QN NPN(BF=100)\r\n"
                             ".model QL npn BF=50\r\n"
                             ".MODEL DRV xyz gain=2\r\n"
                             ".model DX D IS=1e-14\r\n"
                             ".subckt Amp a b\r\n"
                             "R1 a b 1k\r\n"
                             ".ends\r\n"
                             "; old comment\r\n"
                             ".END\r\n";
    // The closing .END turns up in none of the sections below, whereas the .ends of the subcircuit
    // stays as part of its block.
    const NetlistSections sections = SortNetlistText(file);
    // The title comes first with its leading blanks removed, followed by comments of both kinds
    // and the analysis statement in file order.
    EXPECT_EQ(sections.converted, "A title\r\n* a comment\r\n.TRAN 1u 1m\r\n; old comment\r\n");
    // The R1 inside the subcircuit must not appear here. Its block is a single logical line and
    // goes to the subcircuits as a whole.
    EXPECT_EQ(sections.elements, "R1 in out 1k\r\n");
    EXPECT_EQ(sections.models, std::string(kModelSectionHead) + ".model QN NPN(BF=100)\r\n.model DX D IS=1e-14\r\n");
    // The type table is matched in its exact case.
    EXPECT_EQ(sections.codeModels,
              std::string(kCodeModelSectionHead) + ".model QL npn BF=50\r\n.MODEL DRV xyz gain=2\r\n");
    EXPECT_EQ(sections.subcircuits, std::string(kSubcircuitSectionHead) + ".subckt Amp a b\r\nR1 a b 1k\r\n.ends\r\n");
    // Both model sections feed this one set, so QL and DRV are listed although their lines were
    // sorted as code models.
    EXPECT_EQ(sections.modelNames, (std::set<std::string>{"QN", "QL", "DRV", "DX"}));
    // The name is stored in upper case, while the block text checked above keeps "Amp" as written.
    EXPECT_EQ(sections.subcircuitNames, std::set<std::string>{"AMP"});
}

// The letter tells which kind of part a model type belongs to, and 'A' is the answer for whatever
// the table does not hold. SortNetlistText files QL and DRV under code models, which agrees with
// the 'A' given here for "npn" and "xyz".
TEST(NetlistLines, ModelTypeTable)
{
    // The last five rows must miss: a lower-case spelling, an unknown type, the mere beginning of
    // a type ("N"), the empty string, and a text with a comma in it.
    const struct {
        const char* type;
        char letter;
    } cases[] = {{"NPN", 'Q'}, {"PNP", 'Q'}, {"NMOS", 'M'}, {"D", 'D'},   {"NJF", 'J'},
                 {"CSW", 'W'}, {"SW", 'S'},  {"LTRA", 'O'}, {"URC", 'U'}, {"NMF", 'Z'},
                 {"npn", 'A'}, {"xyz", 'A'}, {"N", 'A'},    {"", 'A'},    {"C,C", 'A'}};
    for (const auto& c : cases)
        EXPECT_EQ(ModelTypeLetter(c.type), c.letter) << c.type;
}

// A netlist file becomes parts with their nodes in configuration 0; the
// models and subcircuits it defines go into the document's tables, and the
// user statements hold the lines the parts do not take, the unused models
// and subcircuits the file defined and its code models.
TEST(InitializeFromNetlist, PartsTablesAndTheComposedUserStatements)
{
    platform::ScopedRecordingMessages messages;
    ScratchFolder folder("browser_netlist_init");
    // Each kind of definition comes once used and once spare: Q1 takes QN and X1 takes AMP, while
    // nothing refers to QSPARE or SPARE. DRV has a type outside the table, and %PIN starts with a
    // character no part class claims.
    const std::string path = folder.Write("amp.cir", "Amplifier\r\n"
                                                     "* biased from the rail\r\n"
                                                     "R1 in out 1k\r\n"
                                                     "Q1 c b 0 QN\r\n"
                                                     "X1 in out AMP\r\n"
                                                     "%PIN 1 2\r\n"
                                                     ".model QN NPN BF=100\r\n"
                                                     ".model QSPARE PNP BF=50\r\n"
                                                     ".model DRV xyz gain=2\r\n"
                                                     ".SUBCKT AMP a b\r\n"
                                                     "R1 a b\r\n"
                                                     "+ 2k\r\n"
                                                     ".ENDS\r\n"
                                                     ".SUBCKT SPARE x\r\n"
                                                     "R1 x 0 1\r\n"
                                                     ".ENDS\r\n"
                                                     ".TRAN 1u 1m\r\n"
                                                     ".END\r\n");
    Drawing d;
    ASSERT_TRUE(d.doc->InitializeFromNetlist(path));

    // A line no part class takes is kept after the other lines. The section
    // heads are upper-cased with the definitions they held; a model or
    // subcircuit the parts use stays in the document alone.
    EXPECT_EQ(d.fake->userList, "** CONVERTED STATEMENTS **\r\n"
                                "Amplifier\r\n"
                                "* biased from the rail\r\n"
                                ".TRAN 1u 1m\r\n"
                                "%PIN 1 2\r\n"
                                "** MODEL CALLS **\r\n"
                                "\r\n.MODEL QSPARE PNP BF=50\r\n"
                                "** SUBCIRCUIT CALLS **\r\n"
                                "\r\n.SUBCKT SPARE X\r\nR1 X 0 1\r\n.ENDS\r\n"
                                "** Code Model Calls **\r\n"
                                ".model DRV xyz gain=2\r\n");

    // There is also an R1 inside AMP with the value 2k. Finding 1k shows that the top-level
    // resistor became the part and the inner one stayed in the subcircuit text.
    Part* r = PartNamed(*d.doc, "R1");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetProperty(1), "1k");
    Part* q = PartNamed(*d.doc, "Q1");
    ASSERT_NE(q, nullptr);
    // The index is checked before it is used, since a part without a model would have no valid
    // entry to look up in the table.
    ASSERT_GE(q->modelIndex, 0);
    EXPECT_EQ(d.doc->models.at(q->modelIndex)->name, "QN");
    auto* x = dynamic_cast<xSubckt*>(PartNamed(*d.doc, "X1"));
    ASSERT_NE(x, nullptr);
    const int amp = d.doc->subckts.FindSubckt("AMP");
    ASSERT_GE(amp, 0);
    // The part refers to its subcircuit by position in the document's table, so the index has to
    // agree with what a search by name returns.
    EXPECT_EQ(x->currentIndex, amp);
    // The stored text starts after the subcircuit's name, in upper case and with continuations
    // joined: ".SUBCKT AMP a b", "R1 a b", "+ 2k" becomes "A B", "R1 A B 2K".
    EXPECT_EQ(d.doc->subckts.at(amp)->text, "A B\r\nR1 A B 2K\r\n.ENDS\r\n");
    EXPECT_TRUE(messages.shown.empty());
}

TEST(InitializeFromNetlist, AFileThatCannotBeOpenedIsRefused)
{
    Drawing d;
    d.fake->userList = "kept";
    // A refused file must leave the document as it was, so the user statements set beforehand are
    // compared again after the call.
    EXPECT_FALSE(d.doc->InitializeFromNetlist(testing::TempDir() + "no_such_netlist.cir"));
    EXPECT_EQ(d.fake->userList, "kept");
}

namespace {

// A drawing of the older editor generation whose parts the editor has made
// again: the browser completes them from the netlist and control files.
struct OlderDrawing {
    Drawing d;
    std::vector<int> ids;

    // Each pair is a reference designator and a part name. For parts that need a definition, the
    // name is that of the model or subcircuit, as with Q2 and QMISSING, whose netlist line names
    // the same model.
    void Make(const std::vector<std::pair<const char*, const char*>>& parts)
    {
        for (const auto& [refDes, name] : parts) {
            const int id = d.doc->MakeNewPartId(refDes, name, 0);
            ids.push_back(id);
            // The parts are placed in configuration 0 with an empty node list.
            d.fake->Place(0, id, {});
        }
    }
};

// The texts are compared character for character, so the line breaks matter: this one uses \n
// alone, and the failure text below uses \r\n.
const char* const kConversionDone =
    "The conversion was completed without errors.\nPlease review User Statements in <Actions>, \"Simulation "
    "\nSetup\" and move analysis control statement into their\nappropriate analysis dialog forms. This step is\n"
    "necessary to generate proper .print statements and\nfor measurement scripts to work properly\n";
const char* const kConversionFailed =
    "Errors have been detected in the conversion\r\nLook in <Actions>, Simulation Setup, Edit\r\nTo review the error "
    "messages";

} // namespace

TEST(Dravmont4Convert, AnOlderAmplifierGivesItsUserStatementsAndTheFinalMessage)
{
    platform::ScopedRecordingMessages messages;
    // The inputs are read from the test data folder. The path given to the conversion names the
    // drawing, and the netlist and control file are found beside it under the same base name.
    const std::string data = std::string(KORVALEN_TEST_DATA) + "/older_drawing/";
    OlderDrawing older;
    older.Make({{"R1", "RESISTOR"}, {"Q1", "QN"}, {"M1", "NM"}, {"X1", "LOAD"}});
    older.d.doc->Dravmont4Convert(data + "amp4.drw");

    // The statements before the marker line with the control file, the
    // subcircuit the netlist held there given to X1, and the model no part
    // uses.
    EXPECT_EQ(older.d.fake->userList,
              ".OPTIONS GMIN=1e-12\r\n.TRAN 1u 1m\r\n.PRINT TRAN V(out)\r\n\r\n.MODEL DSPARE D IS=1e-14\r\n");
    EXPECT_EQ(MessageTexts(messages), std::vector<std::string>{kConversionDone});
    PartBrowser& doc = *older.d.doc;
    EXPECT_EQ(PartNamed(doc, "R1")->GetProperty(1), "1k");
    // Casting to a reference throws std::bad_cast if the part is of another class, which fails the
    // test here instead of letting it go on with a wrong object.
    auto& m1 = dynamic_cast<MosFet&>(*PartNamed(doc, "M1"));
    EXPECT_EQ(m1.modelLevel, 3);
    auto& x1 = dynamic_cast<xSubckt&>(*PartNamed(doc, "X1"));
    EXPECT_EQ(x1.currentIndex, doc.subckts.FindSubckt("LOAD"));
    EXPECT_TRUE(doc.conversionText.empty());
}

// Parameter lines against the configuration's parameters "A=1 B=2": an
// unchanged list is reported and left alone; a changed one replaces the
// configuration's and the count of its entries is reported.
TEST(SetParameters, UnchangedListsAreLeftAndNewOnesCounted)
{
    using Texts = std::vector<std::string>;
    const struct {
        const char* what;
        const char* text;
        bool report;
        // Expected in the order shown: the warning about a duplicate comes before the count. The
        // list is empty when reporting is off.
        Texts messages;
        Texts names;
        Texts values;
    } cases[] = {
        {"same names and values in another case and order",
         "b 2\r\na 1\r\n",
         true,
         {"No parameter change."},
         {"A", "B"},
         {"1", "2"}},
        {"unchanged without report", "A 1\r\nB 2\r\n", false, {}, {"A", "B"}, {"1", "2"}},
        {"one new value", "C 3\r\n", true, {"1 parameter loaded."}, {"C"}, {"3"}},
        {"one new value without report", "C 3\r\n", false, {}, {"C"}, {"3"}},
        {"a changed value", "A 1\r\nB 5\r\n", true, {"2 parameters loaded."}, {"A", "B"}, {"1", "5"}},
        {"a comment and an empty value",
         "; note\r\nA 1\r\nB\r\n",
         true,
         {"2 parameters loaded."},
         {"A", "B"},
         {"1", "???"}},
        {"a duplicate with another value",
         "A 1\r\na 7\r\nB 2\r\n",
         true,
         {"Duplicate parameters for a, 7 used.", "2 parameters loaded."},
         {"A", "B"},
         {"7", "2"}},
    };
    for (const auto& c : cases) {
        platform::ScopedRecordingMessages messages;
        Drawing d;
        d.doc->SelectConfig(0);
        // Stops the test here if configuration 0 is absent, because the next line dereferences the
        // result.
        ASSERT_NE(d.doc->FindConfig(0), nullptr);
        // The reference is held across SetParameters, so the checks below read the same
        // configuration object that was filled beforehand.
        CConfig& config = *d.doc->FindConfig(0);
        // Names and values are parallel lists: the value at a position belongs to the name at the
        // same position, so both must be set to the same length.
        config.parameterNames = {"A", "B"};
        config.parameterValues = {"1", "2"};
        // No warning before overwriting: the confirm flag is off.
        EXPECT_FALSE(d.doc->SetParameters(c.text, false, c.report)) << c.what;
        // The messages and the lists tell a changed configuration from an unchanged one. The
        // return value does not, as it is false in each of these cases.
        EXPECT_EQ(MessageTexts(messages), c.messages) << c.what;
        EXPECT_EQ(config.parameterNames, c.names) << c.what;
        EXPECT_EQ(config.parameterValues, c.values) << c.what;
    }
}

// Only statements ahead of the *DRAVMONT line are taken from the netlist. In the first case that
// line is missing, so .OPTIONS is dropped and just the control file arrives, after an empty line.
// With no path given, .TEMP is added behind the existing statements and the control file is
// ignored. Parts without a model are logged at the top of the user statements and switch the
// closing message to the failure text.
TEST(Dravmont4Convert, StatementsControlFileAndMissingModels)
{
    using Texts = std::vector<std::string>;
    using Parts = std::vector<std::pair<const char*, const char*>>;
    const struct {
        const char* what;
        // Null differs from an empty text: the file is then not written at all, and the conversion
        // ends with no message and the statements untouched, even if a control file is there.
        const char* cir; // null: no netlist beside the drawing
        const char* cnt; // null: no control file
        Parts parts;
        bool pathGiven; // else the drawing's own path is used
        const char* userBefore;
        const char* userAfter;
        Texts messages;
    } cases[] = {
        {"no marker line: the control file still comes in",
         "Title\r\n.OPTIONS ITL1=200\r\nR1 1 0 1k\r\n.END\r\n",
         ".DC V1 0 5 1\r\n",
         {{"R1", "RESISTOR"}},
         true,
         "",
         "\r\n.DC V1 0 5 1\r\n",
         {kConversionDone}},
        {"no path: the drawing's statements, no control file",
         "Title\r\n.TEMP 50\r\n*DRAVMONT\r\nR1 1 0 1k\r\n",
         ".DC V1 0 5 1\r\n",
         {{"R1", "RESISTOR"}},
         false,
         ".NOISE V(1) V1 10\r\n",
         ".NOISE V(1) V1 10\r\n.TEMP 50\r\n",
         {kConversionDone}},
        {"parts without models are logged first",
         "Title\r\n*DRAVMONT\r\nQ2 1 2 0 QMISSING\r\nX3 1 0 NOSUCH\r\nD1 1 0 DOK\r\n.model DOK D IS=1e-14\r\n",
         nullptr,
         {{"Q2", "QMISSING"}, {"X3", "NOSUCH"}, {"D1", "DOK"}},
         true,
         "",
         "Q2 has no model\r\nX3 has no model\r\n\r\n",
         {kConversionFailed}},
        {"no netlist: nothing happens", nullptr, ".DC V1 0 5 1\r\n", {{"R1", "RESISTOR"}}, true, "kept", "kept", {}},
    };
    for (const auto& c : cases) {
        platform::ScopedRecordingMessages messages;
        // The folder name itself contains a dot, so cutting the path at its first dot instead of
        // at the file's extension would miss amp.cir.
        ScratchFolder folder("older.v4");
        if (c.cir)
            folder.Write("amp.cir", c.cir);
        if (c.cnt)
            folder.Write("amp.cnt", c.cnt);
        OlderDrawing older;
        // This path is what the conversion falls back on when it is given none. Its extension is
        // different and in capitals, yet amp.cir must still be found beside it.
        older.d.fake->path = folder.Path("amp.DWG");
        older.d.fake->userList = c.userBefore;
        older.Make(c.parts);
        // An empty string stands for "no path given" and makes the conversion use the drawing's
        // own path.
        older.d.doc->Dravmont4Convert(c.pathGiven ? folder.Path("amp.drw") : std::string());
        EXPECT_EQ(older.d.fake->userList, c.userAfter) << c.what;
        EXPECT_EQ(MessageTexts(messages), c.messages) << c.what;
        // The log of the conversion must be cleared after a failure too. By then its lines have
        // been moved into the user statements checked above.
        EXPECT_TRUE(older.d.doc->conversionText.empty()) << c.what;
    }
}

// Netlist files are outside input: damaged or odd ones are read to the end
// without harm, and every line ends up somewhere the user can see.
TEST(InitializeFromNetlist, DamagedFilesAreReadWithoutHarm)
{
    const struct {
        const char* what;
        // A std::string and not a char pointer, because one of the texts contains a zero byte and
        // would otherwise end there.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"title only without a line end", "title"},
        {"lone continuation lines", "t\r\n+\r\n+\r\n+ 1k\r\n"},
        {"block never closed", "t\r\n.SUBCKT\r\n.subckt A\r\n+\r\nR1 a 0 1\r\n"},
        {"stray .ends", "t\r\n.ends\r\n.ENDS X\r\nR1 1 0 1\r\n"},
        {"statements without names", "t\r\n.model\r\n.model M\r\n.subckt\r\n.ends\r\nX\r\nR\r\n"},
        {"bytes of every value",
         [] {
             // The title line comes first so that the odd bytes fall into the body of the netlist.
             std::string bytes = "t\r\n";
             // Values 10 and 13 are in this run as well, so the bytes are themselves split over
             // several lines.
             for (int i = 1; i < 256; ++i)
                 bytes += static_cast<char>(i);
             // Zero is added through a counted string, since appending the literal "\0" would add
             // nothing. The resistor after it has an opening brace that is not closed.
             return bytes + std::string(1, '\0') + "\r\nR1 1 0 {unclosed\r\n";
         }()},
        {"long lines", "t\r\n" + std::string(100000, 'R') + "\r\n.model Q NPN " + std::string(50000, '(') + "\r\n"},
        {"line feeds alone and blank lines", "t\n\n   \nR1 1 0 1\n.model D1 D\n\n"},
    };
    for (const auto& c : cases) {
        platform::ScopedRecordingMessages messages;
        ScratchFolder folder("damaged_netlist");
        const std::string path = folder.Write("damaged.cir", c.text);
        Drawing d;
        // Damage is no reason to refuse a file: even an empty one gives true, in contrast to a
        // file that cannot be opened.
        EXPECT_TRUE(d.doc->InitializeFromNetlist(path)) << c.what;
        // Searching backwards from position 0 can match just at the start, so this is a "starts
        // with" test. The section head must come first even when the file held nothing.
        EXPECT_EQ(d.fake->userList.rfind("** CONVERTED STATEMENTS **\r\n", 0), 0u) << c.what;
    }
}
