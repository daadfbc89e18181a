/*
 * Draws plain and RTF labels in a box placed inside a graph area, and also stores, loads, copies,
 * swaps and script-exports them. Both Draw methods take a bottom-left point from
 * LabelPositionPoint, build a text rectangle and a wider box around it, let KeepBoxInside shift
 * them, and then paint the box before the text. The plain label must select its font first,
 * because measuring and writing both read the metrics of the font in the device context. Each
 * screen drawing reports its anchor to the document, and the RTF label also remembers the screen
 * resolution that a later printing scales by.
 */
#include "viewer/graph/graph_text_label.h"

#include "platform/device_context.h"
#include "platform/message_service.h"
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_measure_label.h"
#include "viewer/graph/rich_text.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace graph {

KORVALEN_IMPLEMENT_SERIAL(CTextLabel, CBaseLabel, 0)
KORVALEN_IMPLEMENT_SERIAL(CRichTextLabel, CBaseLabel, 0)

// ---- document defaults used by the labels ----

platform::LogFont BuiltinLabelFont()
{
    platform::LogFont font;
    // Negative, so the value is a character height rather than a cell height; DrawingFont relies
    // on this sign when it limits relative heights to -1.
    font.height = -12;
    font.weight = platform::FW_NORMAL;
    font.setFace("Arial");
    return font;
}

platform::LogFont GraphDocument::DefaultLabelFont() const
{
    return BuiltinLabelFont();
}

int ScreenPenWidth(int kind)
{
    // 0.3, 0.7 and 1 mm on a 96 dpi screen.
    constexpr std::array<double, 3> kMillimetres{0.3, 0.7, 1.0};
    // Kinds outside 0 to 2 use the nearest end of the table. The results are 0.3 mm = 1.13, so 1
    // pixel; 0.7 mm = 2.65, so 3; 1 mm = 3.78, so 4.
    const double mm = kMillimetres[static_cast<std::size_t>(std::clamp(kind, 0, 2))];
    return std::max(1, static_cast<int>(std::lround(mm * 96 / 25.4)));
}

int GraphDocument::PenWidth(int kind) const
{
    return ScreenPenWidth(kind);
}

namespace {

constexpr std::uint32_t kHighlightOnGrey = 0x808080;
constexpr std::uint32_t kHighlight = 0xC0C0C0;
constexpr const char* kNoMemory = "Not enough memory to duplicate label.";

// a * b / c rounded to the nearest (halves away from zero); 0 for c = 0.
int mul_div(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // The product is formed in 64 bits, since two int factors can exceed 32 bits before the
    // division brings the value down again.
    const double q = static_cast<double>(std::int64_t{a} * b) / c;
    return static_cast<int>(std::lround(q));
}

bool is_line_break(char c)
{
    return c == '\r' || c == '\n';
}

// The lines of the text; runs of CR and LF between them are passed over.
std::vector<std::string_view> label_lines(std::string_view text)
{
    // The views point into the text, which must outlive them. Blank lines disappear: "a\r\n\r\nb"
    // gives the two lines "a" and "b", and a text of breaks alone gives none.
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_line_break(text[at]))
            ++at;
        if (at >= text.size())
            break;
        std::size_t end = at;
        while (end < text.size() && !is_line_break(text[end]))
            ++end;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

platform::Rect32 offset_rect(platform::Rect32 r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

platform::Rect32 widened(platform::Rect32 r, int left, int top, int right, int bottom)
{
    // The amounts count outwards on all four sides, so left and top are subtracted while right and
    // bottom are added.
    return {r.left - left, r.top - top, r.right + right, r.bottom + bottom};
}

// The colour a box is filled with: the highlight of a selected label on
// screen (an embedded document only while in-place active), else the background.
std::optional<std::uint32_t> highlight_of(const CBaseLabel& label, const platform::DeviceContext& dc)
{
    if (!label.selected || dc.isPrinting())
        return std::nullopt;
    const GraphDocument* doc = label.Document();
    if (doc && doc->IsEmbeddedView() && !doc->IsInPlaceActive())
        return std::nullopt;
    const std::uint32_t bkgnd = doc ? doc->BackgroundColourPreference() : 0xFFFFFF;
    // On a background that already has the highlight colour the selection would not show, so the
    // darker grey replaces it.
    return bkgnd == kHighlight ? kHighlightOnGrey : kHighlight;
}

// The width of the document's first plot rectangle, or of the area.
int width_reference(const GraphDocument* doc, const platform::Rect32& area)
{
    const CGraphPlot* plot = doc ? doc->FirstPlot() : nullptr;
    return plot ? plot->width : area.width();
}

} // namespace

// ---- text measuring and writing ----

int LabelTabWidth(int average_char_width)
{
    // Multiplying first keeps the tenths in integer arithmetic: a width of 6 gives 654 / 10 = 65.
    return average_char_width * 109 / 10;
}

// The label's font must already be selected in dc. An empty text still measures one blank wide but
// has no height.
platform::Size32 MeasureLabelText(platform::DeviceContext& dc, std::string_view text, std::size_t max_length)
{
    const std::int32_t tab = LabelTabWidth(dc.getTextMetrics().aveCharWidth);
    platform::Size32 size{};
    for (std::string_view line : label_lines(text.substr(0, std::min(max_length, text.size())))) {
        const platform::Size32 ext = dc.getTabbedTextExtent(line, std::span(&tab, 1));
        size.cx = std::max(size.cx, ext.cx);
        size.cy += ext.cy;
    }
    size.cx += dc.getTextExtent(" ").cx;
    return size;
}

void TextOutRotatedTabbed(platform::DeviceContext& dc, int x, int y, std::string_view line)
{
    if (line.find('\t') == std::string_view::npos && line.find('\r') == std::string_view::npos) {
        dc.textOut(x, y, line);
        return;
    }
    const platform::TextMetric tm = dc.getTextMetrics();
    // At least 1, because the width of each piece is divided by it below.
    const int tab = std::max(1, LabelTabWidth(tm.aveCharWidth));
    int at_y = y;
    std::size_t start = 0;
    // Runs one step past the last character so that the piece after the final tab is written too.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != '\t' && line[i] != '\r')
            continue;
        const std::string_view piece = line.substr(start, i - start);
        dc.textOut(x, at_y, piece);
        if (i < line.size() && line[i] == '\r') {
            x += tm.height + tm.externalLeading;
            at_y = y;
        } else {
            // Upward text advances by lowering y. The step goes to the next tab stop beyond the
            // piece: with a tab of 65, a piece 70 long moves 130, and one of exactly 65 also moves
            // 130, so pieces never touch.
            at_y -= (dc.getTextExtent(piece).cx / tab + 1) * tab;
        }
        start = i + 1;
    }
}

void DrawLabelText(platform::DeviceContext& dc, std::string_view text, const platform::Rect32& rect, int justify)
{
    const platform::TextMetric tm = dc.getTextMetrics();
    const std::int32_t tab = LabelTabWidth(tm.aveCharWidth);
    // The direction comes from the selected font, not from a label, so the font must carry its
    // escapement before this is called.
    const bool rotated = dc.currentFont().escapement != 0;
    int x = rect.left, y = rect.top;
    for (std::string_view line : label_lines(text)) {
        const int w = dc.getTabbedTextExtent(line, std::span(&tab, 1)).cx;
        if (rotated) {
            y = justify == kJustifyLeft    ? rect.bottom
                : justify == kJustifyRight ? rect.top + w
                                           : rect.bottom - (rect.height() - w) / 2;
            TextOutRotatedTabbed(dc, x, y, line);
            x += tm.height;
        } else {
            x = justify == kJustifyLeft    ? rect.left
                : justify == kJustifyRight ? rect.right - w
                                           : rect.left + (rect.width() - w) / 2;
            // Tab stops count from the start of the line, as they did when w was measured; counted
            // from another origin, the written line could differ in width from w and miss its
            // justification.
            dc.tabbedTextOut(x, y, line, std::span(&tab, 1), x);
            y += tm.height;
        }
    }
}

platform::Rect32 RectPixelsToTwips(const platform::DeviceContext& dc, const platform::Rect32& pixels)
{
    // A reported resolution of 0 becomes 1 to keep the divisions valid. With 1440 twips to the
    // inch, 10 pixels at 96 dpi become 150; fractions are cut off towards zero.
    const std::int64_t dx = std::max(1, dc.getDeviceCaps(platform::LOGPIXELSX));
    const std::int64_t dy = std::max(1, dc.getDeviceCaps(platform::LOGPIXELSY));
    const auto tx = [dx](int v) { return static_cast<std::int32_t>(v * std::int64_t{1440} / dx); };
    const auto ty = [dy](int v) { return static_cast<std::int32_t>(v * std::int64_t{1440} / dy); };
    return {tx(pixels.left), ty(pixels.top), tx(pixels.right), ty(pixels.bottom)};
}

void KeepBoxInside(platform::Rect32& box, platform::Rect32& text, platform::Point32& point,
                   const platform::Rect32& area)
{
    // All three move together, so the text keeps its margins within the box and the point stays at
    // the same corner.
    const auto move = [&](int dx, int dy) {
        box = offset_rect(box, dx, dy);
        text = offset_rect(text, dx, dy);
        point.x += dx;
        point.y += dy;
    };
    // One shift at most per axis, so the box must be no larger than the area to end up wholly
    // inside. In an area from 0 to 200, a box from 150 to 230 moves by -30.
    if (box.top < area.top)
        move(0, area.top - box.top);
    else if (box.bottom > area.bottom)
        move(0, area.bottom - box.bottom);
    if (box.left < area.left)
        move(area.left - box.left, 0);
    else if (box.right > area.right)
        move(area.right - box.right, 0);
}

platform::Point32 LabelPositionPoint(const CBaseLabel& label, const platform::DeviceContext& dc,
                                     const platform::Rect32& area)
{
    // The document may decline to give a print point; the stored position then applies, as on
    // screen.
    if (dc.isPrinting() && label.Document()) {
        if (std::optional<platform::Point32> p = label.Document()->LabelPrintPoint(label))
            return *p;
    }
    // Positions are stored as parts of kPositionScale, so labels keep their relative place when
    // the area is resized: half the scale in an area 400 wide gives x = 200.
    return {mul_div(area.width(), label.position.x, CBaseLabel::kPositionScale),
            mul_div(area.height(), label.position.y, CBaseLabel::kPositionScale)};
}

void DrawLabelBox(platform::DeviceContext& dc, const CBaseLabel& label, const platform::Rect32& box, bool transparent)
{
    const GraphDocument* doc = label.Document();
    if (label.border) {
        const int width = doc ? doc->PenWidth(0) : 1;
        dc.selectPen(platform::Pen::create(platform::PS_SOLID, width, doc ? doc->LabelBorderColour() : 0));
    } else {
        // The rectangle call below outlines as well as fills, so a label without a border needs a
        // pen that draws nothing.
        dc.selectPen(platform::Pen::create(platform::PS_NULL, 0, 0));
    }
    // Tested before transparency, so a selected transparent label is still filled and its
    // selection shows.
    if (std::optional<std::uint32_t> highlight = highlight_of(label, dc))
        dc.selectBrush(platform::Brush::solid(*highlight));
    else if (transparent)
        dc.selectBrush(platform::Brush::hollow());
    else
        dc.selectBrush(platform::Brush::solid(label.background_colour));
    dc.rectangle(box.left, box.top, box.right, box.bottom);
}

// ---- the built-in rich text renderer ----

void RenderRichTextWithQt(platform::DeviceContext& dc, const std::string& rtf, const platform::Rect32& text,
                          const platform::Rect32& clip)
{
    auto* painter_dc = dynamic_cast<platform::PainterDC*>(&dc);
    // An empty text rectangle leaves no width to lay the text out in.
    if (!painter_dc || text.width() <= 0 || text.height() <= 0)
        return;
    QTextDocument document;
    RichTextToDocument(rtf, document);
    // Qt gives documents a margin by default, which would push the text in from the rectangle's
    // corner and narrow the room for wrapping.
    document.setDocumentMargin(0);
    document.setTextWidth(text.width());
    QPainter& painter = painter_dc->painter();
    painter.save();
    // The clip is in the context's coordinates, so it must be set before the translation, which
    // would shift it along with the text.
    painter.setClipRect(QRect(clip.left, clip.top, clip.width(), clip.height()));
    painter.translate(text.left, text.top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    // Given in the translated coordinates, where the text rectangle starts at 0, 0.
    context.clip = QRectF(0, 0, text.width(), text.height());
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

// ---- CTextLabel ----

CTextLabel::CTextLabel()
{
    font = BuiltinLabelFont();
}

CTextLabel::CTextLabel(GraphDocument* document, int x, int y, const std::string& text_in,
                       const platform::LogFont& font_in)
    : CBaseLabel(document, x, y), font(font_in), text_colour(document ? document->LabelFontColour() : 0), text(text_in)
{
}

// Members are listed by hand: a field added to the class must be added here too, or duplicates get
// its default, and SwapValues needs it as well.
CTextLabel::CTextLabel(const CTextLabel& other)
    : CBaseLabel(other), font(other.font), font_size_mode(other.font_size_mode), text_colour(other.text_colour),
      text(other.text), rotation(other.rotation), transparent(other.transparent), justification(other.justification)
{
}

void CTextLabel::serialize(platform::Archive& ar)
{
    CBaseLabel::serialize(ar);
    // Loading below reads in exactly this order; a change on one side must be matched on the
    // other.
    if (ar.isStoring()) {
        ar << text << static_cast<std::int32_t>(rotation) << static_cast<std::int32_t>(justification);
        ar.writeBool(transparent);
        ar << text_colour << static_cast<std::int32_t>(font_size_mode);
        platform::writeLogFont(ar, font);
        return;
    }
    std::int32_t value = 0;
    ar >> text >> value;
    rotation = value;
    ar >> value;
    justification = value;
    transparent = ar.readBool();
    ar >> text_colour;
    // The size mode is read only for archives that pass this test. Others keep the document's
    // setting, and reading it regardless would consume the first bytes of the font that follows.
    font_size_mode = kFontAsDocument;
    if (GraphPass(ar) && ArchiveFileVersion(ar) > 2) {
        ar >> value;
        font_size_mode = value;
    }
    font = platform::readLogFont(ar);
}

std::string CTextLabel::ExportScript() const
{
    LabelScriptText script;
    script.text = text;
    script.justify = justification;
    script.rotated = HasRotation();
    script.transparent = transparent;
    return ExportCommonScript(script);
}

// An explicit mode in the label wins; other values leave the choice to the document, and without a
// document the font counts as not relative.
bool CTextLabel::HasRelativeFont() const
{
    if (font_size_mode == kFontRelative)
        return true;
    if (font_size_mode == kFontFixed)
        return false;
    return Document() && Document()->RelativeLabelFonts();
}

void CTextLabel::SetFontSizeMode(int mode)
{
    font_size_mode = mode;
}

int CTextLabel::GetFontSizeMode() const
{
    return font_size_mode;
}

void CTextLabel::SwapValues(CBaseLabel& other_base)
{
    CBaseLabel::SwapValues(other_base);
    // Both labels must be of this kind: the reference cast throws std::bad_cast otherwise.
    auto& other = dynamic_cast<CTextLabel&>(other_base);
    using std::swap;
    swap(font, other.font);
    swap(text_colour, other.text_colour);
    swap(text, other.text);
    swap(rotation, other.rotation);
    swap(justification, other.justification);
    swap(transparent, other.transparent);
    swap(font_size_mode, other.font_size_mode);
}

CBaseLabel* CTextLabel::Duplicate() const
{
    try {
        // The new label belongs to the caller, who must expect nullptr. It is a plain CTextLabel,
        // so a derived class needs its own override to be duplicated as its own kind.
        return new CTextLabel(*this);
    } catch (const std::bad_alloc&) {
        platform::messages().show(kNoMemory, "", platform::mb::Ok);
        return nullptr;
    }
}

platform::LogFont* CTextLabel::GetLogFont()
{
    // Points at the member itself, so changes made through it take effect at the next Draw.
    return &font;
}

std::uint32_t CTextLabel::GetTextColor() const
{
    return text_colour;
}

void CTextLabel::SetTextColor(std::uint32_t colour)
{
    text_colour = colour;
}

const std::string* CTextLabel::GetText() const
{
    return &text;
}

void CTextLabel::SetText(const std::string& value)
{
    text = value;
}

bool CTextLabel::HasRotation() const
{
    return rotation == kLabelRotation;
}

void CTextLabel::SetRotation(bool rotated)
{
    rotation = rotated ? kLabelRotation : 0;
}

bool CTextLabel::GetTransparent() const
{
    return transparent;
}

void CTextLabel::SetTransparent(bool on)
{
    transparent = on;
}

// The font as drawn: a relative height follows the plot width (at least one
// pixel of character height); a fixed one grows with the printing scale.
platform::LogFont CTextLabel::DrawingFont(const platform::DeviceContext& dc, const platform::Rect32& area) const
{
    // Works on a copy; the stored font stays the unscaled one, so repeated drawings do not add up
    // their scaling.
    platform::LogFont f = font;
    if (HasRelativeFont()) {
        // The stored height counts in parts of the plot width: minus one fiftieth of
        // kPositionScale on a plot 500 wide gives -10. Limiting to -1 keeps a small plot from
        // bringing the height to 0.
        const std::int64_t h = std::int64_t{font.height} * width_reference(Document(), area) / kPositionScale;
        f.height = static_cast<std::int32_t>(std::min<std::int64_t>(h, -1));
    } else if (dc.isPrinting()) {
        const double scale = Document() ? Document()->PrintingScale(dc) : 1.0;
        // Relative fonts do not come here, since the width they follow already carries the size of
        // the output. With a printing scale of 5, a height of -12 becomes -72.
        f.height = static_cast<std::int32_t>(1.2 * scale * font.height);
    }
    // A nonzero escapement is also what makes DrawLabelText write upwards.
    f.escapement = rotation;
    f.orientation = rotation;
    return f;
}

void CTextLabel::Draw(platform::DeviceContext& dc, const platform::Rect32& area)
{
    const int saved = dc.saveDC();
    dc.selectFont(DrawingFont(dc, area));
    const platform::TextMetric tm = dc.getTextMetrics();
    const int a = tm.aveCharWidth, h = tm.height;
    platform::Point32 point = LabelPositionPoint(*this, dc, area);
    // A linked label gets fresh text at each drawing, replacing what was stored. This must happen
    // before measuring, or the box would fit the previous text.
    if (link_on) {
        const GraphDocument* doc = Document();
        text = BuildLinkText(trace, doc ? doc->MasterTrace() : nullptr, link_cursor, link_master_x, link_master_y,
                             link_trace_x, link_trace_y, doc ? doc->LegendDigits() : 3);
    }
    const platform::Size32 size = MeasureLabelText(dc, text, text.size());
    platform::Rect32 text_rect, box;
    // The text's length runs vertically when rotated, so cx and cy change places, and so do the
    // margins. The box again has its bottom-left corner on the point.
    if (HasRotation()) {
        text_rect = offset_rect({point.x, point.y - size.cx, point.x + size.cy, point.y}, h / 2, -a);
        box = widened(text_rect, h / 2, a, h / 2, a);
    } else {
        // The offset and margins cancel out at the bottom left, leaving that corner of the box on
        // the point. For point 100, 200, size 80 by 30, a = 6 and h = 16, the text spans 106, 162
        // to 186, 192 and the box 100, 154 to 192, 200.
        text_rect = offset_rect({point.x, point.y - size.cy, point.x + size.cx, point.y}, a, -h / 2);
        box = widened(text_rect, a, h / 2, a, h / 2);
    }
    KeepBoxInside(box, text_rect, point, area);
    // Taken after the shift, so it is the bottom-left corner of the box as actually drawn.
    box_origin = point;
    box_size = {box.width(), box.height()};
    // Printing leaves the recorded anchor alone, as its coordinates belong to another device.
    if (!dc.isPrinting() && Document())
        Document()->RecordLabelAnchor(*this, point);
    DrawLabelBox(dc, *this, box, transparent);
    dc.setTextColor(text_colour);
    // Keeps the character cells from painting over the fill that DrawLabelBox has just laid down.
    dc.setBkMode(platform::TRANSPARENT);
    DrawLabelText(dc, text, text_rect, justification);
    dc.restoreDC(saved);
}

// ---- CRichTextLabel ----

CRichTextLabel::CRichTextLabel() = default;

// The renderer is borrowed from the document: copies share the pointer and the label does not
// delete it.
CRichTextLabel::CRichTextLabel(GraphDocument* document, int x, int y, int text_width, int text_height,
                               const std::string& rtf)
    : CBaseLabel(document, x, y), renderer(document ? document->GetRichTextRenderer() : nullptr),
      rich_text(rtf), text_size{text_width, text_height}
{
}

// The screen resolution is not copied, so a duplicate prints unscaled until it has been drawn on
// screen itself.
CRichTextLabel::CRichTextLabel(const CRichTextLabel& other)
    : CBaseLabel(other), renderer(other.renderer), rich_text(other.rich_text), text_size(other.text_size)
{
}

void CRichTextLabel::serialize(platform::Archive& ar)
{
    CBaseLabel::serialize(ar);
    if (ar.isStoring()) {
        ar << rich_text << text_size;
        return;
    }
    ar >> rich_text >> text_size;
    // The renderer is not part of the archive and is fetched again from the document; SetDocument
    // does the same when the label changes documents.
    renderer = Document() ? Document()->GetRichTextRenderer() : nullptr;
}

void CRichTextLabel::SetDocument(GraphDocument* doc)
{
    CBaseLabel::SetDocument(doc);
    renderer = doc ? doc->GetRichTextRenderer() : nullptr;
}

std::string CRichTextLabel::ExportScript() const
{
    LabelScriptText script;
    script.rich = true;
    // The script receives the words alone, without the RTF formatting.
    script.text = RichTextToPlain(rich_text);
    return ExportCommonScript(script);
}

void CRichTextLabel::SwapValues(CBaseLabel& other_base)
{
    CBaseLabel::SwapValues(other_base);
    auto& other = dynamic_cast<CRichTextLabel&>(other_base);
    using std::swap;
    swap(renderer, other.renderer);
    swap(rich_text, other.rich_text);
    swap(text_size, other.text_size);
}

CBaseLabel* CRichTextLabel::Duplicate() const
{
    try {
        return new CRichTextLabel(*this);
    } catch (const std::bad_alloc&) {
        platform::messages().show(kNoMemory, "", platform::mb::Ok);
        return nullptr;
    }
}

void CRichTextLabel::Draw(platform::DeviceContext& dc, const platform::Rect32& area)
{
    int w = text_size.cx, h = text_size.cy;
    platform::LogFont margin_font = Document() ? Document()->DefaultLabelFont() : BuiltinLabelFont();
    // A printer scales the screen size by its resolution; a label never drawn
    // on screen keeps its size.
    if (dc.isPrinting() && screen_dpi_x > 0 && screen_dpi_y > 0) {
        // A text 200 wide, last shown at 96 dpi, becomes 1250 on a 600 dpi printer. The margin
        // font scales alike, from -12 to -75, so the margins keep their proportion to the text.
        w = mul_div(w, dc.getDeviceCaps(platform::LOGPIXELSX), screen_dpi_x);
        h = mul_div(h, dc.getDeviceCaps(platform::LOGPIXELSY), screen_dpi_y);
        margin_font.height = mul_div(margin_font.height, dc.getDeviceCaps(platform::LOGPIXELSY), screen_dpi_y);
    }
    platform::Point32 point = LabelPositionPoint(*this, dc, area);
    // Selected just to read the metrics the margins are made from; the RTF text brings its own
    // fonts.
    const platform::LogFont old_font = dc.selectFont(margin_font);
    const platform::TextMetric tm = dc.getTextMetrics();
    dc.selectFont(old_font);
    const int a = tm.aveCharWidth, fh = tm.height;
    // The quarter height taken off here is given back by the lower margin, so the bottom of the
    // box stays on the point. With fh = 16 there are 8 above the text and 4 below.
    platform::Rect32 text_rect = offset_rect({point.x, point.y - h, point.x + w, point.y}, a, -fh / 4);
    platform::Rect32 box = widened(text_rect, a, fh / 2, a, fh / 4);
    KeepBoxInside(box, text_rect, point, area);
    box_origin = point;
    box_size = {box.width(), box.height()};
    if (!dc.isPrinting()) {
        if (Document())
            Document()->RecordLabelAnchor(*this, point);
        // Remembered for the next printing, which has no other way to know the resolution that
        // text_size refers to.
        screen_dpi_x = dc.getDeviceCaps(platform::LOGPIXELSX);
        screen_dpi_y = dc.getDeviceCaps(platform::LOGPIXELSY);
    }
    // Undoes the pen and brush of the box before the renderer gets the context.
    const int saved = dc.saveDC();
    DrawLabelBox(dc, *this, box, false);
    dc.restoreDC(saved);
    // The same colour the box was just filled with, so a renderer that paints its own background
    // blends in with it, selected or not.
    const std::uint32_t fill = highlight_of(*this, dc).value_or(background_colour);
    if (renderer)
        renderer->RenderRichText(dc, rich_text, text_rect, area, fill);
    else
        RenderRichTextWithQt(dc, rich_text, text_rect, area);
}

} // namespace graph
