/*
 * Ties an object to one CNotify for its whole life, so the notifier has to outlive it; OnNotify
 * appends the code, and the count is the length of that list.
 */
#pragma once
// Counts the fires of the models' notifiers through direct subscribers and
// records the codes they carried.

#include "framework/InterfaceIds.h"
#include "framework/Notify.h"

#include <vector>

class CFireCounter : public TComImpl<ICallback> {
public:
    explicit CFireCounter(CNotify& notify) : m_notify(notify)
    {
        // The C++ owner destroys this object, so a last Release by the notifier must not delete
        // it.
        SetDeleteOnLastRelease(FALSE);
        m_notify.GetNotifyCallback()->Subscribe(this, 0);
    }
    ~CFireCounter() override { m_notify.GetNotifyCallback()->Unsubscribe(this, 0); }

    HRESULT OnNotify(IUnknown*, INT64, UINT64 code, INT64) override
    {
        m_codes.push_back(code);
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_ICallback, static_cast<ICallback*>(this)}});
    }
    int Count() const { return static_cast<int>(m_codes.size()); }
    const std::vector<UINT64>& Codes() const { return m_codes; }
    void Clear() { m_codes.clear(); }

private:
    CNotify& m_notify;
    std::vector<UINT64> m_codes;
};
