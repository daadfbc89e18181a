// The Add Waveform dialog: name filters, modifiers and the vector trees of
// the selected analysis.
#include "viewer/dialogs/add_trace_model.h"

#include "filters/frame/import_filter.h"
#include "viewer/dialogs/natural_order.h"

#include <algorithm>

namespace viewerdlg {

namespace {

// Number of check boxes shown at once. A box number from 0 to 4 plus first_visible_ gives the
// index of the filter, and a page scroll moves by the same amount.
constexpr int kVisibleFilters = 5;

// Copies the pieces into strings of their own, since the views do not own their text and the
// argument may be a temporary.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (const std::string_view piece : filters::SplitFilterList(text))
        lines.emplace_back(piece);
    return lines;
}

// The folder item of a tree level with that text, made when missing.
VectorItem& folder_in(std::vector<VectorItem>& level, const std::string& text)
{
    for (VectorItem& item : level)
        if (item.folder && item.text == text)
            return item;
    VectorItem folder;
    folder.text = text;
    folder.folder = true;
    const std::size_t at = NaturalInsertIndex(
        [&level] {
            std::vector<std::string> texts;
            for (const VectorItem& i : level)
                texts.push_back(i.text);
            return texts;
        }(),
        text);
    return *level.insert(level.begin() + static_cast<std::ptrdiff_t>(at), std::move(folder));
}

// ":x2:x1" of "v(2:x2:x1)": from the first ":" to the first ")" or "#".
std::string subcircuit_path(const std::string& name)
{
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    const std::size_t end = name.find_first_of(")#", colon);
    return name.substr(colon, end == std::string::npos ? std::string::npos : end - colon);
}

// Looks at the top level only. If that holds nothing but folders, the first folder is returned,
// and an empty tree gives null.
const VectorItem* first_leaf_or_first(const std::vector<VectorItem>& root)
{
    for (const VectorItem& item : root)
        if (item.children.empty() && !item.folder)
            return &item;
    return root.empty() ? nullptr : &root.front();
}

} // namespace

// Splits a trailing flag character off a vector line. "v(1)*" gives the name "v(1)" with flags 1.
// Otherwise a last byte of 32 or less holds the flags itself. Being compared as signed, bytes from
// 128 up are negative and count as flags too, then are stored as unsigned: byte 129 gives flags
// 129.
VectorLine SplitVectorLine(std::string line)
{
    VectorLine out;
    if (!line.empty()) {
        const auto last = static_cast<signed char>(line.back());
        if (line.back() == '*') {
            out.flags = 1;
            line.pop_back();
        } else if (last <= 32) {
            out.flags = static_cast<unsigned char>(line.back());
            line.pop_back();
        }
    }
    out.name = std::move(line);
    return out;
}

// Files a vector under one nested folder per subcircuit level, outermost first. "v(2:x2:x1)" has
// the path ":x2:x1" and lands in ":x1 Subcircuit", then ":x2:x1 Subcircuit". Names without a path
// stay at the top level. Each level is kept in natural order.
void InsertVector(std::vector<VectorItem>& root, const VectorLine& line)
{
    std::vector<VectorItem>* level = &root;
    const std::string path = subcircuit_path(line.name);
    // Suffixes from the shortest (":x1") to the longest (":x2:x1").
    for (std::size_t at = path.size(); at-- > 0;)
        if (path[at] == ':')
            level = &folder_in(*level, path.substr(at) + " Subcircuit").children;
    VectorItem item;
    item.text = line.name;
    item.flags = line.flags;
    std::vector<std::string> texts;
    for (const VectorItem& i : *level)
        texts.push_back(i.text);
    level->insert(level->begin() + static_cast<std::ptrdiff_t>(NaturalInsertIndex(texts, item.text)), item);
}

// ---- Name filters

void CAddTraceModel::FillNameFilters()
{
    std::vector<std::string> names = split_lines(filter_.UsableFilters());
    if (names == filter_names_) {
        ApplyNameFiltersUnguarded(-1);
        return;
    }
    filter_names_ = std::move(names);
    first_visible_ = 0;
    const std::string recommended = filter_.RecommendedFilters();
    filter_states_.assign(filter_names_.size(), 1);
    for (std::size_t i = 0; i < filter_names_.size(); ++i) {
        if (i < recommended.size() && recommended[i] == 'F')
            filter_states_[i] = 0;
        if (const auto kept = filter_memory_.find(filter_names_[i]); kept != filter_memory_.end())
            filter_states_[i] = kept->second;
    }
    ApplyNameFiltersUnguarded(-1);
}

// Sends the ticked names to the filter and refills the trees. A box from 0 to 4 is toggled first,
// while -1 applies the states as they are.
void CAddTraceModel::ApplyNameFiltersUnguarded(int box)
{
    if (box >= 0 && box < kVisibleFilters) {
        const auto i = static_cast<std::size_t>(first_visible_ + box);
        if (i < filter_states_.size())
            filter_states_[i] = !filter_states_[i];
    }
    std::string chosen;
    for (std::size_t i = 0; i < filter_names_.size(); ++i)
        if (filter_states_[i] == 1)
            chosen += (chosen.empty() ? "" : "\n") + filter_names_[i];
    // The filter must know the new selection before SelectPlot asks it for the vectors, or the
    // trees would show the old one.
    filter_.SetFilters(chosen);
    SelectPlot(selected_analysis_);
    // States are remembered only when a box was clicked, so defaults and recommendations never
    // enter the memory as if the user had chosen them.
    if (box >= 0)
        for (std::size_t i = 0; i < filter_names_.size(); ++i)
            filter_memory_[filter_names_[i]] = filter_states_[i];
    host_.Changed();
}

void CAddTraceModel::ScrollNameFilters(int code, int position)
{
    // With 8 filters the last first row is 3, which shows rows 3 to 7. With five or fewer it is 0
    // and scrolling has no effect.
    const int last = std::max(0, static_cast<int>(filter_names_.size()) - kVisibleFilters);
    int first = first_visible_;
    switch (code) {
    case 0: first -= 1; break;
    case 1: first += 1; break;
    case 2: first -= kVisibleFilters; break;
    case 3: first += kVisibleFilters; break;
    case 5: first = position; break;
    default: return;
    }
    first = std::clamp(first, 0, last);
    if (first == first_visible_)
        return;
    first_visible_ = first;
    host_.Changed();
}

// ---- Analysis, modifiers and trees

void CAddTraceModel::SelectPlot(int index)
{
    if (select_plot_running_)
        return;
    // Cleared however the filling ends (a filter's error passes through).
    struct Running {
        // Bound to select_plot_running_ itself: the assignment in the initializer sets the member
        // and yields it as an lvalue.
        bool& flag;
        ~Running() { flag = false; }
    } running{select_plot_running_ = true};
    const std::string text =
        index >= 0 && index < static_cast<int>(analyses_.size()) ? analyses_[static_cast<std::size_t>(index)] : "";
    bool has_vectors = false;
    if (!text.empty()) {
        // The trees come first because FillModifiers looks at the y vector selected there.
        has_vectors = FillVectorTrees(text) == 0;
        FillModifiers(text, has_vectors);
    }
    add_enabled_ = has_vectors;
    all_test_points_enabled_ = has_vectors && test_points_present_;
}

void CAddTraceModel::FillModifiers(const std::string& plot, bool has_vectors)
{
    modifiers_.clear();
    for (std::string line : split_lines(filter_.UsableModifiers(plot))) {
        const bool own = !line.empty() && line.back() == '*';
        if (own)
            line.pop_back();
        modifiers_.push_back({line, own});
    }
    // Filling the trees has just selected the default x entry, which carries no complex flag, so
    // there is no x modifier to offer yet.
    x_modifier_visible_ = false;
    y_modifier_visible_ = !modifiers_.empty() && has_vectors && y_selected_ && (y_selected_->flags & kVectorComplex);
}

// Rebuilds both trees from the filter's list and returns its code, or kFilterNoData when a
// successful call listed nothing. The selection pointers refer to tree items, so they are reset
// here and set again once the trees are complete.
std::int32_t CAddTraceModel::FillVectorTrees(const std::string& plot)
{
    std::string list;
    const std::int32_t code = filter_.Vectors(plot, list);
    y_tree_.clear();
    x_tree_.clear();
    y_selected_ = x_selected_ = nullptr;
    test_points_present_ = false;
    default_x_name_.clear();
    read_texts_ = false;
    std::int32_t result = code;
    const std::size_t start = list.find_first_not_of(" \t\r\n");
    if (code == 0 && start == std::string::npos) {
        // A folder item, so that UpdateAddEnabled refuses the notice if it is selected.
        y_tree_.push_back({"No vectors of selected types.", 0, {}, true});
        result = filters::kFilterNoData;
    } else if (code == 0) {
        for (const std::string_view piece : filters::SplitFilterList(std::string_view(list).substr(start))) {
            if (piece.empty())
                continue;
            VectorLine line = SplitVectorLine(std::string(piece));
            if (line.flags & kVectorTestPoint)
                test_points_present_ = true;
            // A default-x line enters neither tree. Its name appears only in the first x entry, as
            // in "default - time".
            if (line.flags & kVectorDefaultX) {
                default_x_name_ = line.name;
                read_texts_ = read_texts_ || (line.flags & kVectorNotX);
                continue;
            }
            // "gain(w)" becomes "gain" with the writable flag. The mark has to go before the
            // insertion, as the item text is later used as the name to read or write.
            if (const std::size_t w = line.name.find("(w)"); w != std::string::npos && w > 0) {
                line.name.resize(w);
                line.flags |= kVectorWritable;
            }
            InsertVector(y_tree_, line);
            if (!(line.flags & kVectorNotX))
                InsertVector(x_tree_, line);
        }
    }
    x_tree_.insert(x_tree_.begin(),
                   VectorItem{default_x_name_.empty() ? "default" : "default - " + default_x_name_, 0, {}, false});
    // Taken only after the insertion above, which moves the items and would leave an earlier
    // pointer dangling.
    x_selected_ = &x_tree_.front();
    y_selected_ = result == filters::kFilterNoData ? nullptr : first_leaf_or_first(y_tree_);
    // An absence of data is no error to report, and the other codes are.
    if (code != 0 && code != filters::kFilterNoData)
        Report(code);
    return result;
}

// Both selections must be plain vectors: a folder, or an item with children, on either side
// disables adding.
void CAddTraceModel::UpdateAddEnabled()
{
    add_enabled_ = y_selected_ && x_selected_ && y_selected_->children.empty() && !y_selected_->folder &&
                   x_selected_->children.empty() && !x_selected_->folder;
}

void CAddTraceModel::SelectYItem(const VectorItem* item)
{
    y_selected_ = item;
    UpdateAddEnabled();
    y_modifier_visible_ = item && (item->flags & kVectorComplex) && !modifiers_.empty();
    host_.Changed();
}

void CAddTraceModel::SelectXItem(const VectorItem* item)
{
    x_selected_ = item;
    UpdateAddEnabled();
    x_modifier_visible_ = item && (item->flags & kVectorComplex) && !modifiers_.empty();
    host_.Changed();
}

// An index out of range keeps the previous modifier. The first argument of SetModifier tells the
// axes apart: 0 for x here, 1 for y below.
void CAddTraceModel::SelectXModifierUnguarded(int index)
{
    if (index < 0 || index >= static_cast<int>(modifiers_.size()))
        return;
    x_modifier_ = index;
    filter_.SetModifier(0, modifiers_[static_cast<std::size_t>(index)].text);
}

void CAddTraceModel::SelectYModifierUnguarded(int index)
{
    if (index < 0 || index >= static_cast<int>(modifiers_.size()))
        return;
    y_modifier_ = index;
    filter_.SetModifier(1, modifiers_[static_cast<std::size_t>(index)].text);
}

std::string CAddTraceModel::AddText() const
{
    // The condition groups as (read_texts_ || DspFilter()), so either one alone gives "Read".
    return read_texts_ || DspFilter() ? "Read" : "Add";
}

std::string CAddTraceModel::TestPointsText() const
{
    return read_texts_ ? "Read All &Pts" : "All Test &Pts.";
}

std::string CAddTraceModel::DoneText() const
{
    return DspFilter() ? "Write" : "&Done";
}

} // namespace viewerdlg
