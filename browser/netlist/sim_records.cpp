#include "browser/netlist/sim_records.h"

#include "browser/netlist/spice_doc.h"

#include <string_view>

namespace browser {

KORVALEN_IMPLEMENT_SERIAL(ScriptVec, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(VectorList, platform::Object, 0)

void ScriptVec::serialize(platform::Archive& ar)
{
    SerializeField(ar, partId);
    SerializeField(ar, name);
}

bool ScriptVec::IsValidFor(const SpiceDoc& doc) const
{
    const Part* p = doc.partAt(partId);
    return p && p->deletedState == 0 && !name.empty();
}

std::string ScriptVec::SaveName(const std::string& prefix) const
{
    if (name.empty() || prefix.empty())
        return name;
    const std::size_t close = name.rfind(')');
    if (close == std::string::npos)
        return name + prefix;
    return name.substr(0, close) + prefix + name.substr(close);
}

void VectorList::serialize(platform::Archive& ar)
{
    SerializeField(ar, configNumber);
    SerializeField(ar, vectorOption);
    platform::serializeObjectArray(ar, vectors);
}

void VectorList::MarkAllStale()
{
    for (auto& v : vectors)
        if (v)
            v->refreshed = 0;
}

void VectorList::AddPartVectors(SpiceDoc& doc, int partId)
{
    Part* p = doc.partAt(partId);
    if (!p || p->deletedState != 0 || !p->SaveTextMayNameVectors())
        return;
    const std::string text = p->GetSaveText();
    // Only words with a parenthesis name vectors: most save texts have none.
    if (text.find('(') == std::string::npos)
        return;
    // Words as a stream reads them: runs between white-space characters.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && blank(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        std::size_t end = pos;
        while (end < text.size() && !blank(text[end]))
            ++end;
        const std::string_view word(text.data() + pos, end - pos);
        pos = end;
        if (word.find('(') == std::string_view::npos)
            continue;
        ScriptVec* found = nullptr;
        for (auto& v : vectors)
            if (v && v->partId == partId && v->name == word)
                found = v.get();
        if (!found) {
            vectors.push_back(std::make_unique<ScriptVec>());
            found = vectors.back().get();
            found->partId = partId;
            found->name = word;
        }
        found->refreshed = 1;
    }
}

void VectorList::DetachStale(const SpiceDoc& doc)
{
    for (std::size_t i = 0; i < vectors.size();) {
        const ScriptVec* v = vectors[i].get();
        const Part* p = v ? doc.partAt(v->partId) : nullptr;
        if (!v || !v->refreshed || !p || p->deletedState != 0)
            vectors.erase(vectors.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

AssyTree* AssyTree::AddChild()
{
    children.push_back(std::make_unique<AssyTree>());
    children.back()->parent = this;
    return children.back().get();
}

bool AssyTree::Contains(const SpiceDoc* doc) const
{
    const AssyTree* root = this;
    while (root->parent)
        root = root->parent;
    bool found = false;
    const_cast<AssyTree*>(root)->ForEach([&](AssyTree& n) { found = found || n.document == doc; });
    return found;
}

} // namespace browser
