// The rules of the Trace Properties dialog: one tab per wave number, the
// names and units of each tab's x and y vectors edited in per-tab arrays,
// the checks of a typed name, the tabs an x name or x units reach, and OK,
// which renames the vectors through the interpreter's "rename" command and
// sets units with undo records.
#pragma once

#include "script/units/units.h"

#include <string>
#include <vector>

namespace graph {
class CGraphPlot;
class CGraphTrace;
} // namespace graph
namespace graphdoc {
class CTrovaDoc;
}

namespace viewerdlg {

struct TracePropertiesTab {
    graph::CGraphTrace* trace = nullptr;
    std::string names[2];         // x, y vector names being edited
    std::string units[2];         // units texts shown
    int unit_index[2] = {-1, -1}; // entry of the unit table picked, -1 untouched
};

// What the information texts of the shown tab read.
struct TraceInformation {
    std::string data_source, date_time, analysis_type, plot_name;
    std::string minimum[2], maximum[2], original_name[2], points[2];
};

inline constexpr const char* kInvalidNameCaption = "Invalid Vector Name";
inline constexpr const char* kPlotvaneCaption = "Plotvane";

class CTracePropertiesModel {
public:
    // trace: the caller's trace; its wave number's tab is shown first.
    // units: the program's unit table. legend_digits: digits of the values.
    CTracePropertiesModel(graphdoc::CTrovaDoc& document, graph::CGraphTrace* trace, std::vector<graph::UnitKind> units,
                          int legend_digits);

    const std::vector<TracePropertiesTab>& Tabs() const { return tabs_; }
    int CurrentTab() const { return current_; }
    const TracePropertiesTab& Tab() const { return tabs_[static_cast<std::size_t>(current_)]; }
    const std::vector<graph::UnitKind>& UnitTable() const { return units_; }
    TraceInformation Information() const;
    // A Smith-chart trace: "Real Axis"/"Imaginary Axis", names and units greyed.
    bool Smith() const;
    std::string GroupTitle(int axis) const;

    // Reading the controls: the two edit texts are checked and taken; false
    // (after a message, the focus stays) when a name is refused.
    bool ReadControls(const std::string& x_text, const std::string& y_text);
    // A name edit lost the focus (not to Cancel or Help).
    bool NameEditLeft(int axis, const std::string& x_text, const std::string& y_text);
    // A units list closed up on an entry of the table (-1: the text inserted
    // for units the table lacks).
    void PickUnits(int axis, int table_index);
    // Reads the controls first; false (the tab stays) when that fails.
    bool ChangeTab(int index, const std::string& x_text, const std::string& y_text);
    // OK: reads the controls, then renames and sets units. Returns whether
    // anything ran (the dialog ends with OK only then); the edits' texts are
    // read first, so a refused name leaves the dialog open (ok_refused set).
    bool Ok(const std::string& x_text, const std::string& y_text);
    bool OkRefused() const { return ok_refused_; }
    void Cancel() { cancelling_ = true; }

private:
    struct Member {
        graph::CGraphTrace* trace;
        graph::CGraphPlot* plot;
    };
    bool CheckName(const std::string& name, int axis);
    bool NameInUse(const std::string& name, int axis) const;
    std::vector<int> ConnectedTabs() const;
    void RenameVector(int axis, int wave, const std::string& name);
    void ApplyUnits(int axis, int wave, const graph::UnitKind& kind);
    graph::CGraphPlot* PlotOf(const graph::CGraphTrace* trace) const;
    int PlotTraceCount(const graph::CGraphTrace* trace) const;

    graphdoc::CTrovaDoc& document_;
    std::vector<graph::UnitKind> units_;
    int legend_digits_ = 3;
    std::vector<Member> all_;
    std::vector<TracePropertiesTab> tabs_;
    int current_ = 0;
    bool dirty_[2] = {false, false};
    bool cancelling_ = false;
    bool ok_refused_ = false;
};

} // namespace viewerdlg
