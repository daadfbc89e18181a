/*
 * Keeps a working copy of a drawing's layer names while layers are added, renamed and deleted, and
 * changes the drawing only when Apply runs. Each layer has a record with its number, state and
 * pending name; a second list holds the names as displayed, without the deleted ones. The two are
 * linked by name alone, so an edit must update both, and a name in use is refused. Apply writes
 * names and new layers first, then confirms and carries out deletions, then sets the current layer
 * and renumbers the nodes.
 */
#include "schematic/dialogs/layer_dialogs.h"

#include "platform/message_service.h"
#include "schematic/dialogs/naming_validation.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace schematic {

namespace {

std::string UpperPrefix(const std::string& name)
{
    std::string prefix = name.substr(0, 3);
    for (char& c : prefix)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return prefix;
}

// The number of a "Layer n" entry; nullopt for other names.
std::optional<int> LayerNumberOf(const std::string& name)
{
    int n = 0;
    int used = 0;
    // %n stores how many characters were read, which catches trailing text: "Layer 7" uses 7 of 7
    // and passes, "Layer 7b" uses 7 of 8 and does not.
    if (std::sscanf(name.c_str(), "Layer %d%n", &n, &used) != 1 || used != static_cast<int>(name.size()))
        return std::nullopt;
    return n;
}

} // namespace

bool IsReservedLayerName(const std::string& name, bool exactCase)
{
    // New names are checked without regard to case, names already in the list with it: op:x is
    // refused as a new name, yet a layer listed as op:x can be renamed.
    const std::string prefix = exactCase ? name.substr(0, 3) : UpperPrefix(name);
    return prefix == "OP:" || prefix == "WF:";
}

LayersForm::LayersForm(CDravDrawing& drawing) : m_drawing(drawing)
{
    const std::vector<std::string>& names = drawing.LayerNames();
    for (std::size_t n = 0; n < names.size(); ++n) {
        // Free numbers are skipped, so an index in the list is not a layer number: with the names
        // A, empty and B and current layer 2, m_selected becomes 1.
        if (names[n].empty())
            continue;
        m_records.push_back({static_cast<std::int32_t>(n), LayerEditRecord::Unchanged, true, std::nullopt});
        m_entries.push_back(names[n]);
        if (static_cast<std::int32_t>(n) == drawing.CurrentLayer())
            m_selected = static_cast<int>(m_entries.size()) - 1;
    }
}

void LayersForm::Select(int index)
{
    // An index out of range means no selection, held as -1; RemoveEntry relies on this when the
    // list runs empty.
    m_selected = index >= 0 && index < static_cast<int>(m_entries.size()) ? index : -1;
}

std::string LayersForm::SelectedName() const
{
    return m_selected >= 0 ? m_entries[static_cast<std::size_t>(m_selected)] : std::string();
}

bool LayersForm::RenameEnabled() const
{
    return !IsReservedLayerName(SelectedName(), true);
}

std::string LayersForm::RecordName(const LayerEditRecord& record) const
{
    // A pending name hides the stored one, so a renamed layer is found by its new name even before
    // Apply.
    return record.newName ? *record.newName : m_drawing.GetLayerName(record.number);
}

std::string LayersForm::DeleteQuestion(std::int32_t number, const std::string& name) const
{
    const bool inCurrent = m_drawing.CurrentConfig() && m_drawing.CurrentConfig()->IncludesLayer(number);
    int others = 0;
    for (const auto& config : m_drawing.Configs())
        if (config.get() != m_drawing.CurrentConfig() && config->IncludesLayer(number))
            ++others;
    const std::string tail = "\nAre you sure you want to delete it?";
    if (others > 0 && inCurrent)
        return "Layer: " + name + "\nis also included in " + std::to_string(others) + " other configuration(s)." + tail;
    if (others > 0)
        return "Layer: " + name + "\nis NOT included in this configuration\n but is in " + std::to_string(others) +
               " other configuration(s)." + tail;
    return "Are you sure you want to delete\nlayer: " + name + "\nfrom this drawing?";
}

void LayersForm::DeleteSelected()
{
    // Layers added but not yet applied count as live too.
    const auto live = std::count_if(m_records.begin(), m_records.end(),
                                    [](const LayerEditRecord& r) { return r.state != LayerEditRecord::Deleted; });
    if (live == 1) {
        RefuseWithBeep("You cannot delete the only layer!", kEditorErrorCaption, platform::mb::IconError);
        return;
    }
    const std::string name = SelectedName();
    if (name.empty())
        return;
    // A name the drawing does not know, such as that of a layer just added, is removed without a
    // question.
    const std::int32_t known = m_drawing.FindLayerName(name);
    if (known >= 0 &&
        platform::messages().show(DeleteQuestion(known, name), "Drawing: " + m_drawing.GetTitle(),
                                  platform::mb::OkCancel | platform::mb::IconQuestion) != platform::id::Ok)
        return;
    for (LayerEditRecord& r : m_records)
        if (r.state != LayerEditRecord::Deleted && RecordName(r) == name) {
            r.state = LayerEditRecord::Deleted;
            // Without its pending name, a layer of the drawing answers to its stored name again,
            // and ApplyNames leaves that name alone.
            r.newName.reset();
            break;
        }
    RemoveEntry(name);
}

void LayersForm::RemoveEntry(const std::string& name)
{
    const auto it = std::find(m_entries.begin(), m_entries.end(), name);
    if (it == m_entries.end())
        return;
    const int at = static_cast<int>(it - m_entries.begin());
    m_entries.erase(it);
    // The entry that moved up takes the selection, or else the new last one: removing index 2 of 3
    // selects 1, and removing the sole entry gives -1.
    Select(std::min(at, static_cast<int>(m_entries.size()) - 1));
}

std::string LayersForm::ProposedNewName() const
{
    // With every number up to the entry count taken, the next one is free.
    const int count = static_cast<int>(m_entries.size());
    // The slots run from 0 to count + 1 and the last is never marked, so the search below ends
    // inside the vector. With the entries Layer 1 and Signals, slot 1 is taken and Layer 2 is
    // proposed.
    std::vector<bool> taken(static_cast<std::size_t>(count) + 2, false);
    for (const std::string& e : m_entries)
        if (const std::optional<int> n = LayerNumberOf(e); n && *n >= 0 && *n <= count)
            taken[static_cast<std::size_t>(*n)] = true;
    int n = 1;
    while (taken[static_cast<std::size_t>(n)])
        ++n;
    return "Layer " + std::to_string(n);
}

bool LayersForm::RefuseReservedName(const std::string& name) const
{
    if (!IsReservedLayerName(name, false))
        return false;
    const bool op = UpperPrefix(name) == "OP:";
    const std::string text = std::string("Names beginning with '") + (op ? "OP:" : "WF:") + "' are reserved for " +
                             (op ? "operating point layers.\nYou must select a different name."
                                 : "waveform layers.\nYou must select a different name.");
    RefuseWithBeep(text, kEditorCaption, platform::mb::IconWarning);
    return true;
}

bool LayersForm::RefuseNameInUse(const std::string& name, bool quoted) const
{
    const std::string shown = quoted ? "\"" + name + "\"" : "'" + name + "'";
    // Deleted records take part as well, since a deleted layer of the drawing keeps its name there
    // until Apply.
    for (const LayerEditRecord& r : m_records) {
        if (RecordName(r) != name)
            continue;
        const std::string text =
            r.state == LayerEditRecord::Deleted
                ? "Layer name " + shown +
                      " is still in use by a layer scheduled for deletion when 'OK' is pressed in the Layers dialog"
                : "Duplicate Layer Name " + shown + " already exists";
        RefuseWithBeep(text, kEditorErrorCaption, platform::mb::IconWarning);
        return true;
    }
    return false;
}

LayerChildResult LayersForm::AddLayer(const std::string& name)
{
    // A reserved name answers Closed, while an empty or used one answers StayOpen.
    if (RefuseReservedName(name))
        return LayerChildResult::Closed;
    // An empty name would mark a free layer number in the drawing's table:
    // the layer would be lost at OK.
    DataExchange dx;
    if (!DDV_NameNotEmpty(dx, name) || RefuseNameInUse(name, false))
        return LayerChildResult::StayOpen;
    // The layer has no number yet, hence -1; not being an existing one, it is added by ApplyNames
    // instead of renamed.
    m_records.push_back({-1, LayerEditRecord::New, false, name});
    m_entries.push_back(name);
    Select(static_cast<int>(m_entries.size()) - 1);
    return LayerChildResult::Done;
}

LayerChildResult LayersForm::RenameLayer(const std::string& from, std::string to)
{
    // A reserved layer keeps its name: its items are found by it.
    if (from.empty() || IsReservedLayerName(from, true))
        return LayerChildResult::Closed;
    // An empty new name falls back to the old one, which RefuseNameInUse then finds in the layer's
    // own record, so the answer is StayOpen.
    if (to.empty())
        to = from;
    if (RefuseReservedName(to))
        return LayerChildResult::Closed;
    if (RefuseNameInUse(to, true))
        return LayerChildResult::StayOpen;
    for (LayerEditRecord& r : m_records) {
        if (r.state == LayerEditRecord::Deleted || RecordName(r) != from)
            continue;
        // The state is left alone: ApplyNames tells a rename by the pending name, and a layer
        // still New is added under it.
        r.newName = to;
        const auto entry = std::find(m_entries.begin(), m_entries.end(), from);
        if (entry != m_entries.end()) {
            *entry = to;
            Select(static_cast<int>(entry - m_entries.begin()));
        }
        return LayerChildResult::Done;
    }
    RefuseWithBeep("Layer name \"" + from + "\" does not exist", kEditorErrorCaption, platform::mb::IconWarning);
    return LayerChildResult::StayOpen;
}

void LayersForm::ApplyNames()
{
    // The renames go into a copy of the table that is set as a whole. New layers are added
    // afterwards, because this copy does not hold them.
    std::vector<std::string> names = m_drawing.LayerNames();
    for (const LayerEditRecord& r : m_records)
        if (r.existing && r.newName && r.number >= 0 && static_cast<std::size_t>(r.number) < names.size())
            names[static_cast<std::size_t>(r.number)] = *r.newName;
    m_drawing.SetLayerNames(std::move(names));
    for (const LayerEditRecord& r : m_records)
        if (!r.existing && r.state == LayerEditRecord::New && r.newName)
            m_drawing.AddLayer(*r.newName);
}

std::string LayersForm::ApplyDeletions(std::string active)
{
    for (const LayerEditRecord& r : m_records) {
        if (!r.existing || r.state != LayerEditRecord::Deleted)
            continue;
        const std::string name = m_drawing.GetLayerName(r.number);
        const std::string question =
            "Are you sure you want do delete '" + name + "' from all pages?\nThis deletion cannot be undone!";
        // Any answer but Yes keeps the layer in the drawing, although its record is marked
        // deleted.
        if (platform::messages().show(question, kEditorCaption, platform::mb::YesNo | platform::mb::IconQuestion) !=
            platform::id::Yes)
            continue;
        m_drawing.DeleteLayer(r.number);
        const CDravConfig* current = m_drawing.CurrentConfig();
        // If the layer meant to become current is now gone or lies outside the current
        // configuration, that configuration's first layer takes its place.
        const std::int32_t at = m_drawing.FindLayerName(active);
        if (current && (at < 0 || !current->IncludesLayer(at)))
            active = m_drawing.GetLayerName(current->GetFirstLayer());
    }
    return active;
}

void LayersForm::MakeLayerCurrent(const std::string& name)
{
    const std::int32_t number = m_drawing.FindLayerName(name);
    const CDravConfig* current = m_drawing.CurrentConfig();
    // An unknown name or a missing configuration ends in the same message as a layer outside the
    // configuration, and the current layer stays as it was.
    if (number >= 0 && current && current->IncludesLayer(number)) {
        m_drawing.SetCurrentLayer(number);
        return;
    }
    platform::messages().show("The layer " + name + " is not in the current configuration.", kEditorErrorCaption,
                              platform::mb::IconError);
}

void LayersForm::Apply()
{
    // The selected name may be new or changed, so ApplyNames must run before it is looked up;
    // until then the drawing does not know it.
    const std::string active = SelectedName();
    ApplyNames();
    MakeLayerCurrent(ApplyDeletions(active));
    m_drawing.RenumberAllNodes(true);
}

} // namespace schematic
