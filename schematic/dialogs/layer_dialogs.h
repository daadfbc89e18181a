// The rules of the "Layers" dialog and of its "New Layer" and "Rename
// Layer" dialogs, without windows. The dialog lists the drawing's layers as
// edit records; new, renamed and deleted layers stay in the records and
// reach the drawing only when Apply runs (OK). The windows are in
// ui/layer_windows.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;

// Whether a layer name belongs to the reserved operating-point ("OP:") or
// waveform ("WF:") layers. exactCase: the prefix as written; otherwise in
// any case.
bool IsReservedLayerName(const std::string& name, bool exactCase);

// One listed layer while the dialog is open.
struct LayerEditRecord {
    enum State : int { Unchanged = 0, Deleted = 1, New = 2 };
    std::int32_t number = -1; // in the drawing's layer table; -1 for a new layer
    int state = Unchanged;
    bool existing = true; // the layer was there when the dialog opened
    std::optional<std::string> newName;
};

// What a "New Layer" or "Rename Layer" OK did.
enum class LayerChildResult {
    Done,     // the records changed; the child closes
    StayOpen, // refused; the child stays open
    Closed,   // refused with the reserved-name warning; the child closes unchanged
};

class LayersForm {
public:
    explicit LayersForm(CDravDrawing& drawing);

    // The "Active Layer:" list, in record order without deleted layers.
    const std::vector<std::string>& Entries() const { return m_entries; }
    int Selected() const { return m_selected; }
    void Select(int index);
    std::string SelectedName() const;
    // "&Rename..." is greyed while a reserved layer is selected.
    bool RenameEnabled() const;
    const std::vector<LayerEditRecord>& Records() const { return m_records; }
    std::string RecordName(const LayerEditRecord& record) const;

    // "&Delete...": refuses the only layer, asks about a layer the drawing
    // knows, then marks the selected layer's record deleted.
    void DeleteSelected();

    // "New Layer": the proposed name, then its OK with the typed name.
    std::string ProposedNewName() const;
    LayerChildResult AddLayer(const std::string& name);
    // "Rename Layer": its OK with the two fields.
    LayerChildResult RenameLayer(const std::string& from, std::string to);

    // OK: names and new layers into the drawing, then the deletions the
    // user confirms, then the active layer.
    void Apply();

private:
    bool RefuseReservedName(const std::string& name) const;
    bool RefuseNameInUse(const std::string& name, bool quoted) const;
    std::string DeleteQuestion(std::int32_t number, const std::string& name) const;
    void RemoveEntry(const std::string& name);
    void ApplyNames();
    std::string ApplyDeletions(std::string active);
    void MakeLayerCurrent(const std::string& name);

    CDravDrawing& m_drawing;
    std::vector<LayerEditRecord> m_records;
    std::vector<std::string> m_entries;
    int m_selected = -1;
};

} // namespace schematic
