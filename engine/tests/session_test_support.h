// What the tests of an engine's session share: waiting while this process
// serves the bus, and reading a session vector's values.
#pragma once

#include "filters/plotimage/plot_image.h"
#include "filters/plotimage/plot_image_reader.h"
#include "platform/automation.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

// Waits for the condition while serving this process's events (an engine
// calls into the test's stand-in launcher over the bus), up to the tests'
// ceiling for an event.
inline bool ServeUntil(const std::function<bool()>& condition)
{
    return korvalen::test::WaitForEvent(condition);
}

// The values of one vector of an engine's session, read as the viewer's
// live source reads them: select the plot, ask for the vector's data as a
// plot-image block, and take its y values (none when the vector is not
// there).

inline std::vector<double> SessionVectorValues(platform::Dispatch& session, const std::string& plot,
                                               const std::string& name)
{
    using platform::Variant;
    session.put("SelectedPlot", Variant::fromString(plot));
    const std::shared_ptr<platform::Dispatch> object =
        session
            .call("GetVectorData",
                  {Variant::fromString(""), Variant::fromString(name), Variant::fromInt(0), Variant::fromInt(1 << 30)})
            .toObject();
    if (!object)
        return {};
    // The reader points into the block: the block must outlive it.
    const std::string block =
        object->call("GetData", {Variant::fromString(std::string(filters::kPlotImageMimeType))}).toString();
    filters::PlotImageReader reader;
    EXPECT_TRUE(reader.open(block)) << reader.error();
    std::vector<double> values;
    if (reader.axis(1).inUse)
        reader.axis(1).appendValues(values);
    return values;
}

} // namespace enginetest
