// Making and editing text labels through the label text dialogs.
#include "viewer/document/graph_doc.h"

#include "viewer/graph/graph_measure_label.h"
#include "viewer/graph/graph_text_label.h"
#include "viewer/graph/rich_text.h"

#include <cmath>

namespace graphdoc {

namespace {

// Maps a click in client pixels to label position units, in which the full client width or height
// spans kPositionScale. A click halfway across gives half of kPositionScale whatever the window
// size.
platform::Point32 label_units(const platform::Point32& pixel, const platform::Point32& client)
{
    // The product is widened to long long so that a large pixel value times the scale cannot
    // overflow int before the division, which truncates. An empty client extent yields 0 instead
    // of dividing by zero.
    const auto scale = [](int v, int size) {
        return size > 0 ? static_cast<int>(static_cast<long long>(v) * graph::CBaseLabel::kPositionScale / size) : 0;
    };
    return {scale(pixel.x, client.x), scale(pixel.y, client.y)};
}

// Converts font heights between real and relative units, rounding to nearest and keeping the sign.
// With a reference width of 800, a height of -16 becomes -16 * 10000 / 800 = -200, and -200 * 800
// / 10000 gives -16 again. A denominator of zero or less returns the height unchanged.
std::int32_t scaled(std::int32_t height, int numerator, int denominator)
{
    return denominator > 0 ? static_cast<std::int32_t>(std::lround(double(height) * numerator / denominator)) : height;
}

void apply_style(graph::CTextLabel& label, const ViewerShell::LabelTextAnswer& a)
{
    label.border = a.border;
    label.background_colour = a.background_colour;
    label.justification = a.justification;
    label.transparent = a.transparent;
    label.SetRotation(a.rotated);
    label.text_colour = a.text_colour;
}

// Inverse of auto_label_of: the dialog's this_x and this_y are the label's link_trace_x and
// link_trace_y. A field added to one function must be added to the other, or editing would lose
// it.
void apply_auto_label(graph::CBaseLabel& label, const ViewerShell::AutoLabelAnswer& a)
{
    label.link_on = a.on;
    label.link_master_x = a.master_x;
    label.link_master_y = a.master_y;
    label.link_trace_x = a.this_x;
    label.link_trace_y = a.this_y;
    label.link_cursor = a.cursor;
}

ViewerShell::AutoLabelAnswer auto_label_of(const graph::CBaseLabel& label)
{
    ViewerShell::AutoLabelAnswer a;
    a.on = label.link_on;
    a.master_x = label.link_master_x;
    a.master_y = label.link_master_y;
    a.this_x = label.link_trace_x;
    a.this_y = label.link_trace_y;
    a.cursor = label.link_cursor;
    return a;
}

// Compares each field that auto_label_of fills. A field left out here would let an edit that
// changes nothing else pass for no change and be dropped.
bool same_choice(const ViewerShell::AutoLabelAnswer& a, const ViewerShell::AutoLabelAnswer& b)
{
    return a.on == b.on && a.master_x == b.master_x && a.master_y == b.master_y && a.this_x == b.this_x &&
           a.this_y == b.this_y && a.cursor == b.cursor;
}

} // namespace

// Without a master trace there is nothing to link to, so the plain dialog runs and auto_label
// comes back exactly as the caller passed it.
bool CTrovaDoc::RunLabelDialog(ViewerShell::LabelTextAnswer& answer, ViewerShell::AutoLabelAnswer& auto_label)
{
    answer.has_master_trace = master_trace_ != nullptr;
    if (!answer.has_master_trace)
        return Shell().RunLabelTextDialog(*this, answer);
    // The callback lets the dialog ask the document for the text that belongs to a given choice of
    // links.
    return Shell().RunAutoLabelTextDialog(
        *this, answer, auto_label,
        [this](const ViewerShell::AutoLabelAnswer& choice) { return AutoLabelText(choice); });
}

void CTrovaDoc::OnTextLabel()
{
    if (graph::CBaseLabel* label = HitTestLabels(auto_label_point))
        EditTextLabel(label);
    else
        CreateTextLabelAt(auto_label_point);
}

bool CTrovaDoc::CreateTextLabelAt(const platform::Point32& pixel)
{
    // Only the stored position uses label units; the raw pixel is still needed below to find the x
    // value on the trace.
    const platform::Point32 at = label_units(pixel, Shell().ViewClientSize(*this));
    graph::CBaseLabel* label = nullptr;
    if (Preferences().Values().rich_text) {
        ViewerShell::RichLabelAnswer answer;
        if (!Shell().RunRichLabelDialog(*this, answer))
            return false;
        // A dialog that measured nothing leaves the size to the converter.
        if (answer.width <= 0 || answer.height <= 0) {
            const platform::Size32 size = RichTextExtent(answer.rich_text);
            answer.width = size.cx;
            answer.height = size.cy;
        }
        auto* rich = new graph::CRichTextLabel(this, at.x, at.y, answer.width, answer.height, answer.rich_text);
        rich->border = answer.border;
        rich->background_colour = answer.background_colour;
        label = rich;
    } else {
        ViewerShell::LabelTextAnswer answer;
        answer.font = Preferences().Values().label_font;
        answer.text_colour = Preferences().Values().label_font_color;
        ViewerShell::AutoLabelAnswer auto_label;
        if (!RunLabelDialog(answer, auto_label))
            return false;
        platform::LogFont font = answer.font;
        // With auto scaling on, the height is stored in ten-thousandths of the reference width, so
        // the label can follow the window size.
        if (auto_scale_labels_)
            font.height = scaled(font.height, 10000, LabelReferenceWidth());
        // The trace is null when there is no current plot, so testing it below also guards the use
        // of current_plot_.
        graph::CGraphTrace* trace = current_plot_ ? current_plot_->GetCurrentTrace() : nullptr;
        graph::CTextLabel* text = nullptr;
        // If the link is on but the master or current trace is missing, the text still becomes an
        // ordinary label at the click.
        if (auto_label.on && master_trace_ && trace) {
            // An auto label stands on the current trace at the x under the click.
            const double x = current_plot_->PixelToValue(0, pixel.x, trace);
            text = new graph::CPointLabel(this, at.x, at.y, answer.text, font, trace, x, kAutoLabelKind,
                                          trace->GetDataMin(0, true), trace->GetDataMax(0, true));
            apply_auto_label(*text, auto_label);
        } else {
            text = new graph::CTextLabel(this, at.x, at.y, answer.text, font);
        }
        apply_style(*text, answer);
        label = text;
    }
    AppendLabel(label);
    ClearUndoCount();
    if (!RecordLabelAddition(label))
        Shell().MessageBox("Not enough memory to create label.", ViewerShell::Icon::Error);
    RefreshViewsAndScaling();
    SetModifiedFlag();
    return true;
}

bool CTrovaDoc::EditTextLabel(graph::CBaseLabel* label)
{
    // A label is edited in the dialog of its own kind.
    if (auto* rich = dynamic_cast<graph::CRichTextLabel*>(label))
        return EditRichTextLabel(*rich);
    auto* text = dynamic_cast<graph::CTextLabel*>(label);
    // A null label fails both casts as well, so it ends here with false.
    if (!text)
        return false;
    // Read once before the dialog opens, so that the height is converted to real units and back
    // with the same width.
    const int reference = LabelReferenceWidth();
    ViewerShell::LabelTextAnswer answer;
    answer.text = text->text;
    answer.font = text->font;
    if (HasRelativeLabelFont(text))
        answer.font.height = scaled(answer.font.height, reference, 10000);
    answer.text_colour = text->text_colour;
    answer.background_colour = text->background_colour;
    answer.border = text->border;
    answer.transparent = text->transparent;
    answer.rotated = text->rotation != 0;
    answer.justification = text->justification;
    answer.font_mode = text->font_size_mode;
    // Copied after the height conversion, so the dialog's font is compared in the units it was
    // shown in.
    const ViewerShell::LabelTextAnswer before = answer;
    ViewerShell::AutoLabelAnswer auto_label = auto_label_of(*text);
    const ViewerShell::AutoLabelAnswer auto_before = auto_label;
    if (!RunLabelDialog(answer, auto_label))
        return false;
    const bool link_changed = master_trace_ && !same_choice(auto_label, auto_before);
    const bool style_changed = answer.text_colour != before.text_colour ||
                               answer.background_colour != before.background_colour || answer.border != before.border ||
                               answer.transparent != before.transparent || answer.rotated != before.rotated ||
                               answer.justification != before.justification;
    const bool font_changed = !(answer.font == before.font) || answer.font_mode != before.font_mode;
    // An accepted dialog without changes returns before the undo count is cleared or the document
    // is marked modified.
    if (answer.text == before.text && !style_changed && !font_changed && !link_changed)
        return false;
    ClearUndoCount();
    // Must come before the label is written to, while it still holds its old state.
    RecordLabelChange(label);
    text->text = answer.text;
    apply_style(*text, answer);
    if (link_changed)
        apply_auto_label(*text, auto_label);
    // An untouched font is not written back, because the round trip can lose precision: a stored
    // -203 at reference 800 is shown as -16 and would return as -200.
    if (font_changed) {
        text->font = answer.font;
        text->font_size_mode = answer.font_mode;
        // Tested after the new size mode is set, so the height is stored in the units of the mode
        // just chosen, not the earlier one.
        if (HasRelativeLabelFont(text))
            text->font.height = scaled(text->font.height, 10000, reference);
    }
    RefreshViewsAndScaling();
    SetModifiedFlag();
    return true;
}

bool CTrovaDoc::EditRichTextLabel(graph::CRichTextLabel& label)
{
    ViewerShell::RichLabelAnswer answer;
    answer.rich_text = label.rich_text;
    answer.width = label.text_size.cx;
    answer.height = label.text_size.cy;
    answer.border = label.border;
    answer.background_colour = label.background_colour;
    // Emptied text counts as a cancel and leaves the label as it was.
    if (!Shell().RunRichLabelDialog(*this, answer) || answer.rich_text.empty())
        return false;
    // Size is not compared, so an answer that differs only in width or height changes nothing.
    if (answer.rich_text == label.rich_text && answer.border == label.border &&
        answer.background_colour == label.background_colour)
        return false;
    if (answer.width <= 0 || answer.height <= 0) {
        const platform::Size32 size = RichTextExtent(answer.rich_text);
        answer.width = size.cx;
        answer.height = size.cy;
    }
    ClearUndoCount();
    RecordLabelChange(&label);
    label.rich_text = answer.rich_text;
    label.text_size = {answer.width, answer.height};
    label.border = answer.border;
    label.background_colour = answer.background_colour;
    RefreshViewsAndScaling();
    SetModifiedFlag();
    return true;
}

// Lets the user complete the point label at the end of labels_. Returns true if the label is kept
// or if the last entry is no point label, and false if the dialog was cancelled and the label
// removed. It neither records undo nor refreshes nor sets the modified flag.
bool CTrovaDoc::EditNewCommentLabel()
{
    auto* made = labels_.empty() ? nullptr : dynamic_cast<graph::CPointLabel*>(labels_.back());
    if (!made)
        return true;
    // The user writes the comment on a line of its own.
    std::string text = made->text;
    if (!text.empty())
        text += "\r\n";
    graph::CBaseLabel* kept = made;
    if (Preferences().Values().rich_text) {
        ViewerShell::RichLabelAnswer answer;
        answer.rich_text = graph::PlainToRichText(text);
        answer.border = made->border;
        answer.background_colour = made->background_colour;
        if (Shell().RunRichLabelDialog(*this, answer)) {
            // The rich label takes over position, trace, anchor, kind and range from the plain
            // one, so made must stay alive until this is built.
            auto* rich = new graph::CRichPointLabel(this, made->position.x, made->position.y, answer.width,
                                                    answer.height, answer.rich_text, made->trace, made->anchor_x,
                                                    made->kind, made->range_start, made->range_end);
            rich->border = answer.border;
            rich->background_colour = answer.background_colour;
            // The list slot is overwritten before the old label is deleted, so labels_ never holds
            // a dangling pointer.
            labels_.back() = rich;
            delete made;
            return true;
        }
    } else {
        ViewerShell::LabelTextAnswer answer;
        answer.text = text;
        answer.font = made->font;
        answer.text_colour = made->text_colour;
        answer.background_colour = Preferences().Values().bkgnd_color;
        answer.font_mode = made->font_size_mode;
        ViewerShell::AutoLabelAnswer auto_label;
        if (RunLabelDialog(answer, auto_label)) {
            made->text = answer.text;
            apply_style(*made, answer);
            // Links are copied only when switched on; otherwise the label keeps the link settings
            // it was made with.
            if (auto_label.on && master_trace_)
                apply_auto_label(*made, auto_label);
            return true;
        }
    }
    // Reached only on cancel, when the label is still the last entry. It leaves the list first and
    // is then freed, so the caller must not use a pointer to it after a false result.
    labels_.pop_back();
    delete kept;
    return false;
}

} // namespace graphdoc
