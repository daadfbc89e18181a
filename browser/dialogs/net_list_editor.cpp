/*
 * Shows the net list text of one part at a time and keeps the shown part, its list of net list
 * forms and the text in step. A move to another part goes through StepTo and ShowPart, which
 * select the part in the drawing and then rebuild the forms; rebuilding the forms ends by
 * rebuilding the text. Choosing a form rebuilds only the text. The index of the chosen form is
 * kept in an object the caller passes in, so it carries over from part to part and to a later
 * editor given the same object.
 */
#include "browser/dialogs/net_list_editor.h"

#include "browser/automation/part_browser.h"
#include "browser/parts/failure.h"
#include "browser/parts/part.h"
#include "browser/parts/part_document.h"
#include "common/natural_order.h"
#include "platform/automation.h"
#include "platform/message_service.h"

namespace browser {

namespace {

constexpr const char* kNetUpdateQuestion = "Do you want to attempt to load changes \nyou made in the Net List by "
                                           "editing the \n'.cir' file back into this schematic data base?";

// The configuration's parts from the first, ending where the walk stops.
template <class F>
void ForEachPartInConfig(const SpiceDoc& doc, F&& visit)
{
    const int config = doc.currentConfigNumber;
    // The walk ends on a negative index or when it is handed back the index it just came from, so
    // a part that names itself as its own successor is visited once and does not loop.
    for (int i = doc.NextPartInConfig(-1, config), last = -1; i >= 0 && i != last;
         last = i, i = doc.NextPartInConfig(i, config))
        visit(i);
}

} // namespace

std::vector<NetListType> NetListTypesOf(Part& part)
{
    std::vector<NetListType> types{{"Normal", runkind::Plain}};
    // The mode is the failure's slot plus one, not its place in the list, so empty slots leave
    // gaps: with slots 0 and 2 filled, the modes are 1 and 3.
    if (part.faultsOn)
        for (std::size_t i = 0; i < part.failures.size(); ++i)
            if (const Failure* f = part.failures[i].get())
                types.push_back({f->name, static_cast<int>(i) + 1});
    if (part.sweepsOn && !(part.instanceSweeps.empty() && part.modelSweeps.empty()))
        types.push_back({"Sweep", runkind::Sweep});
    if (part.tolerancesOn && !(part.instanceTolerances.empty() && part.modelTolerances.empty()))
        types.push_back({"Tolerance", runkind::Tolerance});
    return types;
}

NetListEditor::NetListEditor(PartBrowser& doc, NetListEditorMemory& memory, int part)
    : doc_(doc), memory_(memory), part_(part)
{
    FillParts();
    FillTypes();
}

void NetListEditor::FillParts()
{
    parts_.clear();
    std::vector<std::string> names;
    ForEachPartInConfig(doc_, [&](int i) {
        const Part* p = doc_.partAt(i);
        std::string name = p && !p->refDes.empty() ? p->refDes : std::string("unknown");
        // names mirrors parts_ entry for entry, because the index searched for in one is used to
        // insert into both. The name is copied into names first and only then moved into the
        // entry.
        const std::size_t at = korvalen::NaturalInsertIndex(names, name);
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), name);
        parts_.insert(parts_.begin() + static_cast<std::ptrdiff_t>(at), PartEntry{std::move(name), i});
    });
}

int NetListEditor::partEntry() const
{
    for (std::size_t e = 0; e < parts_.size(); ++e)
        if (parts_[e].part == part_)
            return static_cast<int>(e);
    return -1;
}

void NetListEditor::FillTypes()
{
    Part* p = doc_.partAt(part_);
    types_ = p ? NetListTypesOf(*p) : std::vector<NetListType>{};
    // The remembered index is a position, not a form: 2 means whatever this part lists third. A
    // part with fewer forms shows its first one, but memory_ keeps the old index, so a later part
    // with enough forms returns to it.
    typeIndex_ = memory_.typeIndex >= 0 && memory_.typeIndex < static_cast<int>(types_.size()) ? memory_.typeIndex : 0;
    BuildText();
}

void NetListEditor::BuildText()
{
    text_.clear();
    Part* p = doc_.partAt(part_);
    if (!p || types_.empty())
        return;
    // The mode is stored on the part itself, so showing a form here also decides which form
    // NetListErrorsList checks when it reads runIndex.
    p->runIndex = types_[static_cast<std::size_t>(typeIndex_)].mode;
    p->GetNetlistText(text_, p->runIndex);
    text_ += p->GetModelText();
}

void NetListEditor::PickType(int index)
{
    if (index < 0 || index >= static_cast<int>(types_.size()))
        return;
    typeIndex_ = memory_.typeIndex = index;
    BuildText();
}

void NetListEditor::ShowPart(int part)
{
    part_ = part;
    const int config = doc_.currentConfigNumber;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) {
        d.SelectPart(part, false);
        d.FindSelect(part, config);
    });
    FillTypes();
}

void NetListEditor::StepTo(int part)
{
    // Next and Prev hand over the result of their walk unchecked. A negative index, or the same
    // part again, leaves the editor where it is.
    if (part != part_ && part >= 0 && doc_.partAt(part))
        ShowPart(part);
}

void NetListEditor::Next()
{
    StepTo(doc_.NextPartInConfig(part_, doc_.currentConfigNumber));
}

void NetListEditor::Prev()
{
    StepTo(doc_.PrevPartInConfig(part_, doc_.currentConfigNumber));
}

void NetListEditor::PickPart(int entry)
{
    if (entry >= 0 && entry < static_cast<int>(parts_.size()))
        StepTo(parts_[static_cast<std::size_t>(entry)].part);
}

bool NetListEditor::NetUpdate()
{
    if (platform::messages().show(kNetUpdateQuestion, "", platform::mb::YesNo | platform::mb::IconQuestion) !=
        platform::id::Yes)
        return false;
    // The conversion has to come first: the labels and the text below are made from the parts as
    // it leaves them.
    doc_.Dravmont4Convert("");
    ForEachPartInConfig(doc_, [&](int i) {
        doc_.SetLabel(i, "");
        WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { d.InvalidatePart(i); });
    });
    BuildText();
    return true;
}

void NetListEditor::MechanicalProperties()
{
    doc_.ui().RunDialog(doc_, PartBrowser::kMechanicalDialog, part_);
}

void NetListEditor::Help()
{
    doc_.ui().ShowContextHelp(GetInstallDir() + std::string(help::kBrowserHelpFile), kHelpTopic);
}

} // namespace browser
