// The rules of the Rename Plot, Edit Axis Legends and file properties
// dialogs.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace graph {
class CGraphPlot;
}
namespace graphdoc {
class CTrovaDoc;
}

namespace viewerdlg {

// --- Rename Plot: an editable list of the document's plots.
class RenamePlotModel {
public:
    static constexpr std::size_t kMaxName = 25;

    explicit RenamePlotModel(graphdoc::CTrovaDoc& document);

    struct Item {
        std::string text;
        graph::CGraphPlot* plot;
    };
    const std::vector<Item>& Items() const { return items_; }
    int Current() const { return current_; }
    // The list's selection changed.
    void Select(int index);
    // The edit's text is checked and put into the current item; false after
    // a message (the text stays for editing) or for an empty text.
    bool Commit(const std::string& text);
    // OK: commit, then every item whose text differs from its plot's name
    // renames the plot. False when the dialog stays open.
    bool Accept(const std::string& text);

private:
    std::optional<std::string> Refusal(const std::string& text) const;

    graphdoc::CTrovaDoc& document_;
    std::vector<Item> items_;
    int current_ = 0;
};

// --- Edit Axis Legends: one tab per axis legend of a plot.
class AxisLegendsModel {
public:
    AxisLegendsModel(graph::CGraphPlot& plot, int tab);

    struct Axis {
        std::string tab_text; // "X" or "Y<n>"
        std::string legend;
        bool automatic;
    };
    const std::vector<Axis>& Axes() const { return axes_; }
    int Current() const { return current_; }
    // The edit is read-only while the current legend is generated.
    bool ReadOnly() const { return CurrentValid() && axes_[current_].automatic; }
    // The edit lost the focus (or the tab is about to change) with that text.
    void Commit(const std::string& text);
    void SelectTab(int tab);
    // "Auto Generate Legend" clicked.
    void SetAutomatic(bool on);
    void GenerateAll();
    // OK: the plot's stored legends; empty where generated.
    void Accept(const std::string& text);

private:
    bool CurrentValid() const { return current_ >= 0 && current_ < static_cast<int>(axes_.size()); }
    std::string Generated(int index) const;

    graph::CGraphPlot& plot_;
    std::vector<Axis> axes_;
    int current_;
};

// --- File properties.
struct FileProperties {
    std::string path;
    std::string size;
    std::string created;
    std::string modified;
    std::string version;
};

// "1,005,003 bytes": groups of three digits after the first.
std::string FormatFileSize(std::uint64_t bytes);
// The texts for a document; version: the graph file format version last
// read or written.
FileProperties ReadFileProperties(const graphdoc::CTrovaDoc& document, int version);
// The local date and time as the platform shows it ("%c").
std::string FormatFileTime(std::time_t t);

} // namespace viewerdlg
