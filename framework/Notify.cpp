/*
 * Stores the three kinds of notification target and carries a fire to them. The first accepted
 * subscription makes a list's state; later changes edit its container under the lock and then set
 * the flag that a fire tests before locking. CNotify turns its four public calls into one private
 * Fire, which hands the same event to the three lists in turn. Callbacks receive code and value,
 * while windows receive message words, either given by the fire or stored with the target.
 */
#include "framework/Notify.h"

#include "framework/InterfaceIds.h"
#include "platform/msg/MessageQueue.h"

#include <iterator>

// ---- CNotifyMessage

CNotifyMessage::CTarget CNotifyMessage::MakeTarget(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Add and Remove both build their key here, so a target is found again even though the casts
    // drop high bits. Two wParam values that differ only above bit 31 name the same target.
    return CTarget{window, message, static_cast<DWORD>(wParam), static_cast<LONG>(lParam)};
}

BOOL CNotifyMessage::Add(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return FALSE;
    // Make comes after the null check, so a refused call allocates nothing.
    CState& state = m_state.Make();
    CAutoLock lock(state.lock);
    const bool inserted = state.targets.insert(MakeTarget(window, message, wParam, lParam)).second;
    // Set under the lock from the set itself, so the flag cannot disagree with the contents once
    // the lock is free. The release store pairs with the acquire load in PostToTargets.
    state.bHasTargets.store(!state.targets.empty(), std::memory_order_release);
    return inserted ? TRUE : FALSE;
}

BOOL CNotifyMessage::Remove(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Get, not Make: removing from a list that never had a target must not create its state.
    CState* state = m_state.Get();
    if (!window || !state)
        return FALSE;
    CAutoLock lock(state->lock);
    const bool erased = state->targets.erase(MakeTarget(window, message, wParam, lParam)) > 0;
    state->bHasTargets.store(!state->targets.empty(), std::memory_order_release);
    return erased ? TRUE : FALSE;
}

void CNotifyMessage::PostToTargets(WPARAM wParam, LPARAM lParam, BOOL useWParam, BOOL useLParam)
{
    CState* state = m_state.Get();
    if (!state || !state->bHasTargets.load(std::memory_order_acquire))
        return;
    CAutoLock lock(state->lock);
    // Widening the stored words fills wParam with zeros but keeps the sign of lParam: a stored
    // lParam of -1 is posted as -1.
    for (const CTarget& t : state->targets) {
        // A lost message (window gone, queue full) is not looked at.
        PostMessageA(t.hWnd, t.nMessage, useWParam ? wParam : static_cast<WPARAM>(t.wParam),
                     useLParam ? lParam : static_cast<LPARAM>(t.lParam));
    }
}

HRESULT CNotifyMessage::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    INotifyMessage* itf = this;
    return AnswerQuery(iid, out, {{IID_INotifyMessage, itf}});
}

// ---- CNotifyCallback

BOOL CNotifyCallback::Subscribe(ICallback* subscriber, INT64 cookie)
{
    if (!subscriber)
        return FALSE;
    CState& state = m_state.Make();
    CAutoLock lock(state.lock);
    // The cookie is part of the key, so one subscriber with cookies 1 and 2 has two entries and is
    // called twice per fire.
    const bool inserted = state.subscribers.insert(Key{cookie, subscriber}).second;
    state.bHasSubscribers.store(!state.subscribers.empty(), std::memory_order_release);
    return inserted ? TRUE : FALSE;
}

BOOL CNotifyCallback::Unsubscribe(ICallback* subscriber, INT64 cookie)
{
    CState* state = m_state.Get();
    if (!subscriber || !state)
        return FALSE;
    CAutoLock lock(state->lock);
    const bool erased = state->subscribers.erase(Key{cookie, subscriber}) > 0;
    state->bHasSubscribers.store(!state->subscribers.empty(), std::memory_order_release);
    return erased ? TRUE : FALSE;
}

void CNotifyCallback::Fire(IUnknown* object, UINT64 code, INT64 value)
{
    CState* state = m_state.Get();
    if (!state || !state->bHasSubscribers.load(std::memory_order_acquire))
        return;
    CAutoLock lock(state->lock);
    // The lock is held during the calls. Erasing a set node leaves iterators to the other nodes
    // valid, so the loop survives removal of the current entry, but not of the one after it.
    for (auto it = state->subscribers.begin(); it != state->subscribers.end();) {
        // The next entry is found first: the subscriber may remove itself.
        const auto [cookie, subscriber] = *it;
        ++it;
        subscriber->OnNotify(object, cookie, code, value);
    }
}

HRESULT CNotifyCallback::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    INotifyCallback* itf = this;
    return AnswerQuery(iid, out, {{IID_INotifyCallback, itf}});
}

// ---- CNotifyCallbackEx

CNotifyCallbackEx::CNotifyCallbackEx(ITaskQueue* defaultQueue) : m_pDefaultQueue(defaultQueue) {}

BOOL CNotifyCallbackEx::Subscribe(ICallbackEx* subscriber, IUnknown* context, INT64 cookie)
{
    return SubscribeEx(subscriber, context, cookie, nullptr, FALSE);
}

BOOL CNotifyCallbackEx::SubscribeEx(ICallbackEx* subscriber, IUnknown* context, INT64 cookie, ITaskQueue* queue,
                                    BOOL purge)
{
    if (!subscriber)
        return FALSE;
    // Declared before the lock, so when an equal pair is already in the overflow map, the
    // references held here are released after the lock is left.
    CSubscription s{cookie, TComPtr<IUnknown>(context), TComPtr<ITaskQueue>(queue), TComPtr<ICallbackEx>(subscriber),
                    purge};
    if (!s.pQueue)
        s.pQueue = m_pDefaultQueue;
    CState& state = m_state.Make();
    CAutoLock lock(state.lock);
    // The first empty slot is taken even while the map has entries, so call order is not
    // subscription order. With A, B and C in the slots and D in the map, removing B and adding E
    // gives A, E, C, D.
    CSubscription* free = nullptr;
    for (CSubscription& slot : state.fixedSlots) {
        if (!slot.pSubscriber) {
            free = &slot;
            break;
        }
    }
    // The fixed slots are not searched for an equal subscription: the same
    // pair subscribed twice while slots are free is called twice. In the
    // overflow map an equal pair keeps the first subscription.
    if (free)
        *free = std::move(s);
    else if (!state.overflow.try_emplace(Key{subscriber, cookie}, std::move(s)).second)
        return TRUE; // the count follows what is stored, so the fast exit stays exact
    // Counts slots and map entries together, so the flag covers both stores.
    ++state.nCount;
    state.bHasSubscribers.store(state.nCount > 0, std::memory_order_release);
    return TRUE;
}

bool CNotifyCallbackEx::TakeOut(CState& state, ICallbackEx* subscriber, INT64 cookie, CSubscription& removed)
{
    // Takes out one match per call, slots before the map. A pair that was stored twice needs two
    // Unsubscribe calls.
    for (CSubscription& slot : state.fixedSlots) {
        if (slot.pSubscriber.Get() == subscriber && slot.nCookie == cookie) {
            removed = std::move(slot);
            // A null subscriber marks the slot as free, so the slot is reset explicitly, which
            // also clears the old cookie and purge flag.
            slot = CSubscription{};
            return true;
        }
    }
    auto it = state.overflow.find(Key{subscriber, cookie});
    if (it == state.overflow.end())
        return false;
    removed = std::move(it->second);
    state.overflow.erase(it);
    return true;
}

BOOL CNotifyCallbackEx::Unsubscribe(ICallbackEx* subscriber, IUnknown* /*context*/, INT64 cookie)
{
    CState* state = m_state.Get();
    if (!subscriber || !state)
        return FALSE;
    // Released after the lock is left, and after the purge below.
    CSubscription removed;
    {
        // The lock covers only the removal. The purge below may wait for a call running on the
        // queue's thread, and that call could itself need this list's lock.
        CAutoLock lock(state->lock);
        if (!TakeOut(*state, subscriber, cookie, removed))
            return FALSE;
        --state->nCount;
        state->bHasSubscribers.store(state->nCount > 0, std::memory_order_release);
    }
    // Tasks of this subscription carry the context it was subscribed with as
    // their source, whatever context the caller passes here.
    if (removed.pQueue && removed.bPurge)
        removed.pQueue->RemoveMatching(removed.pContext.Get(), removed.nCookie, removed.pSubscriber.Get());
    return TRUE;
}

void CNotifyCallbackEx::Deliver(const CSubscription& s, IUnknown* object, UINT64 code, INT64 value)
{
    // The task carries the context, cookie and subscriber that Unsubscribe later passes to
    // RemoveMatching; the two must stay in step, or a purge would miss its tasks.
    if (s.pQueue) {
        // Bypasses the queue limit: a notification is never refused for
        // size. A refused post (null handler only) is not looked at.
        s.pQueue->PostEx(s.pContext.Get(), s.nCookie, object, code, value, s.pSubscriber.Get(), TRUE);
        return;
    }
    // Runs with the list's lock held by Fire; the subscriber can still unsubscribe itself because
    // the lock is recursive.
    s.pSubscriber->OnNotify(s.pContext.Get(), s.nCookie, object, code, value);
}

void CNotifyCallbackEx::Fire(IUnknown* object, UINT64 code, INT64 value)
{
    CState* state = m_state.Get();
    if (!state || !state->bHasSubscribers.load(std::memory_order_acquire))
        return;
    CAutoLock lock(state->lock);
    for (CSubscription& slot : state->fixedSlots) {
        if (!slot.pSubscriber)
            continue;
        // The subscriber may unsubscribe itself inside its call, which
        // releases the slot's references: hold them for the call.
        const CSubscription held = slot;
        Deliver(held, object, code, value);
    }
    for (auto it = state->overflow.begin(); it != state->overflow.end();) {
        // Found before the call, because a subscriber that removes itself erases the node that the
        // iterator points to. The copy below keeps the subscription alive for the same reason.
        auto next = std::next(it);
        const CSubscription held = it->second;
        Deliver(held, object, code, value);
        it = next;
    }
}

HRESULT CNotifyCallbackEx::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    INotifyCallbackEx* itf = this;
    return AnswerQuery(iid, out, {{IID_INotifyCallbackEx, itf}});
}

// ---- CNotify

void CNotify::Fire(UINT64 code, INT64 value, WPARAM wParam, LPARAM lParam, BOOL useWParam, BOOL useLParam)
{
    // Each list takes and leaves its own lock inside its call, so a subscription made on another
    // thread between two of these lines can still see this event.
    m_callbackEx.Fire(nullptr, code, value);
    m_callback.Fire(nullptr, code, value);
    m_message.PostToTargets(wParam, lParam, useWParam, useLParam);
}

void CNotify::Notify()
{
    // The zero words do not reach the windows: with both flags FALSE, each target gets its stored
    // ones.
    Fire(0, 0, 0, 0, FALSE, FALSE);
}

void CNotify::NotifyCode(UINT code)
{
    Fire(code, 0, code, 0, TRUE, FALSE);
}

void CNotify::NotifyValue(LONG value)
{
    // NotifyValue(-1) gives callbacks code 0 and value -1, and windows an lParam of -1 beside
    // their stored wParam.
    Fire(0, value, 0, value, FALSE, TRUE);
}

void CNotify::NotifyCodeValue(UINT code, LONG value)
{
    Fire(code, value, code, value, TRUE, TRUE);
}

HRESULT CNotify::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    INotify* itf = this;
    return AnswerQuery(iid, out, {{IID_INotify, itf}});
}
