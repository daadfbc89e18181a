// Labels that scripts make and style: makelabel, movelabel and setlabel act
// on the document's most recent label (the last of its label list).
#include "viewer/document/graph_doc.h"

#include "common/eng_number.h"
#include "common/text_utils.h"
#include "viewer/graph/graph_measure_label.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"
#include "viewer/graph/rich_text.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>

namespace graphdoc {

namespace {

constexpr int kLabelRotated = 900;

// Having a row here decides the path: MakeMeasurementLabel sends an id with a row to
// MakeValueLabel and an id without one to MakeCursorLabel. A format holds one or two %s, and with
// one the x text is dropped.
struct MeasureRow {
    int id;
    const char* function; // interpreter function; null for cursor labels
    const char* format;   // label text; %s the measured value (then the x text)
};

// The measurement and cursor labels and their texts.
constexpr MeasureRow kMeasureRows[] = {
    {graph::kLabelMean, "mean", "y (mean) =\t%s\r\nx (first) =\t%s"},
    {graph::kLabelMax, "max", "y (max) =\t%s\r\nx =\t%s"},
    {graph::kLabelMin, "min", "y (min) =\t%s\r\nx =\t%s"},
    {graph::kLabelPeakToPeak, "pk_pk", "y (pk-pk) = %s"},
    {graph::kLabelRms, "rms", "RMS = %s"},
    {graph::kLabelStdDev, "stddev", "Std Dev = %s"},
};

// makelabel keywords of the measurement and cursor labels.
struct KeywordRow {
    const char* keyword;
    int id;
};
// Keywords are compared exactly, case included, and two of them may share an id, as mean and
// average do. A word that is in neither this table nor the special cases of MakeLabelFromScript
// becomes the text of a plain label.
constexpr KeywordRow kKeywordRows[] = {
    {"mean", graph::kLabelMean},         {"average", graph::kLabelMean},      {"max", graph::kLabelMax},
    {"min", graph::kLabelMin},           {"pk_pk", graph::kLabelPeakToPeak},  {"rms", graph::kLabelRms},
    {"stddev", graph::kLabelStdDev},     {"cursor0", graph::kLabelCursor0},   {"cursor1", graph::kLabelCursor1},
    {"cursordx", graph::kLabelCursorDx}, {"cursordy", graph::kLabelCursorDy}, {"comment", graph::kLabelComment},
};

const MeasureRow* measure_row(int id)
{
    for (const MeasureRow& row : kMeasureRows)
        if (row.id == id)
            return &row;
    return nullptr;
}

std::string trim_label_text(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The value of a stored axis value in data units.
double data_value(double stored, bool log)
{
    return log ? std::pow(10.0, stored) : stored;
}

// Whether a label is a plain text label (text, point or difference label).
graph::CTextLabel* plain_text_label(graph::CBaseLabel* label)
{
    return dynamic_cast<graph::CTextLabel*>(label);
}

} // namespace

// --- makelabel ----------------------------------------------------------------------

bool CTrovaDoc::MakeLabelFromScript(const std::string& keyword, const std::string& text)
{
    // The second argument has two uses: for the table's keywords it is extra text below the
    // label's own, for cursordx2 and cursordy2 it names a trace.
    const std::string unquoted = UnquoteString(text.c_str(), true);
    for (const KeywordRow& row : kKeywordRows) {
        if (keyword != row.keyword)
            continue;
        // This is a range test on the ids, so a new id numbered between these two would also be
        // refused when the plot has no x data.
        if (row.id >= graph::kLabelCursor0 && row.id <= graph::kLabelCursorDy && !PlotHasXData())
            return false;
        return MakeMeasurementLabel(row.id, &unquoted);
    }
    if (keyword == "cursordx2" || keyword == "cursordy2")
        return MakeSecondTraceLabel(keyword == "cursordx2" ? graph::kLabelCursorDx : graph::kLabelCursorDy, unquoted);
    if (keyword == "auto")
        return false; // auto labels come with the master-trace link
    // Here the keyword itself is the label's text; the second argument is not used.
    return AddTextLabelFromScript(UnquoteString(keyword.c_str(), true));
}

bool CTrovaDoc::PlotHasXData() const
{
    // A true result also tells the caller that current_plot_ is set, which MakeSecondTraceLabel
    // relies on when it uses the plot without a test of its own.
    const graph::CGraphVector* x = current_plot_ ? current_plot_->GetXVector(false) : nullptr;
    return x && x->GetLength() > 0;
}

// cursordx2 and cursordy2: cursor 1 moves onto the named trace first.
bool CTrovaDoc::MakeSecondTraceLabel(int id, const std::string& trace_name)
{
    if (!PlotHasXData())
        return false;
    graph::CGraphTrace* trace = current_plot_->FindTraceByName(trace_name);
    if (!trace || !current_plot_->IsCursorSet(1))
        return false;
    // The cursor has to be on the named trace before the label is made, because MakeCursorLabel
    // reads the trace of cursor 1 back from the plot. The text is null since the argument was
    // already used up as the trace name.
    current_plot_->SetCursorTrace(1, trace);
    return MakeMeasurementLabel(id, nullptr);
}

bool CTrovaDoc::AddTextLabelFromScript(const std::string& text)
{
    graph::CBaseLabel* label = nullptr;
    try {
        // The rich text preference picks the label class. A rich label takes its size from the
        // converter, while a plain one gets the label font and then its colour in a separate step.
        // Both start at position 0, 0 until movelabel places them.
        if (Preferences().Values().rich_text) {
            platform::Size32 size{};
            const std::string rtf = GetRichTextConverter().PlainToRichText(text, size);
            label = new graph::CRichTextLabel(this, 0, 0, size.cx, size.cy, rtf);
        } else {
            label = new graph::CTextLabel(this, 0, 0, text, NewLabelFont());
            static_cast<graph::CTextLabel*>(label)->text_colour = LabelFontColour();
        }
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Not enough memory to create label.", ViewerShell::Icon::Error);
        return false;
    }
    return AddScriptLabel(label);
}

bool CTrovaDoc::AddScriptLabel(graph::CBaseLabel* label)
{
    // Appending at the end is what makes the new label the target of the next movelabel or
    // setlabel, so the order of this list matters to scripts.
    labels_.push_back(label);
    SetModifiedFlag();
    Shell().UpdateViews(*this);
    return true;
}

// --- Measurement and cursor labels --------------------------------------------------

std::string CTrovaDoc::ComputeMeasurement(int code, double& value)
{
    // The value is got by running a print command in the interpreter and reading its output back.
    // Each failure returns an empty string, which MakeValueLabel takes as the sign to make no
    // label.
    graph::CGraphTrace* trace = current_plot_ ? current_plot_->GetCurrentTrace() : nullptr;
    // The code is the label id less 30; MakeValueLabel subtracts the same 30, so the two must
    // change together.
    const MeasureRow* row = measure_row(code + 30);
    if (!trace || !row || !bridge_)
        return {};
    const std::string name = trace->GetVectorName(1);
    GraphPreferences& prefs = program_.Preferences();
    const int digits = prefs.Values().calc_digits;
    // The shared digits setting is raised so that the printed number keeps its precision for the
    // parse below. It is put back before the first return that follows, so a failed command does
    // not leave 18 in the preferences.
    prefs.Edit().calc_digits = 18;
    const int failed = bridge_->Execute(std::string("print ") + row->function + "(" + name + ")");
    const std::string printed = bridge_->PendingOutput();
    prefs.Edit().calc_digits = digits;
    const std::size_t equals = printed.find('=');
    if (failed || equals == std::string::npos)
        return {};
    const std::string result = trim_label_text(printed.substr(equals + 1));
    // The text after the equals sign splits at its first blank: "mean(v) = 2.5 V" gives the number
    // "2.5" and the units "V". With no blank, the whole text is the number and the units stay
    // empty.
    const std::size_t blank = result.find(' ', 1);
    const std::string number = result.substr(0, blank);
    const std::string units = blank == std::string::npos ? std::string() : result.substr(blank + 1);
    if (!ParseEngNumber(number.c_str(), value))
        return {};
    char buffer[kEngNumberBufferSize];
    // The number is formatted again with the user's own digits, saved before the raise, so a
    // setting of 12 passes 6 here and the 18 does not show in the label.
    FormatEngNumber(static_cast<std::int8_t>(digits - 6), buffer, value);
    return std::string(buffer) + " " + units;
}

bool CTrovaDoc::MakeMeasurementLabel(int id, const std::string* text)
{
    if (!current_plot_) {
        Shell().Beep(ViewerShell::Icon::Warning);
        return false;
    }
    graph::CGraphTrace* trace = current_plot_->GetCurrentTrace();
    // A missing plot beeps, but the Smith plot or a plot without a current trace is refused
    // silently. Past this point both the plot and its current trace exist, and MakeCursorLabel
    // depends on that.
    if (current_plot_ == smith_plot_ || !trace)
        return false;
    // The name is pasted as it stands into the interpreter's expression, so one with a leading
    // digit is turned away before any command is built. The test also covers the cursor labels.
    const std::string name = trace->GetVectorName(1);
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
        Shell().AppendOutput("Vector names beginning with a digit are not supported.\r\n");
        Shell().Beep(ViewerShell::Icon::Error);
        return false;
    }
    if (!measure_row(id))
        return MakeCursorLabel(id, text);
    return MakeValueLabel(id, *trace, text);
}

std::string CTrovaDoc::PositionText(double value, const std::string& units) const
{
    std::string out = FormatEngNumberStr(value, Preferences().Values().legend_digits, false);
    return units.empty() ? out : out + " " + units;
}

// Mean, maximum, minimum, peak to peak, RMS and standard deviation of the
// current trace, with the cursor range when it is not the whole data.
bool CTrovaDoc::MakeValueLabel(int id, graph::CGraphTrace& trace, const std::string* text)
{
    double value = 0;
    // The text goes into the label; the number is needed again only for the mean, to look for an x
    // inside the range.
    const std::string measured = ComputeMeasurement(id - 30, value);
    if (measured.empty())
        return false;
    const CursorRange range = GetCursorRange(trace);
    const std::string x_units = trace.GetUnitsText(0, false);
    // DBL_MAX marks a point that is not set. Only peak to peak fills in the second one, with the
    // minimum first and the maximum second, and that makes PlaceMeasureLabel choose a two-point
    // label.
    double anchor = DBL_MAX, second = DBL_MAX;
    switch (id) {
    case graph::kLabelMean: anchor = trace.MoveCursorToPoint(range.low, range.high, value); break;
    case graph::kLabelMax: anchor = ExtremeX(trace, range, true); break;
    case graph::kLabelMin: anchor = ExtremeX(trace, range, false); break;
    case graph::kLabelPeakToPeak:
        anchor = ExtremeX(trace, range, false);
        second = ExtremeX(trace, range, true);
        break;
    // RMS and standard deviation belong to no single x, so the label sits midway: cursors at 2 and
    // 6 anchor it at 4.
    default: anchor = (range.x0 + range.x1) / 2; break;
    }
    std::string label_text = FillValueText(measure_row(id)->format, measured, PositionText(anchor, x_units));
    // The units are written once, after the upper limit, as in "between 1 and 4 s".
    if (!range.whole_data)
        label_text += "\r\nbetween " + PositionText(range.low, {}) + " and " + PositionText(range.high, x_units);
    AppendScriptText(label_text, text);
    return PlaceMeasureLabel(id, trace, label_text, anchor, second, range, nullptr);
}

CTrovaDoc::CursorRange CTrovaDoc::GetCursorRange(const graph::CGraphTrace& trace) const
{
    CursorRange range;
    const bool log = trace.IsLog(0);
    // GetCursorX answers DBL_MAX for a cursor that is not set, and the matching end of the data
    // then stands in for it. On a log axis the limits are exponents, so a stored 3 becomes 1000
    // before it is used.
    range.x0 = current_plot_->GetCursorX(0, false);
    range.x1 = current_plot_->GetCursorX(1, false);
    const double data_min = current_plot_->GetDataMin(0, log);
    const double data_max = current_plot_->GetDataMax(0, log);
    if (range.x0 == DBL_MAX)
        range.x0 = data_value(data_min, log);
    if (range.x1 == DBL_MAX)
        range.x1 = data_value(data_max, log);
    // x0 and x1 stay tied to their cursors, so differences keep their sign; low and high are the
    // same two values in ascending order, for range tests.
    range.low = std::min(range.x0, range.x1);
    range.high = std::max(range.x0, range.x1);
    // Exact comparison works for unset cursors because x0 and x1 were filled from the same
    // expressions.
    range.whole_data = range.x0 == data_value(data_min, log) && range.x1 == data_value(data_max, log);
    return range;
}

// The x of the largest (or smallest) y of the trace within the range.
double CTrovaDoc::ExtremeX(const graph::CGraphTrace& trace, const CursorRange& range, bool largest)
{
    // When no point falls inside the range, the lower limit is returned, so the caller still gets
    // a usable x.
    double best_x = range.low, best_y = 0;
    bool found = false;
    for (int i = 0; i < trace.GetLength(0) && i < trace.GetLength(1); ++i) {
        const double x = trace.GetValue(0, i, true);
        const double y = trace.GetValue(1, i, true);
        if (x < range.low || x > range.high)
            continue;
        // The comparison is strict, so the first of equal extremes wins: y values 1, 5, 5 at x 0,
        // 1, 2 give a maximum at 1.
        if (!found || (largest ? y > best_y : y < best_y)) {
            best_x = x;
            best_y = y;
            found = true;
        }
    }
    return best_x;
}

std::string CTrovaDoc::FillValueText(const char* format, const std::string& first, const std::string& second)
{
    std::string out;
    int filled = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // The first %s takes the first text and any later one the second; other characters, a
            // lone percent sign included, are copied unchanged.
            out += filled++ == 0 ? first : second;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void CTrovaDoc::AppendScriptText(std::string& label_text, const std::string* text)
{
    if (!text || text->empty())
        return;
    // The line break goes in only after existing text, so a trace comment, whose own text is
    // empty, starts directly with the script's words.
    if (!label_text.empty())
        label_text += "\r\n";
    label_text += *text;
}

bool CTrovaDoc::PlaceMeasureLabel(int id, graph::CGraphTrace& trace, const std::string& label_text, double anchor,
                                  double second, const CursorRange& range, graph::CGraphTrace* second_trace)
{
    graph::CBaseLabel* label = nullptr;
    try {
        // Two anchors make a difference label, one makes a point label. Without a second trace
        // both ends lie on the same trace, as for peak to peak.
        if (second != DBL_MAX || id == graph::kLabelCursorDx || id == graph::kLabelCursorDy) {
            label = new graph::CDiffLabel(this, 0, 0, label_text, NewLabelFont(), &trace, anchor,
                                          second_trace ? second_trace : &trace, second, id, range.low, range.high);
        } else {
            label = new graph::CPointLabel(this, 0, 0, label_text, NewLabelFont(), &trace, anchor, id, range.low,
                                           range.high);
        }
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Not enough memory to create label.", ViewerShell::Icon::Error);
        return false;
    }
    // Set before the label joins the list, since AddScriptLabel updates the views straight away.
    label->background_colour = Preferences().Values().bkgnd_color;
    return AddScriptLabel(label);
}

// Cursor comments, cursor differences and the trace comment.
bool CTrovaDoc::MakeCursorLabel(int id, const std::string* text)
{
    graph::CGraphTrace& trace = *current_plot_->GetCurrentTrace();
    const CursorRange range = GetCursorRange(trace);
    graph::CGraphTrace* t0 = current_plot_->GetCursorTrace(0);
    graph::CGraphTrace* t1 = current_plot_->GetCursorTrace(1);
    // A cursor that sits on no trace is read on the current trace instead.
    if (!t0)
        t0 = &trace;
    if (!t1)
        t1 = &trace;
    const std::string x_units = t0->GetUnitsText(0, false);
    const std::string y_units = t0->GetUnitsText(1, false);
    std::string label_text;
    // These midpoint defaults are what the trace comment keeps; the cursor labels below replace
    // the anchor.
    double anchor = (range.x0 + range.x1) / 2, second = DBL_MAX;
    if (id == graph::kLabelCursor0 || id == graph::kLabelCursor1) {
        graph::CGraphTrace* t = id == graph::kLabelCursor0 ? t0 : t1;
        anchor = id == graph::kLabelCursor0 ? range.x0 : range.x1;
        label_text = "x = " + PositionText(anchor, t->GetUnitsText(0, false)) +
                     ", y = " + PositionText(t->ValueAt(anchor, false), t->GetUnitsText(1, false));
    } else if (id == graph::kLabelCursorDx || id == graph::kLabelCursorDy) {
        anchor = range.x0;
        second = range.x1;
        // Both differences are cursor 1 minus cursor 0, so they may be negative: x0 = 5 and x1 = 2
        // give -3. Each y is read on its own cursor's trace.
        label_text = "Delta x = " + PositionText(range.x1 - range.x0, x_units) + ", Delta y = " +
                     PositionText(t1->ValueAt(range.x1, false) - t0->ValueAt(range.x0, false), y_units);
    } else if (id != graph::kLabelComment) {
        return false;
    }
    AppendScriptText(label_text, text);
    return PlaceMeasureLabel(id, *t0, label_text, anchor, second, range, t1);
}

// --- movelabel and setlabel -------------------------------------------------------

bool CTrovaDoc::MoveLabelFromScript(int x, int y)
{
    graph::CBaseLabel* label = GetLastLabel();
    if (!label)
        return false;
    for (graph::CBaseLabel* other : labels_)
        other->selected = false;
    const platform::Point32 size = Shell().ViewClientSize(*this);
    // The script gives thousandths of the client area. They become whole pixels first, which
    // rounds down: x = 500 in a client 801 wide is pixel 400, stored as 4993 rather than 5000. The
    // products are 64-bit so that large arguments do not overflow.
    const long long px = static_cast<long long>(x) * size.x / 1000;
    const long long py = static_cast<long long>(y) * size.y / 1000;
    // Positions are kept in 1/10000 of the graph area.
    label->position.x = size.x > 0 ? static_cast<int>(px * 10000 / size.x) : 0;
    // An empty client area gives 0 instead of a division by zero.
    label->position.y = size.y > 0 ? static_cast<int>(py * 10000 / size.y) : 0;
    label->selected = false;
    SetModifiedFlag();
    Shell().UpdateViews(*this);
    return true;
}

int CTrovaDoc::SetLabelPropertyFromScript(const std::string& property, const std::string& value)
{
    graph::CBaseLabel* label = GetLastLabel();
    if (!label)
        return 0;
    if (property == "border" || property == "transparent" || property == "rotated") {
        // Only these two exact words count; anything else returns 0 before the label is touched.
        if (value != "true" && value != "false")
            return 0;
        const bool on = value == "true";
        if (property == "border") {
            // The border exists on the base label, so it works for each kind; the other properties
            // need a CTextLabel and return 0 without one.
            label->border = on;
        } else {
            graph::CTextLabel* text = plain_text_label(label);
            if (!text)
                return 0;
            if (property == "transparent")
                text->transparent = on;
            else
                text->rotation = on ? kLabelRotated : 0;
        }
    } else if (property == "justify") {
        // The index of the matching word is the stored value: left 0, center 1, right 2.
        static constexpr const char* kJustify[] = {"left", "center", "right"};
        graph::CTextLabel* text = plain_text_label(label);
        int justify = -1;
        for (int i = 0; i < 3; ++i)
            if (value == kJustify[i])
                justify = i;
        if (justify < 0 || !text)
            return 0;
        text->justification = justify;
    } else if (!plain_text_label(label)) {
        return 0;
    }
    SetModifiedFlag();
    Shell().UpdateViews(*this);
    return 1;
}

} // namespace graphdoc
