#pragma once
// One dome input driving one real dome device, for the processing tests:
// the observer's calls and the device's commands (through a recording
// sender) land in one list, in order. "dome 1 ..." is code 1 with its six
// parameters; "action 10 0 1 0" is OnAction(10, param 0, value 1,
// previous 0).

#include "client/dome/DomeControlInput.h"
#include "client/dome/tests/DomeTestSupport.h"
#include "platform/msg/KeyState.h"

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

inline std::string Num(double v)
{
    std::ostringstream out;
    out << (v == 0.0 ? 0.0 : v); // -0.0 reads as 0
    return out.str();
}

// Writes the dome's commands and the observer's calls into one list.
class CCallLog : public IDomeCommandSender, public CDomeControlInputObserver {
public:
    BOOL SendDomeCommand(const DomeCommandRecord& c) override
    {
        std::string line = "dome " + std::to_string(c.code);
        for (double p : c.param)
            line += " " + Num(p);
        calls.push_back(line);
        return TRUE;
    }
    BOOL OnInputActivity() override
    {
        ++activity;
        return TRUE;
    }
    BOOL OnAction(int action, double param, double value, double previous) override
    {
        calls.push_back("action " + std::to_string(action) + " " + Num(param) + " " + Num(value) + " " + Num(previous));
        if (onAction)
            onAction(action, value);
        return consume.count(action) ? TRUE : FALSE;
    }

    std::vector<std::string> calls;
    int activity = 0;
    std::set<int> consume;
    std::function<void(int, double)> onAction;
};

// What a scenario does, one step at a time.
struct Step {
    enum Kind { KeyDown, KeyUp, SysKeyDown, Poll, Click, Release, Wheel } kind;
    WPARAM key = 0;
    bool shift = false, ctrl = false;
    int x = 0, y = 0, delta = 0;
    BOOL result = FALSE;
};
inline Step Down(WPARAM key, BOOL result = TRUE, bool shift = false, bool ctrl = false)
{
    return {Step::KeyDown, key, shift, ctrl, 0, 0, 0, result};
}
inline Step Up(WPARAM key, BOOL result = TRUE) { return {Step::KeyUp, key, false, false, 0, 0, 0, result}; }

// One input driving one dome, with the observer and the sender logging.
struct Rig {
    Rig()
    {
        input.SetObserver(&log);
        input.SetActiveDome(&dome, FALSE);
        input.EnableMouseControl(TRUE);
        const RECT rect{100, 50, 300, 250};
        input.SetVideoRect(&rect);
    }

    BOOL Run(const Step& s)
    {
        SetKeyState(0x10, s.shift);
        SetKeyState(0x11, s.ctrl);
        MSG msg{};
        msg.wParam = s.key;
        switch (s.kind) {
        case Step::KeyDown: msg.message = WM_KEYDOWN; return input.PreTranslateInput(&msg);
        case Step::KeyUp: msg.message = WM_KEYUP; return input.PreTranslateInput(&msg);
        case Step::SysKeyDown: msg.message = WM_SYSKEYDOWN; return input.PreTranslateInput(&msg);
        case Step::Poll: return input.PreTranslateInput(nullptr);
        case Step::Click: return input.OnLButtonDown(0, s.x, s.y);
        case Step::Release: return input.OnLButtonUp(0, s.x, s.y);
        case Step::Wheel: return input.OnMouseWheel(0, static_cast<short>(s.delta), s.x, s.y);
        }
        return FALSE;
    }

    CCallLog log;
    CDomeState state;
    CDomeControl dome{&log, &state};
    CDomeControlInput input;
};

