/*
 * Holds the state and rules behind two label text dialogs, apart from their widgets. The plain
 * label's fields come in from the document's answer, are kept in range by the setters, and go back
 * through the matching conversion after the empty-text check has passed. The rich text side edits
 * a QTextDocument that it only refers to and adds a ruler, where one press, its moves and the
 * release handle one tab. Ruler changes reach the paragraphs only when the tabs are applied.
 */
#include "viewer/dialogs/label_text_model.h"

#include "platform/message_service.h"
#include "viewer/graph/rich_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace viewerdlg {

namespace {

constexpr double kTwipsPerPoint = 20.0;

void refuse_empty()
{
    platform::messages().show(kEmptyLabelMessage, "Plotvane", platform::mb::Ok | platform::mb::IconError);
}

} // namespace

// --- Label Text

CLabelTextModel::CLabelTextModel(LabelTextFields fields, std::function<std::string(const AutoLabelChoice&)> build_text)
    : fields_(std::move(fields)), build_text_(std::move(build_text))
{
    if (!fields_.auto_label_allowed)
        fields_.auto_label = false;
}

void CLabelTextModel::SetJustification(int index)
{
    fields_.justification = std::clamp(index, 0, 2);
}

void CLabelTextModel::SetAutoLabel(bool on)
{
    fields_.auto_label = on && fields_.auto_label_allowed;
}

// The built text replaces what was typed, whether or not the automatic label is on; without a
// builder the text stays.
void CLabelTextModel::SetValues(const AutoLabelChoice& values)
{
    fields_.values = values;
    if (build_text_)
        fields_.text = build_text_(fields_.values);
}

void CLabelTextModel::SetCursor(int cursor)
{
    fields_.values.cursor = cursor == 1 ? 1 : 0;
}

void CLabelTextModel::SetFont(const platform::LogFont& font, std::uint32_t colour, int reduction)
{
    fields_.font = font;
    fields_.font_colour = colour;
    fields_.font_reduction = std::clamp(reduction, 0, 2);
}

bool CLabelTextModel::Accept() const
{
    if (!fields_.text.empty())
        return true;
    refuse_empty();
    return false;
}

// --- The ruler

void RulerTabs::SetTabs(std::vector<int> tabs)
{
    // Sorting first makes the cut keep the leftmost 32 tabs; Press also needs the order for its
    // binary searches.
    std::sort(tabs.begin(), tabs.end());
    if (tabs.size() > kMostTabs)
        tabs.resize(kMostTabs);
    tabs_ = std::move(tabs);
}

bool RulerTabs::Press(int x)
{
    taken_ = -1;
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (x >= tabs_[i] && x <= tabs_[i] + 4) {
            taken_ = static_cast<int>(i);
            break;
        }
    if (taken_ < 0) {
        if (x < 0)
            return false;
        // At 96 dpi ticks are 12 pixels apart: x 31 lies between 24 and 36 and goes to 36, while x
        // 30 is a tie and goes to 24. On a ruler 32 pixels wide, 36 is off the end and 31 falls
        // back to 24.
        const int lower = x / Tick() * Tick();
        const int upper = lower + Tick();
        int at = x - lower <= upper - x ? lower : upper;
        if (at >= width_)
            at = lower;
        if (at >= width_)
            return false;
        // A full ruler still gives a tab it already holds: x 10 is outside the mark of a tab at 12
        // but rounds to it.
        if (tabs_.size() >= kMostTabs && !std::binary_search(tabs_.begin(), tabs_.end(), at))
            return false;
        // A tick that holds a tab already gives that tab, not a second one.
        const auto place = std::lower_bound(tabs_.begin(), tabs_.end(), at);
        // Inserting at place puts the new tab at this same index, so the index can be taken before
        // the insertion.
        taken_ = static_cast<int>(place - tabs_.begin());
        if (place == tabs_.end() || *place != at)
            tabs_.insert(place, at);
    }
    drag_ = x;
    press_x_ = x;
    return true;
}

// Only the drag position changes here; the tab itself stays put until Release, and -1 stands for a
// drag off the ruler.
void RulerTabs::Move(int x, bool inside)
{
    if (taken_ >= 0)
        drag_ = inside ? x : -1;
}

bool RulerTabs::Release(int x, bool inside)
{
    if (taken_ < 0)
        return false;
    // A release at the press position leaves the tab on its tick: pressed and released at 31, a
    // new tab stays at 36. Moved to 40, it lands on 40 exactly, as a drag does not round to ticks.
    const auto taken = tabs_.begin() + taken_;
    if (!inside) {
        tabs_.erase(taken);
    } else if (x != press_x_) {
        tabs_.erase(taken);
        tabs_.insert(std::upper_bound(tabs_.begin(), tabs_.end(), x), x);
    }
    taken_ = drag_ = press_x_ = -1;
    return true;
}

// --- Label Rich Text

CLabelRichTextModel::CLabelRichTextModel(QTextDocument& document, const std::string& rtf, int dpi)
    : document_(document), ruler_(0, dpi)
{
    if (rtf.empty())
        return;
    graph::RichTextToDocument(rtf, document_);
    // The first paragraph speaks for the whole text: later paragraphs may differ until
    // SetJustification or ApplyTabs makes them alike. The ruler starts at width 0 and accepts no
    // new tab until SetWidth.
    const QTextBlockFormat format = document_.firstBlock().blockFormat();
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    justification_ = align == Qt::AlignHCenter ? 1 : align == Qt::AlignRight ? 2 : 0;
    std::vector<int> tabs;
    // A tab at 36 points is 720 twips, which is 48 pixels at 96 dpi.
    for (const QTextOption::Tab& tab : format.tabPositions())
        tabs.push_back(ruler_.ToPixels(static_cast<int>(std::lround(tab.position * kTwipsPerPoint))));
    if (!tabs.empty())
        ruler_.SetTabs(std::move(tabs));
}

void CLabelRichTextModel::SetJustification(int index)
{
    justification_ = std::clamp(index, 0, 2);
    QTextCursor all(&document_);
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(justification_ == 1 ? Qt::AlignHCenter : justification_ == 2 ? Qt::AlignRight : Qt::AlignLeft);
    all.mergeBlockFormat(format);
}

void CLabelRichTextModel::ApplyTabs()
{
    QList<QTextOption::Tab> tabs;
    for (const int pixels : ruler_.Tabs())
        tabs.append(QTextOption::Tab(ruler_.ToTwips(pixels) / kTwipsPerPoint, QTextOption::LeftTab));
    QTextCursor all(&document_);
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setTabPositions(tabs);
    all.mergeBlockFormat(format);
}

void CLabelRichTextModel::SetPositioning(QTextCursor& selection, int positioning)
{
    QTextCharFormat format;
    format.setVerticalAlignment(positioning == 1   ? QTextCharFormat::AlignSuperScript
                                : positioning == 2 ? QTextCharFormat::AlignSubScript
                                                   : QTextCharFormat::AlignNormal);
    selection.mergeCharFormat(format);
}

// For a mixed selection the answer is that of the character at the cursor's position, as
// charFormat looks at one character only.
int CLabelRichTextModel::PositioningOf(const QTextCursor& selection)
{
    const QTextCharFormat::VerticalAlignment v = selection.charFormat().verticalAlignment();
    return v == QTextCharFormat::AlignSuperScript ? 1 : v == QTextCharFormat::AlignSubScript ? 2 : 0;
}

bool CLabelRichTextModel::Accept(std::string& rtf) const
{
    if (document_.isEmpty()) {
        refuse_empty();
        return false;
    }
    rtf = graph::DocumentToRichText(document_);
    return true;
}

// ---- The document's answers

AutoLabelChoice ChoiceOfAnswer(const graphdoc::ViewerShell::AutoLabelAnswer& a)
{
    AutoLabelChoice c;
    c.master_x = a.master_x;
    c.master_y = a.master_y;
    c.this_x = a.this_x;
    c.this_y = a.this_y;
    c.cursor = a.cursor;
    return c;
}

graphdoc::ViewerShell::AutoLabelAnswer AnswerOfChoice(const AutoLabelChoice& c, bool on)
{
    graphdoc::ViewerShell::AutoLabelAnswer a;
    a.on = on;
    a.master_x = c.master_x;
    a.master_y = c.master_y;
    a.this_x = c.this_x;
    a.this_y = c.this_y;
    a.cursor = c.cursor;
    return a;
}

LabelTextFields FieldsOfAnswer(const graphdoc::ViewerShell::LabelTextAnswer& a,
                               const graphdoc::ViewerShell::AutoLabelAnswer& auto_label)
{
    LabelTextFields f;
    f.transparent = a.transparent;
    f.border = a.border;
    f.text = a.text;
    f.rotated = a.rotated;
    f.justification = a.justification;
    f.auto_label_allowed = a.has_master_trace;
    // Without a master trace the stored choice stays in values, but the automatic label itself is
    // off.
    f.auto_label = a.has_master_trace && auto_label.on;
    f.values = ChoiceOfAnswer(auto_label);
    f.background = a.background_colour;
    f.font = a.font;
    f.font_colour = a.text_colour;
    f.font_reduction = a.font_mode;
    return f;
}

// has_master_trace is left as the document set it; auto_label is replaced whole.
void AnswerOfFields(const LabelTextFields& f, graphdoc::ViewerShell::LabelTextAnswer& a,
                    graphdoc::ViewerShell::AutoLabelAnswer& auto_label)
{
    a.transparent = f.transparent;
    a.border = f.border;
    a.text = f.text;
    a.rotated = f.rotated;
    a.justification = f.justification;
    a.background_colour = f.background;
    a.font = f.font;
    a.text_colour = f.font_colour;
    a.font_mode = f.font_reduction;
    auto_label = AnswerOfChoice(f.values, f.auto_label && f.auto_label_allowed);
}

} // namespace viewerdlg
