/*
 * Turns a type, sub type and part selection into list texts, an index entry and symbol paths. Open
 * must succeed first, since the lists come from the category table and part lookups need the index
 * stream. Each selection method updates the remembered selection, has LoadPartList fill the texts
 * and offsets, and ends in ShowSelectedPart, which reads the record again and looks up its model.
 * The symbol, library and placement methods then work from that entry. The preferred list is
 * edited separately and copied back to the menu on request.
 */
#include "browser/partbrowser/part_browser_model.h"

#include "platform/message_service.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>

namespace browser {

namespace {

// The part of a record the browser reads and shows.
constexpr std::size_t kRecordLimit = 256;
constexpr std::size_t kFieldLimit = 255;

// The record that begins at text[0]: up to its CR, at most 256 characters.
std::string_view RecordAt(std::string_view text)
{
    // A missing CR gives npos, the largest value, so the text size or the 256 limit decides
    // instead.
    const std::size_t end = std::min({text.find('\r'), text.size(), kRecordLimit});
    return text.substr(0, end);
}

// The ';'-separated fields of a record (at most `count`, each cut at 255).
std::vector<std::string> SplitFields(std::string_view record, std::size_t count, bool dropBlanks)
{
    // Starting with one empty field guarantees that fields[0] exists even for an empty record,
    // which callers rely on.
    std::vector<std::string> fields(1);
    for (char c : record) {
        if (c == ';') {
            // The separator after the last wanted field ends the scan: "A;B;C" with a count of 2
            // gives "A" and "B".
            if (fields.size() == count)
                break;
            fields.emplace_back();
            continue;
        }
        if (dropBlanks && (c == ' ' || c == '\t'))
            continue;
        if (fields.back().size() < kFieldLimit)
            fields.back() += c;
    }
    return fields;
}

void TrimListText(std::string& text)
{
    // The control bytes go first, so that blanks standing before a trailing control byte are
    // trimmed too.
    std::erase_if(text, [](char c) { return c >= 1 && c <= 5; });
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

bool IsGenericLibrary(std::string_view library)
{
    const std::size_t slash = library.find_last_of("\\/");
    const std::string_view file = slash == std::string_view::npos ? library : library.substr(slash + 1);
    return platform::equalNamesNoCase(std::string(file), "symlib.sym") ||
           platform::equalNamesNoCase(std::string(file), "symbol.lib");
}

} // namespace

std::string PartListText(std::string_view record)
{
    const std::vector<std::string> fields = SplitFields(RecordAt(record), 5, false);
    const std::string description = fields.size() >= 5 ? fields[4] : std::string();
    std::string number = fields[0];
    // Short numbers are padded so descriptions line up in column 11; a longer number is kept whole
    // and pushes its description right.
    if (number.size() < 10)
        number.resize(10, ' ');
    std::string text = number + " " + description;
    TrimListText(text);
    return text;
}

PartBrowserModel::PartBrowserModel(CatalogPaths catalog, std::string installDir, PartBrowserMemory& memory)
    : catalog_(std::move(catalog)), installDir_(std::move(installDir)), memory_(memory)
{
}

bool PartBrowserModel::Open()
{
    // Stays set on every early return and is cleared only once both the category table and the
    // index are usable.
    missing_ = true;
    if (!database_.Open(catalog_.database, catalog_.database))
        return false;
    if (database_.LoadCategoryTable() != 0) {
        ShowFileError(database_.problem());
        return false;
    }
    index_.open(catalog_.index, std::ios::binary);
    if (!index_) {
        ShowFileError(kErrorOpeningFile, catalog_.index);
        return false;
    }
    missing_ = false;
    return true;
}

std::vector<std::string> PartBrowserModel::TypeNames() const
{
    std::vector<std::string> names;
    for (const CategoryGroup& g : database_.categories())
        names.push_back(g.name);
    return names;
}

int PartBrowserModel::SubGroupCount(int type) const
{
    if (type < 0 || type >= GroupCount())
        return 0;
    return static_cast<int>(database_.categories()[static_cast<std::size_t>(type)].subGroups.size());
}

std::vector<std::string> PartBrowserModel::SubTypeNames(int type) const
{
    std::vector<std::string> names;
    for (int s = 0; s < SubGroupCount(type); ++s)
        names.push_back(
            database_.categories()[static_cast<std::size_t>(type)].subGroups[static_cast<std::size_t>(s)].name);
    return names;
}

std::uint32_t PartBrowserModel::SubTypeStart(int type, int subType) const
{
    if (type < 0 || type >= GroupCount())
        return 0;
    const CategoryGroup& g = database_.categories()[static_cast<std::size_t>(type)];
    // Sub type 0 and any out-of-range sub type begin at the group's first record, so a type
    // without sub types still has a start.
    if (subType <= 0 || subType >= SubGroupCount(type))
        return g.firstRecord;
    return g.firstRecord + g.subGroups[static_cast<std::size_t>(subType)].offset;
}

bool PartBrowserModel::LoadPartList(int type, int subType)
{
    // Selecting another part of the same sub type costs no new read; ShowRemembered resets the
    // loaded pair to force one.
    if (type == loadedType_ && subType == loadedSubType_)
        return true;
    partTexts_.clear();
    offsets_.clear();
    loadedType_ = type;
    loadedSubType_ = subType;
    if (type < 0 || type >= GroupCount())
        return false;
    const CategoryGroup& g = database_.categories()[static_cast<std::size_t>(type)];
    const std::uint32_t start = SubTypeStart(type, subType);
    const std::uint32_t groupEnd = g.firstRecord + g.byteLength;
    // A sub type ends where the next begins, and the last one ends with its group. With first
    // record 1000, length 500 and offsets 0 and 300, sub type 0 covers 1000 to 1300 and sub type 1
    // covers 1300 to 1500.
    const std::uint32_t end = subType + 1 < SubGroupCount(type)
                                  ? g.firstRecord + g.subGroups[static_cast<std::size_t>(subType) + 1].offset
                                  : groupEnd;
    std::string range;
    // An empty or reversed range, or one passing the group's end, leaves both lists empty.
    if (end <= start || end > groupEnd || !database_.ReadRange(start, end - start, range))
        return false;
    // Texts and offsets grow in step, so one part number indexes both. A last record without a CR
    // is still listed, and a final CR adds no empty entry.
    for (std::size_t at = 0; at < range.size();) {
        partTexts_.push_back(PartListText(std::string_view(range).substr(at)));
        offsets_.push_back(start + static_cast<std::uint32_t>(at));
        const std::size_t cr = range.find('\r', at);
        if (cr == std::string::npos)
            break;
        at = cr + 1;
    }
    return true;
}

void PartBrowserModel::Forget()
{
    // The empty entry name makes partFound() false, while the library field carries the message
    // that CanPlace shows.
    entry_ = PartIndexEntry{};
    entry_.modelLibrary = kPartNotInLibrary;
    partNumber_.clear();
}

void PartBrowserModel::ShowSelectedPart()
{
    Forget();
    const int part = memory_.part;
    // An empty list or a stale part number ends here without a message, with the previous part
    // already forgotten.
    if (part < 0 || part >= static_cast<int>(offsets_.size()))
        return;
    std::string record;
    if (!database_.ReadRange(offsets_[static_cast<std::size_t>(part)], kRecordLimit, record))
        return;
    // Blanks are dropped here, unlike in the list text, because the second field serves as the
    // lookup key.
    const std::vector<std::string> fields = SplitFields(RecordAt(record), 5, true);
    partNumber_ = fields[0];
    const std::string model = fields.size() > 1 ? fields[1] : std::string();
    // The lookup fills a local entry, so a failed search leaves the forgotten state in entry_
    // intact.
    PartIndexEntry found;
    // A window that reached the end of the index left the stream at its end.
    index_.clear();
    if (!model.empty() && index_.is_open() && FindPartWithAlias(index_, &database_, model + " ", found, search_)) {
        entry_ = found;
        return;
    }
    platform::messages().show(kPartNotInLibrary, "", platform::mb::Ok);
}

bool PartBrowserModel::ShowRemembered()
{
    loadedType_ = loadedSubType_ = -1;
    if (GroupCount() == 0)
        return false;
    // The remembered numbers may not fit this database. A bad type resets everything, a bad sub
    // type resets the sub type and part, and a bad part resets only itself.
    if (memory_.type >= GroupCount())
        memory_ = {};
    // The minimum of 1 keeps sub type 0 valid for a type that has no sub types.
    if (memory_.subType >= std::max(1, SubGroupCount(memory_.type)))
        memory_.subType = memory_.part = 0;
    LoadPartList(memory_.type, memory_.subType);
    if (memory_.part >= static_cast<int>(offsets_.size()))
        memory_.part = 0;
    ShowSelectedPart();
    return true;
}

void PartBrowserModel::SelectType(int type)
{
    // memory_ refers to the owner's struct, so the choice outlives this model; a new type starts
    // at its first sub type and part.
    memory_ = {type, 0, 0};
    LoadPartList(type, 0);
    ShowSelectedPart();
}

void PartBrowserModel::SelectSubType(int subType)
{
    memory_.subType = subType;
    memory_.part = 0;
    LoadPartList(memory_.type, subType);
    ShowSelectedPart();
}

void PartBrowserModel::SelectPart(int part)
{
    memory_.part = part;
    LoadPartList(memory_.type, memory_.subType);
    ShowSelectedPart();
}

void PartBrowserModel::SelectAtDatabaseOffset(std::uint32_t offset)
{
    const auto& groups = database_.categories();
    int type = -1;
    std::uint32_t last = 0;
    for (int g = 0; g < GroupCount(); ++g) {
        const std::uint32_t first = groups[static_cast<std::size_t>(g)].firstRecord;
        // The search counts on ascending group starts, so it stops at the first group that begins
        // before its predecessor.
        if (first < last)
            break;
        last = first;
        // The comparison is strict because the find window answers one past a match's first
        // character: a match at the start of record 1000 arrives as 1001.
        if (first < offset)
            type = g;
    }
    if (type < 0)
        return;
    int subType = 0;
    for (int s = 1; s < SubGroupCount(type); ++s)
        if (SubTypeStart(type, s) < offset)
            subType = s;
    std::string range;
    const std::uint32_t start = SubTypeStart(type, subType);
    database_.ReadRange(start, offset - start, range);
    // Each CR before the offset is one complete record, so two of them put the match in part 2,
    // counted from 0.
    memory_ = {type, subType, static_cast<int>(std::count(range.begin(), range.end(), '\r'))};
    LoadPartList(type, subType);
    if (memory_.part >= static_cast<int>(offsets_.size()))
        memory_.part = std::max(0, static_cast<int>(offsets_.size()) - 1);
    ShowSelectedPart();
}

std::string PartBrowserModel::SymbolReference() const
{
    return GetPartSymbolPath(entry_, installDir_);
}

PartBrowserModel::PreviewSymbol PartBrowserModel::PreviewSymbolOf() const
{
    const std::string reference = SymbolReference();
    const std::size_t slash = reference.rfind('\\');
    if (reference.empty() || slash == std::string::npos)
        return {};
    PreviewSymbol symbol{reference.substr(0, slash), reference.substr(slash + 1)};
    // The generic library's symbols are previewed without their suffix: "lib\symlib.sym\q.1" gives
    // library "lib\symlib.sym" and name "q".
    if (IsGenericLibrary(symbol.library))
        symbol.name = symbol.name.substr(0, symbol.name.find('.'));
    symbol.library = platform::nativePathFor(symbol.library);
    return symbol;
}

std::string PartBrowserModel::LibraryText() const
{
    return ShownLibrariesText(SymbolReference(), entry_.modelLibrary, installDir_);
}

PartBrowserChoice PartBrowserModel::Choice() const
{
    PartBrowserChoice choice;
    choice.entry = entry_;
    const std::string reference = SymbolReference();
    // The library keeps the form found in the reference here, while the preview converts it to a
    // native path. Without a backslash both symbol fields keep their defaults.
    if (const std::size_t slash = reference.rfind('\\'); slash != std::string::npos) {
        choice.symbolLibrary = reference.substr(0, slash);
        choice.symbolName = reference.substr(slash + 1);
    }
    choice.displayName = partNumber_;
    return choice;
}

bool PartBrowserModel::CanPlace() const
{
    if (partFound())
        return true;
    platform::messages().show(entry_.modelLibrary, "", platform::mb::Ok);
    return false;
}

void PartBrowserModel::FillPreferred(const EditorMenu& menu)
{
    preferred_.clear();
    // Item 0 is not a preferred part, so it is skipped here and preserved by UpdatePreferredMenu.
    for (std::size_t k = 1; k < menu.items.size(); ++k)
        preferred_.push_back(menu.items[k].substr(0, kPreferredTextLimit));
}

int PartBrowserModel::AddPreferred()
{
    if (!partFound())
        return -1;
    preferredChanged_ = true;
    preferred_.push_back(partNumber_.substr(0, 63));
    return static_cast<int>(preferred_.size()) - 1;
}

int PartBrowserModel::RemovePreferred(int index)
{
    preferredChanged_ = true;
    if (index < 0 || index >= static_cast<int>(preferred_.size()))
        return preferred_.empty() ? -1 : 0;
    preferred_.erase(preferred_.begin() + index);
    if (preferred_.empty())
        return -1;
    // The selection moves to the entry before the removed one: removing 2 selects 1, and removing
    // 0 selects the new first entry.
    return std::max(0, index - 1);
}

void PartBrowserModel::UpdatePreferredMenu(EditorMenu& menu, std::vector<std::string>& appPreferred) const
{
    if (menu.items.empty())
        menu.items.emplace_back();
    menu.items.resize(preferred_.size() + 1);
    for (std::size_t k = 1; k < menu.items.size(); ++k)
        menu.items[k] = preferred_[k - 1];
    // The application's list keeps its size: with two preferred parts and four slots, slots 2 and
    // 3 become empty, and parts beyond the last slot are not copied.
    for (std::size_t k = 0; k < appPreferred.size(); ++k)
        appPreferred[k] = k < preferred_.size() ? preferred_[k] : std::string();
}

} // namespace browser
