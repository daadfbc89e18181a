// The schematic view's timers as state that its window drives: which timer
// runs how often, the blinking square that marks the current point, the
// resting-mouse wait before a value tip, and the watch that ends a
// two-point probe when Ctrl comes up. The window owns the real timers; the
// rules here say when to start them and what each tick does.
#pragma once

#include "platform/records.h"

#include <cstdint>
#include <vector>

namespace schematic {

using platform::Point32;
using platform::Rect32;

// The view's timers by their ids.
enum ViewTimerId : int {
    kClickTimerId = 1,      // a press that may become a click, one shot
    kPanTimerId = 2,        // panning outside the window, restarted by each tick
    kBlinkTimerId = 3,      // one blink step of the marker, restarted while ticks are left
    kAutoScrollTimerId = 4, // a drag outside the window
    kTipTimerId = 8,        // the mouse at rest: the value tip
    kCtrlTimerId = 9,       // the Ctrl-release watch of a two-point probe
    kDspTimerId = 11,       // DSP streaming
};

// The period of a timer in milliseconds; DSP streaming runs every
// dspRefRate tenths of a second. 0 for an unknown id.
int ViewTimerPeriod(int id, int dspRefRate = 0);

// The blinking marker of the current point: ten ticks of 250 ms show and
// hide a square drawn by inverting the screen (so drawing it twice at one
// place restores the screen). A run starts with the marker hidden and ends
// with it hidden.
class MarkerBlink {
public:
    static constexpr int kTicks = 10;
    // Half the square's side, view units.
    static constexpr std::int32_t kHalfSide = 150;

    // After a paint: ten ticks from now, unless blinking is off. True when
    // the timer must be started (it was not running).
    bool Start();
    // On a mouse move: a new run only when none is running.
    bool Restart();
    // A button press, losing the focus, another tool: a shown marker goes
    // and blinking stays off until Allow.
    void Stop();
    void Allow() { m_off = false; }
    // The blink timer fired (it stopped itself); true when it must run
    // again. place is the current point.
    bool Tick(Point32 place);
    // Before the window repaints its background: a running blink hides its
    // marker first, so that no stale square survives.
    void BeforeRepaint();

    bool Running() const { return m_running; }
    bool Off() const { return m_off; }
    int TicksLeft() const { return m_count; }
    // The squares' centres now inverted on the screen (view units): what a
    // paint draws over the page.
    const std::vector<Point32>& Inverted() const { return m_inverted; }
    // The square about a centre, view units (y up).
    static Rect32 Square(Point32 centre);

private:
    // Draws the marker at place, first erasing the one shown when the run
    // restarted or ends; eraseOnly only erases.
    void Draw(bool eraseOnly, Point32 place);
    void Invert(Point32 centre);

    int m_count = 0;
    bool m_off = true;
    bool m_running = false;
    Point32 m_shown{};   // where the marker was drawn while 2 or more ticks were left
    int m_lastCount = 0; // the ticks left at the last drawing
    std::vector<Point32> m_inverted;
};

// The value tip: shown 500 ms after the mouse comes to rest, gone when it
// moves again or a button goes down.
class RestingTip {
public:
    // A move without a button to a client point. True when it is a new
    // position: the window then repaints the shown tip's rectangle (when
    // Shown answered one before) and starts the tip timer again.
    bool Move(Point32 client);
    // The tip timer fired: true once per rest, when the tip is to be looked
    // for (later ticks do nothing until the next move).
    bool Tick();
    void Shown(const Rect32& rect) { m_rect = rect; }
    // The rectangle of a shown tip to repaint, left -1 when none; the tip
    // counts as gone afterwards.
    Rect32 Hide();
    // A button went down: no tip comes for this rest, a shown one goes.
    Rect32 ButtonDown();
    bool Pending() const { return m_pending; }
    const Rect32& TipRect() const { return m_rect; }

private:
    bool m_pending = false;
    bool m_moved = false;
    Point32 m_last{};
    Rect32 m_rect{-1, -1, -1, -1};
};

// The watch over a two-point probe's first point while Ctrl is held.
class CtrlReleaseWatch {
public:
    // True when the timer must be started.
    bool Start();
    // A tick: true when Ctrl is up, which ends the probe (the window drops
    // the first point and restores its cursor); the watch stops then.
    bool Tick(bool ctrlDown);
    bool Running() const { return m_running; }

private:
    bool m_running = false;
};

} // namespace schematic
