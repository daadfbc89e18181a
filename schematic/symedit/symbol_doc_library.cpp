// CSymbolDoc's commands on whole library files and its imports.
#include "platform/compound_file.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "schematic/symedit/symbol_doc.h"
#include "schematic/symedit/symbol_names.h"
#include "symbols/import_7x.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/versioned_archive.h"

#include <filesystem>

namespace symedit {

namespace {

constexpr char kSymbolLibraryFilter[] = "Symbol Libraries (*.sym)|*.sym|All Files (*.*)|*.*||";

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

FileQuestion FileQuestionFor(FileChoice choice)
{
    switch (choice) {
    case FileChoice::EditLibrary:
    case FileChoice::DefragmentLibrary: return {"Symbol Library", kSymbolLibraryFilter, ".SYM", "SymPaths", false};
    case FileChoice::Import7xSymbol:
        return {"Dravmont7.x Symbol", "Dravmont7.x Symobl (*.sym)|*.sym|All Files (*.*)|*.*||", ".SYM", "SymPaths",
                false};
    case FileChoice::Import8xSymbol:
        return {"Dravmont8.x symbol file", "Dravmont8.x symbol file (*.sym)|*.sym||", ".SYM", "SymPaths", false};
    case FileChoice::ImportBitmap:
        return {"Bitmap file", "Bitmap file (*.bmp)|*.bmp|All Files (*.*)|*.*||", ".BMP", "BmpPaths", true};
    case FileChoice::ImportMetafile:
        return {"MetalFile file", "MetalFile file (*.EMF)|*.EMF|All Files (*.*)|*.*||", ".EMF ", "BmpPaths", true};
    }
    return {};
}

FileQuestion LibraryQuestion()
{
    return {kLibraryDialogTitle, kLibraryVersionFilter, ".SYM", "SymPaths", false};
}

void CSymbolDoc::InvalidateInView(symbols::CEditSymbol& items)
{
    if (symbols::CSymbolEditHost* view = m_host ? m_host->EditView() : nullptr)
        items.InvalidateAll(*view, nullptr);
}

bool CSymbolDoc::OnEditLibrary()
{
    const std::optional<std::string> path =
        m_host ? m_host->ChooseFile(FileQuestionFor(FileChoice::EditLibrary)) : std::nullopt;
    if (!path)
        return false;
    if (!CQeOleStorage::TestCompoundFile(*path)) {
        ShowMessage("This is not a compound file.", platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    // Transacted: what the dialog renames or deletes reaches the file only
    // through the commit after OK.
    CQeOleStorage storage;
    if (!storage.Open(*path, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_TRANSACTED)) {
        ReportUnopenedLibrary(*path, "%s is read-only. Unable to continue.",
                              "Unrecognized error opening %s. Unable to continue.");
        return false;
    }
    if (!m_host->EditLibraryStreams(storage))
        return false;
    if (!storage.Commit()) {
        ShowMessage(WithPathText("Unrecognized error saving %s. Unable to continue.", *path), platform::mb::Ok);
        return false;
    }
    return true;
}

bool CSymbolDoc::OnDefragment()
{
    const std::optional<std::string> path =
        m_host ? m_host->ChooseFile(FileQuestionFor(FileChoice::DefragmentLibrary)) : std::nullopt;
    if (!path)
        return false;
    std::error_code ec;
    if (!std::filesystem::exists(*path, ec) || IsReadOnlyPath(*path)) {
        ReportUnopenedLibrary(*path, "%s is read-only. Unable to continue.", "%s is read-only. Unable to continue.");
        return false;
    }
    if (!CQeOleStorage::TestCompoundFile(*path)) {
        ShowMessage(Quoted(*path) + " is not a compound file.", platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    CQeOleStorage storage;
    if (!storage.Open(*path, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE) || !storage.Defragment()) {
        ShowMessage("Unable to defragment the file " + Quoted(*path) + ".",
                    platform::mb::Ok | platform::mb::IconWarning);
        return false;
    }
    return true;
}

bool CSymbolDoc::ImportOldSymbol(const std::string& path, symbols::COldSymbol& reader)
{
    reader.SetNamePrefix("X");
    symbols::CEditSymbol imported;
    if (!reader.ReadLibrarySymbol(path, imported)) {
        platform::messages().show("Not Dravmont7.x symbol file.", "Convert Symbol", platform::mb::Ok);
        return false;
    }
    imported.UpdateSelectionRect(true);
    symbols::COldSymbol::PlaceShapes(imported, kPlaceExtent, m_host ? m_host->EditView() : nullptr);
    AppendSymbolItems(imported);
    InvalidateInView(imported);
    return true;
}

bool CSymbolDoc::OnImport7xSymbol()
{
    const std::optional<std::string> path =
        m_host ? m_host->ChooseFile(FileQuestionFor(FileChoice::Import7xSymbol)) : std::nullopt;
    const std::size_t before = ItemCount();
    symbols::COldSymbol reader;
    const bool imported = path && ImportOldSymbol(*path, reader);
    if (m_host)
        m_host->ActivateFrame();
    if (ItemCount() != before)
        SetModifiedFlag(true);
    return imported;
}

bool CSymbolDoc::OnImport8xSymbol()
{
    const std::optional<std::string> path =
        m_host ? m_host->ChooseFile(FileQuestionFor(FileChoice::Import8xSymbol)) : std::nullopt;
    if (!path)
        return false;
    if (!CQeOleStorage::TestCompoundFile(*path)) {
        platform::messages().show("This is not a compound file.", "Import Dravmont8.x Symbol",
                                  platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    CQeOleStorage storage;
    if (!storage.Open(*path, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE)) {
        ShowMessage("Unable to open library file.", platform::mb::Ok);
        return false;
    }
    bool cancelled = false;
    std::unique_ptr<platform::ByteStream> stream =
        OpenOrCreateStream(storage, {}, cancelled, {}, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE);
    if (!stream)
        return false;
    symbols::CEditSymbol imported;
    try {
        symbols::CVersionedArchive ar(*stream, platform::Archive::Load | platform::Archive::NoFlushOnDelete, 4096);
        ar.version = -1;
        imported.serialize(ar);
        ar.abort();
    } catch (const platform::FileError&) {
        platform::messages().show("Unable to import symbol", "Import Symbol", platform::mb::Ok);
        return false;
    } catch (const platform::ArchiveError&) {
        platform::messages().show("Unable to import symbol", "Import Symbol", platform::mb::Ok);
        return false;
    }
    if (imported.m_shapes.empty() && imported.m_pins.empty())
        return false;
    imported.UpdateSelectionRect(true);
    symbols::COldSymbol::PlaceShapes(imported, kPlaceExtent, m_host->EditView());
    m_symbol.AddSymbolItems(imported, true);
    m_host->FitToPageIfOutside();
    InvalidateInView(imported);
    SetModifiedFlag(true);
    return true;
}

bool CSymbolDoc::OnImportBitmap()
{
    const std::optional<std::string> path =
        m_host ? m_host->ChooseFile(FileQuestionFor(FileChoice::ImportBitmap)) : std::nullopt;
    if (!path)
        return false;
    symbols::COldSymbol reader;
    symbols::CShapeBitmap* shape = reader.LoadBitmapFile(*path, m_symbol, kPlaceExtent.x, kPlaceExtent.y);
    if (!shape)
        return false;
    if (symbols::CSymbolEditHost* view = m_host->EditView())
        shape->Invalidate(*view, nullptr);
    SetModifiedFlag(true);
    return true;
}

} // namespace symedit
