/*
 * Builds the tool palette and the layer bar from fixed button records and leaves their placing to
 * the splitter. A new bar starts hidden; PlaceAt then shows, moves or hides it and switches its
 * tool tips along with it, and the event handler enforces that switch.
 */
#include "schematic/shell/ui/special_tool_bar.h"

#include "common/dialogs/ui/tool_glyphs.h"
#include "schematic/shell/special_tool_bar_rules.h"
#include "schematic/shell/ui/editor_glyphs.h"

#include <QEvent>

namespace schematic {
namespace {

CSpecialToolBar* MakeBar(const std::string& profile, int id, QWidget* splitter, bool vertical,
                         const korvalen::GlyphTable& glyphs, const std::vector<korvalen::ButtonRecord>& records)
{
    // The bar gets the splitter as its parent window. The glyph callback copies the table, so it
    // does not depend on the caller's reference, and it lives in the bar whose pointer it
    // captures.
    auto* bar = new CSpecialToolBar(profile, id, splitter, true);
    bar->SetGlyphSource([bar, glyphs](int strip, int image, QSize size) {
        return korvalen::StripGlyph(*bar, glyphs, strip, image, size);
    });
    bar->model().SetCommandTexts(SpecialToolBarText);
    bar->model().SetSizes(kSpecialButtonSize, kSpecialButtonSize, kSpecialImageSize, kSpecialImageSize);
    bar->model().SetRecords(records);
    bar->SetHorizontal(!vertical);
    return bar;
}

} // namespace

CSpecialToolBar::CSpecialToolBar(std::string profile, int barId, QWidget* splitter, bool toolTips)
    : korvalen::CCustomToolBar(std::move(profile), barId, splitter), splitter_(splitter), tipsWished_(toolTips)
{
    SetGreyUnhandled(false);
    // Stays out of sight until PlaceAt gives it a rectangle.
    hide();
}

int CSpecialToolBar::GetLength() const
{
    // The last argument tells whether the bar is vertical, hence the negation.
    return SpecialBarLength(model().records(), model().metrics(), !horizontal());
}

void CSpecialToolBar::PlaceAt(const std::optional<QRect>& place)
{
    // An empty rectangle counts as no place.
    if (!place || place->isEmpty()) {
        tipsOn_ = false;
        hide();
        return;
    }
    if (geometry() != *place)
        setGeometry(*place);
    tipsOn_ = tipsWished_;
    show();
}

bool CSpecialToolBar::event(QEvent* event)
{
    // Returning true marks the tip request as handled, so the base class does not show a tip.
    if (event->type() == QEvent::ToolTip && !tipsOn_)
        return true;
    return korvalen::CCustomToolBar::event(event);
}

CSpecialToolBar* CreateToolPalette(const std::string& profile, QWidget* splitter)
{
    return MakeBar(profile, kToolPaletteId, splitter, true, ToolPaletteGlyphTable(), ToolPaletteRecords());
}

CSpecialToolBar* CreateLayerBar(const std::string& profile, QWidget* splitter)
{
    return MakeBar(profile, kLayerBarId, splitter, false, LayerBarGlyphTable(), LayerBarRecords());
}

} // namespace schematic
