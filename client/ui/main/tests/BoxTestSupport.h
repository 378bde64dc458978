#pragma once
// What the button box tests share: a picture source that draws each layout
// and I/O button picture in a colour that names it, restartable timers on a
// clock of the test's own, and a pattern file of n one-cell patterns of
// which pattern k needs at least k + 1 cameras.

#include "client/display/DisplayPattern.h"
#include "client/ui/main/BoxTimer.h"
#include "framework/NotifyWnd.h"
#include "framework/interfaces/GuiModule.h"

#include <map>
#include <string>

class FakeBoxPictures final : public ILayoutPictures {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    LONG GetPictureCount() override { return 0; }
    BOOL GetPicture(LONG, IDisplayPattern* pattern, LONG, BOOL selected, CModuleImage* out) override
    {
        const DWORD colour = 0xFF000000u | (pattern ? static_cast<DWORD>(pattern->GetAreaCount()) << 8 : 0xFF00u) |
                             (selected ? 1u : 0u);
        return Fill(out, 20, 15, colour);
    }
    // Colour 0xFF ggg bb ss: group, button, state.
    BOOL GetButtonPicture(LONG group, LONG, LONG button, LONG state, CModuleImage* out) override
    {
        ++buttonPictures;
        return Fill(out, 24, 24, ButtonColour(group, button, state));
    }
    static DWORD ButtonColour(LONG group, LONG button, LONG state)
    {
        return 0xFF000000u | static_cast<DWORD>(group) << 16 | static_cast<DWORD>(button) << 8 |
               static_cast<DWORD>(state);
    }
    int buttonPictures = 0;

private:
    static BOOL Fill(CModuleImage* out, LONG w, LONG h, DWORD colour)
    {
        out->width = w;
        out->height = h;
        if (!out->pixels || out->capacity < w * h * 4)
            return FALSE;
        for (LONG i = 0; i < w * h; ++i)
            reinterpret_cast<DWORD*>(out->pixels)[i] = colour;
        return TRUE;
    }
};

// Timers as SetTimer keeps them (periodic until stopped, a start replaces
// the running one), fired by Advance into the target's WM_TIMER.
class FakeBoxTimers {
public:
    explicit FakeBoxTimers(CNotifyTarget2* target = nullptr) : m_target(target) {}
    void SetTarget(CNotifyTarget2* target) { m_target = target; }
    BoxTimerFunction Function()
    {
        return [this](HWND, UINT id, UINT ms) {
            if (ms > 0)
                m_timers[id] = Timer{m_now + ms, ms};
            else
                m_timers.erase(id);
        };
    }
    // Moves the clock on in 10 ms steps, firing what is due.
    void Advance(DWORD ms)
    {
        const DWORD end = m_now + ms;
        while (m_now < end) {
            m_now = std::min(end, m_now + 10);
            for (auto it = m_timers.begin(); it != m_timers.end();) {
                const UINT id = it->first;
                if (it->second.due > m_now) {
                    ++it;
                    continue;
                }
                it->second.due = m_now + it->second.period;
                if (m_target)
                    m_target->OnMessage(WM_TIMER, id, 0);
                it = m_timers.upper_bound(id);
            }
        }
    }
    bool IsRunning(UINT id) const { return m_timers.count(id) != 0; }
    DWORD Now() const { return m_now; }

private:
    struct Timer {
        DWORD due;
        UINT period;
    };
    CNotifyTarget2* m_target;
    DWORD m_now = 0;
    std::map<UINT, Timer> m_timers;
};

// n one-cell patterns; pattern k is shown from k + 1 cameras on.
inline std::string OneCellPatterns(int n)
{
    std::string text;
    for (int k = 0; k < n; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "[PATTERN_%02d]\n", k);
        text += name;
        text += "LATTICE=(1,1)\nSIDEBAR=(" + std::to_string(k + 1) + ",-1)\nAREA_00=(0,0);(1,1)\n\n";
    }
    return text;
}
