// The circuit parameters of a drawing configuration: the ".param" statement
// the netlister writes for them, followed by the configuration's free text
// ("Include, etc."), and the text form in which they are edited, one
// parameter a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser {

class CConfig;
class SpiceDoc;

// The statement block of a configuration: ".param" with " name=value" for
// each parameter, wrapped into "+" continuation lines of about 60
// characters, then the free text as typed, ended by one "\r\n". Empty when
// the document does not list the configuration or the configuration has no
// parameters (its free text is then left out too). While the document
// carries the parameter text of an older drawing, that text stands for
// every configuration's block.
std::string BuildParamStatement(const SpiceDoc& doc, int config);

// The parameters read from their edited text, in order.
struct ParameterList {
    std::vector<std::string> names;
    std::vector<std::string> values;
};
// Reads one parameter a line: the name is the line's first netlist token
// (blanks, "=", "(", ")" and "," around it are passed over) and the value is
// the rest of that line as it stands, "???" when nothing is left. Blank lines
// give nothing.
ParameterList ReadParameterText(std::string_view text);
// The edited text of a configuration's parameters: name, " = ", value and
// "\r\n" for each.
std::string ParameterEditText(const CConfig& config);
// Stores what the parameters editor holds into the configuration: the
// parameters read from parameterText (trimmed first) and the free text.
void StoreParameterText(CConfig& config, std::string_view parameterText, std::string extraText);
// Hands the parameter text of an older drawing to each of the listed
// configurations as its free text, then forgets it, so that from then on each
// configuration writes its own block.
void AdoptLegacyParamText(SpiceDoc& doc, const std::vector<CConfig*>& listed);

} // namespace browser
