// Copying a filter's read axes into the data object it hands out, with the
// result codes for what the data object refuses. Header only: a filter that
// includes it links plot_image itself.
#pragma once

#include "filters/frame/filter_library.h"
#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>

namespace filters {

// An axis as the readers give it: a name (empty: not in use), a unit code,
// the complex flag and its values (reals, or real and imaginary parts in turn).
// Index 0, 1 or 2; an axis the data object refuses gives 4, 5 or 6 (x, y, z
// header).
template <class Axis>
std::int32_t SetUpPlotImageAxis(CPlotImageData& data, int index, const Axis& axis)
{
    if (!data.SetupAxis(index, axis.name, axis.complex) ||
        !data.SetUnitCode(index, static_cast<UnitCode>(axis.unitCode)))
        return index == 0 ? kFilterXAxisHeader : index == 1 ? kFilterYAxisHeader : kFilterZAxisHeader;
    return kFilterOk;
}

// The axis set up and its points copied in; a point the object refuses
// gives 14.
template <class Axis>
std::int32_t FillPlotImageAxis(CPlotImageData& data, int index, const Axis& axis)
{
    if (axis.name.empty())
        return kFilterOk;
    if (const std::int32_t code = SetUpPlotImageAxis(data, index, axis))
        return code;
    const auto& values = axis.values;
    if (axis.complex) {
        if (values.size() % 2 != 0)
            return kFilterAddingData;
        for (std::size_t i = 0; i + 1 < values.size(); i += 2)
            if (!data.AddPoint(index, values[i], values[i + 1]))
                return kFilterAddingData;
        return kFilterOk;
    }
    for (double value : values)
        if (!data.AddPoint(index, value))
            return kFilterAddingData;
    return kFilterOk;
}

// The same with the axis's points moved in whole (the axis is left without
// them): a block of points is not copied point by point.
template <class Axis>
std::int32_t MovePlotImageAxis(CPlotImageData& data, int index, Axis& axis)
{
    if (axis.name.empty())
        return kFilterOk;
    if (const std::int32_t code = SetUpPlotImageAxis(data, index, axis))
        return code;
    return data.TakeValues(index, std::move(axis.values)) ? kFilterOk : kFilterAddingData;
}

// A new data object with the strings of `read` (its source, date, plotName
// and plotType) and the given axes in order; 0, or the code of what the
// object refused (2 out of memory, 3 the strings, then as FillPlotImageAxis).
// With move_values the axes' points are moved in (MovePlotImageAxis).
template <class Read, class Axis>
std::int32_t MakePlotImage(const Read& read, std::initializer_list<Axis*> axes, std::shared_ptr<CPlotImageData>& image,
                           bool move_values = false)
{
    try {
        image = std::make_shared<CPlotImageData>();
    } catch (const std::bad_alloc&) {
        return kFilterOutOfMemory;
    }
    if (!image->SetStrings(read.source, read.date, read.plotName, read.plotType))
        return kFilterPlotHeader;
    int index = 0;
    for (Axis* axis : axes) {
        const std::int32_t code =
            move_values ? MovePlotImageAxis(*image, index, *axis) : FillPlotImageAxis(*image, index, *axis);
        if (code != kFilterOk)
            return code;
        ++index;
    }
    return kFilterOk;
}

// Hands `data` out through `slot`, counted by the library as one of its
// objects for as long as the client keeps it; kFilterQueryInterfaceFailed
// when there is nothing to hand out.
inline std::int32_t HandOutPlotImage(FilterLibrary& library, std::shared_ptr<CPlotImageData> data, DataObjectSlot& slot)
{
    slot = library.Counted(std::move(data));
    return slot ? kFilterOk : kFilterQueryInterfaceFailed;
}

} // namespace filters
