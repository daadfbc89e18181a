// libFuzzer target for the two readers of the measurement results: arbitrary
// bytes are evaluated as a run's listing against a test configuration of
// every test kind, and read as a limits file into one of its tests. Any text
// must be read; a crash, a sanitizer report, a measurement left in a status
// that no reading gives, or a restore that lists more names than the text
// has lines is a finding.
#include "browser/netlist/measure_report.h"
#include "browser/netlist/output_evaluation.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class FuzzOutputNames : public browser::OutputNames {
public:
    bool AnalysisInSetup(const std::string& keyword) const override { return keyword != "DC"; }
    std::optional<std::string> VectorName(int index) const override
    {
        if (index < 0 || index > 2)
            return std::nullopt;
        return index == 2 ? std::string() : "v(" + std::to_string(index) + ")";
    }
    std::string MeasureCall(const std::string& function, const std::string& vector) const override
    {
        return function + "(" + vector + ")";
    }
};

void AddFuzzTest(browser::Simulation& simulation, int analysis, const char* name, int kind)
{
    auto test = std::make_unique<browser::CTest>();
    test->name = name;
    test->userName = name;
    test->kind = kind;
    for (int index : {0, 1, 2, 3, -1}) {
        auto measure = std::make_unique<browser::CMeasure>();
        measure->vectorIndex = index;
        measure->test = test.get();
        test->measurements.push_back(std::move(measure));
    }
    simulation.GetRun(analysis)->tests.push_back(std::move(test));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    browser::Simulation simulation;
    AddFuzzTest(simulation, 0, "Max", 6);
    AddFuzzTest(simulation, 1, "Min", 7);
    AddFuzzTest(simulation, 3, "OperatingPoint", 1);
    AddFuzzTest(simulation, 3, "Script", 2);
    AddFuzzTest(simulation, 4, "Mean", 3);
    browser::OutputRunState state;
    state.monteCarlo = size % 2 == 1;
    browser::EvaluateOutput(text, simulation, FuzzOutputNames(), state);
    for (const auto& run : simulation.runs)
        for (const auto& test : run->tests)
            for (const auto& measure : test->measurements)
                if (static_cast<int>(measure->status) < 0 || static_cast<int>(measure->status) > 2)
                    std::abort();

    const browser::ReportVectorNames names{"v(0)", "v(1)", ""};
    browser::CTest& test = *simulation.runs.front()->tests.front();
    const browser::RestoreLimitsResult restored = browser::RestoreLimitsText(
        text, "amp.dv5 : Main + Standard : Max : 1", test, names, [](const std::string&) { return true; });
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    if (restored.notFound.size() > lines)
        std::abort();
    std::string report;
    browser::AppendReport(report, {&test, simulation.runs.front().get(), "Main", "Standard", {}, &names}, 6);
    (void)browser::RestoreLimitsMessage(restored);
    return 0;
}
