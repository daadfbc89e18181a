/*
 * Carries one board export from the request to the written files. ExportBoardFile collects the
 * design with the options its format needs, asks RefusalOf whether the format can hold the names,
 * and has TextsOf build all texts in memory before the first file is written. A part list kept
 * apart is written ahead of the main file. Every failure it reports goes through Refused, which
 * fills in the result and shows the message if wanted. The table kFormats ties each kind to its
 * caption and extension.
 */
#include "browser/exports/board_exports.h"

#include "browser/exports/board_design.h"
#include "browser/exports/bom_export.h"
#include "browser/exports/logical_library.h"
#include "browser/exports/pcb_netlists.h"
#include "browser/netlist/spice_doc.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace browser {

namespace {

// BoardExportKindNamed searches by caption in any case, so captions must stay distinct; extensions
// may repeat. The first entry also serves as the fallback of BoardExportFormatOf.
constexpr BoardExportFormat kFormats[] = {
    {BoardExportKind::BomText, "BOM Text", ".bom"},        {BoardExportKind::BomCsv, "BOM csv", ".csv"},
    {BoardExportKind::TangoPwb, "Tango PWB", ".net"},      {BoardExportKind::TavrinPwb, "Tavrin PWB", ".net"},
    {BoardExportKind::Pads2000, "PADS 2000", ".net"},      {BoardExportKind::PadsAscii1, "PADS ASCII 1", ".net"},
    {BoardExportKind::PadsAscii2, "PADS ASCII 2", ".net"}, {BoardExportKind::PadsPcb, "PADS PCB", ".net"},
    {BoardExportKind::Quenby, "Quenby V6", ".net"},        {BoardExportKind::OrcadPcb2, "OrCAD/PCB II", ".net"},
    {BoardExportKind::Winboard, "WinBoard", ".net"},       {BoardExportKind::LogicalLibrary, "BAE Logic Def'n", ".def"},
};

constexpr const char* kPcbNetlistFlagged =
    "The requested PCB netlist has errors. Please see the generated file(s) for details.";
constexpr const char* kNetlistFlagged = "The requested netlist has errors. Please see the netlist for details.";

// What a format gives: the text of the chosen file, the part list that goes
// beside it (when the format has one) and the notice of flagged names.
struct FormatTexts {
    std::string text;
    std::optional<std::string> partList;
    // Set together with partList and null otherwise, so it may be read only when partList has a
    // value.
    const char* partListName = nullptr; // the format's name in the part list's refusal
    std::string warning;
};

PadsVariant PadsVariantOf(BoardExportKind kind)
{
    switch (kind) {
    case BoardExportKind::PadsAscii1: return PadsVariant::Ascii1;
    case BoardExportKind::PadsAscii2: return PadsVariant::Ascii2;
    case BoardExportKind::PadsPcb: return PadsVariant::PadsPcb;
    // The callers pass the four PADS kinds, so this branch stands for Pads2000.
    default: return PadsVariant::Pads2000;
    }
}

FormatTexts FromLayoutTexts(LayoutNetlistTexts texts, bool partListApart, const char* name, const char* flagged)
{
    FormatTexts out;
    out.text = std::move(texts.netlist);
    // When the format keeps no separate part list, texts.partList is dropped and name is not used,
    // which is why WinBoard can pass a null name.
    if (partListApart) {
        out.partList = std::move(texts.partList);
        out.partListName = name;
    }
    if (texts.flagged)
        out.warning = flagged;
    return out;
}

FormatTexts TextsOf(BoardExportKind kind, const BoardDesign& design)
{
    // Without a default branch a compiler can warn when a new kind is not handled here. The return
    // behind the switch covers a value outside the enumeration.
    switch (kind) {
    case BoardExportKind::BomText:
        return {BillOfMaterialsText(design, BomForm::FixedColumns), std::nullopt, nullptr, {}};
    case BoardExportKind::BomCsv: return {BillOfMaterialsText(design, BomForm::Csv), std::nullopt, nullptr, {}};
    case BoardExportKind::TangoPwb: return {PwbNetlistText(design, PwbVariant::Tango), std::nullopt, nullptr, {}};
    case BoardExportKind::TavrinPwb: return {PwbNetlistText(design, PwbVariant::Tavrin), std::nullopt, nullptr, {}};
    case BoardExportKind::Pads2000:
    case BoardExportKind::PadsAscii1:
    case BoardExportKind::PadsAscii2:
    case BoardExportKind::PadsPcb: {
        // The four PADS kinds share one writer. The variant decides both the text and whether a
        // part list file goes beside it.
        const PadsVariant variant = PadsVariantOf(kind);
        return FromLayoutTexts(PadsNetlistTexts(design, variant), PadsHasPartListFile(variant), "PADS ASCII",
                               kPcbNetlistFlagged);
    }
    case BoardExportKind::Quenby:
        return FromLayoutTexts(QuenbyNetlistTexts(design), true, "Quenby Tollgate V6", kPcbNetlistFlagged);
    case BoardExportKind::OrcadPcb2: return {OrcadNetlistText(design), std::nullopt, nullptr, {}};
    case BoardExportKind::Winboard:
        return FromLayoutTexts(WinboardNetlistTexts(design), false, nullptr, kNetlistFlagged);
    case BoardExportKind::LogicalLibrary: return {LogicalLibraryText(design), std::nullopt, nullptr, {}};
    }
    return {};
}

// The layout netlist format of an export kind; none for a part list or a
// library.
std::optional<PcbNetlistFormat> PcbNetlistFormatOf(BoardExportKind kind)
{
    switch (kind) {
    case BoardExportKind::TangoPwb:
    case BoardExportKind::TavrinPwb: return PcbNetlistFormat::Pwb;
    case BoardExportKind::Pads2000:
    case BoardExportKind::PadsAscii1:
    case BoardExportKind::PadsAscii2:
    case BoardExportKind::PadsPcb: return PcbNetlistFormat::Pads;
    case BoardExportKind::Quenby: return PcbNetlistFormat::Quenby;
    case BoardExportKind::OrcadPcb2: return PcbNetlistFormat::Orcad;
    case BoardExportKind::Winboard: return PcbNetlistFormat::Winboard;
    // Named one by one instead of by a default, so that a new kind has to be placed deliberately;
    // RefusalOf relies on the empty result to go on to its own switch.
    case BoardExportKind::BomText:
    case BoardExportKind::BomCsv:
    case BoardExportKind::LogicalLibrary: break;
    }
    return std::nullopt;
}

// Why the design cannot be written in the format; empty when it can.
std::string RefusalOf(BoardExportKind kind, const BoardDesign& design)
{
    // Layout formats share one check, which gets the caption to name the format. Part lists and
    // the library have a check of their own, so the default below is not reached by a listed kind.
    if (const std::optional<PcbNetlistFormat> format = PcbNetlistFormatOf(kind))
        return PcbNetlistRefusal(design, *format, BoardExportFormatOf(kind).caption);
    switch (kind) {
    case BoardExportKind::BomText: return BillOfMaterialsRefusal(design, BomForm::FixedColumns);
    case BoardExportKind::BomCsv: return BillOfMaterialsRefusal(design, BomForm::Csv);
    case BoardExportKind::LogicalLibrary: return LogicalLibraryRefusal(design);
    default: return {};
    }
}

BoardCollectOptions CollectOptionsOf(BoardExportKind kind)
{
    BoardCollectOptions options;
    const bool bom = kind == BoardExportKind::BomText || kind == BoardExportKind::BomCsv;
    const bool library = kind == BoardExportKind::LogicalLibrary;
    // Each group of formats turns on exactly one option: part lists ask for zones, the library
    // repairs packages, and layout netlists mark the document. markPcbExport is true by default
    // and therefore has to be switched off explicitly for the first two.
    options.zones = bom;
    options.repairPackages = library;
    options.markPcbExport = !bom && !library;
    return options;
}

bool WriteText(const std::string& path, const std::string& text)
{
    // Only a FileError turns into false; another exception, such as running out of memory, passes
    // on to the caller.
    try {
        platform::writeWholeFileAtomic(path, text.data(), text.size());
        return true;
    } catch (const platform::FileError&) {
        return false;
    }
}

BoardExportResult Refused(BoardExportResult result, const std::string& error, bool show)
{
    // The result is taken over as it stands, so files written before the failure stay listed in
    // it.
    result.ok = false;
    result.error = error;
    if (show)
        platform::messages().show(error, "", platform::mb::Ok);
    return result;
}

} // namespace

std::span<const BoardExportFormat> BoardExportFormats() noexcept
{
    // The table has static storage, so the span, and the references BoardExportFormatOf returns,
    // stay valid for the whole run.
    return kFormats;
}

std::optional<BoardExportKind> BoardExportKindNamed(std::string_view caption) noexcept
{
    for (const BoardExportFormat& format : kFormats)
        if (platform::equalsNoCase(format.caption, caption))
            return format.kind;
    return std::nullopt;
}

const BoardExportFormat& BoardExportFormatOf(BoardExportKind kind) noexcept
{
    for (const BoardExportFormat& format : kFormats)
        if (format.kind == kind)
            return format;
    // Reached just for a value that is in no table entry; it gives the function something to refer
    // to.
    return kFormats[0];
}

std::string PartListPath(const std::string& netlistPath)
{
    // "board.net" becomes "board.prt".
    return platform::replaceExtension(netlistPath, ".prt");
}

BoardExportResult ExportBoardFile(SpiceDoc& doc, BoardExportKind kind, const std::string& path,
                                  const BoardExportOptions& options)
{
    BoardExportResult result;
    // Checked before the collection, which may select another configuration in the document.
    if (path.empty())
        return Refused(std::move(result), "No file was named for the export.", options.showMessages);
    std::string error;
    const std::optional<BoardDesign> design = CollectBoardDesign(doc, options.config, CollectOptionsOf(kind), error);
    if (!design)
        return Refused(std::move(result), error, options.showMessages);
    // A name the format cannot hold is refused before any file is touched.
    if (std::string refusal = RefusalOf(kind, *design); !refusal.empty())
        return Refused(std::move(result), refusal, options.showMessages);
    // Both texts exist in full before anything is written, so a failure while formatting leaves
    // the files on disk alone.
    const FormatTexts texts = TextsOf(kind, *design);
    if (texts.partList) {
        const std::string partListPath = PartListPath(path);
        // Since the part list goes first, a failure here ends the export with the chosen file
        // untouched and result.files empty.
        if (!WriteText(partListPath, *texts.partList))
            return Refused(std::move(result),
                           "Unable to open " + partListPath + " for " + texts.partListName +
                               " part list. Export terminated.",
                           options.showMessages);
        result.files.push_back(partListPath);
    }
    // When this write fails after a part list was written, ok is false but result.files still
    // names the part list.
    if (!WriteText(path, texts.text))
        return Refused(std::move(result), "Unable to open file '" + path + "'.", options.showMessages);
    result.files.push_back(path);
    result.ok = true;
    // Flagged names do not make the export fail: ok stays true, and the notice is returned even
    // when no message is shown.
    result.warning = texts.warning;
    if (!result.warning.empty() && options.showMessages)
        platform::messages().show(result.warning, "", platform::mb::Ok);
    return result;
}

} // namespace browser
