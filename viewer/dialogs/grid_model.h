// The rules of the Grid Characteristics dialog: the three "Show" choices and
// the grid style code they make, which check boxes are offered, the "Apply
// To" cascade, the painted sample's lines, and applying the choice to the
// documents and plots it targets.
#pragma once

#include "platform/records.h"
#include "viewer/document/graph_preferences.h"

#include <cstdint>
#include <vector>

namespace graphdoc {
class CTrovaDoc;
class ViewerProgram;
} // namespace graphdoc

namespace viewerdlg {

// The style code of the three "Show" choices: with major lines 2 (minor
// lines), 1 (tick marks) or 4; without, 3 (tick marks) or 0.
int GridStyleCode(bool major, bool minor, bool ticks);

// One line of the sample, in dialog coordinates, with its pen.
struct SampleLine {
    int x1, y1, x2, y2;
    int pen_width;
    std::uint32_t colour;
    friend bool operator==(const SampleLine&, const SampleLine&) = default;
};

class GridModel {
public:
    // Opening: colours and style from the document's current plot, or from
    // the preferences without one (the three document targets are then
    // offered greyed out). window_colour: the system's window colour.
    GridModel(const graphdoc::CTrovaDoc& document, const graphdoc::GridTargets& targets, std::uint32_t window_colour);

    // A "Show" check box changed.
    void SetShow(bool major, bool minor, bool ticks);
    void SetAllDocuments(bool on);
    void SetActiveDocument(bool on);
    void SetSelectedGraph(bool on) { targets_.current_plot = on; }
    void SetNewGraphs(bool on) { targets_.future_graphs = on; }

    int GetGridStyle() const { return GridStyleCode(major_, minor_, ticks_); }
    bool Major() const { return major_; }
    bool Minor() const { return minor_; }
    bool Ticks() const { return ticks_; }
    bool MinorEnabled() const { return minor_enabled_; }
    bool TicksEnabled() const { return ticks_enabled_; }
    bool MajorColourEnabled() const { return major_; }
    bool MinorColourEnabled() const { return minor_; }
    bool AllDocumentsEnabled() const { return has_plot_; }
    bool ActiveDocumentEnabled() const { return has_plot_ && !targets_.all_documents; }
    bool SelectedGraphEnabled() const { return has_plot_ && !targets_.all_documents && !targets_.this_document; }
    const graphdoc::GridTargets& Targets() const { return targets_; }

    // Colours: 0 background, 1 border, 2 major lines, 3 minor lines.
    std::uint32_t Colour(int which) const { return colours_[which]; }
    void SetColour(int which, std::uint32_t colour) { colours_[which] = colour; }

    // The lines that paint the sample in rect (after the filled frame).
    std::vector<SampleLine> SampleLines(const platform::Rect32& rect) const;

    // OK: the choice as the preferences and documents take it.
    graphdoc::GridChoice Choice() const;

private:
    void UpdateControls();

    bool has_plot_ = false;
    std::uint32_t window_colour_;
    std::uint32_t colours_[4] = {};
    bool major_ = false, minor_ = false, ticks_ = false;
    bool minor_enabled_ = true, ticks_enabled_ = true;
    graphdoc::GridTargets targets_;
};

// After OK: the preferences' part, then every targeted document's background
// and every targeted plot's grid; the touched documents refresh their views.
void ApplyGridChoice(graphdoc::ViewerProgram& program, graphdoc::CTrovaDoc& active,
                     const graphdoc::GridTargets& targets, const graphdoc::GridChoice& choice);

} // namespace viewerdlg
