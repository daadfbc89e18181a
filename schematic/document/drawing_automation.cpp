// What the drawing's automation members do: names and paths, selection,
// configurations, navigation, symbols of parts, subdrawing opening, the
// instance-name and preferred-parts menus, zones and pin counts.
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/scoped_value.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/drawing_dispatch.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"

#include "common/ipc_billboard.h"
#include "common/ipc_mailbox.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

namespace schematic {

namespace {

// "AMP_AS_.DWG" becomes "AMP.DWG". The search minds upper and lower case, and a name that begins
// with the marker is returned unchanged, since nothing would be left in front of the extension.
std::string ReplaceBackupName(const std::string& name)
{
    const std::size_t at = name.find("_AS_.DWG");
    if (at == std::string::npos || at == 0)
        return name;
    return name.substr(0, at) + ".DWG";
}

// The name is an asterisk and the time in whole seconds, so two calls within one second give the
// same name. Callers that need a new one must check for that, as ReorderPins does.
std::string PrivateSymbolName()
{
    return "*" + std::to_string(static_cast<long>(std::time(nullptr)));
}

// "a,b," and "a,b" both give two entries, "a,,b" gives three with an empty one in the middle, and
// an empty text gives none.
std::vector<std::string> SplitTerminated(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // A last entry without its separator counts too.
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

} // namespace

std::string CDravDrawing::GetProjName() const
{
    return ReplaceBackupName(GetDrawingName());
}

// Besides answering the path, this makes it the base of the application's paths, so the call has
// an effect although the method is const.
std::string CDravDrawing::GetProjPathName() const
{
    const std::string path = ReplaceBackupName(GetDrawingPathName());
    m_app.Paths().SetBase(path);
    return path;
}

CDravDrawing::PartIndexScope::PartIndexScope(CDravDrawing& drawing) : m_drawing(drawing)
{
    // Scopes can be nested. Only the outermost one builds the index and drops it at the end; an
    // inner one finds it present and does nothing.
    if (drawing.m_partIndex)
        return;
    m_owner = true;
    auto index = std::make_unique<PartIndex>();
    // The index is a snapshot of plain pointers. Parts added or deleted while the scope lives are
    // not reflected in it.
    std::vector<CDravDrwgItem*> items;
    std::int64_t highest = -1;
    for (const auto& p : drawing.m_pages) {
        for (CDravDrwgItem* item : p->AllItems())
            if (item->m_partId >= 0) {
                items.push_back(item);
                highest = std::max<std::int64_t>(highest, item->m_partId);
            }
    }
    // Ids come from the browser's part slots, so they are dense; ids read
    // from a damaged file may not be, and then a map holds them.
    index->dense = highest < 4 * static_cast<std::int64_t>(items.size()) + 1024;
    // With no parts the highest id is still -1, which makes an empty array.
    if (index->dense)
        index->byId.assign(static_cast<std::size_t>(highest + 1), nullptr);
    for (CDravDrwgItem* item : items) {
        if (!index->dense) {
            // For a repeated id emplace keeps the entry already there, so the map also holds the
            // first item in scan order, like the array below.
            index->sparse.emplace(item->m_partId, item);
            continue;
        }
        CDravDrwgItem*& slot = index->byId[static_cast<std::size_t>(item->m_partId)];
        if (!slot)
            slot = item; // the first one in scan order
    }
    drawing.m_partIndex = std::move(index);
}

CDravDrawing::PartIndexScope::~PartIndexScope()
{
    // An inner scope must not reset the index, as the outer one still relies on it.
    if (m_owner)
        m_drawing.m_partIndex.reset();
}

// While a PartIndexScope is alive the answer comes straight from the index; otherwise the pages
// are searched in order. The search takes a null configuration rather than the current one.
CDravDrwgItem* CDravDrawing::FindFirstPart(std::int32_t partId) const
{
    if (m_partIndex) {
        if (m_partIndex->dense)
            return partId >= 0 && static_cast<std::size_t>(partId) < m_partIndex->byId.size()
                       ? m_partIndex->byId[static_cast<std::size_t>(partId)]
                       : nullptr;
        auto it = m_partIndex->sparse.find(partId);
        return it == m_partIndex->sparse.end() ? nullptr : it->second;
    }
    for (const auto& p : m_pages)
        if (CDravDrwgItem* i = p->FindPartById(partId, nullptr))
            return i;
    return nullptr;
}

void CDravDrawing::SelectPart(std::int32_t partId, bool add)
{
    CDravPage* partPage = nullptr;
    CDravDrwgItem* part = nullptr;
    // An id of -1 names no part and skips the search; with add false the call then does no more
    // than update the page views.
    if (partId != -1) {
        for (const auto& p : m_pages)
            if ((part = p->FindPartById(partId, m_currentConfig)) != nullptr) {
                partPage = p.get();
                break;
            }
        // An unknown id returns before UpdatePageViews, so a failed search leaves the present
        // selection alone.
        if (!part)
            return;
    }
    if (!add)
        UpdatePageViews(0);
    if (part) {
        part->SetSelect(true);
        for (CDravView* v : m_views)
            if (v->GetPage() == partPage)
                v->InvalidateItemInAllPanes(*part);
    }
}

std::int32_t CDravDrawing::GetNextSelecedPart(std::int32_t previous) const
{
    // The previous id is passed to each page in turn, and the first page that answers with an id
    // of 0 or more ends the search. -1 means that there are no more.
    for (const auto& p : m_pages) {
        const std::int32_t id = p->GetNextSelectedPartId(previous);
        if (id >= 0)
            return id;
    }
    return -1;
}

void CDravDrawing::SetConfig(std::int32_t number)
{
    // An unknown number and the number of the current configuration are both ignored, so repeated
    // calls do not switch again.
    if (CDravConfig* c = FindConfig(number); c && c != m_currentConfig)
        SetCurrentConfig(c);
}

std::int32_t CDravDrawing::SetConfigByName(const std::string& name)
{
    std::int32_t last = -1;
    std::vector<std::int32_t> numbers;
    for (const auto& c : m_configs)
        if (c->m_name == name)
            numbers.push_back(c->m_number);
    // The numbers are gathered first, so the walk over m_configs is finished before anything
    // switches. If several configurations share the name, the last one becomes current and its
    // number is returned; -1 means no match.
    for (std::int32_t n : numbers) {
        SetConfig(n);
        last = n;
    }
    return last;
}

std::int32_t CDravDrawing::GetNextConfig(std::int32_t n) const
{
    // The start value doubles as the mark for nothing found. With numbers 1, 3 and 7, passing 3
    // gives 7 and passing 7 gives -1. The configurations need not be sorted.
    std::int32_t best = 0x7FFFFFF;
    for (const auto& c : m_configs)
        if (c->m_number > n && c->m_number < best)
            best = c->m_number;
    return best == 0x7FFFFFF ? -1 : best;
}

std::string CDravDrawing::GetconfigName(std::int32_t number) const
{
    const CDravConfig* c = FindConfig(number);
    return c ? c->m_name : std::string();
}

void CDravDrawing::FindAndSelect(std::int32_t partId, CDravConfig* config, bool highlight)
{
    if (!config)
        config = m_currentConfig;
    CDravPage* partPage = nullptr;
    CDravDrwgItem* part = nullptr;
    for (const auto& p : m_pages)
        if ((part = p->FindPartById(partId, config)) != nullptr) {
            partPage = p.get();
            break;
        }
    if (!part)
        return;
    // The switch comes before the work on the views, so scrolling and redrawing take place in the
    // configuration that holds the part.
    if (config != m_currentConfig)
        SetCurrentConfig(config);
    if (!highlight)
        UpdatePageViews(0);
    for (const auto& p : m_pages)
        for (CDravView* v : m_views) {
            if (v->GetPage() != p.get())
                continue;
            // Earlier highlighting is cleared in each view first; the part is marked only after
            // that, or it would lose its own mark.
            if (highlight)
                p->SetHighlight(false, v, true);
            if (p.get() == partPage) {
                if (highlight)
                    part->m_highlighted = 1;
                else
                    part->SetSelect(true);
                v->ScrollItemIntoView(*part);
                v->InvalidateItemInAllPanes(*part);
            }
        }
    // Without views the loop above never reaches the part, so it is marked here.
    if (m_views.empty()) {
        if (highlight)
            part->m_highlighted = 1;
        else
            part->SetSelect(true);
    }
}

std::string CDravDrawing::GetNetUserList(bool& isNull) const
{
    // The flag stays true when the drawing has no path or the file cannot be read. An empty text
    // with the flag false means that the file was read but the section was not found.
    isNull = true;
    const std::string path = GetDrawingPathName();
    if (path.empty())
        return {};
    const std::size_t dot = path.rfind('.');
    const std::string cir = (dot == std::string::npos ? path : path.substr(0, dot)) + ".CIR";
    std::vector<std::uint8_t> bytes;
    try {
        bytes = platform::readWholeFile(platform::nativePathFor(cir));
    } catch (const std::exception&) {
        platform::messages().show("Unable to open file '" + cir + "'", "Dravmont Error", platform::mb::Ok);
        return {};
    }
    isNull = false;
    const std::string text(bytes.begin(), bytes.end());
    std::string base = std::filesystem::path(platform::nativePathFor(cir)).stem().string();
    // The netlist is searched for the file's stem in capitals, whatever the case of the file name.
    for (char& c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t p = text.find(base);
    if (p == std::string::npos)
        return {};
    const std::size_t m = text.find("*DRAVMONT");
    // The marker must not lie before the start of the section; otherwise the unsigned length below
    // would wrap round to a huge value.
    if (m == std::string::npos || m < p + base.size() + 2)
        return {};
    // The list begins two characters after the name. For AMP.CIR holding "AMP", a two-character
    // line break, "R1 1 0 1K" and then "*DRAVMONT", the result starts at position 5 with "R1".
    return text.substr(p + base.size() + 2, m - (p + base.size() + 2));
}

void CDravDrawing::InvalidatePart(std::int32_t partId)
{
    for (const auto& p : m_pages)
        if (CDravDrwgItem* part = p->FindPartById(partId, m_currentConfig)) {
            // If several views show the page, all of them redraw the part and the last one is
            // handed to RefreshLabels; it stays null when no view shows the page.
            CDravView* shown = nullptr;
            for (CDravView* v : m_views)
                if (v->GetPage() == p.get()) {
                    v->InvalidateItemInAllPanes(*part);
                    shown = v;
                }
            int position = 0;
            part->RefreshLabels(shown, position);
            return;
        }
}

void CDravDrawing::OpenHierarcicalDrawing(const std::string& path, const std::string& stream, std::int32_t partId)
{
    // The flag holds for the whole method and gets its former value back on every way out,
    // including the early return when no drawing opens.
    const platform::ScopedValue opening(m_app.OpeningHierarchicalDrawing(), true);
    CDravDrawing* child = m_app.Shell().OpenDrawingWithRecovery(m_app.Paths().MakeAbsolute(path), true);
    if (!child)
        return;
    // Choosing the configuration may mark the child as modified. Its flag is cleared only if it
    // was clear before, so real changes in a drawing that was already open are kept.
    const bool wasModified = child->IsModified();
    child->SetCurrentConfigBySubdrawingStream(stream);
    if (!wasModified)
        child->SetModifiedFlag(false);
    // The browser objects talk to each other directly: the child's document
    // travels as the reference its GetBrowserDoc answers.
    if (platform::Dispatch* childBrowser = child->Browser().Object()) {
        platform::Variant doc = childBrowser->invoke(66, platform::CallKind::Method);
        if (platform::Dispatch* own = m_browser.Object())
            own->invoke(67, platform::CallKind::Method, {doc, platform::Variant::fromInt(partId)});
    }
    // The subdrawing's name: the child configuration's own, else the one the
    // stream name carries.
    std::string name = child->CurrentConfig() ? child->CurrentConfig()->m_subdrawingName : std::string();
    // "BIAS.SUBDWG" gives "BIAS". A stream name without the ending, or one that is nothing but the
    // ending, is used whole.
    if (name.empty())
        name = stream.size() > 7 && stream.compare(stream.size() - 7, 7, ".SUBDWG") == 0
                   ? stream.substr(0, stream.size() - 7)
                   : stream;
    if (!name.empty())
        child->Browser().SetSubAssyName(name, child->CurrentConfigNumber());
}

void CDravDrawing::SetInstanceNameMenu(const std::string& names, bool refresh)
{
    const std::vector<std::string> list = SplitTerminated(names, '\n');
    // The current instance name is kept as long as the new list contains it; otherwise the first
    // entry takes its place. An empty list leaves it as it is.
    if (!list.empty() &&
        (m_work.instanceName.empty() || std::find(list.begin(), list.end(), m_work.instanceName) == list.end()))
        m_work.instanceName = list.front();
    if (refresh && !m_views.empty())
        m_app.Shell().RefreshOperatingPointLabels(*this);
}

// The answers are 0 when no comparison was possible, 1 for equal symbols, 2 for a difference with
// the same number of pins and 3 for a different number of pins.
std::int32_t CDravDrawing::CompareSymbols(std::int32_t partId, const std::string& path)
{
    // The last backslash separates the library from the symbol name, so folders within the library
    // path do no harm.
    const std::size_t sep = path.rfind('\\');
    if (sep == std::string::npos)
        return 0;
    // This symbol is loaded for the comparison only and disappears on return; the drawing does not
    // take it in.
    CDravSymbol loaded;
    if (!loaded.LoadFromLibrary(path.substr(0, sep), path.substr(sep + 1), false))
        return 0;
    CDravDrwgItem* part = FindFirstPart(partId);
    if (!part || !part->m_symbol)
        return 0;
    if (part->m_symbol->m_pins.size() != loaded.m_pins.size())
        return 3;
    return part->m_symbol->IsEqual(loaded) ? 1 : 2;
}

std::int32_t CDravDrawing::ReplaceSymbol(std::int32_t partId, const std::string& path)
{
    CDravDrwgItem* part = FindFirstPart(partId);
    if (!part || !part->m_symbol)
        return 0;
    CDravSymbol* old = part->m_symbol;
    const std::string held = GetSymbolName(old);
    if (!held.empty() && platform::equalNamesNoCase(held, path)) {
        // The library symbol is being reloaded: the old object stays with the
        // other parts under a private name.
        const std::string privateName = PrivateSymbolName();
        auto it = m_librarySymbols.find(held);
        std::unique_ptr<CDravSymbol> moved = std::move(it->second);
        m_librarySymbols.erase(it);
        m_librarySymbols[privateName] = std::move(moved);
        for (const auto& p : m_pages)
            for (CDravDrwgItem* i : p->IncludedItems())
                if (i != part && i->m_partId >= 0 && i->m_symbol == old)
                    m_browser.SetPartSymbol(i->m_partId, privateName);
    }
    CDravSymbol* replacement = GetSymbolByName(path);
    if (!replacement)
        return 0;
    part->SetSymbol(replacement);
    // The new use is added before the old one is taken away, so a symbol that is both old and new
    // does not pass through a count of zero.
    AddSymbolUse(replacement, 1);
    AddSymbolUse(old, -1);
    part->m_rect = part->CalcBoundingRect();
    part->SetSelect(true);
    return 1;
}

std::int32_t CDravDrawing::OpenSymbolEditor(const std::string& path)
{
    std::string lower = path;
    // The copy has the same length as the path, so a position found in it also fits the original
    // text.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t p = lower.find(".sym");
    if (p == std::string::npos)
        return 0;
    // The library's file name keeps its case (names differ by case here);
    // only the extension is found without regard to it.
    const std::string symbol = p + 5 <= lower.size() ? lower.substr(p + 5) : std::string();
    m_app.Shell().OpenSymbolEditor(path.substr(0, p + 4), symbol, *this);
    return 0;
}

void CDravDrawing::LoadPPLmenu(const std::string& list)
{
    // The first entry survives a reload and the rest is rebuilt; an empty menu gets a blank first
    // entry, so the list always starts at the second place.
    if (!m_pplMenu.empty())
        m_pplMenu.resize(1);
    else
        m_pplMenu.push_back({"", 0, {}});
    // One counter numbers the list and the parts bin together, and separators and popup titles
    // take no number. "R1,-,C1" uses 40000 and 40001, so the first bin entry gets 40002.
    int k = 0;
    for (const std::string& entry : SplitTerminated(list, ',')) {
        if (entry == "-")
            m_pplMenu.push_back({"", 0, {}});
        else
            m_pplMenu.push_back({entry, 40000 + k++, {}});
    }
    const auto groups = m_app.Shell().PartsBinGroups();
    if (groups.empty())
        return;
    m_pplMenu.push_back({"", 0, {}});
    for (const auto& g : groups) {
        MenuEntry popup{g.title, 0, {}};
        for (const auto& e : g.entries)
            popup.popup.push_back({e, 40000 + k++, {}});
        m_pplMenu.push_back(std::move(popup));
    }
}

void CDravDrawing::ReorderPins(std::int32_t partId, const std::string& order)
{
    CDravDrwgItem* part = nullptr;
    for (const auto& p : m_pages)
        if ((part = p->FindPartById(partId, m_currentConfig)) != nullptr)
            break;
    if (!part || !part->m_symbol)
        return;
    // Other parts may share this symbol, so the new pin order goes into a copy that only this part
    // receives.
    std::unique_ptr<CDravSymbol> copy = part->m_symbol->CopyWithPinOrder(order);
    if (!copy)
        return;
    CDravSymbol* old = part->m_symbol;
    std::string name = PrivateSymbolName();
    // Two reorderings within one second would get the same name, and the second symbol must not
    // take the key of the first, so underscores are added until the name is free.
    while (m_librarySymbols.count(name))
        name += "_";
    CDravSymbol* raw = AddLibrarySymbol(name, std::move(copy));
    part->SetSymbol(raw);
    AddSymbolUse(raw, 1);
    AddSymbolUse(old, -1);
}

bool CDravDrawing::HasPart(std::int32_t partId, std::int32_t configuration) const
{
    // A negative number stands for the current configuration.
    const CDravConfig* config = configuration < 0 ? m_currentConfig : FindConfig(configuration);
    for (const auto& p : m_pages)
        if (p->FindPartById(partId, config))
            return true;
    return false;
}

std::string CDravDrawing::GetDrawingZone(std::int32_t partId) const
{
    // Without both of these border entries there are no zones, and the answer is empty.
    if (!m_border[2] || !m_border[3])
        return {};
    std::string text;
    const std::int32_t b = m_border[0];
    for (const auto& p : m_pages) {
        CDravDrwgItem* part = p->FindPartById(partId, m_currentConfig);
        if (!part)
            continue;
        const Rect32 r = part->m_rect;
        // The edges are added in 64 bits, because the sum of two large 32-bit coordinates could
        // overflow.
        const std::int64_t cx = (std::int64_t(r.left) + r.right) / 2;
        const std::int64_t cy = (std::int64_t(r.top) + r.bottom) / 2;
        // With b at 0, a centre at x 30480 gives (30480 - 25400) / 2540 = column 2. A centre at y
        // -30480 gives row 2, the letter C, so the zone is "2C", or "p3: 2C" on page 3 of several.
        const std::int64_t column = (cx - 25400 - b) / 2540;
        const std::int64_t row = -((cy + 25400 + b) / 2540);
        // The text is replaced and not extended, so for a part present on more than one page the
        // last page decides.
        text = m_pages.size() > 1 ? "p" + std::to_string(p->m_number) + ": " + std::to_string(column)
                                  : std::to_string(column);
        if (row >= 0 && row <= 24)
            text += static_cast<char>(65 + row);
        else if (row >= 25)
            text += "A" + std::string(1, static_cast<char>(row + 40));
        else
            text += "-" + std::string(1, static_cast<char>(66 - row));
    }
    return text;
}

void CDravDrawing::UpdateModifiedPart(std::int32_t partId)
{
    CDravDrwgItem* part = FindFirstPart(partId);
    if (!part || !m_currentConfig)
        return;
    part->m_changed = 1;
    const int pins = part->GetPinCount();
    ConnectionMap& map = m_currentConfig->m_map;
    // After a change of symbol the map may still hold contacts at pin numbers the part no longer
    // has. The 64 numbers from the pin count on are cleared; for a part with 3 pins these are 3 to
    // 66.
    for (int pin = pins; pin < pins + 64; ++pin)
        for (const Contact& c : map.Contacts(part, pin)) {
            map.RemoveConnection(part, pin, c.item);
            // The item at the other end has lost a contact too, so its pins are connected anew on
            // the page that holds it.
            for (const auto& p : m_pages)
                if (p->FindLayerOfItem(m_currentConfig, c.item)) {
                    p->UpdateItemPinConnections(c.item);
                    break;
                }
        }
}

std::int32_t CDravDrawing::GetNumPins(std::int32_t partId) const
{
    // An unknown part also gives 0, so the result does not tell it from a part without pins.
    CDravDrwgItem* part = FindFirstPart(partId);
    return part ? part->GetPinCount() : 0;
}

void CDravDrawing::SetHighlight(bool on)
{
    CDravView* active = ActiveView();
    // Only the page shown in the active view gets a view to draw in. The other pages just change
    // state, and their views are repainted whole below.
    for (const auto& p : m_pages)
        p->SetHighlight(on, FindViewOfPage(p.get()) == active ? active : nullptr, true);
    for (CDravView* v : m_views)
        if (v != active)
            v->InvalidateAll();
}

CDravSymbol* CDravDrawing::FindCommonSelectedSymbol() const
{
    CDravSymbol* common = nullptr;
    for (const auto& p : m_pages)
        for (CDravDrwgItem* i : p->IncludedItems()) {
            if (!i->m_selected || !i->m_symbol)
                continue;
            if (!common)
                common = i->m_symbol;
            else if (common != i->m_symbol && !common->IsEqual(*i->m_symbol))
                return nullptr;
        }
    return common;
}

bool CDravDrawing::ReplaceSymbolOnDrawing(CDravSymbol* oldSymbol, CDravSymbol* replacement, const std::string& name,
                                          bool selectedOnly)
{
    // Connections are kept by pin number, so a replacement with a different number of pins is
    // refused.
    if (!oldSymbol || !replacement || oldSymbol->m_pins.size() != replacement->m_pins.size())
        return false;
    std::string filed = name;
    // When the whole drawing changes, the replacement can take over the old symbol's name. For a
    // selection other parts may still use that symbol, so an empty name leads to a private one.
    if (!selectedOnly && filed.empty())
        filed = GetSymbolName(oldSymbol);
    if (filed.empty())
        filed = PrivateSymbolName();
    if (!HoldsSymbol(replacement))
        return false;
    bool ok = true;
    for (const auto& p : m_pages)
        ok = p->ReplaceSymbol(oldSymbol, replacement, filed, selectedOnly) && ok;
    return ok;
}

bool CDravDrawing::ConnectToLauncher()
{
    IpcMailbox* mailbox = m_app.Mailbox();
    if (!mailbox || !mailbox->billboard)
        return false;
    const IpcBillboard& b = *mailbox->billboard;
    // The launcher must be present and the simulator running but not busy; this is read from the
    // shared billboard before the launcher's dispatch is requested.
    if (!b.byte(IpcBillboard::kLauncherPresent) || !b.byte(IpcBillboard::kSimulatorRunning) ||
        b.byte(IpcBillboard::kSimulatorBusy))
        return false;
    auto launcher = LauncherDispatch();
    if (!launcher)
        return false;
    if (!m_launcher)
        m_launcher = std::make_unique<CMarriksAppDriver>();
    // The driver object is kept from one connection to the next, so it gives up its former
    // dispatch before it takes the new one.
    m_launcher->ReleaseDispatch();
    m_launcher->AttachDispatch(std::move(launcher));
    return true;
}

void CDravDrawing::ReleaseLauncherDispatch()
{
    if (m_launcher)
        m_launcher->ReleaseDispatch();
}

} // namespace schematic
