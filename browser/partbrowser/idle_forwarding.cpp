/*
 * Calls the drawing's idle step with rising counts, so a step answering false at count 2 makes
 * Kick return 3.
 */
#include "browser/partbrowser/idle_forwarding.h"

#include <utility>

namespace browser {

IdleForwarding::IdleForwarding(DrawingIdle drawingIdle)
    : drawingIdle_(std::move(drawingIdle)), active_(static_cast<bool>(drawingIdle_))
{
}

int IdleForwarding::Kick()
{
    if (!active_)
        return 0;
    int count = 0;
    while (count <= kLastCount && drawingIdle_(count++)) {
    }
    return count;
}

} // namespace browser
