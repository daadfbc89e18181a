/*
 * Turns a finished plan and the parameters into the text of the generated header and C file.
 * CFileText joins the definitions, the init routine and, when MakeReinit found a start parameter,
 * the re-init routine; for the generic C target it also inserts the per-sample routine from
 * CRoutineText. The generated code reads the state and coefficient structs as plain arrays, so the
 * field order written by HeaderText, the p[i] order of AppendInit and the order of the walk have
 * to agree. In the routine one pState pointer serves both inputs and solve, and its position
 * passes from AppendCInputs to SolveWalk.
 */
#include "browser/dspcode/dsp_sources.h"

#include "browser/dspcode/solve_walk.h"
#include "browser/dspcode/text_out.h"

#include <cctype>

namespace browser::dspcode {

namespace {

// Lowers only the text, so the part has to be given in lower case. Lowering keeps the length, and
// the position found is therefore valid in the original text too.
std::size_t FindNoCase(const std::string& text, const char* part)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(part);
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string RoundedText(const ParameterFile& parameters, const std::string& name)
{
    const std::optional<long> value = parameters.rounded(name);
    return value ? std::to_string(*value) : std::string();
}

// Position is the index of the state that pState points at in the generated code, and it is
// updated for the caller. Solved and PlainAdc states add no text here, and a user-supplied state
// moves the pointer only if it has a limit to apply. Relative inputs at states 2 and 5, starting
// from 0, give steps of 2 and 3 and leave position at 5.
void AppendCInputs(std::string& out, const DspPlan& plan, const ParameterFile& parameters, int& position)
{
    for (int i = 0; i < plan.stateCount(); ++i) {
        const StateInfo& state = plan.states[i];
        const char* name = state.name.c_str();
        if (state.input == StateInput::UserSupplied) {
            const std::string limits = WriteLimitsC(parameters, state.name);
            if (!limits.empty()) {
                // The clamp works on *pState: point at this input first.
                Append(out, "\r\n    pState+=%d;\r\n", i - position);
                position = i;
                out += limits;
            }
            Append(out, "\r\n// User manages %s,pstate(col)\r\n", name);
        } else if (state.input == StateInput::RelativeAdc) {
            std::string reference = RoundedText(parameters, "ref" + std::to_string(state.channel));
            if (reference.empty())
                reference = "???";
            // The step counts from where the pointer is, so several relative
            // inputs each land on their own state.
            Append(out, "\r\n    pState+=%d;\r\n    *pState= %s - ADCBUF%d;\r\n", i - position, reference.c_str(),
                   state.channel);
            position = i;
            out += WriteLimitsC(parameters, state.name);
        }
    }
}

// Writes the C text of one step of the walk. Events carry absolute state indices while the
// generated pointer moves relatively, so a move from state 1 to state 4 becomes a step of 3. The
// stores write through *pState without moving it and rely on the walk having brought it to the
// target state.
void AppendCEvent(std::string& out, const DspPlan& plan, const ParameterFile& parameters, const WalkEvent& event)
{
    const char* radix = plan.radixText.c_str();
    switch (event.kind) {
    case WalkEventKind::Move: Append(out, "    pState += %d;\r\n", event.to - event.from); break;
    case WalkEventKind::StartA: out += "    accumA=0;\r\n"; break;
    case WalkEventKind::StartB: out += "    accumB=0;\r\n"; break;
    case WalkEventKind::TermA:
    case WalkEventKind::TermB:
        out += CTermText(plan, event.kind == WalkEventKind::TermA, event.row, event.column);
        break;
    case WalkEventKind::Marker:
        // Steps the state pointer back without touching pCoef, because a marker has no coefficient
        // in the struct. Reading one here would pair all later terms with the wrong coefficients.
        Append(out, "    *pState--; //Coef =  %g    state = %s\r\n", kMarkerValue,
               plan.stateName(event.column).c_str());
        break;
    case WalkEventKind::StoreA:
    case WalkEventKind::StoreB: {
        const std::string& name = plan.stateName(event.to);
        // The shift undoes the 2^radix scale of the coefficients. With radix 12, an entry of -0.5
        // is stored as 2048; times a state of 100 that is 204800, and shifted right by 12 it gives
        // 50.
        if (event.kind == WalkEventKind::StoreA)
            Append(out, "        *pState = (intd)(accumA >> %s);     // state = %s\r\n\r\n", radix, name.c_str());
        else
            Append(out, "    *pState = (intd)(accumB >> %s);     // state = %s\r\n", radix, name.c_str());
        // The clamp follows the store and precedes the PWM call, so both the output and later
        // terms that read this state see the limited value.
        out += WriteLimitsC(parameters, name);
        if (HasPwmOutput(name))
            Append(out, "\r\n// PWM outputs\r\n    PWM(*pState,%s);\r\n", TextAfterPwm(name).c_str());
        break;
    }
    }
}

const char* TargetIncludes(DspTarget target)
{
    switch (target) {
    case DspTarget::GenericC: return "";
    case DspTarget::DsPic30: return "#include \"p30F2020.h\"";
    case DspTarget::DsPic33: return "#include \"hardware.h\"\r\n";
    case DspTarget::TiC2812: return "#include \"DSP281x_Device.h\"\r\n#include \"DSP281x_Examples.h\"\r\n ";
    case DspTarget::TiC28027:
        return "#include \"PeripheralHeaderIncludes.h\"\r\n#include \"DSP280x_EPwm_defines.h\"\r\n ";
    }
    // Reached only for a value that is none of the enumerators.
    return "";
}

// Fills the coefficient struct through an intd pointer, which works because its fields are all
// intd and are declared in the order of plan.coefficients. Changing the order on one side would
// put values into the wrong fields without a compile error.
void AppendInit(std::string& out, const DspPlan& plan, const ParameterFile& parameters, DspTarget target)
{
    Append(out, "\r\nvoid init_%s(void) {\r\nintd * p=(intd*)&%s;\r\n", plan.block.c_str(), plan.coefVariable.c_str());
    // Without this parameter no assignment is written, and the global defined by CFileText starts
    // at zero as C file-scope data does.
    const std::string startName = std::string("StartErrLim") + plan.channel;
    if (parameters.has(startName))
        Append(out, "\r\n    %s = %s;\r\n\r\n", startName.c_str(), RoundedText(parameters, startName).c_str());
    for (const StateInfo& state : plan.states)
        Append(out, "    %s.%s = 0;\r\n", plan.stateVariable.c_str(), state.name.c_str());
    for (std::size_t i = 0; i < plan.coefficients.size(); ++i)
        Append(out, "    p[%d]=%ld;\r\n", static_cast<int>(i), plan.coefficients[i].value);
    out += IsDsPic(target) ? "};\r\n\r\n" : "}\r\n\r\n";
}

// The generated routine estimates the duty ratio DR from the two voltages, holds it between DRMIN
// and DRMAX and presets the delay pair and the PWM state from it. Raising vi to at least 1
// prevents a division by zero. With a ratio of 1, vo 5 and vi 20, DR is 0.25, and a start value of
// 1000 puts 250 into both delay states if the limits allow it.
void AppendReinit(std::string& out, const DspPlan& plan, DspTarget target, const Reinit& reinit)
{
    Append(out, "\r\nvoid re_init_%s(int vi,int vo) {\r\n", plan.block.c_str());
    Append(out,
           "\t// set pwm and integrator so that there is no initial current\r\ndouble DR;\r\n\tif(vi <= 0) "
           "\r\n\t\tvi = 1;\r\n\tDR=%g*(double)vo/(double)(vi);\r\n",
           reinit.adcRatio);
    out += "\t// protect against bad result\r\n\tif(DR > DRMAX)\r\n\t\tDR = DRMAX;\r\n\tif (DR < DRMIN)\r\n\t\tDR = "
           "DRMIN;\r\n";
    // zoName and ziName already include the state variable, so they are printed without the prefix
    // that the PWM state needs below.
    Append(out, "\t%s = (int)( (double)%ld * DR);\r\n", reinit.zoName.c_str(), reinit.startValue);
    Append(out, "\t%s = %s;\r\n", reinit.ziName.c_str(), reinit.zoName.c_str());
    Append(out, "\t%s.%s = (int)((double)%ld*DR);\r\n", plan.stateVariable.c_str(),
           plan.stateName(reinit.pwmState).c_str(), reinit.pwmPeriod);
    // Channel 1 is written as the index in ePWM[1] for TI and as part of the register name PDC1
    // otherwise; the generic C target takes the second form.
    if (IsTi(target))
        Append(out, "\t(*ePWM[%c]).CMPA.half.CMPA =  CMPREG((int)(double)%ld*DR);\r\n}\r\n", reinit.pwmChannel,
               reinit.pwmPeriod);
    else
        Append(out, "\tPDC%c =  CMPREG((int)(double)%ld*DR);\r\n}\r\n", reinit.pwmChannel, reinit.pwmPeriod);
}

} // namespace

// Row and column are printed from one, so row 1, column 2 reads A23. pCoef moves up in both
// directions of the walk, while pState moves up in a forward row and down in a backward one. The
// leading semicolon is just an empty statement in C.
std::string CTermText(const DspPlan& plan, bool forward, int row, int column)
{
    std::string out;
    if (forward)
        Append(out, ";        accumA += (long)(*pCoef++) * *pState++; //Coef =  A%d%d     state = %s\r\n", row + 1,
               column + 1, plan.stateName(column).c_str());
    else
        Append(out, ";        accumB += (long)(*pCoef++) * *pState--; //Coef =  A%d%d    state = %s\r\n", row + 1,
               column + 1, plan.stateName(column).c_str());
    return out;
}

bool HasPwmOutput(const std::string& name)
{
    return !StartsWithNoCase(name, "zi") && ContainsNoCase(name, "pwm");
}

// "PWM1" gives "1" and "pwm" gives an empty text; the match is three characters long, so the start
// passed to substr never exceeds the size.
std::string TextAfterPwm(const std::string& name)
{
    const std::size_t at = FindNoCase(name, "pwm");
    return at == std::string::npos ? std::string() : name.substr(at + 3);
}

// The first state, in plan order, that has a start parameter is chosen, and later ones are
// ignored. On a refusal the message is set and present stays false, though pwmState may already be
// filled in.
ReinitResult MakeReinit(const DspPlan& plan, const ParameterFile& parameters)
{
    ReinitResult result;
    Reinit& reinit = result.reinit;
    std::string chosen;
    for (const StateInfo& state : plan.states) {
        const std::string name = plan.stateVariable + "." + state.name;
        if (parameters.has(name)) {
            chosen = name;
            break;
        }
    }
    // Having no start parameter is a valid outcome: ok is true with present false, and CFileText
    // writes no re-init routine.
    result.ok = true;
    if (chosen.empty())
        return result;
    result.ok = false;
    const std::optional<long> start = parameters.rounded(chosen);
    const std::optional<long> kadcin = parameters.rounded("Kadcin");
    const std::optional<long> kadc = parameters.rounded("Kadc");
    const std::optional<long> period = parameters.rounded("PWMPERIOD");
    for (int i = 0; i < plan.stateCount() && reinit.pwmState < 0; ++i) {
        if (ContainsNoCase(plan.states[i].name, "pwm"))
            reinit.pwmState = i;
    }
    // Only the first failed test is reported. Kadc is compared after rounding, so 0.4 counts as
    // zero and is refused.
    if (!start) {
        result.message = "The parameter " + chosen + " is not a number";
    } else if (!kadc || *kadc == 0) {
        result.message = "The parameter Kadc must be present and not zero to start " + chosen;
    } else if (!kadcin) {
        result.message = "The parameter Kadcin must be present to start " + chosen;
    } else if (!period) {
        result.message = "The parameter PWMPERIOD must be present to start " + chosen;
    } else if (reinit.pwmState < 0 || TextAfterPwm(plan.states[reinit.pwmState].name).empty()) {
        result.message = "Starting " + chosen + " needs a pwm output node with its channel, such as pwm1";
    }
    if (!result.message.empty())
        return result;
    reinit.present = true;
    reinit.startValue = *start;
    // Converting before the division keeps the fraction: 3 over 2 gives 1.5.
    reinit.adcRatio = static_cast<double>(*kadcin) / static_cast<double>(*kadc);
    reinit.pwmPeriod = *period;
    // Takes one character only, so "pwm12" yields channel 1. The test above guarantees that there
    // is one.
    reinit.pwmChannel = TextAfterPwm(plan.states[reinit.pwmState].name)[0];
    reinit.zoName = chosen;
    // Either half of the delay pair may carry the parameter. Both B_Statei.zi1 and B_Statei.zo1
    // lead to zoName B_Statei.zo1 and ziName B_Statei.zi1.
    if (reinit.zoName.find("zo", 1) == std::string::npos)
        ReplaceAll(reinit.zoName, "zi", "zo");
    reinit.ziName = reinit.zoName;
    ReplaceAll(reinit.ziName, "zo", "zi");
    result.ok = true;
    return result;
}

// The text works on *pState, so the caller must have pointed it at this state first. Each limit is
// optional, and one that is not a number is left out. The low limit is applied last and wins if
// the two cross: with high 20 and low 50, a value of 30 becomes 20 and then 50.
std::string WriteLimitsC(const ParameterFile& parameters, const std::string& stateName)
{
    std::string out;
    if (const std::optional<long> high = parameters.rounded("LIMIT_HI_" + stateName))
        Append(out, "\r\n//Limit Input HI\r\n    *pState = *pState > %ld ? %ld : *pState;\r\n", *high, *high);
    if (const std::optional<long> low = parameters.rounded("LIMIT_LO_" + stateName))
        Append(out, "//Limit Input LO\r\n    *pState = *pState < %ld ? %ld : *pState;\r\n\r\n", *low, *low);
    return out;
}

std::string HeaderText(const DspPlan& plan, const std::string& headerPath)
{
    const char* block = plan.block.c_str();
    std::string out;
    Append(out, "/* DSP header file name %s */\r\n\r\n", headerPath.c_str());
    Append(out,
           "#ifndef _%s_HEADER\r\n#define _%s_HEADER\r\n\r\n#ifdef __cplusplus\r\nextern \"C\" { "
           "\r\n#endif\r\n\r\n#include \"hardware.h\"\r\n",
           block, block);
    Append(out, "extern int StartErrLim%c;\r\n\r\n", plan.channel);
    Append(out, "extern struct %s %s;\r\n", plan.stateType.c_str(), plan.stateVariable.c_str());
    Append(out, "extern struct %s %s;\r\n", plan.coefType.c_str(), plan.coefVariable.c_str());
    Append(out, "struct %s { intd ", plan.stateType.c_str());
    for (int i = 0; i < plan.stateCount(); ++i)
        Append(out, " %s%s", plan.states[i].name.c_str(), i + 1 < plan.stateCount() ? "," : "");
    out += " ;};\r\n\r\n";
    Append(out, "struct %s  {intd ", plan.coefType.c_str());
    // The comma goes before each field but the first, and the flag lives across rows, so rows
    // holding only markers leave no stray comma.
    bool first = true;
    for (const WalkRow& row : plan.rows) {
        for (const WalkEntry& entry : row.entries) {
            if (entry.marker)
                continue;
            Append(out, "%s A%d%d", first ? "" : ",", row.row + 1, entry.column + 1);
            first = false;
        }
        // The backslash continues the line in C, so the field list runs on over the row breaks.
        out += "\\\r\n";
    }
    out += " ;};\r\n\r\n";
    Append(out, "void %s();\r\n\r\n", block);
    Append(out, "void init_%s(void);\r\n\r\n", block);
    Append(out, "#ifdef __cplusplus\r\n}\r\n#endif /* extern \"C\" */\r\n#endif  // end of _%s_HEADER\r\n\r\n", block);
    Append(out, "void re_init_%s(int vi,int vo);\r\n\r\n", block);
    return out;
}

std::string CRoutineText(const DspPlan& plan, const ParameterFile& parameters)
{
    std::string out;
    Append(out, "\r\nvoid %s() {\r\nlong accumA,accumB;\r\n", plan.block.c_str());
    Append(out, "intd * pCoef = (intd *)&%s;", plan.coefVariable.c_str());
    Append(out, "\r\nintd * pState = (intd *)&%s;\r\n", plan.stateVariable.c_str());
    out += "\r\n// mark beginning of ISR\r\n    SET_TP3;\r\n\r\n// Get ADC inputs\r\n";
    int position = 0;
    AppendCInputs(out, plan, parameters, position);
    out += "\r\n// Solve the matrix\r\n";
    // The walk has to start from where the input code left pState, since all moves in the text are
    // relative.
    for (const WalkEvent& event : SolveWalk(plan, position))
        AppendCEvent(out, plan, parameters, event);
    out += "// propagate states\r\n";
    // Copying after the solve means that terms reading a "zo" state still used the value from the
    // previous call; the new "zi" value is seen on the next call.
    for (const DelayCopy& copy : plan.delays)
        Append(out, "    %s.%s = %s.%s;\r\n", plan.stateVariable.c_str(), plan.stateName(copy.to).c_str(),
               plan.stateVariable.c_str(), plan.stateName(copy.from).c_str());
    out += "\r\n    CLR_TP3;\r\n}\r\n\r\n";
    return out;
}

std::string CFileText(const DspPlan& plan, const ParameterFile& parameters, DspTarget target, const std::string& cPath,
                      const Reinit& reinit)
{
    std::string out;
    Append(out, "/*  c file name %s */\r\n\r\n", cPath.c_str());
    Append(out, "#include   \"%s\"\r\n", (plan.block + ".h").c_str());
    out += TargetIncludes(target);
    if (target == DspTarget::GenericC) {
        Append(out, "\r\nstruct %s %s;\r\n\r\n", plan.stateType.c_str(), plan.stateVariable.c_str());
        Append(out, "\r\nstruct %s %s;\r\n", plan.coefType.c_str(), plan.coefVariable.c_str());
        out += CRoutineText(plan, parameters);
    } else if (IsDsPic(target)) {
        // The dsPIC MAC instruction can fetch one operand from X and one from Y data memory at the
        // same time, hence the separate sections for states and coefficients.
        out += "\r\n// Note: Coef's are entered as negative so that MAC works properly";
        Append(out, "\r\nstruct %s %s __attribute__ ((section (\".ybss, bss, ymemory\")));\r\n", plan.coefType.c_str(),
               plan.coefVariable.c_str());
        Append(out, "\r\nstruct %s %s __attribute__ ((section (\".xbss, bss, xmemory\")));\r\n\r\n",
               plan.stateType.c_str(), plan.stateVariable.c_str());
    } else {
        out += "\r\n// Note: Coef's are entered as negative so that MAC works properly";
        Append(out, "\r\nstruct %s %s ;\r\n", plan.coefType.c_str(), plan.coefVariable.c_str());
        Append(out, "\r\nstruct %s %s ;\r\n\r\n", plan.stateType.c_str(), plan.stateVariable.c_str());
    }
    // Uses the same suffix as the extern declaration in HeaderText; the two must stay equal for
    // the generated file to link.
    Append(out, "int StartErrLim%c;\r\n\r\n", plan.channel);
    AppendInit(out, plan, parameters, target);
    if (reinit.present)
        AppendReinit(out, plan, target, reinit);
    return out;
}

} // namespace browser::dspcode
