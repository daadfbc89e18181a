// The reader behind the output-listing filter "Trova.PellmarkFilter": it
// offers one plot per analysis keyword of the ".PRINT" lines of the echoed
// deck, one vector per printed name found in that analysis's tables, and
// reads a vector's points from its table column.
//
// The listing is indexed in one pass when it is loaded (and again when the
// file changes): every later call reads only the rows it hands out. The
// rows of a table that the raw file beside the listing holds are read from
// that file (raw_companion.h). Each call opens the files and closes them
// again before it returns.
#pragma once

#include "filters/pellmark/listing_index.h"
#include "filters/pellmark/raw_companion.h"
#include "filters/pellmark/table_columns.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace filters {

// One axis of the points handed out: the x (0), y (1) or z (2) of a
// GetVectorData call.
struct ListingAxis {
    std::string name; // empty: the axis is not in use
    std::int32_t unitCode = 0;
    bool complex = false;
    std::vector<double> values; // reals, or real and imaginary parts in turn

    std::size_t count() const noexcept { return complex ? values.size() / 2 : values.size(); }
};

struct ListingData {
    std::string source; // the listing's full path
    std::string date;   // its modification time, "%B %d, %Y %H:%M:%S"
    std::string plotName;
    std::string plotType;
    std::array<ListingAxis, 3> axes;
};

// What the filter's own file dialog is asked to show when Load is given no
// name.
struct ListingFileDialog {
    std::string title = "Select Source File";
    std::string filterName = "Output Files";
    std::string filterPattern = "*.OUT";
    std::string recentSection = "OutFilePaths";
    std::string initialFolder; // the base path
    int maxRecentFolders = 25;
};

class CPellmarkReader {
public:
    enum Result : long {
        Ok = 0,
        NoXName = 1,
        OutOfMemory = 2,
        PlotHeader = 3,
        XAxis = 4,
        YAxis = 5,
        ZAxis = 6,
        NoData = 8,
        QueryInterfaceFailed = 10,
        OpenFailed = 11,
        InvalidFormat = 13,
        AddingData = 14,
        Cancelled = 16,
    };
    static constexpr long kWholeVector = 2147483647;

    // Returns the chosen path, or an empty one when the user cancels.
    using FileChooser = std::function<std::string(const ListingFileDialog&)>;

    CPellmarkReader();
    ~CPellmarkReader();
    CPellmarkReader(const CPellmarkReader&) = delete;
    CPellmarkReader& operator=(const CPellmarkReader&) = delete;

    // The dialog asked for by Load with an empty name; without one such a
    // Load is cancelled.
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    long Load(const std::string& fileName);
    long Plots(std::string& list);
    long Vectors(const std::string& plot, std::string& list);
    long GetVector(const std::string& plot, const std::string& xName, const std::string& yName,
                   const std::string& zName, ListingData& data);
    long GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                       const std::string& zName, long start, long count, ListingData& data);
    std::string UsableFilters() const;
    std::string RecommendedFilters() const;
    void SetFilters(const std::string& filters);
    std::string GetSource() const { return source_; }
    void SetBasePath(const std::string& path) { basePath_ = path; }
    std::string UsableModifiers(const std::string& plot);
    void SetModifier(long /*axis*/, const std::string& /*modifier*/) {}
    long GetVectorLength(const std::string& plot);

    std::uint32_t categoryMask() const noexcept { return mask_; }
    // The most fields of one table kept parsed between calls; tables with
    // more are read row by row for each call (0: every table).
    void setTableCacheLimit(std::size_t values) noexcept { cacheLimit_ = values; }

private:
    struct PlotScan;
    struct AxisPlan;

    // The index of the current file, made again when the file changed.
    // OpenFailed or InvalidFormat when there is none.
    long refreshIndex(std::unique_ptr<ListingFile>& file);
    // The names the plot's ".PRINT" lines give, each once, in order.
    std::vector<std::string> printedNames(const std::string& plot) const;
    PlotScan scanPlot(const std::string& plot) const;
    long planAxes(const std::string& plot, const std::array<std::string, 3>& names,
                  std::array<AxisPlan, 3>& plans) const;
    long readAxes(const ListingFile& file, const std::array<AxisPlan, 3>& plans, long start, long count,
                  ListingData& data);
    long readRows(const ListingFile& file, std::size_t tableIndex, const std::array<AxisPlan, 3>& plans,
                  const std::vector<std::size_t>& members, long start, long count, ListingData& data);
    long readRowsDirectly(const ListingFile& file, const ListingTable& table, const std::array<AxisPlan, 3>& plans,
                          const std::vector<std::size_t>& members, std::size_t first, std::size_t last,
                          ListingData& data) const;
    // The raw file's plot that holds the table's points, checked against
    // the listing; null when there is none (the rows are read as text).
    const RawSection* rawSectionOf(const ListingFile& listing, const ListingFile& raw, std::size_t tableIndex);
    bool rawRowsMatchText(const ListingFile& listing, const ListingFile& raw, const ListingTable& table,
                          const RawSection& section);
    bool readRawRows(const ListingFile& raw, const RawSection& section, const std::array<AxisPlan, 3>& plans,
                     const std::vector<std::size_t>& members, std::size_t first, std::size_t last, ListingData& data);
    std::string fullSourcePath() const;

    FileChooser chooser_;
    std::string basePath_;
    std::string source_;
    std::string nativePath_;
    std::optional<ListingIndex> index_;
    // The fields of the table read last.
    struct CachedColumns {
        std::size_t table = 0;
        TableColumns columns;
    };
    std::optional<CachedColumns> columns_;
    // The raw file beside the listing, for the index in hand.
    struct RawTables {
        ListingFile::Stamp stamp;
        std::vector<RawSection> sections;
        std::vector<int> sectionOfTable; // -1: none
        enum class Check : signed char { Unknown, Same, Differ };
        std::vector<Check> checked; // per table
    };
    std::optional<RawTables> raw_;
    RawColumnReader rawReader_;
    std::size_t cacheLimit_ = TableColumns::kMaxValues;
    std::uint32_t mask_;
};

} // namespace filters
