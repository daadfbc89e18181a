// The drawing's idle processing while the Part Browser runs modally: the
// schematic editor's idle steps go on through the drawing's OnIdle. The
// forwarding belongs to one dialog: it is on when the dialog is opened from
// a drawing, and goes off for good once the dialog becomes active or goes.
#pragma once

#include <functional>

namespace browser {

class IdleForwarding {
public:
    // One step of the drawing's idle processing for a count; true while
    // more work remains.
    using DrawingIdle = std::function<bool(int count)>;
    // The highest count one idle pass forwards.
    static constexpr int kLastCount = 4;

    // Forwarding is on when there is a drawing to forward to.
    explicit IdleForwarding(DrawingIdle drawingIdle);

    bool active() const noexcept { return active_; }
    // One idle pass: the drawing's idle step with 0, 1, ... kLastCount in
    // turn while it answers that more remains; nothing once off. Answers
    // how many steps were asked for.
    int Kick();
    void Stop() noexcept { active_ = false; }

private:
    DrawingIdle drawingIdle_;
    bool active_;
};

} // namespace browser
