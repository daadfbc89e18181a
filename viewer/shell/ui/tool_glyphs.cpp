#include "viewer/shell/ui/tool_glyphs.h"

#include "common/dialogs/ui/tool_glyphs.h"

namespace viewershell {
namespace {

constexpr korvalen::StandardGlyph kStandard[] = {
    {0, 0, QStyle::SP_FileIcon},          {0, 1, QStyle::SP_DialogOpenButton},
    {0, 2, QStyle::SP_DialogCloseButton}, {0, 3, QStyle::SP_DialogSaveButton},
    {0, 10, QStyle::SP_FileDialogContentsView}, {3, 3, QStyle::SP_MediaPlay},
    {3, 5, QStyle::SP_CommandLink},       {3, 6, QStyle::SP_MediaStop},
    {5, 2, QStyle::SP_TitleBarNormalButton}, {7, 0, QStyle::SP_DialogHelpButton},
    {7, 1, QStyle::SP_MessageBoxQuestion},
};

} // namespace

QPixmap StripGlyph(const QWidget& widget, int strip, int image)
{
    return korvalen::StripGlyph(widget, {kStripImageCounts, kStandard}, strip, image, {kGlyphWidth, kGlyphHeight});
}

} // namespace viewershell
