/*
 * Carries what the labels of a graph share: stored form, place, measurement range and the script
 * commands that make a label again. The place is held twice, in pixels as box_origin and, scaled
 * to the client area, as position; SetPosition and a finished TrackMove update both. Files keep
 * only the scaled place, while clipboard streams carry the pixel box as well. For export,
 * ExportCommonScript puts the lines that choose plot, vector and cursors before the creation
 * command, and the attributes after it.
 */
#include "viewer/graph/graph_label.h"

#include "common/eng_number.h"
#include "common/text_utils.h"
#include "platform/device_context.h"
#include "viewer/graph/graph_archive.h"

#include <algorithm>
#include <utility>

namespace graph {

KORVALEN_IMPLEMENT_SERIAL(CBaseLabel, platform::Object, 0)

namespace {

// Widening of the box when it is repainted: room for anchor marks beside it.
constexpr int kInvalidateMarginX = 20;
constexpr int kInvalidateMarginY = 1;

// A rectangle with no width or no height counts as empty, and so does one with swapped edges.
bool rect_empty(const platform::Rect32& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

platform::Rect32 moved(platform::Rect32 r, const platform::Point32& offset)
{
    r.left += offset.x;
    r.right += offset.x;
    r.top += offset.y;
    r.bottom += offset.y;
    return r;
}

// Moves the rectangle back inside the client: top edge before bottom edge,
// left edge before right edge.
platform::Rect32 pushed_inside(platform::Rect32 r, const platform::Rect32& client)
{
    // At most one vertical shift is made. In a client from 0 to 100, a box from 90 to 120 moves by
    // -20 to 70 to 100. A box taller than the client cannot fit: it ends flush with whichever edge
    // was tested true.
    if (r.top < client.top)
        r = moved(r, {0, client.top - r.top});
    else if (r.bottom > client.bottom)
        r = moved(r, {0, client.bottom - r.bottom});
    if (r.left < client.left)
        r = moved(r, {client.left - r.left, 0});
    else if (r.right > client.right)
        r = moved(r, {client.right - r.right, 0});
    return r;
}

std::string eng(double value)
{
    return FormatEngNumberStr(value, 3, true);
}

std::string on_off(bool on)
{
    return on ? "true" : "false";
}

// A value other than center or right counts as left, so the script line always has a valid word.
std::string justify_name(int justify)
{
    if (justify == kJustifyCenter)
        return "center";
    if (justify == kJustifyRight)
        return "right";
    return "left";
}

// Null when there is no trace, or when the trace's owner is not a CGraphPlot; callers must allow
// for both.
const CGraphPlot* plot_of(const CGraphTrace* trace)
{
    return trace ? dynamic_cast<const CGraphPlot*>(trace->Plot()) : nullptr;
}

// Generated measurement lines by kind, for a whole range and for a part.
int generated_lines(int kind, bool whole)
{
    // The kinds are tested as ranges, so the order of the enumerators matters: a kind inserted
    // between two ends takes on that group's line count. A part of the data needs one line more
    // than the whole in the first two groups.
    if (kind >= kLabelMean && kind <= kLabelMin)
        return whole ? 2 : 3;
    if (kind >= kLabelPeakToPeak && kind <= kLabelStdDev)
        return whole ? 1 : 2;
    if (kind >= kLabelCursor0 && kind <= kLabelCursorDy)
        return 1;
    return 0;
}

// Null means that the command needs more than a fixed text; CreationCommand then builds it from
// the label.
const char* measurement_command(int kind)
{
    switch (kind) {
    case kLabelMean: return "makelabel mean";
    case kLabelMax: return "makelabel max";
    case kLabelMin: return "makelabel min";
    case kLabelPeakToPeak: return "makelabel pk_pk";
    case kLabelRms: return "makelabel rms";
    case kLabelStdDev: return "makelabel stddev";
    case kLabelCursor0: return "makelabel cursor0";
    case kLabelCursor1: return "makelabel cursor1";
    default: return nullptr;
    }
}

} // namespace

CBaseLabel::CBaseLabel() = default;

CBaseLabel::CBaseLabel(GraphDocument* document, int x, int y) : position{x, y}, document_(document) {}

// The copy points to the same traces and document as the source. The selection and the tracking
// outline are not copied, so the new label does not start out in the middle of a drag. A field
// added to the class has to be added here by hand.
CBaseLabel::CBaseLabel(const CBaseLabel& other)
    : platform::Object(), position(other.position), border(other.border), box_origin(other.box_origin),
      box_size(other.box_size), background_colour(other.background_colour), print_plot(other.print_plot),
      print_band(other.print_band), print_position(other.print_position), added_text(other.added_text),
      trace(other.trace), anchor_x(other.anchor_x), anchor_hit_rect(other.anchor_hit_rect),
      anchor_style(other.anchor_style), anchor_fixed(other.anchor_fixed), kind(other.kind),
      range_start(other.range_start), range_end(other.range_end), link_on(other.link_on),
      link_trace_x(other.link_trace_x), link_trace_y(other.link_trace_y), link_master_x(other.link_master_x),
      link_master_y(other.link_master_y), link_cursor(other.link_cursor), second_trace(other.second_trace),
      second_anchor_x(other.second_anchor_x), spare_rect(other.spare_rect), document_(other.document_)
{
}

// ---- stored form ----

void CBaseLabel::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        Store(ar);
    else
        Load(ar);
}

// The order and widths here are the stored format, and Load reads the same sequence. A change on
// one side alone would shift every value after it.
void CBaseLabel::Store(platform::Archive& ar) const
{
    if (ArchiveMode(ar) == kArchiveClipboard)
        ar << box_origin << box_size;
    ar.writeObject(document_);
    ar << position;
    ar.writeBool(border);
    ar << background_colour << added_text;
    ar.writeObject(trace);
    ar << anchor_x << static_cast<std::int32_t>(anchor_style);
    ar.writeBool(anchor_fixed);
    ar << static_cast<std::int32_t>(kind) << range_start << range_end;
    ar.writeBool(link_on);
    ar.writeBool(link_trace_x);
    ar.writeBool(link_trace_y);
    ar.writeBool(link_master_x);
    ar.writeBool(link_master_y);
    ar << static_cast<std::int32_t>(link_cursor);
    ar.writeObject(second_trace);
    ar << second_anchor_x;
}

void CBaseLabel::Load(platform::Archive& ar)
{
    if (ArchiveMode(ar) == kArchiveClipboard)
        ar >> box_origin >> box_size;
    LoadDocument(ar);
    ar >> position;
    border = ar.readBool();
    ar >> background_colour >> added_text;
    trace = ar.readObjectAs<CGraphTrace>();
    // The integers are stored as 32 bits, so they are read through this variable and then assigned
    // to their members.
    std::int32_t value = 0;
    ar >> anchor_x >> value;
    anchor_style = value;
    anchor_fixed = ar.readBool();
    ar >> value >> range_start >> range_end;
    kind = value;
    // Data of version 0 goes straight from the range to the second trace. The link fields then
    // keep the values they had before the load.
    if (ArchiveFileVersion(ar) >= 1) {
        link_on = ar.readBool();
        link_trace_x = ar.readBool();
        link_trace_y = ar.readBool();
        link_master_x = ar.readBool();
        link_master_y = ar.readBool();
        ar >> value;
        link_cursor = value;
    }
    second_trace = ar.readObjectAs<CGraphTrace>();
    ar >> second_anchor_x;
    // None of these is stored. Clearing them keeps a reused label from showing an outline or an
    // anchor area that belonged to its earlier contents.
    selected = false;
    tracking_rect = {};
    anchor_hit_rect = {};
}

// A stored label may name only the document being read.
void CBaseLabel::LoadDocument(platform::Archive& ar)
{
    platform::Object* document = ar.readObject();
    const GraphArchivePass* pass = GraphPass(ar);
    // The test is on identity, so another graph document is refused too, and without a graph pass
    // any document is. A null document is accepted and leaves document_ null.
    if (document && (!pass || document != pass->document))
        throw platform::ArchiveError(platform::ArchiveCause::BadClass, "a label names another document");
    document_ = dynamic_cast<GraphDocument*>(document);
    if (document && !document_)
        throw platform::ArchiveError(platform::ArchiveCause::BadClass, "a label's document is no graph document");
}

// ---- virtual operations with plain answers ----

void CBaseLabel::Invalidate(LabelView* view) const
{
    if (!view)
        return;
    // A box from x 100 to 200 repaints from 80 to 220, so marks beside it are renewed as well.
    platform::Rect32 r = GetBoxRect();
    r.left -= kInvalidateMarginX;
    r.right += kInvalidateMarginX;
    r.top -= kInvalidateMarginY;
    r.bottom += kInvalidateMarginY;
    view->InvalidateRect(r, true);
}

void CBaseLabel::SetDocument(GraphDocument* document)
{
    document_ = document;
}

bool CBaseLabel::HitTestAnchor(const platform::Point32&) const
{
    return false;
}

bool CBaseLabel::DragAnchor(platform::DeviceContext&, int, const platform::Point32&, bool)
{
    return false;
}

CGraphTrace* CBaseLabel::GetTrace() const
{
    return trace;
}

CGraphTrace* CBaseLabel::GetSecondTrace() const
{
    return second_trace;
}

std::string CBaseLabel::ExportScript() const
{
    return {};
}

bool CBaseLabel::HasRelativeFont() const
{
    return false;
}

void CBaseLabel::SetFontSizeMode(int) {}

int CBaseLabel::GetFontSizeMode() const
{
    return 2;
}

// There is no copy to give at this level, so a caller has to check for null.
CBaseLabel* CBaseLabel::Duplicate() const
{
    return nullptr;
}

void CBaseLabel::Draw(platform::DeviceContext&, const platform::Rect32&) {}

// ---- moving ----

// A client without width or height gives no position: the old one stays.
void CBaseLabel::PositionFromPixels(const platform::Point32& pixel, const platform::Rect32& client)
{
    // The product of pixel and scale is formed in 64 bits because it may exceed 32. Multiplying
    // before dividing matters: 400 / 800 would be 0 in integers, while 400 * kPositionScale / 800
    // gives half the scale.
    const std::int64_t w = client.width(), h = client.height();
    if (w <= 0 || h <= 0)
        return;
    position.x = static_cast<std::int32_t>(std::int64_t{pixel.x} * kPositionScale / w);
    position.y = static_cast<std::int32_t>(std::int64_t{pixel.y} * kPositionScale / h);
}

// The pixel place is taken even when the client is empty; only the scaled position then stays as
// it was.
void CBaseLabel::SetPosition(const platform::Point32& pixel, const LabelView& view)
{
    box_origin = pixel;
    PositionFromPixels(pixel, view.ClientRect());
}

// Without a view, a call is one step of a drag: the outline moves and the label itself stays, so
// offset counts from the label's unmoved box, not from the last step. With a view, the drag ends
// and the outline's place becomes the label's.
void CBaseLabel::TrackMove(platform::DeviceContext& dc, const platform::Point32& offset, const LabelView* view)
{
    const auto outline = [&dc](const platform::Rect32& r) { dc.rectangle(r.left, r.top, r.right, r.bottom); };
    // Draws the last outline a second time, which removes it if the device context is set to an
    // inverting drawing mode.
    if (!rect_empty(tracking_rect))
        outline(tracking_rect);
    tracking_rect = moved(GetBoxRect(), offset);
    outline(tracking_rect);
    if (!view)
        return;
    const platform::Rect32 client = view->ClientRect();
    // The push comes before the place is taken over, so that position and box_origin both describe
    // the box as it lies inside the client.
    tracking_rect = pushed_inside(tracking_rect, client);
    PositionFromPixels({tracking_rect.left, tracking_rect.bottom}, client);
    box_origin = {tracking_rect.left, tracking_rect.bottom};
    box_size = {tracking_rect.width(), tracking_rect.height()};
    // Left filled, the rectangle would be outlined again at the first step of the next drag.
    tracking_rect = {};
}

// Fields not named here, among them kind, the range, added_text and the document, stay with their
// own label.
void CBaseLabel::SwapValues(CBaseLabel& other)
{
    using std::swap;
    swap(position, other.position);
    swap(border, other.border);
    swap(box_origin, other.box_origin);
    swap(box_size, other.box_size);
    swap(background_colour, other.background_colour);
    swap(print_plot, other.print_plot);
    swap(print_position, other.print_position);
    swap(trace, other.trace);
    swap(anchor_x, other.anchor_x);
    swap(anchor_style, other.anchor_style);
    swap(link_on, other.link_on);
    swap(link_trace_x, other.link_trace_x);
    swap(link_trace_y, other.link_trace_y);
    swap(link_master_x, other.link_master_x);
    swap(link_master_y, other.link_master_y);
    swap(link_cursor, other.link_cursor);
    swap(second_trace, other.second_trace);
    swap(second_anchor_x, other.second_anchor_x);
}

// ---- geometry and measurement lines ----

platform::Rect32 CBaseLabel::GetBoxRect() const
{
    // The origin is the lower left corner and y grows downward: origin (10, 50) with size 30 by 20
    // gives left 10, top 30, right 40, bottom 50.
    return {box_origin.x, box_origin.y - box_size.cy, box_origin.x + box_size.cx, box_origin.y};
}

// The middle of the box; the box from (10, 30) to (40, 50) gives (25, 40).
platform::Point32 CBaseLabel::GetAttachPoint() const
{
    const platform::Rect32 r = GetBoxRect();
    return {r.left + r.width() / 2, r.bottom - r.height() / 2};
}

bool CBaseLabel::CoversWholeData() const
{
    const CGraphPlot* plot = plot_of(trace);
    // A label without a trace counts as covering everything, which gives it the shorter line
    // count.
    if (!trace)
        return true;
    double lo = trace->GetDataMin(0, true), hi = trace->GetDataMax(0, true);
    // The whole is the x extent over all traces of the plot, not just the label's own. Without a
    // plot, the label's trace alone decides.
    if (plot) {
        for (const CGraphTrace* t : plot->Traces()) {
            lo = std::min(lo, t->GetDataMin(0, true));
            hi = std::max(hi, t->GetDataMax(0, true));
        }
    }
    // The comparison is exact, so a range whose end is even slightly off the data's end counts as
    // a part.
    return lo == range_start && hi == range_end;
}

int CBaseLabel::GetGeneratedLineCount() const
{
    return generated_lines(kind, CoversWholeData());
}

// ---- script export ----

void CBaseLabel::ExportTraceLines(std::string& out, const LabelScriptText& label) const
{
    // These lines select what the creation command after them works on, so they have to come first
    // in the script.
    const CGraphPlot* plot = plot_of(trace);
    out += "setplot " + (plot ? plot->GetName() : std::string());
    out += "\nsetvec " + trace->GetVectorName(1);
    // A plain label on a plot whose x is not monotonic gets no cursor lines. A plain automatic
    // label sets the single cursor named by link_cursor at its anchor; the others set both cursors
    // to the ends of the range.
    if (label.rich || (plot && plot->HasMonotonicX())) {
        if (!label.rich && kind == kLabelAuto)
            out += (link_cursor != 0 ? "\nsetcursor 1 " : "\nsetcursor 0 ") + eng(anchor_x);
        else
            out += "\nsetcursor 0 " + eng(range_start) + "\nsetcursor 1 " + eng(range_end);
    }
    out += "\n";
}

std::string CBaseLabel::CreationCommand(const LabelScriptText& label) const
{
    // Fixed commands win over the label's text, for rich labels too.
    if (const char* command = measurement_command(kind))
        return command;
    // A second trace counts only if it is set and is not the label's own; otherwise the difference
    // is taken on one trace and needs no vector name.
    const bool second_differs = second_trace != trace && second_trace;
    if (kind == kLabelCursorDx || kind == kLabelCursorDy) {
        const std::string base = kind == kLabelCursorDx ? "makelabel cursordx" : "makelabel cursordy";
        if (label.rich || !second_differs)
            return base;
        // With a second vector named v(out), a cursordx label gives "makelabel cursordx2 v(out)".
        return base + "2 " + second_trace->GetVectorName(1);
    }
    if (kind == kLabelComment)
        return "makelabel comment " + QuoteForScript(label.text);
    // A rich automatic label does not stop here; it goes on to the last line and is written with
    // its text.
    if (kind == kLabelAuto && !label.rich)
        return "makelabel auto " + std::to_string(link_cursor);
    return "makelabel " + QuoteForScript(label.text);
}

std::string CBaseLabel::ExportCommonScript(const LabelScriptText& label) const
{
    std::string out;
    if (trace)
        ExportTraceLines(out, label);
    out += label.rich ? "setlabeltype richtext\n" : "setlabeltype plaintext\n";
    out += CreationCommand(label);
    // The added text continues the creation command on the same line, so it must come before the
    // next line break.
    if (!added_text.empty())
        out += " " + QuoteForScript(added_text);
    out += "\nsetlabel border " + on_off(border);
    // Justification, rotation and transparency are written for plain labels only.
    if (!label.rich) {
        out += "\nsetlabel justify " + justify_name(label.justify);
        out += "\nsetlabel rotated " + on_off(label.rotated);
        out += "\nsetlabel transparent " + on_off(label.transparent);
    }
    // Integer division drops the last digit: a position of 4567 is written as 456. The text ends
    // without a line break, so a caller that appends more has to add one.
    out += "\nmovelabel " + std::to_string(position.x / 10) + " " + std::to_string(position.y / 10);
    return out;
}

} // namespace graph
