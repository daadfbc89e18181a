/*
 * Turns a DspPlan and the .par parameters into the text of a per-sample assembly routine, with one
 * writer per DSP family. Both writers put out the header and symbols, then the input section, then
 * the rows of the solve, then the delay copies, appending text in the order the instructions will
 * run. While writing they track where the state pointer will stand at run time, so a line written
 * out of order makes later offsets wrong. The input section hands that position to the solve: the
 * dsPIC writer steps through plan.rows itself, the C28x writer follows the events of SolveWalk.
 */
#include "browser/dspcode/dsp_assembly.h"

#include "browser/dspcode/dsp_sources.h"
#include "browser/dspcode/solve_walk.h"
#include "browser/dspcode/text_out.h"
#include "common/spice_number.h"

#include <cmath>
#include <optional>

namespace browser::dspcode {

namespace {

// ---- dsPIC ------------------------------------------------------------------

// The dsPIC writer's registers: H, the state whose value w5 holds, and Q,
// the state w8 points at.
struct DsPicWalk {
    const DspPlan& plan;
    const ParameterFile& parameters;
    std::string out;
    // Inside a row the prefetch puts w8 one state past w5: pointer is held + 1 in a forward row
    // and held - 1 in a backward row. The row's last term brings the two together again, which
    // moveTo relies on.
    int held = 0;
    int pointer = 0;

    // Steps w8 by the distance from held to column, two bytes per 16-bit state, and carries both
    // counters along. With both at 4, moveTo(3) writes a "sub #2" and leaves both at 3; a move to
    // the current column writes nothing.
    void moveTo(int column)
    {
        if (column < held)
            Append(out, "    sub   #%d  ,  w8\r\n\r\n", 2 * (held - column));
        else if (column > held)
            Append(out, "    add   #%d  ,  w8\r\n\r\n", 2 * (column - held));
        pointer += column - held;
        held = column;
    }

    // Copies w0 to the duty register, so it has to come after the clamp and before w0 is loaded
    // again. A state without a PWM output writes nothing.
    void pwmOutput(const std::string& name, const char* indent)
    {
        if (HasPwmOutput(name))
            Append(out, "\r\n; PWM output for %s\r\n%smov   w0 ,   PDC%s\r\n\r\n", name.c_str(), indent,
                   TextAfterPwm(name).c_str());
    }

    // The forward row's result (accumA) into state `state`, which w5 then holds.
    void storeA(int state)
    {
        const std::string& name = plan.stateName(state);
        Append(out, ";        *pState = (intd)(accumA >> %s);     // state = %s\r\n\r\n", plan.radixText.c_str(),
               name.c_str());
        // SAC stores bits 31 to 16 of the accumulator, so 16 places of the shift are built in and
        // the operand is what remains: radix 12 gives #-4, a left shift by 4, for a net right
        // shift of 12.
        Append(out, "    sac  a,  #%d , w0;w8=%d\r\n\r\n", plan.radix - 16, pointer);
        out += WriteLimitsDsPic(parameters, name);
        // A preceding mac has already prefetched the old value of this state, so w5 is reloaded
        // together with the memory cell; otherwise the next product would use the stale value. The
        // offset undoes the prefetch step of w8: with held 2 and pointer 1 it is [w8+2], and after
        // a row's last term it is [w8+0].
        Append(out, "    mov  w0,  [w8+%d]\r\n    mov  w0,   w5\r\n\r\n", 2 * (held - pointer));
        pwmOutput(name, "    ");
    }

    // Sums coefficient times state over the columns right of the diagonal and leaves the sum in
    // accumulator A for the following backward row to store. Take row 0 with columns 1 to 3 and a
    // zero at column 2: the clr loads state 1, the first mac loads state 2, the movsac replaces it
    // with state 3, and the last mac leaves held and pointer at 4.
    void forwardRow(const WalkRow& row)
    {
        moveTo(row.row + 1);
        out += ";        accumA=0;\r\n";
        // Besides clearing the sum, this does the first prefetch: a mac multiplies operands that
        // were fetched before it.
        out += "    clr   A, [w8]+=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) \r\n\r\n";
        ++pointer;
        bool lastWritten = false;
        for (int c = row.row + 1; c <= plan.stateCount(); ++c) {
            const bool coefficient = plan.matrix.at(row.row, c) != 0.0;
            if (!coefficient) {
                // A zero column has no mac, so a movsac fetches the next state in its place. It
                // leaves w6 and w10 alone, so the coefficient already fetched waits for the next
                // nonzero column. After the last term nothing more is written and w8 stays put.
                if (!lastWritten) {
                    out += "    movsac A, [w8]+=2, w5\r\n";
                    ++held;
                    ++pointer;
                }
                continue;
            }
            out += CTermText(plan, true, row.row, c);
            if (c == row.lastTermColumn) {
                // The prefetch is commented out in the last mac. The earlier fetches have already
                // used up the row's coefficients, so w10 stays on the first coefficient of the
                // next row.
                Append(out, "    mac    w5*w6, A/*, [w8], w5, [w10], w6*/;    w8=%d\r\n\r\n", pointer);
                ++held;
                lastWritten = true;
            } else {
                Append(out, "    mac    w5*w6, A, [w8]+=2, w5, [w10]+=2, w6;    w8=%d\r\n\r\n", pointer);
                ++held;
                ++pointer;
            }
        }
    }

    // Walks from the first entry's column down to the diagonal, summing into accumulator B so that
    // a forward result waiting in A survives. pendingStore is the column after whose term that
    // result is written; the loop stays above row.row, so -1 matches no column. firstRow changes
    // comments and spacing in the text, not the instructions.
    void backwardRow(const WalkRow& row, int pendingStore, bool firstRow)
    {
        const int start = row.entries.empty() ? row.row : row.entries.front().column;
        moveTo(start);
        out += ";        accumB=0;\r\n";
        out += "    clr   B, [w8]-=2, w5, [w10]+=2, w6 ; w5=*pState(w8), w6=*pCoef(w10) \r\n\r\n";
        --pointer;
        std::size_t next = 0; // the next visited entry of the row
        for (int c = start; c > row.row; --c) {
            // The cursor moves on only when its column is met, so the entries must run from high
            // to low columns. An entry above the current column would not match any more and would
            // block those behind it.
            const bool visited = next < row.entries.size() && row.entries[next].column == c;
            if (!visited) {
                out += "    movsac A, [w8]-=2, w5\r\n";
                --held;
                --pointer;
                continue;
            }
            const WalkEntry& entry = row.entries[next++];
            // A marker has no product: w8 steps back one state, while w5, w6 and w10 keep their
            // contents.
            if (entry.marker) {
                Append(out, ";        *pState--; //Coef =  %g    state = %s\r\n", kMarkerValue,
                       plan.stateName(c).c_str());
                out += "    sub   #2  ,  w8\r\n\r\n";
                --held;
                --pointer;
            } else {
                out += CTermText(plan, false, row.row, c);
                // The last term still fetches a state but does not move w8, so w8 is left on
                // column - 1. When the last term is in column row.row + 1, the final store through
                // [w8] therefore hits the row's own state.
                if (c == row.lastTermColumn) {
                    Append(out, "    mac    w5*w6, B, [w8], w5 ;    w8=%d\r\n\r\n", pointer);
                    --held;
                } else {
                    Append(out, "    mac    w5*w6, B, [w8]-=2, w5, [w10]+=2, w6;    w8=%d\r\n\r\n", pointer);
                    --held;
                    --pointer;
                }
            }
            // The store waits until column c's term is written, so that the term of column c - 1
            // already multiplies the new value.
            if (c == pendingStore)
                storeA(c - 1);
        }
        const std::string& name = plan.stateName(row.row);
        if (firstRow) {
            Append(out, ";    *pState = (intd)(accumB >> %s);     // state = %s\r\n", plan.radixText.c_str(),
                   name.c_str());
            Append(out, "    sac  b,  #%d , w0;   w8=%d\r\n\r\n", plan.radix - 16, pointer);
        } else {
            Append(out, ";        *pState = (intd)(accumB >> %s);     // state = %s\r\n", plan.radixText.c_str(),
                   name.c_str());
            Append(out, "    sac  b,  #%d  , w0;   w8=%d\r\n\r\n", plan.radix - 16, pointer);
        }
        out += WriteLimitsDsPic(parameters, name);
        out += "    mov  w0,  [w8]\r\n\r\n";
        pwmOutput(name, "   ");
    }
};

// The input section: each A/D value read into w0 and saved into its state
// (the last one by the common save after the section); the pointer steps
// count from where it stands.
int DsPicInputs(std::string& out, const DspPlan& plan, const ParameterFile& parameters)
{
    // The state w8 points at. The returned value is the last A/D state, or 0 when there is none,
    // and the caller starts the walk from it.
    int position = 0;
    bool unsavedInput = false;
    for (int i = 0; i < plan.stateCount(); ++i) {
        const StateInfo& state = plan.states[i];
        const char* name = state.name.c_str();
        const bool adc = state.input == StateInput::RelativeAdc || state.input == StateInput::PlainAdc;
        // The previous reading is still in w0, so it is saved before w8 moves and w0 is loaded
        // again. With A/D inputs at states 0 and 2, state 0 is saved here, w8 is then stepped by
        // #4, and the caller's save writes state 2.
        if (adc && unsavedInput)
            out += "\r\n    mov      w0,     [w8]     ;save to pState\r\n";
        // The work is left to a macro named after block and state, which gets the state variable
        // and the byte offset 2 * i. position is not changed, so w8 must come back from the macro
        // where it was.
        if (state.input == StateInput::UserSupplied) {
            out += WriteLimitsDsPic(parameters, state.name);
            Append(out, "\r\n; User manages %s\r\n", name);
            Append(out, "\r\n    %s_%s _%s,%d\r\n", plan.block.c_str(), name, plan.stateVariable.c_str(), 2 * i);
        } else if (state.input == StateInput::RelativeAdc) {
            // A "ref" parameter for the channel, such as ref2 for channel 2, picks the form of the
            // subtraction. It also forces the pointer line to be written, even for a step of #0.
            const bool reference = parameters.has("ref" + std::to_string(state.channel));
            if (reference || i != position)
                Append(out, "\r\n    add     #%-16d  , w8     ; Adjust state pointer to %s\r\n ", 2 * (i - position),
                       name);
            position = i;
            Append(out, "\r\n    mov\t   _vout%d              , w2      ; get otput voltage, ref in w1", state.channel);
            out += reference ? "\r\n    sub     w1                 , w2 ,w0 ; (ref - ADC) -> w0\r\n"
                             : "\r\n    sub     w1,     w2     w0      ;get err in w0\r\n";
            // The clamp uses w2 as scratch, so it has to follow the subtraction that reads the A/D
            // value from w2.
            out += WriteLimitsDsPic(parameters, state.name);
            unsavedInput = true;
        } else if (state.input == StateInput::PlainAdc) {
            Append(out, "\r\n    mov\t_vout%d                    , w0      ; get otput voltage", state.channel);
            Append(out, "\r\n    add     #%-16d  , w8     ; Adjust state pointer to %s\r\n ", 2 * (i - position), name);
            position = i;
            unsavedInput = true;
        }
    }
    return position;
}

// ---- C28x -------------------------------------------------------------------

struct TiWalk {
    const DspPlan& plan;
    const ParameterFile& parameters;
    // Stays 0 when no state has a PWM output; in that case pwmOutput has no use for it.
    long pwmPeriod;
    std::string out;
    Xar4Addressing xar4;

    // "<re-basing lines><head><operand><tail>"
    void withOperand(const char* head, int state, const char* tail)
    {
        // The re-basing lines go in ahead of the instruction, because XAR4 must have moved by the
        // time the operand is read. One call makes one operand request, which keeps the tracked
        // base in step with the text.
        const Xar4Addressing::Operand operand = xar4.operand(state);
        out += operand.rebase;
        out += head;
        out += operand.text;
        out += tail;
    }

    // Writes the period minus AL, so a period of 1000 and a value of 300 give 700. The difference
    // is formed in AH, which leaves the state value in AL intact. DP is set first because @PWM is
    // addressed through it. blankLine affects spacing alone.
    void pwmOutput(const std::string& name, bool blankLine)
    {
        if (!HasPwmOutput(name))
            return;
        Append(out,
               blankLine ? "\r\n; PWM output for %s\r\n\r\n    MOVW DP, #PWM%s\r\n"
                         : "\r\n; PWM output for %s\r\n    MOVW DP, #PWM%s\r\n",
               name.c_str(), TextAfterPwm(name).c_str());
        Append(out, "    MOV  AH,  #%ld\r\n    SUB  AH,  AL\r\n    MOV  @PWM,AH\r\n\r\n", pwmPeriod);
    }

    // Shifts by the full radix, since nothing is built in as it is with the dsPIC's SAC; the
    // result is then taken from AL. It overwrites T, which the row's products no longer need.
    void shiftAccumulator() { Append(out, "    MOV   T,  #%d\r\n    ASRL    ACC,     T\r\n\r\n", plan.radix); }

    void event(const WalkEvent& e)
    {
        // Stores name the state they write, other events the state of their column. The lookup
        // also runs for events that print no name.
        const std::string& name =
            plan.stateName(e.kind == WalkEventKind::StoreA || e.kind == WalkEventKind::StoreB ? e.to : e.column);
        switch (e.kind) {
        // No text is needed: operand() re-bases XAR4 itself when the next state lies outside the
        // window.
        case WalkEventKind::Move: break;
        // ZAPA clears P as well as ACC. MAC adds the previous P to ACC before it forms the new
        // product, so a leftover P would be counted into this row.
        case WalkEventKind::StartA: out += ";        accumA=0;\r\n    ZAPA\r\n\r\n"; break;
        case WalkEventKind::StartB:
            out += ";        clr A;\r\n    ZAPA\r\n\r\n";
            firstTermOfRow = true;
            break;
        case WalkEventKind::TermA:
            out += CTermText(plan, true, e.row, e.column);
            if (!e.lastTerm) {
                withOperand("    MAC P, ", e.column, ",    *XAR7++\r\n\r\n");
                break;
            }
            // The sum lags one product behind, so the last term needs the extra ADDL before the
            // shift.
            withOperand("    MAC P, ", e.column, ",    *XAR7++\r\n    ADDL ACC,    P\r\n\r\n");
            shiftAccumulator();
            out += WriteLimitsTi(parameters, plan.stateName(e.row));
            // AR3 carries the clamped result to the StoreA event, because the StartB in between
            // clears ACC.
            out += "    MOV   AR3,  AL\r\n\r\n";
            pwmOutput(plan.stateName(e.row), false);
            break;
        case WalkEventKind::TermB:
            out += CTermText(plan, false, e.row, e.column);
            // The shifted sum then stays in AL until StoreB. A StoreA in between moves AR3 and
            // leaves AL alone.
            if (e.lastTerm) {
                withOperand("    MAC P, ", e.column, ",    *XAR7++\r\n\r\n");
                out += "    ADDL ACC,    P\r\n\r\n";
                shiftAccumulator();
            } else {
                withOperand(firstTermOfRow ? "    MAC P, " : "    MAC P,", e.column, ",    *XAR7++\r\n\r\n");
            }
            firstTermOfRow = false;
            break;
        case WalkEventKind::Marker:
            // Row and column are printed counting from 1: row 0, column 2 reads A13.
            Append(out, ";        *pState--; //Coef =  A%d%d    state = %s\r\n", e.row + 1, e.column + 1, name.c_str());
            break;
        case WalkEventKind::StoreA:
            Append(out, ";        *pState = (intd)(accumA);     // state = %s\r\n\r\n", name.c_str());
            withOperand("    MOV ", e.to, ",    AR3\r\n\r\n");
            break;
        case WalkEventKind::StoreB:
            Append(out,
                   e.firstRow ? ";    *pState = (intd)(accumB);     // state = %s\r\n"
                              : ";        *pState = (intd)(accumB ));     // state = %s\r\n",
                   name.c_str());
            // The clamp comes first so that the state and the PWM output get the same limited
            // value.
            out += WriteLimitsTi(parameters, name);
            withOperand("    MOV ", e.to, ",    AL\r\n\r\n");
            pwmOutput(name, e.firstRow);
            break;
        }
    }

    bool firstTermOfRow = false;
};

int TiInputs(std::string& out, const DspPlan& plan, const ParameterFile& parameters)
{
    // No pointer steps are written here, unlike in DsPicInputs. The position is returned, and the
    // caller's save reaches that state through its XAR4 operand. It stays 0 when no state is read
    // from the A/D converter.
    int position = 0;
    for (int i = 0; i < plan.stateCount(); ++i) {
        const StateInfo& state = plan.states[i];
        const char* name = state.name.c_str();
        if (state.input == StateInput::UserSupplied) {
            out += WriteLimitsTi(parameters, state.name);
            Append(out, "\r\n; User manages %s\r\n", name);
            Append(out, "\r\n    %s_%s _%s,%d\r\n", plan.block.c_str(), name, plan.stateVariable.c_str(), 2 * i);
        } else if (state.input == StateInput::RelativeAdc) {
            position = i;
            // Takes the reference from AL and the reading from AH. The difference stays in AL,
            // where the clamp and the caller's save expect it.
            out += "\r\n    SUB      AL,   AH            ; (ref - ADC) -> AL\r\n";
            out += WriteLimitsTi(parameters, state.name);
        } else if (state.input == StateInput::PlainAdc) {
            position = i;
            out += "\r\n    MOVW     DP,   #ADCBUF       ; Read ADC voltage";
            Append(out, "\r\n    MOV      AL,   @_vout%-10d\t  ; Read ADC voltage", state.channel);
        }
    }
    return position;
}

// Drops the fraction, so 1199.9 gives 1199. A missing, unreadable, non-finite or huge value gives
// nullopt; the 2e9 bound keeps the cast within a 32-bit long, beyond which the conversion would be
// undefined.
std::optional<long> TruncatedPeriod(const ParameterFile& parameters)
{
    double period = 0;
    if (!parameters.has("PWMPERIOD") || !ParseSpiceValue(parameters.value("PWMPERIOD"), period) ||
        !std::isfinite(period) || std::fabs(period) > 2e9)
        return std::nullopt;
    return static_cast<long>(period);
}

} // namespace

// Moves the window just far enough to reach the state. From base 0, state 10 gives k = 10, so the
// base becomes 3 and the text *+XAR4[7]. State 9 then needs no move and is *+XAR4[6], while state
// 1 gives k = -2, moves the base back to 1 and is *+XAR4[0].
Xar4Addressing::Operand Xar4Addressing::operand(int state)
{
    Operand result;
    const int k = state - base_;
    int offset = k;
    if (k > 7) {
        base_ += k - 7;
        Append(result.rebase, "    ADDB  XAR4, #(%d-7)\r\n", k);
        Append(result.rebase, ";                              XAR4 offset = %d\r\n", base_);
        offset = 7;
    } else if (k < 0) {
        base_ += k;
        Append(result.rebase, "    SUBB  XAR4, #(%d)\r\n", -k);
        Append(result.rebase, ";                              XAR4 offset = %d\r\n", base_);
        offset = 0;
    }
    Append(result.text, "*+XAR4[%d]", offset);
    return result;
}

// Each compare skips the mov after it when w0 is already inside the limit. With a high limit of
// 1000 and w0 at 1500, "1000 > 1500" fails, the mov runs and w0 becomes 1000. w2 is overwritten.
// The low limit is applied second, so it wins if the two cross. Without limit parameters the
// result is empty.
std::string WriteLimitsDsPic(const ParameterFile& parameters, const std::string& stateName)
{
    std::string out;
    const std::optional<long> high = parameters.rounded("LIMIT_HI_" + stateName);
    const std::optional<long> low = parameters.rounded("LIMIT_LO_" + stateName);
    if (high) {
        Append(out, "\r\n; ########################  Limit w0 for %s ########################\r\n", stateName.c_str());
        Append(out, "    mov    #%-5ld,    w2     ; biggest input in w2", *high);
        out += "\r\n    cpsgt     w2,     w0     ; skip biggest < measured";
        out += "\r\n     mov      w2,     w0     ; set lim val";
    }
    if (low) {
        if (!high)
            Append(out, "\r\n; ######################## Limit w0 for %s ########################\r\n",
                   stateName.c_str());
        Append(out, "\r\n    mov    #%-5ld,    w2     ; smallest input in w2\r\n", *low);
        out += "    cpslt     w2,     w0     ; skip smallestt > measured";
        out += "\r\n     mov      w2,     w0     ; set lim val";
    }
    if (high || low)
        out += "\r\n; #################### End Limit w0 ########################\r\n";
    return out;
}

// Clamps with MIN and then MAX against AH, so AH is overwritten and callers must be done with it.
// As for the dsPIC, a missing limit writes no instruction and the low limit has the last word.
std::string WriteLimitsTi(const ParameterFile& parameters, const std::string& stateName)
{
    std::string out;
    const std::optional<long> high = parameters.rounded("LIMIT_HI_" + stateName);
    const std::optional<long> low = parameters.rounded("LIMIT_LO_" + stateName);
    if (high) {
        Append(out, "\r\n; ######################## Limit AL for %s ########################\r\n", stateName.c_str());
        Append(out, "    MOV  AH,    #%-5ld ; biggest input in AH", *high);
        out += "\r\n    MIN  AL,    AH  ; if AL > AH, AL=AH";
    }
    if (low) {
        if (!high)
            out += "; ######################## Limit AL ########################\r\n";
        Append(out, "\r\n    MOV  AH,    #%-5ld ; smallest input in AH\r\n", *low);
        out += "    MAX  AL,    AH  ; if AL < AH, AL=AH";
    }
    if (high || low)
        out += "\r\n; #################### End Limit AL ########################\r\n";
    return out;
}

AssemblyResult DsPicRoutineText(const DspPlan& plan, const ParameterFile& parameters)
{
    AssemblyResult result;
    std::string& out = result.text;
    const char channel = plan.channel;
    Append(out, "; %s.a\r\n\r\n", plan.block.c_str());
    out += ".equ __33FJ16GS504, 1\r\n.include \"hardware.inc\"\r\n\r\n";
    Append(out,
           "\t.include  \"configure.inc\"\r\n\t.if(TFA%c>0)\r\n\t\t.global _sinGenVars\r\n\t\t.global "
           "_vsig\r\n\t.endif\r\n",
           channel);
    for (const std::string* name : {&plan.block, &plan.coefVariable, &plan.stateVariable})
        Append(out, "    .global _%s\r\n", name->c_str());
    Append(out, "\r\n_%s:\r\n", plan.block.c_str());
    // The pops at the end must mirror these pushes in reverse order. CORCON is saved before its
    // bits are set, so the caller gets its own arithmetic mode back.
    out += "    push     w5\r\n    push     w6\r\n    push     w8\r\n    push     w10\r\n\r\n    push     CORCON   "
           "      ; Prepare CORCON for integer computation.\r\n    bset     CORCON, #0     ; Set Integer mode for MAC "
           "unit\r\n    bset     CORCON, #4     ; Super Saturate mode for MAC unit\r\n    bset     CORCON, #5     ; "
           "write saturation enabled\r\n";
    Append(out, "\r\n    mov     #_%-16s , w8     ; w8 = &state pointer\r\n", plan.stateVariable.c_str());
    Append(out, "    mov     #_%-16s , w10    ; w10 = &coef pointer\r\n", plan.coefVariable.c_str());
    // The walk gathers its text in its own string, appended after the row loop. Its counters are
    // set once DsPicInputs has returned where w8 ends up.
    DsPicWalk walk{plan, parameters, {}, 0, 0};
    const int position = DsPicInputs(out, plan, parameters);
    // Placed while the last input is still in w0, so that the added signal is part of the value
    // saved right after it.
    Append(out,
           "\r\n\t.if(TFA%c>0) ; TFA has the scaling bits for right "
           "shift\r\n\t\tmov\t\t_sinGenVars+2, w2\r\n\t\tasr\t\tw2,#TFA%c,w2\r\n\t\tadd\t\tw0,w2,w0\r\n\t\tmov\t\tw0, "
           "_vsig\r\n\t.endif\r\n",
           channel, channel);
    out += "\r\n    mov      w0,     [w8]     ;save to pState\r\n";
    out += "\r\n; Solve the matrix\r\n";
    walk.held = walk.pointer = position;
    // A forward row r sets this to r + 1. The next backward row uses it and resets it to -1, so
    // that a later row does not store accumulator A again.
    int pendingStore = -1;
    bool firstRow = true;
    for (const WalkRow& row : plan.rows) {
        if (row.forward) {
            pendingStore = row.row + 1;
            walk.forwardRow(row);
        } else {
            walk.backwardRow(row, pendingStore, firstRow);
            pendingStore = -1;
        }
        firstRow = false;
    }
    out += walk.out;
    out += "; propagate states\r\n";
    // w8 stays put during the copies, so offsets count from where the walk ended: with held at 0,
    // copying state 2 to state 3 reads [w8+4] and writes [w8+6]. The copies run in list order, so
    // a copy whose source was written by an earlier one takes the new value.
    for (const DelayCopy& copy : plan.delays) {
        Append(out, ";        %s.%s = %s.%s;\r\n", plan.stateVariable.c_str(), plan.stateName(copy.to).c_str(),
               plan.stateVariable.c_str(), plan.stateName(copy.from).c_str());
        Append(out, "    mov   [w8+%d],   w0\r\n    mov w0,   [w8+%d]\r\n", 2 * (copy.from - walk.held),
               2 * (copy.to - walk.held));
    }
    out += "\r\n    pop     CORCON\r\n    pop     w10\r\n    pop     w8\r\n    pop     w6\r\n    pop     w5\r\n\r\n    "
           "return\r\n";
    result.ok = true;
    return result;
}

AssemblyResult TiRoutineText(const DspPlan& plan, const ParameterFile& parameters)
{
    AssemblyResult result;
    long period = 0;
    // Done before text is written, so a refusal returns a message and no partial routine.
    for (const StateInfo& state : plan.states) {
        if (!HasPwmOutput(state.name))
            continue;
        const std::optional<long> parsed = TruncatedPeriod(parameters);
        if (!parsed) {
            result.message = "The PWM output " + state.name + " needs a PWMPERIOD parameter in the .par file";
            return result;
        }
        period = *parsed;
    }
    std::string& out = result.text;
    const char channel = plan.channel;
    Append(out, "; %sa.asm\r\n\r\n", plan.block.c_str());
    Append(out,
           "\t.cdecls C,NOLIST, \"configure.h\"\r\n\t.include  \"configure.inc\"\r\n\t.if(TFA%c>0)\r\n\t\t.global "
           "_sinGenVars\r\n\t\t.global _vsig\r\n\t.endif\r\n",
           channel);
    Append(out, "    .global _%s\r\n", plan.block.c_str());
    out += "    .sect  \"ramfuncs\"\r\n";
    Append(out, "    .global  _%s\r\n", plan.coefVariable.c_str());
    Append(out, "    .global  _%s\r\n", plan.stateVariable.c_str());
    out += "\t;\tsee analog pin assignment is isr.c and solar1t.dwg\r\n\t.define   0x000B00/64,ADCBUF\r\n\t.define   "
           "0x00,VIN1\r\n\t.define   0x03,VIN2\r\n\t.define   0x02,VOUT1\r\n\t.define   0x01,VOUT2\r\n\r\n\t;\tsee "
           "ADC_RESULT loc in DSP2802x_Headers_nonBIOS.cmd\r\n\t;\tand CMPA offset in spruge9.pdf Table "
           "1-1\r\n\t.define   0x09,PWM\r\n\t.define   0x006800/64,PWM1\r\n\t.define   "
           "0x006840/64,PWM2\r\n\t.define   0x006880/64,PWM3\r\n\t.define   0x0068C0/64,PWM4\r\n\r\n";
    Append(out, "\r\n_%s:\r\n", plan.block.c_str());
    Append(out, "\r\n    MOVL    XAR4,  #_%-16s    ; XAR4 = &state pointer\r\n", plan.stateVariable.c_str());
    Append(out, "    MOVL    XAR7, #_%-16s    ; XAR7 = &coef pointer\r\n", plan.coefVariable.c_str());
    const int position = TiInputs(out, plan, parameters);
    Append(out,
           "\r\n\t.if(TFA%c>0) ; TFA has the scaling bits for right "
           "shift\r\n\t\tMOVL\tXAR5,\t#(_sinGenVars+1)\r\n\t\tMOV\t\tAH,\t*XAR5\r\n\t\tASR\t\tAH,#TFA%c\r\n\t\tADD\t\t"
           "AL,AH\t\r\n\t\tMOVL\tXAR5,\t#_vsig\r\n\t\tMOV\t\t*XAR5, AL\r\n\t.endif\r\n",
           channel, channel);
    TiWalk walk{plan, parameters, period, {}, {}};
    out += "\r\n";
    // Moves the text so far into the walk, because withOperand appends there. Until the swap back
    // at the end, new text has to go to walk.out; anything added to out would be lost from the
    // result.
    walk.out.swap(out);
    // XAR4 has just been loaded with the start of the state variable, which matches the initial
    // base of 0. A position above 7 is re-based here, and the walk goes on from that base.
    walk.withOperand("    MOV      ", position, "");
    Append(walk.out, ",     AL     ;save to pState = %s\r\n", plan.stateName(position).c_str());
    walk.out += "\r\n; Solve the matrix\r\n";
    for (const WalkEvent& event : SolveWalk(plan, position))
        walk.event(event);
    walk.out += "; propagate states\r\n";
    for (const DelayCopy& copy : plan.delays) {
        Append(walk.out, ";        %s.%s = %s.%s;\r\n", plan.stateVariable.c_str(), plan.stateName(copy.to).c_str(),
               plan.stateVariable.c_str(), plan.stateName(copy.from).c_str());
        // The copy goes through AH. Either operand may re-base XAR4, so the read has to be
        // requested before the write.
        walk.withOperand("    MOV AH, ", copy.from, "\r\n");
        walk.withOperand("    MOV ", copy.to, ",    AH\r\n");
    }
    walk.out += "\r\n  LRETR\r\n";
    out.swap(walk.out);
    result.ok = true;
    return result;
}

} // namespace browser::dspcode
