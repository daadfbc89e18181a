// The rules of the "Configurations" dialog, of its "New Configuration" and
// "Edit Configuration" dialogs, and of the "Move to Layer" chooser, without
// windows. The dialog works on copies of the drawing's configurations; the
// drawing takes them only when Apply runs (OK), and a cancelled dialog
// leaves its configurations, its current configuration and its pages as
// they were. The windows are in ui/configuration_windows.h.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

class CDravConfig;
class CDravDrawing;
class CDravPage;

inline constexpr std::size_t kMaxConfigNameLength = 31;

// One entry of a layer list: an ordinary layer (not "OP:" or "WF:").
struct LayerChoice {
    std::int32_t number = -1;
    std::string name;
    bool selected = false;
};

// The drawing's ordinary layers in layer-number order; selected: included
// in the configuration, or every one without a configuration.
std::vector<LayerChoice> OrdinaryLayers(const CDravDrawing& drawing, const CDravConfig* config);

class ConfigurationsForm {
public:
    struct Row {
        std::string name;
        std::string subdrawing; // "<none>" without one
    };

    explicit ConfigurationsForm(CDravDrawing& drawing);
    ~ConfigurationsForm();
    ConfigurationsForm(const ConfigurationsForm&) = delete;
    ConfigurationsForm& operator=(const ConfigurationsForm&) = delete;

    std::vector<Row> Rows() const;
    int SelectedRow() const { return m_selected; }
    // Selecting a row makes the first copy of its name current; -1 clears
    // the selection (Edit, Delete and the subdrawing button grey).
    void SelectRow(int row);
    bool RowCommandsEnabled() const { return m_selected >= 0; }
    CDravConfig* Current() const { return m_current; }
    // "Included Layers": the current copy's layers by number.
    std::vector<std::string> IncludedLayers() const;
    std::string SubdrawingButtonText() const;

    // "New Configuration": the proposed name, then OK with the typed name
    // and the layers chosen; false keeps it open.
    std::string ProposedName() const;
    bool AddNew(const std::string& name, const std::vector<std::int32_t>& layers);
    // "Edit Configuration" on the current copy: OK with the new name and
    // the listed layers' states; false keeps it open.
    bool EditCurrent(const std::string& name, const std::vector<LayerChoice>& listed);
    // "&Delete": refuses the only configuration, asks, removes the copy.
    void DeleteCurrent();
    // "&Make Subdrawing..." / "&Modify Subdrawing...": ends like OK.
    void RequestSubdrawing() { m_makeSubdrawing = true; }

    bool Modified() const { return m_modified; }
    bool MakeSubdrawingWanted() const { return m_makeSubdrawing; }
    // OK: the drawing takes the copies and the current one when anything
    // changed. Without Apply the drawing keeps what it had.
    void Apply();

private:
    bool RefuseName(const std::string& name, const CDravConfig* self) const;
    static bool RefuseNoLayers(bool anyLayer);
    int RowOf(const CDravConfig* config) const;

    CDravDrawing& m_drawing;
    std::list<std::unique_ptr<CDravConfig>> m_copies;
    CDravConfig* m_current = nullptr;
    CDravConfig* m_openingCurrent = nullptr;
    std::int32_t m_openingCounter = 0;
    int m_selected = -1;
    bool m_modified = false;
    bool m_makeSubdrawing = false;
    bool m_applied = false;
};

// "Move to Layer": the layers of the current configuration that items may
// go to, sorted by name, and the entry preselected (the current layer's,
// else the first; -1 when none).
struct MoveToLayerChoices {
    std::vector<std::string> names;
    int preselected = -1;
};
MoveToLayerChoices ChoicesForMoveToLayer(const CDravDrawing& drawing);
// After the chooser's OK: asks, then moves the page's selection to the layer
// of that name (one undo group). True when items were asked to move.
bool MoveSelectionToNamedLayer(CDravDrawing& drawing, CDravPage& page, const std::string& layer);

// The configurations menu: one entry per configuration in the drawing's
// order (command 40300 + index), and choosing an entry.
inline constexpr int kFirstConfigurationCommand = 40300;
inline constexpr int kLastConfigurationCommand = 40399;
struct MenuChoice {
    std::string text;
    int id = 0;
    bool checked = false;
};
std::vector<MenuChoice> ConfigurationMenu(const CDravDrawing& drawing);
// Makes the configuration of the command current; true when it changed.
bool ChooseConfigurationFromMenu(CDravDrawing& drawing, int id);

// The context menu's layers: the current configuration's ordinary layers
// (command 40600 + layer number), the item's layer checked.
inline constexpr int kFirstContextLayerCommand = 40600;
inline constexpr int kLastContextLayerCommand = 40699;
std::vector<MenuChoice> ContextLayerMenu(const CDravDrawing& drawing, std::int32_t itemLayer);

} // namespace schematic
