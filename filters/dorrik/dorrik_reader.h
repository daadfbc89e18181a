// The reader behind the CSDF import filter: loads the sections of a CSDF
// file, lists its plots, vectors and name-filter categories, and reads the
// points of two vectors of a plot. Every method answers with a result code
// of the import-filter interface (or a text or count where the interface
// has one); nothing throws.
#pragma once

#include "filters/dorrik/csdf_lines.h"
#include "filters/dorrik/csdf_section.h"
#include "filters/dorrik/csdf_values.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace filters {

// Result codes of the import-filter interface that this reader returns.
enum DorrikCode : std::int32_t {
    kDorrikOk = 0,
    kDorrikOutOfMemory = 2,
    kDorrikPlotHeader = 3,
    kDorrikXAxis = 4,
    kDorrikYAxis = 5,
    kDorrikNoSweepVar = 7, // Load: a section has no SWEEPVAR; data: no x name given
    kDorrikNoData = 8,     // Plots with nothing loaded, Load: NODES missing or 0, data of an empty plot
    kDorrikOpenFailed = 11,
    kDorrikReadFailed = 12, // Load: the file holds no lines
    kDorrikBadFormat = 13,
    kDorrikVectorData = 14, // values missing or not converting, name count not NODES
    kDorrikCancelled = 16,  // Load without a name: the caller's file dialog was cancelled
};

// One axis of a data request, ready to be copied into a plot image.
struct DorrikAxis {
    std::string name;
    std::int32_t unitCode = 0;
    bool complex = false;
    std::vector<double> values; // one per point, or real and imaginary part per point
    std::size_t pointCount() const noexcept { return complex ? values.size() / 2 : values.size(); }
};

// The answer to a data request: the plot image's four strings and its x and
// y axes.
struct DorrikVectorData {
    std::string source;   // the file path
    std::string date;     // TIME, a blank and DATE as the file gives them
    std::string plotName; // the ANALYSIS text
    std::string plotType; // the plot name asked for
    DorrikAxis x;
    DorrikAxis y;
};

inline constexpr std::int32_t kDorrikWholeVector = std::numeric_limits<std::int32_t>::max();

class CDorrikReader {
public:
    // Reads the structure of every section of the file. An empty name is a
    // request for the caller's file dialog, which this reader does not own:
    // it answers kDorrikCancelled, as when that dialog gives no name.
    std::int32_t Load(const std::string& fileName);

    // Plot names, one per line; kDorrikNoData when there are none.
    std::int32_t Plots(std::string& out) const;
    // The plot's vectors that pass the selected categories, with their flag
    // characters, one per line; empty when only the sweep variable passes.
    std::int32_t Vectors(const std::string& plot, std::string& out) const;
    std::int32_t GetVector(const std::string& plot, const std::string& x, const std::string& y, const std::string& z,
                           DorrikVectorData& out)
    {
        return GetVectorData(plot, x, y, z, 0, kDorrikWholeVector, out);
    }
    // Records [start, start + count) of x and y ("*": the sweep variable);
    // z is not read.
    std::int32_t GetVectorData(const std::string& plot, const std::string& x, const std::string& y,
                               const std::string& z, std::int32_t start, std::int32_t count, DorrikVectorData& out);

    std::string UsableFilters() const;
    std::string RecommendedFilters() const { return recommendations_; }
    void SetFilters(const std::string& filters);
    std::string GetSource() const { return sourcePath_; }
    void SetBasePath(const std::string& path) { basePath_ = path; }
    const std::string& basePath() const noexcept { return basePath_; }
    std::string UsableModifiers(const std::string& plot) const;
    std::int32_t GetVectorLength(const std::string& plot) const;

    const std::vector<DorrikPlot>& plots() const noexcept { return plots_; }

private:
    std::int32_t readSection(CsdfLineReader& lines, bool first);
    std::int32_t readHeader(CsdfLineReader& lines, DorrikPlot& plot);
    static void takeHeaderTexts(const CsdfHeader& h, DorrikPlot& plot);
    std::int32_t readNames(CsdfLineReader& lines, DorrikPlot& plot, bool first);
    void readUnits(CsdfLineReader& lines, DorrikPlot& plot);
    static void readUnitBlock(CsdfLineReader& lines, DorrikPlot& plot);
    static void addTestPoints(DorrikPlot& plot);
    std::int32_t readRecords(CsdfLineReader& lines, DorrikPlot& plot);
    std::string uniquePlotName(const std::string& analysis);
    void addCategory(const std::string& name, char recommendation);
    void appendSweepPlots();
    void clearLoaded();

    const DorrikPlot* findPlot(const std::string& plot) const;
    bool selected(const std::string& category) const;
    std::int32_t resolveAxis(const DorrikPlot& plot, const std::string& name, DorrikAxis& axis) const;
    const CsdfSectionValues* sectionValues(const DorrikPlot& plot);

    std::string basePath_;
    std::string sourcePath_;
    std::vector<DorrikPlot> plots_;
    std::map<std::string, int> analysisUses_;
    std::unordered_set<std::string> plotNames_; // names given so far
    std::vector<std::string> categories_;
    std::string recommendations_;
    std::vector<std::string> selected_;
    bool testPointSwitch_ = true;

    // The value records of the plot read last (an index into plots_).
    std::size_t cachedPlot_ = kNoPlot;
    static constexpr std::size_t kNoPlot = static_cast<std::size_t>(-1);
    CsdfSectionValues cachedValues_;
};

} // namespace filters
