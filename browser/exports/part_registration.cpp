// The physical side of parts: components read from the "*pinout" and
// "*swap" lines of library entries, package instances with their sections,
// registration of new, loaded and pasted parts, reference numbering, the
// consistency check and the repair after loading.
#include "browser/netlist/spice_doc.h"

#include "browser/parts/spice_text.h"
#include "platform/message_service.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>

namespace browser {

namespace {

// Takes one token off the front of text: white space dropped, a separator
// alone, else the text up to the next separator.
std::string PopToken(std::string& text)
{
    static const std::string separators = ",;:=() '\n\r";
    std::size_t b = 0;
    while (b < text.size() && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    text.erase(0, b);
    if (text.empty())
        return {};
    if (separators.find(text[0]) != std::string::npos) {
        std::string t(1, text[0]);
        text.erase(0, 1);
        return t;
    }
    const std::size_t end = text.find_first_of(separators);
    std::string t = text.substr(0, end);
    text.erase(0, end == std::string::npos ? text.size() : end);
    return t;
}

// The text of a "*pinout " or "*swap " line from pos, with "+" continuation
// lines joined (the "+" dropped).
std::string LineWithContinuations(const std::string& text, std::size_t pos)
{
    std::string out;
    for (;;) {
        std::size_t lf = text.find('\n', pos);
        const std::string piece = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        out += piece;
        if (lf == std::string::npos || lf + 1 >= text.size() || text[lf + 1] != '+')
            break;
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

std::string FirstWord(const std::string& s)
{
    const std::size_t blank = s.find(' ');
    if (blank == std::string::npos)
        return s;
    return blank == 0 ? std::string() : s.substr(0, blank);
}

} // namespace

int SpiceDoc::ChainHead(const std::string& key) const
{
    for (std::size_t i = 0; i < packages.size(); ++i)
        if (packages[i] && packages[i]->first == static_cast<int>(i) && packages[i]->key == key)
            return static_cast<int>(i);
    return -1;
}

int SpiceDoc::ParsePinoutLine(const std::string& line, const std::string& key)
{
    std::string text = line;
    const std::string name = PopToken(text);
    const int head = ChainHead(key);
    int last = -1, same = -1;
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
    c->first = head >= 0 ? head : index;
    c->gates.push_back(std::make_unique<Package>());
    Package* filling = c->gates.back().get();
    for (std::string t = PopToken(text); !t.empty(); t = PopToken(text)) {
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
    c->next = old.next;
    c->first = old.first;
    packages[static_cast<std::size_t>(same)] = std::move(c);
    return same;
}

int SpiceDoc::ReadPinoutAndSwap(const std::string& entry, const std::string& key)
{
    int found = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = entry.find("*pinout ", from);
        if (at == std::string::npos)
            break;
        std::string text = platform::trimmedLeft(LineWithContinuations(entry, at + 8));
        from = at + 1;
        if (text.empty())
            continue;
        found = 1;
        const std::string name = FirstWord(text);
        const int index = ParsePinoutLine(text, key);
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

Component* SpiceDoc::ComponentOf(const Part& part) const
{
    const ComponentInstance* inst = InstanceOf(part);
    if (!inst || inst->component < 0 || inst->component >= static_cast<int>(packages.size()))
        return nullptr;
    return packages[static_cast<std::size_t>(inst->component)].get();
}

ComponentInstance* SpiceDoc::InstanceOf(const Part& part) const
{
    if (part.packageIndex < 0 || part.packageIndex >= static_cast<int>(partArrays.size()))
        return nullptr;
    const PartArray& pa = *partArrays[static_cast<std::size_t>(part.packageIndex)];
    if (part.instanceIndex < 0 || part.instanceIndex >= static_cast<int>(pa.instances.size()))
        return nullptr;
    return pa.instances[static_cast<std::size_t>(part.instanceIndex)].get();
}

void SpiceDoc::SetupNewPart(Part& part) { SetupNewPart(part, nullptr, -1); }

void SpiceDoc::SetupNewPart(Part& part, std::string* componentName, int componentIndex)
{
    const bool custom = !part.refDes.empty() && part.refDes[0] != part.letter;
    // Library reads file components under the model name and the part
    // number; subcircuit calls and code models name their model apart
    // from the part, whose name stands as the part number.
    std::string modelName = part.name;
    std::string partNumberOfKey = part.partNumber;
    if (auto* x = dynamic_cast<const xSubckt*>(&part)) { // code models too
        modelName = x->modelName;
        partNumberOfKey = x->name;
    }
    if (modelName.size() < 2)
        return;
    std::string name, pinoutLine, swapText;
    bool named = false;
    if (componentName) {
        *componentName = platform::trimmedLeft(*componentName);
        if (!componentName->empty()) {
            const std::size_t lf = componentName->find('\n');
            pinoutLine = componentName->substr(0, lf);
            if (lf != std::string::npos)
                swapText = componentName->substr(lf + 1);
            const std::size_t blank = componentName->find(' ');
            if (blank != std::string::npos && blank > 0)
                componentName->erase(blank);
            const std::size_t lf2 = componentName->find('\n');
            if (lf2 != std::string::npos)
                componentName->erase(lf2);
        }
        name = *componentName;
        named = true;
    }
    const std::string key = modelName + ":" + partNumberOfKey;
    std::string prefix;
    if (part.packageIndex >= 0 && part.packageIndex < static_cast<int>(partArrays.size())) {
        prefix = partArrays[static_cast<std::size_t>(part.packageIndex)]->refDes;
        while (!prefix.empty() && (prefix.back() == ' ' || std::isdigit(static_cast<unsigned char>(prefix.back()))))
            prefix.pop_back();
    }
    auto keyHasName = [&](const std::string& n) {
        for (const auto& c : packages)
            if (c && StrEqualNoCase(c->key, key) && StrEqualNoCase(c->name, n))
                return true;
        return false;
    };
    int head = ChainHead(key);
    if (head < 0 || (named && !name.empty() && !keyHasName(name))) {
        if (part.packageIndex >= 0 && part.instanceIndex >= 0) {
            auto* x = dynamic_cast<xSubckt*>(&part);
            if (x && x->currentIndex >= 0) {
                if (SubCkt* s = subckts.at(x->currentIndex)) {
                    if (!ReadPinoutAndSwap(s->text, key) || (named && !keyHasName(name))) {
                        if (!pinoutLine.empty()) {
                            const int c = ParsePinoutLine(pinoutLine, key);
                            if (!swapText.empty())
                                packages[static_cast<std::size_t>(c)]->SetSwapLine(swapText);
                        }
                    }
                }
            } else {
                part.LoadModelFromLibrary(1, 0);
            }
            part.InitFailureModes();
            part.OnModelLevelChanged();
        }
        head = ChainHead(key);
        if (head < 0) {
            part.packageIndex = part.instanceIndex = part.gateIndex = -1;
            if (!custom) {
                if (part.refDes.empty()) {
                    part.refNumber = NextRefNumber(part.letter);
                    part.refDes = std::string(1, part.letter) + std::to_string(part.refNumber);
                } else if (part.refDes.back() == 'x') {
                    std::string base = part.refDes;
                    while (!base.empty() && (base.back() == 'x' || std::isdigit(static_cast<unsigned char>(base.back()))))
                        base.pop_back();
                    part.refDes = base + std::to_string(part.refNumber);
                }
            }
            return;
        }
    }
    // A free section in an existing package instance.
    ComponentInstance* chosen = nullptr;
    for (std::size_t i = 0; i < partArrays.size() && !chosen; ++i) {
        PartArray& pa = *partArrays[i];
        if (pa.partNumber != part.partNumber)
            continue;
        for (std::size_t j = 0; j < pa.instances.size(); ++j) {
            ComponentInstance& inst = *pa.instances[j];
            if (inst.full || (componentIndex >= 0 && inst.component != componentIndex))
                continue;
            if (inst.component < 0 || inst.component >= static_cast<int>(packages.size()))
                continue;
            const Component& comp = *packages[static_cast<std::size_t>(inst.component)];
            if (comp.key != key || (named && comp.name != name))
                continue;
            chosen = &inst;
            part.packageIndex = static_cast<std::int32_t>(i);
            part.instanceIndex = static_cast<std::int32_t>(j);
            break;
        }
    }
    if (chosen) {
        auto& slots = chosen->gateParts;
        for (std::size_t s = 0; s < slots.size(); ++s)
            if (static_cast<std::int32_t>(slots[s]) < 0) {
                slots[s] = static_cast<std::uint32_t>(part.partId);
                part.gateIndex = static_cast<std::int32_t>(s);
                break;
            }
        chosen->full = std::none_of(slots.begin(), slots.end(), [](std::uint32_t v) {
            return static_cast<std::int32_t>(v) < 0;
        });
    } else {
        int c = componentIndex >= 0 ? componentIndex : head;
        if (named)
            for (int i = c, prev = -1; i >= 0 && i < static_cast<int>(packages.size()) && i > prev;
                 prev = i, i = packages[static_cast<std::size_t>(i)]->next)
                if (packages[static_cast<std::size_t>(i)]->name == name) {
                    c = i;
                    break;
                }
        std::size_t paIndex = partArrays.size();
        for (std::size_t i = 0; i < partArrays.size(); ++i)
            if (partArrays[i] && partArrays[i]->instances.empty()) {
                paIndex = i;
                break;
            }
        if (paIndex == partArrays.size())
            partArrays.push_back(std::make_unique<PartArray>());
        PartArray& pa = *partArrays[paIndex];
        part.packageIndex = static_cast<std::int32_t>(paIndex);
        const int gates = c >= 0 && c < static_cast<int>(packages.size())
            ? static_cast<int>(packages[static_cast<std::size_t>(c)]->gates.size())
            : 1;
        pa.instances.push_back(std::make_unique<ComponentInstance>(c, std::max(gates, 1), part.partId));
        part.instanceIndex = static_cast<std::int32_t>(pa.instances.size() - 1);
        pa.partNumber = part.partNumber;
        part.gateIndex = 0;
        pa.instances.back()->full = gates <= 1 ? 1 : 0;
        if (!custom) {
            if (part.refNumber < 0) {
                part.refNumber = NextRefNumber(part.letter);
                part.refDes = prefix + std::to_string(part.refNumber);
                pa.refNumber = part.refNumber;
                pa.refDes = part.refDes;
            }
            if (prefix.empty()) {
                pa.refNumber = part.refNumber;
                pa.refDes = std::string(1, part.letter) + std::to_string(part.refNumber);
            } else {
                pa.refDes = part.refDes;
            }
        }
    }
    Component* comp = ComponentOf(part);
    if (comp)
        part.SetProperty(GetTypeRow(part), comp->name);
    if (custom)
        return;
    PartArray& pa = *partArrays[static_cast<std::size_t>(part.packageIndex)];
    std::string label;
    if (prefix.empty()) {
        label = pa.refDes;
    } else {
        if (part.refNumber < 1)
            part.refNumber = pa.refNumber;
        label = prefix + std::to_string(part.refNumber);
    }
    if (part.instanceIndex > 0)
        label += static_cast<char>('A' + part.instanceIndex);
    if (part.gateIndex > 0 || (comp && comp->gates.size() > 1))
        label += static_cast<char>('A' + part.gateIndex);
    const std::string old = part.refDes;
    part.refDes.clear();
    bool appended = false;
    for (;;) {
        bool clash = false;
        for (const auto& p : parts)
            if (p && p.get() != &part && p->deletedState == 0 && StrEqualNoCase(p->refDes, label))
                clash = true;
        if (!clash)
            break;
        label += "x";
        appended = true;
    }
    part.refDes = label;
    if (label != old || appended) {
        SetLabel(part.partId, label);
        if (drawing.IsAttached())
            drawing.InvalidatePart(part.partId);
    }
}

int SpiceDoc::GetTypeRow(const Part& part) const
{
    for (int row = 0; row < part.instanceRowCount; ++row) {
        const char* n = part.InstanceRow(row).name;
        if (n && std::string(n) == kRowType)
            return row;
    }
    return -1;
}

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
    for (auto s : inst->gateParts)
        if (static_cast<std::int32_t>(s) >= 0)
            return found ? 1 : 0;
    PartArray& pa = *partArrays[static_cast<std::size_t>(part.packageIndex)];
    pa.instances.erase(pa.instances.begin() + part.instanceIndex);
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
    part.packageIndex = part.instanceIndex = part.gateIndex = -1;
}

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
    if (part.packageIndex < static_cast<int>(partArrays.size())
        && holds(*partArrays[static_cast<std::size_t>(part.packageIndex)]))
        return 0;
    if (!repair)
        return 1;
    bool repaired = false;
    for (std::size_t i = 0; i < partArrays.size(); ++i)
        if (partArrays[i] && holds(*partArrays[i])) {
            part.packageIndex = static_cast<std::int32_t>(i);
            repaired = true;
        }
    if (!repaired && partArrays.empty()) {
        part.packageIndex = part.instanceIndex = -1;
        repaired = true;
    }
    platform::messages().show(repaired ? "Component data errors have been corrected for " + part.refDes + "."
                                       : "Component data for " + part.refDes
                                             + " is corrupted.\r\nThe part should be deleted and replaced.",
                              "", platform::mb::Ok);
    return repaired ? 0 : 1;
}

void SpiceDoc::RepairPackageInstances()
{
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
                for (std::size_t from = 0; from < extra.size(); from += n) {
                    auto pa = std::make_unique<PartArray>();
                    pa->partNumber = partArrays[i]->partNumber;
                    pa->refNumber = NextRefNumber(letter);
                    pa->refDes = std::string(1, letter) + std::to_string(pa->refNumber);
                    auto ci = std::make_unique<ComponentInstance>();
                    ci->component = inst.component;
                    for (std::size_t k = from; k < std::min(from + n, extra.size()); ++k)
                        ci->gateParts.push_back(extra[k]);
                    ci->full = ci->gateParts.size() == n && static_cast<std::int32_t>(ci->gateParts.back()) >= 0;
                    ci->gateParts.resize(n, 0xFFFFFFFFu);
                    pa->instances.push_back(std::move(ci));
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

void SpiceDoc::SetRefNum(int partId, int number, int section)
{
    Part* p = partAt(partId);
    if (!p)
        return;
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
    if (p->instanceIndex < static_cast<int>(target->instances.size())) {
        t = target->instances[static_cast<std::size_t>(p->instanceIndex)].get();
        if (section >= 0 && section < static_cast<int>(t->gateParts.size()))
            other = partAt(static_cast<std::int32_t>(t->gateParts[static_cast<std::size_t>(section)]));
    }
    if (other == p)
        return;
    if (!other) {
        if (drawing.IsAttached())
            drawing.SetDirty();
        return;
    }
    if (!StrEqualNoCase(p->partNumber, other->partNumber)) {
        std::swap(own.refNumber, target->refNumber);
        std::swap(own.refDes, target->refDes);
        relabelInstance(own, *inst);
        relabelInstance(*target, *t);
    } else {
        std::swap(p->refDes, other->refDes);
        std::swap(p->packageIndex, other->packageIndex);
        std::swap(p->instanceIndex, other->instanceIndex);
        std::swap(p->refNumber, other->refNumber);
        std::swap(p->gateIndex, other->gateIndex);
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

} // namespace browser
