/*
 * Turns joystick, key and mouse input into commands for the active dome by way of bindings, each
 * joining an input to an action number and a parameter. PreTranslateInput takes key messages and,
 * with a null message, polls the joystick; both ways look in the current mode's set, fall back to
 * set 0 and end in RunAction. RunAction collects actions 1..5 as speeds and, on a press, offers
 * the action to the observer before the dome. FlushSpeeds then sends the collected speeds once per
 * PreTranslateInput call. The mouse handlers skip this path and call the dome directly, and
 * Exchange loads or stores the bindings.
 */
#include "client/dome/DomeControlInput.h"

#include "client/dome/DomeCommandList.h"
#include "client/dome/DomeInputGlobals.h"
#include "platform/msg/KeyState.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Standard Windows virtual-key codes. The function keys are consecutive, so kVkF1 + i reaches F1
// to F10 for i from 0 to 9.
constexpr UINT kVkShift = 0x10;
constexpr UINT kVkControl = 0x11;
constexpr UINT kVkLeft = 0x25;
constexpr UINT kVkUp = 0x26;
constexpr UINT kVkRight = 0x27;
constexpr UINT kVkDown = 0x28;
constexpr UINT kVkF1 = 0x70;

// The last action a binding may store: the table ends at 89.
constexpr int kMaxStoredAction = dome_action::kCount - 1;

DomeBinding KeyBinding(UINT key, WORD modifiers, int action, double param)
{
    DomeBinding b;
    b.virtualKey = static_cast<WORD>(key);
    b.modifiers = modifiers;
    b.action = action;
    b.param = param;
    return b;
}

// The format must take a string and then an int. With ".keyboard%s.keycmd%02d", suffix "1" and
// number 3 the result is ".keyboard1.keycmd03"; snprintf cuts a result longer than 63 characters.
std::string Numbered(const char* format, const std::string& suffix, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, suffix.c_str(), number);
    return text;
}

} // namespace

// Fills only set 0. The other sets need no defaults, since key and joystick lookups fall back to
// set 0 when the mode's own set has nothing for the input.
CDomeControlInput::CDomeControlInput()
{
    DomeBindingSet& common = m_sets[0];
    auto joystick = [&](int slot, int action, double param) {
        common.joystick[static_cast<size_t>(slot)].action = action;
        common.joystick[static_cast<size_t>(slot)].param = param;
    };
    joystick(0, dome_action::kPan, 1.0);
    joystick(1, dome_action::kTilt, 1.0);
    // Slots 8 and 9 drive zoom with opposite factors. When both go to 1.0 in the same poll, their
    // contributions -1.0 and 1.0 add up to 0.
    joystick(8, dome_action::kZoom, -1.0);
    joystick(9, dome_action::kZoom, 1.0);
    // The parameter is the position number, so F1 recalls position 0 and F10 position 9. The Shift
    // bindings below reuse the same keys; FindKey tells them apart by the modifiers.
    for (int i = 0; i < 10; ++i)
        common.keys.push_back(KeyBinding(kVkF1 + i, 0, dome_action::kRecallPosition, i));
    for (int i = 0; i < 10; ++i)
        common.keys.push_back(KeyBinding(kVkF1 + i, kDomeModifierShift, dome_action::kSavePosition, i));
    // A key gives the value 1.0 when down and 0.0 when up, so the arrows move at half speed and
    // stop on release.
    common.keys.push_back(KeyBinding(kVkLeft, 0, dome_action::kPan, -0.5));
    common.keys.push_back(KeyBinding(kVkRight, 0, dome_action::kPan, 0.5));
    common.keys.push_back(KeyBinding(kVkDown, 0, dome_action::kTilt, -0.5));
    common.keys.push_back(KeyBinding(kVkUp, 0, dome_action::kTilt, 0.5));
    common.mouse[0].action = dome_action::kPan;
    common.mouse[1].action = dome_action::kTilt;
    common.mouse[2].action = dome_action::kZoom;
}

// Prefix of each storage name built in Exchange and ExchangeKeys, so a change of this string cuts
// the link to settings already stored.
std::string CDomeControlInput::GetName() const { return "controls"; }

std::string CDomeControlInput::GetDescription() const { return "DomeControl settings."; }

// ---- bindings ----

DomeBinding* CDomeControlInput::Joystick(DWORD set, DWORD slot)
{
    // The pointer leads into m_sets, so it may be used only while m_lock is held. Null for a bad
    // set or slot is what lets the getters answer 0 and the setters do nothing.
    DomeBindingSet* s = Set(set);
    return s && slot < kJoystickSlots ? &s->joystick[slot] : nullptr;
}

DomeBinding* CDomeControlInput::Mouse(DWORD set, DWORD slot)
{
    DomeBindingSet* s = Set(set);
    return s && slot < kDomeMouseSlots ? &s->mouse[slot] : nullptr;
}

// The modifiers must match exactly: a binding for Shift is not found with Shift and Ctrl down. The
// first match wins, so a later duplicate is never reached. The pointer goes into the key list and
// is invalid after the list grows or is cleared.
DomeBinding* CDomeControlInput::FindKey(DWORD set, WORD virtualKey, WORD modifiers)
{
    DomeBindingSet* s = Set(set);
    if (!s)
        return nullptr;
    for (DomeBinding& b : s->keys)
        if (b.virtualKey == virtualKey && b.modifiers == modifiers)
            return &b;
    return nullptr;
}

// 0 stands both for an unbound input and for a set or slot that does not exist; callers cannot
// tell the two apart.
int CDomeControlInput::GetJoystickCommand(DWORD set, DWORD slot)
{
    CAutoLock lock(m_lock);
    const DomeBinding* b = Joystick(set, slot);
    return b ? b->action : 0;
}

double CDomeControlInput::GetJoystickParam(DWORD set, DWORD slot)
{
    CAutoLock lock(m_lock);
    const DomeBinding* b = Joystick(set, slot);
    return b ? b->param : 0.0;
}

void CDomeControlInput::SetJoystickBinding(DWORD set, DWORD slot, int action, double param)
{
    CAutoLock lock(m_lock);
    if (DomeBinding* b = Joystick(set, slot)) {
        b->action = action;
        b->param = param;
    }
}

int CDomeControlInput::GetMouseCommand(DWORD set, DWORD slot)
{
    CAutoLock lock(m_lock);
    const DomeBinding* b = Mouse(set, slot);
    return b ? b->action : 0;
}

double CDomeControlInput::GetMouseParam(DWORD set, DWORD slot)
{
    CAutoLock lock(m_lock);
    const DomeBinding* b = Mouse(set, slot);
    return b ? b->param : 0.0;
}

void CDomeControlInput::SetMouseBinding(DWORD set, DWORD slot, int action, double param)
{
    CAutoLock lock(m_lock);
    if (DomeBinding* b = Mouse(set, slot)) {
        b->action = action;
        b->param = param;
    }
}

int CDomeControlInput::GetKeyCount(DWORD set)
{
    CAutoLock lock(m_lock);
    const DomeBindingSet* s = Set(set);
    return s ? static_cast<int>(s->keys.size()) : 0;
}

// For a bad set or index the outputs are left untouched, so the caller must initialise them. Each
// call takes the lock by itself, and an index from GetKeyCount may no longer fit if the list
// changed in between.
void CDomeControlInput::GetKeyAt(DWORD set, int index, WORD* virtualKey, WORD* modifiers)
{
    CAutoLock lock(m_lock);
    const DomeBindingSet* s = Set(set);
    if (!s || index < 0 || index >= static_cast<int>(s->keys.size()))
        return;
    const DomeBinding& b = s->keys[static_cast<size_t>(index)];
    if (virtualKey)
        *virtualKey = b.virtualKey;
    if (modifiers)
        *modifiers = b.modifiers;
}

int CDomeControlInput::GetKeyCommandAt(DWORD set, int index)
{
    CAutoLock lock(m_lock);
    const DomeBindingSet* s = Set(set);
    if (!s || index < 0 || index >= static_cast<int>(s->keys.size()))
        return 0;
    return s->keys[static_cast<size_t>(index)].action;
}

double CDomeControlInput::GetKeyParamAt(DWORD set, int index)
{
    CAutoLock lock(m_lock);
    const DomeBindingSet* s = Set(set);
    if (!s || index < 0 || index >= static_cast<int>(s->keys.size()))
        return 0.0;
    return s->keys[static_cast<size_t>(index)].param;
}

int CDomeControlInput::GetKeyCommand(DWORD set, WORD virtualKey, WORD modifiers)
{
    CAutoLock lock(m_lock);
    const DomeBinding* b = FindKey(set, virtualKey, modifiers);
    return b ? b->action : 0;
}

double CDomeControlInput::GetKeyParam(DWORD set, WORD virtualKey, WORD modifiers)
{
    CAutoLock lock(m_lock);
    const DomeBinding* b = FindKey(set, virtualKey, modifiers);
    return b ? b->param : 0.0;
}

// Appends without looking for an equal key. To replace bindings, call ClearKeyBindings first;
// otherwise the older entry goes on winning in FindKey.
void CDomeControlInput::AddKeyBinding(DWORD set, WORD virtualKey, WORD modifiers, int action, double param)
{
    CAutoLock lock(m_lock);
    if (DomeBindingSet* s = Set(set))
        s->keys.push_back(KeyBinding(virtualKey, modifiers, action, param));
}

void CDomeControlInput::ClearKeyBindings(DWORD set)
{
    CAutoLock lock(m_lock);
    if (DomeBindingSet* s = Set(set))
        s->keys.clear();
}

void CDomeControlInput::SetDeadZone(double deadZone)
{
    CAutoLock lock(m_lock);
    // Limits the value to 0..1: -0.3 becomes 0 and 1.5 becomes 1.
    m_deadZone = deadZone <= 0.0 ? 0.0 : std::min(deadZone, 1.0);
}

double CDomeControlInput::GetDeadZone()
{
    CAutoLock lock(m_lock);
    return m_deadZone;
}

DWORD CDomeControlInput::GetJoystickId()
{
    CAutoLock lock(m_lock);
    return m_joystickId;
}

// ---- modes ----

void CDomeControlInput::SetMode(DWORD mode)
{
    CAutoLock lock(m_lock);
    if (mode == m_mode)
        return;
    if (mode <= kDomeModeText) {
        // Entering text mode remembers the mode being left, so this must run before m_mode is
        // overwritten. From mode 1, text mode sets the pending mode to 1; ApplyPendingMode then
        // returns to 1 and this line clears the pending mode again. 0 means there is nothing to
        // return to.
        m_pendingMode = mode == kDomeModeText ? m_mode : 0;
        m_mode = mode;
    }
    // The message carries no mode, so its receiver has to ask GetMode, and by then the mode may
    // have changed once more.
    if (m_notifyWindow)
        PostMessage(m_notifyWindow, m_notifyMessage, 0, 0);
}

void CDomeControlInput::ApplyPendingMode()
{
    CAutoLock lock(m_lock);
    // SetMode takes m_lock a second time on this thread, which works only because the lock is
    // recursive.
    if (m_pendingMode != 0 && m_pendingMode != m_mode)
        SetMode(m_pendingMode);
}

DWORD CDomeControlInput::GetMode()
{
    CAutoLock lock(m_lock);
    return m_mode;
}

DWORD CDomeControlInput::GetPendingMode()
{
    CAutoLock lock(m_lock);
    return m_pendingMode;
}

// A null window turns the mode messages off.
void CDomeControlInput::SetNotifyWindow(HWND window, UINT message)
{
    CAutoLock lock(m_lock);
    m_notifyWindow = window;
    m_notifyMessage = message;
}

// ---- storage ----

void CDomeControlInput::ExchangeBinding(CStorage& store, DomeBinding& binding)
{
    // The same calls serve loading and saving; the store decides the direction. The caller must
    // have selected the entry with SetName before.
    store.ExchangeInt("cmd", binding.action, 0, kMaxStoredAction, "Dome action of the binding");
    store.ExchangeDouble("param", binding.param, -1.0, 999.0, "Factor or number of the binding");
}

void CDomeControlInput::ExchangeKeys(CStorage& store, DomeBindingSet& set, const std::string& suffix)
{
    const std::string name = GetName();
    store.SetName(name + ".keyboard" + suffix);
    // When loading, 0 is what remains if the store has no count, and the check below then keeps
    // the present keys, such as the defaults of the constructor.
    int count = store.IsWriting() ? static_cast<int>(set.keys.size()) : 0;
    store.ExchangeInt("keycount", count, INT_MIN, INT_MAX, "Number of key bindings");
    // A count outside what a list of keys can hold (none stored, a
    // negative, a runaway number) leaves the list as it is.
    if (!store.IsWriting()) {
        if (count < 1 || count > kMaxStoredKeys)
            return;
        // Surplus entries go first, and the loop then overwrites the rest. With the 24 default
        // keys and a stored count of 2, the list shrinks to 2; with a count of 30, entries 24 to
        // 29 are appended one by one.
        if (set.keys.size() > static_cast<size_t>(count))
            set.keys.resize(static_cast<size_t>(count));
    }
    for (int i = 0; i < count; ++i) {
        // Only true when loading past the present end. As i rises by one and each pass adds at
        // most one entry, the index used below is always inside the list.
        if (set.keys.size() == static_cast<size_t>(i)) {
            DomeBinding zero;
            zero.param = 0.0;
            set.keys.push_back(zero);
        }
        DomeBinding& key = set.keys[static_cast<size_t>(i)];
        store.SetName(name + Numbered(".keyboard%s.keycmd%02d", suffix, i));
        store.ExchangeWord("virtualkeycode", key.virtualKey, 0, 65535, "Virtual-key code");
        store.ExchangeWord("modifiers", key.modifiers, 0, 65535, "Modifier keys: 1 Shift, 2 Ctrl");
        ExchangeBinding(store, key);
    }
}

void CDomeControlInput::Exchange(CStorage& store)
{
    CAutoLock lock(m_lock);
    const std::string name = GetName();
    store.SetName(name + ".joystick");
    store.ExchangeDword("joyid", m_joystickId, 0, 0xFFFFFFFFu, "Joystick id (4294967295: none)");
    store.ExchangeDouble("joydeadzone", m_deadZone, -1.0, 1.0, "Joystick dead zone");
    for (int s = 0; s < kDomeBindingSets; ++s) {
        DomeBindingSet& set = m_sets[static_cast<size_t>(s)];
        // Set 0 has no number in its names: its first key is stored under
        // "controls.keyboard.keycmd00", that of set 1 under "controls.keyboard1.keycmd00".
        const std::string suffix = s == 0 ? std::string() : std::to_string(s);
        for (int slot = 0; slot < kJoystickSlots; ++slot) {
            store.SetName(name + Numbered(".joystick%s.joycmd%02d", suffix, slot));
            ExchangeBinding(store, set.joystick[static_cast<size_t>(slot)]);
        }
        ExchangeKeys(store, set, suffix);
        for (int slot = 0; slot < kDomeMouseSlots; ++slot) {
            store.SetName(name + Numbered(".mouse%s.mousecmd%02d", suffix, slot));
            ExchangeBinding(store, set.mouse[static_cast<size_t>(slot)]);
        }
    }
}

// ---- joystick ----

BOOL CDomeControlInput::OpenJoystick(DWORD joystickId, std::string* errorText)
{
    CAutoLock lock(m_lock);
    // Cleared first, so that no capabilities of a former joystick stay behind when the query fails
    // or no joystick is chosen.
    m_joystickCaps = JOYCAPSA{};
    m_joystickId = joystickId;
    if (joystickId == kNoJoystick)
        return TRUE;
    UINT result = joyGetDevCapsA(joystickId, &m_joystickCaps, sizeof m_joystickCaps);
    if (result != JOYERR_NOERROR && errorText)
        JoystickErrorText(*errorText, result);
    double values[kJoystickSlots];
    // A trial read without a dead zone, made to detect a device that answers the query but cannot
    // be read. Failures are reported through errorText alone; the result is TRUE in each case.
    result = ReadJoystick(values, joystickId, &m_joystickCaps, 0.0);
    if (result != JOYERR_NOERROR && errorText)
        JoystickErrorText(*errorText, result);
    return TRUE;
}

// Runs under the m_lock taken by PreTranslateInput. OpenJoystick gets no error text here, and a
// failed read ends the poll before any action runs, leaving each binding's previous value as it
// was.
void CDomeControlInput::PollJoystick()
{
    // The capabilities are read again on every poll: a joystick plugged in
    // after the start is taken up without a restart.
    OpenJoystick(m_joystickId, nullptr);
    double values[kJoystickSlots];
    if (ReadJoystick(values, m_joystickId, &m_joystickCaps, m_deadZone) != JOYERR_NOERROR)
        return;
    for (DWORD slot = 0; slot < kJoystickSlots; ++slot) {
        // The mode is read again for every slot: an action of this poll may
        // have changed it.
        DomeBinding* binding = Joystick(m_mode, slot);
        // A slot with action 0 in the mode's set counts as unbound and takes the binding of set 0.
        if (!binding || binding->action == 0)
            binding = Joystick(0, slot);
        // Runs for unchanged values too; RunAction compares with the binding's previous value and
        // filters them out.
        if (binding->action != 0)
            RunAction(*binding, values[slot]);
    }
}

// ---- processing ----

BOOL CDomeControlInput::PreTranslateInput(const MSG* msg)
{
    // Held for the whole call, so observer callbacks and dome commands made from here run under
    // it.
    CAutoLock lock(m_lock);
    BOOL handled = FALSE;
    if (msg) {
        if (msg->message == WM_KEYDOWN)
            handled = HandleKey(1.0, msg->wParam, msg->lParam);
        else if (msg->message == WM_KEYUP)
            handled = HandleKey(0.0, msg->wParam, msg->lParam);
    } else {
        // The wheel has no release event, so the next poll ends the zoom it started. This comes
        // before the joystick is read, so that a zoom speed from the joystick in the same pass is
        // sent after the stop and not cancelled by it.
        if (m_bWheelZoomActive) {
            if (m_pActiveDome)
                m_pActiveDome->SetZoomSpeed(0.0);
            m_bWheelZoomActive = FALSE;
        }
        if (m_joystickId != kNoJoystick) {
            PollJoystick();
            handled = TRUE;
        }
    }
    // Runs after all slots or the key are handled, so that several changed inputs end up in one
    // set of speeds.
    FlushSpeeds();
    return handled;
}

BOOL CDomeControlInput::HandleKey(double value, WPARAM virtualKey, LPARAM)
{
    WORD modifiers = 0;
    // A negative GetKeyState result means the key is down.
    if (GetKeyState(kVkShift) < 0)
        modifiers |= kDomeModifierShift;
    if (GetKeyState(kVkControl) < 0)
        modifiers |= kDomeModifierCtrl;
    const WORD key = static_cast<WORD>(virtualKey & 0xFFFF);
    DomeBinding* binding = FindKey(m_mode, key, modifiers);
    // Unlike a joystick slot, a key found in the mode's set hides that of set 0 even when its
    // action is 0.
    if (!binding)
        binding = FindKey(0, key, modifiers);
    if (!binding)
        return FALSE;
    RunAction(*binding, value);
    return TRUE;
}

void CDomeControlInput::RunAction(DomeBinding& binding, double value)
{
    const double previous = binding.previous;
    const bool pressed = value != 0.0 && previous == 0.0;
    const bool released = value == 0.0 && previous != 0.0;
    const bool changed = value != previous;
    const bool autoFix = GetAutoCameraFix() != 0;
    const int action = binding.action;
    const double param = binding.param;
    // Stored before the callbacks here, or at the end when GetAutoCameraFix gives 0. This decides
    // whether input handled from inside a callback sees the new or the old value of this binding.
    if (autoFix)
        binding.previous = value;
    if (changed && m_pObserver)
        m_pObserver->OnInputActivity();
    if (changed && m_pActiveDome && action >= dome_action::kPan && action <= dome_action::kIris) {
        const size_t k = static_cast<size_t>(action - dome_action::kPan);
        // The first contribution since the last flush starts the sum at 0; further ones add to it.
        // The Left key gives -0.5 * 1.0 = -0.5 when pressed and -0.5 * 0.0 = 0 when released,
        // which stops the pan.
        if (!m_touched[k]) {
            m_speed[k] = 0.0;
            m_touched[k] = TRUE;
        }
        m_speed[k] += param * value;
    }
    if (pressed) {
        // The observer is asked first, and a true result keeps the action from the dome.
        // m_pActiveDome is tested only afterwards, so a dome switched by the observer is the one
        // that gets the command.
        const bool consumed = m_pObserver && m_pObserver->OnAction(action, param, value, previous);
        if (!consumed && m_pActiveDome)
            RunDomeAction(action, param);
    }
    // A release goes to the observer alone. It can tell it from a press by the value 0 and the
    // nonzero previous value, and its result is not used.
    if (released && m_pObserver)
        m_pObserver->OnAction(action, param, value, previous);
    if (!autoFix)
        binding.previous = value;
}

void CDomeControlInput::RunDomeAction(int action, double param)
{
    CDomeControl* d = m_pActiveDome;
    // Number arguments are the parameter truncated toward zero, as a 32-bit
    // number (a negative one wraps as the device's unsigned argument); a
    // value no 32-bit number holds is limited first.
    const double whole = std::isfinite(param) ? std::trunc(std::clamp(param, -2147483648.0, 2147483647.0)) : 0.0;
    // 3.7 becomes 3, and -1.0 becomes 4294967295.
    const DWORD n = static_cast<DWORD>(static_cast<LONG>(whole));
    // The case numbers are positions in the action table, so reordering the table means changing
    // them as well. Actions 1..5 have no case and do nothing here, because they travel as speeds.
    switch (action) {
    case 6: d->ToggleAutoIris(); break;
    case 7: d->ToggleAutoFocus(); break;
    case 8: d->BrowsePositions(); break;
    case 9: d->EndBrowse(); break;
    case 10: d->RecallPosition(n); break;
    case 11: d->SavePosition(n); break;
    case 12: d->ClearPosition(n); break;
    case 13: d->ResetDome(); break;
    case 14: d->SetAuxOutput(n); break;
    case 15: d->ToggleAuxOutput(n); break;
    case 16: d->RecordPattern(n); break;
    case 17: d->EndPatternRecording(n); break;
    case 18: d->RunPattern(n); break;
    case 19: d->Flip(); break;
    case 20: d->StartZone(n); break;
    case 21: d->EndZone(n); break;
    case 22: d->ZoneScanOn(); break;
    case 23: d->ZoneScanOff(); break;
    case 24: d->ShowMenu(); break;
    case 25: d->AutoAgc(); break;
    case 26: d->BackLightCompensation(); break;
    case 27: d->AutoWhiteBalance(); break;
    case 28: d->EnableDevicePhaseDelay(); break;
    // From here to action 34 the parameter is passed on whole, with its fraction.
    case 29: d->SetLineLockPhaseDelay(param); break;
    case 30: d->AdjustGain(param); break;
    case 31: d->AdjustWhiteBalanceRB(param); break;
    case 32: d->AdjustWhiteBalanceMG(param); break;
    case 33: d->AdjustAutoIrisLevel(param); break;
    case 34: d->AdjustAutoIrisPeak(param); break;
    // Action 35 gives index 0 and code 46; action 55 gives index 20 and code 66.
    default:
        // The user commands (35..54) and the client's own actions the main
        // window did not take (55..89) are server-defined commands: the
        // server decides what a code means, a client action included.
        if (action >= dome_action::kFirstUserCommand)
            d->RunUserCommand(static_cast<DWORD>(action - dome_action::kFirstUserCommand), param);
        break;
    }
}

// Sends when a speed touched since the last flush differs from the one flushed before. Untouched
// speeds keep their values, so with pan held at 0.4 a new tilt of 0.2 goes out together with pan
// 0.4.
void CDomeControlInput::FlushSpeeds()
{
    if (std::none_of(m_touched.begin(), m_touched.end(), [](BOOL t) { return t; }))
        return;
    bool differs = false;
    for (size_t k = 0; k < m_speed.size(); ++k) {
        // Sums can leave the range: contributions of 1.0 and 0.5 give 1.5, which is sent as 1.0.
        m_speed[k] = std::clamp(m_speed[k], -1.0, 1.0);
        differs = differs || m_speed[k] != m_lastSpeed[k];
    }
    if (differs && m_pActiveDome) {
        DomeCommandRecord speeds;
        // The order is pan, tilt, zoom, focus, iris; SendSpeeds relies on it when it reads zoom,
        // focus and iris from params 2 to 4.
        for (size_t k = 0; k < m_speed.size(); ++k)
            speeds.param[k] = m_speed[k];
        m_pActiveDome->SendSpeeds(speeds);
    }
    m_lastSpeed = m_speed;
    // Makes the next contribution to each speed start a new sum.
    m_touched = {};
}

// ---- mouse ----

namespace {

// The right and bottom edges are outside, so an empty rectangle contains no point. That also keeps
// the divisions in OnLButtonDown from dividing by zero.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

} // namespace

BOOL CDomeControlInput::OnLButtonDown(UINT, int x, int y)
{
    if (!m_bMouseEnabled || !Inside(m_videoRect, x, y))
        return FALSE;
    const RECT& r = m_videoRect;
    // Maps the rectangle to -1..1 with 0 at the centre. With left 100 and right 500, x = 400 gives
    // 300 * 2 / 400 - 1 = 0.5.
    const double sx = (x - r.left) * 2.0 / (r.right - r.left) - 1.0;
    const double sy = (y - r.top) * 2.0 / (r.bottom - r.top) - 1.0;
    if (m_pActiveDome) {
        if (m_bClickToPosition) {
            m_pActiveDome->GotoPoint(sx, sy);
        } else {
            // Speed grows with the distance from the centre. Tilt is negated because y grows
            // downwards: a click above the centre has a negative sy and gives a positive tilt for
            // a positive factor. The mouse uses the factors of set 0 in every mode.
            m_pActiveDome->SetPanTiltSpeed(sx * m_sets[0].mouse[0].param, -(sy * m_sets[0].mouse[1].param));
            m_bMouseDriving = TRUE;
        }
    }
    return TRUE;
}

// The position is ignored, so a button released outside the picture still stops the movement.
// FALSE leaves the message to other handlers.
BOOL CDomeControlInput::OnLButtonUp(UINT, int, int)
{
    if (m_bMouseEnabled && m_pActiveDome && m_bMouseDriving) {
        m_pActiveDome->SetPanTiltSpeed(0.0, 0.0);
        m_bMouseDriving = FALSE;
    }
    return FALSE;
}

BOOL CDomeControlInput::OnMouseWheel(UINT, short delta, int x, int y)
{
    if (!m_bMouseEnabled)
        return FALSE;
    // One wheel notch is 120. With a factor of 1.0, a delta of 60 gives 0.5 and a delta of 240 is
    // limited to 1.0.
    const double z = std::clamp(delta / 120.0 * m_sets[0].mouse[2].param, -1.0, 1.0);
    if (!Inside(m_videoRect, x, y) || !m_pActiveDome)
        return FALSE;
    m_pActiveDome->SetZoomSpeed(z);
    // Makes the next PreTranslateInput call with a null message send zoom speed 0.
    m_bWheelZoomActive = TRUE;
    return TRUE;
}

// ---- setters ----

void CDomeControlInput::SetActiveDome(CDomeControl* dome, BOOL clickToPosition)
{
    CAutoLock lock(m_lock);
    // The dome is not owned, and input processing calls through this pointer, so it must be
    // replaced or set to null before the dome is deleted.
    m_pActiveDome = dome;
    m_bClickToPosition = clickToPosition;
    // Both flags stand for a stop still to be sent. Kept over a change of dome, they would send it
    // to a dome that the mouse did not move.
    m_bMouseDriving = FALSE;
    m_bWheelZoomActive = FALSE;
}

CDomeControl* CDomeControlInput::GetActiveDome()
{
    CAutoLock lock(m_lock);
    return m_pActiveDome;
}

void CDomeControlInput::SetVideoRect(const RECT* rect)
{
    CAutoLock lock(m_lock);
    // Null gives an empty rectangle, with which clicks and the wheel are ignored.
    m_videoRect = rect ? *rect : RECT{};
}

void CDomeControlInput::EnableMouseControl(BOOL enable)
{
    CAutoLock lock(m_lock);
    m_bMouseEnabled = enable;
}

// The observer is not owned and must stay alive until it is replaced or removed with null. It is
// called with m_lock held, so it must not wait for a thread that needs this object.
void CDomeControlInput::SetObserver(CDomeControlInputObserver* observer)
{
    CAutoLock lock(m_lock);
    m_pObserver = observer;
}
