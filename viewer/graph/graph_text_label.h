// The two text-bearing labels: CTextLabel writes plain text with its own
// font, colour, justification, a quarter-turn rotation and an optional
// transparent background; CRichTextLabel shows formatted (RTF) text that a
// renderer draws. Both are the text parts of the measurement labels.
#pragma once

#include "platform/records.h"
#include "viewer/graph/graph_label.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace graph {

// Draws RTF into a rectangle of a device context, clipped to another one,
// over a background of the given colour. The document's view may supply one
// of its own; without one RenderRichTextWithQt lays the text out.
class RichTextRenderer {
public:
    virtual ~RichTextRenderer() = default;
    virtual void RenderRichText(platform::DeviceContext& dc, const std::string& rtf, const platform::Rect32& text,
                                const platform::Rect32& clip, std::uint32_t background) = 0;
};
// The RTF read into a QTextDocument and drawn transparently (black text
// unless the runs say otherwise); contexts without a painter draw nothing.
void RenderRichTextWithQt(platform::DeviceContext& dc, const std::string& rtf, const platform::Rect32& text,
                          const platform::Rect32& clip);
// The built-in label font template: height -12, weight 400, "Arial".
platform::LogFont BuiltinLabelFont();
// Pixels of a line width kind on a 96 dpi screen: 0.3 mm (at least 1), 0.7 mm, 1 mm.
int ScreenPenWidth(int kind);

// Font escapement of a rotated label, tenths of a degree.
constexpr int kLabelRotation = 900;
// Font size modes.
enum LabelFontSizeMode : int { kFontRelative = 0, kFontFixed = 1, kFontAsDocument = 2 };

// The tab interval of label text: 10.9 average character widths.
int LabelTabWidth(int average_char_width);
// Size of multi-line text, every line measured with one tab stop of the
// label tab width: the widest line plus one blank, the summed line heights.
// Runs of CR and LF between lines are skipped. max_length limits the text.
platform::Size32 MeasureLabelText(platform::DeviceContext& dc, std::string_view text, std::size_t max_length);
// Writes the text line by line in the rectangle with the justification; a
// font with escapement writes the lines upwards, one beside the next.
void DrawLabelText(platform::DeviceContext& dc, std::string_view text, const platform::Rect32& rect, int justify);
// One line of upward text, tabs expanded here; a CR in the line starts a new
// line at the starting y, one text height plus external leading further right.
void TextOutRotatedTabbed(platform::DeviceContext& dc, int x, int y, std::string_view line);
// A pixel rectangle in twips at the context's logical pixels per inch.
platform::Rect32 RectPixelsToTwips(const platform::DeviceContext& dc, const platform::Rect32& pixels);

// Moves box and text rectangle and point by the same offset so that the box
// lies inside the area: the top edge before the bottom, the left before the right.
void KeepBoxInside(platform::Rect32& box, platform::Rect32& text, platform::Point32& point,
                   const platform::Rect32& area);

class CTextLabel : public CBaseLabel {
    KORVALEN_DECLARE_SERIAL(CTextLabel)
public:
    CTextLabel();
    CTextLabel(GraphDocument* document, int x, int y, const std::string& text, const platform::LogFont& font);
    CTextLabel(const CTextLabel& other);

    void serialize(platform::Archive& ar) override;
    std::string ExportScript() const override;
    bool HasRelativeFont() const override;
    void SetFontSizeMode(int mode) override;
    int GetFontSizeMode() const override;
    void SwapValues(CBaseLabel& other) override;
    CBaseLabel* Duplicate() const override;
    void Draw(platform::DeviceContext& dc, const platform::Rect32& graph_area) override;

    virtual platform::LogFont* GetLogFont();
    virtual std::uint32_t GetTextColor() const;
    virtual void SetTextColor(std::uint32_t colour);
    virtual const std::string* GetText() const;
    virtual void SetText(const std::string& text);
    virtual bool HasRotation() const;
    virtual void SetRotation(bool rotated);
    virtual bool GetTransparent() const;
    virtual void SetTransparent(bool transparent);

    platform::LogFont font{};
    int font_size_mode = kFontAsDocument;
    std::uint32_t text_colour = 0;
    std::string text;
    int rotation = 0;
    bool transparent = false;
    int justification = kJustifyLeft;

private:
    platform::LogFont DrawingFont(const platform::DeviceContext& dc, const platform::Rect32& area) const;
};

class CRichTextLabel : public CBaseLabel {
    KORVALEN_DECLARE_SERIAL(CRichTextLabel)
public:
    CRichTextLabel();
    CRichTextLabel(GraphDocument* document, int x, int y, int text_width, int text_height, const std::string& rtf);
    CRichTextLabel(const CRichTextLabel& other);

    void serialize(platform::Archive& ar) override;
    void SetDocument(GraphDocument* document) override;
    std::string ExportScript() const override;
    void SwapValues(CBaseLabel& other) override;
    CBaseLabel* Duplicate() const override;
    void Draw(platform::DeviceContext& dc, const platform::Rect32& graph_area) override;

    RichTextRenderer* renderer = nullptr;
    std::string rich_text;
    platform::Size32 text_size{};
    int screen_dpi_x = 0, screen_dpi_y = 0;
};

// Shared by both label kinds: the position point of a drawing (the print
// anchoring when printing, else the stored position within the area).
platform::Point32 LabelPositionPoint(const CBaseLabel& label, const platform::DeviceContext& dc,
                                     const platform::Rect32& area);
// Pen and brush of a label's box and its Rectangle, then the objects restored
// by the caller's saveDC.
void DrawLabelBox(platform::DeviceContext& dc, const CBaseLabel& label, const platform::Rect32& box, bool transparent);

} // namespace graph
