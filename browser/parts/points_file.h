// Points files: the text files of "time value" lines that a piecewise-linear
// source may take its waveform from. The File page of the sources' waveform
// sheet reads them to plot them; the netlist writer reads them to write the
// points into the source's line, because the simulator reads no such file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace browser {

// The points of a points file's text: lines that begin with a digit, time
// and value separated by the separator the first such line uses (a tab, else
// a blank); numbers without SPICE scale letters ("5m" reads 5); a number
// that does not read counts as 0.
struct FilePoints {
    std::vector<double> times;
    std::vector<double> values;
};
FilePoints ParsePointsFile(const std::string& content);

// The path of a waveform text: trailing white space removed and, when in
// double quotes, unquoted with \t, \r and \n turned into characters.
std::string CleanPointsPath(const std::string& path);

// The path named by "PWL input_file=<path>" (the text after the first "="
// past the first character) or by "FILE <path>", cleaned; empty otherwise.
std::string PointsPathOfWaveform(const std::string& waveformText);

// The native path of a points file: a relative path is read against the
// drawing's (native) folder; empty when it is relative and that folder is
// unknown.
std::string ResolvePointsPath(const std::string& path, const std::string& drawingFolder);

// The points of the file at a native path; none when it cannot be opened.
std::optional<FilePoints> ReadPointsFile(const std::string& nativePath);

// The 1-based number of the first point whose time is not greater than the
// time before it; 0 when the times increase throughout.
std::size_t FirstNonIncreasingPoint(const FilePoints& points);

} // namespace browser
