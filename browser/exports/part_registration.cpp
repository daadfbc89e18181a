// The physical side of parts: components read from the "*pinout" and
// "*swap" lines of library entries, package instances with their sections,
// registration of new, loaded and pasted parts, reference numbering, the
// consistency check and the repair after loading.
#include "browser/exports/pinout_tokens.h"
#include "browser/netlist/spice_doc.h"

#include "browser/parts/spice_text.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>

namespace browser {

namespace {

// The text of a "*pinout " or "*swap " line from pos, with "+" continuation
// lines joined (the "+" dropped).
std::string LineWithContinuations(const std::string& text, std::size_t pos)
{
    std::string out;
    for (;;) {
        std::size_t lf = text.find('\n', pos);
        const std::string piece = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        out += piece;
        // A continuation counts only when "+" is the very first character of the next line.
        if (lf == std::string::npos || lf + 1 >= text.size() || text[lf + 1] != '+')
            break;
        // The blank keeps the words on both sides of the join apart; "a\r\n+b" ends up as "a  b",
        // since the carriage return is turned into a blank further down.
        out += " ";
        pos = lf + 2;
    }
    while (!out.empty() && (out.back() == '\r' || out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    for (char& c : out)
        if (c == '\r')
            c = ' ';
    return out;
}

// A leading blank gives an empty word, so callers trim the line first.
std::string FirstWord(const std::string& s)
{
    const std::size_t blank = s.find(' ');
    if (blank == std::string::npos)
        return s;
    return blank == 0 ? std::string() : s.substr(0, blank);
}

} // namespace

// Library reads file components under the model name and the part number;
// subcircuit calls and code models name their model apart from the part,
// whose name stands as the part number.
std::string ComponentModelName(const Part& part)
{
    if (auto* x = dynamic_cast<const xSubckt*>(&part)) // code models too
        return x->modelName;
    return part.name;
}

// The key ties a part to its chain of components: a model name "AB" and part number "CD" give
// "AB:CD". A model name shorter than two characters gives an empty key, on which SetupNewPart
// gives up.
std::string ComponentKey(const Part& part)
{
    const std::string modelName = ComponentModelName(part);
    if (modelName.size() < 2)
        return {};
    const auto* x = dynamic_cast<const xSubckt*>(&part);
    return modelName + ":" + (x ? x->name : part.partNumber);
}

// Components of one key form a chain through their next indexes, and each holds the index of the
// chain's head in first. The head is therefore the component whose first is its own position. The
// key is compared in exact case; -1 means that no chain exists yet.
int SpiceDoc::ChainHead(const std::string& key) const
{
    for (std::size_t i = 0; i < packages.size(); ++i)
        if (packages[i] && packages[i]->first == static_cast<int>(i) && packages[i]->key == key)
            return static_cast<int>(i);
    return -1;
}

// Builds a component from the tokens of a pinout line and returns its index in packages. A new
// name goes to the end of its key's chain; a name the chain already has is replaced in place, so
// that the component indexes held by package instances stay valid.
int SpiceDoc::ParsePinoutLine(const std::string& line, const std::string& key)
{
    std::string text = line;
    const std::string name = PopPinoutToken(text);
    const int head = ChainHead(key);
    int last = -1, same = -1;
    // Indexes grow along a chain because new components are appended. The test against prev relies
    // on this and also stops the walk if a link points backwards.
    for (int i = head, prev = -1; i >= 0 && i < static_cast<int>(packages.size()) && i > prev;
         prev = i, i = packages[static_cast<std::size_t>(i)]->next) {
        last = i;
        if (packages[static_cast<std::size_t>(i)]->name == name && same < 0)
            same = i;
    }
    auto c = std::make_unique<Component>();
    c->name = name;
    c->key = key;
    c->next = -1;
    const int index = static_cast<int>(packages.size());
    // Without an existing chain the component becomes its own head, which is the mark ChainHead
    // looks for.
    c->first = head >= 0 ? head : index;
    c->gates.push_back(std::make_unique<Package>());
    Package* filling = c->gates.back().get();
    // The first token after the name goes to the first gate; ";" opens another gate, ":" opens an
    // attribute group, and "=" is skipped. The tokens "A", "=", "1", ";", "B", "=", "2" give two
    // gates, holding "A", "1" and "B", "2".
    for (std::string t = PopPinoutToken(text); !t.empty(); t = PopPinoutToken(text)) {
        if (t == ";") {
            c->gates.push_back(std::make_unique<Package>());
            filling = c->gates.back().get();
        } else if (t == ":") {
            c->attributes.push_back(std::make_unique<Package>());
            filling = c->attributes.back().get();
        } else if (t != "=") {
            filling->AddLine(t);
        }
    }
    if (same < 0) {
        if (last >= 0)
            packages[static_cast<std::size_t>(last)]->next = index;
        packages.push_back(std::move(c));
        return index;
    }
    Component& old = *packages[static_cast<std::size_t>(same)];
    // The replacement takes over both links of the old component, so the chain stays whole even
    // when its head is the one replaced.
    c->next = old.next;
    c->first = old.first;
    packages[static_cast<std::size_t>(same)] = std::move(c);
    return same;
}

// Parses the pinout lines of an entry into components and gives each the first swap line whose
// first word matches its name in any case. Returns 1 if at least one pinout line had text,
// otherwise 0.
int SpiceDoc::ReadPinoutAndSwap(const std::string& entry, const std::string& key)
{
    int found = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = entry.find("*pinout ", from);
        if (at == std::string::npos)
            break;
        std::string text = platform::trimmedLeft(LineWithContinuations(entry, at + 8));
        // The search position moves on before the test for an empty line; otherwise the continue
        // would find the same marker forever.
        from = at + 1;
        if (text.empty())
            continue;
        found = 1;
        const std::string name = FirstWord(text);
        const int index = ParsePinoutLine(text, key);
        // The swap search starts from the top of the entry for each pinout line, so swap lines may
        // stand before or after the pinout they belong to.
        for (std::size_t s = entry.find("*swap "); s != std::string::npos; s = entry.find("*swap ", s + 1)) {
            std::string swap = platform::trimmedLeft(LineWithContinuations(entry, s + 6));
            if (StrEqualNoCase(FirstWord(swap), name)) {
                packages[static_cast<std::size_t>(index)]->SetSwapLine(swap);
                break;
            }
        }
    }
    return found;
}

// Gives null when the part has no instance or the instance's component index lies outside
// packages, as -1 does; callers must check.
Component* SpiceDoc::ComponentOf(const Part& part) const
{
    const ComponentInstance* inst = InstanceOf(part);
    if (!inst || inst->component < 0 || inst->component >= static_cast<int>(packages.size()))
        return nullptr;
    return packages[static_cast<std::size_t>(inst->component)].get();
}

// The part's position is held in two steps: packageIndex selects the part array and instanceIndex
// the instance inside it. The value -1 in either means unpackaged and gives null.
ComponentInstance* SpiceDoc::InstanceOf(const Part& part) const
{
    if (part.packageIndex < 0 || part.packageIndex >= static_cast<int>(partArrays.size()))
        return nullptr;
    const PartArray& pa = *partArrays[static_cast<std::size_t>(part.packageIndex)];
    if (part.instanceIndex < 0 || part.instanceIndex >= static_cast<int>(pa.instances.size()))
        return nullptr;
    return pa.instances[static_cast<std::size_t>(part.instanceIndex)].get();
}

void SpiceDoc::SetupNewPart(Part& part)
{
    SetupNewPart(part, nullptr, -1);
}

namespace {

// What a registration asks for: the part's component key and, when the
// caller names a component, its name, the pinout and swap lines that define
// it and the component it must be a section of.
struct ComponentRequest {
    // The key as ComponentKey makes it; it selects the component chain.
    std::string key;
    bool named = false;
    std::string name;
    std::string pinoutLine;
    std::string swapText;
    // An index into packages that the section must match, or -1 to accept whichever component the
    // other conditions allow.
    int componentIndex = -1;
};

// A named component: the caller's text is its pinout line, followed by its
// swap lines when it has any; the caller gets the component name back alone.
void ReadNamedComponent(std::string& text, ComponentRequest& request)
{
    // For "AB 1 2\nAB 3" the pinout line is "AB 1 2", the swap text is "AB 3", and the caller's
    // string shrinks to "AB".
    text = platform::trimmedLeft(text);
    if (!text.empty()) {
        const std::size_t lf = text.find('\n');
        request.pinoutLine = text.substr(0, lf);
        if (lf != std::string::npos)
            request.swapText = text.substr(lf + 1);
        const std::size_t blank = text.find(' ');
        if (blank != std::string::npos && blank > 0)
            text.erase(blank);
        // The first blank may lie on the second line: "AB\nAB 3" is cut to "AB\nAB" above, so the
        // line break needs a cut of its own.
        const std::size_t lf2 = text.find('\n');
        if (lf2 != std::string::npos)
            text.erase(lf2);
    }
    request.name = text;
    request.named = true;
}

// The reference prefix of the part's package ("U" of "U12 "), without its
// number; empty when the part has no package.
std::string PackagePrefix(const SpiceDoc& doc, const Part& part)
{
    std::string prefix;
    if (part.packageIndex >= 0 && part.packageIndex < static_cast<int>(doc.partArrays.size())) {
        // Digits and blanks are stripped from the end only, so digits inside a prefix survive:
        // "A1B12" gives "A1B".
        prefix = doc.partArrays[static_cast<std::size_t>(part.packageIndex)]->refDes;
        while (!prefix.empty() && (prefix.back() == ' ' || std::isdigit(static_cast<unsigned char>(prefix.back()))))
            prefix.pop_back();
    }
    return prefix;
}

// Key and name are matched in any case here, whereas ChainHead and FindFreeSection compare them
// exactly.
bool KeyHasComponent(const SpiceDoc& doc, const std::string& key, const std::string& name)
{
    for (const auto& c : doc.packages)
        if (c && StrEqualNoCase(c->key, key) && StrEqualNoCase(c->name, name))
            return true;
    return false;
}

// Reads the components of the request's key for a part that was in a
// package: from its subcircuit's text (else from the pinout line the caller
// gave), or with its model from the library.
void LoadComponentsOfKey(SpiceDoc& doc, Part& part, const ComponentRequest& request)
{
    if (part.packageIndex < 0 || part.instanceIndex < 0)
        return;
    auto* x = dynamic_cast<xSubckt*>(&part);
    if (x && x->currentIndex >= 0) {
        SubCkt* s = doc.subckts.at(x->currentIndex);
        // The operands depend on their order: the subcircuit's text is read first, so that the
        // name check sees the components just added. The caller's pinout line is used when that
        // text had no pinout or still lacks the requested name.
        if (s &&
            (!doc.ReadPinoutAndSwap(s->text, request.key) ||
             (request.named && !KeyHasComponent(doc, request.key, request.name))) &&
            !request.pinoutLine.empty()) {
            const int c = doc.ParsePinoutLine(request.pinoutLine, request.key);
            if (!request.swapText.empty())
                doc.packages[static_cast<std::size_t>(c)]->SetSwapLine(request.swapText);
        }
    } else {
        part.LoadModelFromLibrary(1, 0);
    }
    part.InitFailureModes();
    part.OnModelLevelChanged();
}

// A part without a component leaves its package and, unless its label is
// its own, gets the next number of its letter (a label that was made unique
// with "x" gets its number back).
void NumberUnpackagedPart(const SpiceDoc& doc, Part& part, bool custom)
{
    // Clearing all three indexes keeps InstanceOf from finding an instance for the part.
    part.packageIndex = part.instanceIndex = part.gateIndex = -1;
    if (custom)
        return;
    if (part.refDes.empty()) {
        part.refNumber = doc.NextRefNumber(part.letter);
        part.refDes = std::string(1, part.letter) + std::to_string(part.refNumber);
    } else if (part.refDes.back() == 'x') {
        std::string base = part.refDes;
        while (!base.empty() && (base.back() == 'x' || std::isdigit(static_cast<unsigned char>(base.back()))))
            base.pop_back();
        part.refDes = base + std::to_string(part.refNumber);
    }
}

// A package instance of the part's part number with a free section of the
// requested component; the part gets its package and instance indexes.
ComponentInstance* FindFreeSection(SpiceDoc& doc, Part& part, const ComponentRequest& request)
{
    // Looks through the part arrays in order and takes the first fitting instance. Part number,
    // key and requested name must match exactly. The part gets two of its indexes here; the
    // section itself is assigned by TakeFreeSection.
    for (std::size_t i = 0; i < doc.partArrays.size(); ++i) {
        PartArray& pa = *doc.partArrays[i];
        if (pa.partNumber != part.partNumber)
            continue;
        for (std::size_t j = 0; j < pa.instances.size(); ++j) {
            ComponentInstance& inst = *pa.instances[j];
            if (inst.full || (request.componentIndex >= 0 && inst.component != request.componentIndex))
                continue;
            // An instance whose component index is out of range cannot be checked against the
            // request, so it is passed over.
            if (inst.component < 0 || inst.component >= static_cast<int>(doc.packages.size()))
                continue;
            const Component& comp = *doc.packages[static_cast<std::size_t>(inst.component)];
            if (comp.key != request.key || (request.named && comp.name != request.name))
                continue;
            part.packageIndex = static_cast<std::int32_t>(i);
            part.instanceIndex = static_cast<std::int32_t>(j);
            return &inst;
        }
    }
    return nullptr;
}

// The part takes the first free section of the instance.
void TakeFreeSection(ComponentInstance& instance, Part& part)
{
    auto& slots = instance.gateParts;
    // Slots hold part ids as unsigned values, and a free slot holds 0xFFFFFFFF, which reads as -1
    // once cast. With slots {5, free}, part 9 takes slot 1, gets gateIndex 1 and leaves the
    // instance full.
    for (std::size_t s = 0; s < slots.size(); ++s)
        if (static_cast<std::int32_t>(slots[s]) < 0) {
            slots[s] = static_cast<std::uint32_t>(part.partId);
            part.gateIndex = static_cast<std::int32_t>(s);
            break;
        }
    instance.full =
        std::none_of(slots.begin(), slots.end(), [](std::uint32_t v) { return static_cast<std::int32_t>(v) < 0; });
}

// The component a new instance is made of: the requested one, else the
// chain head, or the chain's component of the requested name.
int ComponentOfNewInstance(const SpiceDoc& doc, int head, const ComponentRequest& request)
{
    int c = request.componentIndex >= 0 ? request.componentIndex : head;
    // A name not found along the chain falls back to the component chosen above.
    if (request.named)
        for (int i = c, prev = -1; i >= 0 && i < static_cast<int>(doc.packages.size()) && i > prev;
             prev = i, i = doc.packages[static_cast<std::size_t>(i)]->next)
            if (doc.packages[static_cast<std::size_t>(i)]->name == request.name)
                return i;
    return c;
}

// A part array without instances, else a new one at the end.
std::size_t FreePartArray(SpiceDoc& doc)
{
    // ReleaseSection leaves an emptied array in its place because parts refer to arrays by
    // position; such an array is reused here before the list grows.
    for (std::size_t i = 0; i < doc.partArrays.size(); ++i)
        if (doc.partArrays[i] && doc.partArrays[i]->instances.empty())
            return i;
    doc.partArrays.push_back(std::make_unique<PartArray>());
    return doc.partArrays.size() - 1;
}

// The part opens a new package instance as its first section; unless its
// label is its own, the part and the package get their reference number.
void OpenNewInstance(SpiceDoc& doc, Part& part, int head, const ComponentRequest& request, const std::string& prefix,
                     bool custom)
{
    const int c = ComponentOfNewInstance(doc, head, request);
    const std::size_t paIndex = FreePartArray(doc);
    PartArray& pa = *doc.partArrays[paIndex];
    part.packageIndex = static_cast<std::int32_t>(paIndex);
    // A component index outside packages counts as one section, so the instance still has a slot
    // for the part.
    const int gates = c >= 0 && c < static_cast<int>(doc.packages.size())
                          ? static_cast<int>(doc.packages[static_cast<std::size_t>(c)]->gates.size())
                          : 1;
    pa.instances.push_back(std::make_unique<ComponentInstance>(c, std::max(gates, 1), part.partId));
    part.instanceIndex = static_cast<std::int32_t>(pa.instances.size() - 1);
    pa.partNumber = part.partNumber;
    part.gateIndex = 0;
    // The part itself fills the first slot, so a single-section component is full at once and
    // FindFreeSection will skip it.
    pa.instances.back()->full = gates <= 1 ? 1 : 0;
    if (custom)
        return;
    // A negative number means the part was never numbered; part and package then share the next
    // free number of the part's letter.
    if (part.refNumber < 0) {
        part.refNumber = doc.NextRefNumber(part.letter);
        part.refDes = prefix + std::to_string(part.refNumber);
        pa.refNumber = part.refNumber;
        pa.refDes = part.refDes;
    }
    // With no prefix, the label made above would be a bare number, so the package's reference is
    // built from the part's letter. SectionLabel then hands that reference to the part.
    if (prefix.empty()) {
        pa.refNumber = part.refNumber;
        pa.refDes = std::string(1, part.letter) + std::to_string(part.refNumber);
    } else {
        pa.refDes = part.refDes;
    }
}

// The label of a section: the package's reference, the instance letter
// after the first instance and the section letter of a multi-section
// component.
std::string SectionLabel(Part& part, const PartArray& pa, const std::string& prefix, const Component* comp)
{
    std::string label;
    if (prefix.empty()) {
        label = pa.refDes;
    } else {
        // A part without a usable number of its own takes the package's.
        if (part.refNumber < 1)
            part.refNumber = pa.refNumber;
        label = prefix + std::to_string(part.refNumber);
    }
    // With package reference "U3", the second section of the first instance becomes "U3B". The
    // first section of a two-section component becomes "U3A", while a single-section component in
    // the first instance stays "U3".
    if (part.instanceIndex > 0)
        label += static_cast<char>('A' + part.instanceIndex);
    if (part.gateIndex > 0 || (comp && comp->gates.size() > 1))
        label += static_cast<char>('A' + part.gateIndex);
    return label;
}

// Gives the part its section label, with "x" appended while another live
// part has it; the drawing redraws the part when its label changed.
void ApplySectionLabel(SpiceDoc& doc, Part& part, std::string label)
{
    const std::string old = part.refDes;
    part.refDes.clear();
    bool appended = false;
    // Labels are compared in any case and deleted parts do not count. If "U3" is taken the label
    // becomes "U3x", then "U3xx"; it grows on every pass, so it eventually passes all labels in
    // use.
    for (;;) {
        bool clash = false;
        for (const auto& p : doc.parts)
            if (p && p.get() != &part && p->deletedState == 0 && StrEqualNoCase(p->refDes, label))
                clash = true;
        if (!clash)
            break;
        label += "x";
        appended = true;
    }
    part.refDes = label;
    if (label != old || appended) {
        doc.SetLabel(part.partId, label);
        if (doc.drawing.IsAttached())
            doc.drawing.InvalidatePart(part.partId);
    }
}

} // namespace

// Places a part in a package section. It finds the chain for the part's key, loads components if
// the chain or the requested name is missing, then takes a free section of an existing instance or
// opens a new one, and finally labels the part. On return componentName, if given, holds just the
// component's name. A part with an empty key is left unchanged.
void SpiceDoc::SetupNewPart(Part& part, std::string* componentName, int componentIndex)
{
    // A label that does not begin with the part's letter counts as the part's own and is kept:
    // "AMP" on an 'M' part stays, "M4" may be renumbered. This is decided before the steps below
    // can change the label.
    const bool custom = !part.refDes.empty() && part.refDes[0] != part.letter;
    ComponentRequest request;
    request.key = ComponentKey(part);
    if (request.key.empty())
        return;
    request.componentIndex = componentIndex;
    if (componentName)
        ReadNamedComponent(*componentName, request);
    // The prefix comes from the package the part is in now, so it must be read before a new
    // section overwrites packageIndex.
    const std::string prefix = PackagePrefix(*this, part);
    int head = ChainHead(request.key);
    // An existing chain is not enough when the caller names a component it lacks; that forces
    // another load.
    const bool nameMissing =
        request.named && !request.name.empty() && !KeyHasComponent(*this, request.key, request.name);
    if (head < 0 || nameMissing) {
        LoadComponentsOfKey(*this, part, request);
        // Loading may have created the chain, so the head is looked up again before the part is
        // treated as unpackaged.
        head = ChainHead(request.key);
        if (head < 0) {
            NumberUnpackagedPart(*this, part, custom);
            return;
        }
    }
    if (ComponentInstance* free = FindFreeSection(*this, part, request))
        TakeFreeSection(*free, part);
    else
        OpenNewInstance(*this, part, head, request, prefix, custom);
    Component* comp = ComponentOf(part);
    if (comp)
        part.SetProperty(GetTypeRow(part), comp->name);
    if (custom)
        return;
    // Both ways of getting a section have set packageIndex to a valid array by this point.
    const PartArray& pa = *partArrays[static_cast<std::size_t>(part.packageIndex)];
    ApplySectionLabel(*this, part, SectionLabel(part, pa, prefix, comp));
}

// Finds the row by its name, not by a fixed position; rows without a name are skipped, and -1
// means the part has no such row.
int SpiceDoc::GetTypeRow(const Part& part) const
{
    for (int row = 0; row < part.instanceRowCount; ++row) {
        const char* n = part.InstanceRow(row).name;
        if (n && std::string(n) == kRowType)
            return row;
    }
    return -1;
}

// Frees the part's slot and removes the instance once no slot is occupied. Returns 1 if the part's
// id was found in the instance, otherwise 0. The part's own indexes are left as they were;
// ReleasePartFromPackage resets them.
int SpiceDoc::ReleaseSection(Part& part)
{
    ComponentInstance* inst = InstanceOf(part);
    if (!inst)
        return 0;
    bool found = false;
    for (auto& s : inst->gateParts)
        if (static_cast<std::int32_t>(s) == part.partId) {
            s = 0xFFFFFFFFu;
            found = true;
        }
    inst->full = 0;
    // One occupied slot is enough to keep the instance, and with it the positions of the instances
    // behind it.
    for (auto s : inst->gateParts)
        if (static_cast<std::int32_t>(s) >= 0)
            return found ? 1 : 0;
    PartArray& pa = *partArrays[static_cast<std::size_t>(part.packageIndex)];
    pa.instances.erase(pa.instances.begin() + part.instanceIndex);
    // The instances after the erased one move down a place: so do the
    // indexes their parts hold.
    for (const auto& p : parts)
        if (p && p->packageIndex == part.packageIndex && p->instanceIndex > part.instanceIndex)
            --p->instanceIndex;
    // The array is blanked but not erased, since erasing would shift the packageIndex of parts in
    // later arrays. FreePartArray hands it out again.
    if (pa.instances.empty()) {
        pa.partNumber.clear();
        pa.refDes.clear();
        pa.refNumber = -1;
    }
    return found ? 1 : 0;
}

void SpiceDoc::ReleasePartFromPackage(Part& part)
{
    ReleaseSection(part);
    // The indexes are reset last because ReleaseSection needs them to find the instance.
    part.packageIndex = part.instanceIndex = part.gateIndex = -1;
}

// Checks that the array the part points to has its part number and holds its id in the instance it
// names. Returns 0 when this holds, when the part is deleted or unpackaged, or after a repair; 1
// means the data does not agree. With repair set, a mismatch also shows a message.
int SpiceDoc::CheckComponentData(Part& part, bool repair)
{
    if (part.deletedState != 0 || part.packageIndex < 0)
        return 0;
    auto holds = [&](const PartArray& pa) {
        if (!StrEqualNoCase(pa.partNumber, part.partNumber))
            return false;
        if (part.instanceIndex < 0 || part.instanceIndex >= static_cast<int>(pa.instances.size()))
            return false;
        for (auto s : pa.instances[static_cast<std::size_t>(part.instanceIndex)]->gateParts)
            if (static_cast<std::int32_t>(s) == part.partId)
                return true;
        return false;
    };
    if (part.packageIndex < static_cast<int>(partArrays.size()) &&
        holds(*partArrays[static_cast<std::size_t>(part.packageIndex)]))
        return 0;
    if (!repair)
        return 1;
    bool repaired = false;
    // Repair looks for another array that fits with the part's present instanceIndex, and changes
    // just packageIndex. If several fit, the last one wins.
    for (std::size_t i = 0; i < partArrays.size(); ++i)
        if (partArrays[i] && holds(*partArrays[i])) {
            part.packageIndex = static_cast<std::int32_t>(i);
            repaired = true;
        }
    // With no part arrays at all there is nothing to point to, so the part simply becomes
    // unpackaged.
    if (!repaired && partArrays.empty()) {
        part.packageIndex = part.instanceIndex = -1;
        repaired = true;
    }
    platform::messages().show(repaired ? "Component data errors have been corrected for " + part.refDes + "."
                                       : "Component data for " + part.refDes +
                                             " is corrupted.\r\nThe part should be deleted and replaced.",
                              "", platform::mb::Ok);
    return repaired ? 0 : 1;
}

// Brings the slot count of the instances in line with the section count of their component:
// missing slots are added as free ones, and surplus slots are moved into new part arrays.
void SpiceDoc::RepairPackageInstances()
{
    // Counting down from the end means that the arrays appended during the repair are not visited
    // themselves.
    for (std::size_t i = partArrays.size(); i-- > 0;) {
        if (!partArrays[i])
            continue;
        for (auto& instPtr : partArrays[i]->instances) {
            ComponentInstance& inst = *instPtr;
            const std::size_t n = static_cast<std::size_t>(std::max(InstancePartCount(inst), 0));
            auto& slots = inst.gateParts;
            if (n == 0)
                continue;
            if (slots.size() == n) {
                inst.full = std::none_of(slots.begin(), slots.end(),
                                         [](std::uint32_t v) { return static_cast<std::int32_t>(v) < 0; });
            } else if (slots.size() < n) {
                slots.resize(n, 0xFFFFFFFFu);
                inst.full = 0;
            } else {
                // Occupied slots beyond the component's sections move into
                // new package instances of the same part number.
                std::vector<std::uint32_t> extra(slots.begin() + static_cast<std::ptrdiff_t>(n), slots.end());
                slots.resize(n);
                const char letter = partArrays[i]->refDes.empty() ? 'U' : partArrays[i]->refDes[0];
                // With n = 2 and slots {1, 2, 3, 4, 5}, the surplus {3, 4, 5} gives two new
                // arrays, one with {3, 4} and one with {5, free}.
                for (std::size_t from = 0; from < extra.size(); from += n) {
                    auto pa = std::make_unique<PartArray>();
                    pa->partNumber = partArrays[i]->partNumber;
                    pa->refNumber = NextRefNumber(letter);
                    pa->refDes = std::string(1, letter) + std::to_string(pa->refNumber);
                    auto ci = std::make_unique<ComponentInstance>();
                    ci->component = inst.component;
                    for (std::size_t k = from; k < std::min(from + n, extra.size()); ++k)
                        ci->gateParts.push_back(extra[k]);
                    // This is evaluated before the padding below, while the size still tells how
                    // many slots were copied.
                    ci->full = ci->gateParts.size() == n && static_cast<std::int32_t>(ci->gateParts.back()) >= 0;
                    ci->gateParts.resize(n, 0xFFFFFFFFu);
                    pa->instances.push_back(std::move(ci));
                    // The size before the append is the position the new array will get, so the
                    // moved parts can be pointed to it in advance.
                    const std::size_t newIndex = partArrays.size();
                    for (std::size_t k = 0; k < n; ++k)
                        if (Part* p = partAt(static_cast<std::int32_t>(pa->instances[0]->gateParts[k]))) {
                            p->packageIndex = static_cast<std::int32_t>(newIndex);
                            p->instanceIndex = 0;
                            p->gateIndex = static_cast<std::int32_t>(k);
                        }
                    partArrays.push_back(std::move(pa));
                }
                inst.full = 1;
            }
        }
    }
}

// Renumbers a part. An unpackaged part or a single-section one is simply relabelled. In a
// multi-section package, a label not yet in use renames the package with all sections of the
// instance. If a package already has the label, the part trades with the one in the given section
// there.
void SpiceDoc::SetRefNum(int partId, int number, int section)
{
    Part* p = partAt(partId);
    if (!p)
        return;
    // The base is what stands before the first digit: "U12B" with number 5 gives "U5". The part's
    // letter steps in when nothing is left, as for a label that starts with a digit.
    std::string base = p->refDes.substr(0, p->refDes.find_first_of("0123456789"));
    if (base.empty())
        base = std::string(1, p->letter);
    const std::string label = base + std::to_string(number);
    auto relabel = [&](Part& part, const std::string& text, int refNumber) {
        part.refDes = text;
        PropagateTestPointLabel(part, part);
        part.refNumber = refNumber;
        part.SetRefDes("");
        if (drawing.IsAttached()) {
            drawing.InvalidatePart(part.partId);
            drawing.SetDirty();
        }
    };
    ComponentInstance* inst = InstanceOf(*p);
    if (!inst) {
        relabel(*p, label, number);
        return;
    }
    PartArray& own = *partArrays[static_cast<std::size_t>(p->packageIndex)];
    auto relabelInstance = [&](PartArray& pa, ComponentInstance& ci) {
        for (std::size_t s = 0; s < ci.gateParts.size(); ++s)
            if (Part* q = partAt(static_cast<std::int32_t>(ci.gateParts[s]))) {
                std::string text = pa.refDes;
                // A section letter is added when the instance has several slots, so "U5" with two
                // slots gives "U5A" and "U5B".
                if (ci.gateParts.size() > 1)
                    text += static_cast<char>('A' + s);
                q->gateIndex = static_cast<std::int32_t>(s);
                relabel(*q, text, pa.refNumber);
            }
    };
    if (inst->gateParts.size() == 1) {
        if (label != p->refDes) {
            own.refNumber = number;
            own.refDes = label;
            relabel(*p, label, number);
        }
        return;
    }
    PartArray* target = nullptr;
    for (auto& pa : partArrays)
        if (pa && pa->refDes == label)
            target = pa.get();
    if (!target) {
        if (label != p->refDes) {
            own.refNumber = number;
            own.refDes = label;
            relabelInstance(own, *inst);
        }
        return;
    }
    Part* other = nullptr;
    ComponentInstance* t = nullptr;
    // The target is searched at the same instance position as the part's own, and section is the
    // slot number there, counted from 0.
    if (p->instanceIndex < static_cast<int>(target->instances.size())) {
        t = target->instances[static_cast<std::size_t>(p->instanceIndex)].get();
        if (section >= 0 && section < static_cast<int>(t->gateParts.size()))
            other = partAt(static_cast<std::int32_t>(t->gateParts[static_cast<std::size_t>(section)]));
    }
    if (other == p)
        return;
    // With no part in the requested section there is nothing to trade with, so labels and packages
    // stay as they are.
    if (!other) {
        if (drawing.IsAttached())
            drawing.SetDirty();
        return;
    }
    // Parts with different part numbers cannot share a package. The two packages therefore trade
    // references, and the sections of both instances are relabelled from them.
    if (!StrEqualNoCase(p->partNumber, other->partNumber)) {
        std::swap(own.refNumber, target->refNumber);
        std::swap(own.refDes, target->refDes);
        relabelInstance(own, *inst);
        relabelInstance(*target, *t);
    } else {
        // With equal part numbers the two parts change places instead: label, number and all three
        // position indexes are swapped.
        std::swap(p->refDes, other->refDes);
        std::swap(p->packageIndex, other->packageIndex);
        std::swap(p->instanceIndex, other->instanceIndex);
        std::swap(p->refNumber, other->refNumber);
        std::swap(p->gateIndex, other->gateIndex);
        // The slots are written after the swap, so InstanceOf already gives each part's new
        // instance. If p moves from package 0, slot 0 to package 2, slot 1, its id goes into slot
        // 1 of package 2 and the other id into slot 0 of package 0.
        for (Part* q : {p, other})
            if (ComponentInstance* ci = InstanceOf(*q))
                if (q->gateIndex >= 0 && q->gateIndex < static_cast<int>(ci->gateParts.size()))
                    ci->gateParts[static_cast<std::size_t>(q->gateIndex)] = static_cast<std::uint32_t>(q->partId);
        for (Part* q : {p, other}) {
            q->SetRefDes("");
            if (drawing.IsAttached())
                drawing.InvalidatePart(q->partId);
        }
    }
    if (drawing.IsAttached())
        drawing.SetDirty();
}

// ---- what the Label page's apply asks ----------------------------------------------

void SpiceDoc::PartNumberEdited(Part& part, int key, const std::string& value)
{
    if (StrEqualNoCase(value, part.partNumber) || part.packageIndex < 0 ||
        part.packageIndex >= static_cast<int>(partArrays.size()))
        return;
    // FindFreeSection and CheckComponentData compare parts with this number, so it has to follow
    // the edit.
    partArrays[static_cast<std::size_t>(part.packageIndex)]->partNumber = value;
    ComponentInstance* slot = InstanceOf(part);
    if (!slot)
        return;
    std::vector<Part*> others;
    for (std::uint32_t id : slot->gateParts)
        if (Part* q = partAt(static_cast<std::int32_t>(id)); q && q != &part)
            others.push_back(q);
    // A part alone in its slot has no one to pass the number on to.
    for (Part* q : others) {
        q->partNumber = value;
        q->SetProperty(key, value);
        q->SetRefDes("");
        if (drawing.IsAttached())
            drawing.InvalidatePart(q->partId);
    }
}

// A changed label is also handed to the package, so that both keep the same reference; the test
// point label is passed on whether or not the label changed.
void SpiceDoc::DesignatorApplied(Part& part, bool changed)
{
    if (changed && part.packageIndex >= 0 && part.packageIndex < static_cast<int>(partArrays.size()))
        partArrays[static_cast<std::size_t>(part.packageIndex)]->TakeReference(part.refDes);
    PropagateTestPointLabel(part, part);
}

void SpiceDoc::JoinComponentOfType(Part& part, const std::string& type)
{
    // SetupNewPart shortens the string it is given to the component's name, so it works on a copy.
    std::string component = type;
    SetupNewPart(part, &component, -1);
    if (drawing.IsAttached())
        drawing.InvalidatePart(part.partId);
}

void SpiceDoc::RedrawPartWithSymbol(Part& part)
{
    if (!drawing.IsAttached())
        return;
    drawing.InvalidatePart(part.partId);
    // The symbol is replaced only when the part has a symbol path; otherwise the redraw above is
    // all that happens.
    if (!part.symbolPath.empty())
        drawing.ReplaceSymbol(part.partId, part.symbolPath);
}

} // namespace browser
