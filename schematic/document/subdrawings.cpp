// Subdrawings: making and modifying a configuration's subdrawing, placing
// an instance of one, the pin-count check when a drawing is read, the
// instance counts kept in the defining drawing (".SUBREF"), moving between
// a drawing and its subdrawings, and closing a drawing with its open
// subdrawings.
#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/auto_delete.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "symbols/box_symbol.h"
#include "symbols/versioned_archive.h"

#include <map>

namespace schematic {

namespace {

// Both suffixes follow a configuration's subdrawing name: "AMP" has its symbol in the stream
// "AMP.SUBDWG" and the counts of its users in "AMP.SUBREF".
constexpr const char* kSubdrawing = ".SUBDWG";
constexpr const char* kSubref = ".SUBREF";

// A drawing file opened for a short look (or a change), closed again when
// the handle goes; a drawing open in shell has its storage borrowed instead.
struct DrawingStorage {
    explicit DrawingStorage(EditorShell& openIn) : shell(openIn) {}

    // Used to look for the drawing among the open ones; the shell must outlive this handle.
    EditorShell& shell;
    // Set only when the file was opened here; its destruction closes the file. It stays null for a
    // borrowed storage.
    std::unique_ptr<platform::CompoundFile> own;
    // Points into own or at the root storage of an open drawing, and is null until Open succeeds.
    // A borrowed one is valid only while that drawing keeps its storage.
    platform::Storage* storage = nullptr;

    // The write flag matters only for a file opened here; a borrowed storage is used in whatever
    // mode its drawing opened it. An open drawing without a root storage falls through to opening
    // the file.
    bool Open(const std::string& path, bool write)
    {
        if (CDravDrawing* open = shell.FindDrawing(path); open && open->RootStorage()) {
            storage = open->RootStorage();
            return true;
        }
        // Transacted mode keeps changes out of the file until commit is called, so a handle that
        // goes without a commit leaves the file as it was. Deny-none lets others have the drawing
        // open meanwhile. Without READWRITE the mode is read-only, as STGM_READ is zero.
        const std::uint32_t mode =
            write ? platform::STGM_TRANSACTED | platform::STGM_SHARE_DENY_NONE | platform::STGM_READWRITE
                  : platform::STGM_TRANSACTED | platform::STGM_SHARE_DENY_NONE;
        // A success code without an object counts as a failure too, so storage is never set to
        // null by a true answer.
        if (platform::stg::failed(platform::CompoundFile::open(platform::nativePathFor(path), mode, own)) || !own)
            return false;
        storage = own.get();
        return true;
    }
};

// Looks through the element list instead of opening the stream, and checks the type, so a
// substorage of the same name does not count.
bool HasStream(platform::Storage& storage, const std::string& name)
{
    std::vector<platform::ElementInfo> elements;
    storage.elements(elements);
    for (const auto& e : elements)
        if (e.type == platform::ElementType::Stream && platform::sameElementName(e.name, name))
            return true;
    return false;
}

// A missing or empty stream gives an empty map, which is the normal state before the first user is
// recorded. Damaged contents can throw, and the callers catch that. If a key occurs twice, the
// later count wins.
std::map<std::string, std::int32_t> ReadRefMap(platform::Storage& storage, const std::string& stream)
{
    std::map<std::string, std::int32_t> map;
    std::unique_ptr<platform::ByteStream> s;
    if (platform::stg::failed(storage.openStream(stream, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, s)) ||
        !s || s->length() == 0)
        return map;
    platform::Archive ar(*s, platform::Archive::Load);
    for (std::uint32_t i = 0, n = ar.readCheckedCount(5); i < n; ++i) {
        std::string key = ar.readString();
        std::int32_t count = 0;
        ar >> count;
        map[key] = count;
    }
    return map;
}

// Replaces the whole stream; STGM_CREATE discards an earlier one. The layout, a count followed by
// pairs of string and 32-bit number, must stay in step with ReadRefMap. The storage is not
// committed here: that is left to the caller.
void WriteRefMap(platform::Storage& storage, const std::string& stream, const std::map<std::string, std::int32_t>& map)
{
    std::unique_ptr<platform::ByteStream> s;
    const platform::StgResult r = storage.createStream(
        stream, platform::STGM_CREATE | platform::STGM_SHARE_EXCLUSIVE | platform::STGM_READWRITE, s);
    if (platform::stg::failed(r) || !s)
        throw platform::fileErrorFromStg(r, storage.lastOsError(), stream);
    platform::Archive ar(*s, platform::Archive::Store);
    ar.writeCount(map.size());
    for (const auto& [key, count] : map)
        ar << key << count;
    // The archive is closed first so that its buffered bytes reach the stream before the stream is
    // flushed.
    ar.close();
    s->flush();
}

// Puts the newline before every name but the first, so the result has none at the end. An empty
// list and a list of one empty name both give an empty string.
std::string JoinLines(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? "\n" : "") + names[i];
    return out;
}

// The file name is taken as the item stores it, so two spellings of one path make two keys.
// Readers split at the first tab: "amp.drw", tab, "AMP" gives the file before it and the
// subdrawing after it.
std::string RefKey(const CDravSubdrawing& s)
{
    return s.m_fileName + "\t" + s.m_configName;
}

} // namespace

// Returns null when the stream cannot be opened and throws when its contents cannot be read, so
// callers handle both. The caller owns the symbol; it is not entered in the symbol library here.
std::unique_ptr<CDravSymbol> CDravDrawing::ReadSubdrawingStream(platform::Storage& storage, const std::string& stream,
                                                                std::int32_t* configNumber)
{
    std::unique_ptr<platform::ByteStream> s;
    if (platform::stg::failed(storage.openStream(stream, platform::STGM_READ | platform::STGM_SHARE_EXCLUSIVE, s)) ||
        !s)
        return nullptr;
    symbols::CVersionedArchive ar(*s, platform::Archive::Load);
    ar.transfer = 0;
    ar.version = -1;
    // Must come before the symbol is read, so that the drawing is already known to the archive
    // when objects are resolved.
    ar.mapObject(this);
    std::int32_t reserved = 0;
    std::int32_t number = 0;
    // Two numbers precede the symbol. The first is not used but has to be read to reach the
    // configuration number and the object after it.
    ar >> reserved >> number;
    if (configNumber)
        *configNumber = number;
    return ar.readOwnedObject<CDravSymbol>();
}

// Missing stream, unreadable symbol and symbol without pins all give 0. A damaged subdrawing
// therefore shows up in CheckSubdrawingPinCounts as one with 0 pins, not as one that cannot be
// found.
std::int32_t CDravDrawing::ReadSubdrawingPinCount(platform::Storage& storage, const std::string& stream)
{
    try {
        auto symbol = ReadSubdrawingStream(storage, stream, nullptr);
        return symbol ? static_cast<std::int32_t>(symbol->m_pins.size()) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Takes the full stream name, such as "AMP.SUBDWG", and compares it exactly, case included.
// Without a match the current configuration stays as it is.
void CDravDrawing::SetCurrentConfigBySubdrawingStream(const std::string& name)
{
    for (const auto& c : m_configs)
        if (!c->m_subdrawingName.empty() && c->m_subdrawingName + kSubdrawing == name) {
            SetCurrentConfig(c.get());
            return;
        }
}

// Works in two passes: the first collects one entry for each subdrawing in use, the second opens
// the defining drawing of each entry. Ten instances of one subdrawing thus cause one look and at
// most one message.
void CDravDrawing::CheckSubdrawingPinCounts()
{
    m_subdrawingRefs.clear();
    for (const auto& p : m_pages)
        for (CDravDrwgItem* i : p->IncludedItems(&CDravSubdrawing::kClass)) {
            auto* s = static_cast<CDravSubdrawing*>(i);
            // A later instance overwrites an earlier one: if one has 4 pins and the next 6, only 6
            // is compared with the definition.
            m_subdrawingRefs[RefKey(*s)] = s->GetPinCount();
        }
    // While the file is read its name is the override path.
    m_app.Paths().SetBase(GetDrawingPathName());
    for (auto& [key, pins] : m_subdrawingRefs) {
        const std::size_t tab = key.find('\t');
        const std::string stored = key.substr(0, tab);
        const std::string name = key.substr(tab + 1);
        const std::string absolute = m_app.Paths().MakeAbsolute(stored);
        DrawingStorage file{m_app.Shell()};
        if (file.Open(absolute, false) && HasStream(*file.storage, name + kSubdrawing)) {
            const std::int32_t count = ReadSubdrawingPinCount(*file.storage, name + kSubdrawing);
            if (count != pins) {
                platform::messages().beep(platform::mb::IconWarning);
                platform::messages().show("Subdrawing '" + name + "' in '" + platform::toNativePath(absolute) +
                                              "' has " + std::to_string(count) +
                                              " pins.\nIts instances in this drawing have " + std::to_string(pins) +
                                              ".",
                                          "Dravmont Error", platform::mb::IconWarning);
            }
        } else {
            platform::messages().beep(platform::mb::IconWarning);
            platform::messages().show("The drawing '" + stored + "', and/or\nits subdrawing '" + name +
                                          "' cannot be found.",
                                      "Dravmont Error", platform::mb::IconWarning);
        }
        // From here on the value is an instance count, no longer a pin count. The key stays,
        // because UpdateSubdrawingReferences walks these keys to find the defining drawings.
        pins = 0;
    }
}

// Counts the instances now in this drawing, then brings the entry under this drawing's path in
// each defining drawing up to date. With 2 stored and 3 placed it writes 3; with none left it
// erases the entry; with equal numbers it writes nothing.
void CDravDrawing::UpdateSubdrawingReferences()
{
    // The counts serve the references known to this drawing only: without
    // any (nearly always) the walk over every item is not needed.
    std::map<std::string, std::int32_t> counts;
    if (!m_subdrawingRefs.empty())
        for (const auto& p : m_pages)
            for (CDravDrwgItem* i : p->IncludedItems(&CDravSubdrawing::kClass))
                ++counts[RefKey(*static_cast<CDravSubdrawing*>(i))];
    m_app.Paths().SetBase(m_pathName);
    for (auto& [key, count] : m_subdrawingRefs) {
        auto it = counts.find(key);
        // A known subdrawing whose last instance was deleted is absent from counts and gets 0,
        // which is what later removes this drawing from the defining drawing's list.
        count = it == counts.end() ? 0 : it->second;
        const std::size_t tab = key.find('\t');
        const std::string absolute = m_app.Paths().MakeAbsolute(key.substr(0, tab));
        const std::string stream = key.substr(tab + 1) + kSubref;
        try {
            // A look first: the defining drawing is opened for writing only
            // when its count for this drawing changes.
            std::map<std::string, std::int32_t> users;
            {
                // The inner block closes this handle before the same file is opened again for
                // writing; only the map outlives it.
                DrawingStorage look{m_app.Shell()};
                if (!look.Open(absolute, false))
                    continue;
                users = ReadRefMap(*look.storage, stream);
            }
            auto stored = users.find(m_pathName);
            // No entry is the same as 0, so a drawing that was not recorded and has no instances
            // causes no write.
            const std::int32_t had = stored == users.end() ? 0 : stored->second;
            if (had == count)
                continue;
            if (count < 1)
                users.erase(m_pathName);
            else
                users[m_pathName] = count;
            DrawingStorage change{m_app.Shell()};
            if (!change.Open(absolute, true))
                continue;
            WriteRefMap(*change.storage, stream, users);
            // Without the commit the transacted change would be dropped when the handle closes.
            // For a borrowed storage this commits the open drawing's own root storage.
            change.storage->commit();
        } catch (const std::exception&) {
            // Defining drawings that cannot be read or written are skipped.
        }
    }
}

// Brings configurations and streams into line in both directions: a configuration whose symbol
// stream is gone forgets its subdrawing, then streams that belong to no remaining subdrawing are
// destroyed. It does not commit the storage itself.
void CDravDrawing::RemoveStaleSubdrawingStreams()
{
    if (!m_rootStorage)
        return;
    std::vector<std::string> kept;
    for (const auto& c : m_configs) {
        if (c->m_subdrawingName.empty())
            continue;
        if (HasStream(*m_rootStorage, c->m_subdrawingName + kSubdrawing)) {
            kept.push_back(c->m_subdrawingName);
        } else {
            c->m_subdrawingName.clear();
            c->m_subdrawing.reset();
        }
    }
    // The names are collected before anything is destroyed, so the deletions do not disturb the
    // listing.
    std::vector<platform::ElementInfo> elements;
    m_rootStorage->elements(elements);
    for (const auto& e : elements) {
        if (e.name.size() > 32)
            continue;
        // Searches from the end, so a subdrawing name may contain dots itself: "AMP.2.SUBDWG"
        // belongs to "AMP.2".
        const std::size_t dot = e.name.rfind('.');
        if (dot == std::string::npos)
            continue;
        const std::string ext = e.name.substr(dot);
        if (ext != kSubdrawing && ext != kSubref)
            continue;
        // With only "AMP" kept, "AMP.SUBREF" stays while "OSC.SUBDWG" and "OSC.SUBREF" both go.
        if (std::find(kept.begin(), kept.end(), e.name.substr(0, dot)) == kept.end())
            m_rootStorage->destroyElement(e.name);
    }
}

// Maps the path of each using drawing to its number of instances. A read failure gives an empty
// map too, so an empty result does not prove that the subdrawing is unused.
std::map<std::string, std::int32_t> CDravDrawing::ReadSubdrawingUsers(const CDravConfig& config)
{
    if (!m_rootStorage || config.m_subdrawingName.empty())
        return {};
    try {
        return ReadRefMap(*m_rootStorage, config.m_subdrawingName + kSubref);
    } catch (const std::exception&) {
        return {};
    }
}

// Writes the map as the complete new list without merging, so start from ReadSubdrawingUsers to
// keep other drawings' entries. False covers a missing storage or subdrawing as well as a failed
// write or commit.
bool CDravDrawing::WriteSubdrawingUsers(const CDravConfig& config, const std::map<std::string, std::int32_t>& users)
{
    if (!m_rootStorage || config.m_subdrawingName.empty())
        return false;
    try {
        WriteRefMap(*m_rootStorage, config.m_subdrawingName + kSubref, users);
        return platform::stg::succeeded(m_rootStorage->commit());
    } catch (const std::exception&) {
        return false;
    }
}

// Counts drawings, not instances: one user with 3 instances and another with 1 give 2. Entries of
// zero or less are left out.
std::int32_t CDravDrawing::CountSubdrawingUsers(const CDravConfig& config)
{
    std::int32_t n = 0;
    for (const auto& [path, count] : ReadSubdrawingUsers(config))
        n += count > 0 ? 1 : 0;
    return n;
}

// Returns an item that the caller owns and still has to place, or null when there is nothing to
// place. The item refers to a symbol held in m_librarySymbols, which all instances of the same
// subdrawing share.
std::unique_ptr<CDravSubdrawing> CDravDrawing::CreateSubdrawingItem(CDravLayer* layer, const std::string& path,
                                                                    const std::string& name)
{
    if (platform::equalNamesNoCase(path, m_pathName)) {
        platform::messages().show("You can't place a subdrawing into the drawing that defines it!", "Dravmont Error",
                                  platform::mb::IconWarning);
        return nullptr;
    }
    DrawingStorage file{m_app.Shell()};
    if (!file.Open(path, false)) {
        platform::messages().show("Unable to open file " + path, "Dravmont Error", platform::mb::IconError);
        return nullptr;
    }
    try {
        std::int32_t configNumber = 0;
        // The stream is read even if the library already has the symbol, because the configuration
        // number comes from it. In that case the symbol just read is discarded.
        auto read = ReadSubdrawingStream(*file.storage, name + kSubdrawing, &configNumber);
        if (!read)
            return nullptr;
        // The leading asterisk and the full path keep subdrawings of the same name in different
        // drawings apart, as in "*C:\work\amp.drw\AMP".
        const std::string key = "*" + path + "\\" + name;
        CDravSymbol* symbol = nullptr;
        if (auto it = m_librarySymbols.find(key); it != m_librarySymbols.end())
            symbol = it->second.get();
        else
            symbol = AddLibrarySymbol(key, std::move(read));
        // The base has to be this drawing's path before MakeRelative, since the item stores the
        // defining drawing's path relative to it.
        m_app.Paths().SetBase(m_pathName);
        const std::string relative = m_app.Paths().MakeRelative(path);
        const std::int32_t partId = m_browser.GetNewPartIdX(name, relative, name + kSubdrawing);
        if (partId < 0)
            return nullptr;
        auto item = std::make_unique<CDravSubdrawing>(layer, symbol, partId, relative, name, configNumber);
        // Counted last, so that a refused part id or a failed construction leaves no use recorded
        // for an item that does not exist.
        AddSymbolUse(symbol, 1);
        return item;
    } catch (const std::exception&) {
        platform::messages().show("Not able to add subdrawing.", "Dravmont Error", platform::mb::Ok);
        return nullptr;
    }
}

// Has the drawing saved, asks for name, ports and symbol source, and leaves the answers in m_work
// for the method that carries on. False means that the user backed out or a step failed.
bool CDravDrawing::OnMakeSubdrawing()
{
    // This clears the chosen instance name too, so the next OnUpdateInstanceNames starts again
    // from the first name.
    m_work = {};
    if (m_pathName.empty() && !m_modified) {
        platform::messages().show("An empty drawing cannot be made into a subdrawing.", "Dravmont Error",
                                  platform::mb::IconWarning);
        return false;
    }
    // Decides only the wording of the save question; whether a subdrawing is replaced or newly
    // made is decided again in FinishSubdrawing.
    const bool modifying = m_currentConfig && !m_currentConfig->m_subdrawingName.empty();
    if (m_modified) {
        if (platform::messages().show(
                std::string("The drawing must be saved before ") +
                    (modifying ? "its subdrawing can be modified." : "it can be made into a subdrawing."),
                "Dravmont", platform::mb::IconWarning | platform::mb::OkCancel) != platform::id::Ok)
            return false;
        if (!OnFileSave())
            return false;
    }
    const EditorShell::MakeSubdrawingAnswer answer = m_app.Shell().RunMakeSubdrawingDialog(*this);
    // Deletion skips FinishSubdrawing: the streams are removed at once, and the modified flag
    // leaves the rest to the next save.
    if (answer.result == EditorShell::MakeSubdrawingAnswer::Delete) {
        if (m_currentConfig && m_rootStorage)
            m_currentConfig->DeleteSubdrawingStreams(*m_rootStorage);
        SetModifiedFlag(true);
        return true;
    }
    if (answer.result != EditorShell::MakeSubdrawingAnswer::Ok)
        return false;
    m_work.name = answer.name;
    m_work.visible = answer.visible;
    m_work.hidden = answer.hidden;
    m_work.portCount = static_cast<std::int32_t>(answer.visible.size());
    // The first three choices lead to FinishSubdrawing through this class. The wizard and the
    // symbol editor are opened by the shell, and m_work is left filled when this method returns,
    // since FinishSubdrawing is what clears the name and ports.
    switch (answer.symbol) {
    case EditorShell::MakeSubdrawingAnswer::Default: return MakeDefaultSubdrawingSymbol(m_work.visible);
    case EditorShell::MakeSubdrawingAnswer::Library: return ChooseSubdrawingSymbol(m_work.portCount);
    case EditorShell::MakeSubdrawingAnswer::NoChange: return FinishSubdrawing(nullptr);
    case EditorShell::MakeSubdrawingAnswer::Wizard: return m_app.Shell().OpenSubdrawingWizard(*this, m_work.visible);
    case EditorShell::MakeSubdrawingAnswer::EditCurrent: return EditCurrentSubdrawingSymbol();
    }
    return false;
}

// Prefers the symbol already in memory and loads the stream only if there is none. The message is
// for the case where neither exists.
bool CDravDrawing::EditCurrentSubdrawingSymbol()
{
    if (!m_currentConfig)
        return false;
    CDravSymbol* current = m_currentConfig->GetSubdrawingSymbol();
    const std::string stream = m_currentConfig->m_subdrawingName + kSubdrawing;
    if (!current && m_rootStorage && HasStream(*m_rootStorage, stream)) {
        // A stream that cannot be read has been reported by the reader.
        current = m_currentConfig->LoadSubdrawing(*m_rootStorage);
        if (!current)
            return false;
    }
    if (!current) {
        platform::messages().show("Not able to read symbol.", "Dravmont Error", platform::mb::Ok);
        return false;
    }
    return m_app.Shell().OpenSubdrawingSymbol(*this, *current, m_work.portCount);
}

// When no box can be made, this returns false without FinishSubdrawing, so an existing subdrawing
// is left untouched.
bool CDravDrawing::MakeDefaultSubdrawingSymbol(const std::vector<std::string>& names)
{
    // A box with the ports on its left and right sides, each pin named.
    std::unique_ptr<CDravSymbol> symbol = symbols::MakeAutomaticBoxSymbol(names);
    if (!symbol)
        return false;
    return FinishSubdrawing(std::move(symbol));
}

// Repeats until FinishSubdrawing is reached, either with a symbol of the right pin count or with
// null when the user gives up. Declining to quit, or a symbol that does not load, leads back to
// the library dialog.
bool CDravDrawing::ChooseSubdrawingSymbol(std::int32_t pins)
{
    for (;;) {
        std::string library, name;
        if (!m_app.Shell().ChooseSymbolFromLibrary(library, name)) {
            if (platform::messages().show("Are you sure you want to quit without defining a symbol?", "Subdrawing",
                                          platform::mb::IconQuestion | platform::mb::YesNo) == platform::id::Yes)
                return FinishSubdrawing(nullptr);
            continue;
        }
        auto symbol = std::make_unique<CDravSymbol>();
        if (!symbol->LoadFromLibrary(library, name, false))
            continue;
        const auto count = static_cast<std::int32_t>(symbol->m_pins.size());
        // With 4 ports and a symbol of 6 pins, OK goes back to the choice and Cancel finishes
        // without a symbol.
        if (count != pins) {
            if (platform::messages().show("This subdrawing has " + std::to_string(pins) +
                                              " pins.\nThe symbol you selected has " + std::to_string(count) +
                                              " pins.\nThe numbers of pins in the symbol and subdrawing must be equal.",
                                          "Dravmont Error",
                                          platform::mb::IconWarning | platform::mb::OkCancel) == platform::id::Ok)
                continue;
            return FinishSubdrawing(nullptr);
        }
        return FinishSubdrawing(std::move(symbol));
    }
}

// Takes the symbol over. Null keeps the old symbol of an existing subdrawing and at most renames
// it, but cancels a subdrawing that does not exist yet. Returns false if there is no current
// configuration or the operation was cancelled.
bool CDravDrawing::FinishSubdrawing(std::unique_ptr<CDravSymbol> symbol)
{
    CDravConfig* c = m_currentConfig;
    if (!c)
        return false;
    bool cancelled = false;
    platform::Storage* storage = m_rootStorage.get();
    if (!c->m_subdrawingName.empty()) {
        if (symbol) {
            // Done before SetSubdrawing, while the configuration still carries the name its old
            // streams are stored under.
            if (storage)
                c->DeleteSubdrawingStreams(*storage);
            c->SetSubdrawing(m_work.name, std::move(symbol));
            if (storage)
                c->SaveSubdrawing(*storage);
            // The visible ports must still number what the dialog gave, because the old symbol
            // keeps its pins; otherwise the change is cancelled.
            SetModifiedFlag(true);
        } else if (static_cast<std::int32_t>(m_work.visible.size()) == m_work.portCount) {
            if (m_work.name != c->m_subdrawingName && storage)
                c->RenameSubdrawing(*storage, m_work.name);
            SetModifiedFlag(true);
        } else {
            platform::messages().show("Subdrawing modification has been canceled.", "", platform::mb::Ok);
            cancelled = true;
        }
    } else if (symbol) {
        c->SetSubdrawing(m_work.name, std::move(symbol));
        if (storage)
            c->SaveSubdrawing(*storage);
    } else {
        platform::messages().show("The subdrawing has been canceled.", "", platform::mb::Ok);
        cancelled = true;
    }
    // Commits the streams before the full save below, so a revert after a failed save goes back to
    // this point and keeps them.
    if (storage)
        storage->commit();
    if (!cancelled) {
        // The browser is told only after the symbol is settled, and before the save, so a
        // cancelled run leaves its port lists alone.
        m_browser.sendSubAssyNodes(JoinLines(m_work.visible), c->m_number);
        m_browser.sendHiddenSubAssyNodes(JoinLines(m_work.hidden), c->m_number);
        m_browser.SetSubAssyName(m_work.name, c->m_number);
        if (storage) {
            try {
                SaveToStorage(nullptr);
                SetModifiedFlag(false);
            } catch (const std::exception&) {
                // Discards what the failed save wrote since the commit above. The modified flag is
                // not cleared in this case.
                storage->revert();
            }
        }
    }
    // Reached on cancelled runs as well as completed ones, so later work starts from the current
    // file version.
    m_app.VersionInEffect() = kCurrentFileVersion;
    m_work.name.clear();
    m_work.visible.clear();
    m_work.hidden.clear();
    return !cancelled;
}

// Works only on a selected subdrawing with a file name. The link records this drawing and the part
// id, not the item pointer, and OnReturnToParent uses both to find the way back.
bool CDravDrawing::OnPushIntoSubdrawing(CDravDrwgItem* item)
{
    auto* sub = platform::objectCast<CDravSubdrawing>(item);
    if (!sub || !sub->m_selected || sub->m_fileName.empty())
        return false;
    m_app.Paths().SetBase(m_pathName);
    // Opened by its native path, as every open is: a question about the file
    // names it so.
    CDravDrawing* child = m_app.Shell().OpenDrawingWithRecovery(
        platform::nativePathFor(m_app.Paths().MakeAbsolute(sub->m_fileName)), false);
    if (!child)
        return false;
    m_app.Shell().SetParentLink(child, {this, sub->m_partId});
    return true;
}

// The parent is activated even when no view shows the part, for example because the part was
// deleted meanwhile; false then tells the caller that the part was not found.
bool CDravDrawing::OnReturnToParent()
{
    const EditorShell::ParentLink link = m_app.Shell().GetParentLink(this);
    if (!link.parent)
        return false;
    CDravView* view = link.parent->FindViewOfPart(link.partId, true);
    m_app.Shell().ActivateDrawing(*link.parent);
    return view != nullptr;
}

// Splits the browser's answer at newlines: two names give two items, and a newline at the very end
// adds no empty one. If no instance is chosen yet, the first name becomes the current one.
std::vector<std::string> CDravDrawing::OnUpdateInstanceNames()
{
    std::vector<std::string> items;
    const std::string names = m_browser.GetInstanceNames();
    std::size_t start = 0;
    for (std::size_t at = names.find('\n'); start < names.size(); at = names.find('\n', start)) {
        const std::string name = names.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (m_work.instanceName.empty())
            m_work.instanceName = name;
        items.push_back(name);
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    if (items.empty())
        items.push_back("<none>");
    return items;
}

// The placeholder and the name already chosen are ignored, so picking them causes no browser call.
void CDravDrawing::OnInstanceName(const std::string& name)
{
    if (name == "<none>" || name == m_work.instanceName)
        return;
    m_work.instanceName = name;
    if (!m_browser.SetInstanceName(name) && !m_views.empty())
        m_app.Shell().RefreshOperatingPointLabels(*this);
}

// Goes depth first: each open subdrawing closes its own subdrawings and then itself before this
// drawing's window goes. True means that this drawing's window was closed.
bool CDravDrawing::CloseOpenSubdrawings()
{
    if (!m_pages.empty() && m_currentConfig) {
        m_app.Paths().SetBase(m_pathName);
        for (CDravDrwgItem* i : m_pages.front()->IncludedItems(&CDravSubdrawing::kClass)) {
            auto* sub = static_cast<CDravSubdrawing*>(i);
            CDravDrawing* open = m_app.Shell().FindDrawing(m_app.Paths().MakeAbsolute(sub->m_fileName));
            // Skipping this drawing keeps the recursion from calling itself on the same document.
            if (!open || open == this)
                continue;
            EditorShell& s = m_app.Shell();
            // The question and its answer live in the shell, so the nested calls share them and
            // the user is asked once, not for each subdrawing. While the main window closes or a
            // drawing reloads there is no question, and the answer already stored applies.
            if (!s.closeQuestionAsked && !s.MainWindowClosing() && !s.ReloadingDrawing()) {
                s.closeQuestionAnswer =
                    platform::messages().show("Do you want to close its open subdrawings too?", "Closing " + m_title,
                                              platform::mb::IconQuestion | platform::mb::YesNo) == platform::id::Yes;
                s.closeQuestionAsked = true;
            }
            if (s.closeQuestionAnswer && !open->IsClosing())
                open->CloseOpenSubdrawings();
        }
    }
    // The order matters: a drawing without views, or one already closing, returns before
    // SaveModified can ask anything. A refused save keeps the window open.
    if (m_views.empty() || m_closing || !SaveModified())
        return false;
    m_app.Shell().CloseDrawingWindow(*this);
    return true;
}

bool CDravDrawing::OnCloseDocument()
{
    // Once the flag is set, a repeated close request is answered at once, without running the auto
    // delete or the subdrawing question again.
    if (m_closing)
        return true;
    if (!m_app.Paths().Base().empty())
        RunAutoDeleteOnClose(m_app, GetDrawingPathName());
    if (CloseOpenSubdrawings()) {
        m_closing = 1;
        // The view state is stored only for a drawing that is neither modified nor empty. If
        // storing fails, the flag is taken back so that a later close runs in full again.
        if (!m_modified && !IsDrawingEmpty() && !m_app.Shell().SaveDrawingViewState(*this)) {
            m_closing = 0;
            return false;
        }
    }
    return true;
}

} // namespace schematic
