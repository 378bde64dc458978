// Costs of the task lists and notification lists. A post and run on a warm
// list draws its node from the pool (no heap); a fire of a list without
// subscribers is one flag test; a fixed-slot subscriber costs no allocation.

#include "framework/InterfaceIds.h"
#include "framework/Notify.h"
#include "framework/TaskQueue.h"
#include "framework/TaskSchedulerThread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

class CNullHandler : public TComImpl<ICallbackEx> {
public:
    HRESULT OnNotify(IUnknown*, INT64, IUnknown*, UINT64 code, INT64) override
    {
        benchmark::DoNotOptimize(code);
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        ICallbackEx* itf = this;
        return AnswerQuery(iid, out, {{IID_ICallbackEx, itf}});
    }
};

// Signals the benchmark thread when a task has run.
class CDoneHandler : public TComImpl<ITaskHandler> {
public:
    HRESULT Execute(IUnknown*, INT64, IUnknown*, UINT64, INT64) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_one();
        return S_OK;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        ITaskHandler* itf = this;
        return AnswerQuery(iid, out, {{IID_IUnknown, itf}});
    }
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_done; });
        m_done = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
};

} // namespace

static void BM_ImmediatePostAndRun(benchmark::State& state)
{
    CTaskQueueList list(5000);
    CNullHandler handler;
    const int depth = static_cast<int>(state.range(0));
    for (int i = 0; i < depth; ++i)
        list.Push(nullptr, i, nullptr, 0, 0, &handler, FALSE);
    for (auto _ : state) {
        list.Push(nullptr, 0, nullptr, 1, 0, &handler, FALSE);
        list.RunOne();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImmediatePostAndRun)->Arg(0)->Arg(100)->Arg(4000);

static void BM_TimedPostAndRun(benchmark::State& state)
{
    CTimedTaskQueueList list(5000);
    CNullHandler handler;
    const int depth = static_cast<int>(state.range(0));
    for (int i = 0; i < depth; ++i)
        list.Push(1000 + i, nullptr, i, nullptr, 0, 0, &handler, FALSE);
    for (auto _ : state) {
        list.Push(1, nullptr, 0, nullptr, 1, 0, &handler, FALSE);
        list.RunDue(1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimedPostAndRun)->Arg(0)->Arg(100)->Arg(4000);

static void BM_FireWithoutSubscribers(benchmark::State& state)
{
    CNotify notify;
    for (auto _ : state)
        notify.NotifyCodeValue(1, 2);
}
BENCHMARK(BM_FireWithoutSubscribers);

static void BM_FireThreeDirectSubscribers(benchmark::State& state)
{
    CNotify notify;
    CNullHandler subscribers[3];
    for (int i = 0; i < 3; ++i)
        notify.GetNotifyCallbackEx()->Subscribe(&subscribers[i], nullptr, i);
    for (auto _ : state)
        notify.NotifyCodeValue(1, 2);
    for (int i = 0; i < 3; ++i)
        notify.GetNotifyCallbackEx()->Unsubscribe(&subscribers[i], nullptr, i);
}
BENCHMARK(BM_FireThreeDirectSubscribers);

// Post from this thread, run on the scheduler thread, wait for it: the
// latency of one wake-up through the completion port.
static void BM_SchedulerThreadRoundTrip(benchmark::State& state)
{
    auto scheduler = ComNew<CTaskSchedulerThread>(nullptr, 5000);
    CDoneHandler done;
    scheduler->Start();
    for (auto _ : state) {
        scheduler->Post(nullptr, 0, &done, FALSE);
        done.Wait();
    }
    scheduler->Stop();
}
BENCHMARK(BM_SchedulerThreadRoundTrip)->UseRealTime();
BENCHMARK_MAIN();
