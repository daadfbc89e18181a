// Running netlists in ngspice for the tests: ngspice in batch mode for its
// "name = value" results, the control block of a netlist, and the results of
// the sample circuits that the browser's and the drawing's netlist tests
// both build.
#pragma once

#include <map>
#include <string>

namespace partstest {

inline const char* const kNgspice = "/usr/bin/ngspice";

// Runs ngspice in batch mode on the netlist (written as <name>.cir in the
// test's temporary folder) and returns the "name = value" results; a run
// without results fails the test. The listing ngspice wrote goes to
// `listing` when given.
std::map<std::string, double> RunNgspice(const std::string& name, const std::string& netlist,
                                         std::string* listing = nullptr);

// Inserts a control block in front of the netlist's ".END": the commands,
// then "quit". A netlist without ".END" fails the test.
void InsertControl(std::string& netlist, const std::string& commands);

// What the sample circuits give in ngspice: the RC step and the test point
// reach 1 - 1/e after one time constant, the hierarchy's divider gives 1 V,
// the mixed-signal bridge drives its load high, and the transistor stages
// sit between the rails.
void ExpectSampleCircuitResults(const std::string& circuit, const std::map<std::string, double>& results);

} // namespace partstest
