// The BSIM binning pass: gives every MOSFET whose model is a binned model
// (".model NAME NMOS|PMOS LEVEL=8B key=binfile key=paramfile key=library") the
// bin that covers its length and width. The bins are evaluated by the binning
// library's InitBinning into an ".evl" file.
#pragma once

#include <string>

namespace launcher {

struct PrepRun;

// Runs the pass on `netlistPath` (a stored name in the project folder).
// Returns 0 when the run may go on, non-zero when it must stop. The netlist is
// rewritten in place, except the user's own ".cir", whose binned form goes to
// the ".tmp" of the same name; `preparedPath` receives the netlist the next
// pass must read.
int RunBinningPass(PrepRun& run, const std::string& netlistPath, std::string* preparedPath = nullptr);

// The native path of the binning library a netlist names, or empty when the
// name is not one of the suite's binning libraries. Only bare names are
// accepted, and they resolve to the install tree's library folder.
std::string BinningLibraryPath(const PrepRun& run, const std::string& name);

} // namespace launcher
