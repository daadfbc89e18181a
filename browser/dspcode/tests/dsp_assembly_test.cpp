// The dsPIC and C28x routines. No DSP runs here, so each routine is run by a
// small interpreter of the instructions the writers use (their documented
// semantics: prefetching MAC with post-increment on dsPIC, MAC through the
// product register and indexed XAR4 on C28x) and must step the networks
// exactly as the integer back-substitution does; the text itself is
// compared with golden files, and the C28x addressing with its table.
#include "browser/dspcode/dsp_assembly.h"
#include "browser/dspcode/dsp_generator.h"
#include "browser/dspcode/dsp_sources.h"
#include "dsp_network_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace browser::dspcode;
using dspfixtures::Network;

namespace {

std::string TrimAsm(std::string text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The lines of a routine without comments and without the TFA block.
std::vector<std::string> AsmInstructions(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    bool skipping = false;
    while (std::getline(stream, line)) {
        // Cuts each block comment that closes on its line; one left open is cut to the end of that
        // line only.
        for (std::size_t open = line.find("/*"); open != std::string::npos; open = line.find("/*")) {
            const std::size_t close = line.find("*/", open);
            line.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
        }
        if (const std::size_t comment = line.find(';'); comment != std::string::npos)
            line.erase(comment);
        line = TrimAsm(line);
        // One flag, not a depth count: the first .endif ends the skipping.
        if (line.rfind(".if", 0) == 0) {
            skipping = true;
            continue;
        }
        if (line.rfind(".endif", 0) == 0) {
            skipping = false;
            continue;
        }
        // Directives begin with a dot and labels end with a colon; what remains is one instruction
        // or macro call per entry.
        if (!skipping && !line.empty() && line[0] != '.' && line.back() != ':')
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> AsmOperands(const std::string& rest)
{
    std::vector<std::string> operands;
    std::stringstream stream(rest);
    std::string operand;
    while (std::getline(stream, operand, ','))
        operands.push_back(TrimAsm(operand));
    return operands;
}

// The search for the minus starts at index 2, so a sign right after the parenthesis belongs to the
// first number: "#(-3)" gives -3, while "#(9-7)" gives 9 - 7 = 2.
long AsmImmediate(std::string text)
{
    // "#12", "#-4", "#(9-7)", "#(3)"
    text = TrimAsm(text.substr(1));
    if (text.front() == '(') {
        const std::size_t minus = text.find('-', 2);
        const long left = std::strtol(text.c_str() + 1, nullptr, 10);
        return minus == std::string::npos ? left : left - std::strtol(text.c_str() + minus + 1, nullptr, 10);
    }
    return std::strtol(text.c_str(), nullptr, 10);
}

// What a routine reads and writes besides its states.
struct AsmWorld {
    // Kept from one run to the next, as the routine's delayed states must carry over between
    // samples.
    std::vector<std::int16_t> states;
    std::vector<std::int16_t> coefficients;
    std::string block;
    int userInput = 0;              // the value the user's macro supplies
    int adc = 0;                    // the A/D reading
    int reference = 0;              // the relative input's reference, in w1 / AL
    std::map<std::string, int> pwm; // channel -> value written
    // Empty while all is well. The interpreters stop after the instruction that sets it, and the
    // test checks it before comparing states.
    std::string fault;

    // Returns a reference because instructions both read and write through it. An index outside
    // the record yields a dummy cell, so the access itself stays valid and the fault ends the run.
    std::int16_t& state(long index)
    {
        static std::int16_t nowhere = 0;
        if (index < 0 || index >= static_cast<long>(states.size())) {
            fault = "state access out of the record: " + std::to_string(index);
            return nowhere;
        }
        return states[static_cast<std::size_t>(index)];
    }
    std::int16_t coefficient(long index)
    {
        if (index < 0 || index >= static_cast<long>(coefficients.size())) {
            fault = "coefficient access out of the record: " + std::to_string(index);
            return 0;
        }
        return coefficients[static_cast<std::size_t>(index)];
    }
    // The user's macro "<block>_<state> _<record>,<offset>" puts the input there.
    bool userMacro(const std::string& opcode, const std::vector<std::string>& operands)
    {
        // Only the prefix and the operand count are matched; the state comes from the offset, not
        // from the name. False lets the interpreter report an unknown instruction.
        if (opcode.rfind(block + "_", 0) != 0 || operands.size() != 2)
            return false;
        // The offset is halved into an index: offset 4 puts the input into state 2, which is vin
        // in the rc record.
        state(std::strtol(operands[1].c_str(), nullptr, 10) / 2) = static_cast<std::int16_t>(userInput);
        return true;
    }
};

// dsPIC: w8 and w10 hold byte offsets into the state and coefficient records.
void RunDsPic(const std::string& text, AsmWorld& world)
{
    // Registers start afresh on each run, so pointers and accumulators carry nothing from one
    // sample to the next; only the world does.
    long w[16] = {};
    w[1] = world.reference;
    std::int64_t accA = 0, accB = 0;
    bool skipNext = false;
    auto accumulator = [&](const std::string& name) -> std::int64_t& {
        return (name == "A" || name == "a") ? accA : accB;
    };
    auto reg = [&](const std::string& name) -> long& { return w[std::strtol(name.c_str() + 1, nullptr, 10)]; };
    // "[w8]+=2", "[w8]-=2", "[w8]", "[w8+4]" as a state index, stepping w8.
    auto stateAt = [&](const std::string& operand) -> std::int16_t& {
        // A plus followed by a number is an offset, a plus followed by "=" is a step: with w8 at
        // 4, "[w8+4]" is state 4 and "[w8]+=2" is state 2. The step itself is left to the caller.
        const std::size_t plus = operand.find('+');
        const long offset = plus != std::string::npos && operand[plus + 1] != '='
                                ? std::strtol(operand.c_str() + plus + 1, nullptr, 10)
                                : 0;
        return world.state((w[8] + offset) / 2);
    };
    auto step = [&](const std::string& operand, long& pointer) {
        if (operand.find("+=2") != std::string::npos)
            pointer += 2;
        else if (operand.find("-=2") != std::string::npos)
            pointer -= 2;
    };
    // The prefetches "[w8]±=2, w5" and "[w10]+=2, w6" from operand `first` on.
    auto prefetch = [&](const std::vector<std::string>& ops, std::size_t first) {
        // Operands come in pairs of pointer and destination. The destination is not read: a w10
        // fetch goes to w6, anything else to w5. The value is fetched before the pointer steps,
        // which gives the post-modification.
        for (std::size_t i = first; i + 1 < ops.size(); i += 2) {
            if (ops[i].find("[w10]") == 0) {
                w[6] = world.coefficient(w[10] / 2);
                step(ops[i], w[10]);
            } else {
                w[5] = stateAt(ops[i]);
                step(ops[i], w[8]);
            }
        }
    };
    for (const std::string& line : AsmInstructions(text)) {
        // Set by a compare-and-skip; it drops exactly one instruction, whatever that is.
        if (skipNext) {
            skipNext = false;
            continue;
        }
        const std::size_t blank = line.find_first_of(" \t");
        const std::string opcode = line.substr(0, blank);
        const std::vector<std::string> ops =
            blank == std::string::npos ? std::vector<std::string>{} : AsmOperands(line.substr(blank));
        if (opcode == "push" || opcode == "pop" || opcode == "bset" || opcode == "return") {
            continue;
        } else if (opcode == "mov" && ops.size() == 2) {
            const std::string& from = ops[0];
            const std::string& to = ops[1];
            long value = 0;
            // The source is the first operand and the destination the second, the reverse of MOV
            // in RunC28x.
            if (from.rfind("#_", 0) == 0)
                value = 0; // the address of a record: offset 0
            else if (from[0] == '#')
                value = AsmImmediate(from);
            else if (from.rfind("_vout", 0) == 0)
                value = world.adc;
            else if (from[0] == '[')
                value = stateAt(from);
            else
                value = reg(from);
            if (to[0] == '[')
                stateAt(to) = static_cast<std::int16_t>(value);
            else if (to.rfind("PDC", 0) == 0)
                world.pwm[to.substr(3)] = static_cast<int>(value);
            else
                reg(to) = value;
        } else if ((opcode == "add" || opcode == "sub") && ops.size() == 2 && ops[0][0] == '#') {
            reg(ops[1]) += (opcode == "add" ? 1 : -1) * AsmImmediate(ops[0]);
        } else if (opcode == "sub" && ops.size() == 3) {
            // The cast wraps the difference to 16 bits, as the register would.
            reg(ops[2]) = static_cast<std::int16_t>(reg(ops[0]) - reg(ops[1]));
        } else if (opcode == "clr") {
            // Besides clearing, this loads the first state and coefficient, so the first mac
            // already has its two factors.
            accumulator(ops[0]) = 0;
            prefetch(ops, 1);
        } else if (opcode == "movsac") {
            prefetch(ops, 1);
        } else if (opcode == "mac") {
            // Multiplies the pair fetched by the instruction before it and only then fetches the
            // next pair. Fetching first would lose the first term and shift the others by one.
            accumulator(ops[1]) +=
                static_cast<std::int64_t>(static_cast<std::int16_t>(w[5])) * static_cast<std::int16_t>(w[6]);
            prefetch(ops, 2);
        } else if (opcode == "sac") {
            const long shift = AsmImmediate(ops[1]);
            // The upper word is stored, so a negative shift makes up for a radix below 16: with
            // shift -2, 16384 * 100 = 1638400 becomes 6553600, whose upper word is 100, the same
            // as shifting right by 14. Multiplying avoids a left shift of a negative number.
            const std::int64_t shifted =
                shift >= 0 ? accumulator(ops[0]) >> shift : accumulator(ops[0]) * (std::int64_t{1} << -shift);
            reg(ops[2]) = static_cast<std::int16_t>(shifted >> 16);
        } else if (opcode == "cpsgt" || opcode == "cpslt") {
            const long b = reg(ops[0]), n = reg(ops[1]);
            skipNext = opcode == "cpsgt" ? b > n : b < n;
        } else if (!world.userMacro(opcode, ops)) {
            world.fault = "unknown instruction: " + line;
        }
        if (!world.fault.empty())
            return;
    }
}

// C28x: XAR4 and XAR7 hold word indexes into the state and coefficient records.
void RunC28x(const std::string& text, AsmWorld& world)
{
    // These too are reset on each run; t is the shift count that ASRL uses and stays 0 until a MOV
    // loads it.
    long xar4 = 0, xar7 = 0, t = 0;
    std::int32_t acc = 0, p = 0;
    std::int16_t ar3 = 0;
    std::string page;
    auto low = [&]() { return static_cast<std::int16_t>(acc & 0xFFFF); };
    auto high = [&]() { return static_cast<std::int16_t>((acc >> 16) & 0xFFFF); };
    // AL and AH are the two halves of acc, so writing one must keep the other. The work is done
    // unsigned so that negative values are masked and shifted by their bit pattern: with AL at 5,
    // setHigh(-1) gives 0xFFFF0005.
    auto setLow = [&](long v) {
        acc = static_cast<std::int32_t>((static_cast<std::uint32_t>(acc) & 0xFFFF0000u) |
                                        (static_cast<std::uint32_t>(v) & 0xFFFFu));
    };
    auto setHigh = [&](long v) {
        acc = static_cast<std::int32_t>((static_cast<std::uint32_t>(acc) & 0xFFFFu) |
                                        (static_cast<std::uint32_t>(v) << 16));
    };
    auto indexed = [&](const std::string& operand) -> std::int16_t& {
        // The number in brackets is added to XAR4 without moving it; the pointer changes only
        // through MOVL, ADDB and SUBB. An offset outside 0 to 7 is a fault even when the state it
        // reaches exists.
        const long k = std::strtol(operand.c_str() + operand.find('[') + 1, nullptr, 10);
        if (k < 0 || k > 7)
            world.fault = "XAR4 offset outside 0..7: " + operand;
        return world.state(xar4 + k);
    };
    // The reference is in AL and the A/D reading in AH when the routine starts, so a relative
    // input can subtract them at once.
    setLow(world.reference);
    setHigh(world.adc);
    for (const std::string& line : AsmInstructions(text)) {
        const std::size_t blank = line.find_first_of(" \t");
        const std::string opcode = line.substr(0, blank);
        const std::vector<std::string> ops =
            blank == std::string::npos ? std::vector<std::string>{} : AsmOperands(line.substr(blank));
        if (opcode == "LRETR") {
            break;
        } else if (opcode == "MOVL") {
            (ops[0] == "XAR4" ? xar4 : xar7) = 0;
        } else if (opcode == "ADDB" || opcode == "SUBB") {
            // The register operand is not looked at: the step applies to XAR4.
            xar4 += (opcode == "ADDB" ? 1 : -1) * AsmImmediate(ops[1]);
        } else if (opcode == "ZAPA") {
            // P has to be cleared along with ACC, because the first MAC adds whatever P holds.
            acc = 0;
            p = 0;
        } else if (opcode == "MAC") {
            // Adds the previous product before forming the new one, so the sum runs one term
            // behind. After two MACs the accumulator holds the first product and P the second; the
            // ADDL that follows brings in the last.
            acc += p;
            p = static_cast<std::int32_t>(indexed(ops[1])) * world.coefficient(xar7++);
        } else if (opcode == "ADDL") {
            acc += p;
        } else if (opcode == "ASRL") {
            acc >>= t;
        } else if (opcode == "MOVW") {
            // The page operand names the PWM unit, and the later move to @PWM takes its channel
            // from here, so this instruction must come first.
            page = ops[1];
        } else if (opcode == "MIN" || opcode == "MAX") {
            // Clamps AL against a limit held in AH: MIN with 5200 in AL and 5000 in AH leaves
            // 5000, and MAX does the same for a lower limit.
            const std::int16_t al = low(), ah = high();
            if (opcode == "MIN" ? al > ah : al < ah)
                setLow(ah);
        } else if (opcode == "SUB") {
            // The other operand is taken to be the other half of the accumulator: with 2000 in AL
            // and 7000 in AH, a SUB into AL leaves -5000.
            if (ops[0] == "AL")
                setLow(low() - high());
            else
                setHigh(high() - low());
        } else if (opcode == "MOV" && ops.size() == 2) {
            const std::string& to = ops[0];
            const std::string& from = ops[1];
            long value = 0;
            if (from[0] == '#')
                value = AsmImmediate(from);
            else if (from == "AL")
                value = low();
            else if (from == "AH")
                value = high();
            else if (from == "AR3")
                value = ar3;
            else if (from.rfind("@_vout", 0) == 0)
                value = world.adc;
            else if (from[0] == '*')
                value = indexed(from);
            // Writes to AL or AH change the accumulator, so a routine that loads a limit there
            // overwrites half of any sum still held.
            if (to == "T")
                t = value;
            else if (to == "AL")
                setLow(value);
            else if (to == "AH")
                setHigh(value);
            else if (to == "AR3")
                ar3 = static_cast<std::int16_t>(value);
            else if (to[0] == '*')
                indexed(to) = static_cast<std::int16_t>(value);
            else if (to == "@PWM")
                world.pwm[page.substr(page.find("PWM") + 3)] = static_cast<int>(value);
            else
                world.fault = "unknown destination: " + line;
        } else if (!world.userMacro(opcode, ops)) {
            world.fault = "unknown instruction: " + line;
        }
        if (!world.fault.empty())
            return;
    }
}

// Collects the numbers assigned in the generated init function, in text order; the index in the
// brackets is not read, so the lines must be in ascending order. For rc this gives 1559, 14825 and
// 16384, the order in which the routine's coefficient pointer passes them.
std::vector<std::int16_t> InitCoefficients(const std::string& cFile)
{
    std::vector<std::int16_t> values;
    for (std::size_t at = cFile.find("    p["); at != std::string::npos; at = cFile.find("    p[", at + 1)) {
        const std::size_t equals = cFile.find("]=", at);
        values.push_back(static_cast<std::int16_t>(std::strtol(cFile.c_str() + equals + 2, nullptr, 10)));
    }
    return values;
}

struct InterpretedCase {
    Network network;
    DspTarget target;
    const char* parExtra; // parameters only this target needs
};

// Generates the sources for each network and target, runs the assembly text for 40 samples and
// compares every state after each sample with SolveSample. The coefficients are taken from the C
// file of the same generation, so the test also covers that the two files agree on their order.
TEST(AssemblyRoutines, InterpretedStepsMatchTheIntegerSolution)
{
    const InterpretedCase cases[] = {
        {dspfixtures::RcLowPass(), DspTarget::DsPic30, ""},
        {dspfixtures::SecondOrderLowPass(), DspTarget::DsPic33, ""},
        {dspfixtures::PiControlLoop(), DspTarget::DsPic30, ""},
        {dspfixtures::RcLowPass(), DspTarget::TiC2812, ""},
        {dspfixtures::SecondOrderLowPass(), DspTarget::TiC28027, ""},
        {dspfixtures::PiControlLoop(), DspTarget::TiC2812, ""},
    };
    for (const InterpretedCase& testCase : cases) {
        const Network& network = testCase.network;
        SCOPED_TRACE(network.label + " for target " + std::to_string(static_cast<int>(testCase.target)));
        const ParameterFile parameters = ParameterFile::FromText(network.parText + testCase.parExtra);
        // The matrix is passed as listing text, so the reading of the section is exercised as
        // well.
        const Generation generation =
            GenerateDspSources(testCase.target, "/project", network.block,
                               FormatReducedMatrix(dspfixtures::MatrixOf(network)), parameters);
        ASSERT_TRUE(generation.ok) << generation.message;
        std::string assembly, cFile;
        for (const GeneratedFile& file : generation.files) {
            if (file.kind == SourceKind::Assembly)
                assembly = file.text;
            if (file.kind == SourceKind::CFile)
                cFile = file.text;
        }
        // Created once per case and not per sample, since both solutions must carry their states
        // forward from the same zero start.
        AsmWorld world;
        world.block = network.block;
        world.states.assign(network.states.size(), 0);
        world.coefficients = InitCoefficients(cFile);
        ASSERT_FALSE(world.coefficients.empty());
        const std::vector<dspfixtures::Clamp> clamps = dspfixtures::ClampsOf(network, parameters);
        // Networks without a ref0 parameter run with reference 0.
        world.reference = static_cast<int>(parameters.rounded("ref0").value_or(0));
        std::vector<double> reference(network.states.size(), 0.0);
        for (int k = 0; k < 40; ++k) {
            SCOPED_TRACE("sample " + std::to_string(k));
            // A step to 7000, then a ramp from -2500 up to 1700 in steps of 300, then a constant
            // 1000. With a reference of 2000 and input limits of 4000 and -4000, as in the pi_loop
            // golden source, 7000 gives -5000 and -2500 gives 4500, so both limits are reached.
            const int input = k < 15 ? 7000 : k < 30 ? -2500 + 300 * (k - 15) : 1000;
            // Both input paths get the same value, so the loop need not know whether the network
            // uses the macro or the A/D reading.
            world.userInput = input;
            world.adc = input;
            if (IsDsPic(testCase.target))
                RunDsPic(assembly, world);
            else
                RunC28x(assembly, world);
            ASSERT_EQ(world.fault, "");
            // RADIX is read without a check, so each fixture's parameter text must define it.
            dspfixtures::SolveSample(network, clamps, static_cast<int>(*parameters.rounded("RADIX")), true, input,
                                     world.reference, reference);
            for (std::size_t i = 0; i < network.states.size(); ++i) {
                ASSERT_EQ(world.states[i], static_cast<std::int16_t>(reference[i])) << "state " << network.states[i];
            }
            if (network.block == "pi_loop") {
                const int drive = world.states[0];
                // State 0 is pwm1. The TI routines are expected to write its distance from 6000,
                // so a drive of 5000 gives 1000, while the dsPIC ones write the drive itself.
                const int expected = IsTi(testCase.target) ? 6000 - drive : drive;
                EXPECT_EQ(world.pwm["1"], expected) << "PWM output";
            }
        }
    }
}

} // namespace
