// Opening a drawing: which file to read (the drawing, its backup copy or a
// 7.x drawing to convert), offering a new drawing when none can be read,
// reading the compound file, and reading it again for Revert.
#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/document/old_drawing_parts.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "symbols/import_7x.h"

#include <filesystem>

namespace schematic {

namespace {

bool Present(const std::string& path)
{
    // The error code overload turns a missing or unreadable path into false instead of an
    // exception. A folder does not count as present.
    std::error_code ec;
    return std::filesystem::is_regular_file(platform::nativePathFor(path), ec);
}

bool ValidStorage(const std::string& path)
{
    // The presence test goes first, so the storage check is made only on a regular file.
    return Present(path) && platform::CompoundFile::isStorageFile(platform::nativePathFor(path)) == platform::stg::S_OK;
}

// The set-up object as the old drawing's reader hands it the control text of
// the old netlist files.
class SetupControlsClient : public symbols::COldControlsClient {
public:
    explicit SetupControlsClient(CEditControlsDriver& setup) : m_setup(setup) {}
    void SetConfiguration(const std::string& name) override { m_setup.SetConfiguration(name); }
    void SetEditControlsText(const std::string& name, const std::string& text) override
    {
        m_setup.SetEditControlsText(name, text);
    }

private:
    CEditControlsDriver& m_setup;
};

// Gives the common stem of a drawing, its backup and its old version: "amp_AS_.DWG", "amp.DWG" and
// "amp.D1" all yield "amp". The backup marker is tested first, otherwise the stem would be
// "amp_AS_". A path without an extension is returned whole.
std::string BaseOf(const std::string& path)
{
    const std::size_t as = path.find("_AS_.DWG");
    if (as != std::string::npos && as > 0)
        return path.substr(0, as);
    const std::string stem = PathWithoutExtension(path);
    return stem.empty() ? path : stem;
}

} // namespace

// Returns true when a drawing is in place, whether read, converted or newly made. Declining a
// question or failing to read gives false.
bool CDravDrawing::OnOpenDocument(const std::string& path)
{
    const bool isD1 = path.find(".D1") != std::string::npos || path.find(".d1") != std::string::npos;
    const bool isBackup = IsBackupPath(path);
    const std::string base = BaseOf(path);
    const std::string drawing = base + ".DWG";
    const std::string old = base + ".D1";
    const std::string backup = base + "_AS_.DWG";
    // The shell knows a drawing is opening until this returns or throws.
    struct Opening {
        EditorShell& shell;
        explicit Opening(EditorShell& s) : shell(s) { shell.SetOpening(true); }
        ~Opening() { shell.SetOpening(false); }
        // A copy's destructor would clear the opening flag while the document is still being read.
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;
    } opening(m_app.Shell());
    bool ok = false;
    if (isBackup && ValidStorage(path)) {
        m_overridePath = backup;
        // Only 2 means that nothing was opened. A result of 1, a drawing that loaded with
        // reservations, still counts as success.
        ok = OpenStorageFile(path) != 2;
        // The backup keeps its own path as the document's name; it is not renamed to the drawing
        // it was made from.
        if (ok)
            SetPathName(path, true);
    } else if (!isD1 && ValidStorage(drawing)) {
        // Cleared before reading, so a suppression left from an earlier drawing does not carry
        // over to this one.
        m_app.AutosaveSuppressed() = false;
        m_overridePath = drawing;
        const int result = OpenStorageFile(drawing);
        ok = result != 2;
        // A drawing read with repairs is not written over by autosave.
        if (result != 0)
            m_app.AutosaveSuppressed() = true;
        if (ok)
            SetPathName(drawing, true);
    } else if (TestOldDrawingFile(old)) {
        if (platform::messages().show(old + "\r\nis a Dravmont7.x schematic. Do you want to convert it?", "",
                                      platform::mb::IconQuestion | platform::mb::YesNo) == platform::id::Yes) {
            ok = ConvertOldDrawing(old);
            if (ok) {
                m_overridePath = drawing;
                SetPathName(drawing, false);
            }
        }
    } else if (Present(old)) {
        platform::messages().show(old + "\r\nis not a valid drawing file.", "", platform::mb::IconError);
    } else if (ValidStorage(drawing)) {
        ok = false;
    } else {
        // The default is No, and the question differs by case: a file that exists but cannot be
        // read brings a warning that saving will overwrite it.
        int answer = platform::id::No;
        if (Present(drawing))
            answer = platform::messages().show(drawing + " is not a valid drawing file." +
                                                   "\r\nDo you want to create a new one which will overwrite it if "
                                                   "you save?",
                                               "", platform::mb::IconQuestion | platform::mb::YesNo);
        else
            answer = platform::messages().show(drawing + " cannot be found." + "\r\nDo you want to create a new one?",
                                               "", platform::mb::IconQuestion | platform::mb::YesNo);
        if (answer == platform::id::Yes) {
            SetPathName(drawing, true);
            ok = OnNewDocument();
        }
    }
    return ok;
}

// Returns 0 for a drawing read in full, 1 when LoadFromStorage reports it as not fully usable, and
// 2 when nothing could be opened or loaded. With an empty path, a storage that is already open is
// read again instead of being replaced.
int CDravDrawing::OpenStorageFile(const std::string& path)
{
    if (!path.empty()) {
        DeleteContents();
        m_rootStorage.reset();
    }
    SetModifiedState(true, true, false);
    if (!m_rootStorage) {
        const std::string native = platform::nativePathFor(path);
        std::unique_ptr<platform::CompoundFile> file;
        int osError = 0;
        platform::StgResult r = platform::CompoundFile::open(
            native, platform::STGM_TRANSACTED | platform::STGM_SHARE_DENY_NONE | platform::STGM_READWRITE, file,
            &osError);
        // The second try leaves out the write flag, which asks for read access only, so a
        // write-protected file can still be viewed. The message below reports the result of this
        // second try.
        if (platform::stg::failed(r))
            r = platform::CompoundFile::open(native, platform::STGM_TRANSACTED | platform::STGM_SHARE_DENY_NONE, file,
                                             &osError);
        if (platform::stg::failed(r) || !file) {
            platform::messages().show("The file '" + path + "'\n" +
                                          (r == platform::stg::STG_E_LOCKVIOLATION ? "is in use by another application."
                                                                                   : "cannot be opened."),
                                      "", platform::mb::IconError);
            return 2;
        }
        // The storage stays open with the drawing after loading; RevertContents goes back to it
        // later without opening the file again.
        m_rootStorage = std::move(file);
    }
    try {
        const bool usable = LoadFromStorage();
        SetModifiedState(false, true, false);
        return usable ? 0 : 1;
    } catch (const std::exception&) {
        // A load that throws may have left half a drawing behind, so contents and storage are both
        // dropped and the version in effect goes back to the current one.
        DeleteContents();
        m_rootStorage.reset();
        m_app.VersionInEffect() = kCurrentFileVersion;
        platform::messages().show("Failed to open document.", "", platform::mb::IconError);
        return 2;
    }
}

bool CDravDrawing::ConvertOldDrawing(const std::string& path)
{
    // The converted items need a configuration, a page and a layer to live on. Each is made only
    // if it is missing, so a drawing that already has them keeps its own.
    if (m_configs.empty()) {
        CDravConfig* c = AddConfig(CDravConfig::ConstructNamed(this, "Config 1"));
        m_currentConfig = c;
    }
    if (m_pages.empty()) {
        InsertPage(std::make_unique<CDravPage>(this, 1));
        AddLayer("Layer 1");
        m_currentLayer = 0;
        for (const auto& p : m_pages)
            p->SetCurrentLayerByNumber(0);
    }
    symbols::COldSymbol reader;
    std::map<std::string, std::unique_ptr<symbols::CEditSymbol>> oldSymbols;
    int& labelsNamed = App().ConvertedLabelCount();
    SetupControlsClient controls(m_setup);
    if (!reader.ConvertDrawing(platform::nativePathFor(path), oldSymbols, &controls, labelsNamed))
        return false;
    // Everything converted goes on the first page, on layer 0. Without that layer the conversion
    // is given up before any item is placed.
    CDravPage* page = m_pages.front().get();
    CDravLayer* layer = page->FindLayer(0);
    if (!layer)
        return false;
    // Added to every old position: with an origin of (100, 200), a wire at (30, 40) starts at
    // (130, 240). A wire's vector is a length and is not shifted.
    const Point32 offset = m_pageOrigin;
    // Parts and continuations, then wires (longer than 4 units) and
    // grounds; the browser object reads the parts' models from the old
    // netlist files below.
    const std::vector<ConvertedPart> parts = PlaceOldParts(*this, *page, *layer, reader, oldSymbols, offset);
    for (std::size_t i = 0; i < reader.GetWireCount(); ++i) {
        Point32 position{}, vector{};
        if (!reader.GetWire(i, position, vector))
            continue;
        // A wire is dropped only if it is short in both directions: (4, -4) is left out, (5, 0) is
        // kept.
        if (std::abs(vector.x) <= 4 && std::abs(vector.y) <= 4)
            continue;
        auto wire =
            std::make_unique<CDravWire>(layer, position.x + offset.x, position.y + offset.y, vector.x, vector.y);
        // The page takes ownership in the next step, so a plain pointer is kept for finishing the
        // wire, which is done once it is on the page.
        CDravWire* raw = wire.get();
        page->AddItemWithUndo(std::move(wire), 1, layer);
        page->FinishWire(raw, false);
    }
    // The symbol is loaded only if there are grounds to place. If it cannot be found, the user is
    // told and the rest of the drawing is still converted.
    CDravSymbol* groundSymbol =
        reader.Grounds().empty() ? nullptr : GetSymbolByName(BuiltinSymbolPath(kGroundSymbolName));
    if (!reader.Grounds().empty() && !groundSymbol)
        platform::messages().show("The ground symbol cannot be loaded: the grounds of\r\n" + path +
                                      "\r\nare left out. Please place them again.",
                                  "", platform::mb::Ok | platform::mb::IconWarning);
    for (const Point32& g : reader.Grounds()) {
        if (!groundSymbol)
            break;
        auto ground = std::make_unique<CDravGround>();
        CDravGround* raw = ground.get();
        ground->ConstructOnLayer(layer, groundSymbol);
        ground->m_x = g.x + offset.x;
        ground->m_y = g.y + offset.y;
        // The rectangle is computed after symbol and position are set, because it is stored and
        // has to match them.
        ground->m_rect = ground->CalcBoundingRect();
        AddSymbolUse(groundSymbol, 1);
        page->AddItemWithUndo(std::move(ground), 1, layer);
        // Connected only once it is on the page and the wires are already in place.
        page->ConnectSinglePinItem(raw);
    }
    const std::vector<ConvertedPart> probes = PlaceOldTestPoints(*this, *page, *layer, reader, oldSymbols, offset);
    // Numbers the nodes after all wires, grounds and test points are placed, so that the net
    // update and the test points below see final numbers.
    RenumberAllNodes(false);
    if (m_currentConfig)
        UdateNet(m_currentConfig->m_number);
    m_browser.Dravmont4Convert(path);
    for (const std::vector<ConvertedPart>* named : {&parts, &probes})
        for (const ConvertedPart& part : *named) {
            // The old names are set after the browser has read the old netlist files, and only
            // then are the labels on the parts refreshed from them.
            m_browser.SetLabel(part.partId, part.oldName);
            int position = 1;
            part.item->RefreshLabels(nullptr, position);
        }
    // Test points name the nodes they read, known only now.
    for (const ConvertedPart& probe : probes)
        probe.item->AddToNetlist(-1);
    m_defaultChars = std::make_unique<ItemChars>(ItemChars::Defaults());
    m_useOverridePath = 1;
    const std::filesystem::path p(platform::nativePathFor(path));
    // The old file's name without folder and extension: "amp.D1" gives "amp".
    m_spareText = p.stem().string();
    // The items were added through the undo variants. Dropping those steps makes the converted
    // page the starting point, so Undo cannot take the conversion apart.
    page->DeleteUndoChains();
    m_overridePath = path.substr(0, path.rfind('.')) + ".DWG";
    return true;
}

void CDravDrawing::OnFileRevert()
{
    // A drawing that has no path yet has no saved version to return to.
    if (m_pathName.empty()) {
        platform::messages().beep(platform::mb::IconError);
        return;
    }
    // The question is asked only when there are changes to lose; an unmodified drawing is read
    // again at once.
    if (m_modified &&
        platform::messages().show(
            "Are you sure you want to revert to the saved version of\n" + m_pathName + "\nand lose all changes?",
            "Revert to Saved", platform::mb::IconQuestion | platform::mb::OkCancel) != platform::id::Ok)
        return;
    RevertContents();
}

void CDravDrawing::RevertContents()
{
    // The page numbers are noted now because deleting the contents destroys the pages the views
    // point to. A view without a page is noted as 0.
    std::vector<std::pair<CDravView*, std::int32_t>> shown;
    for (CDravView* v : m_views) {
        const CDravPage* page = v->GetPage();
        shown.emplace_back(v, page ? page->m_number : 0);
    }
    DeleteContents();
    m_pageWidth = 21590;
    m_pageHeight = 27940;
    m_browser.InitUnused();
    m_browser.DeleteUnused();
    if (m_rootStorage) {
        // The storage was opened in transacted mode, so reverting drops what was written but not
        // committed, and the load sees the last committed state.
        m_rootStorage->revert();
        try {
            LoadFromStorage();
        } catch (const std::exception&) {
            platform::messages().show("Failed to open document.", "", platform::mb::IconError);
        }
    }
    // Covers both a drawing without a storage and a load that left no configuration: the user gets
    // a new document instead of an empty shell.
    if (m_configs.empty())
        OnNewDocument();
    // Comes after loading or making a new document, so that neither leaves the drawing marked as
    // changed.
    SetModifiedFlag(false);
    // Views whose page no longer exists are removed. The loop runs over the noted list, not
    // m_views, so removing a view does not disturb it. Only the low 16 bits of the number are
    // looked up: 0x10003 asks for page 3.
    for (const auto& [view, number] : shown)
        if (!FindPage(number & 0xFFFF, false))
            RemoveView(view);
}

} // namespace schematic
