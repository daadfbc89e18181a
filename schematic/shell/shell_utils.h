// Small helpers the editor's drawing, view and symbol code share: rectangle
// tests and set operations for both of the editor's rectangle orientations
// and the folder of the drawing in use. (The test for drawing files of the
// older format, TestOldDrawingFile, is the drawing's: drawing.h.)
//
// Orientations: a screen rectangle has top < bottom (y grows downwards); a
// drawing rectangle in high-metric units has top >= bottom (y grows upwards).
// An all-zero rectangle stands for no rectangle at all.
#pragma once

#include "platform/records.h"

#include <string>

namespace schematic {

class CDravApp;

bool IsAllZeroRect(const platform::Rect32& r) noexcept;
// True for the drawing orientation (top >= bottom).
bool IsDrawingOrientedRect(const platform::Rect32& r) noexcept;

// Screen: left <= x < right, top <= y < bottom; drawing: left <= x < right,
// bottom < y <= top.
bool PtInRectEx(const platform::Rect32& r, platform::Point32 p) noexcept;

// The union; an all-zero rectangle gives the other one. The orientation of
// a decides how the result is formed.
platform::Rect32 UnionRectEx(const platform::Rect32& a, const platform::Rect32& b) noexcept;
// The intersection (all zero when the rectangles do not meet); the
// orientation of a decides how it is formed. For the drawing orientation an
// all-zero operand gives all zero.
platform::Rect32 IntersectRectEx(const platform::Rect32& a, const platform::Rect32& b) noexcept;

// The folder of the drawing whose path was set last, with its trailing
// backslash, or empty.
const std::string& GetDrawingFolder(CDravApp& app);

} // namespace schematic
