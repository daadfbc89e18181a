// The per-sample solve as a list of events: the rows of the plan walked with
// a state pointer that moves as little as possible. Forward rows accumulate
// in accumA and are stored by the backward row after them when it passes the
// column above their row; backward rows accumulate in accumB and store at
// their own row. The C and TI writers render these events; the dsPIC writer
// walks the same rows with its own pointer steps.
#pragma once

#include "browser/dspcode/dsp_plan.h"

#include <vector>

namespace browser::dspcode {

enum class WalkEventKind {
    Move,   // pointer from -> to
    StartA, // forward row: accumA = 0
    TermA,  // accumA += coefficient * state[column], pointer to column + 1
    StartB, // backward row: accumB = 0
    TermB,  // accumB += coefficient * state[column], pointer to column - 1
    Marker, // pointer steps down past column without a term
    StoreA, // state[to] = accumA >> radix (the forward row's result)
    StoreB, // state[to] = accumB >> radix (this backward row's result)
};

struct WalkEvent {
    WalkEventKind kind = WalkEventKind::Move;
    int row = 0;
    int column = 0;       // TermA, TermB, Marker
    int from = 0;         // Move
    int to = 0;           // Move target; the state of StoreA and StoreB
    int coefficient = -1; // TermA, TermB
    bool lastTerm = false;
    bool firstRow = false; // the event belongs to the walk's first row
};

// The events after an input section that left the pointer at startPosition.
std::vector<WalkEvent> SolveWalk(const DspPlan& plan, int startPosition);

} // namespace browser::dspcode
