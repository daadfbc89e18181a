/*
 * Flattens the plan's rows into one ordered list of events while tracking where the state pointer
 * stands. Terms and markers step the pointer themselves, so a Move is added only when the next
 * column is not where the last step ended. A forward row's result stays pending until the
 * following backward row reaches its place.
 */
#include "browser/dspcode/solve_walk.h"

namespace browser::dspcode {

namespace {

struct Walker {
    std::vector<WalkEvent> events;
    int position = 0;
    int row = 0;
    bool firstRow = true;

    void add(WalkEvent event)
    {
        event.row = row;
        event.firstRow = firstRow;
        events.push_back(event);
    }
    void moveTo(int target)
    {
        if (target == position)
            return;
        WalkEvent move;
        move.kind = WalkEventKind::Move;
        move.from = position;
        move.to = target;
        add(move);
        position = target;
    }
};

} // namespace

std::vector<WalkEvent> SolveWalk(const DspPlan& plan, int startPosition)
{
    Walker walker;
    walker.position = startPosition;
    const int j = plan.firstSolvedRow;
    // This move comes before any row is entered, so it carries row 0 and firstRow true.
    walker.moveTo(j % 2 == 0 ? j : plan.stateCount());
    int pendingStore = -1;
    for (const WalkRow& row : plan.rows) {
        walker.row = row.row;
        if (row.forward) {
            // The backward row that follows needs an entry at this column, term or marker, or
            // StoreA is not emitted.
            pendingStore = row.row + 1;
            walker.add({WalkEventKind::StartA});
            for (const WalkEntry& entry : row.entries) {
                walker.moveTo(entry.column);
                WalkEvent term{WalkEventKind::TermA};
                term.column = entry.column;
                term.coefficient = entry.coefficient;
                term.lastTerm = entry.column == row.lastTermColumn;
                walker.add(term);
                walker.position = entry.column + 1;
            }
        } else {
            walker.add({WalkEventKind::StartB});
            for (const WalkEntry& entry : row.entries) {
                walker.moveTo(entry.column);
                WalkEvent term{entry.marker ? WalkEventKind::Marker : WalkEventKind::TermB};
                term.column = entry.column;
                term.coefficient = entry.coefficient;
                term.lastTerm = !entry.marker && entry.column == row.lastTermColumn;
                walker.add(term);
                walker.position = entry.column - 1;
                // The pointer has just stepped onto the forward row's state, so the store needs no
                // move. It must precede the next term, which may read that state: in a walk of rc,
                // out is stored and then multiplied by A12.
                if (pendingStore == entry.column) {
                    WalkEvent store{WalkEventKind::StoreA};
                    store.to = entry.column - 1;
                    walker.add(store);
                    pendingStore = -1;
                }
            }
            walker.moveTo(row.row);
            WalkEvent store{WalkEventKind::StoreB};
            store.to = row.row;
            walker.add(store);
        }
        walker.firstRow = false;
    }
    return walker.events;
}

} // namespace browser::dspcode
