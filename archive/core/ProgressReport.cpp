/*
 * Turns the progress codes of a running archive operation into a step text, a bar and an estimate
 * of the time left. Begin resets the state for a run; after that Report shows the tool's own step
 * codes at once and throttles other codes, which move the bar. Its return value is the way back to
 * the caller: 1 to go on, 0 when the cancel flag is seen.
 */
#include "archive/core/ProgressReport.h"

#include "archive/core/ArchiveTexts.h"
#include "framework/LinearMap.h"
#include "framework/ResourceText.h"
#include "framework/SystemFileTime.h"
#include "platform/base/Time.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// Both are in file time units of 100 nanoseconds.
constexpr INT64 kHour = 36'000'000'000LL;
constexpr INT64 kMinute = 600'000'000LL;
} // namespace

// The search resumes behind the inserted value, so a value that itself contains "XXX" is not
// replaced again and the loop ends.
std::string ReplacePlaceholder(std::string text, const std::string& value)
{
    for (size_t at = text.find("XXX"); at != std::string::npos; at = text.find("XXX", at + value.size()))
        text.replace(at, 3, value);
    return text;
}

// Each value fills the next "%s" behind the previous one: "%s h %s min" with 2 and 5 gives "2 h 5
// min". Surplus values are dropped, and surplus placeholders stay in the text.
std::string FormatTextArgs(std::string text, std::initializer_list<std::string> values)
{
    size_t from = 0;
    for (const std::string& value : values) {
        const size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

std::string ProgressStepText(LONG code)
{
    switch (code) {
    case kArchiveStepCreateIndex: return LoadResourceText(archive_text::kStepCreateIndex);
    case kArchiveStepAddLocation: return LoadResourceText(archive_text::kStepAddLocation);
    case kArchiveStepRemoveLocation: return LoadResourceText(archive_text::kStepRemoveLocation);
    case kArchiveStepResizeLocation: return LoadResourceText(archive_text::kStepResizeLocation);
    default: return {};
    }
}

ProgressClock DefaultProgressClock()
{
    return {[] { return GetTickCount(); }, [] { return GetLocalFileTime(); },
            [] { QCoreApplication::processEvents(QEventLoop::AllEvents); }};
}

CProgressReport::CProgressReport(IProgressView& view, DWORD& kindTick, ProgressClock clock)
    : m_view(view), m_kindTick(kindTick), m_clock(std::move(clock))
{
}

// m_kindTick is not reset, so the throttle interval carries over from one run to the next.
void CProgressReport::Begin()
{
    m_cancel = 0;
    m_lastPercent = 0;
    m_startTime = 0;
}

LONG CProgressReport::Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd)
{
    // The range test relies on the step codes being consecutive. Step 2 of 5 starts the text with
    // "2/5. ", and the estimate starts anew for each step. Returning here skips both the throttle
    // and the cancel test, so a cancel is answered by a later report.
    if (code >= kArchiveStepCreateIndex && code <= kArchiveStepResizeLocation) {
        m_lastPercent = 0;
        m_startTime = 0;
        std::string text = std::to_string(position) + "/" + std::to_string(rangeEnd) + ". " + ProgressStepText(code);
        text += "\r\n\r\n";
        if (m_item)
            text += *m_item;
        m_view.SetStepText(text);
        return 1;
    }
    const DWORD now = m_clock.tick ? m_clock.tick() : GetTickCount();
    // The unsigned difference stays right when the tick counter wraps around to 0.
    if (now - m_kindTick < kThrottleMs)
        return 1;
    // Window events run inside this call, so a cancel made by one of their handlers can still be
    // answered by the return below.
    if (m_clock.pump)
        m_clock.pump();
    m_kindTick = now;
    // Equal ends mean there is no total to measure against, so the count of files is shown in
    // place of a percentage.
    if (rangeStart != rangeEnd) {
        const int percent = MapValueLinear(position, rangeStart, rangeEnd, 0, 100);
        m_view.SetBar(std::clamp(percent, 0, 100), true);
        const INT64 estimate = Estimate(percent);
        if (estimate != 0)
            m_view.SetEstimateText(EstimateText(estimate));
    } else {
        m_view.SetEstimateText(FormatTextArgs(LoadResourceText(archive_text::kFilesProcessed), {std::to_string(position)}));
        m_view.SetBar(0, false);
    }
    return m_cancel ? 0 : 1;
}

// Multiplies the time spent per percent by the percent left: 60 seconds at 25 percent give 60 / 25
// * 75 = 180 seconds. A result of 0 makes Report keep the old text; it comes back when the
// percentage is 0 or unchanged, and on the first call, which sets the start time.
INT64 CProgressReport::Estimate(int percent)
{
    const INT64 now = m_clock.localTime ? m_clock.localTime() : GetLocalFileTime();
    if (m_startTime == 0)
        m_startTime = now;
    if (percent != 0 && percent != m_lastPercent) {
        const INT64 p = std::max(percent, 1);
        m_lastPercent = static_cast<int>(p);
        return (now - m_startTime) / p * (100 - p);
    }
    m_lastPercent = percent;
    return 0;
}

std::string CProgressReport::EstimateText(INT64 estimate)
{
    INT64 hours = estimate / kHour;
    // The added minute keeps the display from showing 0 hours and 0 minutes. At 59.5 minutes it
    // gives 60, which is carried over as 1 hour and 0 minutes.
    INT64 minutes = (estimate % kHour) / kMinute + 1;
    if (minutes >= 60) {
        hours += 1;
        minutes -= 60;
    }
    return FormatTextArgs(LoadResourceText(archive_text::kEstimate), {std::to_string(hours), std::to_string(minutes)});
}
