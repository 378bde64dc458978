// The X11 back end of the global hot keys: passive key grabs on the root
// window, read through a connection of its own.
#include "platform/ui/HotKey.h"

#include "platform/base/Errors.h"
#include "platform/ui/VirtualKeys.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace {

// These constants are X keysyms, not keycodes: ReadKeyboard looks for them among the keys of each
// modifier row.
constexpr UINT kNumLock = 0xff7f;
constexpr UINT kSuperL = 0xffeb, kSuperR = 0xffec;
// Alt and Meta keysyms both count as the Alt modifier, since a server may name either one on the
// key that sets it.
constexpr UINT kAltL = 0xffe9, kAltR = 0xffea, kMetaL = 0xffe7, kMetaR = 0xffe8;
// The core protocol's BadAccess error: another client already holds the same grab.
constexpr uint8_t kBadAccess = 10;

// One hot key that Grab obtained. The keycode and mask are stored as they were sent, so Ungrab
// releases exactly the same combinations.
struct Grabbed {
    UINT modifiers;
    UINT virtualKey;
    xcb_keycode_t keycode;
    uint16_t mask; // the X modifier state without the lock modifiers
};

} // namespace

// Ranges are computed and the other keys looked up in a table; 0 means the key has no keysym here,
// and Grab then refuses it.
UINT KeysymFromVirtualKey(UINT vk)
{
    // Letters become their lower-case keysym, the one in the unshifted column: 'A' (0x41) gives
    // 0x61.
    if (vk >= 'A' && vk <= 'Z')
        return vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9')
        return vk;
    // Function keysyms run on without gaps, so VK_F5 gives 0xffbe + 4 = 0xffc2.
    if (vk >= VK_F1 && vk <= VK_F24)
        return 0xffbe + (vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return 0xffb0 + (vk - VK_NUMPAD0);
    struct Pair {
        UINT vk, keysym;
    };
    static constexpr Pair kKeys[] = {
        {VK_BACK, 0xff08},     {VK_TAB, 0xff09},       {VK_CLEAR, 0xff0b},    {VK_RETURN, 0xff0d},
        {VK_PAUSE, 0xff13},    {VK_CAPITAL, 0xffe5},   {VK_ESCAPE, 0xff1b},   {VK_SPACE, 0x20},
        {VK_PRIOR, 0xff55},    {VK_NEXT, 0xff56},      {VK_END, 0xff57},      {VK_HOME, 0xff50},
        {VK_LEFT, 0xff51},     {VK_UP, 0xff52},        {VK_RIGHT, 0xff53},    {VK_DOWN, 0xff54},
        {VK_SNAPSHOT, 0xff61}, {VK_INSERT, 0xff63},    {VK_DELETE, 0xffff},   {VK_HELP, 0xff6a},
        {VK_LWIN, kSuperL},    {VK_RWIN, kSuperR},     {VK_APPS, 0xff67},     {VK_MULTIPLY, 0xffaa},
        {VK_ADD, 0xffab},      {VK_SEPARATOR, 0xffac}, {VK_SUBTRACT, 0xffad}, {VK_DECIMAL, 0xffae},
        {VK_DIVIDE, 0xffaf},   {VK_NUMLOCK, kNumLock}, {VK_SCROLL, 0xff14},   {VK_OEM_1, ';'},
        {VK_OEM_PLUS, '='},    {VK_OEM_COMMA, ','},    {VK_OEM_MINUS, '-'},   {VK_OEM_PERIOD, '.'},
        {VK_OEM_2, '/'},       {VK_OEM_3, '`'},        {VK_OEM_4, '['},       {VK_OEM_5, '\\'},
        {VK_OEM_6, ']'},       {VK_OEM_7, '\''},
    };
    for (const Pair& p : kKeys)
        if (p.vk == vk)
            return p.keysym;
    return 0;
}

// The connection and what was learned from it. Everything but the handler is filled by Connect or
// later, so the mask and keycode helpers give this server's values only after Connect has
// succeeded.
struct CX11HotKeyBackend::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    // Set at the first attempt, whatever its outcome: later Grab calls get the same answer and do
    // not connect again.
    bool tried = false;
    uint16_t numLockMask = XCB_MOD_MASK_2;
    uint16_t altMask = XCB_MOD_MASK_1;
    uint16_t superMask = XCB_MOD_MASK_4;
    // Index k stands for keycode minKeycode + k; the inner vector holds that key's keysyms by
    // column, the unshifted one first.
    std::vector<std::vector<UINT>> keysyms; // per keycode from minKeycode
    xcb_keycode_t minKeycode = 8;
    std::vector<Grabbed> grabbed;
    std::unique_ptr<QSocketNotifier> notifier;
    PressHandler handler;

    ~Impl()
    {
        // The notifier watches the connection's descriptor, so it must go before xcb_disconnect
        // closes that descriptor.
        notifier.reset();
        if (c)
            xcb_disconnect(c);
    }

    bool Connect();
    void ReadKeyboard();
    xcb_keycode_t KeycodeOf(UINT keysym) const;
    uint16_t MaskOf(UINT modifiers) const;
    UINT ModifiersOf(uint16_t state) const;
    void Drain();
};

bool CX11HotKeyBackend::Impl::Connect()
{
    if (tried)
        return c != nullptr;
    tried = true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    int screenNumber = 0;
    c = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even on failure, and that object must be disconnected too. The
    // null afterwards keeps the destructor from disconnecting it again and marks the failure for
    // later calls.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        c = nullptr;
        return false;
    }
    // The screen number comes from the display string: ":0.1" gives 1, so the iterator moves one
    // step and the grabs go to the second screen's root window.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    root = it.data->root;
    ReadKeyboard();
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    // The notifier is also the context object, so the lambda holding this goes away together with
    // it.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { Drain(); });
    return true;
}

void CX11HotKeyBackend::Impl::ReadKeyboard()
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    minKeycode = setup->min_keycode;
    // The keycode range is inclusive: 8 to 255 gives 248 keys, which still fits the request's
    // one-byte count.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    if (auto* reply = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr)) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
        keysyms.assign(count, {});
        // The reply is a flat array with per keysyms for each key. With per = 7, index 30 covers
        // entries 210 to 216. A key whose row would run past the end keeps an empty list.
        for (int k = 0; k < count && (k + 1) * per <= total; ++k)
            keysyms[k].assign(syms + k * per, syms + (k + 1) * per);
        std::free(reply);
    }
    // Which of Mod1..Mod5 carry Num Lock, Alt and the Windows key on this
    // server; the usual ones stay when the map does not say.
    if (auto* reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int per = reply->keycodes_per_modifier;
        // The map has eight rows in the order Shift, Lock, Control, Mod1 to Mod5, so row 3 is Mod1
        // and its state bit is 1 << 3 = 8. The first three have fixed meanings and are skipped.
        for (int mod = 3; mod < 8; ++mod)
            for (int i = 0; i < per; ++i) {
                const int k = codes[mod * per + i] - minKeycode;
                // Keycode 0 fills unused places in a row. The range checks also skip everything
                // when the keyboard mapping could not be read and keysyms is empty.
                if (codes[mod * per + i] == 0 || k < 0 || k >= static_cast<int>(keysyms.size()))
                    continue;
                for (UINT sym : keysyms[k]) {
                    const auto bit = static_cast<uint16_t>(1u << mod);
                    if (sym == kNumLock)
                        numLockMask = bit;
                    else if (sym == kSuperL || sym == kSuperR)
                        superMask = bit;
                    else if (sym == kAltL || sym == kAltR || sym == kMetaL || sym == kMetaR)
                        altMask = bit;
                }
            }
        std::free(reply);
    }
}

// Searches the table that ReadKeyboard filled. 0 can mean "not found" because X keycodes start at
// 8. With minKeycode 8, a match at index 30 gives keycode 38. The second column finds keysyms that
// a key yields only when shifted, as is usual for the digits of the numeric pad.
xcb_keycode_t CX11HotKeyBackend::Impl::KeycodeOf(UINT keysym) const
{
    // The unshifted column first: 'a' is the key, not a shifted symbol.
    for (size_t column = 0; column < 2; ++column)
        for (size_t k = 0; k < keysyms.size(); ++k)
            if (keysyms[k].size() > column && keysyms[k][column] == keysym)
                return static_cast<xcb_keycode_t>(minKeycode + k);
    return 0;
}

// With the usual masks, MOD_CONTROL | MOD_ALT gives 4 | 8 = 12. Lock bits are left out here; Grab
// and Ungrab add them.
uint16_t CX11HotKeyBackend::Impl::MaskOf(UINT modifiers) const
{
    uint16_t mask = 0;
    if (modifiers & MOD_SHIFT)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_CONTROL)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_ALT)
        mask |= altMask;
    if (modifiers & MOD_WIN)
        mask |= superMask;
    return mask;
}

// The reverse of MaskOf. Bits other than the four masks are dropped, so a state of 28 (Control,
// Mod1 and Num Lock on Mod2) still gives MOD_CONTROL | MOD_ALT.
UINT CX11HotKeyBackend::Impl::ModifiersOf(uint16_t state) const
{
    UINT modifiers = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= MOD_SHIFT;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= MOD_CONTROL;
    if (state & altMask)
        modifiers |= MOD_ALT;
    if (state & superMask)
        modifiers |= MOD_WIN;
    return modifiers;
}

// Handles every event that is waiting, without blocking. The notifier calls it when the socket is
// readable; Grab and Ungrab call it too, because waiting for a reply can move events from the
// socket into xcb's own queue, where the notifier no longer sees them.
void CX11HotKeyBackend::Impl::Drain()
{
    if (!c)
        return;
    if (xcb_connection_has_error(c)) {
        // The server went away: its socket stays readable at its end, so
        // stop watching it (the keys went with the server).
        if (notifier)
            notifier->setEnabled(false);
        grabbed.clear();
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        // The top bit of the type marks events sent by another client and is masked off before the
        // comparison.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const UINT modifiers = ModifiersOf(press->state);
            for (const Grabbed& g : grabbed)
                if (g.keycode == press->detail && g.modifiers == modifiers && handler) {
                    // The loop ends right after the call, so a handler that grabs or ungrabs keys
                    // may change the vector being walked.
                    handler(g.modifiers, g.virtualKey);
                    break;
                }
        }
        // Events from xcb_poll_for_event belong to the caller and are released with free.
        std::free(event);
    }
}

CX11HotKeyBackend::CX11HotKeyBackend() : m_impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as the unique_ptr needs for deleting it.
CX11HotKeyBackend::~CX11HotKeyBackend() = default;

void CX11HotKeyBackend::SetPressHandler(PressHandler handler) { m_impl->handler = std::move(handler); }

// Returns 0 on success, else a Win32 error code. The key is recorded only when all four grabs
// succeeded. Presses already queued may reach the handler before this returns.
DWORD CX11HotKeyBackend::Grab(UINT modifiers, UINT virtualKey)
{
    Impl& d = *m_impl;
    if (!d.Connect() || xcb_connection_has_error(d.c))
        return ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION;
    const UINT keysym = KeysymFromVirtualKey(virtualKey);
    const xcb_keycode_t keycode = keysym ? d.KeycodeOf(keysym) : 0;
    if (!keycode)
        return ERROR_INVALID_PARAMETER;
    const uint16_t mask = d.MaskOf(modifiers);
    // X compares the modifier state exactly, so a key grabbed without Caps Lock would not fire
    // while it is on. With mask 12 and Num Lock on 16, the grabs are for 12, 14, 28 and 30.
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, d.numLockMask,
                              static_cast<uint16_t>(XCB_MOD_MASK_LOCK | d.numLockMask)};
    std::vector<xcb_void_cookie_t> cookies;
    // All requests go out before the first check, which saves waiting for the server after each
    // one.
    for (uint16_t lock : locks)
        cookies.push_back(xcb_grab_key_checked(d.c, 0, d.root, mask | lock, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool taken = false, failed = false;
    // Each cookie is checked even after a failure: every error must be collected and freed. When
    // both kinds occur, the return below reports the key as taken.
    for (xcb_void_cookie_t cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(d.c, cookie)) {
            (error->error_code == kBadAccess ? taken : failed) = true;
            std::free(error);
        }
    if (taken || failed) {
        // Give back the variants that did succeed: a failed grab holds nothing.
        for (uint16_t lock : locks)
            xcb_ungrab_key(d.c, keycode, d.root, mask | lock);
        // The ungrab requests are only buffered and no reply is awaited, so they must be flushed
        // out.
        xcb_flush(d.c);
        d.Drain();
        return taken ? ERROR_HOTKEY_ALREADY_REGISTERED : ERROR_INVALID_PARAMETER;
    }
    d.grabbed.push_back({modifiers, virtualKey, keycode, mask});
    d.Drain();
    return 0;
}

// Finds the key by the values given to Grab; an unknown pair does nothing.
void CX11HotKeyBackend::Ungrab(UINT modifiers, UINT virtualKey)
{
    Impl& d = *m_impl;
    if (!d.c || xcb_connection_has_error(d.c))
        return;
    for (auto it = d.grabbed.begin(); it != d.grabbed.end(); ++it) {
        if (it->modifiers != modifiers || it->virtualKey != virtualKey)
            continue;
        // The same four lock combinations as in Grab; one left out would stay grabbed.
        const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, d.numLockMask,
                                  static_cast<uint16_t>(XCB_MOD_MASK_LOCK | d.numLockMask)};
        for (uint16_t lock : locks)
            xcb_ungrab_key(d.c, it->keycode, d.root, it->mask | lock);
        // A round trip, so the key is free for others when this returns.
        free(xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr));
        // Erased before draining, so a press still in the queue no longer matches and the handler
        // is not called for a released key. The iterator is invalid from here on, hence the
        // return.
        d.grabbed.erase(it);
        d.Drain();
        return;
    }
}
