// One picture of many button pictures: a row per strip, each picture
// magnified without smoothing on a light background, so that a person can
// look over a program's whole set at once.
#pragma once

#include <QImage>
#include <QPixmap>

#include <vector>

namespace korvalen {

// The rows' pictures side by side, each in a cell of the largest picture's
// size times the magnification plus a gap.
QImage GlyphSheet(const std::vector<std::vector<QPixmap>>& rows, int magnification);

} // namespace korvalen
