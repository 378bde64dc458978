/*
 * Keeps two process-wide tables, each behind its own lock: hot-key registrations and counted atom
 * names. Registering checks the arguments and the table, grabs the key at the back end and then
 * records it; a press comes back through OnPress, which looks up the key and posts WM_HOTKEY to
 * its window. Atoms are slots in a vector whose index gives the number, and a slot freed by its
 * last delete is used again. The fake back end follows the same grab and press path with sets in
 * memory.
 */
#include "platform/ui/HotKey.h"

#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"
#include "platform/base/Errors.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"
#include "platform/ui/FakeHotKeys.h"
#include "platform/ui/VirtualKeys.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr UINT kKnownModifiers = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

struct Registration {
    HWND hwnd;
    int id;
    UINT modifiers;
    UINT virtualKey;
};

// The process's registrations and back end. GUI thread; the lock only keeps
// a stray call from another thread from tearing the table.
struct HotKeys {
    std::mutex lock;
    std::shared_ptr<IHotKeyBackend> backend; // guarded by lock
    std::vector<Registration> registrations; // guarded by lock
};

HotKeys& State()
{
    static HotKeys* state = new HotKeys; // outlives every static that might unregister
    return *state;
}

void OnPress(UINT modifiers, UINT virtualKey)
{
    // The match is copied out under the lock and posted after it is released, so the lock is not
    // held while posting. A press that matches no registration is dropped.
    HWND target = nullptr;
    int id = 0;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        for (const auto& r : State().registrations)
            if (r.modifiers == modifiers && r.virtualKey == virtualKey) {
                target = r.hwnd;
                id = r.id;
            }
    }
    if (target)
        PostMessage(target, WM_HOTKEY, static_cast<WPARAM>(id),
                    MAKELPARAM(static_cast<WORD>(modifiers), static_cast<WORD>(virtualKey)));
}

// Lock held.
IHotKeyBackend& Backend(HotKeys& s)
{
    // Created on first use, and again after SetHotKeyBackend was given null, so the X11 back end
    // is not built when a test installs its own beforehand.
    if (!s.backend) {
        s.backend = std::make_shared<CX11HotKeyBackend>();
        s.backend->SetPressHandler(&OnPress);
    }
    return *s.backend;
}

} // namespace

void SetHotKeyBackend(std::shared_ptr<IHotKeyBackend> backend)
{
    HotKeys& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.registrations.clear();
    s.backend = std::move(backend);
    if (s.backend)
        s.backend->SetPressHandler(&OnPress);
}

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey)
{
    // The window is checked before the key, so a call wrong in both reports the window error.
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if ((modifiers & ~kKnownModifiers) != 0 || virtualKey == 0 || virtualKey > 0xFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HotKeys& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Refusing a key that is already in the table, whichever window has it, means OnPress can find
    // at most one match.
    for (const auto& r : s.registrations)
        if ((r.hwnd == hwnd && r.id == id) || (r.modifiers == modifiers && r.virtualKey == virtualKey)) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    // Grabbed before it is recorded, so a refused key leaves the table unchanged. The lock is held
    // here and around Ungrab: a back end must not call the press handler from inside either, as
    // OnPress takes the same non-recursive lock.
    if (const DWORD error = Backend(s).Grab(modifiers, virtualKey)) {
        SetLastError(error);
        return FALSE;
    }
    s.registrations.push_back({hwnd, id, modifiers, virtualKey});
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id)
{
    HotKeys& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = std::find_if(s.registrations.begin(), s.registrations.end(),
                                 [&](const Registration& r) { return r.hwnd == hwnd && r.id == id; });
    if (it == s.registrations.end()) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    // Must come before the erase, which invalidates the iterator the key is read from.
    Backend(s).Ungrab(it->modifiers, it->virtualKey);
    s.registrations.erase(it);
    return TRUE;
}

// ---- atoms ----

namespace {

constexpr ATOM kFirstAtom = 0xC000;

struct AtomEntry {
    std::string name;
    int count = 0; // 0: free slot
};

struct AtomTable {
    std::mutex lock;
    std::vector<AtomEntry> entries; // index = atom - kFirstAtom; guarded by lock
};

AtomTable& Atoms()
{
    // Never deleted, so atoms can still be released while other statics are being destroyed.
    static AtomTable* table = new AtomTable;
    return *table;
}

std::u16string Folded(const std::string& name) { return UpperCase(AnsiToWide(name)); }

// Lock held. -1 when the name has no entry.
int FindEntry(const AtomTable& t, const std::string& name)
{
    // Both sides are folded at comparison time, because entries keep the spelling they were added
    // with. Free slots are skipped.
    const std::u16string key = Folded(name);
    for (size_t i = 0; i < t.entries.size(); ++i)
        if (t.entries[i].count > 0 && Folded(t.entries[i].name) == key)
            return static_cast<int>(i);
    return -1;
}

bool ValidName(const char* name)
{
    // Sets the error itself, so callers just return 0. The limit counts bytes of the ANSI string.
    if (!name || !*name || std::strlen(name) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

AtomEntry* EntryOf(AtomTable& t, ATOM atom)
{
    // Rejects numbers below the range, past the table, and slots already freed. The first test
    // must stay first: it keeps the subtraction from going negative.
    if (atom < kFirstAtom || static_cast<size_t>(atom - kFirstAtom) >= t.entries.size() ||
        t.entries[atom - kFirstAtom].count == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &t.entries[atom - kFirstAtom];
}

} // namespace

ATOM GlobalAddAtomA(const char* name)
{
    if (!ValidName(name))
        return 0;
    AtomTable& t = Atoms();
    std::lock_guard<std::mutex> guard(t.lock);
    // Adding "Alt" and then "ALT" gives the same number with a count of 2, and the name still
    // reads back as "Alt".
    if (const int i = FindEntry(t, name); i >= 0) {
        ++t.entries[i].count;
        return static_cast<ATOM>(kFirstAtom + i);
    }
    // Free slots are filled before the table grows, so a number whose atom was released may later
    // stand for another name.
    auto free = std::find_if(t.entries.begin(), t.entries.end(), [](const AtomEntry& e) { return e.count == 0; });
    if (free == t.entries.end()) {
        // 0x10000 - 0xC000 leaves 16384 slots, the last being 0xFFFF; one more would wrap the
        // 16-bit atom.
        if (t.entries.size() >= 0x10000u - kFirstAtom) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        free = t.entries.insert(t.entries.end(), AtomEntry{});
    }
    free->name = name;
    free->count = 1;
    return static_cast<ATOM>(kFirstAtom + (free - t.entries.begin()));
}

ATOM GlobalFindAtomA(const char* name)
{
    if (!ValidName(name))
        return 0;
    AtomTable& t = Atoms();
    std::lock_guard<std::mutex> guard(t.lock);
    const int i = FindEntry(t, name);
    if (i < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return static_cast<ATOM>(kFirstAtom + i);
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    AtomTable& t = Atoms();
    std::lock_guard<std::mutex> guard(t.lock);
    AtomEntry* e = EntryOf(t, atom);
    if (!e)
        return atom;
    // The slot stays in the vector, since erasing it would shift the numbers of the atoms behind
    // it.
    if (--e->count == 0)
        e->name.clear();
    return 0;
}

UINT GlobalGetAtomNameA(ATOM atom, char* buffer, int size)
{
    AtomTable& t = Atoms();
    std::lock_guard<std::mutex> guard(t.lock);
    const AtomEntry* e = EntryOf(t, atom);
    if (!e)
        return 0;
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One byte is kept for the terminator: "Hello" with size 4 gives "Hel" and returns 3, with no
    // error set for the cut.
    const size_t n = std::min(e->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, e->name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// ---- the fake ----

DWORD CFakeHotKeyBackend::Grab(UINT modifiers, UINT virtualKey)
{
    if (m_noDisplay)
        return ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION;
    // A key this process already holds fails just like one held by another program, so each held
    // key is in the set once and one Ungrab frees it.
    if (m_others.count({modifiers, virtualKey}) || m_held.count({modifiers, virtualKey}))
        return ERROR_HOTKEY_ALREADY_REGISTERED;
    m_held.insert({modifiers, virtualKey});
    return 0;
}

void CFakeHotKeyBackend::Ungrab(UINT modifiers, UINT virtualKey) { m_held.erase({modifiers, virtualKey}); }

bool CFakeHotKeyBackend::Press(UINT modifiers, UINT virtualKey)
{
    if (!m_held.count({modifiers, virtualKey}))
        return false;
    // The handler runs before Press returns; with OnPress installed, the message has then been
    // posted but not yet dispatched. Without a handler a held key still counts as taken.
    if (m_handler)
        m_handler(modifiers, virtualKey);
    return true;
}
