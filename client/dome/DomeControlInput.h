#pragma once
// CDomeControlInput: the one object of the client that turns operator input
// into dome actions. Its model: the bindings of 38 joystick slots, 3 mouse
// slots and a list of keys to actions of the dome action table
// (DomeCommandList.h), in four sets, one per input mode (set 0 also serves
// every mode as the fallback); the input mode and the mode to return to; the
// joystick and its dead zone. Its processing: keys (PreTranslateInput with a
// message), the joystick (PreTranslateInput without one, on the main
// window's joystick timer) and the mouse (the camera panel's handlers).
// Steering actions 1..5 are summed over all bindings into five speeds, sent
// once per event or poll (FlushSpeeds); one-shot dome actions go out when
// their input leaves 0; client actions go to the observer, the main window.
//
// Threads: the GUI thread is the only caller in practice. One recursive lock
// guards every member; each operation holds it for its whole duration, and
// PreTranslateInput holds it while it calls the observer and the dome: the
// observer may call back (SetMode, ApplyPendingMode, a synthetic key that
// re-enters PreTranslateInput) on the same thread. The mouse handlers read
// without it, on the GUI thread like every writer of what they read. The
// mode-change message is posted, never sent, so its receiver runs after the
// lock is released.

#include "client/dome/DomeControl.h"
#include "client/dome/DomeJoystick.h"
#include "framework/BaseObject.h"
#include "platform/msg/Message.h"
#include "platform/sync/CriticalSection.h"
#include "platform/ui/GdiTypes.h"

#include <array>
#include <string>
#include <vector>

// One binding of a joystick slot, a mouse slot or a key.
struct DomeBinding {
    int action = 0;         // of the dome action table; 0 = none
    double param = 1.0;     // a factor (actions 1..5) or a number (the others)
    double previous = 0.0;  // the last value this binding saw
    WORD virtualKey = 0;    // keys only: Windows virtual-key code
    WORD modifiers = 0;     // keys only: bit 0 Shift, bit 1 Ctrl
};

inline constexpr int kDomeMouseSlots = 3;
inline constexpr int kDomeBindingSets = 4;
inline constexpr WORD kDomeModifierShift = 1;
inline constexpr WORD kDomeModifierCtrl = 2;

struct DomeBindingSet {
    std::array<DomeBinding, kJoystickSlots> joystick;
    // 0 horizontal (pan factor of a left-button drive), 1 vertical (tilt
    // factor), 2 wheel (zoom factor).
    std::array<DomeBinding, kDomeMouseSlots> mouse;
    std::vector<DomeBinding> keys; // in the order added
};

// The input modes; each selects the binding set of its number.
enum DomeInputMode : DWORD {
    kDomeModeCommon = 0,
    kDomeModeView = 1,
    kDomeModePtz = 2,
    kDomeModeText = 3,
};

// The main window's side of the input: client actions.
class CDomeControlInputObserver {
public:
    // A bound input changed its value; the result is ignored.
    virtual BOOL OnInputActivity() = 0;
    // A bound input became active (value != 0 after 0) or inactive (0 after
    // != 0). On becoming active TRUE consumes the action: no dome command
    // follows. On becoming inactive the result is ignored.
    virtual BOOL OnAction(int action, double param, double value, double previous) = 0;

protected:
    ~CDomeControlInputObserver() = default;
};

class CDomeControlInput : public CBaseObject {
public:
    // Loads only "keycount" values in this range; outside it the key list
    // stays as it is.
    static constexpr int kMaxStoredKeys = 1024;

    // Mode 1, no pending mode, joystick none, dead zone 0.2, and the
    // defaults of set 0: X pan, Y tilt, buttons 3 and 4 zoom out and in,
    // F1..F10 recall and Shift+F1..F10 save positions 0..9, the arrows pan
    // and tilt at half speed, the mouse slots pan, tilt and zoom.
    CDomeControlInput();
    ~CDomeControlInput() override = default;

    // "controls".
    std::string GetName() const override;
    // "DomeControl settings."
    std::string GetDescription() const override;
    // Joystick id and dead zone, then per set: its 38 joystick slots, its
    // keys, its 3 mouse slots. The mode and the joystick's capabilities are
    // not stored.
    void Exchange(CStorage& store) override;

    // Bindings. A set is 0..3, a joystick slot 0..37, a mouse slot 0..2;
    // anything else is ignored or answered with 0 / 0.0.
    int GetJoystickCommand(DWORD set, DWORD slot);
    double GetJoystickParam(DWORD set, DWORD slot);
    void SetJoystickBinding(DWORD set, DWORD slot, int action, double param);
    int GetMouseCommand(DWORD set, DWORD slot);
    double GetMouseParam(DWORD set, DWORD slot);
    void SetMouseBinding(DWORD set, DWORD slot, int action, double param);
    int GetKeyCount(DWORD set);
    // Callers pass index < GetKeyCount(set); outputs untouched otherwise.
    void GetKeyAt(DWORD set, int index, WORD* virtualKey, WORD* modifiers);
    // Action and parameter of entry index (< GetKeyCount(set)); 0 / 0.0
    // otherwise. A set may bind one key twice: only the index tells the
    // entries apart.
    int GetKeyCommandAt(DWORD set, int index);
    double GetKeyParamAt(DWORD set, int index);
    // The first entry with exactly this key and these modifiers.
    int GetKeyCommand(DWORD set, WORD virtualKey, WORD modifiers);
    double GetKeyParam(DWORD set, WORD virtualKey, WORD modifiers);
    // Appends; an entry with the same key stays in front of it.
    void AddKeyBinding(DWORD set, WORD virtualKey, WORD modifiers, int action, double param);
    void ClearKeyBindings(DWORD set);

    // Limited to 0.0..1.0.
    void SetDeadZone(double deadZone);
    double GetDeadZone();
    DWORD GetJoystickId();

    // Entering mode 3 (text input) remembers the mode it left;
    // ApplyPendingMode returns there. Every call with another mode, and one
    // with a mode above 3 (which changes nothing), posts the notify window
    // its message.
    void SetMode(DWORD mode);
    void ApplyPendingMode();
    DWORD GetMode();
    DWORD GetPendingMode();
    void SetNotifyWindow(HWND window, UINT message);

    // The joystick to read (kNoJoystick: none) with its capabilities read
    // once now and one sample read; the failure of either (the later one
    // wins) becomes errorText when given. Always TRUE.
    BOOL OpenJoystick(DWORD joystickId, std::string* errorText = nullptr);

    // A key message (WM_KEYDOWN, WM_KEYUP) or, with null, a poll of the
    // joystick and the end of a wheel zoom. TRUE: the key was bound and the
    // caller drops the message; for a poll, TRUE when a joystick is chosen.
    BOOL PreTranslateInput(const MSG* msg);
    // The camera panel's mouse, in the coordinates of the video rectangle.
    BOOL OnLButtonDown(UINT flags, int x, int y);
    BOOL OnLButtonUp(UINT flags, int x, int y);
    BOOL OnMouseWheel(UINT flags, short delta, int x, int y);
    // The dome the input drives (the selected camera's), with its
    // click-to-position flag; ends a mouse drive and a wheel zoom without
    // telling either dome.
    void SetActiveDome(CDomeControl* dome, BOOL clickToPosition);
    CDomeControl* GetActiveDome();
    void SetVideoRect(const RECT* rect);
    void EnableMouseControl(BOOL enable);
    void SetObserver(CDomeControlInputObserver* observer);

    // The steps of PreTranslateInput; the caller holds the lock.
    BOOL HandleKey(double value, WPARAM virtualKey, LPARAM lParam);
    void RunAction(DomeBinding& binding, double value);
    void FlushSpeeds();

private:
    DomeBindingSet* Set(DWORD set) { return set < kDomeBindingSets ? &m_sets[set] : nullptr; }
    DomeBinding* Joystick(DWORD set, DWORD slot);
    DomeBinding* Mouse(DWORD set, DWORD slot);
    DomeBinding* FindKey(DWORD set, WORD virtualKey, WORD modifiers);
    // The one-shot dome operation of an action 6..34 or a user command
    // (35..54); nothing for any other action. Active dome set.
    void RunDomeAction(int action, double param);
    void PollJoystick();
    void ExchangeBinding(CStorage& store, DomeBinding& binding);
    void ExchangeKeys(CStorage& store, DomeBindingSet& set, const std::string& suffix);

    CCriticalSection m_lock;
    // Guarded by m_lock (the mouse handlers read on the GUI thread without it):
    CDomeControlInputObserver* m_pObserver = nullptr;
    DWORD m_mode = kDomeModeView;
    DWORD m_pendingMode = 0;
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    RECT m_videoRect = {};
    BOOL m_bMouseDriving = FALSE;
    BOOL m_bClickToPosition = FALSE;
    BOOL m_bWheelZoomActive = FALSE;
    CDomeControl* m_pActiveDome = nullptr;
    BOOL m_bMouseEnabled = FALSE;
    JOYCAPSA m_joystickCaps = {};
    std::array<DomeBindingSet, kDomeBindingSets> m_sets;
    std::array<double, 5> m_speed = {};
    std::array<double, 5> m_lastSpeed = {};
    std::array<BOOL, 5> m_touched = {};
    DWORD m_joystickId = kNoJoystick;
    double m_deadZone = 0.2;
};
