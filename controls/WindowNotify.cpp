#include "controls/WindowNotify.h"

namespace {
WindowPoster g_poster = nullptr;
}

void SetWindowPoster(WindowPoster poster)
{
    g_poster = poster;
}

bool CWindowNotify::PostWith(WPARAM w) const
{
    if (!target || !g_poster)
        return false;
    return g_poster(target, message, w, lParam) != FALSE;
}
