/*
 * Compares the parts of a drawing with the current libraries and updates chosen ones from there.
 * Classify sends the eligible parts through Compare, which looks up the model name in the catalog,
 * loads the library's definition into a scratch part, and collects differences in definition,
 * header and symbol as flag bits. Those bits decide the list an entry joins and its prefixes, and
 * later tell ApplyOne what to replace. Apply takes indexes into the changed list, so they are
 * valid only until the next Classify.
 */
#include "browser/partbrowser/update_cache.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/code_model.h"
#include "browser/parts/model.h"
#include "browser/parts/part.h"
#include "browser/parts/part_document.h"
#include "browser/parts/spice_text.h"
#include "browser/parts/subckt.h"
#include "common/natural_order.h"
#include "platform/message_service.h"
#include "platform/paths.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace browser {

namespace {

// The two CompareSymbols results that matter here; any other result sets no symbol flag.
constexpr int kComparedGraphically = 2;
constexpr int kComparedPinout = 3;
constexpr std::string_view kHeaderTag = "*SRC=";
// The field whose bit is kHeaderLast; later fields share it.
constexpr std::size_t kLastHeaderField = 23;
// 16 << 23 is 1 << 27. The check keeps the last field number in step with the header mask, so a
// clamped field can never set a bit outside kHeader.
static_assert(cacheflag::kHeaderFirst << kLastHeaderField == cacheflag::kHeaderLast);
// kFound is left out on purpose: it is set for every part the catalog knows, and counting it would
// make all of them look changed.
constexpr unsigned kChanged = cacheflag::kModel | cacheflag::kSymbol | cacheflag::kPinout | cacheflag::kHeader;

// For example, kModel | kPinout gives "m s p ": a changed pinout brings the "s" with it, although
// its flag kSymbol is not set.
std::string Prefixes(unsigned flags)
{
    std::string text;
    if (flags & cacheflag::kModel)
        text += "m ";
    if (flags & cacheflag::kSymbol)
        text += "s ";
    if (flags & cacheflag::kPinout)
        text += "s p ";
    if (flags & cacheflag::kHeader)
        text += "f ";
    return text;
}

// Blank or empty text gives an empty string; b is npos then, and the substr is not reached.
std::string Trimmed(std::string_view text)
{
    const std::size_t b = text.find_first_not_of(" \t\r\n");
    const std::size_t e = text.find_last_not_of(" \t\r\n");
    return b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
}

// The index is worked out from entry.text in the same call that passes the entry on. That is sound
// because std::move is only a cast here: the entry is not emptied until insert itself runs.
void InsertNatural(std::vector<CacheEntry>& list, CacheEntry entry)
{
    std::vector<std::string> texts;
    for (const CacheEntry& e : list)
        texts.push_back(e.text);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(korvalen::NaturalInsertIndex(texts, entry.text)),
                std::move(entry));
}

// A part of the same kind in a document of its own, loading its definition
// from the library of an index entry.
struct ScratchPart {
    // The part is given pointers to this document and to subckts, so both are declared before it
    // and destroyed after it. Copying the struct would leave such pointers aimed at the source.
    BasicPartDocument document;
    CSubCkt subckts;
    std::unique_ptr<Part> part;

    ScratchPart(Part& like, const PartIndexEntry& entry)
    {
        // An unknown letter leaves part null, which callers must check before loading.
        part = CreatePartForLetter(like.letter, like.classVariant);
        if (!part)
            return;
        part->letter = like.letter;
        part->classVariant = like.classVariant;
        part->symbolVariant = like.symbolVariant;
        part->document = &document;
        part->name = like.name;
        // Name and model name come from the drawing's part but the library path from the index
        // entry, so the load reads the current library's version of the same model without
        // touching the drawing.
        part->libraryPath = entry.modelLibrary;
        if (xSubckt* x = SubcircuitOf(part.get())) {
            x->subcktList = &subckts;
            x->modelName = SubcircuitOf(&like)->modelName;
        }
    }
};

// Points into the record itself, so the result is valid only while the record stays unchanged.
// Null means no list, no index or no record.
const std::string* StoredSubcktText(xSubckt& x)
{
    const int index = x.GetSubcktIndex();
    SubCkt* record = x.subcktList && index >= 0 ? x.subcktList->at(index) : nullptr;
    return record ? &record->text : nullptr;
}

// Where the whole "*SRC=" line of the entry whose second field names the
// model begins in a text, and its length; npos when there is none.
std::pair<std::size_t, std::size_t> EntryHeaderLineIn(std::string_view text, const std::string& name)
{
    const LibraryEntryHeader header = LocateLibraryEntryHeader(text, name, true);
    return {header.at, header.lineLength};
}

std::string EntryHeaderLine(std::string_view text, const std::string& name)
{
    const auto [at, length] = EntryHeaderLineIn(text, name);
    return at == std::string_view::npos ? std::string() : std::string(text.substr(at, length));
}

// A stored listing without its entry's header line (and that line's break),
// which the header bits compare on their own.
std::string WithoutEntryHeader(const std::string& text, const std::string& name)
{
    const auto [at, length] = EntryHeaderLineIn(text, name);
    if (at == std::string_view::npos)
        return text;
    std::size_t end = at + length;
    // Each comparison adds 0 or 1, so "\r\n", a lone "\n" or a lone "\r" is passed over. With a
    // header at 10 of length 20 followed by "\r\n", end goes from 30 to 32. At the end of the text
    // nothing is added.
    end += end < text.size() && text[end] == '\r';
    end += end < text.size() && text[end] == '\n';
    return text.substr(0, at) + text.substr(end);
}

// The tag is cut off by length, without being checked. At least one field results, and a closing
// semicolon adds an empty one: "*SRC=a; b;" gives "a", "b" and "".
std::vector<std::string> HeaderFields(std::string_view line)
{
    std::vector<std::string> fields;
    std::string_view rest = line.substr(std::min(kHeaderTag.size(), line.size()));
    for (;;) {
        const std::size_t semi = rest.find(';');
        fields.push_back(Trimmed(rest.substr(0, semi)));
        if (semi == std::string_view::npos)
            return fields;
        rest.remove_prefix(semi + 1);
    }
}

} // namespace

unsigned HeaderFieldBits(std::string_view stored, std::string_view library)
{
    if (stored.empty() || library.empty())
        return 0;
    const std::vector<std::string> own = HeaderFields(stored), current = HeaderFields(library);
    const std::string none;
    unsigned bits = 0;
    // Example: "*SRC=A;B;C" against "*SRC=A;X" differs in fields 1 and 2, giving 16 << 1 | 16 << 2
    // = 96. A missing field equals an empty one, so a mere trailing semicolon sets no bit.
    for (std::size_t i = 0; i < std::max(own.size(), current.size()); ++i)
        if ((i < own.size() ? own[i] : none) != (i < current.size() ? current[i] : none))
            bits |= cacheflag::kHeaderFirst << std::min(i, kLastHeaderField);
    return bits;
}

// The kind is shifted by 28 while the id reaches up to bit 28. They do not collide because the
// kinds are even numbers: part 5 as a Model (4) gives 0x40000005. A new odd kind would run into
// the id's top bit.
std::uint32_t CacheEntry::ItemData() const noexcept
{
    return (static_cast<std::uint32_t>(partId) & 0x1FFFFFFFu) | (static_cast<std::uint32_t>(kind) << 28);
}

UpdateCacheModel::UpdateCacheModel(SpiceDoc& doc, std::string installDir)
    : doc_(doc), installDir_(std::move(installDir))
{
}

void UpdateCacheModel::Classify()
{
    changed_.clear();
    notInDatabase_.clear();
    unchanged_.clear();
    for (int id = 0; id < doc_.partCount(); ++id) {
        Part* part = doc_.partAt(id);
        // Deleted parts, sub-assemblies and parts with neither a model record nor a subcircuit are
        // left out of all three lists.
        if (part && part->deletedState == 0 && !SubAssemblyOf(part) && (part->modelIndex >= 0 || SubcircuitOf(part)))
            Compare(*part);
    }
}

namespace {

// The code model test comes first, so it wins for a part that would pass both tests.
CacheKind KindOf(Part& part)
{
    if (dynamic_cast<AcodeModel*>(&part))
        return CacheKind::CodeModel;
    return SubcircuitOf(&part) ? CacheKind::Subcircuit : CacheKind::Model;
}

// A code model takes the library's ports and parameter lists.
void TakeCodeModel(AcodeModel& part, const std::string& library)
{
    PartIndexEntry found;
    found.modelLibrary = library;
    ScratchPart scratch(part, found);
    auto* fresh = dynamic_cast<AcodeModel*>(scratch.part.get());
    if (!fresh)
        return;
    fresh->LoadModelFromLibrary(0, 0);
    part.ports.clear();
    // The ports are copied into new objects because the scratch part and its own ports are gone
    // when this function returns.
    for (const auto& port : fresh->ports)
        part.ports.push_back(std::make_unique<Port>(*port));
    part.parameterFields = fresh->parameterFields;
}

} // namespace

bool UpdateCacheModel::CompareDefinition(Part& part, CacheEntry& entry, const PartIndexEntry& found)
{
    ScratchPart scratch(part, found);
    if (!scratch.part)
        return true;
    if (entry.kind == CacheKind::CodeModel) {
        scratch.part->LoadModelFromLibrary(0, 0);
        const auto* library = dynamic_cast<AcodeModel*>(scratch.part.get());
        // A library entry with neither ports nor parameters counts as not extracted; Compare then
        // reports it and lists the part as not in the database.
        if (!library || (library->ports.empty() && library->parameterFields.empty()))
            return false;
        const auto& own = dynamic_cast<AcodeModel&>(part);
        // Kept for TakeDefinition, which later compares it with the part's port count without
        // loading the library again.
        entry.libraryPorts = library->ports.size();
        if (!own.SamePorts(library->ports) || !StringArraysEqualNoCase(own.parameterFields, library->parameterFields))
            entry.flags |= cacheflag::kModel;
        return true;
    }
    scratch.part->LoadModelFromLibrary(0, 1);
    if (entry.kind == CacheKind::Subcircuit) {
        const std::string& library = SubcircuitOf(scratch.part.get())->lastLibraryText;
        const std::string* stored = StoredSubcktText(*SubcircuitOf(&part));
        // An empty library text says nothing and sets no flag, while a part with no stored listing
        // counts as changed. The entry header is taken out of the stored side because
        // CompareHeader judges it separately.
        if (!library.empty() && (!stored || Trimmed(WithoutEntryHeader(*stored, part.name)) != Trimmed(library)))
            entry.flags |= cacheflag::kModel;
        return true;
    }
    // The scratch part's index refers to the scratch document's own model list, the part's index
    // to the drawing's; the two must not be mixed.
    const Model* fromLibrary = scratch.document.models.at(scratch.part->modelIndex);
    if (fromLibrary && !ModelsEqual(doc_.models.at(part.modelIndex), fromLibrary))
        entry.flags |= cacheflag::kModel;
    return true;
}

void UpdateCacheModel::Compare(Part& part)
{
    // A generic part (its name the element letter, perhaps with the
    // multi-part "x") is known by its model record's name.
    std::string modelName = part.name;
    if (modelName.size() <= 2)
        if (const Model* model = part.GetModel())
            modelName = model->name;
    CacheEntry entry;
    entry.partId = part.partId;
    entry.kind = KindOf(part);
    entry.text = part.refDes + "\t" + modelName;
    PartIndexEntry found;
    const std::string user = UserCatalogFolder() + "/";
    const CatalogPaths catalog = ChooseCatalog({platform::nativePathFor(installDir_ + kPartIndexName),
                                                platform::nativePathFor(installDir_ + kPartDatabaseName)},
                                               {user + kPartIndexName, user + kPartDatabaseName});
    if (modelName.empty() || !LookupPartIndex(catalog, modelName, found)) {
        InsertNatural(notInDatabase_, std::move(entry));
        return;
    }
    entry.library = found.modelLibrary;
    entry.newSymbol = GetPartSymbolPath(found, installDir_);
    entry.flags = cacheflag::kFound;
    if (!CompareDefinition(part, entry, found)) {
        // Classify runs in the dialog's constructor, so this message appears before the Update
        // Cache window does.
        platform::messages().show(kCodeModelNotExtracted, "", platform::mb::Ok | platform::mb::IconError);
        InsertNatural(notInDatabase_, std::move(entry));
        return;
    }
    CompareHeader(part, entry);
    if (doc_.drawing.IsAttached() && !entry.newSymbol.empty()) {
        const int symbols = doc_.drawing.CompareSymbols(part.partId, entry.newSymbol);
        entry.flags |= symbols == kComparedGraphically ? cacheflag::kSymbol
                       : symbols == kComparedPinout    ? cacheflag::kPinout
                                                       : 0u;
    }
    if (entry.flags & kChanged) {
        // The prefixes go in front before the insertion, so the changed list is ordered by them
        // first: "Q1\tABC" with a changed model becomes "m \tQ1\tABC".
        entry.text = Prefixes(entry.flags) + "\t" + entry.text;
        InsertNatural(changed_, std::move(entry));
    } else {
        InsertNatural(unchanged_, std::move(entry));
    }
}

void UpdateCacheModel::CompareHeader(Part& part, CacheEntry& entry)
{
    const std::string* stored = entry.kind == CacheKind::Subcircuit ? StoredSubcktText(*SubcircuitOf(&part)) : nullptr;
    const std::string own = stored ? EntryHeaderLine(*stored, part.name) : std::string();
    std::string library;
    // Without a stored header the library file is not read at all. If the library's entry has no
    // header line, HeaderFieldBits gets an empty string and sets nothing.
    if (own.empty() || !ReadLibrary(entry.library, library))
        return;
    entry.flags |= HeaderFieldBits(own, EntryHeaderLine(library, part.name));
}

// Works in a fixed order: definition, then package, then symbol. The package step relies on the
// definition just taken.
void UpdateCacheModel::ApplyOne(const CacheEntry& entry, bool alwaysSymbols, std::string& message)
{
    Part* part = doc_.partAt(entry.partId);
    if (!part)
        return;
    const bool header = (entry.flags & cacheflag::kHeader) != 0;
    if (header || (entry.flags & cacheflag::kModel))
        TakeDefinition(*part, entry, message);
    // A changed header: the part leaves the package of its old entry and is
    // registered again under the entry it now reads ("model:name"), so its
    // package follows the library's pinout.
    if (header) {
        doc_.ReleasePartFromPackage(*part);
        doc_.SetupNewPart(*part);
    }
    const bool pinout = (entry.flags & cacheflag::kPinout) != 0;
    // A changed pinout brings the new symbol whatever the user chose, while a purely graphical
    // change needs the "Always" choice.
    const bool wanted = pinout || ((entry.flags & cacheflag::kSymbol) && alwaysSymbols);
    if (!wanted || !doc_.drawing.IsAttached() || !doc_.drawing.ReplaceSymbol(part->partId, entry.newSymbol))
        return;
    doc_.drawing.InvalidatePart(part->partId);
    // Recorded only after ReplaceSymbol succeeded, so the path keeps naming the symbol that is
    // really in the drawing.
    part->symbolPath = entry.newSymbol;
    if (pinout)
        message += part->refDes + "\tSymbol pinout has changed\n";
}

void UpdateCacheModel::TakeDefinition(Part& part, const CacheEntry& entry, std::string& message)
{
    part.libraryPath = entry.library;
    if (auto* a = dynamic_cast<AcodeModel*>(&part)) {
        // Must be checked before TakeCodeModel, which replaces the ports and with them the old
        // count.
        if (a->ports.size() != entry.libraryPorts)
            message += part.refDes + "\tNumber of ports have changed\n";
        TakeCodeModel(*a, entry.library);
        return;
    }
    xSubckt* x = SubcircuitOf(&part);
    // This only adds a note for the user; the library's definition is loaded all the same.
    if (x && x->privateIndex >= 0 && x->currentIndex == x->privateIndex)
        message += part.refDes + "\tThe user modified subcircuit is currently selected\n";
    // The part model takes the library's definition over: the model record's
    // values, or the subcircuit's text and pinout.
    part.LoadModelFromLibrary(0, entry.kind == CacheKind::Model ? 1 : 0);
}

// Indexes outside the changed list are skipped. The lists are not rebuilt afterwards, so they show
// the state before the update until Classify runs again.
std::string UpdateCacheModel::Apply(const std::vector<int>& selected, bool alwaysSymbols)
{
    if (!selected.empty() && doc_.drawing.IsAttached())
        doc_.drawing.SetDirty();
    std::string message;
    for (int index : selected)
        if (index >= 0 && index < static_cast<int>(changed_.size()))
            ApplyOne(changed_[static_cast<std::size_t>(index)], alwaysSymbols, message);
    if (!message.empty())
        platform::messages().show(kUpdateCacheReport + message, "", platform::mb::Ok);
    return message;
}

} // namespace browser
