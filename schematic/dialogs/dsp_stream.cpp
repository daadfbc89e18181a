/*
 * Streams live values from a value source into pointer labels on a drawing's pages. Start checks
 * the source, loads the settings, collects test points and then script values, and runs the first
 * Step; later Steps refresh the labels there are and make those still lacking, in entry order.
 * Label i and position i belong to entry i, and the three lists are cleared together. The layers
 * own the labels, so Step and Stop look for them on the pages before using the pointers. The other
 * functions carry the preferences between the profile, the settings in use and the dialog.
 */
#include "schematic/dialogs/dsp_stream.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "schematic/document/cross_probe.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/part_browser_driver.h"
#include "schematic/model/labels.h"
#include "schematic/model/layer.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_set>

namespace schematic {

namespace {

constexpr const char* kOpLayerPrefix = "OP:";

// The point a label's pointer is placed against: the item's connection
// point (its first pin), or its location when it has no pin.
Point32 ConnectionPoint(const CDravDrwgItem& item)
{
    return item.GetPinCount() > 0 ? item.GetPinPoint(0, false) : item.GetLocation();
}

std::string PositionName(const CDravDrawing& drawing, const std::string& valueName)
{
    return DspPositionPrefix(drawing.GetPathName()) + valueName;
}

std::optional<Point32> RememberedPosition(const CDravDrawing& drawing, const std::string& valueName)
{
    // Stored bytes that DecodeDspPosition does not accept count as no position, so AddLabel falls
    // back to its running place just as it does when nothing is stored.
    const auto bytes = platform::getProfileBinary(kEditorProfile, kPreferences, PositionName(drawing, valueName));
    return bytes ? DecodeDspPosition(*bytes) : std::nullopt;
}

void RememberPosition(const CDravDrawing& drawing, const std::string& valueName, Point32 at)
{
    const std::vector<std::uint8_t> bytes = EncodeDspPosition(at);
    platform::writeProfileBinary(kEditorProfile, kPreferences, PositionName(drawing, valueName), bytes.data(),
                                 bytes.size());
}

// Takes a label off its page; it is no undoable edit.
void TakeOffPage(CDravDspPointerLabel& label)
{
    CDravLayer* layer = label.m_layer;
    if (CDravPage* page = layer ? label.GetPage() : nullptr) {
        page->DeleteItem(layer, &label, false);
        layer->RemoveItem(&label);
    }
}

// The DSP pointer labels on the drawing's pages. A label the stream made
// may have left them behind its back (and be gone): only these are touched.
std::unordered_set<const CDravDrwgItem*> DspLabelsOnPages(const CDravDrawing& drawing)
{
    std::unordered_set<const CDravDrwgItem*> labels;
    for (const auto& page : drawing.Pages())
        for (CDravDrwgItem* item : page->AllItems(&CDravDspPointerLabel::kClass))
            labels.insert(item);
    return labels;
}

} // namespace

// ---- the viewer ----

bool ViewerDspSource::Usable()
{
    // The probe held so far is released before a new one is asked for, so the answer does not rest
    // on an object from an earlier call.
    m_probe.ReleaseDispatch();
    return m_partners.OpenViewerProbe(m_probe);
}

bool ViewerDspSource::Attached()
{
    // Opens a probe only when none is held, which spares the queries the reopening that Usable
    // does on each call.
    return m_probe.IsAttached() || Usable();
}

bool ViewerDspSource::PluginPresent()
{
    try {
        return Attached() && m_probe.UsingDspComPlugin();
    } catch (const platform::DispatchError&) {
        // After a failed call the probe is dropped, so the next query goes through Usable again
        // instead of repeating the call on the same object. The other queries do likewise.
        m_probe.ReleaseDispatch();
        return false;
    }
}

bool ViewerDspSource::Reset()
{
    try {
        return Attached() && m_probe.ResetDspComm();
    } catch (const platform::DispatchError&) {
        m_probe.ReleaseDispatch();
        return false;
    }
}

bool ViewerDspSource::IsNode(const std::string& name)
{
    try {
        return Attached() && m_probe.IsDspNode(name);
    } catch (const platform::DispatchError&) {
        m_probe.ReleaseDispatch();
        return false;
    }
}

std::optional<double> ViewerDspSource::Value(const std::string& expression)
{
    try {
        if (!Attached())
            return std::nullopt;
        const double value = m_probe.GetDspScriptValue(expression);
        // The largest double stands for "no value"; it must become none here, or the label would
        // show it as a reading.
        if (value >= kNoDspValue)
            return std::nullopt;
        return value;
    } catch (const platform::DispatchError&) {
        m_probe.ReleaseDispatch();
        return std::nullopt;
    }
}

// ---- preferences ----

void LoadDspSettingsOnce(DspSettings& settings)
{
    if (settings.loaded)
        return;
    // UsePreferences sets the loaded flag, so later calls keep the values in memory and leave the
    // profile unread.
    UsePreferences(LoadDspPreferences(kEditorProfile, kPreferences), settings);
}

DspPreferences PreferencesOf(const DspSettings& settings)
{
    DspPreferences p;
    // Emptied so that the lists hold just the pairs from the settings, whatever a new
    // DspPreferences starts with.
    p.units.clear();
    p.colors.clear();
    for (const auto& [unit, color] : settings.unitColors) {
        p.units.push_back(unit);
        p.colors.push_back(color);
    }
    p.fontHeight = settings.fontHeight;
    p.refreshRate = settings.refreshRate;
    p.numDigits = settings.numDigits;
    p.fillColor = settings.fillColor;
    p.borderColor = settings.borderColor;
    return p;
}

void UsePreferences(const DspPreferences& prefs, DspSettings& settings)
{
    // Bounding also makes the colours as many as the units, which the loop below relies on when it
    // indexes both with i.
    const DspPreferences p = BoundedDspPreferences(prefs);
    settings.unitColors.clear();
    for (std::size_t i = 0; i < p.units.size(); ++i)
        settings.unitColors.emplace_back(p.units[i], p.colors[i]);
    settings.fontHeight = p.fontHeight;
    settings.refreshRate = p.refreshRate;
    settings.numDigits = p.numDigits;
    settings.fillColor = p.fillColor;
    settings.borderColor = p.borderColor;
    settings.loaded = true;
}

DspLabelPrefs DialogPrefsOf(const DspPreferences& prefs)
{
    // Filled by position in the order DspLabelPrefs declares its fields, where the border colour
    // comes before the fill colour. Both have the same kind of value, so a swap would still
    // compile.
    return {prefs.units,     prefs.colors,      prefs.fontHeight, prefs.refreshRate,
            prefs.numDigits, prefs.borderColor, prefs.fillColor};
}

DspPreferences PreferencesOf(const DspLabelPrefs& prefs)
{
    DspPreferences p;
    p.units = prefs.unitNames;
    p.colors = prefs.unitColors;
    p.fontHeight = prefs.fontHeight;
    p.refreshRate = prefs.refreshRate;
    p.numDigits = prefs.digits;
    p.fillColor = prefs.fillColor;
    p.borderColor = prefs.borderColor;
    return BoundedDspPreferences(std::move(p));
}

bool ApplyDialogPrefs(const DspLabelPrefs& chosen, DspSettings& settings)
{
    // Taken before UsePreferences overwrites the settings, as both the decision to save and the
    // answer about the refresh rate need the old values.
    const DspPreferences before = PreferencesOf(settings);
    const DspPreferences after = PreferencesOf(chosen);
    UsePreferences(after, settings);
    if (after != before)
        SaveDspPreferences(after, kEditorProfile, kPreferences);
    return after.refreshRate != before.refreshRate;
}

std::string DspUnitOfPart(CPartBrowserDriver& browser, std::int32_t partId)
{
    try {
        // The walk starts from -1 and ends when the browser answers a negative index. The first
        // "Units" property decides, even when its value is "-".
        for (std::int32_t i = browser.GetNextProperty(partId, -1); i >= 0; i = browser.GetNextProperty(partId, i))
            if (browser.getPropertyName(partId, i) == "Units") {
                const std::string unit = browser.GetPropertyValue(partId, i);
                return unit == "-" ? std::string() : unit;
            }
    } catch (const platform::DispatchError&) {
    }
    return {};
}

// ---- the stream ----

DspStream::~DspStream()
{
    if (m_running)
        Stop(false);
}

bool DspStream::Start(DspValueSource& source)
{
    // Stopping the old stream takes its labels off the pages and remembers their places before the
    // lists are cleared below. It stays stopped even if one of the checks that follow fails.
    if (m_running)
        Stop(true);
    if (!source.Usable() || !source.PluginPresent()) {
        platform::messages().show(kDspNoViewer, "Error", platform::mb::IconWarning);
        return false;
    }
    LoadDspSettingsOnce(m_drawing.App().Dsp());
    if (!source.Reset()) {
        platform::messages().show(kDspCommunicationFailed, "Communication Error", platform::mb::IconWarning);
        return false;
    }
    m_values.Clear();
    m_labels.clear();
    m_positions.clear();
    // The order of entries is settled here: test points go in at the front and script values at
    // the end. With T1 and T2 found and then script S, the entries are T2, T1, S.
    CollectTestPoints(source);
    CollectScriptValues(source);
    // Must be set before the first Step, which answers false at once while the stream is not
    // running.
    m_running = true;
    return Step(source);
}

// Test points the board knows, the last found first.
void DspStream::CollectTestPoints(DspValueSource& source)
{
    CPartBrowserDriver& browser = m_drawing.Browser();
    for (const auto& page : m_drawing.Pages())
        for (CDravDrwgItem* item : page->IncludedItems()) {
            if (item->m_partId < 0)
                continue;
            try {
                const std::string name = m_drawing.GetPartString(item->m_partId);
                const auto key = browser.GetPartKey(item->m_partId);
                // The key is tested first, so the source is asked only about parts whose key is Y
                // in either case.
                if ((key == 'Y' || key == 'y') && source.IsNode(name))
                    m_values.AddTestPoint(name, item);
            } catch (const platform::DispatchError&) {
                // A part the browser cannot describe streams nothing.
            }
        }
}

// The DSP script labels ("DSP", an expression, "streamto" and a target) in
// the order found; a label whose target names no item shows nothing.
void DspStream::CollectScriptValues(DspValueSource& source)
{
    for (const auto& page : m_drawing.Pages())
        for (CDravDrwgItem* item : page->IncludedItems(&CDravLabel::kClass)) {
            const auto* label = static_cast<const CDravLabel*>(item);
            if (label->m_kind != kLabelFree)
                continue;
            const std::optional<DspScript> script = ParseDspScript(label->GetShownText());
            if (!script)
                continue;
            // A trial reading: a bad expression is reported and left out here, because once it is
            // an entry a missing value makes Step stop the whole stream.
            if (!source.Value(script->expression)) {
                char text[1024];
                std::snprintf(text, sizeof text, "Invalid expression for %s\r\n%s", script->target.c_str(),
                              script->expression.c_str());
                platform::messages().show(text, "Error", platform::mb::Ok);
                continue;
            }
            m_values.AddScriptValue(script->expression, FindItemByRefDes(script->target));
        }
}

CDravDrwgItem* DspStream::FindItemByRefDes(const std::string& refDes)
{
    // Searches page by page and answers the first match, so with a repeated designator the earlier
    // item wins. A part whose name cannot be read is passed over and the search goes on.
    for (const auto& page : m_drawing.Pages())
        for (CDravDrwgItem* item : page->IncludedItems()) {
            if (item->m_partId < 0)
                continue;
            try {
                if (m_drawing.GetPartString(item->m_partId) == refDes)
                    return item;
            } catch (const platform::DispatchError&) {
            }
        }
    return nullptr;
}

bool DspStream::Step(DspValueSource& source)
{
    if (!m_running)
        return false;
    // The first label's place, used when none is remembered: the view's scroll position in drawing
    // units. AddLabel appends the place for each label after it.
    if (m_positions.empty())
        m_positions.push_back(m_view.ViewToDrawing(m_view.GetScrollPosition()));
    // The labels are checked first because ShowValue writes through their pointers. Usable opens
    // the probe anew at each step, so a viewer that has gone is noticed before values are asked
    // for.
    if (!LabelsOnPages() || !source.Usable()) {
        Stop(true);
        return false;
    }
    const std::vector<DspStreamEntry>& entries = m_values.Entries();
    for (std::size_t e = 0; e < entries.size(); ++e) {
        // AddLabel appends one label, so it is called with e equal to the number of labels. With
        // three entries, the first Step makes labels 0, 1 and 2, and the next one only refreshes
        // them.
        const bool shown = e < m_labels.size() ? ShowValue(*m_labels[e], entries[e].name, source) : AddLabel(e, source);
        if (!shown) {
            Stop(true);
            return false;
        }
    }
    return true;
}

bool DspStream::ShowValue(CDravDspPointerLabel& label, const std::string& name, DspValueSource& source)
{
    const std::optional<double> value = source.Value(name);
    if (!value)
        return false;
    const DspReadout readout = SplitDspValue(*value, m_drawing.App().Dsp().numDigits);
    label.m_value = readout.number;
    label.m_prefix = readout.suffix;
    Repaint(&label, true);
    return true;
}

// The label of value e, at its remembered place or next to the last one.
bool DspStream::AddLabel(std::size_t e, DspValueSource& source)
{
    DspStreamEntry& entry = m_values.Entries()[e];
    CDravLayer* layer = m_view.GetReservedLayer(kOpLayerPrefix, true);
    if (!layer || !entry.item)
        return false;
    layer->m_kind = CDravLayer::OperatingPoint;
    // The index is in range because Step put in place 0 and the AddLabel before this one put in
    // place e.
    const Point32 at = RememberedPosition(m_drawing, entry.name).value_or(m_positions[e]);
    auto label = std::make_unique<CDravDspPointerLabel>(layer, at.x, at.y, entry.item->GetPartLabel(),
                                                        DspQuadrant(at, ConnectionPoint(*entry.item)));
    entry.unit = DspUnitOfPart(m_drawing.Browser(), entry.item->m_partId);
    label->m_units = entry.unit;
    label->m_layer = layer;
    // Kept because the move below empties the unique_ptr and the layer then owns the label.
    // ShowValue runs before AddItem, so a label without a value is dropped here and does not reach
    // the layer.
    CDravDspPointerLabel* raw = label.get();
    if (!ShowValue(*raw, entry.name, source) || !layer->AddItem(std::move(label)))
        return false;
    m_labels.push_back(raw);
    // Measured after the value and unit are set, as the next label goes one box width to the right
    // at the same height: a label at x 100 with a box 40 wide puts the next at 140. A remembered
    // place shifts the following labels with it.
    const Rect32 box = raw->CalcBoundingRect();
    m_positions.resize(e + 2);
    m_positions[e + 1] = {at.x + (box.right - box.left), at.y};
    return true;
}

bool DspStream::LabelsOnPages() const
{
    const auto onPages = DspLabelsOnPages(m_drawing);
    // True for an empty list, which lets the first Step go on to make the labels.
    return std::all_of(m_labels.begin(), m_labels.end(), [&](const auto* l) { return onPages.count(l) > 0; });
}

void DspStream::Stop(bool repaintOwner)
{
    if (!m_running)
        return;
    m_running = false;
    const auto onPages = DspLabelsOnPages(m_drawing);
    const std::vector<DspStreamEntry>& entries = m_values.Entries();
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        CDravDspPointerLabel* label = m_labels[i];
        // A label no longer on a page may be gone, so its pointer is only compared and its place
        // is not remembered.
        if (!onPages.count(label))
            continue;
        // Stored under the entry's name, the same key with which AddLabel looks the place up in
        // the next stream.
        if (!m_drawing.m_doNotAsk)
            RememberPosition(m_drawing, entries[i].name, {label->m_x, label->m_y});
        // Repainting needs the label, so it comes before TakeOffPage.
        Repaint(label, repaintOwner);
        TakeOffPage(*label);
    }
    m_labels.clear();
    m_values.Clear();
    m_positions.clear();
}

void DspStream::ForgetLabelLayouts()
{
    for (CDravDspPointerLabel* label : m_labels) {
        label->m_box = {};
        label->m_caption = {};
        Repaint(label, true);
    }
}

void DspStream::Repaint(CDravDrwgItem* item, bool includingOwner)
{
    const std::vector<CDravView*>& views = m_drawing.Views();
    for (CDravView* view : views)
        if (view != &m_view || includingOwner)
            view->InvalidateItemInAllPanes(*item);
    // Covers an owner view that is not in the drawing's list; the search keeps a listed one from
    // being invalidated twice.
    if (includingOwner && std::find(views.begin(), views.end(), &m_view) == views.end())
        m_view.InvalidateItemInAllPanes(*item);
}

} // namespace schematic
