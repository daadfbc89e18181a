// The parameter pass: turns a netlist whose subcircuit calls pass parameters
// ("X1 nodes SUB {P=value}") into the simulator netlist. Each distinct set of
// passed values gets its own copy SUB__n of the subcircuit with its brace
// expressions evaluated; remaining brace expressions are replaced by numbers;
// a listing of the parameters goes to the ".par" file.
#pragma once

#include "launcher/expr_evaluator.h"
#include "launcher/param_reader.h"

#include <string>
#include <vector>

namespace launcher {

// One copy of a subcircuit and the calls that use it.
struct InstanceRecord {
    std::string copyName;             // SUB__n
    std::vector<std::string> callers; // instance names, in order of use
    std::string parent;               // "mainckt" or the copy the (first) call lies in; a name
                                      // the copy does not define is that caller's, as in ngspice
    ArgumentList passed;              // the passed parameters, defaults added
    std::size_t written = 0;          // how many parameters the call wrote
};

// The copies of one definition, in order of creation. Each copy lies beside
// its definition, in the same subcircuit, where the calls find it.
struct InstanceGroup {
    std::string subckt;     // the definition's name
    std::string definition; // which definition: the names from the top level down ("OUTER__0/SUB")
    std::string context;    // the definition's parameter context (NestedContextName)
    std::vector<InstanceRecord> records;
};

// Runs the pass from `inputPath` to `outputPath` (stored names in the project
// folder) with what the parameter reader found. Returns 0, or 1 after an
// error (the pass error code is then 1). The input file is never rewritten.
int RunParamPass(PrepRun& run, const std::string& inputPath, const std::string& outputPath, ParamReadResult& params);

} // namespace launcher
