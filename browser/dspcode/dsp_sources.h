// The texts of the generated sources: the header and the C file that every
// target gets (declarations, initialisation, re-initialisation), the C
// per-sample routine of the generic C target and the clamp code of a state.
// Pure functions of the plan and the parameters; nothing here touches files.
#pragma once

#include "browser/dspcode/dsp_plan.h"
#include "browser/dspcode/parameter_file.h"

#include <string>

namespace browser::dspcode {

// What the re-initialisation routine needs; absent unless some state has a
// parameter named "<state variable>.<state name>".
struct Reinit {
    bool present = false;
    std::string zoName; // the chosen state with "zo" for "zi"
    std::string ziName; // the same with "zi" for "zo"
    long startValue = 0;
    double adcRatio = 1; // Kadcin / Kadc
    int pwmState = -1;
    char pwmChannel = ' ';
    long pwmPeriod = 0;
};

struct ReinitResult {
    bool ok = false;
    std::string message;
    Reinit reinit;
};

// Refuses a re-initialisation whose "Kadc" is absent or zero, whose "Kadcin"
// or "PWMPERIOD" is absent, or that has no pwm state.
ReinitResult MakeReinit(const DspPlan& plan, const ParameterFile& parameters);

std::string HeaderText(const DspPlan& plan, const std::string& headerPath);

// The C file of a target; for the C target it holds the per-sample routine.
std::string CFileText(const DspPlan& plan, const ParameterFile& parameters, DspTarget target, const std::string& cPath,
                      const Reinit& reinit);

// The clamp of *pState for state `state` from its "LIMIT_HI_"/"LIMIT_LO_"
// parameters ("" when it has none).
std::string WriteLimitsC(const ParameterFile& parameters, const std::string& stateName);

// The per-sample routine in C.
std::string CRoutineText(const DspPlan& plan, const ParameterFile& parameters);

// The C text of a term (accumA for a forward row, accumB for a backward
// one), also the comment line of the assembly writers.
std::string CTermText(const DspPlan& plan, bool forward, int row, int column);

// A state that drives a PWM output: its name holds "pwm" and does not begin
// with "zi" (any case).
bool HasPwmOutput(const std::string& name);

// The text after the first "pwm" of a name (any case), "" when it has none.
std::string TextAfterPwm(const std::string& name);

} // namespace browser::dspcode
