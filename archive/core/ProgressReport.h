#pragma once
// The progress-report rules that the progress window and the wizard's run
// page apply to IProgressCallback::Report, each on its own step line,
// estimate line and bar (IProgressView).
//
// The tool's own step reports (codes 100..103) always update the step line
// and restart the estimate. Every other report is handled at most once per
// 101 ms per kind of window (the caller owns that kind's tick value); a
// report inside that time answers 1 at once, even after a cancel. A handled
// report first lets the thread handle its waiting messages (the pump), so
// a Cancel clicked during a long module call is seen, then shows the
// percentage and the time left, or the number of files of an open count,
// and answers 0 once the cancel flag is set.
//
// The clock, the tick and the pump are injected (tests drive them); by
// default GetLocalFileTime, GetTickCount and the GUI thread's pump.
// GUI thread only.

#include "platform/base/Types.h"

#include <functional>
#include <string>

struct IProgressView {
    virtual void SetStepText(const std::string& text) = 0;
    virtual void SetEstimateText(const std::string& text) = 0;
    // percent 0..100; visible false hides the bar.
    virtual void SetBar(int percent, bool visible) = 0;

protected:
    ~IProgressView() = default;
};

struct ProgressClock {
    std::function<DWORD()> tick;       // milliseconds
    std::function<INT64()> localTime;  // 100-ns units
    std::function<void()> pump;        // handles the thread's waiting messages
};
// GetTickCount, GetLocalFileTime and a pump of the Qt event loop.
ProgressClock DefaultProgressClock();

class CProgressReport {
public:
    static constexpr DWORD kThrottleMs = 101;

    // kindTick: the last handled report's tick of this kind of window,
    // shared by every window of that kind.
    CProgressReport(IProgressView& view, DWORD& kindTick, ProgressClock clock);

    // Cancel flag, last percent and start time back to 0.
    void Begin();
    // The running operation's current item, shown under the step text.
    void SetItemSource(const std::string* item) { m_item = item; }
    void RequestCancel() { m_cancel = 1; }
    void SetClock(ProgressClock clock) { m_clock = std::move(clock); }
    bool IsCancelRequested() const { return m_cancel != 0; }

    LONG Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd);

    // The time left in 100-ns units for percent, 0 when none can be told;
    // starts the clock on first use.
    INT64 Estimate(int percent);
    // "Estimated time left: H hour(s) M minute(s)" for an estimate above 0;
    // minutes count up (a started minute shows as a whole one) and 60 carry
    // into the hours.
    static std::string EstimateText(INT64 estimate);

private:
    IProgressView& m_view;
    DWORD& m_kindTick;
    ProgressClock m_clock;
    const std::string* m_item = nullptr;
    int m_cancel = 0;
    int m_lastPercent = 0;
    INT64 m_startTime = 0;
};

// The text of step code 100..103; empty for other codes.
std::string ProgressStepText(LONG code);
// "%s" of text replaced by value, in order.
std::string FormatTextArgs(std::string text, std::initializer_list<std::string> values);

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"
#include "framework/interfaces/ArchiveModule.h"

// An IProgressCallback member of a window: forwards Report to a function.
// Release never deletes it; the window does.
class CProgressCallback final : public TComImpl<IProgressCallback> {
public:
    using Function = std::function<LONG(LONG code, LONG position, LONG rangeStart, LONG rangeEnd)>;
    explicit CProgressCallback(Function function) : m_function(std::move(function)) {}
    LONG Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd) override
    {
        return m_function ? m_function(code, position, rangeStart, rangeEnd) : 1;
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out, {{IID_IProgressCallback, static_cast<IProgressCallback*>(this)}});
    }

private:
    Function m_function;
};
