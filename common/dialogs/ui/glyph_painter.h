// A small painter of button pictures. A picture is a short text of shapes
// on a 16 x 16 grid (integer coordinates name pixel centres), painted with
// QPainter at any size: points are snapped to the target's pixel grid so
// that straight strokes stay sharp at 13, 16 x 15 or 24 pixels and at any
// device pixel ratio.
//
// Shapes are separated by ';'. Each starts with its letter, optionally
// followed by modifiers, then numbers:
//   L x y x y ...       a polyline (two points: a line)
//   P x y x y ...       a closed polygon
//   R x y w h           a rectangle (its outline through the pixel centres)
//   E x y w h           an ellipse in that box
//   A x y w h from span an arc of that ellipse, angles in degrees
//                       counter-clockwise from three o'clock
//   D x y x y ...       dots: 2 x 2 grid squares, each from its point
//                       right and down
//   T x y w h text      a letter or two, centred in the box, bold
// Modifiers: a accent (blue, the thing the command acts on), r red,
// g green, y amber, l light grey, w white (default: dark ink); f fills the
// shape with its ink, F fills it with a pale tint of its ink and strokes it
// with its ink; p fills it white (paper); n leaves the stroke out; b a bold (two-unit) stroke;
// s small dots (one grid unit).
#pragma once

#include <QFont>
#include <QPixmap>
#include <QSize>

#include <string_view>

namespace korvalen {

// Whether the description parses: known shape letters and modifiers, and
// the numbers each shape needs.
bool IsValidGlyphDescription(std::string_view description);

// The picture of size logical pixels at the device pixel ratio, on a
// transparent background; null when the size is empty or the description
// does not parse.
QPixmap PaintGlyph(std::string_view description, QSize size, qreal devicePixelRatio, const QFont& font);

} // namespace korvalen
