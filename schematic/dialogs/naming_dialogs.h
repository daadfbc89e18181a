// The rules of the three node-naming dialogs, without windows: "Node Name"
// (a wire's or a test point's node), "Continuation" (the node of a
// continuation symbol) and "Node Names" (every pin of a part). The windows
// in ui/naming_windows.h show them; the item that opened a dialog applies
// its result to the drawing through its page.
#pragma once

#include "schematic/dialogs/naming_validation.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;

// What the naming dialogs ask of the drawing's node table.
class NamingNodes {
public:
    virtual ~NamingNodes() = default;
    // The node's name; empty for a negative number.
    virtual std::string NodeName(std::int32_t node) const = 0;
    // The in-use node of that name (case ignored); -1 when none.
    virtual std::int32_t FindNodeByName(const std::string& name) const = 0;
    // Item pins on the node over all pages (counted again).
    virtual std::int32_t CountNodePins(std::int32_t node) const = 0;
    // Continuation symbols on the node over all pages.
    virtual std::int32_t CountContinuations(std::int32_t node) const = 0;
    // Whether the node's record says its name may be shown.
    virtual bool NodeDisplayable(std::int32_t node) const = 0;
    virtual std::int32_t NodeCount() const = 0;
};

// The node table of a drawing.
class DrawingNamingNodes : public NamingNodes {
public:
    explicit DrawingNamingNodes(const CDravDrawing& drawing) : m_drawing(drawing) {}
    std::string NodeName(std::int32_t node) const override;
    std::int32_t FindNodeByName(const std::string& name) const override;
    std::int32_t CountNodePins(std::int32_t node) const override;
    std::int32_t CountContinuations(std::int32_t node) const override;
    bool NodeDisplayable(std::int32_t node) const override;
    std::int32_t NodeCount() const override;

private:
    const CDravDrawing& m_drawing;
};

// The question asked before a name is taken from another node; true on OK.
bool AskToRenameOtherNode(const std::string& name);

// "Node Name": the name of a wire's or a test point's node and, for a wire,
// whether its segment hides the name.
class NodeNameForm {
public:
    NodeNameForm(const NamingNodes& nodes, std::int32_t node, bool showCheck, bool disableCheck, bool hideName);

    const std::string& Name() const { return m_name; }
    bool HideName() const { return m_hideName; }
    bool CheckShown() const { return m_showCheck; }
    bool CheckEnabled() const { return m_checkEnabled; }

    // The field's text changed: the checks run (with their messages) and
    // the bus rule may replace the text. Returns whether it passed.
    bool OnNameChanged(std::string& text);
    // OK: true when the dialog may close with the name.
    bool Accept(std::string text, bool hideName);

private:
    bool Exchange(std::string& text);

    const NamingNodes& m_nodes;
    std::int32_t m_node;
    bool m_showCheck;
    bool m_checkEnabled;
    std::string m_name;
    bool m_hideName;
};

// "Continuation": choose a node that has continuations, or name this one.
class ContinuationNameForm {
public:
    struct Entry {
        std::string name;
        std::int32_t node = -1;
    };
    // grounded: the continuation sits on a grounded node, which it must
    // keep; prefersCurrent: preselect the current node's name.
    ContinuationNameForm(const NamingNodes& nodes, std::int32_t node, bool grounded, bool prefersCurrent);

    // The listed nodes, sorted by name as the list shows them.
    const std::vector<Entry>& Entries() const { return m_entries; }
    // The name selected when the dialog opens.
    std::string Preselection() const;
    // OK with the list's text; true when the dialog may close, with the
    // chosen node and name.
    bool Accept(std::string text);
    std::int32_t ChosenNode() const { return m_chosen; }
    const std::string& Name() const { return m_name; }

private:
    bool Exchange(std::string& text);
    const Entry* FindEntry(const std::string& text) const;
    std::optional<std::int32_t> ChooseForTypedName(const std::string& text);

    const NamingNodes& m_nodes;
    std::int32_t m_node;
    bool m_grounded;
    bool m_prefersCurrent;
    std::vector<Entry> m_entries;
    std::int32_t m_chosen;
    std::string m_name;
};

// "Node Names": six visible rows over the pins of a part; every name is
// checked when its field loses the focus, and a name taken from another
// node renames every pin on that node.
class PartNodeNameForm {
public:
    static constexpr int kRows = 6;
    struct Row {
        bool shown = false;
        std::string label; // the pin number
        std::string text;  // the field
        bool check = false;
        bool labelEnabled = false;
        bool fieldEnabled = false;
        bool checkEnabled = false;
    };

    // nodes: one per pin (-1 unconnected, 0 ground); names and hidden are
    // the caller's arrays, edited in place.
    PartNodeNameForm(const NamingNodes& table, std::vector<std::int32_t> nodes, std::vector<std::string>& names,
                     std::vector<std::int32_t>& hidden);

    int PinCount() const { return static_cast<int>(m_pinNodes.size()); }
    int FirstRow() const { return m_first; }
    bool ScrollEnabled() const { return PinCount() > kRows; }
    int ScrollMaximum() const { return ScrollEnabled() ? PinCount() - kRows : 0; }
    std::array<Row, kRows>& Rows() { return m_rows; }
    const std::array<Row, kRows>& Rows() const { return m_rows; }

    // The name of the row whose field loses the focus; false, with the
    // message shown, when the focus must stay.
    bool ValidateRow(int row);
    // Scrolls to a first row (clamped) after the focused row (or -1) passes.
    bool ScrollTo(int first, int focusedRow);
    // OK: the focused row, then every other visible row passes, and every
    // visible row is stored.
    bool Accept(int focusedRow);

private:
    bool CheckBusRule(int row, const std::string& oldName, const std::string& newName);
    bool CheckNameRules(int row, std::int32_t node, const std::string& oldName, const std::string& newName);
    bool ResolveConflicts(int pin, const std::string& oldName, const std::string& newName);
    int OtherPinNamed(int pin, const std::string& name) const;
    bool IsPartNode(std::int32_t node) const;
    void RenamePinNode(int pin, const std::string& name);
    void SetRowCheck(int row);
    void StoreVisibleFlags();
    void FillRows();

    const NamingNodes& m_table;
    std::vector<std::int32_t> m_pinNodes;
    std::vector<std::string>& m_names;
    std::vector<std::int32_t>& m_hidden;
    std::vector<std::int32_t> m_acceptedNodes;
    int m_first = 0;
    std::array<Row, kRows> m_rows;
};

} // namespace schematic
