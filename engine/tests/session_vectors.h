// The values of one vector of an engine's session, read as the viewer's
// live source reads them: select the plot, ask for the vector's data as a
// plot-image block, and take its y values (none when the vector is not
// there).
#pragma once

#include "filters/plotimage/plot_image.h"
#include "filters/plotimage/plot_image_reader.h"
#include "platform/automation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace enginetest {

inline std::vector<double> SessionVectorValues(platform::Dispatch& session, const std::string& plot,
                                               const std::string& name)
{
    using platform::Variant;
    session.put("SelectedPlot", Variant::fromString(plot));
    const std::shared_ptr<platform::Dispatch> object =
        session
            .call("GetVectorData", {Variant::fromString(""), Variant::fromString(name), Variant::fromInt(0),
                                    Variant::fromInt(1 << 30)})
            .toObject();
    if (!object)
        return {};
    filters::PlotImageReader reader;
    EXPECT_TRUE(reader.open(
        object->call("GetData", {Variant::fromString(std::string(filters::kPlotImageMimeType))}).toString()))
        << reader.error();
    std::vector<double> values;
    if (reader.axis(1).inUse)
        reader.axis(1).appendValues(values);
    return values;
}

} // namespace enginetest
