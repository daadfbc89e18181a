// The two checks before DSP code is generated. CheckDspRules, before the
// project is simulated: the parts of the configuration (unit delays,
// behavioural sources, sources, behavioural subcircuits only), the ".DSP"
// statement that must open the set-up's statements, and its node list.
// CheckDspParFile, after the simulation: the input and PWM node names and
// the parameters they need in the project's ".par" file. Both write their
// findings into the project's ".err" file (the drawing's path with ".err"):
// the rule check starts it afresh, the parameter check appends.
#pragma once

#include "browser/dspcode/parameter_file.h"

#include <filesystem>
#include <string>
#include <vector>

namespace browser::dspcode {

// A part of the configuration as the checks see it (deleted parts and parts
// of other configurations are left out by the caller).
struct DspPart {
    std::string reference;            // reference designator, e.g. "U1"
    char letter = 0;                  // SPICE letter, any case
    std::string model;                // model name (A parts)
    std::vector<std::string> nodes;   // node names in pin order
    std::string subcircuitDefinition; // the ".SUBCKT" text an X part calls
};

struct DspRuleInput {
    std::vector<DspPart> parts;
    std::string setupStatements; // the set-up's user statements; the first must be ".DSP n1 n2 ..."
    bool hasControlBlock = false;
};

struct DspCheckResult {
    bool passed = false;
    std::string errorText;             // what goes into the ".err" file
    std::vector<std::string> messages; // what the user is told directly, in order
};

// The rule check without files: its verdict, the error text and messages
// about the check itself (".control").
DspCheckResult CheckDspRules(const DspRuleInput& input);

// The rule check with the project's ".err" file created afresh (or emptied)
// and the error text written into it. A missing drawing path or an ".err"
// file that cannot be opened fails the check.
DspCheckResult CheckDspRulesForProject(const DspRuleInput& input, const std::filesystem::path& drawingPath);

// The parameter-file check without files: the parts' input and PWM nodes
// against the parameters. errorText holds the messages and warnings in the
// order they arise.
DspCheckResult CheckDspParameters(const std::vector<DspPart>& parts, const ParameterFile& parameters);

// The parameter-file check of a project: reads "<drawing>.par", appends to
// "<drawing>.err" (which must exist: the rule check made it). A missing
// drawing path or an ".err" file that cannot be opened fails the check.
DspCheckResult CheckDspParFile(const std::vector<DspPart>& parts, const std::filesystem::path& drawingPath);

// Single rules, for the checks and their tests.
std::string CheckZDelayPart(const DspPart& part);
std::string CheckBehaviouralSubckt(const DspPart& part);

// The whole file into text; false when it cannot be opened or read.
bool ReadWholeText(const std::filesystem::path& path, std::string& text);

// The drawing's path with its extension replaced.
std::filesystem::path ProjectFile(const std::filesystem::path& drawingPath, const char* extension);

} // namespace browser::dspcode
