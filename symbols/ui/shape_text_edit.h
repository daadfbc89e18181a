// CShapeTextEdit: the edit window laid over a text shape while the user types
// into it. Closing it (destroying the object) writes the text, its lines as
// the window wrapped them, and the new box back into the shape.
#pragma once

#include "symbols/shape_text.h"
#include "symbols/symbol_services.h"

#include <QPlainTextEdit>

#include <string>

namespace symbols {

class CShapeTextEdit : public QPlainTextEdit, public ShapeTextEditing {
public:
    // Opens over the shape in the view, as a child of parent (the view's
    // window; null: a window of its own); a click point other than (0, 0)
    // (device pixels of the view) puts the caret under it.
    CShapeTextEdit(CShapeView& view, QWidget* parent, CShapeText& shape, std::int32_t clickX, std::int32_t clickY);
    ~CShapeTextEdit() override;
    CShapeTextEdit(const CShapeTextEdit&) = delete;
    CShapeTextEdit& operator=(const CShapeTextEdit&) = delete;

    // Copies the selection to the clipboard.
    void Copy();
    // Replaces the selection by the text (Windows-1252, CR LF lines) and fits
    // the window to the result.
    void FitToText(const std::string& text);
    // The shape's text as it stands in the window (CR LF lines).
    std::string CurrentText() const;

    std::int32_t MaxCharWidth() const { return m_maxCharWidth; }
    std::int32_t CharHeight() const { return m_charHeight; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Widens or heightens the window before a character is taken.
    void GrowForChar(const QString& ch);
    // Writes text, line ends and box back into the shape.
    void WriteBack();
    // Device pixels per drawing unit at the view's zoom.
    double PixelsPerUnit() const;

    CShapeView& m_view;
    CShapeText& m_shape;
    std::int32_t m_maxCharWidth = 8;
    std::int32_t m_charHeight = 16;
    std::int32_t m_margin = 0;
    bool m_sizedFromBox = false;
    bool m_written = false;
};

} // namespace symbols
