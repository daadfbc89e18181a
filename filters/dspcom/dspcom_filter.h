// The DSP-communicator filter "Trova.DspComFilter": the variables of a DSP
// routine that runs as a local program (the stand-in for a DSP board, see
// dsp_link.h), offered to the viewer as one plot "dsp" of one-point vectors
// against the plot's default scale, named "default" (its value the number
// of reads so far): a script that reads a variable again finds the trace
// "default" versus the variable and refreshes it in place. The viewer's DSP
// calls reach it through dispatch ids 14 to 18:
//
//   14 WriteDspValue (name, value) -> code: 0 written; 17 no link; 8 no such
//      variable; 11 the variable is read only (only names beginning with
//      "share_" are written); 14 the value is no 16-bit integer or the
//      program refused it
//   15 FindDspNode (name) -> 1 when the program has the variable, else 0
//   16 GetDspValue (name) -> its value (0 without link or variable)
//   17 GetMapSymbol (address) -> the name at the address ("" for none)
//   18 ResetDspComm () -> the program's variables read again (the program
//      started again when its link ended); TRUE when that worked
//
// Load takes the program's path (with an empty name it asks the user for
// one, starting in the base path); GetSource gives it back. A read of a
// variable the program no longer answers gives 17 ("No DSP Connection").
#pragma once

#include "filters/dspcom/dsp_link.h"
#include "filters/frame/filter_library.h"
#include "filters/frame/import_filter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace filters {

inline constexpr const char* kDspComFilterProgId = "Trova.DspComFilter";
inline constexpr const char* kDspComPlot = "dsp";
inline constexpr const char* kDspComScale = "default";
inline constexpr const char* kDspComWritablePrefix = "share_";

class CDspComFilter : public ImportFilter {
public:
    // Returns the chosen program, or an empty path when the user cancels;
    // given the folder to start in.
    using ProgramChooser = std::function<std::string(const std::string& folder)>;

    // Without a chooser, Load with an empty name is cancelled.
    explicit CDspComFilter(FilterLibrary& library, ProgramChooser chooser = {},
                           int answerMs = DspLink::kDefaultAnswerMs);

    const platform::DispatchTable& dispatchTable() const override;

    std::int32_t Load(const std::string& fileName) override;
    std::int32_t Plots(std::string& plots) override;
    std::int32_t Vectors(const std::string& plot, std::string& vectors) override;
    std::string UsableFilters() override { return {}; }
    std::string RecommendedFilters() override { return {}; }
    void SetFilters(const std::string&) override {}
    std::string GetSource() override { return program_; }
    void SetBasePath(const std::string& path) override { basePath_ = path; }
    std::string UsableModifiers(const std::string&) override { return {}; }
    void SetModifier(std::int32_t, const std::string&) override {}
    std::int32_t GetVectorLength(const std::string& plot) override;
    std::int32_t GetVectorData(const std::string& plot, const std::string& xName, const std::string& yName,
                               const std::string& zName, std::int32_t start, std::int32_t count,
                               DataObjectSlot& object) override;

    std::int32_t WriteDspValue(const std::string& name, double value);
    std::int32_t FindDspNode(const std::string& name) const;
    double GetDspValue(const std::string& name);
    std::string GetMapSymbol(std::int32_t address) const;
    bool ResetDspComm();

    // Why the last failed call failed (for the tests and the log).
    const std::string& LastError() const { return link_.error(); }

private:
    LiveObject live_;
    ProgramChooser chooser_;
    DspLink link_;
    std::string basePath_;
    std::string program_;
    std::int32_t reads_ = 0;
};

} // namespace filters
