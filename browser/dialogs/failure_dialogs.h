// The rules of the three failure dialogs, without windows:
// - "Select Failure Mode" (FailureModeChooser): one part that can fail and
//   one of its failure modes for a single faulted simulation, with the fault
//   text the netlist puts in the part's place;
// - "Failure Parameters" (FailureParameterNumbers): the four numbers of a
//   failure mode as the dialog exchanges them;
// - "Fault Simulation Status" (FaultStatusList): failures with their status,
//   sorted and selected, giving the ones to simulate.
#pragma once

#include "browser/pages/failed_rules.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace browser {

class Part;
class PartDocument;
class Simulation;
class SpiceDoc;

// The fault button's text when no fault is chosen.
inline constexpr const char* kNoFaultCaption = "Fault: (none)";

// What "Select Failure Mode" hands back. Keep one between uses: the dialog
// offers netListType again next time (it falls back to "Normal" for a part
// with fewer modes).
struct FaultChoice {
    int part = -1;                         // the failed part's id; -1: no fault
    int mode = -1;                         // the failure mode counted from 0; -1: none
    std::string caption = kNoFaultCaption; // the fault button's text
    std::string faultText;                 // the netlist text in the part's place
    int netListType = 0;                   // the row chosen last: 0 "Normal", n mode n
};

class FailureModeChooser {
public:
    struct PartItem {
        std::string name; // the reference designator, "unknown" when empty
        int part;         // the part's index in the document
    };
    // Starts on the document's part at partIndex with the remembered row of
    // the net list types; the part's active failure mode follows the row.
    FailureModeChooser(PartDocument& document, int partIndex, int rememberedType);

    // The parts that can fail and the starting part, in natural order.
    const std::vector<PartItem>& Parts() const { return parts_; }
    int CurrentPart() const { return partIndex_; }
    // The row of the current part in Parts(); -1 when there is none.
    int CurrentPartRow() const;
    // "Normal", then the current part's mode names when it can fail.
    const std::vector<std::string>& NetListTypes() const { return types_; }
    int CurrentType() const { return currentType_; }
    int RememberedType() const { return rememberedType_; }

    // Another part: its net list types are listed again. The caller selects
    // it in the drawing. False for a part the document does not hold.
    bool ChoosePart(int partIndex);
    // A row of the net list types: remembered, and the part's active mode.
    void ChooseType(int row);
    // OK: the current part with its chosen mode; "Normal" is "Don't Fail".
    FaultChoice Accept();
    // "Don't Fail".
    FaultChoice DontFail() const;

private:
    Part* CurrentPartObject() const;
    void FillTypes();

    PartDocument& document_;
    int partIndex_;
    int rememberedType_;
    int currentType_ = 0;
    std::vector<PartItem> parts_;
    std::vector<std::string> types_;
};

// The numbers of a failure mode that "Failure Parameters" exchanges as SPICE
// values; the texts (name, description, stuck expression) go as they are.
struct FailureParameterNumbers {
    double openResistance = 0;
    double shortResistance = 0;
    double stuckResistance = 0;
    double weight = 1;
    // A text that reads as no number shows what a new mode has (an empty
    // weight: 1, as an unweighted failure weighs).
    static FailureParameterNumbers From(const pages::FailureParameters& texts);
    // The numbers written into the texts as SPICE values.
    void WriteTo(pages::FailureParameters& texts) const;
};

// "Fault Simulation Status": failures with their simulation status.
struct FaultStatusRow {
    std::string text;     // the first column: the failure
    std::string status;   // the second column
    std::string partName; // what the rows sort by
    bool selected = false;
    std::int32_t key = 0; // the opener's own name of the row
};

class FaultStatusList {
public:
    static constexpr const char* kNothingSelected =
        "You must select at least one item \nin order to perform a simulation.";

    // The rows as the opener fills them, sorted by part name.
    explicit FaultStatusList(std::vector<FaultStatusRow> rows);
    const std::vector<FaultStatusRow>& Rows() const { return rows_; }
    void SetSelected(int row, bool selected);
    // The first selected row (to scroll into view); -1 when none.
    int FirstSelectedRow() const;
    // A header click: column 0 sorts by part name, any other by status and
    // then part name; texts compare byte by byte.
    void SortByColumn(int column);
    // "Simulate": the first-column texts of the selected rows in list order;
    // false with the message when no row is selected.
    bool Simulate(std::vector<std::string>& texts, std::string& message) const;
    // The keys of the selected rows in list order.
    std::vector<std::int32_t> SelectedKeys() const;

private:
    std::vector<FaultStatusRow> rows_;
};

// The failures of a test configuration's selection (brought into line with
// the parts first) as rows: "<part>::<mode>", status "Simulated" when a
// measurement of the configuration holds a result for it, else "Not
// simulated"; selected as the selection has them; key: the failure identity.
std::vector<FaultStatusRow> FaultSelectionRows(SpiceDoc& doc, Simulation& configuration);
inline constexpr const char* kFaultSimulated = "Simulated";
inline constexpr const char* kFaultNotSimulated = "Not simulated";
// The chosen failures become the selected ones of the configuration, the
// others are deselected.
void ApplyFaultSelection(Simulation& configuration, const std::vector<std::int32_t>& chosen);

} // namespace browser
