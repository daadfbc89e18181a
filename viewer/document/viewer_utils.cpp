/*
 * Gives scripts their environment values and converts points between device pixels and hundredths
 * of a millimetre. Both conversions share one scaling step, with the pixels per inch as divisor
 * one way and as factor the other, so a point sent there and back differs only by rounding or
 * clamping. Nothing is kept between calls; each conversion asks the device again.
 */
#include "viewer/document/viewer_utils.h"

#include "platform/paths.h"
#include "script/script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace graphdoc {

namespace {

// The millimetres of an inch as the conversions have always used them; a
// stored extent depends on this exact factor.
constexpr double kMillimetresPerInch = 25.40005;
constexpr double kHimetricPerInch = 2540.0;

// For example, 1920 pixels over 508 mm give 1920 * 25.40005 / 508, about 96.0002.
double pixels_per_inch(const platform::DeviceContext& dc, int res_index, int size_index, int logical_index)
{
    const int res = dc.getDeviceCaps(res_index);
    const int size = dc.getDeviceCaps(size_index);
    if (res > 0 && size > 0)
        return res * kMillimetresPerInch / size;
    return dc.getDeviceCaps(logical_index);
}

// The clamp comes before the cast, since casting a double outside the 32-bit range is undefined;
// 3e9 becomes 2147483647.
std::int32_t rounded(double value)
{
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::round(value), lowest, highest));
}

// Scales both coordinates by (x_num / x_den, y_num / y_den); nothing
// happens when a denominator is not positive.
void scale_point(platform::Point32& point, double x_num, double x_den, double y_num, double y_den)
{
    // Written as negated tests so that a NaN factor also leaves the point alone.
    if (!(x_den > 0) || !(y_den > 0) || !(x_num > 0) || !(y_num > 0))
        return;
    // At 96 pixels per inch, 48 pixels become 48 * 2540 / 96 = 1270.
    point.x = rounded(point.x * x_num / x_den);
    point.y = rounded(point.y * y_num / y_den);
}

// The zero needs a byte of its own, so 4 characters need a size of at least 5; with less, the
// buffer is left untouched.
std::size_t copy_with_zero(const std::string_view value, char* buffer, std::size_t size)
{
    if (value.size() < size && buffer != nullptr) {
        std::memcpy(buffer, value.data(), value.size());
        buffer[value.size()] = '\0';
        return value.size();
    }
    return 0;
}

} // namespace

std::size_t GetScriptEnvironment(std::string_view name, char* buffer, std::size_t size, std::string_view program_folder)
{
    if (platform::equalNamesNoCase(name, "Marriksdir")) {
        copy_with_zero(program_folder, buffer, size);
        return program_folder.size();
    }
    // getenv needs a terminating zero, which a string_view does not promise, hence the temporary
    // string.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return 0;
    const std::string_view text(value);
    if (text.size() < size && buffer != nullptr)
        return copy_with_zero(text, buffer, size);
    // A value of 10 characters returns 11 for a size of 10, but 10 once the size is 11. A null
    // buffer also ends here, whatever the size.
    return text.size() + 1;
}

double DevicePixelsPerInchX(const platform::DeviceContext& dc)
{
    return pixels_per_inch(dc, platform::HORZRES, platform::HORZSIZE, platform::LOGPIXELSX);
}

double DevicePixelsPerInchY(const platform::DeviceContext& dc)
{
    return pixels_per_inch(dc, platform::VERTRES, platform::VERTSIZE, platform::LOGPIXELSY);
}

void DeviceToHimetric(const platform::DeviceContext& dc, platform::Point32& point)
{
    scale_point(point, kHimetricPerInch, DevicePixelsPerInchX(dc), kHimetricPerInch, DevicePixelsPerInchY(dc));
}

void HimetricToDevice(const platform::DeviceContext& dc, platform::Point32& point)
{
    scale_point(point, DevicePixelsPerInchX(dc), kHimetricPerInch, DevicePixelsPerInchY(dc), kHimetricPerInch);
}

std::string LowerCased(std::string text)
{
    script::text_lower(text);
    return text;
}

} // namespace graphdoc
