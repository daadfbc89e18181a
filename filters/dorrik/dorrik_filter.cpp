/*
 * Puts the import-filter interface in front of the CSDF reader: Load asks the chooser for a file
 * when the name is empty, and a data call turns the reader's points into a plot image. The reader
 * keeps the loaded state, so GetVectorData answers from the last Load.
 */
#include "filters/dorrik/dorrik_filter.h"

#include "filters/frame/plot_image_fill.h"
#include "filters/plotimage/plot_image.h"

#include <memory>
#include <new>

namespace filters {

CDorrikFilter::CDorrikFilter(FilterLibrary& library, FileChooser chooser) : live_(library), chooser_(std::move(chooser))
{
}

std::int32_t CDorrikFilter::Load(const std::string& fileName)
{
    if (!fileName.empty())
        return reader_.Load(fileName);
    CsdfFileDialog dialog;
    dialog.initialFolder = reader_.basePath();
    // An empty choice unloads the reader and answers "cancelled".
    return reader_.Load(chooser_ ? chooser_(dialog) : std::string());
}

std::int32_t CDorrikFilter::GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                                          const std::string& zName, std::int32_t start, std::int32_t count,
                                          DataObjectSlot& object)
{
    object.reset();
    DorrikVectorData data;
    // Zero has to stay the success code here and below, because a non-zero code ends the call
    // before an object is handed out.
    if (const std::int32_t code = reader_.GetVectorData(plot, xName, yName, zName, start, count, data))
        return code;
    std::shared_ptr<CPlotImageData> image;
    if (const std::int32_t code = MakePlotImage(data, {&data.x, &data.y}, image))
        return code;
    return HandOutPlotImage(live_.library(), std::move(image), object);
}

} // namespace filters
