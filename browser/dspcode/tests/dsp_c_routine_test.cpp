// The generated C routine compiled with the machine's C compiler and stepped
// over an input sequence: every state after every sample must equal an
// integer back-substitution of the same quantised matrix bit for bit, and
// the output must stay within a stated tolerance of the double-precision
// solution, which itself must be the network's exact discrete-time answer.
#include "browser/dspcode/dsp_generator.h"
#include "browser/dspcode/dsp_network.h"
#include "browser/dspcode/dsp_plan.h"
#include "browser/dspcode/dsp_sources.h"
#include "dsp_network_fixtures.h"
#include "platform/process.h"
#include "testsupport/event_wait.h"
#include "testsupport/ngspice_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace browser::dspcode;
using dspfixtures::Network;

namespace {

namespace fs = std::filesystem;

const char* const kHardwareStub = "#ifndef HARDWARE_H\n#define HARDWARE_H\n"
                                  "typedef short intd;\n"
                                  "#define SET_TP3 ((void)0)\n#define CLR_TP3 ((void)0)\n"
                                  "extern int ADCBUF0, ADCBUF1, ADCBUF2, ADCBUF3, ADCBUF4, ADCBUF5, ADCBUF6, ADCBUF7, "
                                  "ADCBUF8;\n"
                                  "extern int pwm_out[9];\n#define PWM(v, ch) (pwm_out[ch] = (v))\n"
                                  "#define DRMAX 0.95\n#define DRMIN 0.05\n#define CMPREG(x) (x)\nextern int PDC1;\n"
                                  "#endif\n";

std::string RunCompiled(const fs::path& folder, const std::string& command)
{
    std::FILE* pipe = ::popen(("cd '" + folder.string() + "' && " + command + " 2>&1").c_str(), "r");
    std::string output;
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    if (status != 0)
        output = "FAILED(" + std::to_string(status) + "): " + output;
    return output;
}

// Writes the hardware stub and a driver that feeds `inputs` and prints
// every state (and PWM channel 1) after each sample, and compiles it with
// the generated "<block>.c" of the folder.
std::string StepGeneratedCode(const Network& network, const std::string& block, const std::vector<int>& inputs,
                              const fs::path& folder)
{
    const std::string stateVariable = block + "_Statei";
    std::ofstream(folder / "hardware.h", std::ios::binary) << kHardwareStub;
    std::ostringstream driver;
    driver << "#include <stdio.h>\n#include \"" << block << ".h\"\n"
           << "int ADCBUF0, ADCBUF1, ADCBUF2, ADCBUF3, ADCBUF4, ADCBUF5, ADCBUF6, ADCBUF7, ADCBUF8;\n"
           << "int pwm_out[9];\nint PDC1;\nstatic const int inputs[] = {";
    for (int v : inputs)
        driver << v << ",";
    driver << "};\nint main(void) {\n  int k;\n  init_" << block << "();\n"
           << "  for (k = 0; k < (int)(sizeof inputs / sizeof inputs[0]); ++k) {\n";
    if (!network.userInput.empty())
        driver << "    " << stateVariable << "." << network.userInput << " = (intd)inputs[k];\n";
    if (network.adcChannel >= 0)
        driver << "    ADCBUF" << network.adcChannel << " = inputs[k];\n";
    driver << "    " << block << "();\n    printf(\"%d\", pwm_out[1]);\n";
    for (const std::string& state : network.states)
        driver << "    printf(\" %d\", " << stateVariable << "." << state << ");\n";
    driver << "    printf(\"\\n\");\n  }\n  return 0;\n}\n";
    std::ofstream(folder / "driver.c", std::ios::binary) << driver.str();
    return RunCompiled(folder, "cc -std=c99 -O1 -o step driver.c " + block + ".c && ./step");
}

// Writes the header and the C file of the plan, then steps them.
std::string CompileAndStep(const Network& network, const DspPlan& plan, const ParameterFile& parameters,
                           const std::vector<int>& inputs, const fs::path& folder)
{
    fs::create_directories(folder);
    const ReinitResult reinit = MakeReinit(plan, parameters);
    EXPECT_TRUE(reinit.ok) << reinit.message;
    std::ofstream(folder / (plan.block + ".h"), std::ios::binary)
        << HeaderText(plan, (folder / (plan.block + ".h")).string());
    std::ofstream(folder / (plan.block + ".c"), std::ios::binary)
        << CFileText(plan, parameters, DspTarget::GenericC, (folder / (plan.block + ".c")).string(), reinit.reinit);
    return StepGeneratedCode(network, plan.block, inputs, folder);
}

std::vector<int> InputSequence(int count, int amplitude)
{
    std::vector<int> inputs;
    for (int k = 0; k < count; ++k) {
        // a step, then a slow sine, then a negative step
        const double v = k < count / 3       ? amplitude
                         : k < 2 * count / 3 ? amplitude * std::sin(k * 0.2)
                                             : -amplitude / 2.0;
        inputs.push_back(static_cast<int>(std::lround(v)));
    }
    return inputs;
}

struct CompiledCase {
    Network network;
    int amplitude;
    double tolerance; // counts between the fixed-point output and the double solution
    const char* why;  // where the tolerance comes from
};

class CompiledRoutine : public ::testing::Test {
protected:
    fs::path folder_ = fs::temp_directory_path() / ("korvalen_dsp_c_" + std::to_string(::getpid()));
    void TearDown() override
    {
        std::error_code ignored;
        if (!std::getenv("KEEP"))
            fs::remove_all(folder_, ignored);
    }
};

TEST_F(CompiledRoutine, StepsLikeTheQuantisedAndTheExactSolution)
{
    const CompiledCase cases[] = {
        {dspfixtures::RcLowPass(), 8000, 16,
         "1 count of truncation per sample over a pole at 0.905 (x10) plus the coefficient rounding"},
        {dspfixtures::SecondOrderLowPass(), 8000, 24,
         "1 count of truncation per sample times the error gain 1/(1+a1+a2) = 12.6 plus coefficient rounding"},
        {dspfixtures::PiControlLoop(), 3000, 60,
         "the integrator keeps up to 1 count of truncation per sample over 60 samples"},
    };
    for (const CompiledCase& testCase : cases) {
        const Network& network = testCase.network;
        SCOPED_TRACE(network.label);
        const ParameterFile parameters = ParameterFile::FromText(network.parText);
        const PlanResult planned = MakeDspPlan(network.block, dspfixtures::MatrixOf(network), parameters);
        ASSERT_TRUE(planned.ok) << planned.message;
        ASSERT_EQ(planned.plan.firstSolvedRow, network.solvedRows);
        const std::vector<int> inputs = InputSequence(60, testCase.amplitude);
        const std::string output = CompileAndStep(network, planned.plan, parameters, inputs, folder_ / network.block);
        ASSERT_EQ(output.rfind("FAILED", 0), std::string::npos) << output;

        const std::vector<dspfixtures::Clamp> clamps = dspfixtures::ClampsOf(network, parameters);
        const double reference = static_cast<double>(parameters.rounded("ref0").value_or(0));
        std::vector<double> inputValues(inputs.begin(), inputs.end());
        const std::vector<double> exact = network.exact(inputValues);
        const std::size_t n = network.states.size();
        std::vector<double> fixedStates(n, 0.0), doubleStates(n, 0.0);
        std::istringstream lines(output);
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            SCOPED_TRACE("sample " + std::to_string(k));
            std::string line;
            ASSERT_TRUE(std::getline(lines, line)) << output;
            std::istringstream fields(line);
            int pwm = 0;
            fields >> pwm;
            std::vector<int> compiled(n);
            for (int& v : compiled)
                fields >> v;
            ASSERT_FALSE(fields.fail()) << line;
            dspfixtures::SolveSample(network, clamps, planned.plan.radix, true, inputValues[k], reference, fixedStates);
            dspfixtures::SolveSample(network, clamps, planned.plan.radix, false, inputValues[k], reference,
                                     doubleStates);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(compiled[i], static_cast<int>(fixedStates[i])) << "state " << network.states[i];
            }
            const int out = network.outputState;
            EXPECT_NEAR(doubleStates[out], exact[k], 1e-6 * testCase.amplitude) << "the fixture's matrix";
            EXPECT_NEAR(compiled[out], exact[k], testCase.tolerance) << testCase.why;
            if (network.states[out].find("pwm") != std::string::npos) {
                EXPECT_EQ(pwm, compiled[out]) << "PWM output";
            }
        }
    }
}

// The RC low-pass as the analog circuit in ngspice: a step into 1k and 1u
// (RC = 1 ms). The routine samples every T = RC / 10, and its output after
// sample k is the capacitor voltage at t = (k + 1) T.
TEST_F(CompiledRoutine, RcLowPassFollowsTheAnalogCircuitAtTheSampleInstants)
{
    const Network network = dspfixtures::RcLowPass();
    const ParameterFile parameters = ParameterFile::FromText(network.parText);
    const PlanResult planned = MakeDspPlan(network.block, dspfixtures::MatrixOf(network), parameters);
    ASSERT_TRUE(planned.ok) << planned.message;
    constexpr int kSamples = 20;
    constexpr int kFullScale = 8000;
    const std::string output = CompileAndStep(network, planned.plan, parameters, std::vector<int>(kSamples, kFullScale),
                                              folder_ / "rc_analog");
    ASSERT_EQ(output.rfind("FAILED", 0), std::string::npos) << output;
    std::string deck = "rc step\nV1 in 0 PWL(0 0 1n 1)\nR1 in out 1k\nC1 out 0 1u\n"
                       ".options reltol=1e-6 abstol=1e-12 vntol=1e-9\n.tran 1u 2.1m 0 1u\n";
    for (int k = 0; k < kSamples; ++k)
        deck += ".meas tran y" + std::to_string(k) + " find v(out) at=" + std::to_string((k + 1) * 0.1) + "m\n";
    deck += ".end\n";
    const std::map<std::string, double> analog = partstest::RunNgspice("dsp_rc_step", deck);
    std::istringstream lines(output);
    for (int k = 0; k < kSamples; ++k) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        int pwm = 0, zi1 = 0, out = 0;
        fields >> pwm >> zi1 >> out;
        const auto found = analog.find("y" + std::to_string(k));
        ASSERT_NE(found, analog.end()) << "sample " << k;
        // 16 counts: the fixed-point tolerance of the RC case above.
        EXPECT_NEAR(out, found->second * kFullScale, 16) << "sample " << k;
    }
}

// The RC project's generated files compiled and stepped over 40 samples:
// the output within the RC tolerance of the exact answer, the delay's input
// holding the output.
void StepRcProject(const Network& network, const fs::path& project)
{
    const std::vector<int> inputs = InputSequence(40, 8000);
    const std::string output = StepGeneratedCode(network, network.block, inputs, project);
    ASSERT_EQ(output.rfind("FAILED", 0), std::string::npos) << output;
    const std::vector<double> exact = network.exact(std::vector<double>(inputs.begin(), inputs.end()));
    std::istringstream lines(output);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        int pwm = 0, zi1 = 0, out = 0;
        fields >> pwm >> zi1 >> out;
        EXPECT_NEAR(out, exact[k], 16) << "sample " << k; // the RC tolerance above
        EXPECT_EQ(zi1, out) << "sample " << k;
    }
}

// The whole road from a netlist: the RC low-pass as B sources and a ZDELAY
// part, its matrix written as the listing's section, GenerateDspCode on the
// project, the written files compiled and stepped.
TEST_F(CompiledRoutine, RcNetlistGoesToCompiledCode)
{
    const Network network = dspfixtures::RcLowPass();
    const NetworkMatrix built = BuildReducedMatrix("rc low-pass\nV1 vin 0 0\nB1 out 0 V=0.0951625819640404*v(vin)+"
                                                   "0.90483741803596*v(zo1)\nB2 zi1 0 V=v(out)\n"
                                                   "A1 zi1 zo1 delay\n.model delay zdelay\n.DSP out\n.end\n");
    ASSERT_TRUE(built.ok) << built.message;
    const fs::path project = folder_ / "rc_project";
    fs::create_directories(project);
    std::ofstream(project / "rc.out", std::ios::binary) << "rc low-pass\n\n" << FormatReducedMatrix(built.matrix);
    std::ofstream(project / "rc.par", std::ios::binary) << network.parText;
    ASSERT_EQ(GenerateDspCode(DspTarget::GenericC, project / "rc.dwg", network.block), "");
    StepRcProject(network, project);
}

// The road the Export takes, with the engine's own matrix: the RC network
// as a netlist with a ".DSP" statement, prepared by the launcher (whose
// parameter pass lists RADIX in the ".par" file) and reduced by the engine
// into its listing, then GenerateDspCode on the listing, the written files
// compiled and stepped.
TEST_F(CompiledRoutine, RcNetlistRunByTheLauncherAndEngineGoesToCompiledCode)
{
    const Network network = dspfixtures::RcLowPass();
    const fs::path project = folder_ / "rc_road";
    fs::create_directories(project);
    std::ofstream(project / "rc.cir", std::ios::binary)
        << "rc low-pass\n"
           "V1 vin 0 0\n"
           "B1 out 0 V=0.0951625819640404*v(vin)+0.90483741803596*v(zo1)\n"
           "B2 zi1 0 V=v(out)\n"
           "A1 zi1 zo1 delay\n"
           ".model delay zdelay\n"
           ".param RADIX=14\n"
           ".DSP out\n"
           ".end\n";
    platform::StartOptions options;
    options.workingFolder = project.string();
    options.nullInput = true;
    std::string error;
    platform::Process launcher =
        platform::Process::start(std::string(KORVALEN_ROOT_DIR) + "/Marriks",
                                 {"-automode", "-nographics", "-runspice", "rc.cir"}, options, &error);
    ASSERT_TRUE(launcher.started()) << error;
    ASSERT_TRUE(launcher.waitForExit(korvalen::test::kEventCeilingMs));
    ASSERT_EQ(launcher.exitCode(), 0);
    // The launcher's preparation writes the netlist in capitals, so the
    // engine's section, and the generated record, name the nodes so.
    std::ifstream listing(project / "rc.out", std::ios::binary);
    const std::string listingText((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
    const MatrixReading read = ReadReducedMatrix(listingText);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_EQ(read.matrix.states, (std::vector<std::string>{"ZI1", "OUT", "VIN", "ZO1"}));
    Network named = network;
    named.states = read.matrix.states;
    named.userInput = "VIN";
    ASSERT_EQ(GenerateDspCode(DspTarget::GenericC, project / "rc.dwg", named.block), "");
    StepRcProject(named, project);
}

} // namespace
