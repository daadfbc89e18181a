#include "browser/partbrowser/symbol_preview.h"

#include "platform/device_context.h"
#include "symbols/import_7x.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace browser {

namespace {

// Symbol coordinates are 0.01 mm: HIMETRIC units.
constexpr double kUnitsPerInch = 2540.0;
constexpr double kMaxScale = 2.0;
constexpr double kFill = 0.9;

} // namespace

void SymbolPreview::Clear()
{
    symbol_.m_shapes.clear();
    symbol_.m_pins.clear();
    symbol_.m_bounds = {};
    loaded_ = false;
}

bool SymbolPreview::Load(const std::string& library, const std::string& name, const std::string& oldFormatFile)
{
    Clear();
    if (!library.empty() && symbol_.LoadFromLibrary(library, name, false)) {
        loaded_ = true;
        return true;
    }
    Clear();
    std::error_code error;
    if (oldFormatFile.empty() || !std::filesystem::is_regular_file(oldFormatFile, error))
        return false;
    symbols::COldSymbol reader;
    loaded_ = reader.ReadLibrarySymbol(oldFormatFile, symbol_) && !symbol_.m_shapes.empty();
    if (loaded_)
        symbol_.m_bounds = symbol_.GetBoundingRect();
    return loaded_;
}

double SymbolPreview::FitScale(int width, int height, double dpi) const
{
    const auto& b = symbol_.m_bounds;
    const double w = std::abs(static_cast<double>(b.right) - b.left);
    const double h = std::abs(static_cast<double>(b.top) - b.bottom);
    if (!loaded_ || w <= 0 || h <= 0 || dpi <= 0)
        return 0;
    const double units = kUnitsPerInch / dpi;
    return std::min(kMaxScale, kFill * std::min(width * units / w, height * units / h));
}

double SymbolPreview::Paint(QPainter& painter, const QRect& rect, double dpi)
{
    const double scale = FitScale(rect.width(), rect.height(), dpi);
    if (scale <= 0)
        return 0;
    const auto& b = symbol_.m_bounds;
    platform::DeviceCaps caps = platform::screenDeviceCaps();
    caps.logPixelsX = caps.logPixelsY = static_cast<std::int32_t>(std::lround(dpi));
    platform::PainterDC dc(painter, caps, {});
    dc.setMapMode(platform::MM_HIMETRIC);
    dc.setViewportOrg(rect.center().x(), rect.center().y());
    dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, platform::rgb(0, 0, 0)));
    const auto cx = static_cast<std::int32_t>((static_cast<double>(b.left) + b.right) / 2 * scale);
    const auto cy = static_cast<std::int32_t>((static_cast<double>(b.top) + b.bottom) / 2 * scale);
    symbol_.DrawShapes(dc, scale, -cx, -cy, 0, false);
    symbol_.DrawPins(dc, scale, -cx, -cy, 0, 0, nullptr, nullptr, nullptr, false);
    return scale;
}

} // namespace browser
