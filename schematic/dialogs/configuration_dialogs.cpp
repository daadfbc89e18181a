/*
 * Edits a drawing's configurations on private copies and builds the layer and configuration lists
 * for the choosers and menus. The form clones each configuration when it opens; adding, editing,
 * deleting and selecting work on the clones, with m_current pointing at one of them. Apply hands
 * the whole list to the drawing and must run before the form is destroyed, since the destructor
 * otherwise resets the configuration counter. Throughout, a layer's number is its index in
 * LayerNames, which also indexes a configuration's m_layers flags. The menu functions work on the
 * drawing directly, without copies.
 */
#include "schematic/dialogs/configuration_dialogs.h"

#include "platform/message_service.h"
#include "schematic/dialogs/layer_dialogs.h"
#include "schematic/dialogs/naming_validation.h"
#include "schematic/document/drawing.h"
#include "schematic/model/config.h"
#include "schematic/model/page.h"

#include <algorithm>
#include <iterator>

namespace schematic {

namespace {

bool IsOrdinaryLayer(const std::string& name)
{
    return !name.empty() && !IsReservedLayerName(name, true);
}

} // namespace

std::vector<LayerChoice> OrdinaryLayers(const CDravDrawing& drawing, const CDravConfig* config)
{
    std::vector<LayerChoice> out;
    const std::vector<std::string>& names = drawing.LayerNames();
    for (std::size_t n = 0; n < names.size(); ++n) {
        if (!IsOrdinaryLayer(names[n]))
            continue;
        const auto number = static_cast<std::int32_t>(n);
        out.push_back({number, names[n], !config || config->IncludesLayer(number)});
    }
    return out;
}

// ---- the configurations dialog ----

ConfigurationsForm::ConfigurationsForm(CDravDrawing& drawing)
    : m_drawing(drawing), m_openingCounter(drawing.ConfigCounter())
{
    for (const auto& config : drawing.Configs()) {
        m_copies.push_back(std::make_unique<CDravConfig>(*config));
        // m_current has to point at the copy, not at the drawing's object, because RowOf finds
        // copies by address and the edits go through this pointer.
        if (config.get() == drawing.CurrentConfig())
            m_current = m_copies.back().get();
    }
    if (!m_current && !m_copies.empty())
        m_current = m_copies.front().get();
    m_openingCurrent = m_current;
    m_selected = RowOf(m_current);
}

ConfigurationsForm::~ConfigurationsForm()
{
    // Numbers handed to configurations that the drawing never took are
    // given back, so that a cancelled dialog leaves the drawing as it was.
    if (!m_applied)
        m_drawing.ConfigCounter() = m_openingCounter;
}

int ConfigurationsForm::RowOf(const CDravConfig* config) const
{
    int row = 0;
    for (const auto& copy : m_copies) {
        if (copy.get() == config)
            return row;
        ++row;
    }
    return -1;
}

std::vector<ConfigurationsForm::Row> ConfigurationsForm::Rows() const
{
    std::vector<Row> rows;
    for (const auto& copy : m_copies)
        rows.push_back({copy->m_name, copy->m_subdrawingName.empty() ? "<none>" : copy->m_subdrawingName});
    return rows;
}

void ConfigurationsForm::SelectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_copies.size())) {
        // Only the row is cleared: m_current keeps its copy, so Apply still has a configuration to
        // make current.
        m_selected = -1;
        return;
    }
    m_selected = row;
    const std::string name = (*std::next(m_copies.begin(), row))->m_name;
    // Rows of equal names resolve to the first copy of the name.
    const auto first = std::find_if(m_copies.begin(), m_copies.end(), [&](const auto& c) { return c->m_name == name; });
    m_current = first->get();
}

std::vector<std::string> ConfigurationsForm::IncludedLayers() const
{
    std::vector<std::string> out;
    if (!m_current)
        return out;
    const std::vector<std::string>& names = m_drawing.LayerNames();
    for (std::size_t n = 0; n < names.size(); ++n)
        if (m_current->IncludesLayer(static_cast<std::int32_t>(n)))
            out.push_back(names[n]);
    return out;
}

std::string ConfigurationsForm::SubdrawingButtonText() const
{
    return m_current && !m_current->m_subdrawingName.empty() ? "&Modify Subdrawing..." : "&Make Subdrawing...";
}

std::string ConfigurationsForm::ProposedName() const
{
    const auto taken = [&](const std::string& name) {
        return std::any_of(m_copies.begin(), m_copies.end(), [&](const auto& c) { return c->m_name == name; });
    };
    // Counting starts one past the number of copies: with Config 1 and Config 3 present, n starts
    // at 3, which is taken, and the result is Config 4, not the free Config 2.
    int n = static_cast<int>(m_copies.size()) + 1;
    while (taken("Config " + std::to_string(n)))
        ++n;
    return "Config " + std::to_string(n);
}

// Returns true when the name is refused. self is the copy being edited, which may keep its own
// name; AddNew passes null so that each copy counts. The comparison is exact, so names differing
// only in case do not clash.
bool ConfigurationsForm::RefuseName(const std::string& name, const CDravConfig* self) const
{
    DataExchange dx;
    if (!DDV_MaxChars(dx, name, kMaxConfigNameLength) || !DDV_NameNotEmpty(dx, name))
        return true;
    for (const auto& copy : m_copies)
        if (copy.get() != self && copy->m_name == name) {
            RefuseWithBeep("A configuration with the name " + name + " already exists.", "Duplicate Name",
                           platform::mb::IconWarning);
            return true;
        }
    return false;
}

bool ConfigurationsForm::RefuseNoLayers(bool anyLayer)
{
    if (anyLayer)
        return false;
    RefuseWithBeep("All configurations must have at least one layer.", "No Layers", platform::mb::IconWarning);
    return true;
}

bool ConfigurationsForm::AddNew(const std::string& name, const std::vector<std::int32_t>& layers)
{
    if (RefuseName(name, nullptr))
        return false;
    std::vector<std::uint32_t> flags(m_drawing.LayerNames().size(), 0);
    bool any = false;
    // Going through the ordinary layers rather than the caller's numbers means that a reserved,
    // unnamed or out-of-range number is ignored: it can neither set a flag nor count as a chosen
    // layer.
    for (const LayerChoice& layer : OrdinaryLayers(m_drawing, nullptr))
        if (std::find(layers.begin(), layers.end(), layer.number) != layers.end()) {
            flags[static_cast<std::size_t>(layer.number)] = 1;
            any = true;
        }
    if (RefuseNoLayers(any))
        return false;
    // Built only after both refusals, so a rejected attempt does not use up a configuration
    // number.
    auto config = CDravConfig::ConstructNamed(&m_drawing, name);
    config->m_layers = std::move(flags);
    m_drawing.ApplyConfigToPages(config.get()); // builds the copy's own map only
    m_copies.push_back(std::move(config));
    SelectRow(static_cast<int>(m_copies.size()) - 1);
    m_modified = true;
    return true;
}

bool ConfigurationsForm::EditCurrent(const std::string& name, const std::vector<LayerChoice>& listed)
{
    if (!m_current || RefuseName(name, m_current))
        return false;
    // Layers the dialog does not list (the reserved ones) keep their flags.
    std::vector<std::uint32_t> flags = m_current->m_layers;
    // Makes one flag per drawing layer; flags added at the end start as not included, and the
    // range test below relies on this size.
    flags.resize(m_drawing.LayerNames().size(), 0);
    for (const LayerChoice& layer : listed)
        if (layer.number >= 0 && static_cast<std::size_t>(layer.number) < flags.size())
            flags[static_cast<std::size_t>(layer.number)] = layer.selected ? 1 : 0;
    // Only the listed layers count here: a configuration left with just reserved layers is
    // refused.
    const bool any = std::any_of(listed.begin(), listed.end(), [](const LayerChoice& l) { return l.selected; });
    if (RefuseNoLayers(any))
        return false;
    // Name and flags change together once nothing can refuse any more, so a refused edit leaves
    // the copy untouched.
    m_current->m_name = name;
    m_current->m_layers = std::move(flags);
    m_drawing.ApplyConfigToPages(m_current);
    m_modified = true;
    return true;
}

void ConfigurationsForm::DeleteCurrent()
{
    if (m_copies.size() < 2) {
        RefuseWithBeep("You cannot delete the only configuration!", kEditorErrorCaption, platform::mb::IconError);
        return;
    }
    if (!m_current)
        return;
    const std::string question =
        "Are you sure you want to delete\nconfiguration: " + m_current->m_name + "\nfrom this drawing?";
    if (platform::messages().show(question, "Drawing: " + m_drawing.GetTitle(),
                                  platform::mb::OkCancel | platform::mb::IconQuestion) != platform::id::Ok)
        return;
    // The erase frees the copy, so m_current is cleared before SelectRow picks a neighbour. With
    // three rows, deleting row 2 leaves two and selects row 1; deleting row 0 selects the new row
    // 0. m_openingCurrent may have pointed at the freed copy, but Apply does not compare it once
    // m_modified is set.
    const int row = RowOf(m_current);
    m_copies.erase(std::next(m_copies.begin(), row));
    m_current = nullptr;
    SelectRow(std::min(row, static_cast<int>(m_copies.size()) - 1));
    m_modified = true;
}

void ConfigurationsForm::Apply()
{
    // Set even when nothing changed: the destructor must leave the counter alone after OK.
    m_applied = true;
    if (!m_modified && m_current == m_openingCurrent)
        return;
    CDravConfig* chosen = m_current;
    if (!chosen)
        return;
    // Moving the list hands over the unique_ptrs without relocating the configurations, so chosen
    // stays valid. The replacement comes first so that the drawing already owns chosen when it
    // becomes current.
    m_drawing.ReplaceConfigs(std::move(m_copies));
    m_copies.clear();
    if (!m_drawing.SetCurrentConfig(chosen)) {
        // The same configuration stays current, but its layers may have
        // changed: the current layer and the node numbers follow them.
        if (!chosen->IncludesLayer(m_drawing.CurrentLayer()) && chosen->GetFirstLayer() >= 0)
            m_drawing.SetCurrentLayer(chosen->GetFirstLayer());
        m_drawing.RenumberAllNodes(false);
    }
}

// ---- moving to a layer ----

MoveToLayerChoices ChoicesForMoveToLayer(const CDravDrawing& drawing)
{
    MoveToLayerChoices out;
    const CDravConfig* current = drawing.CurrentConfig();
    for (const LayerChoice& layer : OrdinaryLayers(drawing, current))
        if (layer.selected)
            out.names.push_back(layer.name);
    // Sorting comes before the search because preselected is an index into the sorted names. With
    // layers Wires, Art and Notes and Notes current, the list is Art, Notes, Wires and preselected
    // is 1.
    std::sort(out.names.begin(), out.names.end());
    if (out.names.empty())
        return out;
    const auto at = std::find(out.names.begin(), out.names.end(), drawing.GetLayerName(drawing.CurrentLayer()));
    out.preselected = at == out.names.end() ? 0 : static_cast<int>(at - out.names.begin());
    return out;
}

bool MoveSelectionToNamedLayer(CDravDrawing& drawing, CDravPage& page, const std::string& layer)
{
    const std::int32_t number = drawing.FindLayerName(layer);
    if (number < 0)
        return false;
    if (platform::messages().show("Are you sure you want to move all selected items to '" + layer + "'", kEditorCaption,
                                  platform::mb::YesNo | platform::mb::IconQuestion) != platform::id::Yes)
        return false;
    page.MoveSelectionToLayer(number);
    return true;
}

// ---- menus ----

std::vector<MenuChoice> ConfigurationMenu(const CDravDrawing& drawing)
{
    std::vector<MenuChoice> out;
    int id = kFirstConfigurationCommand;
    for (const auto& config : drawing.Configs()) {
        // The command range holds 100 entries, 40300 to 40399; further configurations get no
        // entry.
        if (id > kLastConfigurationCommand)
            break;
        out.push_back({config->m_name, id++, config.get() == drawing.CurrentConfig()});
    }
    return out;
}

bool ChooseConfigurationFromMenu(CDravDrawing& drawing, int id)
{
    // Inverse of ConfigurationMenu: 40302 gives index 2, the third configuration.
    const int index = id - kFirstConfigurationCommand;
    if (index < 0 || index >= static_cast<int>(drawing.Configs().size()))
        return false;
    CDravConfig* chosen = std::next(drawing.Configs().begin(), index)->get();
    if (chosen == drawing.CurrentConfig())
        return false;
    drawing.SetCurrentConfig(chosen);
    drawing.SetModifiedFlag();
    return true;
}

std::vector<MenuChoice> ContextLayerMenu(const CDravDrawing& drawing, std::int32_t itemLayer)
{
    std::vector<MenuChoice> out;
    const CDravConfig* current = drawing.CurrentConfig();
    const std::vector<std::string>& names = drawing.LayerNames();
    for (std::size_t n = 0; n < names.size(); ++n) {
        const auto number = static_cast<std::int32_t>(n);
        const std::string& name = names[n];
        const bool reserved = name.find("OP:") != std::string::npos || name.find("WF:") != std::string::npos;
        // The id carries the layer number, not the menu position, so skipped layers leave gaps:
        // layer 3 is 40603 wherever it appears. Layers above 99 fall outside the command range and
        // are left out.
        if (name.empty() || reserved || !current || !current->IncludesLayer(number) ||
            kFirstContextLayerCommand + number > kLastContextLayerCommand)
            continue;
        out.push_back({name, kFirstContextLayerCommand + number, number == itemLayer});
    }
    return out;
}

} // namespace schematic
