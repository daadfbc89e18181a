// BSIM bin file evaluation: the single-quoted expressions of a bin file are
// evaluated with the ".param" values of a parameter file, and the text, with
// numbers in place of the expressions, is written as the ".evl" file.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace binning {

using BinParams = std::vector<std::pair<std::string, double>>;

// Outside .CONTROL ... .ENDC every byte that is not a line feed and not
// printable becomes a blank, and letters become upper case.
void UpperCaseOutsideControl(std::string& text);

// A number as bin files write it; false for an empty text.
bool ParseBinNumber(const std::string& text, double& value);

// Reads the ".param name=value" lines of a parameter file.
bool ReadParamFile(const std::string& path, BinParams& params, std::ostream& err);

// Evaluates one expression (the text between the quotes).
bool EvaluateBinExpression(const std::string& text, const BinParams& params, double& value, std::ostream& err);

// Replaces every quoted expression of the text (after its first line and
// outside comment lines) by its value.
bool ExpandBinExpressions(std::string& text, const BinParams& params, std::ostream& err);

// A value rounded to single precision, with a scale suffix: 4700 is "4.7000K".
std::string FormatBinValue(double value);

// The ".evl" path of a bin file.
std::string EvaluatedPath(const std::string& binPath);

// The whole evaluation: 0 when the ".evl" file was written or processing
// failed after both files were read; 1 when the bin file or the ".evl" file
// cannot be opened.
int EvaluateBinFile(const std::string& binPath, const std::string& paramPath, std::ostream& err);

} // namespace binning

// The library's entry, looked up by name. The library file name and the two
// numbers are not used.
extern "C" __attribute__((visibility("default"))) int InitBinning(const char* library, double unused1, double unused2,
                                                                  const char* binFile, const char* paramFile);
