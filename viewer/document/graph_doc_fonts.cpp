// The legend and label font commands and the rich-text label setting.
#include "viewer/document/graph_doc.h"

#include "viewer/graph/graph_text_label.h"

#include <cmath>

namespace graphdoc {

namespace {

// Runs the legend and label font dialogs and carries their answers into the document, its labels
// and the preferences. A label height is kept either as an absolute size or as a share of a
// reference width, and the two helpers here convert between the forms. The dialogs work with
// absolute heights, so a relative height is converted before it is shown and converted back when
// the answer is applied. Label changes are recorded before the label is altered.
constexpr int kRelativeScale = 10000;

// Height conversions between absolute and relative to the reference width;
// without a reference width the height stays as it is.
std::int32_t to_relative(std::int32_t height, int reference)
{
    // A height of 12 at a reference width of 800 becomes 12 * 10000 / 800 = 150, and to_absolute
    // turns 150 back into 12. The product is formed in double, so it cannot overflow an integer.
    return reference > 0 ? static_cast<std::int32_t>(std::lround(double(height) * kRelativeScale / reference)) : height;
}

std::int32_t to_absolute(std::int32_t height, int reference)
{
    return reference > 0 ? static_cast<std::int32_t>(std::lround(double(height) * reference / kRelativeScale)) : height;
}

graph::CTextLabel* as_text_label(graph::CBaseLabel* label)
{
    return dynamic_cast<graph::CTextLabel*>(label);
}

} // namespace

bool CTrovaDoc::HasRelativeLabelFont(const graph::CBaseLabel* label) const
{
    // A null label counts as fixed, so the answer for it is false.
    const int mode = label ? label->GetFontSizeMode() : graph::kFontFixed;
    return mode == graph::kFontRelative || (mode == graph::kFontAsDocument && auto_scale_labels_ != 0);
}

int CTrovaDoc::LabelReferenceWidth() const
{
    // The first plot's width is preferred; the view's client width stands in only while the
    // document has no plot.
    if (const graph::CGraphPlot* plot = GetFirstPlot())
        return plot->width;
    return Shell().ViewClientSize(*this).x;
}

platform::LogFont CTrovaDoc::NewLabelFont() const
{
    platform::LogFont font = Preferences().Values().label_font;
    if (auto_scale_labels_)
        font.height = to_relative(font.height, LabelReferenceWidth());
    return font;
}

void CTrovaDoc::OnLegendFont()
{
    const bool has_trace = current_plot_ && current_plot_->GetCurrentTrace();
    // With a current trace the dialog starts from the document's own flag, otherwise from the
    // preference.
    const int flag = has_trace ? auto_scale_ : Preferences().Values().auto_scale;
    ViewerShell::FontAnswer answer;
    answer.font = legend_font_;
    answer.colour = text_colour_;
    answer.title = "Legend Font";
    answer.choices = 2;
    // Choice 0 means scaling on, so the flag is inverted here and again when the answer is read.
    answer.choice = flag ? 0 : 1;
    answer.note = "Note: Y-axis legend text color always matches trace color.";
    if (!Shell().RunFontDialog(*this, answer))
        return;
    legend_font_ = answer.font;
    text_colour_ = answer.colour;
    auto_scale_ = answer.choice == 0 ? 1 : 0;
    PreferenceValues& prefs = program_.Preferences().Edit();
    prefs.legend_font = answer.font;
    prefs.text_color = answer.colour;
    prefs.auto_scale = auto_scale_;
    RefreshViewsAndScaling();
    if (has_trace)
        SetModifiedFlag();
}

std::vector<graph::CBaseLabel*> CTrovaDoc::SelectedTextLabels() const
{
    std::vector<graph::CBaseLabel*> selected;
    for (graph::CBaseLabel* label : labels_)
        if (label->selected && as_text_label(label))
            selected.push_back(label);
    return selected;
}

void CTrovaDoc::OnLabelFont()
{
    const std::vector<graph::CBaseLabel*> selected = SelectedTextLabels();
    const bool has_trace = current_plot_ && current_plot_->GetCurrentTrace();
    ViewerShell::FontAnswer answer;
    if (selected.empty()) {
        const int flag = has_trace ? auto_scale_labels_ : Preferences().Values().auto_scale_lab;
        answer.font = Preferences().Values().label_font;
        answer.colour = Preferences().Values().label_font_color;
        answer.title = " Default Label Font";
        answer.choices = 2;
        answer.choice = flag ? 0 : 1;
    } else {
        graph::CTextLabel* first = as_text_label(selected.front());
        answer.font = first->font;
        // A relative height such as 150 would show as a huge font, so it is first made absolute.
        if (HasRelativeLabelFont(first))
            answer.font.height = to_absolute(answer.font.height, LabelReferenceWidth());
        answer.colour = first->text_colour;
        answer.title = "Selected Label Font";
        answer.choices = 3;
        // The three choices have the same numbers as the font size modes, which lets
        // ApplySelectedLabelFont store the choice directly.
        answer.choice = first->font_size_mode;
    }
    if (!Shell().RunFontDialog(*this, answer))
        return;
    if (!selected.empty()) {
        ApplySelectedLabelFont(selected, answer);
        return;
    }
    PreferenceValues& prefs = program_.Preferences().Edit();
    prefs.label_font = answer.font;
    prefs.label_font_color = answer.colour;
    const int flag = answer.choice == 0 ? 1 : 0;
    // Heights are converted only when the flag changes; a second conversion would scale heights
    // that are already converted.
    if (flag != auto_scale_labels_)
        ApplyLabelFontScaling(flag);
    prefs.auto_scale_lab = auto_scale_labels_;
    if (has_trace)
        SetModifiedFlag();
}

// Labels that follow the document's scaling change between relative and
// absolute heights with the flag; each change and the flag are recorded.
void CTrovaDoc::ApplyLabelFontScaling(int flag)
{
    ClearUndoCount();
    const int reference = LabelReferenceWidth();
    bool recorded = true;
    for (graph::CBaseLabel* label : labels_) {
        graph::CTextLabel* text = as_text_label(label);
        if (!text || text->font_size_mode != graph::kFontAsDocument)
            continue;
        // The record call stands left of && so that it still runs for each label after an earlier
        // one has failed.
        recorded = RecordLabelChange(label) && recorded;
        text->font.height =
            flag ? to_relative(text->font.height, reference) : to_absolute(text->font.height, reference);
    }
    auto_scale_labels_ = flag;
    recorded = RecordLabelFontScaling() && recorded;
    if (!recorded)
        Shell().MessageBox("Unable to change label.", ViewerShell::Icon::Error);
    RefreshViewsAndScaling();
}

void CTrovaDoc::ApplySelectedLabelFont(const std::vector<graph::CBaseLabel*>& labels,
                                       const ViewerShell::FontAnswer& answer)
{
    ClearUndoCount();
    platform::LogFont font = answer.font;
    const bool relative =
        answer.choice == graph::kFontRelative || (answer.choice == graph::kFontAsDocument && auto_scale_labels_);
    // The dialog's height is absolute, so it is converted once and the same font then goes to each
    // label.
    if (relative)
        font.height = to_relative(font.height, LabelReferenceWidth());
    bool recorded = true;
    for (graph::CBaseLabel* label : labels) {
        // The cast is used without a test because SelectedTextLabels lets only text labels into
        // the list.
        graph::CTextLabel* text = as_text_label(label);
        recorded = RecordLabelChange(label) && recorded;
        text->font = font;
        text->text_colour = answer.colour;
        text->font_size_mode = answer.choice;
    }
    // A failed record does not stop the change: the labels already have the new font when this
    // message appears.
    if (!recorded)
        Shell().MessageBox("Unable to change label.", ViewerShell::Icon::Error);
    RefreshViewsAndScaling();
    SetModifiedFlag();
}

void CTrovaDoc::OnUseRichTextLabels()
{
    PreferenceValues& prefs = program_.Preferences().Edit();
    prefs.rich_text = prefs.rich_text ? 0 : 1;
}

} // namespace graphdoc
