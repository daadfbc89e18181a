/*
 * Works out what the Part / Model page shows and does, using a database text held in memory and
 * addressed by byte positions. Open loads that text, finds the category and the part's own record,
 * and builds the sub type list, so it must come before the other PartModelRules calls. Choosing a
 * sub type and finding a record by search both lead to ListParts, which rebuilds the part list and
 * hands a selected part to ChooseDesired. The current record and the search position link these
 * steps. Replace only decides; LoadModelInto then changes the part.
 */
#include "browser/pages/part_model_rules.h"

#include "browser/parts/part.h"
#include "browser/parts/pattern_search.h"
#include "browser/parts/spice_text.h"
#include "platform/text.h"

#include <algorithm>

namespace browser::pages {

namespace {

constexpr std::size_t kMaxCategoryGroups = 100;
constexpr std::size_t npos = std::string::npos;

// The last case-insensitive occurrence of what that begins in [from, before).
std::size_t FindLastNoCaseIn(std::string_view text, std::string_view what, std::size_t from, std::size_t before)
{
    if (what.empty() || before <= from || from >= text.size())
        return npos;
    // A hit may begin as late as before - 1 and run on past before, so the searched stretch is
    // longer by the rest of the text. With before 10 and a text of 3 characters, end is 12 and the
    // last possible hit covers 9 to 11.
    const std::size_t end = std::min(text.size(), before - 1 + what.size());
    if (end <= from)
        return npos;
    // The search starts at the last character of the stretch. A positive result means no hit;
    // otherwise it is the distance from end, so with end 12 a result of -3 gives position 9.
    const int found = FindTextBackwardNoCase(text.data() + end - 1, static_cast<int>(end - from), what);
    return found > 0 ? npos : end - static_cast<std::size_t>(-found);
}

// The record around a position: from after the CR before it to its CR.
std::pair<std::size_t, std::size_t> RecordAround(std::string_view text, std::size_t at)
{
    // Looking back from at - 1 makes a position on a CR belong to the record which that CR ends.
    // In "a\rb\r" position 2 gives start 2 and end 3. Position 0 is handled apart, since at - 1
    // would wrap around.
    const std::size_t cr = at == 0 ? npos : text.rfind('\r', at - 1);
    const std::size_t start = cr == npos ? 0 : cr + 1;
    const std::size_t end = text.find('\r', at);
    return {start, end == npos ? text.size() : end};
}

// Returns the field at pos and moves pos past its ";". After the last field pos stays at the
// record's size, so further calls give empty fields and substr never gets a start beyond the end.
std::string Field(std::string_view record, std::size_t& pos)
{
    const std::size_t semi = record.find(';', pos);
    const std::size_t end = semi == npos ? record.size() : semi;
    std::string field(record.substr(pos, end - pos));
    pos = semi == npos ? record.size() : semi + 1;
    return field;
}

} // namespace

// The name is later looked for inside the category table's group names, and the symbol list
// filters search hits in Accepts. The model type matters only for J, M and Q, where a type other
// than NJF, NMOS or NPN falls to the P or PNP category.
PartCategoryChoice CategoryForPart(char letter, const std::string& modelType)
{
    const std::string generic = "..\\DV\\SYMBOL.LIB";
    switch (letter) {
    case 'C':
        return {"Capacitors",
                {generic, "..\\DV\\SYMBOLS\\CAP.SYM", "..\\DV\\SYMBOLS\\CAP2.SYM", "..\\DV\\SYMBOLS\\CAPTANT.SYM",
                 "..\\DV\\SYMLIB\\C.2.SYM"}};
    case 'D':
        return {"Diodes",
                {generic, "..\\DV\\SYMBOLS\\DIODE.SYM", "..\\DV\\SYMBOLS\\PSCHOT.SYM", "..\\DV\\SYMBOLS\\HZEN.SYM",
                 "..\\DV\\SYMBOLS\\NLSYMS\\GUNN.SYM", "..\\DV\\SYMBOLS\\NLSYMS\\TUNDIODE.SYM"}};
    case 'J': return {modelType == "NJF" ? "JFETs N" : "JFETs P", {generic, "..\\DV\\SYMBOLS\\DEVICE\\RFNJFET.SYM"}};
    case 'L': return {"Inductors", {generic, "..\\DV\\SYMBOLS\\SPECIAL\\IND.SYM"}};
    case 'M':
        return {modelType == "NMOS" ? "MOSFETs N" : "MOSFETs P",
                {generic, "..\\DV\\SOIN.LIB", "..\\DV\\SOIP.LIB", "..\\DV\\SYMBOLS\\SIEMENS\\DEPL-MOS.SYM",
                 "..\\DV\\SYMBOLS\\DEVICE\\POWMOSN.SYM", "..\\DV\\SYMBOLS\\DEVICE\\POWMOSP.SYM",
                 "..\\DV\\SYMBOLS\\SIEMENS\\N-MOSFET.SYM", "..\\DV\\SYMBOLS\\SIEMENS\\P-MOSFET.SYM"}};
    case 'Q':
        return {modelType == "NPN" ? "BJTs NPN" : "BJTs PNP",
                {generic, "..\\DV\\SYMBOLS\\DEVICE\\RFNBJT.SYM", "..\\DV\\SYMBOLS\\DEVICE\\RFPBJT.SYM",
                 "..\\DV\\SYMBOLS\\DEVICE\\POWBJTN.SYM", "..\\DV\\SYMBOLS\\DEVICE\\RFNBJTN.SYM"}};
    case 'R': return {"Resistors", {generic, "..\\DV\\SYMBOLS\\RESISTOR.SYM"}};
    default: return {};
    }
}

// The line feed left from the previous record's ending and the flag byte are taken off before the
// fields are split, so neither ends up in a name or the description. "\nAB;CD;x;y;text" followed
// by a byte of 3 gives "AB", "CD", "text" and the flags Offered and Subcircuit.
DatabaseRecord ParseDatabaseRecord(std::string_view record)
{
    DatabaseRecord parsed;
    if (!record.empty() && record.front() == '\n')
        record.remove_prefix(1);
    // Without the cast, characters above 127 would be negative where char is signed and would be
    // taken for a flag byte.
    if (!record.empty() && static_cast<unsigned char>(record.back()) < ' ') {
        parsed.flags = static_cast<unsigned char>(record.back());
        record.remove_suffix(1);
    }
    parsed.complete = std::count(record.begin(), record.end(), ';') >= 2;
    std::size_t pos = 0;
    parsed.partName = Field(record, pos);
    parsed.modelName = Field(record, pos);
    // The third and fourth fields are read only to move pos on to the description, which keeps any
    // further ";" it holds.
    Field(record, pos);
    Field(record, pos);
    parsed.description = std::string(record.substr(std::min(pos, record.size())));
    return parsed;
}

// "C:\S.LIB\RES" has its first dot at 4 and its last backslash at 8, giving "C:\S.LIB" and "RES".
// "C:\S\RES.SYM" is refused because its dot comes after the last backslash. The two outputs are
// left alone on a refusal.
bool PreviewSymbolParts(const std::string& symbolPath, std::string& library, std::string& symbol)
{
    const std::size_t dot = symbolPath.find('.');
    const std::size_t slash = symbolPath.rfind('\\');
    if (dot == npos || slash == npos || dot == 0 || dot >= slash)
        return false;
    library = symbolPath.substr(0, slash);
    symbol = symbolPath.substr(slash + 1);
    return true;
}

PartModelRules::OpenResult PartModelRules::Open(const Part& part)
{
    // The row number is checked against the instance rows first; a part whose model name row lies
    // beyond them is opened with an empty model name.
    const std::string modelName = part.modelNameRow < part.instanceRowCount ? part.GetProperty(part.modelNameRow) : "";
    return Open(part.letter, part.modelTypeText, part.partNumber, modelName);
}

PartModelRules::OpenResult PartModelRules::Open(char letter, const std::string& modelType,
                                                const std::string& partNumber, const std::string& modelName)
{
    // The text is loaded once and kept for later calls. Clearing it after a failure makes the next
    // Open try again instead of taking a partial text for the database.
    if (database_.empty() && !catalog_.LoadRecords(database_)) {
        database_.clear();
        return OpenResult::DatabaseUnreadable;
    }
    if (!catalog_.OpenIndex())
        return OpenResult::IndexUnavailable;
    // The category must be found first, because PlacePartNumber starts its search at the
    // category's first record.
    FindCategory(letter, modelType);
    PlacePartNumber(partNumber, modelName);
    subTypes_.clear();
    selectedSubType_ = -1;
    desired_.clear();
    selectedDesired_ = -1;
    if (!Group())
        return OpenResult::NoCategory;
    // Sub groups without an offered part are left out, so list positions and sub group numbers can
    // differ: if sub group 0 offers nothing, entry 0 of the list stands for sub group 1. That is
    // why each entry stores its sub group.
    for (int s = 0; s < static_cast<int>(Group()->subGroups.size()); ++s)
        if (SubGroupOffers(s))
            subTypes_.push_back({Group()->subGroups[static_cast<std::size_t>(s)].name, s});
    if (currentRecord_ >= 0)
        SelectSubTypeHolding(static_cast<std::size_t>(currentRecord_));
    return OpenResult::Ready;
}

void PartModelRules::FindCategory(char letter, const std::string& modelType)
{
    category_ = CategoryForPart(letter, modelType);
    groups_ = catalog_.LoadCategories();
    groupIndex_ = -1;
    // An empty category name has to be kept out of the comparison, since find would report it in
    // every group name.
    for (std::size_t i = 0; i < groups_.size() && i < kMaxCategoryGroups && !category_.name.empty(); ++i)
        if (groups_[i].name.find(category_.name) != npos) {
            groupIndex_ = static_cast<int>(i);
            return;
        }
}

// A part without a number shows "none" and keeps an empty model name. Otherwise currentRecord_ is
// set to where the number was found, which need not be the record's first byte, so ListParts
// compares it with the record's whole range.
void PartModelRules::PlacePartNumber(const std::string& partNumber, const std::string& modelName)
{
    const bool hasNumber = !partNumber.empty() && partNumber != kNone;
    currentPartNumber_ = hasNumber ? partNumber : "none";
    keptModelName_ = hasNumber ? modelName : std::string();
    searchPosition_ = static_cast<long>(SearchFromCategory());
    currentRecord_ = -1;
    if (!hasNumber || !Group())
        return;
    const std::size_t hit = FindNoCaseFrom(database_, partNumber, CategoryStart());
    if (hit == npos)
        return;
    currentRecord_ = static_cast<long>(hit);
    searchPosition_ = static_cast<long>(hit + 1);
    findText_ = partNumber;
}

const CatalogGroup* PartModelRules::Group() const
{
    // The pointer leads into groups_ and is good only until FindCategory loads the groups again.
    return groupIndex_ < 0 ? nullptr : &groups_[static_cast<std::size_t>(groupIndex_)];
}

std::size_t PartModelRules::CategoryStart() const
{
    return Group() ? std::min<std::size_t>(Group()->firstRecord, database_.size()) : 0;
}

// The search position that makes a search begin with the category's first
// record: the CR before it.
std::size_t PartModelRules::SearchFromCategory() const
{
    // For a category starting at 500, with the CR at 499, this gives 499; the forward search then
    // goes on from the byte after that CR, which is 500.
    return CategoryStart() == 0 ? 0 : CategoryStart() - 1;
}

// Offsets count from the group's first record: with firstRecord 500 and offset 120 the sub group
// starts at 620. The caller must have made sure that there is a group and that the number is
// within its sub groups.
std::size_t PartModelRules::SubGroupStart(int subGroup) const
{
    const CatalogGroup& g = *Group();
    return std::min<std::size_t>(std::size_t{g.firstRecord} + g.subGroups[static_cast<std::size_t>(subGroup)].offset,
                                 database_.size());
}

// A sub group ends where the next one starts, so the table's offsets have to ascend. The last one
// ends with the group's byteLength.
std::size_t PartModelRules::SubGroupEnd(int subGroup) const
{
    const CatalogGroup& g = *Group();
    if (static_cast<std::size_t>(subGroup) + 1 < g.subGroups.size())
        return SubGroupStart(subGroup + 1);
    return std::min<std::size_t>(std::size_t{g.firstRecord} + g.byteLength, database_.size());
}

bool PartModelRules::SubGroupHolds(int subGroup, std::size_t position) const
{
    return position >= SubGroupStart(subGroup) && position < SubGroupEnd(subGroup);
}

bool PartModelRules::SubGroupOffers(int subGroup) const
{
    const std::size_t end = SubGroupEnd(subGroup);
    for (std::size_t pos = SubGroupStart(subGroup); pos < end;) {
        // Since start is at most pos and pos is below end, the length computed from the smaller of
        // stop and end cannot wrap around.
        const auto [start, stop] = RecordAround(database_, pos);
        if (ParseDatabaseRecord(std::string_view(database_).substr(start, std::min(stop, end) - start)).flags &
            recordflag::Offered)
            return true;
        pos = stop + 1;
    }
    return false;
}

// If no listed sub type holds the position, the selection and the part list stay as they were.
void PartModelRules::SelectSubTypeHolding(std::size_t position)
{
    for (std::size_t i = 0; i < subTypes_.size(); ++i)
        if (SubGroupHolds(subTypes_[i].subGroup, position)) {
            selectedSubType_ = static_cast<int>(i);
            ListParts();
            return;
        }
}

void PartModelRules::ChooseSubType(int listIndex)
{
    // Forgetting the record before ListParts runs keeps the list from selecting the part chosen
    // earlier.
    currentRecord_ = -1;
    selectedSubType_ = listIndex >= 0 && static_cast<std::size_t>(listIndex) < subTypes_.size() ? listIndex : -1;
    ListParts();
}

// Rebuilds the list from the offered records of the selected sub type, and selects the one whose
// range holds currentRecord_. With no such record, nothing is selected and the symbol path is
// emptied.
void PartModelRules::ListParts()
{
    warning_ = false;
    if (selectedSubType_ < 0)
        return;
    desired_.clear();
    selectedDesired_ = -1;
    const int subGroup = subTypes_[static_cast<std::size_t>(selectedSubType_)].subGroup;
    const std::size_t end = SubGroupEnd(subGroup);
    for (std::size_t pos = SubGroupStart(subGroup); pos < end;) {
        const auto [start, stop] = RecordAround(database_, pos);
        pos = stop + 1;
        const DatabaseRecord record =
            ParseDatabaseRecord(std::string_view(database_).substr(start, std::min(stop, end) - start));
        if (!(record.flags & recordflag::Offered))
            continue;
        DesiredPart part{
            record.partName + "    " + record.description, 0, record.partName, record.modelName, start, stop};
        // The subcircuit bit is tested first, so a record with both bits is listed as a
        // subcircuit.
        if (record.flags & recordflag::Subcircuit) {
            part.text += "    SUBCKT";
            part.itemData = 2;
        } else if (record.flags & recordflag::CodeModel) {
            part.text += "    C-MODEL";
            part.itemData = 4;
        }
        const auto current = static_cast<std::size_t>(currentRecord_);
        // The size before push_back is the index this part is about to get.
        if (currentRecord_ >= 0 && current >= start && current <= stop)
            selectedDesired_ = static_cast<int>(desired_.size());
        desired_.push_back(std::move(part));
    }
    if (selectedDesired_ < 0) {
        symbolPath_.clear();
        return;
    }
    ChooseDesired(selectedDesired_);
}

void PartModelRules::ChooseDesired(int listIndex)
{
    if (listIndex < 0 || static_cast<std::size_t>(listIndex) >= desired_.size())
        return;
    selectedDesired_ = listIndex;
    const DesiredPart& part = desired_[static_cast<std::size_t>(listIndex)];
    warning_ = part.itemData == 2 || part.itemData == 4;
    PartIndexEntry entry;
    if (!catalog_.Lookup(part.modelName, entry))
        return;
    symbolPath_ = catalog_.SymbolPath(entry);
    librariesText_ = ShownLibrariesText(symbolPath_, entry.modelLibrary, InstallDirectory());
    const std::size_t from =
        selectedSubType_ < 0 ? 0 : SubGroupStart(subTypes_[static_cast<std::size_t>(selectedSubType_)].subGroup);
    const std::size_t hit = FindNoCaseFrom(database_, part.modelName, from);
    // The position after the hit lets the next search skip this record. Without a hit the position
    // is one before the sub type's start, so that a forward search begins with its first record; a
    // start of 0 gives -1, which FindAccepted raises to 0.
    currentRecord_ = searchPosition_ = hit == npos ? static_cast<long>(from) - 1 : static_cast<long>(hit + 1);
}

// A record is taken only if it has a model name, the index knows that name, and the entry's symbol
// library is among the category's allowed ones, ignoring case. recordStart is written only on
// success.
bool PartModelRules::Accepts(std::size_t hit, std::size_t& recordStart)
{
    const auto [start, stop] = RecordAround(database_, hit);
    const DatabaseRecord record = ParseDatabaseRecord(std::string_view(database_).substr(start, stop - start));
    if (!record.complete || record.modelName.empty())
        return false;
    PartIndexEntry entry;
    if (!catalog_.Lookup(record.modelName, entry))
        return false;
    const auto& allowed = category_.allowedSymbols;
    if (std::none_of(allowed.begin(), allowed.end(),
                     [&](const std::string& s) { return platform::equalsNoCase(s, entry.symbolLibrary); }))
        return false;
    recordStart = start;
    return true;
}

std::size_t PartModelRules::FindAccepted(bool backwards, const std::string& text, std::size_t& recordStart)
{
    const std::size_t at = static_cast<std::size_t>(std::max(searchPosition_, 0L));
    if (backwards) {
        // From the CR before the record the search position lies in, back
        // to the category's first record.
        const std::size_t cr = at == 0 ? npos : database_.rfind('\r', at - 1);
        std::size_t before = cr == npos ? 0 : cr;
        // A rejected hit becomes the new upper limit, so each try begins strictly earlier and the
        // loop ends.
        for (std::size_t hit; (hit = FindLastNoCaseIn(database_, text, CategoryStart(), before)) != npos; before = hit)
            if (Accepts(hit, recordStart))
                return hit;
        return npos;
    }
    // From after the CR that ends the record the search position lies in.
    const std::size_t cr = database_.find('\r', at);
    for (std::size_t hit = cr == npos ? npos : FindNoCaseFrom(database_, text, cr + 1); hit != npos;
         hit = FindNoCaseFrom(database_, text, hit + 1))
        if (Accepts(hit, recordStart))
            return hit;
    return npos;
}

PartModelRules::SearchResult PartModelRules::Search(SearchKind kind, const std::string& text)
{
    if (kind == SearchKind::First) {
        currentRecord_ = -1;
        searchPosition_ = static_cast<long>(SearchFromCategory());
    }
    // First has just dropped the current record, so it comes through here as well. With a sub type
    // below the top of the list selected, the search begins there: a start of 620 gives position
    // 619.
    if (kind != SearchKind::Prior && currentRecord_ < 0 && selectedSubType_ > 0 && Group()) {
        const std::size_t start = SubGroupStart(subTypes_[static_cast<std::size_t>(selectedSubType_)].subGroup);
        searchPosition_ = static_cast<long>(start == 0 ? 0 : start - 1);
    }
    findText_ = text;
    if (text.empty() || !Group())
        return SearchResult::NoText;
    std::size_t recordStart = 0;
    const std::size_t hit = FindAccepted(kind == SearchKind::Prior, text, recordStart);
    if (hit == npos)
        return SearchResult::NotFound; // the current record stays as step 1 left it
    searchPosition_ = static_cast<long>(hit);
    currentRecord_ = static_cast<long>(recordStart);
    // This must follow the two assignments above, because ListParts uses currentRecord_ to select
    // the found part. ChooseDesired may then set both positions anew.
    SelectSubTypeHolding(recordStart);
    return SearchResult::Found;
}

// The kind stays None when nothing is selected, a name is missing, the model is the one the part
// already has, or the index does not know it.
PartModelRules::ReplaceChoice PartModelRules::Replace()
{
    ReplaceChoice choice;
    if (selectedDesired_ < 0)
        return choice;
    const DesiredPart& part = desired_[static_cast<std::size_t>(selectedDesired_)];
    if (part.modelName.empty() || part.modelName == keptModelName_ || part.partName.empty())
        return choice;
    if (!catalog_.Lookup(part.modelName, choice.entry))
        return choice;
    choice.partName = part.partName;
    if (part.itemData != 2 && part.itemData != 4) {
        choice.kind = ReplaceChoice::Kind::LoadModel;
        return choice;
    }
    choice.kind = ReplaceChoice::Kind::NewPartOfKind;
    const std::size_t slash = symbolPath_.rfind('\\');
    if (slash != npos) {
        choice.symbolReference = symbolPath_.substr(slash + 1);
        choice.library = symbolPath_.substr(0, slash);
    } else {
        // Without a backslash in the symbol path, the reference is built from the index entry:
        // letter 'Q' with subtype '2' gives "q.2", and with subtype '0' just "q".
        choice.symbolReference.assign(1, platform::asciiLower(choice.entry.letter));
        if (choice.entry.subtype > '0')
            choice.symbolReference += std::string(".") + choice.entry.subtype;
        choice.library = symbolPath_;
    }
    return choice;
}

// The symbol path comes from the page's present selection, not from choice, so no other part may
// be selected between Replace and this call. If the part refuses the model, the page's own fields
// stay unchanged.
bool PartModelRules::LoadModelInto(Part& part, const ReplaceChoice& choice)
{
    if (choice.kind != ReplaceChoice::Kind::LoadModel)
        return false;
    if (!part.ApplyDatabaseModel(choice.partName, choice.entry.letter, choice.entry.name, choice.entry.modelLibrary))
        return false;
    currentPartNumber_ = part.partNumber;
    // From here on Replace sees this model as the part's own and gives None for it.
    keptModelName_ = choice.entry.name;
    part.symbolPath = symbolPath_;
    return true;
}

} // namespace browser::pages
