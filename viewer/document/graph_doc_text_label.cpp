// Making and editing text labels through the label text dialogs.
#include "viewer/document/graph_doc.h"

#include "viewer/graph/graph_text_label.h"

#include <cmath>

namespace graphdoc {

namespace {

platform::Point32 label_units(const platform::Point32& pixel, const platform::Point32& client)
{
    const auto scale = [](int v, int size) {
        return size > 0 ? static_cast<int>(static_cast<long long>(v) * graph::CBaseLabel::kPositionScale / size) : 0;
    };
    return {scale(pixel.x, client.x), scale(pixel.y, client.y)};
}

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
    label.rotation = a.rotated ? 1 : 0;
    label.text_colour = a.text_colour;
}

} // namespace

void CTrovaDoc::OnTextLabel()
{
    if (graph::CBaseLabel* label = HitTestLabels(auto_label_point))
        EditTextLabel(label);
    else
        CreateTextLabelAt(auto_label_point);
}

bool CTrovaDoc::CreateTextLabelAt(const platform::Point32& pixel)
{
    const platform::Point32 at = label_units(pixel, shell().view_client_size(*this));
    graph::CBaseLabel* label = nullptr;
    if (preferences().values().rich_text) {
        ViewerShell::RichLabelAnswer answer;
        if (!shell().run_rich_label_dialog(*this, answer))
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
        answer.font = preferences().values().label_font;
        answer.text_colour = preferences().values().label_font_color;
        answer.has_master_trace = master_trace_ != nullptr;
        if (!shell().run_label_text_dialog(*this, answer))
            return false;
        platform::LogFont font = answer.font;
        if (auto_scale_labels_)
            font.height = scaled(font.height, 10000, LabelReferenceWidth());
        auto* text = new graph::CTextLabel(this, at.x, at.y, answer.text, font);
        apply_style(*text, answer);
        label = text;
    }
    AppendLabel(label);
    ClearUndoCount();
    if (!RecordLabelAddition(label))
        shell().message_box("Not enough memory to create label.", ViewerShell::Icon::Error);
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
    if (!text)
        return false;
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
    answer.has_master_trace = master_trace_ != nullptr;
    const ViewerShell::LabelTextAnswer before = answer;
    if (!shell().run_label_text_dialog(*this, answer))
        return false;
    const bool style_changed = answer.text_colour != before.text_colour ||
                               answer.background_colour != before.background_colour || answer.border != before.border ||
                               answer.transparent != before.transparent || answer.rotated != before.rotated ||
                               answer.justification != before.justification;
    const bool font_changed = !(answer.font == before.font) || answer.font_mode != before.font_mode;
    if (answer.text == before.text && !style_changed && !font_changed)
        return false;
    ClearUndoCount();
    RecordLabelChange(label);
    text->text = answer.text;
    apply_style(*text, answer);
    if (font_changed) {
        text->font = answer.font;
        text->font_size_mode = answer.font_mode;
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
    if (!shell().run_rich_label_dialog(*this, answer) || answer.rich_text.empty())
        return false;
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

} // namespace graphdoc
