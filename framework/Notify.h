#pragma once
// Notifications: how a shared model tells interested parties about a change.
//
// A model embeds a CNotify and fires it, usually inside its own lock. A fire
// reaches three lists, always in this order:
//   1. CNotifyCallbackEx: extended subscribers, called at once on the firing
//      thread, or posted as a task to the queue their subscription names;
//   2. CNotifyCallback: plain subscribers, called at once on the firing thread;
//   3. CNotifyMessage: window targets, each posted a window message; the
//      firing thread never waits for a window.
// The lists are also used on their own by objects that need one kind only.
//
// Threads: any thread may fire, subscribe and unsubscribe. Each list has its
// own recursive lock, held for its whole walk, so the subscribers of one list
// are called one after another and a second fire of the same list waits.
// Direct subscribers therefore run inside the model's lock and the list's
// lock and must not wait for a thread that could fire the same model. A
// subscriber may unsubscribe itself from inside its call; adding or removing
// other subscriptions of the same list during a fire is not supported. After
// Unsubscribe returns a list never calls that subscriber again, except for
// tasks already queued by a subscription without the purge flag. For a
// queued subscription with the purge flag, Unsubscribe also waits for a call
// of it that the queue's thread has already begun (not when it is called
// from inside that call): it must not be called while holding a lock that
// such a call takes.
//
// A list's lock and containers are made with its first subscription and kept
// until the list goes: the client's object tree embeds tens of thousands of
// lists (every state of every camera, channel and input of every connection
// slot), most of which never get a subscriber, and an unused list then costs
// one pointer. A fire of a list that never had a subscriber reads that
// pointer; one whose subscribers are gone tests one flag; neither takes a
// lock. The first three extended subscribers cost one allocation together.

#include "framework/ComBase.h"
#include "framework/ComPtr.h"
#include "framework/TaskQueue.h"
#include "platform/sync/CriticalSection.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

// A plain subscriber, called on the firing thread.
struct ICallback : IUnknown {
    virtual HRESULT OnNotify(IUnknown* object, INT64 cookie, UINT64 code, INT64 value) = 0;

protected:
    ~ICallback() = default;
};

// An extended subscriber. Its operation is the task handler's: a queued
// subscription posts the subscriber itself as the task's handler, and running
// the task calls OnNotify on the queue's thread with the subscription's
// context as the task's source.
struct ICallbackEx : ITaskHandler {
    virtual HRESULT OnNotify(IUnknown* context, INT64 cookie, IUnknown* object, UINT64 code, INT64 value) = 0;

    HRESULT Execute(IUnknown* source, INT64 cookie, IUnknown* object, UINT64 code, INT64 value) final
    {
        return OnNotify(source, cookie, object, code, value);
    }

protected:
    ~ICallbackEx() = default;
};

struct INotifyMessage : IUnknown {
    // 1 when the set changed, else 0 (also for a null window).
    virtual BOOL Add(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual BOOL Remove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~INotifyMessage() = default;
};

struct INotifyCallback : IUnknown {
    // 1 when the set changed, else 0 (also for a null subscriber).
    virtual BOOL Subscribe(ICallback* subscriber, INT64 cookie) = 0;
    virtual BOOL Unsubscribe(ICallback* subscriber, INT64 cookie) = 0;

protected:
    ~INotifyCallback() = default;
};

struct INotifyCallbackEx : IUnknown {
    // As SubscribeEx without a queue and without purge.
    virtual BOOL Subscribe(ICallbackEx* subscriber, IUnknown* context, INT64 cookie) = 0;
    // queue null: called at once (or on the list's default queue, when it
    // has one). purge: Unsubscribe removes this subscription's tasks still
    // waiting in its queue. 1 for a non-null subscriber, else 0.
    virtual BOOL SubscribeEx(ICallbackEx* subscriber, IUnknown* context, INT64 cookie, ITaskQueue* queue,
                             BOOL purge) = 0;
    // Matches subscriber and cookie only. 1 when a subscription was removed.
    virtual BOOL Unsubscribe(ICallbackEx* subscriber, IUnknown* context, INT64 cookie) = 0;

protected:
    ~INotifyCallbackEx() = default;
};

class CNotifyMessage;
class CNotifyCallback;
class CNotifyCallbackEx;

// An object made on first use by any thread and kept until its owner goes.
// Get reads it without a lock (null until made); Make makes it when it is not
// there yet (two threads racing make one each, one of them is kept).
template <class T>
class TMadeOnUse {
public:
    TMadeOnUse() = default;
    ~TMadeOnUse() { delete m_pObject.load(std::memory_order_acquire); }
    TMadeOnUse(const TMadeOnUse&) = delete;
    TMadeOnUse& operator=(const TMadeOnUse&) = delete;

    T* Get() const { return m_pObject.load(std::memory_order_acquire); }
    T& Make()
    {
        T* object = Get();
        if (object)
            return *object;
        auto made = std::make_unique<T>();
        if (m_pObject.compare_exchange_strong(object, made.get(), std::memory_order_acq_rel,
                                              std::memory_order_acquire))
            return *made.release();
        return *object; // made by another thread meanwhile
    }

private:
    std::atomic<T*> m_pObject{nullptr};
};

// None of the three adds a reference to what it returns.
struct INotify : IUnknown {
    virtual INotifyMessage* GetNotifyMessage() = 0;
    virtual INotifyCallback* GetNotifyCallback() = 0;
    virtual INotifyCallbackEx* GetNotifyCallbackEx() = 0;

protected:
    ~INotify() = default;
};

// Window targets: a set of {window, message, wParam, lParam}, each posted its
// message on a fire. A lost message (destroyed window, full queue) goes
// unnoticed.
class CNotifyMessage : public TComImpl<INotifyMessage> {
public:
    CNotifyMessage() = default;
    ~CNotifyMessage() override = default;

    BOOL Add(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL Remove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Each target's stored words.
    void Notify() { PostToTargets(0, 0, FALSE, FALSE); }
    void NotifyWParam(WPARAM wParam) { PostToTargets(wParam, 0, TRUE, FALSE); }
    void NotifyLParam(LPARAM lParam) { PostToTargets(0, lParam, FALSE, TRUE); }
    void NotifyWParamLParam(WPARAM wParam, LPARAM lParam) { PostToTargets(wParam, lParam, TRUE, TRUE); }
    // Posts every target its message, with the given words where the flags
    // say so and its stored ones otherwise.
    void PostToTargets(WPARAM wParam, LPARAM lParam, BOOL useWParam, BOOL useLParam);

private:
    // The words are kept at 32 bits: targets name connections and cameras.
    struct CTarget {
        HWND hWnd;
        UINT nMessage;
        DWORD wParam;
        LONG lParam;

        friend bool operator<(const CTarget& a, const CTarget& b)
        {
            const auto key = [](const CTarget& t) {
                return std::make_tuple(reinterpret_cast<UINT_PTR>(t.hWnd), t.nMessage, t.wParam, t.lParam);
            };
            return key(a) < key(b);
        }
    };
    static CTarget MakeTarget(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    struct CState {
        std::atomic<bool> bHasTargets{false}; // read without the lock as a fast exit
        CCriticalSection lock;
        std::set<CTarget> targets; // guarded by lock
    };
    TMadeOnUse<CState> m_state;
};

// Plain subscribers {cookie, subscriber}, ordered by cookie, then by the
// subscriber's address. The list holds no reference on its subscribers: a
// subscriber unsubscribes before it is destroyed.
class CNotifyCallback : public TComImpl<INotifyCallback> {
public:
    CNotifyCallback() = default;
    ~CNotifyCallback() override = default;

    BOOL Subscribe(ICallback* subscriber, INT64 cookie) override;
    BOOL Unsubscribe(ICallback* subscriber, INT64 cookie) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    void Fire(IUnknown* object, UINT64 code, INT64 value);

private:
    using Key = std::pair<INT64, ICallback*>;

    struct CState {
        std::atomic<bool> bHasSubscribers{false}; // read without the lock as a fast exit
        CCriticalSection lock;
        std::set<Key> subscribers; // guarded by lock
    };
    TMadeOnUse<CState> m_state;
};

// Extended subscribers with a context, a cookie and an optional task queue.
// The list holds references on subscriber, context and queue.
class CNotifyCallbackEx : public TComImpl<INotifyCallbackEx> {
public:
    static constexpr int kFixedSlots = 3;

    // defaultQueue (may be null) serves subscriptions that name no queue.
    explicit CNotifyCallbackEx(ITaskQueue* defaultQueue = nullptr);
    ~CNotifyCallbackEx() override = default;

    BOOL Subscribe(ICallbackEx* subscriber, IUnknown* context, INT64 cookie) override;
    BOOL SubscribeEx(ICallbackEx* subscriber, IUnknown* context, INT64 cookie, ITaskQueue* queue,
                     BOOL purge) override;
    BOOL Unsubscribe(ICallbackEx* subscriber, IUnknown* context, INT64 cookie) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    void Fire(IUnknown* object, UINT64 code, INT64 value);

private:
    struct CSubscription {
        INT64 nCookie = 0;
        TComPtr<IUnknown> pContext;
        TComPtr<ITaskQueue> pQueue;
        TComPtr<ICallbackEx> pSubscriber; // non-null marks a fixed slot as taken
        BOOL bPurge = FALSE;
    };
    using Key = std::pair<ICallbackEx*, INT64>;

    struct CState {
        std::atomic<bool> bHasSubscribers{false}; // read without the lock as a fast exit
        CCriticalSection lock;
        // Guarded by lock:
        LONG nCount = 0;
        CSubscription fixedSlots[kFixedSlots];
        std::map<Key, CSubscription> overflow;
    };

    static void Deliver(const CSubscription& s, IUnknown* object, UINT64 code, INT64 value);
    // Lock held. Moves the matching subscription out; false when none.
    static bool TakeOut(CState& state, ICallbackEx* subscriber, INT64 cookie, CSubscription& removed);

    const TComPtr<ITaskQueue> m_pDefaultQueue;
    TMadeOnUse<CState> m_state;
};

// What a model embeds: the three lists, fired in the order extended,
// plain, window targets. No lock spans the three.
class CNotify : public TComImpl<INotify> {
public:
    CNotify() = default;
    ~CNotify() override = default;

    INotifyMessage* GetNotifyMessage() override { return &m_message; }
    INotifyCallback* GetNotifyCallback() override { return &m_callback; }
    INotifyCallbackEx* GetNotifyCallbackEx() override { return &m_callbackEx; }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Callback lists get (null, 0, 0); window targets their stored words.
    void Notify();
    // Callback lists get the code zero-extended; window targets wParam = code.
    void NotifyCode(UINT code);
    // Callback lists get the value sign-extended; window targets lParam = value.
    void NotifyValue(LONG value);
    void NotifyCodeValue(UINT code, LONG value);

    CNotifyMessage& Messages() { return m_message; }
    CNotifyCallback& Callbacks() { return m_callback; }
    CNotifyCallbackEx& CallbacksEx() { return m_callbackEx; }

private:
    void Fire(UINT64 code, INT64 value, WPARAM wParam, LPARAM lParam, BOOL useWParam, BOOL useLParam);

    CNotifyMessage m_message;
    CNotifyCallback m_callback;
    CNotifyCallbackEx m_callbackEx;
};
