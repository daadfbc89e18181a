// The converter of label texts between plain text and RTF, and the drawing
// of rich labels, that a document's views offer (CGraphView::DrawRichText,
// PlainToRichText, RichTextToPlain). The document owns one, so that its
// rich labels draw through it for as long as they live, whichever view is
// open. The RTF itself is read and written by graph/rich_text.h.
#pragma once

#include "platform/records.h"
#include "viewer/graph/graph_text_label.h"

#include <cstdint>
#include <string>

namespace graphdoc {

class RichTextConverter : public graph::RichTextRenderer {
public:
    // The text as RTF in Arial of 8 points with one tab stop at 900 twips;
    // size: the pixels the text takes when laid out without a width limit.
    std::string PlainToRichText(const std::string& text, platform::Size32& size) const;
    // The RTF's plain text, paragraphs separated by "\r\n".
    std::string RichTextToPlain(const std::string& rtf) const;
    // The RTF laid out in format_rect and clipped to page_rect (device
    // pixels). The caller has filled the label's box with back_colour
    // (0x00BBGGRR), or its highlight, before.
    void DrawRichText(platform::DeviceContext& dc, const std::string& rtf, const platform::Rect32& format_rect,
                      const platform::Rect32& page_rect, std::uint32_t back_colour) const;

    void RenderRichText(platform::DeviceContext& dc, const std::string& rtf, const platform::Rect32& text,
                        const platform::Rect32& clip, std::uint32_t background) override
    {
        DrawRichText(dc, rtf, text, clip, background);
    }
};

// The pixels the RTF takes laid out without a width limit: its widest line
// and the height of all its lines, rounded up.
platform::Size32 RichTextExtent(const std::string& rtf);

} // namespace graphdoc
