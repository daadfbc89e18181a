/*
 * Holds one symbol for editing and moves it between memory and files: it opens library streams and
 * old single-symbol files, and saves into library streams. Opening and saving end in Serialize
 * over a versioned archive on a stream that OpenOrCreateStream supplies. m_pathName and
 * m_streamName together say where the symbol lives, while the modified flags decide whether
 * closing asks to save. The host is optional, so each use of it is guarded, and a question that
 * needs an answer counts as cancelled without one. A library being written must be committed after
 * its archive is closed.
 */
#include "schematic/symedit/symbol_doc.h"

#include "platform/compound_file.h"
#include "platform/errors.h"
#include "platform/message_service.h"
#include "schematic/symedit/symbol_names.h"
#include "schematic/symedit/symbol_request.h"
#include "symbols/import_7x.h"
#include "symbols/qe_ole_storage.h"
#include "symbols/versioned_archive.h"

#include <filesystem>

namespace symedit {

namespace {

constexpr std::size_t kArchiveBuffer = 4096;
constexpr char kSymbolNamePrompt[] = "Symbol Name";

} // namespace

// Only the first %s is replaced, and the inserted path is not searched again, so a path that
// itself contains %s comes out unchanged.
std::string WithPathText(const std::string& text, const std::string& path)
{
    std::string out = text;
    if (const std::size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, path);
    return out;
}

// Looks at the permission bits alone: mode 0444 gives true, while 0464 gives false because the
// group may write. A status error counts as not read-only, which sends ReportUnopenedLibrary to
// its general text.
bool IsReadOnlyPath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::perms perms = std::filesystem::status(path, ec).permissions();
    if (ec)
        return false;
    using std::filesystem::perms;
    return (perms & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

namespace {

// A library name that would lead out of the user's symbol folder is refused.
std::string NotAUserLibraryText(const std::string& name)
{
    return "\"" + name + "\" names no library file of the user's symbol folder. Unable to continue.";
}

} // namespace

// m_settings has to be filled before the body runs, because ResetPageSettings takes the page size
// from it.
CSymbolDoc::CSymbolDoc(SymbolDocSettings settings, SymbolDocHost* host) : m_settings(std::move(settings)), m_host(host)
{
    ResetPageSettings();
}

void CSymbolDoc::ShowMessage(const std::string& text, std::uint32_t style) const
{
    platform::messages().show(text, kSymbolEditorCaption, style);
}

// Returns the page to the configured size and drops the stream name and all ties to a drawing
// part. m_modified, m_pathName and m_title are not touched, so callers set those themselves.
void CSymbolDoc::ResetPageSettings()
{
    m_streamName.clear();
    m_pageWidth = m_settings.pageWidth;
    m_pageHeight = m_settings.pageHeight;
    m_sourceSymbol = nullptr;
    m_editsDrawingPart = false;
    m_replaceAllowed = false;
    m_keepModified = false;
    m_requiredPins = 0;
    m_markModifiedAfterFit = false;
}

bool CSymbolDoc::OnNewDocument()
{
    DeleteContents();
    // The history is cleared after the deletion, so no undo step can reach back into the previous
    // symbol.
    m_symbol.ClearUndoRedo();
    m_symbol.m_startPos = {};
    m_symbol.m_endPos = {};
    ResetPageSettings();
    m_modified = false;
    return true;
}

// Removes the contents by way of the selection, so everything must be selected first. The undo
// history is left to the caller.
void CSymbolDoc::DeleteContents()
{
    m_symbol.SelectAll(true, nullptr);
    m_symbol.DeleteSelection();
}

// Setting the flag always works, but clearing it is ignored while m_keepModified is on.
// m_replaceAllowed follows the argument, not the resulting flag: with both m_keepModified and
// m_editsDrawingPart on, passing false leaves m_modified as it was and still turns
// m_replaceAllowed off.
void CSymbolDoc::SetModifiedFlag(bool modified)
{
    if (modified || !m_keepModified)
        m_modified = modified;
    if (m_editsDrawingPart)
        m_replaceAllowed = modified;
}

void CSymbolDoc::SetPageSize(std::int32_t width, std::int32_t height)
{
    m_pageWidth = width;
    m_pageHeight = height;
    if (m_host)
        m_host->SetPageExtent(width, height);
}

// ---------------------------------------------------------------------------
// Opening

bool CSymbolDoc::OnOpenDocument(const std::string& path)
{
    if (IsOldSymbolFile(path))
        return OpenOldSymbolFile(path);
    return OpenLibrarySymbol(path);
}

// The old contents go before the file is read, so a failed read returns false with the previous
// symbol already gone. The request is served last because it saves the symbol just read and
// placed.
bool CSymbolDoc::OpenOldSymbolFile(const std::string& path)
{
    m_streamName.clear();
    symbols::COldSymbol reader;
    reader.SetNamePrefix("X");
    // No record may name the shapes that go.
    m_symbol.ClearUndoRedo();
    m_symbol.m_shapes.clear();
    m_symbol.m_pins.clear();
    DeleteContents();
    if (!reader.ReadLibrarySymbol(path, m_symbol))
        return false;
    m_symbol.UpdateSelectionRect(true);
    symbols::COldSymbol::PlaceShapes(m_symbol, kOpenedImportPoint, m_host ? m_host->EditView() : nullptr);
    // Cleared a second time so that reading and placing the import cannot be undone step by step.
    m_symbol.ClearUndoRedo();
    ServeSymbolRequest();
    return true;
}

// Without a block nothing happens, and a block without a request only sets m_markModifiedAfterFit.
// A pending request saves the current symbol under the requested name, so the symbol must be
// loaded before this is called. The block is cleared even when SaveToUserLibrary returns false, so
// a failed save is not tried again from the same request.
void CSymbolDoc::ServeSymbolRequest()
{
    SymbolRequestBlock block;
    switch (block.Open()) {
    case SymbolRequestBlock::State::Absent: return;
    case SymbolRequestBlock::State::NoRequest: m_markModifiedAfterFit = true; return;
    case SymbolRequestBlock::State::Pending: break;
    }
    const SymbolRequest request = block.Request();
    if (const std::optional<std::string> library = UserLibraryFileName(request.libraryText))
        SaveToUserLibrary(request.symbolName, *library);
    else
        ShowMessage(NotAUserLibraryText(request.libraryText), platform::mb::Ok | platform::mb::IconError);
    // Served, or refused: the model tool waits no longer.
    block.Clear();
}

// Every check that can fail without harm to the current symbol comes before DeleteContents: file
// type, opening the library, then opening the stream. A failure there leaves the edited symbol in
// place, while a failure in ReadSymbolStream leaves it empty.
bool CSymbolDoc::OpenLibrarySymbol(const std::string& path)
{
    const SymbolPath where = SplitSymbolPath(path);
    if (!CQeOleStorage::TestCompoundFile(where.library)) {
        platform::messages().show("This is not a compound file.", "", platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    CQeOleStorage storage;
    if (!storage.Open(where.library, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE)) {
        ShowMessage("Unable to open library file.", platform::mb::Ok);
        if (m_host)
            m_host->ActivateFrame();
        return false;
    }
    bool cancelled = false;
    // The path's stream name serves as both name and default. If the path names no stream, the
    // host is asked with an empty default; cancelling ends the open without a message.
    std::unique_ptr<platform::ByteStream> stream = OpenOrCreateStream(
        storage, where.stream, cancelled, where.stream, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE);
    if (cancelled)
        return false;
    if (!stream) {
        ShowMessage("Unable to open symbol.", platform::mb::Ok);
        return false;
    }
    if (m_host && !m_host->HasActiveDrawingView())
        m_host->NewDrawing();
    DeleteContents();
    // Marked modified during the load and cleared only after success, so a load that fails leaves
    // the flag set.
    SetModifiedFlag(true);
    if (!ReadSymbolStream(*stream))
        return false;
    if (m_host)
        m_host->AlignFirstPinToGrid();
    // Taken from the storage rather than from where.stream, which is empty when the name came from
    // the host's question.
    m_streamName = storage.GetStreamName();
    SetModifiedFlag(false);
    // Must follow SetModifiedFlag(false), which has just turned m_replaceAllowed off for a drawing
    // part.
    if (m_editsDrawingPart)
        m_replaceAllowed = true;
    if (m_host)
        m_host->ActivateFrame();
    return true;
}

// Both handlers are empty on purpose of flow: they fall through to the shared failure code, which
// removes whatever had been read before the error. Exceptions of other types pass to the caller.
bool CSymbolDoc::ReadSymbolStream(platform::ByteStream& stream)
{
    try {
        symbols::CVersionedArchive ar(stream, platform::Archive::Load | platform::Archive::NoFlushOnDelete,
                                      kArchiveBuffer);
        ar.version = -1;
        Serialize(ar);
        ar.abort();
        return true;
    } catch (const platform::FileError&) {
    } catch (const platform::ArchiveError&) {
    }
    DeleteContents();
    ShowMessage("Unable to load symbol.", platform::mb::Ok);
    return false;
}

// Opens a named symbol without asking: an empty or unknown stream name just returns false.
// Failures up to opening the stream show no message here and keep the current symbol; a failed
// read reports itself and leaves the document empty.
bool CSymbolDoc::LoadSymbol(const std::string& library, const std::string& stream)
{
    CQeOleStorage storage;
    if (!storage.OpenExisting(library, platform::STGM_READ | platform::STGM_SHARE_DENY_WRITE))
        return false;
    if (stream.empty() || !storage.StreamExists(stream))
        return false;
    std::unique_ptr<platform::ByteStream> input;
    try {
        input = storage.OpenStream("", stream, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, nullptr);
    } catch (const platform::FileError&) {
        input.reset();
    }
    if (!input)
        return false;
    DeleteContents();
    SetModifiedFlag(true);
    if (!ReadSymbolStream(*input))
        return false;
    if (m_host) {
        m_host->AlignFirstPinToGrid();
        m_host->FitToPage();
    }
    m_streamName = stream;
    SetPathName(library);
    SetModifiedFlag(false);
    return true;
}

// ---------------------------------------------------------------------------
// Saving

std::unique_ptr<platform::ByteStream> CSymbolDoc::OpenOrCreateStream(CQeOleStorage& storage,
                                                                     const std::string& defaultName, bool& cancelled,
                                                                     const std::string& name, std::uint32_t mode)
{
    // A null result has two meanings, and this flag separates them: true means no name was given,
    // false means the stream could not be opened. Callers test it first so that a cancel shows no
    // error.
    cancelled = false;
    std::string streamName = name;
    if (streamName.empty()) {
        StreamNameQuestion question;
        question.defaultName = defaultName;
        question.prompt = kSymbolNamePrompt;
        question.library = storage.GetPath();
        question.storage = &storage;
        // The low two bits of the mode hold the access kind. STGM_READWRITE with
        // STGM_SHARE_EXCLUSIVE is 0x12, which masks to 2 and differs from STGM_READ (0), so the
        // question is asked for saving.
        question.saveMode = (mode & 3) != platform::STGM_READ;
        std::optional<std::string> answer = m_host ? m_host->AskStreamName(question) : std::nullopt;
        // No host, a dismissed question and an empty answer are all treated as a cancel.
        if (!answer || answer->empty()) {
            cancelled = true;
            return nullptr;
        }
        streamName = *answer;
    }
    try {
        return storage.OpenStream("", streamName, mode, nullptr);
    } catch (const platform::FileError&) {
        return nullptr;
    }
}

// Creates a missing start or end marker at the symbol's anchor and asks the host only if one was
// created. If the host declines, the markers stay, so the next save finds both and goes ahead
// without asking.
bool CSymbolDoc::EnsureMarkers()
{
    bool placed = false;
    const symbols::Point32 at = m_symbol.m_anchor;
    if (!m_symbol.m_startMarker) {
        m_symbol.m_startMarker = std::make_unique<symbols::CShapeStartEnd>(symbols::CShapeStartEnd::kStart, at.x, at.y);
        placed = true;
    }
    if (!m_symbol.m_endMarker) {
        m_symbol.m_endMarker = std::make_unique<symbols::CShapeStartEnd>(symbols::CShapeStartEnd::kEnd, at.x, at.y);
        placed = true;
    }
    // A document without windows has nobody to ask: the defaults stand.
    return !placed || !m_host || m_host->AcceptDefaultMarkers();
}

void CSymbolDoc::ReportUnopenedLibrary(const std::string& path, const std::string& readOnlyText,
                                       const std::string& otherText) const
{
    // With an error code, exists does not throw; a path that cannot be examined yields false and
    // is reported as not existing.
    std::error_code ec;
    std::string text;
    if (!std::filesystem::exists(path, ec))
        text = "%s does not exist. Unable to continue.";
    else if (IsReadOnlyPath(path))
        text = readOnlyText;
    else
        text = otherText;
    ShowMessage(WithPathText(text, path), platform::mb::Ok);
}

bool CSymbolDoc::OpenLibraryForSave(CQeOleStorage& storage, const std::string& path, const std::string& readOnlyText)
{
    if (storage.Open(path, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE))
        return true;
    ReportUnopenedLibrary(path, readOnlyText, "Unrecognized error saving %s. Unable to continue.");
    return false;
}

// Success needs both the archive and the commit. An archive error returns before Commit, so the
// partly written stream is not committed by this call.
bool CSymbolDoc::WriteSymbol(CQeOleStorage& storage, platform::ByteStream& stream, std::int32_t version)
{
    try {
        symbols::CVersionedArchive ar(stream, platform::Archive::Store, kArchiveBuffer);
        ar.version = version;
        ar.transfer = 0;
        Serialize(ar);
        // Closed inside the try, so an error while the last buffered bytes are written is caught
        // here, and those bytes are in the stream before the commit.
        ar.close();
    } catch (const platform::FileError&) {
        ShowMessage("Unable to save symbol.", platform::mb::Ok);
        return false;
    } catch (const platform::ArchiveError&) {
        ShowMessage("Unable to save symbol.", platform::mb::Ok);
        return false;
    }
    // The library file is written when it is committed.
    if (!storage.Commit()) {
        ShowMessage("Unable to save symbol.", platform::mb::Ok);
        return false;
    }
    return true;
}

// An empty name makes the host ask, with defaultName as the proposal; otherwise defaultName is
// unused.
bool CSymbolDoc::WriteSymbolStream(CQeOleStorage& storage, const std::string& defaultName, const std::string& name,
                                   std::int32_t version)
{
    bool cancelled = false;
    std::unique_ptr<platform::ByteStream> stream = OpenOrCreateStream(
        storage, defaultName, cancelled, name, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE);
    if (cancelled)
        return false;
    if (!stream) {
        ShowMessage("Unable to open symbol.", platform::mb::Ok);
        return false;
    }
    return WriteSymbol(storage, *stream, version);
}

// Saves to the given library, or asks for one when the path is empty or names an old symbol file,
// which cannot hold library streams. With replace the document moves to the saved library and
// stream; without it the path name and title stay. Any refusal or failure returns false before the
// modified flag is cleared.
bool CSymbolDoc::DoSave(const std::string& path, bool replace)
{
    m_symbol.UpdateSelectionRect(true);
    if (!EnsureMarkers())
        return false;
    std::int32_t version = kCurrentArchiveVersion;
    std::string library = path;
    if (library.empty() || (!CQeOleStorage::TestCompoundFile(library) && IsOldSymbolFile(library))) {
        const std::string proposed = ProposedLibraryName(m_pathName, m_title, replace, ".SYM");
        const std::optional<LibraryChoice> choice = m_host ? m_host->ChooseLibrary(proposed) : std::nullopt;
        if (!choice)
            return false;
        library = choice->path;
        // The old stream name does not carry over to the newly chosen library, so
        // WriteSymbolStream will ask, proposing a name made from the title.
        m_streamName.clear();
        version = ArchiveVersionForFilter(choice->filterIndex);
    }
    CQeOleStorage storage;
    if (!OpenLibraryForSave(storage, library, "%s\n\nThe file is read-only. You must save to a different filename."))
        return false;
    if (!WriteSymbolStream(storage, m_streamName.empty() ? DefaultStreamName(m_title) : std::string(), m_streamName,
                           version))
        return false;
    if (replace) {
        m_streamName = storage.GetStreamName();
        SetPathName(library);
        if (m_host)
            m_host->AddToRecentSymbols(library + "\\" + m_streamName);
    }
    // Has to be cleared first, otherwise SetModifiedFlag(false) would be ignored.
    m_keepModified = false;
    SetModifiedFlag(false);
    return true;
}

// The name is checked before it is joined to the folder, because joining an absolute path would
// replace the folder and a name with parent steps would climb out of it. The modified flag is left
// as it was, unlike in DoSave.
bool CSymbolDoc::SaveToUserLibrary(const std::string& symbolName, const std::string& libraryName)
{
    if (!IsPlainFileName(libraryName) || m_settings.userSymbolFolder.empty()) {
        ShowMessage(NotAUserLibraryText(libraryName), platform::mb::Ok | platform::mb::IconError);
        return false;
    }
    const std::string library = (std::filesystem::path(m_settings.userSymbolFolder) / libraryName).string();
    CQeOleStorage storage;
    if (!OpenLibraryForSave(storage, library, "%s\n\nThe file is read-only. Unable to continue."))
        return false;
    if (!WriteSymbolStream(storage, {}, symbolName, kCurrentArchiveVersion))
        return false;
    m_streamName = storage.GetStreamName();
    SetPathName(library);
    return true;
}

// ---------------------------------------------------------------------------
// Closing

bool CSymbolDoc::CheckPinCount(SubdrawingSymbolSink& drawing, bool make)
{
    // With make false the drawing always gets a null symbol and the result is true, whatever the
    // count. With make true and 4 pins required, a 3-pin symbol brings the warning and false, and
    // the drawing is not touched.
    const int pins = static_cast<int>(m_symbol.m_pins.size());
    if (pins == m_requiredPins) {
        drawing.SetSubdrawingSymbol(make ? m_symbol.MakeSymbol() : nullptr);
        return true;
    }
    if (make) {
        platform::messages().show("The subdrawing requires a symbol with " + std::to_string(m_requiredPins) +
                                      " pins.\nThis symbol has " + std::to_string(pins) + ".",
                                  "Dravmont Error", platform::mb::Ok | platform::mb::IconWarning);
        return false;
    }
    drawing.SetSubdrawingSymbol(nullptr);
    return true;
}

// An empty path clears the path but keeps the title, which PromptName can still show.
void CSymbolDoc::SetPathName(const std::string& path)
{
    m_pathName = path;
    if (!path.empty())
        m_title = FileTitleOf(path);
}

// Falls back from the file's title to m_title and then to Untitled. With both titles empty and a
// stream named R1, the result is Untitled\R1.
std::string CSymbolDoc::PromptName() const
{
    std::string name = FileTitleOf(m_pathName);
    if (name.empty())
        name = m_title;
    if (name.empty())
        name = "Untitled";
    if (!m_streamName.empty())
        name += "\\" + m_streamName;
    return name;
}

// True means the document may close. Answering No discards the changes; Yes with a failed or
// cancelled save keeps the document open, except under noCancel, where closing goes on regardless.
bool CSymbolDoc::SaveModifiedPrompt(bool noCancel)
{
    if (!m_modified)
        return true;
    const std::uint32_t buttons = noCancel ? platform::mb::YesNo : platform::mb::YesNoCancel;
    const int answer = platform::messages().show("Save changes to " + PromptName() + "?", kSymbolEditorCaption,
                                                 buttons | platform::mb::IconWarning);
    bool mayGo = answer != platform::id::Cancel;
    if (answer == platform::id::Yes && !DoSave(m_pathName, true) && !noCancel)
        mayGo = false;
    if (!mayGo && m_host)
        m_host->ActivateFrame();
    return mayGo;
}

} // namespace symedit
