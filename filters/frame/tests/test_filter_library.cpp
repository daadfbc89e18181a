// "Trova.TestFilter": a filter library built only for the tests. Its one
// source "tiny" has one plot "tran" of two vectors, time (the scale) and
// v(1) = 2 x time, ten points each.
#include "filters/frame/filter_library.h"
#include "filters/frame/import_filter.h"
#include "filters/plotimage/plot_image.h"

#include <algorithm>
#include <memory>

namespace {

constexpr std::int32_t kPoints = 10;

// Load must succeed before plots, vectors or data are given, as an empty source_ is what marks the
// filter as unloaded. Filters, modifiers and the base path are accepted and ignored.
class CTestFilter : public filters::ImportFilter {
public:
    explicit CTestFilter(filters::FilterLibrary& library) : live_(library) {}

    std::int32_t Load(const std::string& fileName) override
    {
        // A refused name returns before source_ is touched, so an earlier successful Load stays in
        // force.
        if (fileName != "tiny")
            return filters::kFilterCannotOpen;
        source_ = fileName;
        return filters::kFilterOk;
    }
    std::int32_t Plots(std::string& plots) override
    {
        plots = source_.empty() ? "" : "tran";
        return source_.empty() ? filters::kFilterNoData : filters::kFilterOk;
    }
    std::int32_t Vectors(const std::string& plot, std::string& vectors) override
    {
        if (source_.empty() || plot != "tran")
            return filters::kFilterNoData;
        vectors = filters::VectorListEntry("time", filters::kVectorFlagScale) + "\nv(1)";
        return filters::kFilterOk;
    }
    std::string UsableFilters() override { return "Voltages\nOther"; }
    std::string RecommendedFilters() override { return "TF"; }
    void SetFilters(const std::string&) override {}
    std::string GetSource() override { return source_; }
    void SetBasePath(const std::string&) override {}
    std::string UsableModifiers(const std::string&) override { return {}; }
    void SetModifier(std::int32_t, const std::string&) override {}
    std::int32_t GetVectorLength(const std::string& plot) override
    {
        // The conditional binds more loosely than &&, so both tests must hold for the 10;
        // otherwise the length is 0, not an error code.
        return !source_.empty() && plot == "tran" ? kPoints : 0;
    }
    std::int32_t GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                               const std::string&, std::int32_t start, std::int32_t count,
                               filters::DataObjectSlot& object) override
    {
        // The refusals come in the order plot, x, y, each with its own code, and object is
        // assigned only at the end, so a refused request leaves the caller's slot alone.
        if (source_.empty() || plot != "tran")
            return filters::kFilterNoData;
        if (xName != "time")
            return filters::kFilterXAxisHeader;
        if (yName != "v(1)")
            return filters::kFilterYAxisHeader;
        auto data = std::make_shared<filters::CPlotImageData>();
        if (!data->SetStrings(source_, "", plot, "Transient Analysis"))
            return filters::kFilterPlotHeader;
        data->SetupAxis(0, xName, false);
        data->SetUnitCode(0, filters::UnitCode::Time);
        data->SetupAxis(1, yName, false);
        data->SetUnitCode(1, filters::UnitCode::Voltage);
        // Both ends are clamped to the ten points: start 8 with count 5 gives first 8 and last 10,
        // thus points 8 and 9. Clamping count before adding it keeps the sum from overflowing when
        // count is 2147483647; a negative start begins at 0.
        const std::int32_t first = std::clamp(start, 0, kPoints);
        const std::int32_t last = first + std::clamp(count, 0, kPoints - first);
        for (std::int32_t i = first; i < last; ++i) {
            data->AddPoint(0, i * 1e-3);
            data->AddPoint(1, i * 2e-3);
        }
        object = live_.library().Counted(std::move(data));
        return filters::kFilterOk;
    }

private:
    // Built from the library given to the constructor and used again in GetVectorData to reach
    // that library.
    filters::LiveObject live_;
    std::string source_;
};

platform::Dispatch* makeTestFilter(filters::FilterLibrary& library)
{
    return new CTestFilter(library);
}

} // namespace

KORVALEN_FILTER_LIBRARY("{5F0A3C21-9E4B-4C7D-8A11-2B3C4D5E6F70}", "Trova.TestFilter", "libtest_filter.so",
                        makeTestFilter)
