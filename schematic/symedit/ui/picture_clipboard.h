// The clipboard data of a copy's pictures: "image/svg+xml" (lines and text
// stay vectors) and "image/png" with the image itself, as the options ask.
#pragma once

#include "schematic/symedit/picture_copy.h"

#include <memory>

class QMimeData;

namespace symedit {

std::unique_ptr<QMimeData> SymbolPictureData(symbols::CEditSymbol& symbol, const platform::LogFont& textFont,
                                             double zoom, const SymbolPictureOptions& options);

} // namespace symedit
