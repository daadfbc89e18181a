// The File page of the "Transient Generators" sheet: a piecewise-linear
// source whose points come from a text file. The page keeps the file's path,
// reads its points (one "time value" line each, a tab or blanks between) to
// plot them and show their extents; the waveform text names only the path.
#pragma once

#include "browser/generators/pwl_page.h"
#include "browser/parts/points_file.h"

#include <string>
#include <vector>

namespace browser::generators {

inline constexpr int kFileTemplate = 299;
inline constexpr int kFileHelpTopic = help::kFilePage;

class FilePage {
public:
    std::string path;
    // The native folder of the source's drawing, against which a relative
    // path is read (as the netlist reads it); empty when unknown.
    std::string drawingFolder;
    // The extents shown (read-only) and the division counts; yMin, yMax and
    // tMax start empty.
    PlotAxes axes{"", "", "", 10, 10};
    double largestTime = 0.0;
    double largestValue = 0.0;
    double smallestValue = 0.0;
    std::vector<double> times;
    std::vector<double> values;
    bool multiValued = false;

    // "PWL input_file=<path>": the path after the first "=" (unquoted).
    void LoadWaveformText(const std::string& text);

    // Reads the file named by the path. False, after showing "Unable to
    // open file %s." ("File Error"), when it cannot be opened; the page then
    // keeps no points.
    bool LoadPointsFile();

    // The multi-valued warning is owed once after each load of such a file;
    // true (once) when it is to be shown now.
    bool TakeMultiValuedWarning();

    // Cancel and Delete empty the page.
    void Cancel();
    void Delete();

private:
    void TakePoints(const browser::FilePoints& points);
    bool warningOwed_ = false;
};

inline constexpr const char* kMultiValuedWarning = "The function in this file is multi-valued. It will not simulate!";

} // namespace browser::generators
