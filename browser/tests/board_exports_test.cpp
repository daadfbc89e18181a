// The board exports: the bill of materials (fixed columns and CSV), the
// layout netlists (Tango and Tavrin PWB, PADS, Quenby Tollgate V6, OrCAD/PCB
// II, WINBOARD) and the logical library definition, each compared whole
// with the text expected of a small drawing; the pin names and part data
// they are collected with; and the files the entry point writes.
#include "board_fixture.h"
#include "fake_drawing.h"

#include "browser/exports/board_design.h"
#include "browser/exports/board_exports.h"
#include "browser/exports/bom_export.h"
#include "browser/exports/logical_library.h"
#include "browser/exports/pcb_netlists.h"
#include "browser/parts/subckt.h"
#include "platform/byte_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace browser;
using namespace browsertest;

namespace {

// Checks the exporters of a drawing by comparing what they write with texts spelled out here. Some
// tests take a BoardFixture, a small amplifier drawing, through ExportBoardFile and read the files
// back; others fill a BoardDesign by hand and call a single text or refusal function, so that one
// odd name or pin can be tried alone. Expected texts are written with bare line feeds and pass
// through BoardCrLf before the comparison. Files go to one scratch folder that the tests share and
// do not empty. The last test compares a 200-part drawing with golden files stored with the test
// data.
std::string ReadBoardFile(const std::string& path)
{
    auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The text with each line feed written as carriage return and line feed,
// as every export writes its lines.
std::string BoardCrLf(std::string_view text)
{
    // Give it bare line feeds only: a text that already holds a carriage return before its line
    // feed would come out with two.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// printf's "%-*s".
std::string BoardColumn(const std::string& text, std::size_t width)
{
    // As in printf the width is a minimum, so a longer text comes back whole. The comparison must
    // come before the subtraction: with a width of 3 and five characters the unsigned difference
    // would wrap to a huge count. BoardColumn("R1", 46) is R1 and 44 blanks.
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// Creates the folder on first use; a folder that already exists is no error. What earlier tests or
// runs wrote is still there, so a test that needs a file to be absent must use a name that nothing
// else writes.
std::string BoardScratch(const std::string& name)
{
    const std::string folder = testing::TempDir() + "board_exports/";
    std::filesystem::create_directories(folder);
    return folder + name;
}

// A part of a hand-made design without a package: its node rows carry the
// pin names and nets given.
BoardPart LooseBoardPart(int id, char letter, const std::string& refDes, const std::string& typeText,
                         const std::vector<std::pair<std::string, std::string>>& pinNets = {})
{
    // Value, part number and zone are left for the caller to fill in. The type text doubles as the
    // type, and only the letter R gets a class name of its own.
    BoardPart part;
    part.partId = id;
    part.letter = letter;
    part.refDes = refDes;
    part.typeText = part.type = typeText;
    part.className = letter == 'R' ? "Resistor" : "Part";
    // Rows are numbered upward from 4 in the order of the pairs, the numbering that the pin-name
    // test also uses when it writes its rows by hand.
    int row = 4;
    for (const auto& [pin, net] : pinNets)
        part.nodeRows.push_back({row++, pin, net, false});
    return part;
}

// A section of a packaged part of the component.
BoardPart SectionBoardPart(int id, const std::string& refDes, const std::string& label, int refNumber,
                           const BoardComponent& component, int section)
{
    // Starts from a loose part whose type is the component's name, then adds what makes it one
    // section of a package. Sections that belong together must be given the same label, because
    // the label also serves as the package key unless the caller replaces it.
    BoardPart part = LooseBoardPart(id, 'U', refDes, component.name);
    part.packaged = true;
    part.packageLabel = label;
    part.packageRefNumber = refNumber;
    part.packageKey = label;
    part.component = component;
    // The section counts from 0, and at() throws for one the component lacks, so a mistake in a
    // test's setup shows at once. The pin count beside it is taken from section 0, whichever
    // section is being built.
    part.sectionPins = component.sections.at(static_cast<std::size_t>(section));
    part.firstSectionPinCount = static_cast<int>(component.sections.at(0).size());
    return part;
}

} // namespace

TEST(BoardExports, TheAmplifierInEveryFormat)
{
    // Component blocks in brackets come first, then one block in parentheses per net. A
    // component's third line is its part number, or its value when it has none: R1 shows RC0805
    // but C1 shows 1u. The two op-amp sections appear as the single component X1.
    const std::string tango =
        "[\nR1\n0805\nRC0805\n]\n[\nR2\n0805\nRC0805\n]\n[\nC1\nCapacitor\n1u\n]\n[\nX1\nDIP8\nDUALOP\n]\n"
        "(\n0\nC1-2\nX1-3\nX1-5\n)\n(\nIN\nR1-1\n)\n(\nINV\nR1-2\nR2-1\nX1-2\n)\n(\nOUT\nR2-2\nX1-1\n)\n"
        "(\nV+\nX1-8\nC1-1\n)\n(\nFB2\nX1-6\nX1-7\n)\n(\nV-\nX1-4\n)\n";
    std::string tavrin = tango;
    // Derives the second variant from the first by putting three line feeds before each closing
    // bracket. The insertion moves the bracket from at to at + 3 and its line feed to at + 4, so
    // the search resumes at at + 5; any earlier start could find the same bracket again and never
    // end.
    for (std::size_t at = tavrin.find("]\n"); at != std::string::npos; at = tavrin.find("]\n", at + 5))
        tavrin.insert(at, "\n\n\n");
    // The PADS variants share these part lines and the net lines below and differ in the headings
    // around them, so each expected file is put together from the two pieces.
    const std::string padsParts = "R1     0805\nR2     0805\nC1     Capacitor\nX1     DIP8\n";
    const std::string padsPins = "0\nC1.2 X1.3 X1.5 \n{S}IN\nR1.1 \n{S}INV\nR1.2 R2.1 X1.2 \n{S}OUT\nR2.2 X1.1 \n"
                                 "{S}V+\nX1.8 C1.1 \n{S}FB2\nX1.6 X1.7 \n{S}V-\nX1.4 ";
    // Fills in the word a variant writes before each net name. The first net, 0, has no marker and
    // gets its prefix in front of the whole text. Each search starts again from the beginning,
    // which ends only because no prefix contains the marker itself.
    auto signals = [&](const std::string& prefix) {
        std::string text = prefix + padsPins;
        for (std::size_t at = text.find("{S}"); at != std::string::npos; at = text.find("{S}"))
            text.replace(at, 3, prefix);
        return text;
    };
    // The footprints line up under their heading although the widths differ: the heading has 1 +
    // 45 + 1 + 46 + 1 = 94 characters before it, and a part line has 46 + 6 + 41 + 1 = 94. The
    // values do not line up, as they start at column 52 and their heading at 47.
    const std::string quenbyParts =
        "#Korvalen formatted netlist for Quenby Tollgate V6\n#" + BoardColumn("Reference Designator", 45) + " " +
        BoardColumn("Value", 46) + " Foot Print\n" + BoardColumn("R1", 46) + " PART " + BoardColumn("10k", 41) +
        " 0805 \n" + BoardColumn("R2", 46) + " PART " + BoardColumn("100k", 41) + " 0805 \n" + BoardColumn("C1", 46) +
        " PART " + BoardColumn("1u", 41) + " Capacitor \n" + BoardColumn("X1", 46) + " PART " +
        BoardColumn("DUALOP", 41) + " DIP8 \n";
    // Here pins are listed under their component, not under their net, and in rising pin order. X1
    // shows the pins of both sections and its two supply pins, 4 and 8, in one block.
    const std::string orcad =
        "(\n {Korvalen formatted OrCAD/PCB II netlist}\n"
        " ( 00000001 0805 R1 10k\n  (1 IN)\n  (2 INV)\n )\n"
        " ( 00000002 0805 R2 100k\n  (1 INV)\n  (2 OUT)\n )\n"
        " ( 00000003 Capacitor C1 1u\n  (1 V+)\n  (2 0)\n )\n"
        " ( 00000004 DIP8 X1 DUALOP\n  (1 OUT)\n  (2 INV)\n  (3 0)\n  (4 V-)\n  (5 0)\n  (6 FB2)\n"
        "  (7 FB2)\n  (8 V+)\n )\n)\n";
    // The number before the designator is not a running count: R1, R2 and C1 have 0, 1 and 2, but
    // the packaged X1 has 1 again. A change to how it is made shows here.
    const std::string winboard =
        "WINBOARD\n`T \"amp\";\n`F \"/work/amp.drw\";\n"
        "`M 0805,,10k,0,R1,C,GR1\n  (1 IN X 0.0)\n  (2 INV X 0.0)\n;\n"
        "`M 0805,,100k,1,R2,C,GR1\n  (1 INV X 0.0)\n  (2 OUT X 0.0)\n;\n"
        "`M Capacitor,,1u,2,C1,C,GR1\n  (1 V+ X 0.0)\n  (2 0 X 0.0)\n;\n"
        "`M DIP8,,DUALOP,1,X1,C,GR1\n  (1 OUT X 0.0)\n  (2 INV X 0.0)\n  (3 0 X 0.0)\n  (4 V- X 0.0)\n  (5 0 X 0.0)\n"
        "  (6 FB2 X 0.0)\n  (7 FB2 X 0.0)\n  (8 V+ X 0.0)\n;\n";
    // The bill is sorted, so C1 comes before R1 although the drawing has the resistors first. X1A
    // and X1B are two sections of one package and count as quantity 1; the second designator
    // stands alone on its line after 50 blanks, the sum of the first three columns (8 + 10 + 32).
    const std::string bomText = "Item    Quantity  Part Number - Value             Ref Des     Zone\n\n"
                                "1       1         Capacitor - 1u                  C1          A1\n"
                                "2       1         RC0805 - 10k                    R1          A1\n"
                                "3       1         RC0805 - 100k                   R2          A1\n"
                                "4       1         DUALOP                          X1A         A1\n" +
                                std::string(50, ' ') + "X1B         A1\n";
    const std::string bomCsv = "Item,Quantity,Part Number,Value,Ref Des,Zone\n\n1,1,Capacitor,1u,C1,A1\n"
                               "2,1,RC0805,10k,R1,A1\n3,1,RC0805,100k,R2,A1\n4,1,DUALOP,,X1A,A1\n,,,,X1B,A1\n";
    // Each part number is defined twice, once plain and once with its footprint added to the name.
    // R1 and R2 share RC0805 and 0805 and so give one pair. For the op-amp the pin translation
    // lists section A as (3, 2, 1) and section B as the alternative (5, 6, 7). C1 has no footprint
    // and leaves an error line where its definition would stand.
    const std::string library =
        "loglib\n"
        "\npart \"RC0805\" : class R 0805 {\n  pin (positive, negative);\n"
        "  xlat (positive, negative) to (1, 2);\n}\n"
        "part \"RC0805_0805\" : class R 0805 {\n  pin (positive, negative);\n"
        "  xlat (positive, negative) to (1, 2);\n  swap internal (((1, 2)));\n}\n"
        "**** Error: No footprint for C1\n"
        "\npart \"DUALOP\" : class X DIP8 {\n  pin (1, 2, 3);\n  xlat (1, 2, 3) to (1, 2, 3);\n}\n"
        "part \"DUALOP_DIP8\" : class X DIP8 {\n  pin (1, 2, 3);\n  net \"V+\" : (8);\n"
        "  net \"V-\" : (4);\n  xlat (1, 2, 3) to (3, 2, 1)\n    or (5, 6, 7);\n"
        "  swap internal (((3, 2),1),((5, 6),7));\n}\n"
        "\nend.\n";
    struct {
        BoardExportKind kind;
        std::string file;
        std::string partList; // empty: the format writes none
    } const cases[] = {
        {BoardExportKind::BomText, bomText, ""},
        {BoardExportKind::BomCsv, bomCsv, ""},
        {BoardExportKind::TangoPwb, tango, ""},
        {BoardExportKind::TavrinPwb, tavrin, ""},
        {BoardExportKind::Pads2000,
         "\n*PADS2000*\n*PART*\n" + padsParts + "\n*NET*\n" + signals("*SIGNAL* ") + "\n*END*", ""},
        {BoardExportKind::PadsAscii1, "\n*PADS-PCB\n*Net\n" + signals("*Sig ") + "\n*End",
         "\n*PADS-PCB\n*Part*\n" + padsParts + "*End"},
        {BoardExportKind::PadsAscii2, "\n*PADS-PCB\n*Net\n" + signals("*Sig ") + "\n*End",
         "\n*PADS-PCB\n*Part*\n" + padsParts + "*End"},
        {BoardExportKind::PadsPcb,
         "\n*PADS-PCB*\n*PART*\n" + padsParts + "\n*NET*\n" + signals("*SIGNAL* ") + "\n*END*", ""},
        {BoardExportKind::Quenby,
         "NET '0' C1-2 X1-3 X1-5 \nNET 'IN' R1-1 \nNET 'INV' R1-2 R2-1 X1-2 \nNET 'OUT' R2-2 X1-1 \n"
         "NET 'V+' X1-8 C1-1 \nNET 'FB2' X1-6 X1-7 \nNET 'V-' X1-4 \n",
         quenbyParts},
        {BoardExportKind::OrcadPcb2, orcad, ""},
        {BoardExportKind::Winboard, winboard, ""},
        {BoardExportKind::LogicalLibrary, library, ""},
    };
    // One drawing serves all the formats in turn, so an export that changed it would spoil the
    // comparison of the formats after it.
    BoardFixture f;
    platform::ScopedRecordingMessages messages;
    for (const auto& c : cases) {
        const BoardExportFormat& format = BoardExportFormatOf(c.kind);
        // The kind's number goes into the name because kinds may share an extension, and a later
        // export would then overwrite an earlier file.
        const std::string path =
            BoardScratch(std::string("amp_") + std::to_string(static_cast<int>(c.kind)) + format.extension);
        const BoardExportResult result = ExportBoardFile(*f.d.doc, c.kind, path);
        ASSERT_TRUE(result.ok) << format.caption << ": " << result.error;
        EXPECT_EQ(result.warning, "") << format.caption;
        EXPECT_EQ(ReadBoardFile(path), BoardCrLf(c.file)) << format.caption;
        // For a format without a part list the result must name exactly the one file asked for.
        // The others go on to the check of both files, where the part list is named before the
        // netlist because it is written first.
        if (c.partList.empty()) {
            EXPECT_EQ(result.files, std::vector<std::string>{path}) << format.caption;
            continue;
        }
        const std::string partList = PartListPath(path);
        EXPECT_EQ(result.files, (std::vector<std::string>{partList, path})) << format.caption;
        EXPECT_EQ(ReadBoardFile(partList), BoardCrLf(c.partList)) << format.caption;
    }
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(f.d.doc->pcbExportRunning);
}

TEST(BoardExports, CsvFieldsAreQuotedAndNeverRunAsFormulas)
{
    // Only the first character decides whether an apostrophe is added: -12 gets one and 1-2 does
    // not. The apostrophe is added before the quoting, so =1,2 ends up as '=1,2 inside the quotes.
    // The literal with three hex escapes is split before its 5 because a hex escape takes in all
    // hex digits that follow it.
    struct {
        const char* text;
        const char* field;
    } const cases[] = {
        {"10k", "10k"},
        {"", ""},
        {"10k, 1%", "\"10k, 1%\""},
        {"2\" reel", "\"2\"\" reel\""},
        {"two\nlines", "\"two\nlines\""},
        {"a\rb", "\"a\rb\""},
        {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
        {"+5V", "'+5V"},
        {"-12", "'-12"},
        {"@cmd", "'@cmd"},
        {"\t=1", "'\t=1"},
        {"\xE2\x88\x92"
         "5",
         "'\xE2\x88\x92"
         "5"},
        {"=1,2", "\"'=1,2\""},
        {"1-2", "1-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.text), c.field) << c.text;

    // A value with a comma keeps the columns of its line.
    BoardDesign design;
    // Expected fields of this part: the part number needs the apostrophe, the outer quotes and
    // doubled inner quotes all at once, and the value only the outer quotes. The zone is set so
    // that the Zone column appears.
    design.parts.push_back(LooseBoardPart(0, 'R', "R1", ""));
    design.parts.back().value = "10k, 1%";
    design.parts.back().partNumber = "=HYPERLINK(\"x\")";
    design.parts.back().zone = "B2";
    EXPECT_EQ(BillOfMaterialsText(design, BomForm::Csv),
              BoardCrLf("Item,Quantity,Part Number,Value,Ref Des,Zone\n\n"
                        "1,1,\"'=HYPERLINK(\"\"x\"\")\",\"10k, 1%\",R1,B2\n"));
}

// Quantities count physical parts, not designators, and designators sort by number: R2 comes
// before R10.
TEST(BoardExports, BillOfMaterialsGroupsAndCounts)
{
    BoardComponent quad{"DIP14", {{"1", "2", "3"}, {"5", "6", "7"}, {"8", "9", "10"}, {"12", "13", "14"}}, {}, "", ""};
    BoardDesign design;
    // Four sections of one quad package. They are given the same package key by hand, and that
    // makes them quantity 1 with four designators, U1A to U1D, instead of four parts.
    for (int s = 0; s < 4; ++s) {
        design.parts.push_back(SectionBoardPart(s, std::string("U1") + static_cast<char>('A' + s), "U1", 1, quad, s));
        design.parts.back().value = "LM324";
        design.parts.back().partNumber = "LM324N";
        design.parts.back().packageKey = "0:0";
    }
    design.parts.push_back(LooseBoardPart(4, 'R', "R10", ""));
    design.parts.push_back(LooseBoardPart(5, 'R', "R2", ""));
    design.parts.push_back(LooseBoardPart(6, 'R', "R3", ""));
    // The three resistors have the same value and differ only in part number. R10 and R2 share
    // RC0805 and form one line with quantity 2; R3 keeps a line of its own because its number is
    // only a dash.
    design.parts[4].value = design.parts[5].value = design.parts[6].value = "1k";
    design.parts[4].partNumber = design.parts[5].partNumber = "RC0805";
    design.parts[6].partNumber = "-"; // listed under its class name
    // A probe without a part number is listed as Test Point with a text for its symbol variant,
    // here (Current) for variant 2. The second probe has its own number and value, and these are
    // shown instead.
    BoardPart probe = LooseBoardPart(7, 'Y', "TP1", "");
    probe.symbolVariant = 2;
    design.parts.push_back(probe);
    BoardPart ownProbe = LooseBoardPart(8, 'Y', "TP2", "");
    ownProbe.partNumber = "TP-100";
    ownProbe.value = "red";
    design.parts.push_back(ownProbe);
    // No zones: no zone column.
    EXPECT_EQ(BillOfMaterialsText(design, BomForm::Csv),
              BoardCrLf("Item,Quantity,Part Number,Value,Ref Des\n\n"
                        "1,2,RC0805,1k,R2\n,,,,R10\n2,1,Resistor,1k,R3\n"
                        "3,1,Test Point,(Current),TP1\n4,1,TP-100,red,TP2\n"
                        "5,1,LM324N,LM324,U1A\n,,,,U1B\n,,,,U1C\n,,,,U1D\n"));
    EXPECT_EQ(BomFormOfMode("BOM"), BomForm::FixedColumns);
    EXPECT_EQ(BomFormOfMode("CVT"), BomForm::Csv);
}

TEST(BoardExports, PinNamesOfNodeRowCaptions)
{
    // The text before the separate word node is the name, in any case of letters, and the text
    // after it only when nothing stands before: pos input node 1 gives pos input, node 2 gives 2.
    // Without that word the last word counts, but analog is passed over, so in analog gives in.
    struct {
        const char* caption;
        const char* pin;
    } const cases[] = {
        {"col node", "col"},
        {"pos input node 1", "pos input"},
        {"node", ""},
        {"node 2", "2"},
        {"Gate NODE", "Gate"},
        {"anode node", "anode"}, // a word that ends in "node" is not the word
        {"cathode node", "cathode"},
        {"analog in", "in"},
        {"in analog", "in"},
        {"pos input", "input"},
        {"  3  ", "3"},
        {"nodes x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PcbPinName(c.caption), c.pin) << c.caption;
}

TEST(BoardExports, NamesTheLayoutToolsRefuseAreFlagged)
{
    // One design holds names that the variants judge differently. R1234567 is too long and A B
    // illegal in all three, VCC_15V is too long only for Ascii1, and R_1 is illegal in the two
    // ASCII variants but accepted by Pads2000. The net +5-V passes everywhere.
    BoardComponent dual{"DIP8", {{"3", "2", "1"}, {"5", "6", "7"}}, {}, "", ""};
    BoardDesign design;
    design.parts.push_back(LooseBoardPart(0, 'R', "R1234567", "RES", {{"1", "VCC_15V"}, {"2", "A B"}}));
    design.parts.push_back(SectionBoardPart(1, "U10A", "U10", 10, dual, 0));
    design.parts.push_back(SectionBoardPart(2, "U10B", "U10", 10, dual, 1));
    design.parts.push_back(LooseBoardPart(3, 'R', "R_1", "RES"));
    design.nets = {{"VCC_15V", {{"R1234567", "1"}}}, {"A B", {{"R1234567", "2"}}}, {"+5-V", {{"U10", "3"}}}};
    struct {
        PadsVariant variant;
        std::string partLines;
        std::string netLines;
    } const cases[] = {
        {PadsVariant::Pads2000, "R1234567 RES\t\t**Error Reference string too long.\nU10    DIP8\nR_1    RES\n",
         "*SIGNAL* VCC_15V\nR1234567.1 \n*SIGNAL* A B\t\t**Error Illegal netname. \nR1234567.2 \n*SIGNAL* "
         "+5-V\nU10.3 "},
        {PadsVariant::Ascii1,
         "R1234567 RES\t\t**Error Reference string too long.\nU10    DIP8\n"
         "R_1    RES\t\t**Error Illegal reference string. \n",
         "*Sig VCC_15V\t\t**Error Netname too long.\nR1234567.1 \n*Sig A B\t\t**Error Illegal netname. \nR1234567.2 \n"
         "*Sig +5-V\nU10.3 "},
        {PadsVariant::Ascii2,
         "R1234567 RES\t\t**Error Reference string too long.\nU10    DIP8\n"
         "R_1    RES\t\t**Error Illegal reference string. \n",
         "*Sig VCC_15V\nR1234567.1 \n*Sig A B\t\t**Error Illegal netname. \nR1234567.2 \n*Sig +5-V\nU10.3 "},
    };
    for (const auto& c : cases) {
        // Pads2000 writes its parts into the netlist itself, while the ASCII variants return them
        // as a separate part list. Joining the two texts lets the same searches serve both.
        const LayoutNetlistTexts texts = PadsNetlistTexts(design, c.variant);
        const std::string all = texts.partList + texts.netlist;
        EXPECT_NE(all.find(BoardCrLf(c.partLines)), std::string::npos) << static_cast<int>(c.variant) << all;
        EXPECT_NE(all.find(BoardCrLf(c.netLines)), std::string::npos) << static_cast<int>(c.variant) << all;
        EXPECT_TRUE(texts.flagged);
    }
    // A packaged part whose label is too long is flagged with the other mark.
    BoardDesign packaged;
    // U123456 has seven characters. Its mark lacks the two asterisks that loose parts get, so
    // anything that searches the output for marks must allow for both spellings.
    packaged.parts.push_back(SectionBoardPart(0, "U123456A", "U123456", 1, dual, 0));
    EXPECT_NE(PadsNetlistTexts(packaged, PadsVariant::PadsPcb)
                  .netlist.find("U123456 DIP8\t\tError Reference string "
                                "too long.\r\n"),
              std::string::npos);
    // The counterpart: a short, legal name must leave the flag unset, or each export would carry
    // the warning about errors in the file.
    BoardDesign clean;
    clean.parts.push_back(SectionBoardPart(0, "U1A", "U1", 1, dual, 0));
    EXPECT_FALSE(PadsNetlistTexts(clean, PadsVariant::Ascii1).flagged);
}

// None of the layout netlist formats can escape a character: a name or
// value that would break a line, or a field or block of the format, is
// refused with the part (or net) and the character named, in every format
// that writes it; a format that has no use for the character, or does not
// write the text, takes it.
TEST(BoardExports, NamesALayoutFormatCannotHoldAreRefusedWithTheirCharacter)
{
    // The order of these values matters: it is the index into the array of pointers that the loop
    // uses to pick the text to replace. A new field needs its place in both.
    enum class Field { Designator, Value, Type, NetName, PinName };
    const PcbNetlistFormat formats[] = {PcbNetlistFormat::Pwb, PcbNetlistFormat::Pads, PcbNetlistFormat::Quenby,
                                        PcbNetlistFormat::Orcad, PcbNetlistFormat::Winboard};
    // The character named is the first one in the text that the format refuses. In 10k (1%) the
    // PWB format accepts the blank and names the parenthesis, while OrCAD already stops at the
    // blank. In the value with a quote and a line feed, only WINBOARD stops at the quote.
    const struct {
        Field field;
        std::string text;
        const char* told; // what the refusal says of the spoilt text
        // The character named by each format in the order above; "" where
        // the format takes the text.
        std::array<const char*, 5> refused;
    } cases[] = {
        {Field::Designator,
         "R1\n*PART* INJECT",
         "part R1\\x0a*PART* INJECT",
         {"a line feed", "a line feed", "a line feed", "a line feed", "a line feed"}},
        {Field::Value,
         "1k\"\n/../x",
         "part R1",
         {"a line feed", "", "a line feed", "a line feed", "the character '\"'"}},
        {Field::Value, "10k (1%)", "part R1", {"the character '('", "", "", "a blank", ""}},
        {Field::Type,
         "RES\r",
         "part R1",
         {"a carriage return", "a carriage return", "a carriage return", "a carriage return", "a carriage return"}},
        {Field::Type, "R,0805", "part R1", {"", "", "", "", "the character ','"}},
        {Field::Designator, "U{1}", "part U{1}", {"", "", "", "the character '{'", ""}},
        {Field::NetName, "N[1]", "net N[1]", {"the character '['", "", "", "", ""}},
        {Field::NetName, "it's", "net it's", {"", "", "the character '''", "", ""}},
        {Field::Value, "1'000", "part R1", {"", "", "", "", ""}}, // Quenby quotes net names only
        {Field::NetName,
         "A\x1b[2J",
         "net A\\x1b[2J",
         {"the control character 0x1b", "the control character 0x1b", "the control character 0x1b",
          "the control character 0x1b", "the control character 0x1b"}},
        // A pin that is no number is not written by OrCAD/PCB II and WINBOARD.
        {Field::PinName, "1\n2", "part R1", {"a line feed", "a line feed", "a line feed", "", ""}},
    };
    for (const auto& c : cases) {
        // Each case starts from harmless texts and replaces exactly one, so a refusal can only
        // come from the replaced text.
        std::string designator = "R1", type = "RES", value = "10k", net = "N1", pin = "1";
        std::string* const spoilt[] = {&designator, &value, &type, &net, &pin};
        *spoilt[static_cast<int>(c.field)] = c.text;
        BoardDesign design;
        design.parts.push_back(LooseBoardPart(0, 'R', designator, type, {{pin, net}, {"2", "0"}}));
        design.parts[0].value = value;
        // The nets repeat the designator and pin of the part, so the changed text is found both in
        // the part and in the net that refers to it. The second pin goes to net 0 and stays
        // harmless.
        design.nets = {{net, {{designator, pin}}}, {"0", {{designator, "2"}}}};
        for (std::size_t f = 0; f < std::size(formats); ++f) {
            SCOPED_TRACE(c.text + " in format " + std::to_string(f));
            const std::string refusal = PcbNetlistRefusal(design, formats[f], "Test");
            // An empty entry means the format either accepts the character or does not write this
            // field, as PADS does with values. The refusal must then be empty, which is how the
            // function says yes.
            if (*c.refused[f] == '\0') {
                EXPECT_EQ(refusal, "");
                continue;
            }
            // Finding the text at position 0 makes this a test of the beginning. Which property
            // follows "its" is left open here; the next check covers the character and the end of
            // the sentence.
            EXPECT_EQ(refusal.rfind(std::string("The ") + c.told + " cannot be written to the Test netlist: its ", 0),
                      0u)
                << refusal;
            EXPECT_NE(refusal.find(std::string(" holds ") + c.refused[f] + ", which the format has no way to write."),
                      std::string::npos)
                << refusal;
        }
    }
    // WINBOARD writes the drawing's name and path in quotes; the others
    // never write them.
    BoardDesign quoted;
    // The design has no parts, so the refusal can only come from the heading lines.
    quoted.projectPath = "/work/\"amp\".drw";
    EXPECT_NE(PcbNetlistRefusal(quoted, PcbNetlistFormat::Winboard, "WinBoard").find("its path"), std::string::npos);
    EXPECT_EQ(PcbNetlistRefusal(quoted, PcbNetlistFormat::Pads, "PADS PCB"), "");
}

TEST(BoardExports, FieldLengthsOfQuenbyAndWinboard)
{
    // The cases sit on the limits. The Quenby list accepts 19 characters for footprint, value and
    // designator and flags 20; WINBOARD accepts 14 and flags 15. WINBOARD calls the footprint the
    // module name and the value the part name. When several fields are too long, their messages
    // follow one another on the same line.
    struct {
        std::size_t footprint, value, name;
        std::string quenbyErrors;
        std::string winboardErrors;
    } const cases[] = {
        {19, 19, 19, "", "\t\t**Error: Module name too long. Partname too long. Reference string too long."},
        {20, 3, 3, "\t\t**Error: Package string too long. ", "\t\t**Error: Module name too long."},
        {3, 20, 20, "\t\t**Error: Reference string too long. Value string too long. ",
         "\t\t**Error: Partname too long. Reference string too long."},
        {14, 15, 3, "", "\t\t**Error: Partname too long."},
        {14, 14, 14, "", ""},
        {15, 3, 15, "", "\t\t**Error: Module name too long. Reference string too long."},
    };
    for (const auto& c : cases) {
        BoardDesign design;
        design.projectName = "amp";
        design.projectPath = "/a.drw";
        // The fields use different letters, R for the designator, F for the footprint and V for
        // the value, so a swapped field would not match the expected line.
        design.parts.push_back(LooseBoardPart(0, 'R', std::string(c.name, 'R'), std::string(c.footprint, 'F')));
        design.parts[0].value = std::string(c.value, 'V');
        const LayoutNetlistTexts quenby = QuenbyNetlistTexts(design);
        const std::string quenbyLine = BoardColumn(design.parts[0].refDes, 46) + " PART " +
                                       BoardColumn(design.parts[0].value, 41) + " " + design.parts[0].typeText + " " +
                                       c.quenbyErrors + "\r\n";
        EXPECT_NE(quenby.partList.find(quenbyLine), std::string::npos) << quenby.partList;
        EXPECT_EQ(quenby.flagged, !c.quenbyErrors.empty());
        const LayoutNetlistTexts winboard = WinboardNetlistTexts(design);
        // The errors are appended to the part's own line and the line end belongs to the search
        // text, so a message too many fails the check as surely as a missing one.
        const std::string winboardLine = "`M " + design.parts[0].typeText + ",," + design.parts[0].value + ",0," +
                                         design.parts[0].refDes + ",C,GR1" + c.winboardErrors + "\r\n";
        EXPECT_NE(winboard.netlist.find(winboardLine), std::string::npos) << winboard.netlist;
        EXPECT_EQ(winboard.flagged, !c.winboardErrors.empty());
    }
    // A value of "-" shows the part number; the title and path have limits.
    BoardDesign design;
    // The title of 80 characters gets the length mark and the path of 66 does not. The mark is
    // added after the closing semicolon and the name is still written whole.
    design.projectName = std::string(80, 'n');
    design.projectPath = std::string(66, 'p');
    design.parts.push_back(LooseBoardPart(0, 'R', "R1", "RES"));
    design.parts[0].value = "-";
    design.parts[0].partNumber = "RC0805";
    EXPECT_NE(QuenbyNetlistTexts(design).partList.find(" PART RC0805 "), std::string::npos);
    const std::string head = WinboardNetlistTexts(design).netlist;
    // Everything before the first part line is compared, so the heading is checked exactly and the
    // part is left out.
    EXPECT_EQ(head.substr(0, head.find("`M")), "WINBOARD\r\n`T \"" + design.projectName +
                                                   "\";\t\t*Error: length too long\r\n`F \"" + design.projectPath +
                                                   "\";\r\n");
}

TEST(BoardExports, ComponentNetlistsWalkNumberedPins)
{
    // Only the first section of this component is placed. Pins 5 to 7 belong to the other one and
    // must not show up, while the supply pins 4 and 8 belong to the package as a whole.
    BoardComponent dual{"DIP8", {{"3", "2", "1"}, {"5", "6", "7"}}, {{"VCC", "8"}, {"GND", "4"}}, "", ""};
    // Its pins are letters, and this format writes numbered pins only. Q1 therefore gets an empty
    // block, although the net IN holds its pin B.
    BoardComponent named{"SOT", {{"B", "C", "E"}}, {}, "", ""};
    BoardDesign design;
    design.parts.push_back(LooseBoardPart(0, 'R', "R1", "RES"));
    design.parts.push_back(SectionBoardPart(1, "U1A", "U1", 1, dual, 0));
    design.parts.push_back(SectionBoardPart(2, "Q1", "Q1", 1, named, 0));
    // R1's first pin is unconnected; U1's pin 4 is tied to a net by the
    // drawing, so its supply name does not replace it; pin 8 keeps its
    // supply; unconnected pins 2, 5 to 7 are skipped.
    design.nets = {{"OUT", {{"R1", "2"}, {"U1", "1"}}}, {"N4", {{"U1", "4"}}}, {"IN", {{"U1", "3"}, {"Q1", "B"}}}};
    EXPECT_EQ(OrcadNetlistText(design), BoardCrLf("(\n {Korvalen formatted OrCAD/PCB II netlist}\n"
                                                  " ( 00000001 RES R1 \n )\n"
                                                  " ( 00000002 DIP8 U1 \n  (1 OUT)\n  (3 IN)\n  (4 N4)\n  (8 VCC)\n )\n"
                                                  " ( 00000003 SOT Q1 \n )\n)\n"));
}

TEST(BoardExports, PwbHiddenConnectionsNeedNets)
{
    BoardComponent dual{"DIP8", {{"3", "2", "1"}}, {{"VCC", "8"}}, "", ""};
    BoardDesign design;
    design.parts.push_back(SectionBoardPart(0, "U1A", "U1", 1, dual, 0));
    // The part number "unknown" counts as none, and since the part has no value either, the third
    // line of the block is a dash.
    design.parts[0].partNumber = "unknown";
    // Without nets only the component blocks are written.
    EXPECT_EQ(PwbNetlistText(design, PwbVariant::Tango), BoardCrLf("[\nU1\nDIP8\n-\n]\n"));
    // Two entries with the same net name must come out as one block with both pins. Now that there
    // are nets, the supply pin 8 also gets its block, VCC, which was left out above.
    design.nets = {{"A", {{"U1", "3"}}}, {"A", {{"U1", "2"}}}};
    EXPECT_EQ(PwbNetlistText(design, PwbVariant::Tango),
              BoardCrLf("[\nU1\nDIP8\n-\n]\n(\nA\nU1-3\nU1-2\n)\n(\nVCC\nU1-8\n)\n"));
}

TEST(BoardExports, LogicalLibraryParts)
{
    BoardDesign design;
    auto add = [&](char letter, const std::string& refDes, const std::string& partNumber, const std::string& type,
                   int pins) {
        // The pin names are p1, p2 and so on, all on one net. For parts without a package the
        // library translates them to the numbers 1, 2 and so on.
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 1; i <= pins; ++i)
            rows.emplace_back("p" + std::to_string(i), "n");
        design.parts.push_back(LooseBoardPart(static_cast<int>(design.parts.size()), letter, refDes, type, rows));
        design.parts.back().partNumber = partNumber;
        // The pointer leads into the vector and holds only until the next part is added, so use it
        // at once, as the capacitor below does.
        return &design.parts.back();
    };
    // The first LM358 gives the plain definition and the one for DIP8. The SO8 part adds only
    // LM358_SO8, because the plain name is already taken by the first.
    add('U', "U1", "LM358", "DIP8", 3);
    add('U', "U2", "LM358", "SO8", 3);
    add('U', "U3", "LM358", "DIP8", 3); // adds nothing
    // Without a part number the definition is named after the part's letter, here C and C_0603.
    add('C', "C1", "", "0603", 2)->symbolVariant = 1;
    // Twelve pins take the numbering past 9 and check that a long pin list stays on one line.
    add('Q', "Q1", "BIG", "PGA", 12);
    EXPECT_EQ(
        LogicalLibraryText(design),
        BoardCrLf("loglib\n"
                  "\npart \"LM358\" : class U DIP8 {\n  pin (p1, p2, p3);\n  xlat (p1, p2, p3) to (1, 2, 3);\n}\n"
                  "part \"LM358_DIP8\" : class U DIP8 {\n  pin (p1, p2, p3);\n  xlat (p1, p2, p3) to (1, 2, 3);\n}\n"
                  "part \"LM358_SO8\" : class U SO8 {\n  pin (p1, p2, p3);\n  xlat (p1, p2, p3) to (1, 2, 3);\n}\n"
                  "\npart \"C\" : class C 0603 {\n  pin (p1, p2);\n  xlat (p1, p2) to (1, 2);\n}\n"
                  "part \"C_0603\" : class C 0603 {\n  pin (p1, p2);\n  xlat (p1, p2) to (1, 2);\n}\n"
                  "\npart \"BIG\" : class Q PGA {\n  pin (p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12);\n"
                  "  xlat (p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12) to "
                  "(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);\n}\n"
                  "part \"BIG_PGA\" : class Q PGA {\n  pin (p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12);\n"
                  "  xlat (p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12) to "
                  "(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);\n}\n"
                  "\nend.\n"));
    // A one-section component with swap groups.
    BoardComponent single{"SOT", {{"1", "2", "3"}}, {}, "SOT 1 2 3", "SOT 1 2,3"};
    BoardDesign one;
    one.parts.push_back(SectionBoardPart(0, "Q1", "Q1", 1, single, 0));
    one.parts[0].type = "SOT";
    one.parts[0].partNumber = "BC847";
    EXPECT_NE(LogicalLibraryText(one).find("  xlat () to (1, 2, 3);\r\n  swap internal (((1, 2),(3)));\r\n"),
              std::string::npos)
        << LogicalLibraryText(one);
}

TEST(BoardExports, TheEntryPointRefusesWhatItCannotWrite)
{
    BoardFixture f;
    platform::ScopedRecordingMessages messages;
    // This folder must never be created, since the failures below depend on it being absent.
    const std::string missing = testing::TempDir() + "board_exports_missing/amp.net";
    BoardExportResult result = ExportBoardFile(*f.d.doc, BoardExportKind::PadsAscii1, missing);
    EXPECT_FALSE(result.ok);
    // The error names the part list and not the netlist that was asked for, because this format
    // opens its part list first.
    EXPECT_EQ(result.error, "Unable to open " + testing::TempDir() +
                                "board_exports_missing/amp.prt for PADS ASCII part list. Export terminated.");
    EXPECT_TRUE(result.files.empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, result.error);

    // An existing file stays whole when the new one cannot be written.
    result = ExportBoardFile(*f.d.doc, BoardExportKind::TangoPwb, missing, {-1, false});
    EXPECT_EQ(result.error, "Unable to open file '" + missing + "'.");
    EXPECT_EQ(messages.shown.size(), 1u); // not shown when the caller asks not to

    // The 7 is the configuration asked for, and false keeps the message from being shown. The file
    // must not exist afterwards, so the configuration has to be checked before anything is opened.
    result = ExportBoardFile(*f.d.doc, BoardExportKind::OrcadPcb2, BoardScratch("x.net"), {7, false});
    EXPECT_EQ(result.error, "The drawing has no configuration 7.");
    EXPECT_FALSE(std::filesystem::exists(BoardScratch("x.net")));

    // A name the format cannot hold is refused and told; the file that was
    // there stays as it was, and no part list is written beside it.
    const std::string kept = BoardScratch("kept.net");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the export runs.
    std::ofstream(kept, std::ios::binary) << "earlier netlist";
    f.d.doc->partAt(f.r1)->refDes = "R1\n*PART* INJECT";
    messages.clear();
    // The same name is refused in four formats. PadsAscii1 is the one that writes a separate part
    // list, and it is the reason to check that none was left behind.
    for (const BoardExportKind kind : {BoardExportKind::Pads2000, BoardExportKind::PadsAscii1,
                                       BoardExportKind::TangoPwb, BoardExportKind::OrcadPcb2}) {
        result = ExportBoardFile(*f.d.doc, kind, kept);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, std::string("The part R1\\x0a*PART* INJECT cannot be written to the ") +
                                    BoardExportFormatOf(kind).caption +
                                    " netlist: its board name \"R1\\x0a*PART* INJECT\" holds a line feed, which "
                                    "the format has no way to write.");
        EXPECT_TRUE(result.files.empty());
        EXPECT_EQ(ReadBoardFile(kept), "earlier netlist");
        EXPECT_FALSE(std::filesystem::exists(PartListPath(kept)));
    }
    // One message for each refused format. The assertion comes before the access because a shorter
    // list would have no fourth entry.
    ASSERT_EQ(messages.shown.size(), 4u);
    EXPECT_EQ(messages.shown[3].text, result.error);

    // A flagged name completes the export and is told once.
    f.d.doc->partAt(f.r1)->refDes = "R1234567";
    messages.clear();
    result = ExportBoardFile(*f.d.doc, BoardExportKind::PadsPcb, BoardScratch("flagged.net"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.warning, "The requested PCB netlist has errors. Please see the generated file(s) for details.");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, result.warning);

    // The dot in /a.b belongs to a folder and is not the start of an extension, so .prt is added
    // at the end instead of cutting the path there.
    EXPECT_EQ(PartListPath("/a.b/amp"), "/a.b/amp.prt");
    EXPECT_EQ(PartListPath("/x/amp.net"), "/x/amp.prt");
    // The lookup ignores case, and a name that is not in the table gives no value instead of a
    // default kind.
    EXPECT_EQ(BoardExportKindNamed("pads pcb"), BoardExportKind::PadsPcb);
    EXPECT_EQ(BoardExportKindNamed("EDIF"), std::nullopt);
}

// The bill of materials in fixed columns and the logical library have no
// escapes either: a text that would break their lines (or, in the library,
// a quoted name or a bare one) is refused before any file is touched, with
// the part and the character named; what the format can hold is written.
TEST(BoardExports, BomTextAndLogicalLibraryRefuseTextsTheyCannotWrite)
{
    enum class Field { Designator, Value, PartNumber, Footprint };
    // The formats check only what they write. A designator with a line feed passes in the library
    // for R1, which has a footprint, but the control character in C1's designator is refused,
    // because C1 has no footprint and its designator goes into an error line.
    const struct {
        BoardExportKind kind;
        bool onCapacitor; // the amplifier's C1, which has no footprint; else R1
        Field field;
        std::string text;
        // The refusal; empty where the format writes the text, which the file
        // then holds (as `written`).
        std::string error;
        // Searched for in the file as it stands, without the conversion of line ends. The quoted
        // CSV value must therefore keep its bare line feed.
        std::string written;
    } cases[] = {
        {BoardExportKind::BomText, false, Field::Designator, "R1\n2       1         INJECT", // a forged line
         "The part R1\\x0a2       1         INJECT cannot be written to the bill of materials: its reference "
         "designator \"R1\\x0a2       1         INJECT\" holds a line feed, which the format has no way to write.",
         ""},
        {BoardExportKind::BomText, false, Field::Value, "10k\t1%",
         "The part R1 cannot be written to the bill of materials: its value \"10k\\x091%\" holds a tab, which the "
         "format has no way to write.",
         ""},
        {BoardExportKind::BomText, false, Field::PartNumber, "RC0805\r",
         "The part R1 cannot be written to the bill of materials: its part number \"RC0805\\x0d\" holds a carriage "
         "return, which the format has no way to write.",
         ""},
        {BoardExportKind::BomText, true, Field::Value, "1u\x7f",
         "The part C1 cannot be written to the bill of materials: its value \"1u\\x7f\" holds the control "
         "character 0x7f, which the format has no way to write.",
         ""},
        {BoardExportKind::BomText, false, Field::Value, "10k, 1% \"thin\" (film)", "",
         "RC0805 - 10k, 1% \"thin\" (film)"},
        {BoardExportKind::BomCsv, false, Field::Value, "10k\nINJECT", "", "RC0805,\"10k\nINJECT\",R1"},
        {BoardExportKind::LogicalLibrary, false, Field::PartNumber, "RC\"0805",
         "The part R1 cannot be written to the logical library: its part number \"RC\"0805\" holds the character "
         "'\"', which the format has no way to write.",
         ""},
        {BoardExportKind::LogicalLibrary, false, Field::PartNumber, "RC0805\n}\nend.",
         "The part R1 cannot be written to the logical library: its part number \"RC0805\\x0a}\\x0aend.\" holds a "
         "line feed, which the format has no way to write.",
         ""},
        {BoardExportKind::LogicalLibrary, false, Field::Footprint, "08 05",
         "The part R1 cannot be written to the logical library: its footprint \"08 05\" holds a blank, which the "
         "format has no way to write.",
         ""},
        {BoardExportKind::LogicalLibrary, false, Field::Footprint, "0805{",
         "The part R1 cannot be written to the logical library: its footprint \"0805{\" holds the character '{', "
         "which the format has no way to write.",
         ""},
        {BoardExportKind::LogicalLibrary, true, Field::Designator, "C1\x07",
         "The part C1\\x07 cannot be written to the logical library: its reference designator \"C1\\x07\" holds "
         "the control character 0x07, which the format has no way to write.",
         ""},
        // Quoted, a blank and a parenthesis are names like any other; a
        // designator is written only for a part without a footprint.
        {BoardExportKind::LogicalLibrary, false, Field::PartNumber, "RC 0805 (1%)", "",
         "part \"RC 0805 (1%)_0805\" : class R 0805 {"},
        {BoardExportKind::LogicalLibrary, false, Field::Designator, "R1\n", "", "part \"RC0805_0805\""},
        {BoardExportKind::LogicalLibrary, false, Field::Footprint, "SOT-23_3.5mm", "",
         "part \"RC0805_SOT-23_3.5mm\" : class R SOT-23_3.5mm {"},
    };
    platform::ScopedRecordingMessages messages;
    for (const auto& c : cases) {
        // Each case changes the drawing, so each needs a new one; otherwise an earlier refused
        // text would decide the later results.
        BoardFixture f;
        const int id = c.onCapacitor ? f.c1 : f.r1;
        // The designator is set on the part itself, the other fields through its property rows.
        // The footprint is the type row.
        switch (c.field) {
        case Field::Designator: f.d.doc->partAt(id)->refDes = c.text; break;
        case Field::Value: f.SetProperty(id, kRowValue, c.text); break;
        case Field::PartNumber: f.SetProperty(id, kRowPartNumber, c.text); break;
        case Field::Footprint: f.SetProperty(id, kRowType, c.text); break;
        }
        const std::string path = BoardScratch(std::string("hostile") + BoardExportFormatOf(c.kind).extension);
        // Something must already be in the file, so that a refusal which opened or emptied it
        // first would be noticed.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "earlier file";
        messages.clear();
        const BoardExportResult result = ExportBoardFile(*f.d.doc, c.kind, path);
        if (c.error.empty()) {
            EXPECT_TRUE(result.ok) << c.text << ": " << result.error;
            // On success the earlier text has to be gone in practice, since the written part is
            // looked for in the same file that held it.
            EXPECT_NE(ReadBoardFile(path).find(c.written), std::string::npos) << c.text << ":\n" << ReadBoardFile(path);
            EXPECT_TRUE(messages.shown.empty()) << c.text;
            continue;
        }
        EXPECT_FALSE(result.ok) << c.text;
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.files.empty()) << c.text;
        EXPECT_EQ(ReadBoardFile(path), "earlier file") << c.text;
        ASSERT_EQ(messages.shown.size(), 1u) << c.text;
        EXPECT_EQ(messages.shown[0].text, c.error);
    }
}

// The library's pins and a component's pinout and swap texts: the tokens
// of a pinout cannot hold its own separators, but a quote, a brace or a
// control character passes the token reader and is refused here.
TEST(BoardExports, LogicalLibraryRefusesPinsAndComponentTextsItCannotWrite)
{
    // In a pinout the pins follow the component's name, and after a colon come supply names with
    // their pins, as in V+=8. A tab does not separate tokens, so "3\t2" is read as one pin and
    // refused before the later 1} is reached. Plus and minus signs are accepted in pin names.
    const struct {
        std::string pinName;
        std::string pinout;
        std::string swap;
        std::string refused; // the end of the refusal; empty: written
    } cases[] = {
        {"p1", "DIP8 3 2 1:V+=8", "DIP8 3 2", ""},
        {"p-1+", "DIP8 3 2 1:V+=8", "", ""},
        {"a,b", "DIP8 3 2 1", "", "its pin name \"a,b\" holds the character ','"},
        {"in)", "DIP8 3 2 1", "", "its pin name \"in)\" holds the character ')'"},
        {"p1", "DIP8 3 2 1:V\"+=8", "", "its supply net name \"V\"+\" holds the character '\"'"},
        {"p1", "DIP8 3 2{ 1", "", "its component pin \"2{\" holds the character '{'"},
        {"p1", "DIP8 3 2 1:VCC=8\x01", "", "its component pin \"8\\x01\" holds the control character 0x01"},
        {"p1", "DIP8 3 2 1", "DIP8 3\t2 1}", "its swap pin \"3\\x092\" holds a tab"},
        {"p1", "DIP8 3 2 1", "DIP8 3 2 1}", "its swap pin \"1}\" holds the character '}'"},
    };
    for (const auto& c : cases) {
        // The section pins are harmless and the supply list is empty, so the refused characters
        // can only be found by reading the pinout and swap texts themselves.
        const BoardComponent component{"DIP8", {{"3", "2", "1"}}, {}, c.pinout, c.swap};
        BoardDesign design;
        design.parts.push_back(SectionBoardPart(0, "U1A", "U1", 1, component, 0));
        design.parts[0].type = "DIP8";
        design.parts[0].partNumber = "LM358";
        design.parts[0].nodeRows = {{4, c.pinName, "IN", false}, {5, "p2", "OUT", false}};
        const std::string refusal = LogicalLibraryRefusal(design);
        if (c.refused.empty()) {
            EXPECT_EQ(refusal, "") << c.pinName << " " << c.pinout;
            EXPECT_NE(LogicalLibraryText(design).find("  pin (" + c.pinName + ", p2);"), std::string::npos);
            continue;
        }
        // The refusal names the section, U1A, and not the label of its package, so the user can
        // find the very part in the drawing.
        EXPECT_EQ(refusal, "The part U1A cannot be written to the logical library: " + c.refused +
                               ", which the format has no way to write.");
    }
    // Only what is written is checked: a second part of the same part number
    // and footprint adds nothing to the file, so its pins are not refused.
    BoardDesign twice;
    // Both parts lead to the same definition, which is written from the first. The broken pin name
    // of the second is not needed until its footprint changes and RC0805_0603 has to be written
    // from its own pins.
    twice.parts.push_back(LooseBoardPart(0, 'R', "R1", "0805", {{"p1", "A"}, {"p2", "B"}}));
    twice.parts.push_back(LooseBoardPart(1, 'R', "R2", "0805", {{"p\n1", "A"}, {"p2", "B"}}));
    twice.parts[0].partNumber = twice.parts[1].partNumber = "RC0805";
    EXPECT_EQ(LogicalLibraryRefusal(twice), "");
    twice.parts[1].type = "0603";
    EXPECT_EQ(LogicalLibraryRefusal(twice),
              "The part R2 cannot be written to the logical library: its pin name \"p\\x0a1\" holds a line feed, "
              "which the format has no way to write.");
}

TEST(BoardExports, ADrawingOfTwoHundredPartsCountsEachPackageOnce)
{
    // 150 resistors and 50 sections of dual op-amps (25 packages, each with
    // its two supply pins named in the pinout).
    BoardFixture f;
    for (int i = 0; i < 150; ++i)
        AddPart(f.d, "R", "1k", {"N" + std::to_string(i), "N" + std::to_string(i + 1)});
    for (int i = 0; i < 50; ++i)
        f.AddDualOpAmp({"0", "N" + std::to_string(i), "N" + std::to_string(i + 100)});
    f.d.doc->SelectConfig(0);
    const BoardDesign design = f.Collect();
    ASSERT_EQ(design.parts.size(), 205u); // with the amplifier's five
    // The amplifier adds one package and three loose parts to the new ones. That makes 26 + 153 =
    // 179 physical parts, fewer than the 205 in the design because two sections share a package.
    const std::size_t packages = 1 + 25, loose = 3 + 150;

    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(PwbNetlistText(design, PwbVariant::Tango), "[\r\n"), packages + loose);
    const std::string orcad = OrcadNetlistText(design);
    // Component numbers are padded to eight digits, so each component line here starts with a 0
    // after the parenthesis. Pin lines have no blank after theirs and are not counted.
    EXPECT_EQ(count(orcad, " ( 0"), packages + loose);
    EXPECT_EQ(count(orcad, "  (8 V+)\r\n"), packages);
    EXPECT_EQ(count(orcad, "  (4 V-)\r\n"), packages);
    // One supply signal gathers every package's pin.
    const std::string pads = PadsNetlistTexts(design, PadsVariant::Pads2000).netlist;
    EXPECT_EQ(count(pads, "*SIGNAL* V-\r\n"), 1u);
    // Only packages have a pin 4, as the loose parts stop at pin 2, so this counts the packages
    // that are joined to the supply.
    EXPECT_EQ(count(pads, ".4 "), packages);
    // The quantities of the bill add up to the physical parts.
    const std::string bom = BillOfMaterialsText(design, BomForm::Csv);
    // Lines that open an item start with its number, and lines for further designators start with
    // a comma. For "2,1,RC0805" the text after the first comma is read up to the next one and
    // gives 1.
    std::size_t quantity = 0;
    for (const std::string& line : platform::linesOf(bom))
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            quantity += std::stoul(line.substr(line.find(',') + 1));
    EXPECT_EQ(quantity, packages + loose);
}

TEST(BoardExports, ASectionBeyondItsComponentIsToldOnce)
{
    CBrowserApp app;
    BoardFixture f(app);
    // Moves the second op-amp section to a gate its component does not have, so no pins can be
    // found for it.
    f.d.doc->partAt(f.xb)->gateIndex = 5;
    platform::ScopedRecordingMessages messages;
    const BoardDesign design = f.Collect();
    // The amplifier's parts are in the order R1, R2, C1, X1A, X1B, which makes 4 the second
    // section.
    EXPECT_FALSE(design.parts.at(4).sectionPins);
    // Its pins are counted from 1 under its own designator.
    EXPECT_EQ(design.nets.back().name, "FB2");
    // Normally this pin would be X1-6. Without section pins the part stands under its own name and
    // its nodes count from 1, so the second node becomes pin 2 of X1B.
    EXPECT_EQ(design.nets.back().pins.at(0).label, "X1B");
    EXPECT_EQ(design.nets.back().pins.at(0).pin, "2");
    // Collected a second time only to see that the message is not repeated: the count below must
    // still be 1.
    f.Collect();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Mechanical properties for model DUALOP\r\nhave been set", 0), 0u);
}

TEST(BoardExports, TheConfigurationIsSelectedAgainWhenTheDrawingChanged)
{
    BoardFixture f;
    // Counts how often the drawing was brought up to date, and so shows whether collecting
    // selected the configuration again.
    const int updates = f.d.fake->updates;
    f.Collect();
    EXPECT_EQ(f.d.fake->updates, updates); // selected last and unchanged
    AddPart(f.d, "R", "47k", {"OUT", "0"});
    // Marks the drawing as changed. The next collection must then update exactly once and find the
    // new resistor as the sixth part; if it kept the old selection, the export would miss it.
    f.d.fake->dirty = true;
    const BoardDesign design = f.Collect();
    EXPECT_EQ(f.d.fake->updates, updates + 1);
    ASSERT_EQ(design.parts.size(), 6u);
    EXPECT_EQ(design.parts.back().value, "47k");
    // The export's mark on the document ends with it.
    EXPECT_FALSE(f.d.doc->pcbExportRunning);
}

TEST(BoardExports, TwoHundredPartsMatchTheirGoldenFiles)
{
    // Resistors and capacitors with and without part numbers and
    // footprints, sections of quad and dual op-amps whose supply pins are
    // named in their pinouts (VCC is also a net of the drawing, GND and the
    // dual's V+ and V- are not), in an interleaved part order.
    BoardFixture f;
    static const char* const resistorValues[] = {"1k", "10k", "4.7k", "100k", "220"};
    static const char* const capacitorValues[] = {"1u", "100n", "10p"};
    // Each tenth net is ground, so net(10) is 0 and net(13) is N13. This ties parts from different
    // rounds together.
    auto net = [](int i) { return i % 10 == 0 ? std::string("0") : "N" + std::to_string(i); };
    // Each round of ten adds five resistors, two capacitors, two quad sections and one dual
    // section: 100, 40, 40 and 20 in all. The choices depend only on i, so the drawing is the same
    // in each run, which the golden files require.
    for (int i = 0; i < 200; ++i) {
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
            const int id = AddPart(f.d, "R", resistorValues[i % 5], {net(i), net(i + 3)});
            // The remainders by 3 and by 4 are independent, so all four combinations of part
            // number and footprint occur. For i = 0 both are missing, i = 3 has only a footprint,
            // i = 4 only a part number and i = 1 both.
            if (i % 3 != 0)
                f.SetProperty(id, kRowPartNumber, i % 2 ? "RC0603" : "RC0805");
            if (i % 4 != 0)
                f.SetProperty(id, kRowType, i % 2 ? "0603" : "0805");
            break;
        }
        case 5:
        case 6: {
            // Most capacitors go to VCC, which makes it a net of the drawing as well as a supply
            // name. When i divides by 4 the capacitor gets a signal net: i = 16 gives N17.
            const int id = AddPart(f.d, "C", capacitorValues[i % 3], {i % 4 ? "VCC" : net(i + 1), "0"});
            if (i % 6 == 5)
                f.SetProperty(id, kRowPartNumber, "GRM188");
            break;
        }
        case 7:
        case 8: f.AddOpAmp("QUADOP", "quad.lib", {net(i - 2), net(i - 1), net(i + 2)}); break;
        default: f.AddDualOpAmp({"0", net(i - 4), net(i + 1)}); break;
        }
    }
    f.d.doc->SelectConfig(0);
    platform::ScopedRecordingMessages messages;
    for (const BoardExportFormat& format : BoardExportFormats()) {
        // The caption becomes a file name: letters are lowered and whatever is neither letter nor
        // digit turns into an underscore. The golden files carry the same names, so a changed
        // caption or extension means renaming them.
        std::string name = std::string("board200_") + format.caption;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
        name += format.extension;
        const BoardExportResult result = ExportBoardFile(*f.d.doc, format.kind, BoardScratch(name));
        ASSERT_TRUE(result.ok) << format.caption << ": " << result.error;
        for (const std::string& file : result.files) {
            const std::string fileName = std::filesystem::path(file).filename().string();
            const std::string golden = std::string(KORVALEN_TEST_DATA) + "/board200/" + fileName;
            // When this environment variable is set, the golden file is replaced by the present
            // output before the comparison, which then compares the output with itself. Look
            // through the changed files before keeping them, and run again without the variable to
            // test anything.
            if (std::getenv("KORVALEN_WRITE_GOLDEN"))
                std::ofstream(golden, std::ios::binary) << ReadBoardFile(file);
            // A missing golden file stops the test here with its path, instead of a comparison
            // that would print the whole export.
            ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
            EXPECT_EQ(ReadBoardFile(file), ReadBoardFile(golden)) << format.caption << ": " << fileName;
        }
    }
}
