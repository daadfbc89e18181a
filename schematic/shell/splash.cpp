/*
 * Lets the splash show at most once per SplashState and swallows the key or mouse press that hides
 * it; also places the notice lines.
 */
#include "schematic/shell/splash.h"

namespace drav5 {

bool SplashState::BeginShow()
{
    if (!m_enabled || m_used)
        return false;
    // Hide leaves this set, so a second BeginShow fails.
    m_used = true;
    m_shown = true;
    return true;
}

bool SplashState::Consumes(Input input)
{
    if (!m_shown || input == Input::Other)
        return false;
    Hide();
    return true;
}

std::array<NoticeOrigin, 3> NoticeOrigins(int pictureWidth, int pictureHeight, int firstWidth, int lineHeight)
{
    const int x = pictureWidth - firstWidth - 5;
    return {NoticeOrigin{x, pictureHeight - 3 * lineHeight - 5}, NoticeOrigin{x, pictureHeight - 2 * lineHeight - 5},
            NoticeOrigin{x, pictureHeight - lineHeight - 5}};
}

} // namespace drav5
