// Bench circuits for the models of the bundled libraries: for each model a
// small circuit around it, chosen by its part's type and sub-type, and the
// values of that circuit that a working part of its kind gives (forward
// drops, current gains, drain currents, an op-amp that follows its input, a
// comparator that switches, a reference or regulator at the voltage its
// description names). The benches' own parts are SPICE lines; the model's
// devices are left to the caller, who writes them as lines or places them
// in a drawing.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace partstest {

// An entry of a bundled library with a part line.
struct BundledModel {
    std::string library;
    std::string partNumber;
    std::string simulatorName;
    std::string type;
    std::string subType;
    std::string description;
    std::string modelType; // of the .MODEL line, upper case; "X" for a subcircuit
    int pins = 0;          // of a subcircuit
};

// The entries of every "*.lib" of the folder, in file name order.
std::vector<BundledModel> ReadBundledModels(const std::string& folder);

// The element letter of a model's devices.
char DeviceLetter(const BundledModel& model);

struct BenchCheck {
    std::string label;
    std::string expression;
    double low;
    double high;
};

// One device of the model: its nodes in pin order, and the value of a
// passive part.
struct BenchDevice {
    std::vector<std::string> nodes;
    std::string value;
};

struct ModelBench {
    std::vector<BenchDevice> devices;
    std::string circuit; // the bench's own lines, each ending with "\n"
    std::vector<BenchCheck> checks;
};

// The bench of a model, its element and node names made unique by `key`;
// false when the model's kind has none.
bool MakeModelBench(const BundledModel& model, const std::string& key, ModelBench& bench);

// The supplies every bench draws on.
std::string BenchSupplies();

// A device of a model as an element line.
std::string DeviceLine(const BundledModel& model, const std::string& elementName, const BenchDevice& device);

// The control block that solves the operating point and prints each
// check's value as "ck<index>", then quits.
std::string BenchControl(const std::vector<BenchCheck>& checks);

// Every check's value among ngspice's results within its bounds.
void ExpectBenchResults(const std::vector<BenchCheck>& checks, const std::map<std::string, double>& results);

} // namespace partstest
