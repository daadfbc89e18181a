// The automation object of the CSDF filter "Trova.DorrikFilter": the
// import-filter interface over CDorrikReader, with the file dialog of Load
// with an empty name, and the points of a data call handed out as a
// plot-image data object of the filter's library.
//
// The filter's members are reached by dispatch id, as every filter's are;
// it carries no type library of its own.
#pragma once

#include "filters/dorrik/dorrik_reader.h"
#include "filters/frame/filter_library.h"
#include "filters/frame/import_filter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace filters {

// What the file dialog of Load with an empty name is asked to show.
struct CsdfFileDialog {
    std::string title = "Select CSDF File";
    std::string filterName = "CSDF Files (.TXT & .CSD)";
    std::string filterPattern = "*.TXT;*.CSD";
    std::string allName = "All Files (*.*)";
    std::string allPattern = "*.*";
    std::string recentSection = "CSDFPaths";
    std::string initialFolder; // the base path
    bool rememberFolder = true;
    int maxRecentFolders = 25;
};

class CDorrikFilter : public ImportFilter {
public:
    // Returns the chosen path, or an empty one when the user cancels.
    using FileChooser = std::function<std::string(const CsdfFileDialog&)>;

    // Without a chooser, Load with an empty name is cancelled.
    explicit CDorrikFilter(FilterLibrary& library, FileChooser chooser = {});

    std::int32_t Load(const std::string& fileName) override;
    std::int32_t Plots(std::string& plots) override { return reader_.Plots(plots); }
    std::int32_t Vectors(const std::string& plot, std::string& vectors) override
    {
        return reader_.Vectors(plot, vectors);
    }
    std::string UsableFilters() override { return reader_.UsableFilters(); }
    std::string RecommendedFilters() override { return reader_.RecommendedFilters(); }
    void SetFilters(const std::string& filters) override { reader_.SetFilters(filters); }
    std::string GetSource() override { return reader_.GetSource(); }
    void SetBasePath(const std::string& path) override { reader_.SetBasePath(path); }
    std::string UsableModifiers(const std::string& plot) override { return reader_.UsableModifiers(plot); }
    void SetModifier(std::int32_t, const std::string&) override {}
    std::int32_t GetVectorLength(const std::string& plot) override { return reader_.GetVectorLength(plot); }
    std::int32_t GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                               const std::string& zName, std::int32_t start, std::int32_t count,
                               DataObjectSlot& object) override;

private:
    LiveObject live_;
    FileChooser chooser_;
    CDorrikReader reader_;
};

} // namespace filters
