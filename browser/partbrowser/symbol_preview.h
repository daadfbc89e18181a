// The Part Browser's preview of the chosen part's symbol: the symbol read
// from its library (or, failing that, from a symbol file of the old format)
// and drawn centred into a rectangle with the editor's own symbol drawing.
#pragma once

#include "symbols/edit_symbol.h"

#include <string>

class QPainter;
class QRect;

namespace browser {

class SymbolPreview {
public:
    // Empties the symbol and loads it: the stream `name` of the library at
    // the native path `library`; when that fails, the native path
    // `oldFormatFile` as an old-format symbol file (when it exists). False
    // when neither gave a symbol.
    bool Load(const std::string& library, const std::string& name, const std::string& oldFormatFile);
    void Clear();
    bool empty() const noexcept { return !loaded_; }
    const symbols::CEditSymbol& symbol() const noexcept { return symbol_; }

    // The scale that fits the symbol into a rectangle of the given size in
    // pixels at `dpi`: 0.9 of the smaller of the two ratios, at most 2.
    double FitScale(int width, int height, double dpi) const;
    // Draws the symbol centred in the rectangle at the fitting scale and
    // answers that scale (0 when nothing was drawn).
    double Paint(QPainter& painter, const QRect& rect, double dpi);

private:
    symbols::CEditSymbol symbol_;
    bool loaded_ = false;
};

} // namespace browser
