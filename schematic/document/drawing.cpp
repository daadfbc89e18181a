/*
 * Holds one schematic drawing together: its pages, layers, configurations, symbols and bus
 * definitions, and its links to the part browser, the set-up controls and the shell. Both
 * constructors end in Construct, which registers the drawing with the shell; the destructor lets
 * go of the clients first, then the pages, and unregisters last. A layer is a number shared by the
 * name table, the configurations and the pages, so adding or deleting one touches all three.
 * Changing the configuration may move the current layer, renumbers the nodes and rebuilds the
 * browser's netlist through UdateNet.
 */
#include "schematic/document/drawing.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing_dispatch.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "schematic/model/pin_index.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace schematic {

KORVALEN_IMPLEMENT_DYNAMIC(CDravDrawing, platform::Object)

CDravDrawing::CDravDrawing(CDravApp& app) : m_app(app)
{
    // Libraries the objects load find their data from the editor's folder.
    const std::string& root = platform::installRoot();
    if (!root.empty()) {
        // The working folder belongs to the whole process. The error code overload keeps a missing
        // folder from throwing, so construction goes on in the old folder.
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::path(root) / "dv", ec);
    }
    if (!m_browser.CreateDispatch(CPartBrowserDriver::kProgId)) {
        platform::messages().show("Unable to locate 'lib/libbrowser.so'.", "Dravmont Error", platform::mb::IconError);
        throw std::runtime_error("Unable to locate 'lib/libbrowser.so'.");
    }
    if (!m_setup.CreateDispatch(CEditControlsDriver::kProgId)) {
        // A constructor that throws never reaches the destructor, so the browser attached just
        // before is released by hand here.
        m_browser.ReleaseDispatch();
        platform::messages().show("Unable to locate 'lib/libVantro.so'.", "Dravmont Error", platform::mb::IconError);
        throw std::runtime_error("Unable to locate 'lib/libVantro.so'.");
    }
    Construct(true);
}

CDravDrawing::CDravDrawing(CDravApp& app, std::shared_ptr<platform::Dispatch> browser,
                           std::shared_ptr<platform::Dispatch> setup, bool handOver)
    : m_app(app), m_browser(std::move(browser))
{
    m_setup.AttachDispatch(std::move(setup));
    Construct(handOver);
}

// Shared tail of both constructors. The dispatch object must exist before it is handed to the
// clients, and registration comes last, so the shell never sees a half-built drawing.
void CDravDrawing::Construct(bool handOver)
{
    m_defaultChars = std::make_unique<ItemChars>(ItemChars::Defaults());
    m_titleFont.height = -400;
    m_titleFont.weight = 700;
    m_titleFont.setFace("Arial");
    m_labelFont.height = 300;
    m_labelFont.weight = 400;
    m_labelFont.setFace("Arial");
    m_drawingFont = m_labelFont;
    m_fileVersion = m_app.VersionInEffect();
    // Node 0 carries the name "0" from the start; the other nodes get their names later.
    m_nodes.Resize(10);
    m_nodes.SetName(0, "0");
    m_dispatch = std::make_shared<CDravDrawingDispatch>(this);
    // Only clients that are attached get the drawing's dispatch, so a drawing may be built without
    // a browser or set-up client, or with handOver false to leave both alone.
    if (handOver) {
        if (m_browser.IsAttached())
            m_browser.setDispatch(SharedDispatch());
        if (m_setup.IsAttached())
            m_setup.SetDispatch(SharedDispatch());
    }
    m_app.Shell().RegisterDrawing(this);
}

std::shared_ptr<platform::Dispatch> CDravDrawing::SharedDispatch() const
{
    return m_dispatch;
}

// Clears the program's pointers to items of this drawing, and must run while the pages still own
// those items. The first test skips the walk over every item when all three pointers are already
// null.
void CDravDrawing::ForgetItemPointersOnPages() noexcept
{
    if (!m_app.CurrentItem() && !m_app.LastPlacedItem() && !m_app.MainFrameItem())
        return;
    for (const auto& page : m_pages)
        for (const auto& layer : page->Layers())
            for (const auto& item : layer->Items())
                m_app.ForgetItemPointers(item.get());
}

// Lets go of the outside clients. The shell's current drawing is cleared only if it is this one,
// so closing a background drawing leaves the active one in place.
void CDravDrawing::ReleaseClients()
{
    if (m_launcher) {
        m_launcher->ReleaseDispatch();
        m_launcher.reset();
    }
    m_browser.ReleaseDispatch();
    if (m_app.Shell().CurrentDrawing() == this)
        m_app.Shell().SetCurrentDrawing(nullptr);
    m_setup.ReleaseDispatch();
}

// The order matters: views stop first, then the backup file goes, then the clients, and the
// dispatch is detached because a client may still share it. Item pointers are cleared before the
// pages are destroyed.
CDravDrawing::~CDravDrawing()
{
    // A view that still streams lets go of its labels while they exist.
    for (CDravView* view : m_views)
        view->StopDspStreaming();
    // The backup copy that saving wrote goes with the drawing.
    if (m_launcher) {
        m_launcher->ReleaseDispatch();
        m_launcher.reset();
    }
    // A drawing opened from its backup copy keeps that file: it is the
    // recovered work, not a copy of a saved drawing.
    const std::string backup = IsBackupPath(m_pathName) ? std::string() : MakeBackupPath(m_pathName);
    if (!backup.empty()) {
        // Error codes are used throughout because an exception must not leave a destructor. A file
        // that exists but can't be removed only brings up a message.
        std::error_code ec;
        const std::string native = platform::nativePathFor(backup);
        if (std::filesystem::exists(native, ec) && !std::filesystem::remove(native, ec))
            platform::messages().show("Can't Remove the AS file", "", platform::mb::Ok);
    }
    ReleaseClients();
    if (m_dispatch)
        m_dispatch->Detach();
    // Pages go first: their items point at the symbols and bus definitions.
    ForgetItemPointersOnPages();
    m_pages.clear();
    m_configs.clear();
    // Only the drawing that set the shared base resets it. With an empty base, MakeRelative
    // returns paths unchanged.
    if (m_relativeBaseOwner)
        m_app.Paths().SetBase("");
    m_rootStorage.reset();
    m_app.Shell().UnregisterDrawing(this);
}

// The configuration and the page must exist before AddLayer runs, since it switches the layer on
// in the current configuration and creates a layer object on each page present. In a fresh drawing
// that layer gets number 0.
bool CDravDrawing::OnNewDocument()
{
    CDravConfig* config = AddConfig(CDravConfig::ConstructNamed(this, "Config 1"));
    m_currentConfig = config;
    InsertPage(std::make_unique<CDravPage>(this, 1));
    AddLayer("Layer 1");
    m_currentLayer = 0;
    for (const auto& p : m_pages)
        p->SetCurrentLayerByNumber(0);
    return true;
}

void CDravDrawing::SetModifiedFlag(bool modified)
{
    SetModifiedState(modified, false, false);
}

// Records the modified state and keeps autosave in step. With modified false and forcePending true
// the drawing counts as unmodified but an autosave stays due. The timer starts only if it isn't
// running and the interval isn't -1; it is stopped only for a clean state with stopTimer set.
void CDravDrawing::SetModifiedState(bool modified, bool stopTimer, bool forcePending)
{
    m_modified = modified;
    if (modified || forcePending) {
        m_autosavePending = 1;
        if (!m_app.Shell().AutosaveTimerRunning() && m_app.AutosaveInterval() != -1)
            m_app.Shell().StartAutosaveTimer(m_app.AutosaveInterval());
    } else {
        m_autosavePending = 0;
        if (stopTimer && m_app.Shell().AutosaveTimerRunning())
            m_app.Shell().KillAutosaveTimer();
    }
}

void CDravDrawing::OnEditUndo(CDravView& view)
{
    if (CDravPage* page = view.GetPage())
        page->Undo(&view);
    // The drawing stays modified while any page has a step left to undo, not just the page of this
    // view. Autosave stays due even when the last step was undone.
    bool any = false;
    for (const auto& p : m_pages)
        any = any || p->HasUndo();
    SetModifiedState(any, false, true);
}

void CDravDrawing::OnEditRedo(CDravView& view)
{
    if (CDravPage* page = view.GetPage())
        page->Redo(&view);
    // The test is for undo steps here too, because a redone change can be undone again and so
    // counts as a modification.
    bool any = false;
    for (const auto& p : m_pages)
        any = any || p->HasUndo();
    SetModifiedState(any, false, true);
}

void CDravDrawing::SetPathName(const std::string& path, bool addToRecent)
{
    m_pathName = path;
    const std::size_t sep = path.find_last_of("\\/");
    m_title = sep == std::string::npos ? path : path.substr(sep + 1);
    if (addToRecent && !path.empty())
        m_app.Shell().AddToRecentFileList(path);
}

std::string CDravDrawing::GetDrawingPathName() const
{
    return m_overridePath.empty() ? m_pathName : m_overridePath;
}

// An override path takes precedence over the drawing's own title, as it does over the path in
// GetDrawingPathName; only the part after the last separator is returned.
std::string CDravDrawing::GetDrawingName() const
{
    if (m_overridePath.empty())
        return m_title;
    const std::size_t sep = m_overridePath.find_last_of("\\/");
    return sep == std::string::npos ? m_overridePath : m_overridePath.substr(sep + 1);
}

// ---- page history ----

void CDravDrawing::ResetPageHistory()
{
    // The history has one slot more than the highest page number, with page 1 in front and zeros
    // as fillers. For a highest number of 3 it is 1, 0, 0, 0.
    m_pageHistory.assign(static_cast<std::size_t>(GetPageCount()) + 1, 0);
    m_pageHistory[0] = 1;
}

// Moves a page number to the front and drops its first older entry, so the most recent page leads.
// With three pages, pushing 2 onto 1, 0, 0, 0 gives 2, 1, 0, 0, 0; that exceeds four entries, so
// the one at index 3 goes and 2, 1, 0, 0 remains.
std::size_t CDravDrawing::PushPageHistory(std::int32_t number)
{
    std::vector<std::int32_t> history;
    history.reserve(m_pageHistory.size() + 1);
    history.push_back(number);
    bool removed = false;
    for (std::int32_t n : m_pageHistory) {
        if (n == number && !removed) {
            removed = true;
            continue;
        }
        history.push_back(n);
    }
    m_pageHistory = std::move(history);
    const std::size_t count = static_cast<std::size_t>(GetPageCount());
    if (m_pageHistory.size() > count + 1)
        m_pageHistory.erase(m_pageHistory.begin() + static_cast<std::ptrdiff_t>(count));
    return m_pageHistory.size();
}

// Takes the closed page out of the history and returns how many entries remain. While the shell
// closes all documents, neither the history nor the recent file list changes. Backup copies, known
// by _AS_.DWG in the path, never enter that list from here.
std::size_t CDravDrawing::OnViewClosed(std::int32_t number)
{
    if (!m_app.Shell().ClosingAllDocuments()) {
        if (auto it = std::find(m_pageHistory.begin(), m_pageHistory.end(), number); it != m_pageHistory.end())
            m_pageHistory.erase(it);
        if (!m_pathName.empty() && m_pathName.find("_AS_.DWG") == std::string::npos)
            m_app.Shell().AddToRecentFileList(m_pathName);
    }
    return m_pageHistory.size();
}

// ---- pages ----

bool CDravDrawing::InsertPage(std::unique_ptr<CDravPage> page)
{
    page->m_drawing = this;
    // Pages stay sorted by number: the new one goes before the first higher number, and after any
    // page with the same number. FindPage relies on this when it falls back to the first page.
    auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p->m_number > page->m_number; });
    m_pages.insert(it, std::move(page));
    return true;
}

// Hands ownership of the page to the caller; a page that isn't in this drawing gives null and
// changes nothing.
std::unique_ptr<CDravPage> CDravDrawing::RemovePage(CDravPage* page)
{
    auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p.get() == page; });
    if (it == m_pages.end())
        return nullptr;
    auto out = std::move(*it);
    m_pages.erase(it);
    return out;
}

CDravPage* CDravDrawing::FindPage(std::int32_t number, bool firstIfNone) const
{
    for (const auto& p : m_pages)
        if (p->m_number == number)
            return p.get();
    return firstIfNone && !m_pages.empty() ? m_pages.front().get() : nullptr;
}

// Returns the highest page number, not how many pages there are: pages 1, 2 and 5 give 5, and a
// drawing without pages gives 0.
std::int32_t CDravDrawing::GetPageCount() const
{
    std::int32_t n = 0;
    for (const auto& p : m_pages)
        n = std::max(n, p->m_number);
    return n;
}

bool CDravDrawing::IsDrawingEmpty() const
{
    for (const auto& p : m_pages)
        if (p->HasIncludedItems())
            return false;
    return true;
}

// A null page matches the first view, so this also serves to get any view of the drawing.
CDravView* CDravDrawing::FindViewOfPage(const CDravPage* page) const
{
    for (CDravView* v : m_views)
        if (!page || v->GetPage() == page)
            return v;
    return nullptr;
}

// Searches only pages shown in a view, and only under the current configuration; a part on a page
// without a view is not found.
CDravView* CDravDrawing::FindViewOfPart(std::int32_t partId, bool select)
{
    for (CDravView* v : m_views) {
        CDravPage* page = v->GetPage();
        if (!page)
            continue;
        if (CDravDrwgItem* item = page->FindPartById(partId, m_currentConfig)) {
            if (select)
                item->SetSelect(true);
            return v;
        }
    }
    return nullptr;
}

void CDravDrawing::AddView(CDravView* view)
{
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CDravDrawing::RemoveView(CDravView* view)
{
    std::erase(m_views, view);
}

void CDravDrawing::UpdateOtherPages(CDravPage* page)
{
    // The flag stops recursion: if recalculating a page leads back here, the inner call returns at
    // once.
    if (m_updatingOtherPages)
        return;
    m_updatingOtherPages = true;
    for (const auto& p : m_pages)
        if (p.get() != page)
            p->RecalcAllItems(0);
    m_updatingOtherPages = false;
}

void CDravDrawing::UpdatePageViews(int command)
{
    for (const auto& p : m_pages)
        p->SelectItems(false, FindViewOfPage(p.get()), command);
}

void CDravDrawing::SetSelectionOnAllPages(bool select)
{
    for (const auto& p : m_pages)
        p->SelectItems(select, FindViewOfPage(p.get()), 0);
}

// ---- configurations ----

CDravConfig* CDravDrawing::AddConfig(std::unique_ptr<CDravConfig> config)
{
    config->m_drawing = this;
    const std::size_t layers = m_layerNames.size();
    if (config->m_layers.size() < layers)
        config->m_layers.resize(layers, 0);
    m_configs.push_back(std::move(config));
    if (!m_currentConfig)
        m_currentConfig = m_configs.back().get();
    return m_configs.back().get();
}

CDravConfig* CDravDrawing::FindConfig(std::int32_t number) const
{
    for (const auto& c : m_configs)
        if (c->m_number == number)
            return c.get();
    return nullptr;
}

// A negative layer number selects every configuration, so CountConfigsWithLayer(-1) counts them
// all.
std::vector<CDravConfig*> CDravDrawing::ConfigsWithLayer(std::int32_t layer) const
{
    std::vector<CDravConfig*> out;
    for (const auto& c : m_configs)
        if (layer < 0 || c->IncludesLayer(layer))
            out.push_back(c.get());
    return out;
}

std::int32_t CDravDrawing::CountConfigsWithLayer(std::int32_t layer) const
{
    return static_cast<std::int32_t>(ConfigsWithLayer(layer).size());
}

CDravConfig* CDravDrawing::FindConfigWithLayers(std::int32_t a, std::int32_t b) const
{
    for (const auto& c : m_configs)
        if (c->IncludesLayer(a) && c->IncludesLayer(b))
            return c.get();
    return nullptr;
}

// Returns 1 after a real change and 0 for null or the configuration already in effect. A
// configuration without layers leaves the current layer as it was.
int CDravDrawing::SetCurrentConfig(CDravConfig* config)
{
    if (!config || config == m_currentConfig)
        return 0;
    // Set before UdateNet is called below: UdateNet calls back here for a configuration that isn't
    // current, and the two would otherwise never end.
    m_currentConfig = config;
    SetModifiedFlag(true);
    if (!config->IncludesLayer(m_currentLayer)) {
        const std::int32_t first = config->GetFirstLayer();
        if (first >= 0)
            SetCurrentLayer(first);
    }
    RenumberAllNodes(false);
    if (m_app.Preferences().rubberbanding)
        for (const auto& p : m_pages)
            p->RelinkForConfiguration();
    UdateNet(config->m_number);
    m_browser.GetDravmont(config->m_number, 0);
    return 1;
}

void CDravDrawing::ReplaceConfigs(std::list<std::unique_ptr<CDravConfig>> configs)
{
    // The number is read first because the old configurations are about to be destroyed; clearing
    // the pointer also lets AddConfig make the first new one current. If the old number is among
    // the new ones, that one takes over, without the renumbering and netlisting of
    // SetCurrentConfig.
    const std::int32_t current = CurrentConfigNumber();
    m_currentConfig = nullptr;
    m_configs.clear();
    for (auto& c : configs)
        AddConfig(std::move(c));
    if (CDravConfig* c = FindConfig(current))
        m_currentConfig = c;
}

// ---- layers ----

std::int32_t CDravDrawing::AddLayer(const std::string& name)
{
    std::int32_t n = -1;
    for (std::size_t i = 0; i < m_layerNames.size(); ++i)
        if (m_layerNames[i].empty()) {
            n = static_cast<std::int32_t>(i);
            break;
        }
    if (n >= 0) {
        m_layerNames[n] = name;
        if (m_currentConfig)
            m_currentConfig->SetLayer(n, true);
    } else {
        n = static_cast<std::int32_t>(m_layerNames.size());
        m_layerNames.push_back(name);
        for (const auto& c : m_configs)
            c->SetLayer(n, c.get() == m_currentConfig);
    }
    for (const auto& p : m_pages) {
        auto layer = std::make_unique<CDravLayer>();
        layer->ConstructOnPage(p.get(), n);
        p->AddLayer(std::move(layer));
    }
    return n;
}

// Frees the number by emptying the name, without moving higher layers down. The pages' item
// references are dropped first and the layer objects go last, after the configurations have
// settled on another layer.
int CDravDrawing::DeleteLayer(std::int32_t number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= m_layerNames.size())
        return 0;
    for (const auto& p : m_pages)
        p->ForgetLayerItems(number);
    m_layerNames[number].clear();
    for (auto it = m_configs.begin(); it != m_configs.end();) {
        (*it)->SetLayer(number, false);
        // A configuration left without layers is deleted, unless it is the only one.
        if ((*it)->GetFirstLayer() < 0 && m_configs.size() > 1) {
            const bool wasCurrent = it->get() == m_currentConfig;
            it = m_configs.erase(it);
            if (wasCurrent) {
                // The old pointer now dangles, so it is cleared before the first remaining
                // configuration takes over. If the loop later erases that one too, this step
                // simply runs again.
                m_currentConfig = nullptr;
                SetCurrentConfig(m_configs.front().get());
            }
        } else {
            ++it;
        }
    }
    // Covers a configuration that survived the loop but lost the layer that was current.
    if (m_currentConfig && !m_currentConfig->IncludesLayer(m_currentLayer)) {
        const std::int32_t first = m_currentConfig->GetFirstLayer();
        if (first >= 0)
            SetCurrentLayer(first);
    }
    for (const auto& p : m_pages)
        if (CDravLayer* l = p->FindLayer(number))
            p->RemoveLayer(l);
    for (CDravView* v : m_views)
        v->InvalidateAll();
    return 0;
}

std::string CDravDrawing::GetLayerName(std::int32_t number) const
{
    return number >= 0 && static_cast<std::size_t>(number) < m_layerNames.size() ? m_layerNames[number] : std::string();
}

std::int32_t CDravDrawing::FindLayerName(const std::string& name) const
{
    for (std::size_t i = 0; i < m_layerNames.size(); ++i)
        if (!m_layerNames[i].empty() && m_layerNames[i] == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

void CDravDrawing::SetCurrentLayer(std::int32_t number)
{
    m_currentLayer = number;
    for (const auto& p : m_pages)
        p->SetCurrentLayerByNumber(number);
}

// ---- symbols ----

CDravSymbol* CDravDrawing::GetSymbolByName(const std::string& path)
{
    if (auto it = m_librarySymbols.find(path); it != m_librarySymbols.end())
        return it->second.get();
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return nullptr;
    // Names keep the stored form of the library's path (a drive and
    // backslashes): the library is opened where that path lies here.
    auto symbol = std::make_unique<CDravSymbol>();
    if (!symbol->LoadFromLibrary(platform::nativePathFor(path.substr(0, slash)), path.substr(slash + 1), false))
        return nullptr;
    CDravSymbol* raw = symbol.get();
    m_librarySymbols[path] = std::move(symbol);
    return raw;
}

// Replaces any symbol already stored under this path and destroys it, so no item may still point
// at the old one.
CDravSymbol* CDravDrawing::AddLibrarySymbol(const std::string& path, std::unique_ptr<CDravSymbol> symbol)
{
    CDravSymbol* raw = symbol.get();
    m_librarySymbols[path] = std::move(symbol);
    return raw;
}

std::string CDravDrawing::GetSymbolName(const CDravSymbol* symbol) const
{
    for (const auto& [name, s] : m_librarySymbols)
        if (s.get() == symbol)
            return name;
    return {};
}

// Compares addresses, not contents, across the drawing's own table and the library table.
bool CDravDrawing::HoldsSymbol(const CDravSymbol* symbol) const
{
    for (const auto& s : m_symbolTable)
        if (s.get() == symbol)
            return true;
    for (const auto& [name, s] : m_librarySymbols)
        if (s.get() == symbol)
            return true;
    return false;
}

CDravSymbol* CDravDrawing::InternSymbol(std::unique_ptr<CDravSymbol> symbol)
{
    CDravSymbol* raw = symbol.get();
    if (!raw)
        return nullptr;
    if (!HoldsSymbol(raw))
        m_symbolTable.push_back(std::move(symbol));
    return raw;
}

CDravSymbol* CDravDrawing::InternSymbol(CDravSymbol* held)
{
    return HoldsSymbol(held) ? held : nullptr;
}

// Moves ownership of a symbol just read from the archive to the drawing. The object itself stays
// where it is, so the returned pointer remains valid.
CDravSymbol* CDravDrawing::AdoptLoadedSymbol(platform::Archive& ar, CDravSymbol* read)
{
    if (!read)
        return nullptr;
    if (HoldsSymbol(read))
        return read;
    std::unique_ptr<platform::Object> owned = ar.adopt(read);
    m_symbolTable.push_back(std::unique_ptr<CDravSymbol>(static_cast<CDravSymbol*>(owned.release())));
    return read;
}

// Writes 0 when the symbol is the library table's entry for that name or equals a copy freshly
// loaded from the library; otherwise writes 1 and the whole symbol. A null symbol is also written
// as 1, followed by a null object.
void CDravDrawing::WriteSymbolRef(platform::Archive& ar, const std::string& name, const CDravSymbol* symbol)
{
    bool same = false;
    const std::size_t slash = name.rfind('\\');
    if (slash != std::string::npos && symbol) {
        CDravSymbol probe;
        if (auto it = m_librarySymbols.find(name); it != m_librarySymbols.end() && it->second.get() == symbol)
            same = true;
        else if (probe.LoadFromLibrary(name.substr(0, slash), name.substr(slash + 1), false))
            same = probe.IsEqual(*symbol);
    }
    if (same) {
        ar << std::int32_t(0);
        return;
    }
    ar << std::int32_t(1);
    ar.writeObject(symbol);
}

// Counterpart of WriteSymbolRef: 0 looks the symbol up by name, 1 reads it from the archive. An
// embedded symbol becomes the library entry if its name is new, gives way to an equal entry, and
// otherwise goes to the drawing's own table, so it never replaces a different symbol of the same
// name.
CDravSymbol* CDravDrawing::ReadSymbolRef(platform::Archive& ar, const std::string& name)
{
    std::int32_t kind = 0;
    ar >> kind;
    if (kind == 0)
        return GetSymbolByName(name);
    auto* read = ar.readObjectAs<CDravSymbol>();
    if (!read)
        return nullptr;
    if (HoldsSymbol(read))
        return read;
    auto it = m_librarySymbols.find(name);
    std::unique_ptr<platform::Object> owned = ar.adopt(read);
    auto symbol = std::unique_ptr<CDravSymbol>(static_cast<CDravSymbol*>(owned.release()));
    if (it == m_librarySymbols.end() && !name.empty()) {
        m_librarySymbols[name] = std::move(symbol);
        return read;
    }
    if (it != m_librarySymbols.end() && it->second->IsEqual(*read)) {
        // The duplicate is kept alive instead of destroyed, so the pointer the archive read stays
        // valid.
        m_discarded.push_back(std::move(symbol));
        return it->second.get();
    }
    m_symbolTable.push_back(std::move(symbol));
    return read;
}

void CDravDrawing::AddSymbolUse(const CDravSymbol* symbol, int delta)
{
    if (symbol)
        m_symbolUses[symbol] += delta;
}

std::int32_t CDravDrawing::SymbolUseCount(const CDravSymbol* symbol) const
{
    auto it = m_symbolUses.find(symbol);
    return it == m_symbolUses.end() ? 0 : it->second;
}

// ---- bus definitions ----

CBusData* CDravDrawing::TakeBusData(std::unique_ptr<CBusData> data)
{
    CBusData* raw = data.get();
    if (!raw || HoldsBusData(raw))
        return raw;
    m_busTable.push_back(std::move(data));
    // The use counts run parallel to the bus table, index by index, so both must grow together. A
    // new bus starts at 0, which lets AddBusDataRef recognise its first use.
    m_busUses.push_back(0);
    return raw;
}

bool CDravDrawing::HoldsBusData(const CBusData* data) const
{
    for (const auto& b : m_busTable)
        if (b.get() == data)
            return true;
    return false;
}

// Counts a use without touching any node. After this, AddBusDataRef finds a count above 0 and
// skips its node step as well.
void CDravDrawing::AddBusRefOnly(CBusData* data)
{
    for (std::size_t i = 0; i < m_busTable.size(); ++i)
        if (m_busTable[i].get() == data) {
            ++m_busUses[i];
            return;
        }
}

void CDravDrawing::AddBusDataRef(CBusData* data)
{
    if (!data)
        return;
    for (std::size_t i = 0; i < m_busTable.size(); ++i)
        if (m_busTable[i].get() == data) {
            // Only the step from 0 to 1 claims nodes. Each entry with a node number makes sure
            // that node exists, adds a reference to it and gives it the entry's name; later uses
            // just raise the count.
            if (++m_busUses[i] == 1)
                data->ForEach([&](CBusData& e) {
                    if (e.m_node >= 0) {
                        EnsureNode(e.m_node);
                        ReplaceNodeRef(e.m_node, -1);
                        RenameNode(e.m_node, e.m_name);
                    }
                });
            return;
        }
}

void CDravDrawing::ReleaseBusDataRef(CBusData* data)
{
    for (std::size_t i = 0; i < m_busTable.size(); ++i)
        if (m_busTable[i].get() == data) {
            // The count never falls below 0, and only the last use gives the nodes back. The
            // arguments are the mirror image of those in AddBusDataRef, with -1 now in the first
            // place.
            if (m_busUses[i] > 0 && --m_busUses[i] == 0)
                data->ForEach([&](CBusData& e) {
                    if (e.m_node >= 0 && m_nodes.Valid(e.m_node))
                        ReplaceNodeRef(-1, e.m_node);
                });
            return;
        }
}

// Returns -1 for a bus the drawing doesn't hold, as distinct from 0 for one that is held but
// unused.
std::int32_t CDravDrawing::GetBusDataUseCount(const CBusData* data) const
{
    for (std::size_t i = 0; i < m_busTable.size(); ++i)
        if (m_busTable[i].get() == data)
            return m_busUses[i];
    return -1;
}

CBusData* CDravDrawing::FindBusByName(const std::string& name) const
{
    for (const auto& b : m_busTable)
        if (b->m_name == name)
            return b.get();
    return nullptr;
}

// Only buses in use block a name: with Bus1 and Bus3 in use the result is Bus2, even if an unused
// Bus2 is still in the table. Once Bus1 to Bus29 are all taken the result is empty.
std::string CDravDrawing::GetNewBusName() const
{
    for (int n = 1; n <= 29; ++n) {
        const std::string name = "Bus" + std::to_string(n);
        bool used = false;
        for (std::size_t i = 0; i < m_busTable.size(); ++i)
            if (m_busUses[i] > 0 && m_busTable[i]->m_name == name)
                used = true;
        if (!used)
            return name;
    }
    return {};
}

// ---- parts ----

std::string CDravDrawing::GetPartString(std::int32_t partId)
{
    if (auto it = m_partStrings.find(partId); it != m_partStrings.end())
        return it->second;
    std::string s = m_browser.GetRefDes(partId);
    // An empty answer isn't stored, so the browser is asked again next time; any other string is
    // then served from the table.
    if (!s.empty())
        m_partStrings[partId] = s;
    return s;
}

// Rebuilds the browser's netlist for one configuration, making it current first if needed. InitNet
// must come before the items add themselves. An unknown number only beeps and returns false.
bool CDravDrawing::UdateNet(std::int32_t configuration)
{
    CDravConfig* config = FindConfig(configuration);
    if (!config) {
        platform::messages().beep(platform::mb::IconError);
        return false;
    }
    if (config != m_currentConfig)
        SetCurrentConfig(config);
    m_browser.InitNet(configuration);
    m_browser.SetConfigName(configuration, config->m_name);
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems())
            if (item->m_partId >= 0 || item->NetlistWithoutPartId())
                item->AddToNetlist(configuration);
    return true;
}

} // namespace schematic
