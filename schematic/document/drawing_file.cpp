// The drawing file: the "Contents" stream that the drawing writes itself,
// the order of the streams on save and load ("Contents", the subdrawing
// reference streams, "Browser", "Vantro"), and the repairs after loading.
#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/bus.h"
#include "schematic/model/deferred_adoption.h"
#include "schematic/model/labels.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/pin_index.h"
#include "schematic/model/wire.h"
#include "symbols/versioned_archive.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace schematic {

namespace {

// Nine characters long; ReadContentsVersion compares exactly that many, so the number there must
// change together with this text.
constexpr const char* kHeader = "Drav5Drwg";
// The smallest stored node record: use count, empty name, three flags.
constexpr std::size_t kNodeRecordBytes = 17;

// Ends a load by exception. Within LoadFromStorage the outer handler then empties the drawing and
// passes the exception on, so a half-read drawing does not stay behind. Being noreturn, it lets
// the checks in the readers go without an else branch.
[[noreturn]] void Damaged(const std::string& what)
{
    throw platform::ArchiveError(platform::ArchiveCause::Generic, what);
}

} // namespace

// ---- "Contents" ----

void CDravDrawing::Serialize(platform::Archive& ar)
{
    // A plain archive is accepted as well: the cast then gives null, and both branches skip
    // setting the version on the archive.
    auto* versioned = dynamic_cast<symbols::CVersionedArchive*>(&ar);
    if (ar.isStoring())
        StoreContents(ar, versioned);
    else
        LoadContents(ar, versioned);
}

// The order of the fields of "Contents"; LoadContents reads them in the same order.
void CDravDrawing::StoreContents(platform::Archive& ar, symbols::CVersionedArchive* versioned)
{
    // The version is a setting of the application, not of the drawing, and decides the layout
    // written below. It is copied to the archive so that the objects written through it can go by
    // the same number.
    const std::int32_t v = m_app.VersionInEffect();
    if (versioned)
        versioned->version = v;
    // The header is text with the version behind a dot, for example "Drav5Drwg.16", and the loader
    // parses the number back from there.
    ar << std::string(kHeader) + "." + std::to_string(v);
    // The drawing is mapped before the first object here and in LoadContents alike, so that
    // objects are numbered the same way when written and when read. Moving one of the two calls
    // would upset references between objects.
    ar.mapObject(this);
    ar.writeCount(m_configs.size());
    for (const auto& c : m_configs)
        ar.writeObject(c.get());
    ar.writeCount(m_librarySymbols.size());
    for (const auto& [path, symbol] : m_librarySymbols) {
        ar << path;
        ar.writeObject(symbol.get());
    }
    ar.writeCount(m_symbolTable.size());
    for (const auto& s : m_symbolTable)
        ar.writeObject(s.get());
    ar.writeCount(m_busTable.size());
    for (const auto& b : m_busTable)
        ar.writeObject(b.get());
    // m_busUses runs parallel to m_busTable: entry i is the use count of bus i.
    ar.writeCount(m_busUses.size());
    for (std::int32_t n : m_busUses)
        ar << n;
    ar.writeCount(m_layerNames.size());
    for (const auto& name : m_layerNames)
        ar << name;
    // The current configuration was already written with the list above. This entry refers to it
    // again, and on loading CompleteAfterLoading looks the pointer up among the configurations.
    ar.writeObject(m_currentConfig);
    ar << m_storedWord;
    platform::writeLogFont(ar, m_titleFont);
    for (std::uint32_t w : DefaultCharsAsStored(v).w)
        ar << w;
    ar << m_pageWidth << m_pageHeight;
    // The number of border words depends on the version: version 12 has four, version 5 has three,
    // version 1 has none. LoadContents uses the same limits and sets the fourth word to 0 where
    // the file has only three.
    const int borderWords = v >= 10 ? 4 : v >= 2 ? 3 : 0;
    for (int i = 0; i < borderWords; ++i)
        ar << m_border[i];
    ar << m_currentLayer;
    // The node count goes out as a plain 32-bit number, unlike the counts above, and ReadNodeTable
    // checks its range itself. The five fields of a record must keep the order used there.
    ar << m_nodes.Size();
    for (std::int32_t n = 0; n < m_nodes.Size(); ++n) {
        const NodeRecord& r = m_nodes[n];
        ar << r.useCount << r.name << r.named << r.longName << r.contCount;
    }
    if (v >= 2) {
        ar.writeCount(m_pages.size());
        for (const auto& p : m_pages)
            ar.writeObject(p.get());
    }
}

// Up to version 16 one flag showed the current and the power operating points.
ItemChars CDravDrawing::DefaultCharsAsStored(std::int32_t version) const
{
    // Works on a copy, so that saving in an old format leaves the settings of the open drawing as
    // they are.
    ItemChars chars = *m_defaultChars;
    if (version <= 16) {
        // The old flag is set if either of the two new ones is. The difference does not survive
        // the trip: with current points shown and power points hidden the file gets 1, and
        // ReadDefaultChars then switches both on.
        chars.w[ItemChars::showOtherOpsOld] =
            (chars.w[ItemChars::showCurrentOps] || chars.w[ItemChars::showPowerOps]) ? 1 : 0;
        chars.w[ItemChars::showCurrentOps] = 0;
        chars.w[ItemChars::showPowerOps] = 0;
    }
    return chars;
}

// Reads the fields in stored order and then repairs in a fixed sequence: adoption first, so that
// the pages hold their items, then the references between items, the connection maps and the
// missing defaults. The connection maps are rebuilt last, if at all, because that needs complete
// pages and configurations.
void CDravDrawing::LoadContents(platform::Archive& ar, symbols::CVersionedArchive* versioned)
{
    const std::int32_t v = ReadContentsVersion(ar);
    // Set before any object is read, so that whatever is read from here on can go by the version
    // of the file. LoadFromStorage sets the application back to the current version when it is
    // done.
    m_app.VersionInEffect() = v;
    m_fileVersion = v;
    if (versioned)
        versioned->version = v;
    // What waits for adoption when reading fails goes with the scope.
    ActiveDrawingScope scope(this);
    ar.mapObject(this);

    ReadConfigs(ar);
    // Files before version 2 keep the pages directly behind the configurations, later ones at the
    // very end. Only one of the two calls to ReadPages runs for a given file.
    if (v < 2)
        ReadPages(ar);
    ReadSymbols(ar);
    ReadBusTable(ar);
    m_layerNames.clear();
    for (std::uint32_t i = 0, n = ar.readCheckedCount(1); i < n; ++i)
        m_layerNames.push_back(ar.readString());
    // Just a pointer for now. CompleteAfterLoading accepts it only if it is one of the drawing's
    // own configurations.
    auto* current = ar.readObjectAs<CDravConfig>();
    ar >> m_storedWord;
    m_titleFont = platform::readLogFont(ar);
    if (v >= 1)
        ReadDefaultChars(ar, v);
    ar >> m_pageWidth >> m_pageHeight;
    if (v >= 10)
        ar >> m_border[0] >> m_border[1] >> m_border[2] >> m_border[3];
    else if (v >= 2) {
        ar >> m_border[0] >> m_border[1] >> m_border[2];
        m_border[3] = 0;
    }
    m_loadedFromFile = 1;
    ar >> m_currentLayer;
    ReadNodeTable(ar);
    if (v >= 2)
        ReadPages(ar);
    // Everything has been read by now, so owners that came later in the file than what they own
    // exist. The steps below walk the items of the pages and would miss those still waiting.
    scope.CompleteAdoptions(ar);
    for (const auto& p : m_pages)
        p->RepairItemReferences();
    ForgetItemsOffThePages();
    CompleteAfterLoading(current);
    // Files up to version 10 always get their connection maps rebuilt. Newer ones keep the stored
    // maps unless the item counts look wrong; one configuration that fails the check causes a
    // rebuild for all.
    if (v <= 10 || !CheckConfigMembership())
        ApplyAllConfigsToPages();
}

// The file version the header names; a header that is not a drawing's, or
// names a version this program cannot read, is told and ends the load.
std::int32_t CDravDrawing::ReadContentsVersion(platform::Archive& ar)
{
    const std::string header = ar.readString();
    if (header.compare(0, 9, kHeader) != 0 || header.size() < 9) {
        platform::messages().show("This is not a Dravmont5 drawing.", "Dravmont Error", platform::mb::IconError);
        Damaged("not a drawing");
    }
    std::int32_t v = 0;
    // A header without a dot or without a number behind it counts as version 0: "Drav5Drwg" gives
    // 0, "Drav5Drwg.17" gives 17.
    if (const std::size_t dot = header.find('.', 1); dot != std::string::npos) {
        int parsed = 0;
        if (std::sscanf(header.c_str() + dot, ".%d", &parsed) == 1)
            v = parsed;
    }
    // The user is told both versions before the exception is thrown, since the exception itself
    // carries only a short text.
    if (v > kCurrentFileVersion) {
        platform::messages().show("You need to update from version " + FormatFileVersionName(kCurrentFileVersion) +
                                      "\r\nto version " + FormatFileVersionName(v) + " to read this file",
                                  "Dravmont Error", platform::mb::IconError);
        Damaged("a newer file version");
    }
    // The scan accepts a sign, so ".-3" would arrive here as -3 and pass for a very old file in
    // the comparisons that follow.
    if (v < 0)
        Damaged("a bad file version");
    return v;
}

void CDravDrawing::ReadConfigs(platform::Archive& ar)
{
    // Collected in a local list first, so that an exception during reading leaves the drawing's
    // present configurations untouched. Null entries are dropped.
    std::list<std::unique_ptr<CDravConfig>> configs;
    for (std::uint32_t i = 0, n = ar.readCheckedCount(2); i < n; ++i)
        if (auto c = ar.readOwnedObject<CDravConfig>())
            configs.push_back(std::move(c));
    m_configs.clear();
    // The pointer refers to an element of the list just cleared and must not outlive it.
    m_currentConfig = nullptr;
    for (auto& c : configs) {
        c->m_drawing = this;
        m_configs.push_back(std::move(c));
    }
}

// Hands each page to the drawing through a callback, which runs at once or, if the page has to
// wait, when the adoptions are completed. Null entries are skipped.
void CDravDrawing::ReadPages(platform::Archive& ar)
{
    for (std::uint32_t i = 0, n = ar.readCheckedCount(2); i < n; ++i)
        if (auto* p = ar.readObjectAs<CDravPage>())
            ActiveDrawingScope::AdoptOrDefer(ar, p, [this](std::unique_ptr<platform::Object> owned) {
                // Ownership passes from the general object pointer to a page pointer and on to
                // InsertPage without a gap. The cast is valid because the object was read as a
                // CDravPage.
                InsertPage(std::unique_ptr<CDravPage>(static_cast<CDravPage*>(owned.release())));
            });
}

// Symbols and bus definitions may have come already with items that the
// configurations named (the items hold them then): the drawing takes them
// over from wherever they are. Null when the library lists the symbol already.
std::unique_ptr<CDravSymbol> CDravDrawing::TakeOverSymbol(platform::Archive& ar, CDravSymbol* read)
{
    // Looks in three places in turn: the symbol table, the library, and finally the archive, which
    // still owns a symbol that nobody took.
    for (auto it = m_symbolTable.begin(); it != m_symbolTable.end(); ++it)
        if (it->get() == read) {
            // The pointer is moved out before its slot is erased; erasing first would destroy the
            // symbol. The function returns at once because the erase makes the iterator invalid.
            auto owned = std::move(*it);
            m_symbolTable.erase(it);
            return owned;
        }
    for (auto it = m_librarySymbols.begin(); it != m_librarySymbols.end(); ++it)
        if (it->second.get() == read)
            return nullptr; // listed twice: keep the first entry
    return std::unique_ptr<CDravSymbol>(static_cast<CDravSymbol*>(ar.adopt(read).release()));
}

// The library symbols by path, then the drawing's own symbol table.
void CDravDrawing::ReadSymbols(platform::Archive& ar)
{
    for (std::uint32_t i = 0, n = ar.readCheckedCount(3); i < n; ++i) {
        const std::string path = ar.readString();
        CDravSymbol* read = ar.readObjectAs<CDravSymbol>();
        // The path has been read by then, so skipping a null symbol keeps the archive in step.
        if (!read)
            continue;
        auto symbol = TakeOverSymbol(ar, read);
        // The first symbol under a path gets the library entry. A different symbol under the same
        // path goes to the symbol table instead of being dropped, because items may already point
        // to it.
        if (symbol && !m_librarySymbols.count(path))
            m_librarySymbols[path] = std::move(symbol);
        else if (symbol)
            m_symbolTable.push_back(std::move(symbol));
    }
    // The stored list is built aside, while TakeOverSymbol removes from m_symbolTable what it
    // hands over. What is left there afterwards came with items but was not in the list, and is
    // appended, so the stored order comes first.
    std::vector<std::unique_ptr<CDravSymbol>> table;
    for (std::uint32_t i = 0, n = ar.readCheckedCount(2); i < n; ++i)
        if (CDravSymbol* read = ar.readObjectAs<CDravSymbol>())
            if (auto symbol = TakeOverSymbol(ar, read))
                table.push_back(std::move(symbol));
    for (auto& s : m_symbolTable)
        table.push_back(std::move(s));
    m_symbolTable = std::move(table);
}

// The bus definitions and their use counts. Bus items take their uses as
// they are read; the stored counts only tell which slots exist. The table
// keeps the stored order.
void CDravDrawing::ReadBusTable(platform::Archive& ar)
{
    std::vector<CBusData*> buses;
    for (std::uint32_t i = 0, n = ar.readCheckedCount(2); i < n; ++i)
        buses.push_back(ar.readObjectAs<CBusData>());
    const std::uint32_t useCount = ar.readCheckedCount(4);
    std::vector<std::int32_t> uses(useCount);
    // Read to move past them in the stream. The counts that end up in m_busUses come from heldUses
    // or start at 0.
    for (std::int32_t& u : uses)
        ar >> u;
    // Example: the drawing holds A with 3 uses and B with 1, and the file lists B, C, B. B moves
    // over with 1, C is adopted with 0, the second B is passed over, and A follows at the end with
    // 3. The result is B, C, A with the counts 1, 0, 3.
    std::vector<std::unique_ptr<CBusData>> held = std::move(m_busTable);
    std::vector<std::int32_t> heldUses = std::move(m_busUses);
    m_busTable.clear();
    m_busUses.clear();
    for (CBusData* b : buses) {
        if (!b)
            continue;
        auto it = std::find_if(held.begin(), held.end(), [&](const auto& h) { return h.get() == b; });
        if (it != held.end()) {
            // The count is taken by the same index as the bus, before the bus is moved out. The
            // move leaves a null slot in held, so a second mention of the bus is not found here
            // but in the new table, and nothing is added.
            m_busUses.push_back(heldUses[static_cast<std::size_t>(it - held.begin())]);
            m_busTable.push_back(std::move(*it));
        } else if (std::find_if(m_busTable.begin(), m_busTable.end(), [&](const auto& h) { return h.get() == b; }) ==
                   m_busTable.end()) {
            m_busTable.push_back(std::unique_ptr<CBusData>(static_cast<CBusData*>(ar.adopt(b).release())));
            m_busUses.push_back(0);
        }
    }
    // Buses that items brought along but the list did not name are kept, because those items still
    // refer to them.
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i]) {
            m_busTable.push_back(std::move(held[i]));
            m_busUses.push_back(heldUses[i]);
        }
}

// Reads the whole block of words first and adjusts single ones afterwards, so the adjustments do
// not affect the position in the stream.
void CDravDrawing::ReadDefaultChars(platform::Archive& ar, std::int32_t version)
{
    for (std::uint32_t& w : m_defaultChars->w)
        ar >> w;
    ItemChars& c = *m_defaultChars;
    if (c.w[ItemChars::currentOpColor] == 1)
        c.w[ItemChars::currentOpColor] = 255;
    if (c.w[ItemChars::powerOpColor] == 1)
        c.w[ItemChars::powerOpColor] = 32768;
    // The counterpart of DefaultCharsAsStored: the one old flag sets both new ones, and its slot
    // is cleared so that the open drawing carries the setting in one form only.
    if (version <= 16) {
        const std::uint32_t both = c.w[ItemChars::showOtherOpsOld] ? 1 : 0;
        c.w[ItemChars::showCurrentOps] = both;
        c.w[ItemChars::showPowerOps] = both;
        c.w[ItemChars::showOtherOpsOld] = 0;
    }
}

void CDravDrawing::ReadNodeTable(platform::Archive& ar)
{
    std::int32_t nodes = 0;
    ar >> nodes;
    // Checked before any record is read. The remaining bytes are divided by the smallest record,
    // not the count multiplied, so a huge count cannot overflow: with 1700 bytes left at most 100
    // nodes are accepted, and 101 end the load.
    if (nodes < 0 || nodes >= NodeTable::kMostNodes || ar.remainingBytes() / kNodeRecordBytes < std::uint64_t(nodes))
        Damaged("a bad node count");
    m_nodes.Clear();
    for (std::int32_t n = 0; n < nodes; ++n) {
        NodeRecord r;
        ar >> r.useCount >> r.name >> r.named >> r.longName >> r.contCount;
        m_nodes.Append(std::move(r));
    }
    // An empty table gets the same start that DeleteContents leaves: ten slots, with slot 0 named
    // "0".
    if (m_nodes.Size() == 0) {
        m_nodes.Resize(10);
        m_nodes.SetName(0, "0");
    }
}

// What the rest of the editor relies on: a current configuration among the
// configurations, one flag per layer slot, at least one page, and a layer
// object on every page for every slot in use.
void CDravDrawing::CompleteAfterLoading(const CDravConfig* current)
{
    for (const auto& c : m_configs) {
        // A pointer that matches none of the configurations, or is null, has no effect here; the
        // first configuration is chosen further down.
        if (c.get() == current)
            m_currentConfig = c.get();
        // Missing layer flags are filled with 0, surplus ones are cut off.
        c->m_layers.resize(m_layerNames.size(), 0);
        // Keeps the counter above every number in use: after loading configurations 2 and 5 it is
        // at least 6.
        m_configCounter = std::max(m_configCounter, c->m_number + 1);
    }
    if (m_layerNames.empty())
        m_layerNames.push_back("Layer 1");
    // The layer names are never empty at this point, so the new configuration has a flag at index
    // 0 to switch on.
    if (m_configs.empty()) {
        auto c = CDravConfig::ConstructNamed(this, "Config 1");
        c->m_layers.assign(m_layerNames.size(), 0);
        c->m_layers[0] = 1;
        m_configs.push_back(std::move(c));
    }
    if (!m_currentConfig)
        m_currentConfig = m_configs.front().get();
    if (m_pages.empty())
        InsertPage(std::make_unique<CDravPage>(this, 1));
    for (const auto& p : m_pages) {
        p->m_drawing = this;
        // An empty name marks a layer slot that is not in use, and such a slot gets no layer
        // object.
        for (std::size_t n = 0; n < m_layerNames.size(); ++n)
            if (!m_layerNames[n].empty() && !p->FindLayer(static_cast<std::int32_t>(n))) {
                auto layer = std::make_unique<CDravLayer>();
                layer->ConstructOnPage(p.get(), static_cast<std::int32_t>(n));
                p->AddLayer(std::move(layer));
            }
    }
    // A current layer that is out of range or unused is replaced by the first layer of the current
    // configuration. A negative answer becomes 0, since the number is used as an index.
    if (m_currentLayer < 0 || static_cast<std::size_t>(m_currentLayer) >= m_layerNames.size() ||
        m_layerNames[static_cast<std::size_t>(m_currentLayer)].empty())
        m_currentLayer = std::max(0, m_currentConfig->GetFirstLayer());
    for (const auto& p : m_pages)
        p->SetCurrentLayerByNumber(m_currentLayer);
}

// Gathers the items of all pages in a set, so that each entry of a map costs one lookup. It has to
// run after the adoptions are completed, or items still waiting would lose their connections.
void CDravDrawing::ForgetItemsOffThePages()
{
    // A configuration's connection map names items by reference only; a
    // damaged file can name items that no layer of any page took. Those
    // stay with the archive and go with it, so no record may keep them.
    std::unordered_set<const CDravDrwgItem*> onPages;
    for (const auto& p : m_pages)
        for (const CDravDrwgItem* item : p->AllItems())
            onPages.insert(item);
    for (const auto& c : m_configs)
        c->m_map.KeepOnly([&](const CDravDrwgItem* item) { return onPages.count(item) != 0; });
}

// Compares, for each configuration, the number of items with pins to the size of its connection
// map. The map may be up to a tenth smaller but not larger: with 100 such items a map of 95
// passes, while 89 or 101 fail. Only numbers are compared, not the entries themselves.
bool CDravDrawing::CheckConfigMembership() const
{
    for (const auto& c : m_configs) {
        std::size_t s = 0;
        for (const auto& p : m_pages)
            for (CDravDrwgItem* item : p->ItemsOf(c.get(), false))
                if (item->GetPinCount() > 0)
                    ++s;
        const std::size_t r = c->m_map.Size();
        if (0.9 * static_cast<double>(s) > static_cast<double>(r) || s < r)
            return false;
    }
    return true;
}

void CDravDrawing::ApplyConfigToPages(CDravConfig* config)
{
    if (!config)
        return;
    // The pages add to the map, so it is emptied first; otherwise connections from an earlier
    // build would remain.
    config->m_map.RemoveAll();
    for (const auto& p : m_pages)
        p->BuildConfigConnections(*config);
    config->m_map.ReleaseSpare();
}

void CDravDrawing::ApplyAllConfigsToPages()
{
    // The pin index depends on the geometry only, which the builds leave as
    // it is: one per page serves every configuration.
    std::vector<std::unique_ptr<PinIndex>> indexes;
    // With a single configuration an index would serve one build only, so none is made ahead. The
    // indexes are held in the vector until the loop below has finished.
    if (m_configs.size() > 1)
        for (const auto& p : m_pages)
            indexes.push_back(std::make_unique<PinIndex>(*p));
    for (const auto& c : m_configs)
        ApplyConfigToPages(c.get());
}

// ---- the streams ----

void CDravDrawing::WriteStream(platform::Storage& root, const char* name,
                               const std::function<void(symbols::CVersionedArchive&)>& body)
{
    // The stream gets the room it took at the last save of this drawing at
    // once, and the archive's object map the size it had then, so that
    // neither regrows step by step while a large drawing is written.
    auto known = m_writtenStreams.find(name);
    // At the first save nothing is known about the stream, and the default record is used.
    const WrittenStream last = known == m_writtenStreams.end() ? WrittenStream{} : known->second;
    std::unique_ptr<platform::ByteStream> stream;
    const platform::StgResult r = root.createStream(
        name, platform::STGM_CREATE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_READWRITE, stream, last.bytes);
    if (platform::stg::failed(r) || !stream)
        throw platform::fileErrorFromStg(r, root.lastOsError(), name);
    symbols::CVersionedArchive ar(*stream, platform::Archive::Store, 4096);
    ar.setName(name);
    ar.transfer = 0;
    ar.version = m_app.VersionInEffect();
    ar.reserveObjects(last.objects);
    try {
        body(ar);
        const std::size_t objects = ar.mappedObjectCount();
        // The archive buffers its output, so it is closed before the length is taken. The object
        // count is read while the archive is still open. The new sizes are remembered only if
        // writing and closing succeeded.
        ar.close();
        m_writtenStreams[name] = WrittenStream{stream->length(), objects};
        stream->flush();
    } catch (...) {
        // The archive is given up before the exception travels on, so that it does not go on to
        // finish a stream whose contents are incomplete.
        ar.abort();
        throw;
    }
}

// With a null argument the whole drawing is saved. With an object, "Contents" receives just that
// object, and the "Browser" and "Vantro" streams are not written. The commit ends both kinds of
// save.
void CDravDrawing::SaveToStorage(platform::Object* object)
{
    if (!m_rootStorage)
        throw platform::FileError(platform::FileCause::Generic, 0, "no storage");
    // Has to run before "Contents" is written, because it removes items and symbols and rebuilds
    // the connection maps that go into that stream.
    if (!object)
        PrepareForSave();
    platform::Storage& root = *m_rootStorage;
    WriteStream(root, "Contents", [&](symbols::CVersionedArchive& ar) {
        if (object) {
            // The drawing is mapped first, as in a full save, so that an object that refers to its
            // drawing finds it known.
            ar.mapObject(this);
            object->serialize(ar);
        } else {
            Serialize(ar);
        }
    });
    UpdateSubdrawingReferences();
    if (!object) {
        bool usable = true;
        // Lives to the end of this block and so covers the writing of the browser data.
        PartIndexScope index(*this);
        WriteStream(root, "Browser", [&](symbols::CVersionedArchive& ar) { usable = m_browser.SerializeBrowser(&ar); });
        (void)usable;
        if (m_setupStreamFailed) {
            // The set-up data could not be read: the stream stays as it was.
            std::unique_ptr<platform::ByteStream> stream;
            const platform::StgResult r = root.createStream(
                "Vantro", platform::STGM_CREATE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_READWRITE, stream);
            if (platform::stg::failed(r) || !stream)
                throw platform::fileErrorFromStg(r, root.lastOsError(), "Vantro");
            // The kept bytes are written as they are, without an archive, because they are already
            // in stored form.
            stream->write(m_setupStreamBytes.data(), m_setupStreamBytes.size());
            stream->flush();
        } else {
            // A drawing made without a set-up object (tools) keeps an empty stream.
            WriteStream(root, "Vantro", [&](symbols::CVersionedArchive& ar) {
                if (m_setup.IsAttached())
                    m_setup.SerializeEditControls(&ar);
            });
        }
    }
    // Reached only when every stream was written; an exception before this point leaves the
    // function without a commit.
    const platform::StgResult r = root.commit(platform::STGC_CONSOLIDATE);
    if (platform::stg::failed(r))
        throw platform::fileErrorFromStg(r, root.lastOsError(), m_rootStorage->fileName());
}

namespace {

// Opens a stream for reading, creating it (empty) when it is missing.
std::unique_ptr<platform::ByteStream> OpenOrCreate(platform::Storage& root, const char* name)
{
    std::unique_ptr<platform::ByteStream> stream;
    platform::StgResult r = root.openStream(name, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, stream);
    // Creates the stream only if it does not exist. One that exists but cannot be opened leads to
    // the error below, because creating it anew would replace its contents.
    if (r == platform::stg::STG_E_FILENOTFOUND || (platform::stg::failed(r) && !root.contains(name)))
        r = root.createStream(name, platform::STGM_CREATE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_READWRITE,
                              stream);
    if (platform::stg::failed(r) || !stream)
        throw platform::fileErrorFromStg(r, root.lastOsError(), name);
    return stream;
}

} // namespace

// Loads "Contents" first, since it sets the version by which the other two streams are read and
// builds the parts they refer to. The result is that of the browser data, and false if that stream
// is empty.
bool CDravDrawing::LoadFromStorage()
{
    if (!m_rootStorage)
        throw platform::FileError(platform::FileCause::Generic, 0, "no storage");
    platform::Storage& root = *m_rootStorage;
    m_app.VersionInEffect() = kCurrentFileVersion;
    bool result = false;
    try {
        {
            auto stream = OpenOrCreate(root, "Contents");
            // A stream that was just created has length 0; the drawing then keeps what it has.
            if (stream->length() > 0) {
                symbols::CVersionedArchive ar(*stream, platform::Archive::Load, 4096);
                ar.setName("Contents");
                // No version is known until the header has been read; LoadContents then fills in
                // the real one.
                ar.version = -1;
                Serialize(ar);
            }
        }
        CheckSubdrawingPinCounts();
        RemoveStaleSubdrawingStreams();
        {
            auto stream = OpenOrCreate(root, "Browser");
            if (stream->length() > 0) {
                symbols::CVersionedArchive ar(*stream, platform::Archive::Load, 4096);
                ar.setName("Browser");
                // This is now the version found in "Contents", or the current one if that stream
                // was empty.
                ar.version = m_app.VersionInEffect();
                PartIndexScope index(*this);
                result = m_browser.SerializeBrowser(&ar);
            }
        }
        {
            auto stream = OpenOrCreate(root, "Vantro");
            // Cleared for each load, so that bytes kept from an earlier failure are not written
            // into this drawing.
            m_setupStreamFailed = false;
            m_setupStreamBytes.clear();
            if (stream->length() > 0 && m_setup.IsAttached()) {
                try {
                    symbols::CVersionedArchive ar(*stream, platform::Archive::Load, 4096);
                    ar.setName("Vantro");
                    ar.version = m_app.VersionInEffect();
                    m_setup.SerializeEditControls(&ar);
                } catch (const std::exception&) {
                    // The old driver may have taken in part of the data, so a new one replaces it.
                    // If none can be made, the original exception goes on to the outer handler and
                    // the whole load fails; otherwise the drawing opens without its set-up data.
                    CEditControlsDriver fresh;
                    if (!fresh.CreateDispatch(CEditControlsDriver::kProgId)) {
                        platform::messages().show("Unable to locate 'lib/libVantro.so'.", "Dravmont Error",
                                                  platform::mb::IconError);
                        throw;
                    }
                    m_setup.ReleaseDispatch();
                    m_setup = std::move(fresh);
                    if (m_dispatch)
                        m_setup.SetDispatch(SharedDispatch());
                    // Keep the bytes, so that a save writes the stream back
                    // as it was rather than empty set-up data.
                    stream->seek(0);
                    m_setupStreamBytes.resize(static_cast<std::size_t>(stream->length()));
                    // The second resize cuts the buffer to the number of bytes actually read.
                    m_setupStreamBytes.resize(stream->read(m_setupStreamBytes.data(), m_setupStreamBytes.size()));
                    m_setupStreamFailed = true;
                    platform::messages().show("Vantro failed to load", "", platform::mb::Ok);
                }
            }
        }
    } catch (...) {
        m_app.VersionInEffect() = kCurrentFileVersion;
        DeleteContents();
        throw;
    }
    // From here on the version of the file no longer counts: a later save uses the current format
    // unless the version is changed again.
    m_app.VersionInEffect() = kCurrentFileVersion;
    DeleteNullWires();
    DeleteDspPointerLabels();
    // Needs the part keys, so it can run only after "Browser" has been read.
    RestorePartLabelLetters();
    ResolveNodeNames();
    return result;
}

// ---- before saving and after loading ----

void CDravDrawing::PrepareForSave()
{
    DeleteDspPointerLabels();
    DeleteNullWires();
    ResolveNodeNames();
    // The browser's net for the current configuration is started anew and then filled by the items
    // themselves. Items with a negative part id belong to no part and are left out.
    if (m_currentConfig) {
        m_browser.InitNet(m_currentConfig->m_number);
        m_browser.SetConfigName(m_currentConfig->m_number, m_currentConfig->m_name);
        for (const auto& p : m_pages)
            for (CDravDrwgItem* item : p->IncludedItems())
                if (item->m_partId >= 0)
                    item->AddToNetlist(m_currentConfig->m_number);
    }
    // Clearing out is limited to a normal save that keeps its path; other saves leave undo chains
    // and unused symbols in memory. The undo chains go first, so that nothing kept for undo refers
    // to a symbol freed below.
    if (m_normalSave && m_rememberPath) {
        m_browser.InitUnused();
        for (const auto& p : m_pages)
            p->DeleteUndoChains();
        // Symbols that no item uses any more go (counted from the items, so
        // that a symbol in use is never freed); one walk over the items
        // marks the parts in use and collects the symbols.
        std::unordered_set<const CDravSymbol*> used;
        for (const auto& p : m_pages)
            for (CDravDrwgItem* item : p->AllItems()) {
                if (item->m_partId >= 0)
                    m_browser.SetUsed(item->m_partId);
                if (item->m_symbol)
                    used.insert(item->m_symbol);
            }
        // Must wait until the walk has marked every part in use, as unmarked ones are removed.
        m_browser.DeleteUnused();
        // erase returns the next position, so the iterator is advanced by hand only when the entry
        // stays.
        for (auto it = m_librarySymbols.begin(); it != m_librarySymbols.end();)
            it = used.count(it->second.get()) ? std::next(it) : m_librarySymbols.erase(it);
        std::erase_if(m_symbolTable, [&](const auto& s) { return !used.count(s.get()); });
    }
    // Comes last, so that the maps written with the configurations name no item deleted above.
    ApplyAllConfigsToPages();
}

void CDravDrawing::DeleteNullWires()
{
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems(&CDravWire::kClass)) {
            auto* w = static_cast<CDravWire*>(item);
            // A wire counts as null when its extent lies within 15 units of zero: (10, 5) is
            // deleted, (40, 0) stays.
            if (!IsNearPoint(w->m_dx, w->m_dy, 0, 0, 15))
                continue;
            // Read before DeleteItem, so that the removal from the layer does not depend on what
            // that call leaves in the wire.
            CDravLayer* layer = w->m_layer;
            p->DeleteItem(layer, w, false);
            if (layer)
                layer->RemoveItem(w);
        }
}

void CDravDrawing::DeleteDspPointerLabels()
{
    // A view that streams holds its labels: it lets go of them first, and
    // streams again after a save.
    for (CDravView* view : m_views)
        if (view->StopDspStreaming())
            m_restartStreaming = 1;
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems(&CDravDspPointerLabel::kClass)) {
            CDravLayer* layer = item->m_layer;
            p->DeleteItem(layer, item, false);
            if (layer)
                layer->RemoveItem(item);
        }
}

void CDravDrawing::RestorePartLabelLetters()
{
    for (const auto& p : m_pages)
        for (CDravDrwgItem* item : p->IncludedItems(&CDravPart::kClass)) {
            if (item->m_partId < 0)
                continue;
            const int key = m_browser.GetPartKey(item->m_partId) & 0xFF;
            // Parts with the key 'Y' or with no key keep their label as it is.
            if (key == 'Y' || key == 0)
                continue;
            CDravRelativeLabel* label = item->GetPartLabel();
            if (!label)
                continue;
            const std::string text = label->GetShownText();
            if (text.empty())
                continue;
            std::size_t end = text.find_first_of(" \r\n");
            // Takes the text up to the first blank or line break. If the text begins with one, the
            // whole text is used, which avoids an empty word.
            const std::string word = (end == std::string::npos || end == 0) ? text : text.substr(0, end);
            const std::string refDes = GetPartString(item->m_partId);
            if (refDes.empty() || refDes[0] != static_cast<char>(key))
                continue;
            // The word must first occur right behind the letter. With key 'R' and the part string
            // "R12", the label "12" is found at index 1 and becomes "R12"; a label that already
            // reads "R12" is found at 0 and stays.
            if (refDes.find(word) == 1)
                label->SetText(std::string(1, static_cast<char>(key)) + word, 0);
        }
}

// Takes the drawing apart from the users to the used: views let go of labels, pointers to items
// are dropped, then the pages go, and only afterwards the configurations, symbols and buses that
// items may refer to. It ends with a node table ready for use, not an empty one.
void CDravDrawing::DeleteContents()
{
    for (CDravView* view : m_views)
        view->StopDspStreaming();
    ForgetItemPointersOnPages();
    m_pages.clear();
    m_configs.clear();
    m_currentConfig = nullptr;
    m_librarySymbols.clear();
    m_symbolTable.clear();
    m_discarded.clear();
    m_symbolUses.clear();
    m_busTable.clear();
    m_busUses.clear();
    m_layerNames.clear();
    m_nodes.Clear();
    m_nodes.Resize(10);
    m_nodes.SetName(0, "0");
    m_partStrings.clear();
    m_currentLayer = 0;
    m_loadedFromFile = 0;
}

} // namespace schematic
