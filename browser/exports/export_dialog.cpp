/*
 * Holds the tables behind the Export dialog and carries out a file export for the chosen row. The
 * model keeps a table index, while the list shows the rows sorted, so positions in the list and
 * choices are different numbers. On OK the row's producer decides the path: the drawing exports by
 * itself, a sub-drawing goes to the library, and the rest pass through ExportToFile, which asks
 * for a path, probes it and then calls the producer. Library texts are checked before the entry is
 * built, because building does no checking.
 */
#include "browser/exports/export_dialog.h"

#include "browser/exports/board_design.h"
#include "browser/exports/layout_database.h"
#include "browser/exports/select_dialog.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/configuration.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "symbols/box_symbol.h"

#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace browser {

namespace {

using P = ExportProducer;
using K = BoardExportKind;

// A row's position is the remembered choice, so inserting or moving rows changes what a remembered
// number selects. In rows that are not BoardFile the board kind is only a filler and is not read.
constexpr ExportFormat kExportFormats[] = {
    {"SubCkt", ".lib", P::LibraryEntry, K::BomText},
    {"Spice .Cir", ".cir", P::SpiceNetlist, K::BomText},
    {"BOM Text", ".bom", P::BoardFile, K::BomText},
    {"BOM csv", ".csv", P::BoardFile, K::BomCsv},
    {"Tango PWB", ".net", P::BoardFile, K::TangoPwb},
    {"Tavrin PWB", ".net", P::BoardFile, K::TavrinPwb},
    {"PADS 2000", ".net", P::BoardFile, K::Pads2000},
    {"PADS ASCII 1", ".net", P::BoardFile, K::PadsAscii1},
    {"PADS ASCII 2", ".net", P::BoardFile, K::PadsAscii2},
    {"PADS PCB", ".net", P::BoardFile, K::PadsPcb},
    {"Quenby V6", ".net", P::BoardFile, K::Quenby},
    {"OrCAD/PCB II", ".net", P::BoardFile, K::OrcadPcb2},
    {"WinBoard", ".net", P::BoardFile, K::Winboard},
    {"EDIF Schematic", ".eds", P::DrawingEdif, K::BomText},
    {"BAE Project", ".ddb", P::LayoutDatabase, K::BomText},
    {"BAE Logic Def'n", ".def", P::BoardFile, K::LogicalLibrary},
    {"Wire-Wrap Table", ".wrp", P::DrawingWireWrap, K::BomText},
    // The exchange file is the drawing's as EDIF and wire-wrap are; listed
    // here so that every export of the drawing is reachable from one place.
    {"Exchange File", ".kxf", P::DrawingExchange, K::BomText},
};

// RunDspExport indexes this table by position too; the target codes are separate numbers and need
// not follow the row order.
constexpr DspExportTarget kDspExportTargets[] = {
    {"Generic C Language", 0, "C Code Generator Finished"},
    {"MCHP dsPCIC30", 16, "Code Generator for Microchip dsPIC30 Finished"},
    {"MCHP dsPCIC33", 17, "Code Generator for Microchip dsPIC33 Finished"},
    {"TI 28207x Picollo", 33, "Code Generator for TI 28027 Finished"},
    {"TI 2812x", 32, "Code Generator for TI 2812 Finished"},
};

void TellExport(const std::string& text)
{
    platform::messages().show(text, "", platform::mb::Ok);
}

ExportRun ToldExport(ExportOutcome outcome, const std::string& text)
{
    // For refusals and failures found here, so that the text shown and the text returned are the
    // same.
    TellExport(text);
    return {outcome, text, {}};
}

// The folder part of a path, with its separator; empty when there is none.
std::string ExportFolderOf(const std::string& path)
{
    // Both kinds of slash count, and the last one is kept: "/work/amp.dwg" gives "/work/".
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file-name part of a name without its extension.
std::string ExportBaseNameOf(const std::string& name)
{
    const std::size_t slash = name.find_last_of("/\\");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    // Only the last extension goes, so "amp.v2.prj" gives "amp.v2". A name whose only dot comes
    // first, such as ".amp", stays whole.
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    return base;
}

// Opens the chosen file for writing, as the export's first step, without
// cutting an existing file short: the producer replaces it whole only once
// its text is complete. Answers whether the file could be opened and
// whether this created it.
struct WritableProbe {
    bool writable = false;
    bool created = false;
};

WritableProbe ProbeExportWritable(const std::string& path)
{
    std::error_code error;
    // Must be asked before the open, which creates a missing file and would make the answer always
    // yes.
    const bool existed = std::filesystem::exists(path, error);
    // Without O_TRUNC the content of an existing file stays untouched if the export fails later.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return {};
    ::close(fd);
    return {true, !existed};
}

bool WriteExportText(const std::string& path, const std::string& text)
{
    try {
        platform::writeWholeFileAtomic(path, text.data(), text.size());
        return true;
    } catch (const platform::FileError&) {
        // Only a file error becomes false; other exceptions pass on to the caller.
        return false;
    }
}

std::string UnableToWriteExport(const std::string& path)
{
    return "Unable to open file '" + path + "'.";
}

} // namespace

std::span<const ExportFormat> ExportFormats() noexcept
{
    // The span points at a constant table that lives as long as the program, so callers may keep
    // it.
    return kExportFormats;
}

std::span<const DspExportTarget> DspExportTargets() noexcept
{
    return kDspExportTargets;
}

std::vector<ExportListEntry> ExportListEntries(ExportMode mode)
{
    std::vector<ExportListEntry> entries;
    if (mode == ExportMode::File) {
        // The index is taken before sorting and travels with the text, which keeps the link to the
        // table row once the order changes.
        for (std::size_t i = 0; i < std::size(kExportFormats); ++i)
            entries.push_back({kExportFormats[i].listText, static_cast<int>(i)});
    } else {
        for (std::size_t i = 0; i < std::size(kDspExportTargets); ++i)
            entries.push_back({kDspExportTargets[i].listText, static_cast<int>(i)});
    }
    // Rows that compare as equal keep their table order.
    std::stable_sort(entries.begin(), entries.end(), [](const ExportListEntry& a, const ExportListEntry& b) {
        return SortedListBefore(a.text, b.text);
    });
    return entries;
}

std::string ExportFileFilter(const std::string& extension)
{
    return "Export Files (*" + extension + ")|*" + extension + "||";
}

std::string DefaultExportPath(const ExportFormat& format, const std::string& projectName,
                              const std::string& drawingPath)
{
    // The folder comes only from the drawing and the name only from the project: project
    // "jobs/amp.prj" with drawing "/work/main.dwg" and ".net" gives "/work/amp.net".
    return ExportFolderOf(drawingPath) + ExportBaseNameOf(projectName) + format.extension;
}

std::string SubdrawingSymbolName(int ports)
{
    return symbols::GenericBoxSymbolName(ports);
}

std::string SubdrawingLibraryEntry(SpiceDoc& doc, const CConfig& config)
{
    int ports = 0;
    // Fills in ports as well as giving the header text, so it has to run before the "*SYM=" line
    // is built.
    const std::string header = config.GetSubcktHeader(ports);
    std::string entry =
        "*SRC=" + config.subcktName + ";" + config.subcktName + ";Subcircuits;Exported;exported sub-drawing\r\n";
    entry += "*SYM=" + SubdrawingSymbolName(ports) + "\r\n";
    // Nothing is put between the header and the body here, so any line break there has to come
    // from those two texts.
    entry += ".SUBCKT " + header;
    entry += doc.BuildSubcktBody(config.number);
    return entry;
}

std::string SubdrawingEntryRefusal(const CConfig& config)
{
    UnwritableTexts texts("subcircuit library");
    const std::string owner = "subcircuit " + config.subcktName;
    // The last argument lists characters refused in addition to control characters. A parameter's
    // value is checked without such a list, so blanks are allowed in it.
    texts.Check(owner, "name", config.subcktName, " ;");
    for (const std::string& port : config.subcktNodes)
        texts.Check(owner, "port", port, " ");
    for (std::size_t i = 0; i < config.parameterNames.size(); ++i) {
        texts.Check(owner, "parameter name", config.parameterNames[i], " ={}");
        // Names and values are matched by position, and the value list may be the shorter one.
        if (i < config.parameterValues.size())
            texts.Check(owner, "parameter value", config.parameterValues[i]);
    }
    for (const std::string& family : config.nodeFamilies)
        texts.Check(owner, "node family", family, " ");
    return texts.Refusal();
}

ExportDialogModel::ExportDialogModel(SpiceDoc& doc, ExportMode mode, ExportChoices& remembered)
    : doc_(doc), mode_(mode), remembered_(remembered), entries_(ExportListEntries(mode))
{
    const int start = mode == ExportMode::File ? remembered.file : remembered.dsp;
    // A remembered number that fits no row falls back to row 0. The remembered value itself is not
    // changed by opening the dialog.
    const bool known =
        std::any_of(entries_.begin(), entries_.end(), [start](const ExportListEntry& e) { return e.index == start; });
    choice_ = known ? start : 0;
}

void ExportDialogModel::OnSelChangeSelection(int index)
{
    // An index not in the list is ignored. This keeps choice_ a valid row number, which
    // OnOKFileExport relies on when it indexes the table without a check.
    if (std::any_of(entries_.begin(), entries_.end(), [index](const ExportListEntry& e) { return e.index == index; }))
        choice_ = index;
}

int ExportDialogModel::SelectedEntry() const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].index == choice_)
            return static_cast<int>(i);
    // Reached only if no entry carries the choice, as with an empty list.
    return 0;
}

ExportRun ExportDialogModel::OnOKFileExport(const ExportFileServices& services)
{
    // Reads the file table whatever the mode, so this is for a model opened in file mode; in DSP
    // mode the same number stands for a row of the other table.
    const ExportFormat& format = kExportFormats[static_cast<std::size_t>(choice_)];
    // The drawing's own exports choose their file themselves and leave the
    // remembered choice as it was.
    if (format.producer == P::DrawingEdif || format.producer == P::DrawingWireWrap ||
        format.producer == P::DrawingExchange) {
        if (!doc_.drawing.IsAttached())
            return ToldExport(ExportOutcome::Refused, kNoConfigurationMessage);
        WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) {
            if (format.producer == P::DrawingEdif)
                d.ExportEdifSchematic();
            else if (format.producer == P::DrawingWireWrap)
                d.ExportWireWrapTable();
            else
                d.ExportBrowserAndEC();
        });
        return {ExportOutcome::DrawingAsked, {}, {}};
    }
    // Stored before the checks below, so a refused or cancelled export is remembered as well.
    remembered_.file = choice_;
    const CConfig* config = nullptr;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { config = doc_.FindConfig(d.GetConfig()); });
    if (!config)
        return ToldExport(ExportOutcome::Refused, kNoConfigurationMessage);
    if (format.producer == P::LibraryEntry) {
        // Having subcircuit nodes is what marks a configuration as a sub-drawing here.
        if (config->subcktNodes.empty())
            return ToldExport(ExportOutcome::Refused, kNotASubdrawingMessage);
        if (const std::string refusal = SubdrawingEntryRefusal(*config); !refusal.empty())
            return ToldExport(ExportOutcome::Refused, refusal);
        const std::string entry = SubdrawingLibraryEntry(doc_, *config);
        // These results carry no message of their own. An entry handed over and an entry appended
        // both count as written, with the library as the file reported.
        switch (AddLibraryEntry(services.subdrawingLibraryPath, config->subcktName, entry, services.library)) {
        case ModelImportOutcome::AppendFailed: return {ExportOutcome::Failed, {}, {}};
        case ModelImportOutcome::Refused: return {ExportOutcome::Refused, {}, {}};
        case ModelImportOutcome::HandedOver:
        case ModelImportOutcome::Appended: return {ExportOutcome::Written, {}, {services.subdrawingLibraryPath}};
        }
    }
    return ExportToFile(format, *config, services);
}

ExportRun ExportDialogModel::ExportToFile(const ExportFormat& format, const CConfig& config,
                                          const ExportFileServices& services)
{
    // Name and path are copied out first, so the file dialog runs after the access to the drawing
    // has ended.
    std::string projectName;
    std::string drawingPath;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) {
        projectName = d.GetProjName();
        drawingPath = d.GetProjPathName();
    });
    // A caller that supplies no file dialog gets the same result as a user who cancels.
    if (!services.chooseFile)
        return {ExportOutcome::Cancelled, {}, {}};
    const std::optional<std::string> path = services.chooseFile(
        ExportFileFilter(format.extension), DefaultExportPath(format, projectName, drawingPath), format.extension);
    if (!path)
        return {ExportOutcome::Cancelled, {}, {}};
    // Comes after the dialog, so cancelling leaves no empty file behind, and before the producers,
    // so a path that cannot be opened fails before any text is built.
    const WritableProbe probe = ProbeExportWritable(*path);
    if (!probe.writable)
        return ToldExport(ExportOutcome::Failed, UnableToWriteExport(*path));
    bool written = false;
    std::string failure;
    std::vector<std::string> files;
    switch (format.producer) {
    case P::SpiceNetlist: {
        // The title call takes no configuration number, unlike the netlist call, so the
        // configuration is selected before both.
        doc_.SelectConfig(config.number);
        const std::string text = doc_.GetNetlistTitle() + doc_.BuildNetlist(config.number, {}, 0, nullptr, false);
        written = WriteExportText(*path, text);
        if (!written)
            failure = UnableToWriteExport(*path);
        files.push_back(*path);
        break;
    }
    case P::BoardFile: {
        BoardExportOptions options;
        options.config = config.number;
        const BoardExportResult result = ExportBoardFile(doc_, format.boardKind, *path, options);
        written = result.ok;
        failure = result.error;
        // A board export reports its own list of files, while the other two producers report just
        // the chosen path.
        files = result.files;
        break;
    }
    case P::LayoutDatabase: {
        const LayoutResult result = ExportLayoutDatabase(doc_, *path, config.number, true);
        written = result.outcome == LayoutOutcome::Done;
        failure = result.error;
        files.push_back(*path);
        break;
    }
    // The remaining producers were dealt with in OnOKFileExport. One that did arrive here would
    // leave written false and end as a failure.
    default: break;
    }
    if (written)
        return {ExportOutcome::Written, {}, files};
    // Nothing of a failed export stays behind where no file stood before.
    if (probe.created) {
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
    }
    // Only the netlist's failure is shown from here; for the board and layout producers the error
    // text goes back in the result.
    if (format.producer == P::SpiceNetlist)
        TellExport(failure);
    return {ExportOutcome::Failed, failure, {}};
}

} // namespace browser
