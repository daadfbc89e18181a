// The Export dialog's rules: its two tables, the sorted list and what each
// entry stands for, the choices it remembers, the names it proposes, and
// each export reached from OK writing its file on the amplifier drawing
// (or asking the drawing for its own); refusals and failed writes are told
// and never count as written. The Select chooser's answer is a position in
// the caller's own order.
#include "board_fixture.h"
#include "fake_drawing.h"

#include "browser/exports/export_dialog.h"
#include "browser/exports/select_dialog.h"
#include "browser/parts/configuration.h"
#include "platform/byte_stream.h"
#include "platform/message_service.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace browser;
using namespace browsertest;

namespace {

std::string ExportScratch(const std::string& name)
{
    const std::string folder = testing::TempDir() + "export_dialog/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + name;
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".jnl");
    std::filesystem::remove(platform::replaceExtension(path, ".prt"));
    return path;
}

// A missing file reads as an empty text, so a check for non-empty text fails for both a file that
// was not written and one without content.
std::string ExportedText(const std::string& path)
{
    if (!std::filesystem::exists(path))
        return {};
    auto bytes = platform::readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The position in the table, not in the sorted list. It is -1 for a text no row has, so a caller
// that indexes the table with it must give a caption that is there.
int ExportIndexOf(const std::string& text)
{
    const auto formats = ExportFormats();
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (text == formats[i].listText)
            return static_cast<int>(i);
    return -1;
}

// The file dialog as a test answers it: records what it was offered and
// answers the path it was given (none: Cancel).
struct ExportChooser {
    std::optional<std::string> answer;
    // One entry of each is added per dialog, so their size also tells how often the dialog was
    // opened.
    std::vector<std::string> filters, defaults, extensions;

    // The default library path goes through ExportScratch, so each call without an argument
    // deletes that library file. The callback keeps a pointer to this chooser, which must outlive
    // the services it hands out.
    ExportFileServices Services(const std::string& library = ExportScratch("From_Marriks.Lib"))
    {
        ExportFileServices services;
        services.chooseFile = [this](const std::string& filter, const std::string& defaultPath,
                                     const std::string& extension) {
            filters.push_back(filter);
            defaults.push_back(defaultPath);
            extensions.push_back(extension);
            return answer;
        };
        services.subdrawingLibraryPath = library;
        return services;
    }
};

// Runs OK for the list entry of that text.
ExportRun ExportThrough(ExportDialogModel& model, const std::string& text, const ExportFileServices& services)
{
    model.OnSelChangeSelection(ExportIndexOf(text));
    return model.OnOKFileExport(services);
}

TEST(ExportDialog, FormatAndTargetTables)
{
    struct Row {
        const char* text;
        const char* extension;
        ExportProducer producer;
    };
    const Row rows[] = {
        {"SubCkt", ".lib", ExportProducer::LibraryEntry},
        {"Spice .Cir", ".cir", ExportProducer::SpiceNetlist},
        {"BOM Text", ".bom", ExportProducer::BoardFile},
        {"BOM csv", ".csv", ExportProducer::BoardFile},
        {"Tango PWB", ".net", ExportProducer::BoardFile},
        {"Tavrin PWB", ".net", ExportProducer::BoardFile},
        {"PADS 2000", ".net", ExportProducer::BoardFile},
        {"PADS ASCII 1", ".net", ExportProducer::BoardFile},
        {"PADS ASCII 2", ".net", ExportProducer::BoardFile},
        {"PADS PCB", ".net", ExportProducer::BoardFile},
        {"Quenby V6", ".net", ExportProducer::BoardFile},
        {"OrCAD/PCB II", ".net", ExportProducer::BoardFile},
        {"WinBoard", ".net", ExportProducer::BoardFile},
        {"EDIF Schematic", ".eds", ExportProducer::DrawingEdif},
        {"BAE Project", ".ddb", ExportProducer::LayoutDatabase},
        {"BAE Logic Def'n", ".def", ExportProducer::BoardFile},
        {"Wire-Wrap Table", ".wrp", ExportProducer::DrawingWireWrap},
        {"Exchange File", ".kxf", ExportProducer::DrawingExchange},
    };
    const auto formats = ExportFormats();
    ASSERT_EQ(formats.size(), std::size(rows));
    for (std::size_t i = 0; i < formats.size(); ++i) {
        EXPECT_STREQ(formats[i].listText, rows[i].text) << i;
        EXPECT_STREQ(formats[i].extension, rows[i].extension) << i;
        EXPECT_EQ(formats[i].producer, rows[i].producer) << i;
        // A board row writes the board format of the same caption.
        if (rows[i].producer == ExportProducer::BoardFile) {
            EXPECT_STREQ(BoardExportFormatOf(formats[i].boardKind).caption, rows[i].text) << i;
            EXPECT_STREQ(BoardExportFormatOf(formats[i].boardKind).extension, rows[i].extension) << i;
        }
    }
    struct Target {
        const char* text;
        // The code is not the position in the list: the row at position 3 has 33 and the one at
        // position 4 has 32.
        int code;
        const char* finished;
    };
    const Target targets[] = {
        {"Generic C Language", 0, "C Code Generator Finished"},
        {"MCHP dsPCIC30", 16, "Code Generator for Microchip dsPIC30 Finished"},
        {"MCHP dsPCIC33", 17, "Code Generator for Microchip dsPIC33 Finished"},
        {"TI 28207x Picollo", 33, "Code Generator for TI 28027 Finished"},
        {"TI 2812x", 32, "Code Generator for TI 2812 Finished"},
    };
    const auto dsp = DspExportTargets();
    ASSERT_EQ(dsp.size(), std::size(targets));
    for (std::size_t i = 0; i < dsp.size(); ++i) {
        EXPECT_STREQ(dsp[i].listText, targets[i].text) << i;
        EXPECT_EQ(dsp[i].targetCode, targets[i].code) << i;
        EXPECT_STREQ(dsp[i].finishedMessage, targets[i].finished) << i;
    }
}

TEST(ExportDialog, ListIsSortedAndEachEntryStandsForItsRow)
{
    for (ExportMode mode : {ExportMode::File, ExportMode::Dsp}) {
        const std::vector<ExportListEntry> entries = ExportListEntries(mode);
        const std::size_t rows = mode == ExportMode::File ? ExportFormats().size() : DspExportTargets().size();
        ASSERT_EQ(entries.size(), rows);
        // The list has as many entries as the table has rows, each index is in range and none
        // comes twice; together the checks prove that each row has exactly one entry.
        std::vector<bool> seen(rows, false);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const ExportListEntry& e = entries[i];
            ASSERT_GE(e.index, 0);
            ASSERT_LT(static_cast<std::size_t>(e.index), rows);
            EXPECT_FALSE(seen[static_cast<std::size_t>(e.index)]) << e.text;
            seen[static_cast<std::size_t>(e.index)] = true;
            const char* text = mode == ExportMode::File
                                   ? ExportFormats()[static_cast<std::size_t>(e.index)].listText
                                   : DspExportTargets()[static_cast<std::size_t>(e.index)].listText;
            EXPECT_EQ(e.text, text);
            if (i > 0) {
                // Each entry is compared only with the one before it, which settles the whole list
                // as long as the order is transitive.
                EXPECT_TRUE(SortedListBefore(entries[i - 1].text, e.text)) << entries[i - 1].text << " / " << e.text;
            }
        }
    }
    // Case does not decide the order: "BOM csv" comes before "BOM Text".
    const auto entries = ExportListEntries(ExportMode::File);
    const auto at = [&](const char* text) {
        return std::find_if(entries.begin(), entries.end(), [&](const ExportListEntry& e) { return e.text == text; }) -
               entries.begin();
    };
    // 'T' is 0x54 and 'c' is 0x63, so comparing bytes would put "BOM Text" first; the expected
    // result needs an order that ignores case.
    EXPECT_LT(at("BOM csv"), at("BOM Text"));
    EXPECT_EQ(entries.front().text, "BAE Logic Def'n");
}

// The proposal takes its folder from the drawing's path and its extension from the format. A
// project given as /work/other/amp.DWG loses its own folder and extension, so with a drawing in
// /work the result is /work/amp.csv.
TEST(ExportDialog, ProposedFileNames)
{
    struct Case {
        const char* format;
        const char* project;
        const char* drawing;
        const char* proposed;
    };
    const Case cases[] = {
        {"Spice .Cir", "amp", "/work/amp.drw", "/work/amp.cir"},
        {"PADS PCB", "amp.DWG", "/work/boards/amp.DWG", "/work/boards/amp.net"},
        {"BOM csv", "/work/other/amp.DWG", "/work/amp.DWG", "/work/amp.csv"},
        {"BAE Project", "amp", "/work/amp.drw", "/work/amp.ddb"},
        {"BAE Logic Def'n", "amp.DWG", "/work/amp.DWG", "/work/amp.def"},
        {"WinBoard", "amp", "", "amp.net"},
    };
    for (const Case& c : cases) {
        const ExportFormat& format = ExportFormats()[static_cast<std::size_t>(ExportIndexOf(c.format))];
        EXPECT_EQ(DefaultExportPath(format, c.project, c.drawing), c.proposed) << c.format;
    }
    EXPECT_EQ(ExportFileFilter(".net"), "Export Files (*.net)|*.net||");
    // The port count is padded to two digits and never cut: 3 gives 03pin, 12 stays 12pin and 123
    // keeps its three digits.
    for (const auto& [ports, symbol] : std::vector<std::pair<int, std::string>>{
             {0, "00pin"}, {3, "03pin"}, {9, "09pin"}, {10, "10pin"}, {12, "12pin"}, {123, "123pin"}})
        EXPECT_EQ(SubdrawingSymbolName(ports), symbol) << ports;
}

TEST(ExportDialog, EachModeRemembersItsOwnChoice)
{
    BoardFixture f;
    ExportChoices remembered;
    ExportChooser cancel; // every file dialog cancelled
    platform::ScopedRecordingMessages messages;
    {
        ExportDialogModel model(*f.d.doc, ExportMode::File, remembered);
        // Choice is a row of the table and SelectedEntry a place in the sorted list. Row 0 is
        // SubCkt, which the sorting moves down behind the BAE and BOM entries, so the two numbers
        // differ although they mean the same entry.
        EXPECT_EQ(model.Choice(), 0);
        EXPECT_EQ(model.Entries()[static_cast<std::size_t>(model.SelectedEntry())].text, "SubCkt");
        // A choice confirmed with OK is remembered even when the file
        // dialog is then cancelled.
        EXPECT_EQ(ExportThrough(model, "PADS 2000", cancel.Services()).outcome, ExportOutcome::Cancelled);
        EXPECT_EQ(remembered.file, ExportIndexOf("PADS 2000"));
    }
    // The drawing's own exports leave the remembered choice alone.
    for (const char* own : {"EDIF Schematic", "Wire-Wrap Table", "Exchange File"}) {
        ExportDialogModel model(*f.d.doc, ExportMode::File, remembered);
        EXPECT_EQ(model.Choice(), ExportIndexOf("PADS 2000")) << own;
        EXPECT_EQ(ExportThrough(model, own, cancel.Services()).outcome, ExportOutcome::DrawingAsked) << own;
    }
    // The fake drawing notes one number for each export asked of it, here in the order of the
    // loop: 41 for the EDIF schematic, 47 for the wire-wrap table and 42 for the exchange file.
    EXPECT_EQ(f.d.fake->drawingExports, (std::vector<int>{41, 47, 42}));
    // The one filter is from the cancelled PADS 2000 export; a second would mean that one of the
    // drawing's own exports had opened this dialog too.
    EXPECT_TRUE(cancel.filters.size() == 1u) << "the drawing chooses its own file";
    ExportDialogModel reopened(*f.d.doc, ExportMode::File, remembered);
    EXPECT_EQ(reopened.Entries()[static_cast<std::size_t>(reopened.SelectedEntry())].text, "PADS 2000");
    // The file choice remembered by now is row 6, so a 0 here cannot be that value read by the
    // wrong mode.
    ExportDialogModel dsp(*f.d.doc, ExportMode::Dsp, remembered);
    EXPECT_EQ(dsp.Choice(), 0) << "DSP mode keeps its own choice";
    dsp.OnSelChangeSelection(99);
    EXPECT_EQ(dsp.Choice(), 0) << "an index no entry stands for changes nothing";
    EXPECT_TRUE(messages.shown.empty());
}

// Every row whose file the dialog writes itself, on the amplifier: the file
// dialog is offered the row's filter, proposed name and extension, and the
// file holds what the row's producer makes.
TEST(ExportDialog, EveryFileExportWritesItsFile)
{
    // The layout database export depends on the install root: under a root made with no more than
    // an etc folder it fails, as a later test shows. The scope is opened before the loop so that
    // it covers every row.
    testsupport::InstallRootScope root(KORVALEN_ROOT_DIR);
    BoardFixture f;
    ExportChoices remembered;
    platform::ScopedRecordingMessages messages;
    for (const ExportFormat& format : ExportFormats()) {
        // The library entry and the drawing's own exports open no file dialog, so the checks on
        // the offered filter and name do not apply to them.
        if (format.producer != ExportProducer::BoardFile && format.producer != ExportProducer::SpiceNetlist &&
            format.producer != ExportProducer::LayoutDatabase)
            continue;
        SCOPED_TRACE(format.listText);
        ExportChooser chooser;
        // The .net rows all share one path. ExportScratch deletes the file of the row before, so
        // each row has to write its own rather than pass on old content.
        const std::string path = ExportScratch(std::string("dialog") + format.extension);
        chooser.answer = path;
        ExportDialogModel model(*f.d.doc, ExportMode::File, remembered);
        const ExportRun run = ExportThrough(model, format.listText, chooser.Services());
        EXPECT_EQ(run.outcome, ExportOutcome::Written) << run.message;
        ASSERT_EQ(chooser.filters.size(), 1u);
        EXPECT_EQ(chooser.filters[0], ExportFileFilter(format.extension));
        EXPECT_EQ(chooser.defaults[0], DefaultExportPath(format, "amp", "/work/amp.drw"));
        EXPECT_EQ(chooser.extensions[0], format.extension);
        const std::string written = ExportedText(path);
        ASSERT_FALSE(written.empty());
        if (format.producer == ExportProducer::BoardFile) {
            // The same text as the board export writes on its own.
            const std::string direct = ExportScratch(std::string("direct") + format.extension);
            ASSERT_TRUE(ExportBoardFile(*f.d.doc, format.boardKind, direct).ok);
            EXPECT_EQ(written, ExportedText(direct));
        } else if (format.producer == ExportProducer::SpiceNetlist) {
            // rfind with position 0 can match only at the very start, so a result of 0 means the
            // file begins with the title.
            EXPECT_EQ(written.rfind(f.d.doc->GetNetlistTitle(), 0), 0u);
            EXPECT_NE(written.find("R1 "), std::string::npos);
            EXPECT_NE(written.find(".END"), std::string::npos);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path + ".jnl")) << "the database was closed cleanly";
        }
    }
    // The text after the check is evaluated only when it fails, which is when there is a first
    // message; front would not be allowed on an empty list.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

TEST(ExportDialog, SubdrawingGoesToTheLibraryWithoutAFileDialog)
{
    struct Case {
        int ports;
        const char* symbol;
    };
    // Nine and ten ports lie on the two sides of the zero padding in the symbol name: 09pin and
    // 10pin.
    for (const Case& c : {Case{9, "*SYM=09pin\r\n"}, Case{10, "*SYM=10pin\r\n"}}) {
        BoardFixture f;
        CConfig* config = f.d.doc->FindConfig(0);
        ASSERT_NE(config, nullptr);
        config->subcktName = "divider";
        config->subcktNodes.clear();
        for (int i = 0; i < c.ports; ++i)
            config->subcktNodes.push_back("P" + std::to_string(i));
        ExportChoices remembered;
        ExportChooser chooser;
        // The scratch call also removes the library, so the text read back must begin with the new
        // entry's header and not with an earlier case's entry.
        const std::string library = ExportScratch("From_Marriks.Lib");
        std::vector<std::string> opened;
        ExportFileServices services = chooser.Services(library);
        // Opens nothing: it notes which library and entry it was asked to show, joined by a bar,
        // and answers true.
        services.library.openInEditor = [&](const std::string& lib, const std::string& name) {
            opened.push_back(lib + "|" + name);
            return true;
        };
        platform::ScopedRecordingMessages messages;
        ExportDialogModel model(*f.d.doc, ExportMode::File, remembered);
        const ExportRun run = ExportThrough(model, "SubCkt", services);
        EXPECT_EQ(run.outcome, ExportOutcome::Written);
        EXPECT_TRUE(chooser.filters.empty()) << "no file dialog";
        const std::string text = ExportedText(library);
        const std::string head = "******\r\n*SRC=divider;divider;Subcircuits;Exported;exported sub-drawing\r\n" +
                                 std::string(c.symbol) + ".SUBCKT divider P0";
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_NE(text.find("\r\nR1 "), std::string::npos) << text;
        EXPECT_NE(text.find(".ENDS"), std::string::npos) << text;
        EXPECT_EQ(opened, std::vector<std::string>{library + "|divider"});
        // The text the library gets is the entry the dialog makes.
        EXPECT_NE(text.find(SubdrawingLibraryEntry(*f.d.doc, *config).substr(0, 60)), std::string::npos);
    }
}

// The entry's header goes into a library as it is: a text that would break
// its lines or fields is refused and told, and the library stays as it
// was; what the header can hold is appended.
TEST(ExportDialog, SubdrawingEntriesTheLibraryCannotHoldAreRefused)
{
    // Names the one part of the entry a case changes; the rest keeps valid values, so a refusal
    // can only come from that text.
    enum class Field { Name, Port, ParameterName, ParameterValue, Family };
    const struct {
        Field field;
        // Control characters appear in the refusal as \x and two hex digits, and the reason names
        // the first one met: the value with a carriage return and a line feed is refused for the
        // carriage return.
        std::string text;
        std::string refused; // the end of the refusal; empty: appended
    } cases[] = {
        {Field::Name, "div\n.END", "its name \"div\\x0a.END\" holds a line feed"},
        {Field::Name, "div ider", "its name \"div ider\" holds a blank"},
        {Field::Name, "div;Diodes", "its name \"div;Diodes\" holds the character ';'"},
        {Field::Port, "P\t1", "its port \"P\\x091\" holds a tab"},
        {Field::Port, "IN OUT", "its port \"IN OUT\" holds a blank"},
        {Field::ParameterName, "gain=2", "its parameter name \"gain=2\" holds the character '='"},
        {Field::ParameterValue, "2\r\n.END", "its parameter value \"2\\x0d\\x0a.END\" holds a carriage return"},
        {Field::Family, "ANA LOG", "its node family \"ANA LOG\" holds a blank"},
        {Field::Name, "div-ider.v2", ""},
        {Field::ParameterValue, "{2 * k}", ""},
    };
    for (const auto& c : cases) {
        BoardFixture f;
        CConfig* config = f.d.doc->FindConfig(0);
        ASSERT_NE(config, nullptr);
        config->subcktName = "divider";
        config->subcktNodes = {"IN", "OUT"};
        config->parameterNames = {"gain"};
        config->parameterValues = {"2"};
        switch (c.field) {
        case Field::Name: config->subcktName = c.text; break;
        case Field::Port: config->subcktNodes[1] = c.text; break;
        case Field::ParameterName: config->parameterNames[0] = c.text; break;
        case Field::ParameterValue: config->parameterValues[0] = c.text; break;
        // The tested family comes second, after a good one, so a check of the first family alone
        // would miss it.
        case Field::Family: config->nodeFamilies = {"ANALOG", c.text}; break;
        }
        const std::string library = ExportScratch("hostile_From_Marriks.Lib");
        // Written after ExportScratch removed the file, so the library holds exactly this line. A
        // refused export must leave it byte for byte, and binary mode keeps the line end as
        // written on each platform.
        std::ofstream(library, std::ios::binary | std::ios::trunc) << "earlier entries\r\n";
        ExportChoices remembered;
        ExportChooser chooser;
        platform::ScopedRecordingMessages messages;
        ExportDialogModel model(*f.d.doc, ExportMode::File, remembered);
        const ExportRun run = ExportThrough(model, "SubCkt", chooser.Services(library));
        // A dash or a dot in the name and blanks inside a braced parameter value are accepted,
        // although a blank in a name, a port or a family is refused.
        if (c.refused.empty()) {
            EXPECT_EQ(run.outcome, ExportOutcome::Written) << c.text << ": " << run.message;
            EXPECT_NE(ExportedText(library).find(".SUBCKT " + config->subcktName), std::string::npos) << c.text;
            continue;
        }
        EXPECT_EQ(run.outcome, ExportOutcome::Refused) << c.text;
        // The subcircuit is named as a message line shows it.
        const std::string owner =
            c.field == Field::Name ? c.refused.substr(10, c.refused.find("\" holds") - 10) : std::string("divider");
        EXPECT_EQ(run.message, "The subcircuit " + owner + " cannot be written to the subcircuit library: " +
                                   c.refused + ", which the format has no way to write.");
        EXPECT_EQ(ExportedText(library), "earlier entries\r\n") << c.text;
        ASSERT_EQ(messages.shown.size(), 1u) << c.text;
        EXPECT_EQ(messages.shown[0].text, run.message);
    }
}

TEST(ExportDialog, RefusalsAndFailedWritesAreToldNeverWritten)
{
    BoardFixture f;
    ExportChoices remembered;
    // A plain file is used as the folder, so opening a path below it fails whatever the user's
    // rights are.
    const std::string blocked = ExportScratch("not_a_folder");
    {
        std::ofstream(blocked) << "a file where a folder is wanted";
    }
    const std::string kept = ExportScratch("kept.cir");
    {
        std::ofstream(kept) << "old text";
    }
    struct Case {
        const char* what;
        const char* format;
        std::optional<std::string> answer;
        int config; // the drawing's current configuration
        bool ports;
        ExportOutcome outcome;
        std::string message; // empty: none
    };
    const Case cases[] = {
        {"no configuration record", "BOM Text", ExportScratch("x.bom"), 7, false, ExportOutcome::Refused,
         kNoConfigurationMessage},
        {"not a sub-drawing", "SubCkt", std::nullopt, 0, false, ExportOutcome::Refused, kNotASubdrawingMessage},
        {"netlist into a missing folder", "Spice .Cir", blocked + "/amp.cir", 0, false, ExportOutcome::Failed,
         "Unable to open file '" + blocked + "/amp.cir'."},
        {"board file into a missing folder", "OrCAD/PCB II", blocked + "/amp.net", 0, false, ExportOutcome::Failed,
         "Unable to open file '" + blocked + "/amp.net'."},
        {"cancelled", "Tango PWB", std::nullopt, 0, false, ExportOutcome::Cancelled, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one drawing, so each sets the current configuration and the ports anew.
        // An empty port list is what makes the SubCkt export refuse the drawing as no sub-drawing.
        f.d.fake->current = c.config;
        if (CConfig* config = f.d.doc->FindConfig(0))
            config->subcktNodes = c.ports ? std::vector<std::string>{"A"} : std::vector<std::string>{};
        ExportChooser chooser;
        chooser.answer = c.answer;
        platform::ScopedRecordingMessages messages;
        ExportDialogModel model(*f.d.doc, ExportMode::File, remembered);
        const ExportRun run = ExportThrough(model, c.format, chooser.Services());
        EXPECT_EQ(run.outcome, c.outcome);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.message);
        }
        // For the paths below the plain file, exists answers false without throwing, so the same
        // check serves the refused and the failed cases.
        if (c.answer) {
            EXPECT_FALSE(std::filesystem::exists(*c.answer));
        }
    }
    // The block below must not depend on which configuration the last case left current.
    f.d.fake->current = 0;
    // A database the bridge cannot write leaves no empty file behind, and a
    // failed transfer is told as failed.
    {
        const std::string emptyRoot = testing::TempDir() + "export_dialog/root";
        std::filesystem::create_directories(emptyRoot + "/etc");
        testsupport::InstallRootScope root(emptyRoot);
        ExportChooser chooser;
        chooser.answer = ExportScratch("nobridge.ddb");
        platform::ScopedRecordingMessages messages;
        ExportDialogModel model(*f.d.doc, ExportMode::File, remembered);
        EXPECT_EQ(ExportThrough(model, "BAE Project", chooser.Services()).outcome, ExportOutcome::Failed);
        EXPECT_EQ(messages.shown.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(*chooser.answer));
    }
    EXPECT_EQ(ExportedText(kept), "old text");
}

TEST(SelectDialog, AnswersThePositionInTheCallersOrder)
{
    const std::vector<std::string> layouts = {"zeta", "alpha", "Mid"};
    SelectListModel model(&layouts, kSelectLayoutPrompt);
    EXPECT_EQ(model.Prompt(), kSelectLayoutPrompt);
    ASSERT_EQ(model.Entries().size(), 3u);
    EXPECT_EQ(model.Entries()[0].text, "alpha");
    EXPECT_EQ(model.Entries()[1].text, "Mid");
    EXPECT_EQ(model.Entries()[2].text, "zeta");
    EXPECT_EQ(model.SelectedEntry(), 0) << "the first of the sorted list";
    // Sorted without regard to case, the list reads alpha, Mid, zeta, whose places in the caller's
    // list are 1, 2 and 0. The first shown therefore answers 1, and choosing the third answers 0.
    EXPECT_EQ(model.ChosenIndex(), 1);
    model.Select(2);
    EXPECT_EQ(model.ChosenIndex(), 0) << "zeta, shown last, is the caller's first";
    model.Select(5);
    EXPECT_EQ(model.ChosenIndex(), 0) << "a position outside the list changes nothing";

    // A null list gives no entries and the answer -1, which is no position, so a caller must test
    // for it before indexing.
    SelectListModel none(nullptr, "");
    EXPECT_EQ(none.Prompt(), kSelectDefaultPrompt);
    EXPECT_TRUE(none.Entries().empty());
    EXPECT_EQ(none.ChosenIndex(), -1);
}

} // namespace
