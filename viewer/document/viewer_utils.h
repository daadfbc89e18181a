// Small functions several parts of the viewer share: the environment that
// scripts see, conversions between device pixels and hundredths of a
// millimetre, and the index suffix of vector names.
#pragma once

#include "platform/device_context.h"
#include "platform/records.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace graphdoc {

// The value of an environment name for scripts. "Marriksdir" (any case) is
// the viewer's program folder: copied with its terminating zero when its
// length is below size, its length returned either way. Other names come
// from the process environment: the length when the value and its zero fit
// (and are copied), else the size needed with the zero, 0 when unset.
std::size_t GetScriptEnvironment(std::string_view name, char* buffer, std::size_t size,
                                 std::string_view program_folder);

// Pixels per inch of a device along x and y, from its size in pixels and in
// millimetres (its logical resolution when it reports no size).
double DevicePixelsPerInchX(const platform::DeviceContext& dc);
double DevicePixelsPerInchY(const platform::DeviceContext& dc);

// Device pixels to hundredths of a millimetre and back, rounded to the
// nearest with halves away from zero. A device without any resolution
// leaves the point as it is.
void DeviceToHimetric(const platform::DeviceContext& dc, platform::Point32& point);
void HimetricToDevice(const platform::DeviceContext& dc, platform::Point32& point);

// The text with its ASCII capitals made small.
std::string LowerCased(std::string text);

} // namespace graphdoc
