/*
 * Keeps resource names and identifications in two vectors of equal length, so one index serves
 * both. SetIdentification fills a slot that Line, Identified and CanChoose then read; an index out
 * of range is ignored or gives an empty or false result.
 */
#include "filters/vistrel/instrument_selection.h"

#include "filters/vistrel/vistrel_filter.h"

#include <utility>

namespace filters::vistrel {

// resources_ is declared first, so it is already filled when its size is read here.
InstrumentSelection::InstrumentSelection(std::vector<std::string> resources)
    : resources_(std::move(resources)), identifications_(resources_.size())
{
}

std::string InstrumentSelection::Line(std::size_t index) const
{
    if (index >= resources_.size())
        return {};
    return identifications_[index].empty() ? resources_[index] : resources_[index] + "  =  " + identifications_[index];
}

bool InstrumentSelection::Identified(std::size_t index) const
{
    return index < identifications_.size() && !identifications_[index].empty();
}

void InstrumentSelection::SetIdentification(std::size_t index, std::string identification)
{
    if (index < identifications_.size())
        identifications_[index] = std::move(identification);
}

bool InstrumentSelection::CanChoose(std::size_t index) const
{
    return index < resources_.size() && identifications_[index].find(kUnavailable) == std::string::npos;
}

} // namespace filters::vistrel
