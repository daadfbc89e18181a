// The start-up splash: whether it may show, whether it shows now, which
// input hides it (and is swallowed), and where the maker's notice stands.
#pragma once

#include <array>

namespace drav5 {

class SplashState {
public:
    enum class Input { KeyDown, MouseDown, Other };
    static constexpr int kShowMs = 3000;

    // Set once at start-up from the command line.
    void Enable(bool enabled) { m_enabled = enabled; }
    // True when the splash is to be shown now (enabled, never shown before).
    bool BeginShow();
    // Hidden for good: by its timer, by input or before a message.
    void Hide() { m_shown = false; }
    bool Shown() const { return m_shown; }
    // True when the input hides the splash and is not passed on.
    bool Consumes(Input input);

private:
    bool m_enabled = false;
    bool m_used = false;
    bool m_shown = false;
};

struct NoticeOrigin {
    int x = 0, y = 0;
    friend bool operator==(const NoticeOrigin&, const NoticeOrigin&) = default;
};

// The three lines of the notice at the bottom right of a picture: all start
// where the first line (firstWidth wide, lineHeight high) ends 5 pixels from
// the right edge; the last ends 5 pixels above the bottom.
std::array<NoticeOrigin, 3> NoticeOrigins(int pictureWidth, int pictureHeight, int firstWidth, int lineHeight);

} // namespace drav5
