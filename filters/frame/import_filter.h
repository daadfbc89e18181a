// The dispatch interface that every waveform import filter serves, its
// result codes and the formats of the lists it returns.
//
// A client calls a filter in this order: create it by ProgID; SetBasePath;
// Load (a file name, the project's output file, or an empty name, with
// which a file filter asks the user); GetSource (an empty source counts as
// failure); Plots; for the chosen plot Vectors, GetVectorLength,
// UsableModifiers, UsableFilters and RecommendedFilters; SetFilters and
// SetModifier as the user chooses; then GetVectorData with start 0,
// 100000, 200000 ... and count 100000 until start reaches the length. Each
// data object it gets is read with GetData(kPlotImageMimeType) and dropped.
// A filter serves one client at a time and keeps its source until it is
// dropped or loaded again.
//
// Lists are items separated by "\n" without a trailing one. An entry of the
// Vectors list is a name, optionally followed by one flag character below
// 0x21 (kVectorFlag... bits); a client strips it before passing the name
// back.
#pragma once

#include "platform/automation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace filters {

// Result codes of the members that return a code.
enum ImportFilterCode : std::int32_t {
    kFilterOk = 0,
    kFilterNoXName = 1,
    kFilterOutOfMemory = 2,
    kFilterPlotHeader = 3,
    kFilterXAxisHeader = 4,
    kFilterYAxisHeader = 5,
    kFilterZAxisHeader = 6,
    kFilterNoSweepVariable = 7,
    kFilterNoData = 8,
    kFilterCreateDispatchFailed = 9, // the viewer's own
    kFilterQueryInterfaceFailed = 10,
    kFilterCannotOpen = 11,
    kFilterCannotRead = 12,
    kFilterInvalidFormat = 13,
    kFilterAddingData = 14,
    kFilterInvalidAnalysis = 15, // the viewer's own
    kFilterCancelled = 16,
    kFilterNoActiveSource = 17,
    kFilterNoProject = 18, // the viewer's own
    kFilterNoInstrumentLayer = 22,
};

// The text the viewer shows for a code; empty for codes without one.
std::string_view ImportFilterCodeText(std::int32_t code) noexcept;

// Flag bits of a vector-list entry's trailing character.
inline constexpr unsigned char kVectorFlagComplex = 0x01;
inline constexpr unsigned char kVectorFlagTestPoint = 0x02;
inline constexpr unsigned char kVectorFlagScale = 0x04;

// A vector-list entry: the name, with the flag character when flags != 0.
std::string VectorListEntry(std::string_view name, unsigned flags);
// The name and flags of an entry (flags 0 when it has no flag character).
struct VectorEntry {
    std::string_view name;
    unsigned flags = 0;
};
VectorEntry SplitVectorListEntry(std::string_view entry) noexcept;

// The items of a list (views into it): a line feed ends each item; a list
// that ends with a line feed has no empty item after it.
std::vector<std::string_view> SplitFilterList(std::string_view list);

// The modifier list of a plot that holds complex data.
inline constexpr std::string_view kComplexModifiers = "Mag*\nReal*\nImag*\nPhase*\ndB*";

// The largest count, with which GetVector asks for whole vectors.
inline constexpr std::int32_t kWholeVector = 2147483647;

// Where GetVector and GetVectorData leave the data object. The interface
// has no object-valued out parameter, so that parameter is a typed
// reference (Variant::fromRef) to a slot of this type that the caller
// owns; the filter stores the object there, or leaves it empty.
using DataObjectSlot = std::shared_ptr<platform::Dispatch>;

// Dispatch ids 1..13 in this order: Load, Plots, Vectors, GetVector,
// UsableFilters, RecommendedFilters, SetFilters, GetSource, SetBasePath,
// UsableModifiers, SetModifier, GetVectorLength, GetVectorData. The out
// strings of Plots and Vectors are string references (Variant::fromStringRef).
// Each member calls the virtual of its name.
class ImportFilter : public platform::Dispatch {
public:
    const platform::DispatchTable& dispatchTable() const override;

    virtual std::int32_t Load(const std::string& fileName) = 0;
    virtual std::int32_t Plots(std::string& plots) = 0;
    virtual std::int32_t Vectors(const std::string& plot, std::string& vectors) = 0;
    // Whole vectors: GetVectorData from 0 with kWholeVector points.
    virtual std::int32_t GetVector(const std::string& plot, const std::string& xName, const std::string& yName,
                                   const std::string& zName, DataObjectSlot& object);
    virtual std::string UsableFilters() = 0;
    virtual std::string RecommendedFilters() = 0;
    virtual void SetFilters(const std::string& filters) = 0;
    virtual std::string GetSource() = 0;
    virtual void SetBasePath(const std::string& path) = 0;
    virtual std::string UsableModifiers(const std::string& plot) = 0;
    // axis: 0 x, 1 y, 2 z.
    virtual void SetModifier(std::int32_t axis, const std::string& modifier) = 0;
    // The number of points of the plot's vectors (not a code).
    virtual std::int32_t GetVectorLength(const std::string& plot) = 0;
    virtual std::int32_t GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                                       const std::string& zName, std::int32_t start, std::int32_t count,
                                       DataObjectSlot& object) = 0;
};

} // namespace filters
