// The board exports: the bill of materials (fixed columns and CSV), the
// layout netlists (Tango and Tavrin PWB, PADS, Quenby Tollgate V6, OrCAD/PCB
// II, WINBOARD) and the logical library definition, each compared whole
// with the text expected of a small drawing; the pin names and part data
// they are collected with; and the files the entry point writes.
#include "fake_drawing.h"

#include "browser/exports/board_design.h"
#include "browser/exports/board_exports.h"
#include "browser/exports/bom_export.h"
#include "browser/exports/logical_library.h"
#include "browser/exports/pcb_netlists.h"
#include "browser/parts/subckt.h"
#include "platform/byte_stream.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace browser;
using namespace browsertest;

namespace {

// The amplifier: an input divider into one section of a dual op-amp in a
// DIP8 package (its supply pins named in the pinout), a feedback resistor,
// a second section of the same package, and a decoupling capacitor.
struct BoardFixture {
    Drawing d;
    int r1 = -1, r2 = -1, c1 = -1, xa = -1, xb = -1;

    BoardFixture()
    {
        d.fake->name = "amp";
        d.fake->path = "/work/amp.drw";
        r1 = AddPart(d, "R", "10k", {"IN", "INV"});
        r2 = AddPart(d, "R", "100k", {"INV", "OUT"});
        c1 = AddPart(d, "C", "1u", {"V+", "0"});
        xa = AddDualOpAmp({"0", "INV", "OUT"});
        xb = AddDualOpAmp({"0", "FB2", "FB2"});
        SetProperty(r1, kRowPartNumber, "RC0805");
        SetProperty(r2, kRowPartNumber, "RC0805");
        SetProperty(r1, kRowType, "0805");
        SetProperty(r2, kRowType, "0805");
        d.doc->SelectConfig(0);
    }

    int AddDualOpAmp(std::vector<std::string> nodes)
    {
        auto* x = static_cast<xSubckt*>(d.doc->CreatePart('X', 0));
        x->name = x->modelName = "DUALOP";
        x->libraryPath = std::string(KORVALEN_TEST_DATA) + "/dual.lib";
        x->LoadModelFromLibrary(0, 0);
        x->deletedState = 0;
        x->refNumber = -1;
        x->refDes.clear();
        d.doc->SpiceDoc::SetupNewPart(*x, nullptr, -1);
        d.fake->Place(0, x->partId, std::move(nodes));
        return x->partId;
    }

    void SetProperty(int id, const char* rowName, const std::string& value)
    {
        Part& p = *d.doc->partAt(id);
        for (int row = 0; row < p.instanceRowCount; ++row)
            if (const char* n = p.InstanceRow(row).name; n && std::string(n) == rowName)
                p.SetProperty(row, value);
    }

    BoardDesign Collect(bool zones = false)
    {
        std::string error;
        BoardCollectOptions options;
        options.zones = zones;
        auto design = CollectBoardDesign(*d.doc, 0, options, error);
        EXPECT_TRUE(design) << error;
        return design ? *design : BoardDesign{};
    }
};

std::string ReadBoardFile(const std::string& path)
{
    auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The text with each line feed written as carriage return and line feed,
// as every export writes its lines.
std::string BoardCrLf(std::string_view text)
{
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
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string BoardScratch(const std::string& name)
{
    const std::string folder = testing::TempDir() + "board_exports/";
    std::filesystem::create_directories(folder);
    return folder + name;
}

} // namespace

TEST(BoardExports, TheAmplifierInEveryFormat)
{
    const std::string tango = "[\nR1\n0805\nRC0805\n]\n[\nR2\n0805\nRC0805\n]\n[\nC1\nCapacitor\n1u\n]\n[\nX1\nDIP8\nDUALOP\n]\n"
                              "(\n0\nC1-2\nX1-3\nX1-5\n)\n(\nIN\nR1-1\n)\n(\nINV\nR1-2\nR2-1\nX1-2\n)\n(\nOUT\nR2-2\nX1-1\n)\n"
                              "(\nV+\nX1-8\nC1-1\n)\n(\nFB2\nX1-6\nX1-7\n)\n(\nV-\nX1-4\n)\n";
    std::string tavrin = tango;
    for (std::size_t at = tavrin.find("]\n"); at != std::string::npos; at = tavrin.find("]\n", at + 5))
        tavrin.insert(at, "\n\n\n");
    const std::string padsParts = "R1     0805\nR2     0805\nC1     Capacitor\nX1     DIP8\n";
    const std::string padsPins = "0\nC1.2 X1.3 X1.5 \n{S}IN\nR1.1 \n{S}INV\nR1.2 R2.1 X1.2 \n{S}OUT\nR2.2 X1.1 \n"
                                 "{S}V+\nX1.8 C1.1 \n{S}FB2\nX1.6 X1.7 \n{S}V-\nX1.4 ";
    auto signals = [&](const std::string& prefix) {
        std::string text = prefix + padsPins;
        for (std::size_t at = text.find("{S}"); at != std::string::npos; at = text.find("{S}"))
            text.replace(at, 3, prefix);
        return text;
    };
    const std::string quenbyParts =
        "#Korvalen formatted netlist for Quenby Tollgate V6\n#" + BoardColumn("Reference Designator", 45) + " " +
        BoardColumn("Value", 46) + " Foot Print\n" + BoardColumn("R1", 46) + " PART " + BoardColumn("10k", 41) +
        " 0805 \n" + BoardColumn("R2", 46) + " PART " + BoardColumn("100k", 41) + " 0805 \n" + BoardColumn("C1", 46) +
        " PART " + BoardColumn("1u", 41) + " Capacitor \n" + BoardColumn("X1", 46) + " PART " +
        BoardColumn("DUALOP", 41) + " DIP8 \n";
    const std::string orcad = "(\n {Korvalen formatted OrCAD/PCB II netlist}\n"
                              " ( 00000001 0805 R1 10k\n  (1 IN)\n  (2 INV)\n )\n"
                              " ( 00000002 0805 R2 100k\n  (1 INV)\n  (2 OUT)\n )\n"
                              " ( 00000003 Capacitor C1 1u\n  (1 V+)\n  (2 0)\n )\n"
                              " ( 00000004 DIP8 X1 DUALOP\n  (1 OUT)\n  (2 INV)\n  (3 0)\n  (4 V-)\n  (5 0)\n  (6 FB2)\n"
                              "  (7 FB2)\n  (8 V+)\n )\n)\n";
    const std::string winboard =
        "WINBOARD\n`T \"amp\";\n`F \"/work/amp.drw\";\n"
        "`M 0805,,10k,0,R1,C,GR1\n  (1 IN X 0.0)\n  (2 INV X 0.0)\n;\n"
        "`M 0805,,100k,1,R2,C,GR1\n  (1 INV X 0.0)\n  (2 OUT X 0.0)\n;\n"
        "`M Capacitor,,1u,2,C1,C,GR1\n  (1 V+ X 0.0)\n  (2 0 X 0.0)\n;\n"
        "`M DIP8,,DUALOP,1,X1,C,GR1\n  (1 OUT X 0.0)\n  (2 INV X 0.0)\n  (3 0 X 0.0)\n  (4 V- X 0.0)\n  (5 0 X 0.0)\n"
        "  (6 FB2 X 0.0)\n  (7 FB2 X 0.0)\n  (8 V+ X 0.0)\n;\n";
    const std::string bomText = "Item    Quantity  Part Number - Value             Ref Des     Zone\n\n"
                                "1       1         Capacitor - 1u                  C1          A1\n"
                                "2       1         RC0805 - 10k                    R1          A1\n"
                                "3       1         RC0805 - 100k                   R2          A1\n"
                                "4       1         DUALOP                          X1A         A1\n" +
                                std::string(50, ' ') + "X1B         A1\n";
    const std::string bomCsv = "Item,Quantity,Part Number,Value,Ref Des,Zone\n\n1,1,Capacitor,1u,C1,A1\n"
                               "2,1,RC0805,10k,R1,A1\n3,1,RC0805,100k,R2,A1\n4,1,DUALOP,,X1A,A1\n,,,,X1B,A1\n";
    const std::string library = "loglib\n"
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
        {BoardExportKind::Pads2000, "\n*PADS2000*\n*PART*\n" + padsParts + "\n*NET*\n" + signals("*SIGNAL* ") + "\n*END*",
         ""},
        {BoardExportKind::PadsAscii1, "\n*PADS-PCB\n*Net\n" + signals("*Sig ") + "\n*End",
         "\n*PADS-PCB\n*Part*\n" + padsParts + "*End"},
        {BoardExportKind::PadsAscii2, "\n*PADS-PCB\n*Net\n" + signals("*Sig ") + "\n*End",
         "\n*PADS-PCB\n*Part*\n" + padsParts + "*End"},
        {BoardExportKind::PadsPcb, "\n*PADS-PCB*\n*PART*\n" + padsParts + "\n*NET*\n" + signals("*SIGNAL* ") + "\n*END*",
         ""},
        {BoardExportKind::Quenby,
         "NET '0' C1-2 X1-3 X1-5 \nNET 'IN' R1-1 \nNET 'INV' R1-2 R2-1 X1-2 \nNET 'OUT' R2-2 X1-1 \n"
         "NET 'V+' X1-8 C1-1 \nNET 'FB2' X1-6 X1-7 \nNET 'V-' X1-4 \n",
         quenbyParts},
        {BoardExportKind::OrcadPcb2, orcad, ""},
        {BoardExportKind::Winboard, winboard, ""},
        {BoardExportKind::LogicalLibrary, library, ""},
    };
    BoardFixture f;
    platform::ScopedRecordingMessages messages;
    for (const auto& c : cases) {
        const BoardExportFormat& format = BoardExportFormatOf(c.kind);
        const std::string path = BoardScratch(std::string("amp_") + std::to_string(static_cast<int>(c.kind)) +
                                              format.extension);
        const BoardExportResult result = ExportBoardFile(*f.d.doc, c.kind, path);
        ASSERT_TRUE(result.ok) << format.caption << ": " << result.error;
        EXPECT_EQ(result.warning, "") << format.caption;
        EXPECT_EQ(ReadBoardFile(path), BoardCrLf(c.file)) << format.caption;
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
