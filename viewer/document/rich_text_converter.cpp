#include "viewer/document/rich_text_converter.h"

#include "viewer/graph/rich_text.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cmath>

namespace graphdoc {

platform::Size32 RichTextExtent(const std::string& rtf)
{
    // Text is measured in the fonts of a running application; a document
    // used without one (a headless script run) leaves its labels unmeasured.
    if (!QGuiApplication::instance())
        return {0, 0};
    QTextDocument document;
    graph::RichTextToDocument(rtf, document);
    document.setDocumentMargin(0);
    // Laid out at its natural width: no line is wrapped.
    document.setTextWidth(-1);
    const double width = document.idealWidth();
    document.setTextWidth(std::ceil(width));
    return {static_cast<std::int32_t>(std::ceil(width)),
            static_cast<std::int32_t>(std::ceil(document.size().height()))};
}

std::string RichTextConverter::PlainToRichText(const std::string& text, platform::Size32& size) const
{
    std::string rtf = graph::PlainToRichText(text);
    size = RichTextExtent(rtf);
    return rtf;
}

std::string RichTextConverter::RichTextToPlain(const std::string& rtf) const
{
    return graph::RichTextToPlain(rtf);
}

// The label has filled its box with the background (or its highlight)
// already; the text is drawn over it without a fill of its own.
void RichTextConverter::DrawRichText(platform::DeviceContext& dc, const std::string& rtf,
                                     const platform::Rect32& format_rect, const platform::Rect32& page_rect,
                                     std::uint32_t /*back_colour*/) const
{
    graph::RenderRichTextWithQt(dc, rtf, format_rect, page_rect);
}

} // namespace graphdoc
