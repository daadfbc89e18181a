// The per-sample routine as assembly for the two DSP families: Microchip
// dsPIC (w8 walks the states, w10 the coefficients, w5/w6 hold the
// prefetched operands of the MAC unit) and TI C28x (states through
// *+XAR4[0..7], coefficients through *XAR7++, products summed in ACC, a
// forward row's result parked in AR3). Both walk the rows of the plan as
// the C routine does; neither can be run here, so their tests compare text
// and structure.
#pragma once

#include "browser/dspcode/dsp_plan.h"
#include "browser/dspcode/parameter_file.h"

#include <string>

namespace browser::dspcode {

struct AssemblyResult {
    bool ok = false;
    std::string message;
    std::string text;
};

AssemblyResult DsPicRoutineText(const DspPlan& plan, const ParameterFile& parameters);
// Refuses a pwm state without a "PWMPERIOD" parameter.
AssemblyResult TiRoutineText(const DspPlan& plan, const ParameterFile& parameters);

// The clamps of w0 (dsPIC) and AL (C28x) from the state's limit parameters.
std::string WriteLimitsDsPic(const ParameterFile& parameters, const std::string& stateName);
std::string WriteLimitsTi(const ParameterFile& parameters, const std::string& stateName);

// The C28x state operand: *+XAR4[k] with k in 0..7, re-basing XAR4 first
// when the state lies outside that window; the base carries over from one
// operand to the next in the order the text is written.
class Xar4Addressing {
public:
    struct Operand {
        std::string rebase; // lines written before the instruction ("" when none)
        std::string text;   // "*+XAR4[k]"
    };
    Operand operand(int state);
    int base() const noexcept { return base_; }

private:
    int base_ = 0;
};

} // namespace browser::dspcode
