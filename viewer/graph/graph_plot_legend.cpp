// The axis titles of a plot area and the table of where they were drawn:
// the generated text of a title, the user's own texts, and the hit tests
// that find a title under the mouse.
#include "viewer/graph/graph_plot.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace graph {

std::string CGraphPlot::BuildAxisTitle(std::string& text, int axis, const std::string& key, bool with_units,
                                       std::vector<std::uint32_t>* colours, std::vector<std::string>* names,
                                       bool generated_only) const
{
    std::vector<std::uint32_t> own_colours;
    std::vector<std::string> own_names;
    // Callers may pass null for either list; local ones then stand in, since the text is built
    // from names.
    if (!colours)
        colours = &own_colours;
    if (!names)
        names = &own_names;
    colours->clear();
    names->clear();
    if (!generated_only) {
        const std::string user = GetLegendText(axis, key);
        // A user text replaces the whole title, as one name with colour 0 and without units.
        if (!user.empty()) {
            names->push_back(user);
            colours->push_back(0);
            text = user;
            return text;
        }
    }
    const CGraphTrace* last = nullptr;
    for (const CGraphTrace* trace : traces_) {
        // The current trace contributes its name even while hidden.
        if (!(trace->Visible() || trace == current_) || trace->GetScaleKey(axis) != key)
            continue;
        last = trace;
        const std::string name = trace->GetVectorName(axis);
        // A vector name used by several traces is listed once, in the colour of the first. Names
        // and colours therefore stay the same length up to here.
        if (std::find(names->begin(), names->end(), name) == names->end()) {
            names->push_back(name);
            colours->push_back(trace->Style().colour);
        }
    }
    text.clear();
    for (std::size_t i = 0; i < names->size(); ++i)
        text += (i ? ", " : "") + (*names)[i];
    // The units come from the last matching trace and go into names without a colour, which is how
    // DrawYTitle tells them apart. Two traces give three names and two colours. With no matching
    // trace the text stays empty.
    if (with_units && last) {
        const std::string units = last->GetUnitsText(axis, true);
        names->push_back(units);
        text += units;
    }
    return text;
}

namespace {

void mix(std::uint64_t& h, std::uint64_t value)
{
    // The shifts fold in the earlier state, so the order of the values affects the result.
    h ^= value + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
}

std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    // Copying the bytes is the defined way to read a double's bits. Values that compare equal but
    // differ in bits, such as 0.0 and -0.0, merely cause a rebuild.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Everything a title reads, hashed without building any text: the traces in
// order with their visibility, colour, limits, log flags, vector names and
// units texts, the current trace and the user texts.
std::uint64_t CGraphPlot::TitleFingerprint() const
{
    // Anything new that a title comes to depend on must be mixed in here, or CachedAxisTitle will
    // go on returning the old text.
    std::uint64_t h = 0;
    const std::hash<std::string> text_hash;
    mix(h, reinterpret_cast<std::uintptr_t>(current_));
    for (const CGraphTrace* trace : traces_) {
        mix(h, reinterpret_cast<std::uintptr_t>(trace));
        // The shift keeps bit 0 free for the visibility flag.
        mix(h, (trace->Visible() ? 1u : 0u) | (std::uint64_t{trace->Style().colour} << 1));
        for (int axis = 0; axis < 2; ++axis) {
            mix(h, bits_of(trace->AxisMinimum(axis)));
            mix(h, bits_of(trace->AxisMaximum(axis)));
            mix(h, trace->IsLog(axis) ? 1 : 0);
            if (const CGraphVector* v = trace->GetVector(axis)) {
                mix(h, text_hash(v->Name()));
                mix(h, text_hash(v->UnitsText()));
                mix(h, reinterpret_cast<std::uintptr_t>(v->GetUnits()));
            }
        }
    }
    for (const LegendEntry& e : legends_)
        mix(h, text_hash(e.user_text));
    return h;
}

const CGraphPlot::AxisTitle& CGraphPlot::CachedAxisTitle(int axis, const std::string& key, bool with_units) const
{
    const std::uint64_t stamp = TitleFingerprint();
    // One stamp covers all titles, so any change empties the whole cache.
    if (stamp != title_stamp_) {
        title_cache_.clear();
        title_stamp_ = stamp;
    }
    // The axis and the units flag lead the slot name, so the same key can hold separate titles for
    // each combination.
    const std::string slot = std::to_string(axis) + (with_units ? "u " : "n ") + key;
    auto found = title_cache_.find(slot);
    if (found == title_cache_.end()) {
        AxisTitle title;
        BuildAxisTitle(title.text, axis, key, with_units, &title.colours, &title.names, false);
        found = title_cache_.emplace(slot, std::move(title)).first;
    }
    return found->second;
}

std::string CGraphPlot::GetLegendText(int axis, const std::string& key) const
{
    for (const LegendEntry& e : legends_)
        if (e.axis == axis && e.key == key)
            return e.user_text;
    return {};
}

void CGraphPlot::ResetLegendEntries(int axis)
{
    for (LegendEntry& e : legends_)
        if (e.axis == axis)
            e.active = false;
    // The x title gets number 0 and the y titles count up from 1 in drawing order.
    legend_sequence = axis == 0 ? 0 : 1;
}

void CGraphPlot::SetLegendEntry(int axis, const std::string& key, int l, int t, int r, int b)
{
    const platform::Rect32 rect{l, t, r, b};
    auto found = std::find_if(legends_.begin(), legends_.end(),
                              [&](const LegendEntry& e) { return e.axis == axis && e.key == key; });
    if (found == legends_.end()) {
        legends_.push_back(LegendEntry{axis, legend_sequence, key, rect, {}, true});
    } else {
        // An existing entry is updated in place, which preserves its user text across redraws.
        found->rect = rect;
        found->active = true;
        found->sequence = legend_sequence;
    }
    ++legend_sequence;
}

void CGraphPlot::PurgeLegendEntries(int axis)
{
    // An entry whose title was not drawn this time goes, together with its user text.
    std::erase_if(legends_, [axis](const LegendEntry& e) { return e.axis == axis && !e.active; });
}

namespace {

bool contains(const platform::Rect32& r, int x, int y)
{
    // Right and bottom are exclusive, so touching rectangles do not both claim a point.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

int CGraphPlot::HitTestLegend(int x, int y) const
{
    for (const LegendEntry& e : legends_)
        if (contains(e.rect, x, y))
            return e.sequence;
    return -1;
}

bool CGraphPlot::PointInLegend(int x, int y) const
{
    return HitTestLegend(x, y) != -1;
}

void CGraphPlot::EditAxisLegendAtPoint(const platform::Point32& point)
{
    // The point (0, 0) skips the hit test and stands for sequence 0, the x title.
    const int sequence = point.x == 0 && point.y == 0 ? 0 : HitTestLegend(point.x, point.y);
    if (sequence == -1 || !document_)
        return;
    if (document_->EditAxisLegends(this, sequence))
        document_->RefreshViewsAndScaling();
}

void CGraphPlot::SetLegendUserText(std::size_t index, const std::string& text)
{
    if (index >= legends_.size())
        return;
    LegendEntry& e = legends_[index];
    std::string generated;
    // Asks for the generated text only. Otherwise an existing user text would come back, and
    // saving it unchanged would compare equal and erase it.
    BuildAxisTitle(generated, e.axis, e.key, true, nullptr, nullptr, true);
    // Text equal to the generated title is stored as empty, so the title goes on following its
    // traces.
    e.user_text = text == generated ? std::string() : text;
}

} // namespace graph
