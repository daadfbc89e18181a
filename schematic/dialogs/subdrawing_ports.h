// The rules of the subdrawing dialogs: "Make Subdrawing" (the subdrawing's
// name, its symbol choice and its ports: visible ones numbered 1 to n in pin
// order, hidden ones after them), "Drawings Referencing This Subdrawing"
// (the users' list, whose rows may be deleted) and the references warning.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace schematic {

class CDravDrawing;
class CDravConfig;

// The port lists: pin numbers and names row by row, the visible ports first.
class SubdrawingPorts {
public:
    static constexpr const char* kHidden = "hidden";

    // Fills the lists from the visible and the hidden port names.
    void Fill(const std::vector<std::string>& visible, const std::vector<std::string>& hidden);
    const std::vector<std::string>& Numbers() const { return m_numbers; }
    const std::vector<std::string>& Names() const { return m_names; }
    int VisibleCount() const { return m_visible; }
    int Rows() const { return static_cast<int>(m_names.size()); }

    // ">> Add >>": the name becomes the last visible port; answers its row.
    int Add(const std::string& name);
    // "Remove", "Move Up"/"Move Down", "Hidden / Vis": answer the row
    // selected afterwards (-1 when none is left).
    int Remove(int row);
    int Move(int row, int delta);
    int ToggleHidden(int row);
    // "Move Up" and "Move Down" for the selected row: visible rows only.
    bool CanMoveUp(int row) const { return row > 0 && row < m_visible; }
    bool CanMoveDown(int row) const { return row >= 0 && row < m_visible - 1; }
    std::vector<std::string> VisibleNames() const;
    std::vector<std::string> HiddenNames() const;

private:
    void Renumber();

    std::vector<std::string> m_numbers;
    std::vector<std::string> m_names;
    int m_visible = 0;
};

// The "Make Subdrawing" dialog's values and rules.
class MakeSubdrawing {
public:
    enum SymbolChoice { Wizard, Default, Library, EditCurrent, NoChange };
    enum class Answer { Stay, Ok, Delete };
    static constexpr std::size_t kMaxNameLength = 16;

    // Opening: paths, names, the ports of an existing subdrawing.
    MakeSubdrawing(CDravDrawing& drawing, CDravConfig& config);

    bool Modifying() const { return m_modifying; }
    const std::string& DrawingPath() const { return m_drawingPath; }
    const std::string& ConfigName() const { return m_configName; }
    const std::vector<std::string>& NodeNames() const { return m_nodeNames; }
    SubdrawingPorts& Ports() { return m_ports; }
    const SubdrawingPorts& Ports() const { return m_ports; }
    std::string name;
    int symbolChoice = Default;

    // The name check of data exchange: false after the message.
    static bool CheckName(const std::string& name);
    // OK: checks the name, the pin count and, when other drawings use the
    // subdrawing and its pins or name change, asks the references question
    // (answers true to go on).
    Answer Ok(const std::function<bool(const std::string& warning)>& references);
    // "Delete...": the question; Delete when answered OK.
    Answer Delete();

private:
    CDravDrawing& m_drawing;
    CDravConfig& m_config;
    SubdrawingPorts m_ports;
    std::string m_drawingPath;
    std::string m_configName;
    std::string m_openingName;
    std::vector<std::string> m_nodeNames;
    int m_openingPins = 0;
    bool m_modifying = false;
};

// The users' list of a subdrawing: one row per using drawing with its count,
// or the single row "<none>".
class SubdrawingUsers {
public:
    struct Row {
        std::string drawing;
        std::string count;
    };
    SubdrawingUsers(CDravDrawing& drawing, CDravConfig& config);
    const std::vector<Row>& Rows() const { return m_rows; }
    bool Changed() const { return m_changed; }
    // "Delete Ref...": the rows at these positions.
    void DeleteRows(std::vector<int> rows);
    // OK: after the question when rows were deleted, rewrites the users;
    // false when the question was answered Cancel (the dialog stays).
    bool Ok();

private:
    void ShowNoneWhenEmpty();

    CDravDrawing& m_drawing;
    CDravConfig& m_config;
    std::vector<Row> m_rows;
    bool m_changed = false;
};

// The rows of the users' list as the references warning shows them.
std::vector<SubdrawingUsers::Row> SubdrawingUserRows(const std::map<std::string, std::int32_t>& users);

} // namespace schematic
