/*
 * Holds the points of a file-driven source and the extents they span. The waveform text supplies
 * only the path; LoadPointsFile then resolves and reads it, and TakePoints derives the extents,
 * the axis texts and the multi-valued state. That state leaves one pending warning, which
 * TakeMultiValuedWarning hands out once.
 */
#include "browser/generators/file_page.h"

#include "browser/generators/generator_numbers.h"
#include "platform/message_service.h"

#include <algorithm>
#include <cfloat>
#include <utility>

namespace browser::generators {

void FilePage::LoadWaveformText(const std::string& text)
{
    // An "=" at the very start, or none at all, keeps the current path.
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos && equals > 0)
        path = text.substr(equals + 1);
    path = browser::CleanPointsPath(path);
}

bool FilePage::LoadPointsFile()
{
    // Clearing comes before reading, so a failed load leaves no old points or pending warning; the
    // axis texts are not reset here.
    largestTime = largestValue = smallestValue = 0.0;
    times.clear();
    values.clear();
    multiValued = false;
    warningOwed_ = false;
    path = browser::CleanPointsPath(path);
    const std::string native = browser::ResolvePointsPath(path, drawingFolder);
    std::optional<browser::FilePoints> points;
    if (!native.empty())
        points = browser::ReadPointsFile(native);
    if (!points) {
        platform::messages().show("Unable to open file " + path + ".", "File Error", platform::mb::Ok);
        return false;
    }
    TakePoints(*points);
    return true;
}

void FilePage::TakePoints(const browser::FilePoints& points)
{
    double previous = -1.0;
    smallestValue = points.values.empty() ? 0.0 : DBL_MAX;
    for (std::size_t i = 0; i < points.times.size(); ++i) {
        const double time = points.times[i];
        largestTime = std::max(largestTime, time);
        // Times must strictly rise: 0, 1, 1 sets the flag. The starting -1 exempts the first
        // point.
        if (previous >= 0.0 && time <= previous)
            multiValued = true;
        previous = time;
        largestValue = std::max(largestValue, points.values[i]);
        smallestValue = std::min(smallestValue, points.values[i]);
    }
    times = points.times;
    values = points.values;
    warningOwed_ = multiValued;
    axes.tMax = SpiceText(largestTime, 0);
    axes.yMax = SpiceText(largestValue, 1);
    axes.yMin = SpiceText(smallestValue, 1);
}

bool FilePage::TakeMultiValuedWarning()
{
    return std::exchange(warningOwed_, false);
}

void FilePage::Cancel()
{
    path.clear();
    largestTime = largestValue = smallestValue = 0.0;
    times.clear();
    values.clear();
    multiValued = false;
    warningOwed_ = false;
}

void FilePage::Delete()
{
    Cancel();
    axes = PlotAxes{"0", "0", "0", 10, 10};
}

} // namespace browser::generators
