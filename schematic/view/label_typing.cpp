/*
 * Runs one typing session on a label and applies the font and justification commands. Begin opens
 * the edit on an existing label through its page, or on a new label that the session owns; End
 * closes it and hands a new label with text to the page. The destructor calls End too, and m_ended
 * turns a second call into a no-op. The style functions share one test, the first selected label,
 * to choose between the selection and the defaults.
 */
#include "schematic/view/label_typing.h"

#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/view/placing.h"

#include <cmath>

namespace schematic {

namespace {

std::unique_ptr<CDravLabel> NewLabel(CDravLayer* layer, const TextLabelStart& start)
{
    if (start.kind == TextLabelStart::Kind::NewBox)
        return std::make_unique<CDravLabel>(layer, Point32{start.box.left, start.box.top},
                                            Point32{start.box.right, start.box.bottom}, kLabelFree);
    return std::make_unique<CDravLabel>(layer, start.at.x, start.at.y, kLabelFree);
}

CDravLabel* FirstSelectedLabel(const CDravPage& page)
{
    for (CDravDrwgItem* item : page.IncludedItems(&CDravLabel::kClass))
        if (item->m_selected)
            return static_cast<CDravLabel*>(item);
    return nullptr;
}

// Rounds to the nearest whole unit, halves away from zero, so a negative height scales like a
// positive one. A label height of 254 at 96 dots per inch gives 254 * 96 / 2540 = 9.6, hence 10
// pixels; 10 pixels turn back into 265, not 254.
std::int32_t ScaleHeight(std::int32_t height, double factor)
{
    return static_cast<std::int32_t>(std::lround(height * factor));
}

// 2540 drawing units (0.01 mm) to the inch.
constexpr double kLabelUnitsPerInch = 2540.0;

} // namespace

std::unique_ptr<LabelTyping> LabelTyping::Begin(CDravPage& page, CDravView& view, const TextLabelStart& start)
{
    if (start.kind == TextLabelStart::Kind::None)
        return nullptr;
    if (CDravDrawing* drawing = page.GetDrawing(); drawing && CheckReservedLayer(*drawing, page))
        return nullptr;
    std::unique_ptr<LabelTyping> typing(new LabelTyping(page, view));
    if (start.kind == TextLabelStart::Kind::Existing) {
        if (!start.label || !start.label->m_editable || !page.ContainsItem(start.label))
            return nullptr;
        start.label->SetSelect(false);
        view.InvalidateItemInAllPanes(*start.label);
        if (!page.BeginEndLabelEdit(view, start.label, true, start.at.x, start.at.y))
            return nullptr;
        typing->m_label = start.label;
        return typing;
    }
    CDravLayer* layer = page.CurrentLayer();
    if (!layer)
        return nullptr;
    typing->m_owned = NewLabel(layer, start);
    typing->m_label = typing->m_owned.get();
    if (!typing->m_label->BeginEdit(view, start.at.x, start.at.y)) {
        // The edit never began, so the session is marked ended before its destructor calls End,
        // which would otherwise call EndEdit.
        typing->m_ended = true;
        return nullptr;
    }
    return typing;
}

LabelTyping::~LabelTyping()
{
    End();
}

CDravLabel* LabelTyping::End()
{
    if (m_ended)
        return nullptr;
    // Set before the page or label is called, so that a call to End from inside that work returns
    // at once.
    m_ended = true;
    if (!m_owned) {
        // An existing label: the page decides what undo keeps.
        m_page.BeginEndLabelEdit(m_view, m_label, false, 0, 0);
        return m_page.ContainsItem(m_label) ? m_label : nullptr;
    }
    // A label without text stays in m_owned and is destroyed with the session, so IsNewLabel goes
    // on answering true.
    if (!m_label->EndEdit())
        return nullptr; // nothing typed: the new label goes
    // Read while m_owned still holds the label, because the next call moves it away.
    CDravLayer* layer = m_owned->m_layer;
    if (!m_page.AddItemWithUndo(std::move(m_owned), 0, layer))
        return nullptr;
    m_newLabelAdded = true;
    return m_label;
}

LabelStyle CurrentLabelStyle(const CDravPage& page, const CDravDrawing& drawing)
{
    LabelStyle style;
    if (const CDravLabel* label = FirstSelectedLabel(page)) {
        style.font = *label->GetFont();
        style.justification = label->GetJustifyId();
        style.fromSelection = true;
        return style;
    }
    style.font = drawing.m_labelFont;
    style.justification = page.Preferences().textStyle;
    return style;
}

void ApplyLabelFont(CDravPage& page, CDravDrawing& drawing, CDravView& view, const platform::LogFont& font)
{
    if (FirstSelectedLabel(page)) {
        page.SetSelectionFontUndoable(&view, font);
        return;
    }
    // The default font is part of the drawing's file.
    drawing.m_labelFont = font;
    drawing.SetModifiedFlag(true);
}

void ApplyLabelJustification(CDravPage& page, CDravDrawing& drawing, CDravView& view, int justification)
{
    if (FirstSelectedLabel(page)) {
        page.SetSelectionJustifyUndoable(&view, justification);
        return;
    }
    drawing.App().Preferences().textStyle = justification;
}

platform::LogFont LabelFontToScreen(const platform::LogFont& font, double dotsPerInch)
{
    platform::LogFont screen = font;
    screen.height = ScaleHeight(font.height, dotsPerInch / kLabelUnitsPerInch);
    return screen;
}

platform::LogFont LabelFontFromScreen(const platform::LogFont& font, double dotsPerInch)
{
    platform::LogFont label = font;
    // A resolution of zero would divide by zero and a negative one would turn the sign, so the
    // height then stays as it came.
    if (dotsPerInch > 0)
        label.height = ScaleHeight(font.height, kLabelUnitsPerInch / dotsPerInch);
    return label;
}

} // namespace schematic
