// The automation object of the output-listing filter "Trova.PellmarkFilter":
// the import-filter interface over CPellmarkReader. The points a data call
// reads are handed out as a plot-image data object of the filter's library.
#pragma once

#include "filters/frame/filter_library.h"
#include "filters/frame/import_filter.h"
#include "filters/pellmark/pellmark_reader.h"

#include <cstdint>
#include <string>

namespace filters {

class CPellmarkFilter : public ImportFilter {
public:
    // `chooser` is the dialog of Load with an empty name; without one such a
    // Load is cancelled.
    explicit CPellmarkFilter(FilterLibrary& library, CPellmarkReader::FileChooser chooser = {});

    std::int32_t Load(const std::string& fileName) override;
    std::int32_t Plots(std::string& plots) override;
    std::int32_t Vectors(const std::string& plot, std::string& vectors) override;
    std::string UsableFilters() override { return reader_.UsableFilters(); }
    std::string RecommendedFilters() override { return reader_.RecommendedFilters(); }
    void SetFilters(const std::string& filters) override { reader_.SetFilters(filters); }
    std::string GetSource() override { return reader_.GetSource(); }
    void SetBasePath(const std::string& path) override { reader_.SetBasePath(path); }
    std::string UsableModifiers(const std::string& plot) override { return reader_.UsableModifiers(plot); }
    void SetModifier(std::int32_t axis, const std::string& modifier) override { reader_.SetModifier(axis, modifier); }
    std::int32_t GetVectorLength(const std::string& plot) override;
    std::int32_t GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                               const std::string& zName, std::int32_t start, std::int32_t count,
                               DataObjectSlot& object) override;

private:
    LiveObject live_;
    CPellmarkReader reader_;
};

} // namespace filters
