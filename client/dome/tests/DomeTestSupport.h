#pragma once
// What the dome tests share: a sender that records the device's commands in
// place of a camera node, a subscriber that counts notifications, and the
// dome texts registered as the program's resources.

#include "client/dome/DomeDevice.h"
#include "client/dome/DomeTexts.h"
#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

class CRecordingSender : public IDomeCommandSender {
public:
    BOOL SendDomeCommand(const DomeCommandRecord& command) override
    {
        CAutoLock lock(m_lock);
        m_sent.push_back(command);
        return TRUE;
    }
    std::vector<DomeCommandRecord> Take()
    {
        CAutoLock lock(m_lock);
        return std::exchange(m_sent, {});
    }

private:
    CCriticalSection m_lock;
    std::vector<DomeCommandRecord> m_sent; // guarded by m_lock
};

// Counts the fires of one notifier and keeps the last value.
class CFireCounter : public ICallback {
public:
    explicit CFireCounter(INotify* notify) : m_notify(notify) { m_notify->GetNotifyCallback()->Subscribe(this, 0); }
    ~CFireCounter() { m_notify->GetNotifyCallback()->Unsubscribe(this, 0); }
    CFireCounter(const CFireCounter&) = delete;
    CFireCounter& operator=(const CFireCounter&) = delete;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnNotify(IUnknown*, INT64, UINT64, INT64 value) override
    {
        ++fires;
        lastValue = value;
        return S_OK;
    }

    std::atomic<int> fires{0};
    std::atomic<INT64> lastValue{0};

private:
    INotify* m_notify;
};

// The dome texts as the program's own resources for one test.
class DomeTextsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = GetProgramResources();
        auto module = std::make_shared<CResourceModule>("dome-test");
        AddDomeTexts(*module);
        SetProgramResources(module);
    }
    void TearDown() override { SetProgramResources(m_saved); }

private:
    ResourceModulePtr m_saved;
};
