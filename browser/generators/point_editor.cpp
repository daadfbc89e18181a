/*
 * Turns mouse and key actions on the plot into edits of the page's points text. A press starts a
 * rubber band; releasing it on the same pixel adds a point, releasing it elsewhere leaves a
 * selection, and a later press inside that selection starts a drag. Points are parsed from the
 * text again when they are needed, and a finished drag writes its pixels back as times and values.
 * Undo relies on RecordPainted having run after painting, because the newest undo entry stands for
 * the text on display.
 */
#include "browser/generators/point_editor.h"

#include "browser/generators/generator_numbers.h"
#include "platform/message_service.h"

#include <algorithm>

namespace browser::generators {

namespace {

void WarningBeep()
{
    platform::messages().beep(platform::mb::IconWarning);
}

std::string PointLine(double time, double value)
{
    return SpiceText(time) + '\t' + SpiceText(value) + "\r\n";
}

std::string PointsText(const PointValues& points)
{
    std::string text;
    for (std::size_t i = 0; i < points.times.size(); ++i)
        text += PointLine(points.times[i], points.values[i]);
    return text;
}

// Calls f(line) for each line of the points text, without its CR LF.
template <class F>
void ForEachLine(const std::string& points, F f)
{
    std::size_t at = 0;
    while (at < points.size()) {
        std::size_t end = points.find('\n', at);
        if (end == std::string::npos)
            end = points.size();
        std::string line = points.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        f(line);
        // A last line without a line feed has end equal to the size, so this steps past it and
        // ends the loop. A text that ends in a line feed yields no extra empty line.
        at = end + 1;
    }
}

void SplitLine(const std::string& line, double& time, double& value)
{
    const std::size_t tab = line.find('\t');
    // Without a tab the count is npos, so the whole line is read as the time and the value becomes
    // 0.
    time = SpiceValueOrZero(line.substr(0, tab));
    value = tab == std::string::npos ? 0.0 : SpiceValueOrZero(line.substr(tab + 1));
}

} // namespace

PointValues ReadPoints(const std::string& points)
{
    PointValues out;
    ForEachLine(points, [&](const std::string& line) {
        if (line.empty())
            return;
        double time = 0.0;
        double value = 0.0;
        SplitLine(line, time, value);
        out.times.push_back(time);
        out.values.push_back(value);
    });
    return out;
}

PlotFrame PointEditor::Frame(int width, int height) const
{
    return PlotFrame(width, height, page_.axes.tDivisions, page_.axes.yDivisions, SpiceValueOrZero(page_.axes.tMax),
                     SpiceValueOrZero(page_.axes.yMin), SpiceValueOrZero(page_.axes.yMax));
}

std::vector<PlotPoint> PointEditor::CurvePixels(const PlotFrame& frame) const
{
    const PointValues points = ReadPoints(page_.points);
    std::vector<PlotPoint> pixels;
    for (std::size_t i = 0; i < points.times.size(); ++i)
        pixels.push_back(frame.ToPixel(points.times[i], points.values[i]));
    return pixels;
}

void PointEditor::RecordPainted()
{
    // An empty text is not recorded into an empty history. A repaint of unchanged points adds
    // nothing either, so one undo step matches one visible change.
    if ((undo_.empty() && !page_.points.empty()) || (!undo_.empty() && undo_.back() != page_.points))
        undo_.push_back(page_.points);
}

void PointEditor::ClearHistories()
{
    undo_.clear();
    redo_.clear();
}

void PointEditor::ButtonDown(const PlotFrame& frame, PlotPoint p)
{
    if (!rubberBanding_ && !selectionPresent_) {
        anchor_ = p;
        current_ = p;
        captured_ = false;
        rubberBanding_ = true;
    } else if (selectionPresent_) {
        pixels_.clear();
        selected_.clear();
        // Set for a press outside the selection too: the release then clears the selection and
        // adds no point.
        captured_ = true;
        selection_ = PlotRect::Normalized(anchor_, current_);
        if (selection_.contains(p))
            StartDrag(frame, p);
    }
}

// Takes a snapshot of the curve's pixels and works out how far the selection may move sideways.
// ButtonDown must have emptied pixels_ and selected_ and set selection_ first, since both lists
// are appended to here and share their index.
void PointEditor::StartDrag(const PlotFrame& frame, PlotPoint p)
{
    anchor_ = current_ = p;
    dragging_ = true;
    const PlotRect& r = frame.rect();
    minDx_ = r.left - r.right;
    maxDx_ = r.right - r.left;
    for (const PlotPoint& pixel : CurvePixels(frame)) {
        pixels_.push_back(pixel);
        selected_.push_back(selection_.contains(pixel));
    }
    // Going left to right, running holds the x of the nearest unselected point before i. With that
    // point at 60 and a selected one at 100, minDx_ can be no lower than -40.
    int running = r.left;
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        if (selected_[i])
            minDx_ = std::max(minDx_, running - pixels_[i].x);
        else
            running = pixels_[i].x;
    }
    // The same walk from the right end finds the nearest unselected neighbour after each selected
    // point and lowers maxDx_.
    running = r.right;
    for (std::size_t i = pixels_.size(); i-- > 0;) {
        if (selected_[i])
            maxDx_ = std::min(maxDx_, running - pixels_[i].x);
        else
            running = pixels_[i].x;
    }
}

void PointEditor::MouseMove(PlotPoint p)
{
    if (rubberBanding_) {
        current_ = p;
    } else if (dragging_) {
        // A range narrowed past itself (neighbours closer than the
        // selection's width) allows no horizontal move.
        const int dx = minDx_ > maxDx_ ? 0 : std::clamp(p.x - anchor_.x, minDx_, maxDx_);
        // Only the horizontal move is limited; y follows the mouse freely.
        current_ = {anchor_.x + dx, p.y};
    }
}

void PointEditor::ButtonUp(const PlotFrame& frame, PlotPoint p)
{
    if (rubberBanding_) {
        rubberBanding_ = false;
        // A release on the pressed pixel counts as a click. With no selection left, the test below
        // goes on to AddPoint. A new band instead sets selectionPresent_ while captured_ is false,
        // so neither branch below runs and the selection stays.
        if (p == anchor_) {
            selectionPresent_ = false;
            anchor_ = current_ = {};
        } else {
            current_ = p;
            selectionPresent_ = true;
        }
    }
    if (!selectionPresent_ && !dragging_) {
        AddPoint(frame, p);
    } else if (captured_) {
        captured_ = false;
        // The drag must be finished before ClearSelection, which zeroes the two points that
        // DragOffset subtracts.
        if (dragging_)
            FinishDrag(frame);
        ClearSelection();
    }
}

void PointEditor::FinishDrag(const PlotFrame& frame)
{
    const PlotPoint offset = DragOffset();
    std::string text;
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        PlotPoint pixel = pixels_[i];
        if (selected_[i])
            pixel = {pixel.x + offset.x, pixel.y + offset.y};
        text += PointLine(frame.XToTime(pixel.x), frame.YToValue(pixel.y));
    }
    page_.points = text;
    redo_.clear();
}

void PointEditor::ClearSelection()
{
    anchor_ = current_ = {};
    rubberBanding_ = selectionPresent_ = dragging_ = false;
}

void PointEditor::AddPoint(const PlotFrame& frame, PlotPoint p)
{
    const PlotRect& r = frame.rect();
    // A click in the margins counts as one on the nearest edge of the plot.
    const int dx = std::clamp(p.x - r.left, 0, r.right - r.left);
    const int dy = std::clamp(r.bottom - p.y, 0, r.bottom - r.top);
    const double time = static_cast<double>(dx) / (r.right - r.left) * frame.tMax();
    const double value = frame.yMin() + (frame.yMax() - frame.yMin()) * dy / (r.bottom - r.top);
    // A thousandth of t max decides what counts as the same time: with t max 1u it is 1n, so a
    // click at 500.4n replaces a point at 500n.
    const double tolerance = frame.tMax() * 0.001;
    if (time <= 0.0 && value <= 0.0)
        return;
    PointValues points = ReadPoints(page_.points);
    // A point past the last one is appended, which leaves the existing lines as they were written.
    // The other cases rewrite the text from parsed numbers.
    if (points.times.empty() || time > points.times.back() + tolerance) {
        page_.points += PointLine(time, value);
        return;
    }
    for (std::size_t i = 0; i < points.times.size(); ++i) {
        const double t = points.times[i];
        if (t > time - tolerance && t < time + tolerance) {
            points.times[i] = time;
            points.values[i] = value;
            break;
        }
        // Inserting before the first later time keeps ascending times ascending: 1.5u goes between
        // 1u and 2u.
        if (t > time) {
            points.times.insert(points.times.begin() + static_cast<std::ptrdiff_t>(i), time);
            points.values.insert(points.values.begin() + static_cast<std::ptrdiff_t>(i), value);
            break;
        }
    }
    page_.points = PointsText(points);
    redo_.clear();
}

bool PointEditor::DeleteSelection(const PlotFrame& frame)
{
    if (!selectionPresent_)
        return false;
    const PlotRect band = Band();
    std::string kept;
    // Lines outside the band are copied as text instead of being rebuilt from numbers, so an
    // expression in them is not replaced by its parsed value.
    ForEachLine(page_.points, [&](const std::string& line) {
        double time = 0.0;
        double value = 0.0;
        SplitLine(line, time, value);
        if (band.contains(frame.ToPixel(time, value)))
            redo_.clear();
        else
            kept += line + "\r\n";
    });
    page_.points = kept;
    ClearSelection();
    captured_ = false;
    page_.NormalizePoints();
    return true;
}

void PointEditor::Undo()
{
    if (undo_.empty()) {
        WarningBeep();
        return;
    }
    // The newest entry is the text on display, so it moves to redo and the entry before it becomes
    // current. With A, AB, ABC recorded, the points become AB and redo receives ABC.
    std::string removed = std::move(undo_.back());
    undo_.pop_back();
    if (!undo_.empty()) {
        redo_.push_back(std::move(removed));
        page_.points = undo_.back();
    } else if (page_.openedWithPoints) {
        // The points the page opened with cannot be undone. Their popped entry is dropped but the
        // text stays, so the next RecordPainted records it again.
        WarningBeep();
    } else {
        redo_.push_back(std::move(removed));
        page_.points.clear();
    }
    page_.NormalizePoints();
}

// Nothing is pushed to the undo history here; the next RecordPainted does that.
void PointEditor::Redo()
{
    if (redo_.empty()) {
        WarningBeep();
        return;
    }
    page_.points = std::move(redo_.back());
    redo_.pop_back();
    page_.NormalizePoints();
}

std::vector<PlotPoint> PointEditor::DragCurve(const PlotFrame& frame) const
{
    const PlotPoint offset = DragOffset();
    std::vector<PlotPoint> curve{{frame.rect().left, frame.rect().bottom}};
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        curve.push_back(selected_[i] ? PlotPoint{pixels_[i].x + offset.x, pixels_[i].y + offset.y} : pixels_[i]);
    return curve;
}

} // namespace browser::generators
