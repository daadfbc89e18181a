/*
 * Passes the import-filter calls on to the reader and narrows its long results to the interface's
 * 32 bits. For a data call the reader first fills a ListingData, a plot image is then made from
 * its three axes, and the image is handed out as an object of the library; a non-zero code from
 * either of the first two steps ends the call.
 */
#include "filters/pellmark/pellmark_filter.h"

#include "filters/frame/plot_image_fill.h"
#include "filters/plotimage/plot_image.h"

#include <limits>
#include <memory>
#include <new>

namespace filters {

namespace {

std::int32_t narrow(long value)
{
    // Clamped instead of cut: where long has 64 bits, a cast of 4294967296 would give 0.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

CPellmarkFilter::CPellmarkFilter(FilterLibrary& library, CPellmarkReader::FileChooser chooser) : live_(library)
{
    reader_.setFileChooser(std::move(chooser));
}

std::int32_t CPellmarkFilter::Load(const std::string& fileName)
{
    return narrow(reader_.Load(fileName));
}

std::int32_t CPellmarkFilter::Plots(std::string& plots)
{
    return narrow(reader_.Plots(plots));
}

std::int32_t CPellmarkFilter::Vectors(const std::string& plot, std::string& vectors)
{
    return narrow(reader_.Vectors(plot, vectors));
}

std::int32_t CPellmarkFilter::GetVectorLength(const std::string& plot)
{
    return narrow(reader_.GetVectorLength(plot));
}

std::int32_t CPellmarkFilter::GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                                            const std::string& zName, std::int32_t start, std::int32_t count,
                                            DataObjectSlot& object)
{
    // Emptied before anything can fail, so that a failed call leaves no earlier object in the
    // slot.
    object.reset();
    ListingData data;
    if (const long code = reader_.GetVectorData(plot, xName, yName, zName, start, count, data))
        return narrow(code);
    std::shared_ptr<CPlotImageData> image;
    if (const std::int32_t code = MakePlotImage(data, {&data.axes[0], &data.axes[1], &data.axes[2]}, image, true))
        return code;
    return HandOutPlotImage(live_.library(), std::move(image), object);
}

} // namespace filters
