/*
 * Decides sizes, rectangles and caption timing for drawing pictures, without touching pixels. The
 * caller passes the present texture size in and gets the next one back; only the caption throttle
 * keeps state between calls.
 */
#include "client/display/UploadPlan.h"

#include "client/display/DisplayClock.h"

#include <algorithm>
#include <cstdint>

namespace {

SIZE Grown(SIZE texture, int width, int height)
{
    return SIZE{std::max<LONG>(texture.cx, width), std::max<LONG>(texture.cy, height)};
}

int EvenDown(int v) { return v & ~1; }

} // namespace

CUploadPlan PlanYv12Upload(int width, int height, SIZE target, SIZE texture, int maxSide)
{
    CUploadPlan plan;
    plan.texture = texture;
    if (width < 1 || height < 1 || target.cx < 1 || target.cy < 1 || maxSide < 2) {
        plan.skip = true;
        return plan;
    }
    // The texture grows per side and is capped at maxSide: 320 x 240 with a 300 x 400 picture
    // becomes 320 x 400.
    const int w = std::min(width, maxSide);
    const int h = std::min(height, maxSide);
    plan.texture = Grown(texture, w, h);
    if (width <= maxSide && height <= maxSide) {
        plan.shown = SIZE{width, height};
        return plan;
    }
    plan.scaled = true;
    plan.smooth = true;
    // A 6000 x 3000 picture for a 1281 x 721 target with maxSide 4096 is shown as 1280 x 720. A
    // target side of 1 becomes 0, which skips the picture.
    plan.shown = SIZE{EvenDown(std::min({static_cast<int>(target.cx), width, maxSide})),
                      EvenDown(std::min({static_cast<int>(target.cy), height, maxSide}))};
    if (plan.shown.cx < 1 || plan.shown.cy < 1)
        plan.skip = true;
    return plan;
}

RECT OverlayCellRect(const RECT& cell, int windowWidth, int windowHeight)
{
    const RECT window{0, 0, windowWidth, windowHeight};
    RECT r{};
    if (!IntersectRect(&r, &cell, &window))
        return RECT{};
    // Left and top move first because the parity tests below measure from them: columns 3 to 9
    // become 2 to 9, then 2 to 10.
    r.left = EvenDown(r.left);
    r.top = EvenDown(r.top);
    if ((r.right - r.left) % 2)
        ++r.right;
    if ((r.bottom - r.top) % 2)
        ++r.bottom;
    return r;
}

bool CCaptionThrottle::Due(int position, DWORD now, bool drawNow)
{
    if (position < 0 || position >= kMaxCells)
        return drawNow;
    const auto i = static_cast<size_t>(position);
    // m_drawn is needed because 0 is a valid tick and cannot mean "not drawn yet". A difference of
    // exactly 500 ms still waits.
    if (!drawNow && m_drawn[i] && TickDiff(now, m_last[i]) <= static_cast<std::int32_t>(kIntervalMs))
        return false;
    m_last[i] = now;
    m_drawn[i] = true;
    return true;
}

void CCaptionThrottle::Reset() { m_drawn.fill(false); }
