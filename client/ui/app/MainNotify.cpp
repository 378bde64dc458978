/*
 * Turns what the object tree reports into calls on the window's sink: pop-ups, sounds, camera
 * layouts, status texts and answers to user prompts. The camera and connection handlers check
 * their indices, read a record from m_model and then act through m_sink. Nothing is kept between
 * calls but those two references, so each call sees the model as it is at that moment. Pushed
 * events can run the motion handler, and motion and analytics both pass their alarms through
 * OnCameraEvent. Handlers and ids count cameras from 0, while the text functions are given the
 * number counted from 1.
 */
#include "client/ui/app/MainNotify.h"

#include "framework/DateTimeText.h"
#include "framework/LogWrapper.h"
#include "framework/ResourceText.h"
#include "framework/SystemUtil.h"
#include "framework/UserTextFormat.h"

#include <cstdio>

namespace {

// The server's name and the camera's, as every camera notice ends.
std::string CameraTail(const NotifyCamera& c)
{
    return " '" + c.name + "' " + c.serverName;
}

} // namespace

bool CMainNotify::IsCamera(int connection, int camera)
{
    // Both bounds together keep connection * kCameras + camera unique; the highest id is 63 * 32 +
    // 31 = 2047.
    return connection >= 0 && connection < kConnections && camera >= 0 && camera < kCameras;
}

std::string CMainNotify::MotionText(const std::string& clock, int camera, const NotifyCamera& c)
{
    return FormatUserText(LoadResourceText(notify_text::kMotion), {clock, camera}) + CameraTail(c);
}

std::string CMainNotify::SignalLostText(const std::string& clock, int camera, const NotifyCamera& c)
{
    return clock + ": " + LoadResourceText(notify_text::kSignalLost) + " C" + std::to_string(camera) +
           CameraTail(c);
}

std::string CMainNotify::AnalyticsText(const std::array<std::string, 4>& texts, int camera, const NotifyCamera& c)
{
    return texts[1] + "\r\n" + texts[3] + "\r\n" + texts[0] + "\r\n'" + "C" + std::to_string(camera) + " " + c.name +
           " " + c.serverName;
}

std::string CMainNotify::TimeLimitText(int seconds)
{
    char text[512];
    // 7325 seconds give 7325 / 3600 = 2, 125 / 60 = 2 and 7325 % 60 = 5, shown as "2h 02m 05s". A
    // loaded text too long for the buffer is cut, and the time at its end is lost first.
    std::snprintf(text, sizeof text, "%s\r\n%dh %02dm %02ds", LoadResourceText(notify_text::kTimeLimit).c_str(),
                  seconds / 3600, seconds % 3600 / 60, seconds % 60);
    return text;
}

std::string CMainNotify::ConnectingText(const NotifyConnection& c)
{
    return FormatUserText(LoadResourceText(notify_text::kConnectingTo), {c.user, c.host, c.port});
}

std::string CMainNotify::FailedText(const NotifyConnection& c)
{
    std::string error;
    FormatErrorText(error, static_cast<DWORD>(c.error));
    return c.name + "\r\n" + error;
}

std::string CMainNotify::DialText(int code, const std::string& errorText)
{
    // Codes 5 and 7 need no text, because OnDialProgress hides the wait dialog for them.
    switch (code) {
    case 1: return LoadResourceText(notify_text::kDialConnecting);
    case 2: return LoadResourceText(notify_text::kDialOpening);
    case 3: return LoadResourceText(notify_text::kDialDialing);
    case 4: return LoadResourceText(notify_text::kDialAuthenticating);
    case 6: return errorText;
    default: return std::string();
    }
}

void CMainNotify::OnCameraEvent(int cameraId, BOOL active)
{
    // This holds for both directions: with the spot monitor off, the end of an alarm is not passed
    // on either.
    if (!m_model.IsSpotMonitorEnabled())
        return;
    m_sink.SetCameraAlarm(cameraId, active);
    m_sink.SpotCameraEvent(cameraId, active);
}

void CMainNotify::OnAnalytics(int connection, int camera, INT64 value, const std::array<std::string, 4>& texts)
{
    NotifyCamera c;
    if (!IsCamera(connection, camera) || !m_model.GetCamera(connection, camera, c))
        return;
    // Connection 2 and camera 5 give 2 * 32 + 5 = 69.
    const int id = connection * kCameras + camera;
    // A value above 0 starts the alarm and may raise a pop-up; 0 or less only ends the alarm,
    // without a notice.
    if (value > 0) {
        if (c.analyticsNotify)
            m_sink.ShowPopup(AnalyticsText(texts, camera + 1, c));
        if (c.analyticsShow)
            OnCameraEvent(id, TRUE);
    } else if (c.analyticsShow) {
        OnCameraEvent(id, FALSE);
    }
}

void CMainNotify::OnMotion(int connection, int camera)
{
    NotifyCamera c;
    if (!IsCamera(connection, camera) || !m_model.GetCamera(connection, camera, c))
        return;
    if (c.motion) {
        // Played once, unlike the lost-signal sound, which loops.
        if (c.motionSound)
            m_sink.PlaySound(c.motionPath, FALSE);
        if (c.motionNotify)
            m_sink.ShowPopup(MotionText(FormatFileTimeText(m_model.Now()), camera + 1, c));
    }
    // Outside the block above on purpose of both states: c.motion is passed on as it is, so the
    // same path starts and ends the alarm.
    if (c.motionShow)
        OnCameraEvent(connection * kCameras + camera, c.motion);
}

void CMainNotify::OnVideoSignal(int connection, int camera)
{
    NotifyCamera c;
    if (!IsCamera(connection, camera) || !m_model.GetCamera(connection, camera, c))
        return;
    const int id = connection * kCameras + camera;
    // Loss and return of the signal both arrive here. On return the layout goes back only if the
    // selected cell still shows this camera, so a view the operator has moved to since is left
    // alone.
    if (!c.signal) {
        if (c.nosignalSound)
            m_sink.PlaySound(c.nosignalPath, TRUE);
        if (c.nosignalNotify)
            m_sink.ShowPopup(SignalLostText(FormatFileTimeText(m_model.Now()), camera + 1, c));
        if (c.nosignalShow)
            m_sink.MaximizeCamera(id);
        return;
    }
    // The sound keeps looping: the operator stops it.
    if (c.nosignalShow && m_model.IsSelectedCamera(id))
        m_sink.RestoreLayout();
}

void CMainNotify::OnPushedEvents()
{
    // The batch is local, so the loop stays valid even if a reaction leads to another call of this
    // method.
    std::vector<CNetworkEventRecord> events;
    m_model.FetchEvents(events);
    for (const CNetworkEventRecord& event : events)
        OnPushedEvent(event);
}

void CMainNotify::OnPushedEvent(const CNetworkEventRecord& event)
{
    int connection = m_model.FindConnection(event);
    const EventReactions reactions = m_model.GetEventReactions();
    if (reactions.show)
        m_sink.ShowWindow();
    if (reactions.notify)
        m_sink.ShowPopup(event.source + " : " + event.eventText);
    if (reactions.sound)
        m_sink.PlaySound(reactions.soundPath, TRUE);
    // The slot found above is replaced even by -1. A failed connect therefore ends at the range
    // check below, after the window, pop-up and sound reactions have already taken place.
    if (reactions.connect)
        connection = m_sink.ConnectEventServer(event);
    if (connection < 0 || connection >= kConnections)
        return;
    // The parameter is 16 bits from the sender: it names a camera or an
    // input only inside 0..31.
    const int parameter = event.actionParameter;
    const bool inRange = parameter < kCameras;
    switch (event.actionKind) {
    case 1:
        // OnMotion reads the camera's record anew, so its sound and pop-up depend on the model's
        // motion flag and not on the event itself. The server's cameras are shown in either case.
        if (inRange)
            OnMotion(connection, parameter);
        else
            GetAppLog().LogAlwaysF("Pushed event from %s: camera %d is out of range; its motion is not shown", event.senderAddress.c_str(), parameter);
        m_sink.ShowServerEventCameras(connection);
        break;
    case 3:
        if (!inRange)
            GetAppLog().LogAlwaysF("Pushed event from %s: input %d is out of range", event.senderAddress.c_str(), parameter);
        // The inputs box is asked only about an input in range. If it does not take the alarm, or
        // the number is out of range, the event's cameras are shown instead.
        if (!inRange || !m_sink.InputBoxAlarm(connection, parameter))
            m_sink.ShowServerEventCameras(connection);
        break;
    case 2:
    case 4:
    case 5:
        m_sink.ShowServerEventCameras(connection);
        break;
    // Other kinds get the general reactions above and nothing more.
    default:
        break;
    }
}

void CMainNotify::OnDisplayBlanking(bool off)
{
    m_sink.Beep();
    if (off) {
        // 9999 seconds are 2 h 46 min 39 s, so the notice stays up through a long blanking.
        m_sink.AddMessage(std::string(), LoadResourceText(notify_text::kDisplayOff), kBlankingSeconds);
        return;
    }
    // Cleared first, or the long notice about the display being off could still be up next to the
    // new one. Other waiting messages go with it.
    m_sink.ClearMessages();
    m_sink.AddMessage(std::string(), LoadResourceText(notify_text::kDisplayRestored), kBlankingSeconds);
}

void CMainNotify::OnTimeLimit(int connection)
{
    NotifyConnection c;
    if (connection < 0 || connection >= kConnections || !m_model.GetConnection(connection, c))
        return;
    // 0 means no limit, and a negative value is treated the same way.
    if (c.timeLimit <= 0)
        return;
    m_sink.AddMessage(c.remoteText, TimeLimitText(c.timeLimit), kTimeLimitSeconds);
    m_sink.ShowServerCameras(connection);
}

void CMainNotify::OnConnectionState(int state, int connection)
{
    NotifyConnection c;
    if (connection < 0 || connection >= kConnections || !m_model.GetConnection(connection, c))
        return;
    switch (state) {
    case 1:
        m_sink.RebuildMenu();
        m_sink.InvalidateLayout();
        break;
    case 2:
        m_sink.SetStatus(ConnectingText(c));
        break;
    case 3:
        m_sink.SetStatus(LoadResourceText(notify_text::kConnected) + "\r\n" + c.name);
        m_sink.RebuildMenu();
        m_sink.InvalidateLayout();
        break;
    case 4:
        m_sink.SetStatus(FailedText(c));
        // An expired connection gets a pop-up besides the status text; other errors get the status
        // text alone.
        if (c.error == kErrorExpired)
            m_sink.AddMessage(c.remoteText, LoadResourceText(notify_text::kExpired), kTimeLimitSeconds);
        break;
    default:
        break;
    }
}

void CMainNotify::OnGroupState()
{
    const int state = m_model.GetGroupState();
    // Any other state leaves the caption and the box timers as they are.
    if (state != 1 && state != 2)
        return;
    m_sink.UpdateGroupCaption();
    m_sink.StartBoxRefreshTimers();
    if (state == 1) {
        m_sink.EnableWaitDialog();
        return;
    }
    // Cleared before the layout update, so that the update already works with the cleared states.
    m_sink.ClearWatchItemStates();
    m_sink.UpdateLayoutNow();
}

void CMainNotify::OnDialProgress(int code)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
        // The dialer's error text is read for code 6 only; the other codes have fixed texts.
        m_sink.ShowWait(DialText(code, code == 6 ? m_model.GetDialErrorText() : std::string()), true);
        break;
    case 5:
        m_sink.HideWait();
        m_sink.ConnectKeptGroup();
        break;
    // Ends the dial-up without connecting the kept group, which only code 5 does.
    case 7:
        m_sink.HideWait();
        m_sink.ResetDialer();
        break;
    default:
        break;
    }
}

void CMainNotify::OnDialCancel()
{
    m_sink.ResetDialer();
    m_sink.HideWait();
}

void CMainNotify::OnLanguageChanged()
{
    // The index changes only with a library that loads: a missing one
    // keeps the language, its texts and its index as they were.
    const int previous = m_sink.GetLanguageIndex();
    // LoadLanguage takes no argument, so the index has to be set before it. If the load fails, the
    // old index is set and loaded again, and the window's texts are not refreshed.
    m_sink.SetLanguageIndex(m_model.GetLanguageSetting());
    if (!m_sink.LoadLanguage()) {
        m_sink.SetLanguageIndex(previous);
        m_sink.LoadLanguage();
        return;
    }
    m_sink.RefreshLanguageTexts();
}

void CMainNotify::OnUserPrompt(int code, int connection)
{
    if (connection < 0 || connection >= kConnections)
        return;
    // The two prompts carry the answer differently. Code 1 puts it in the command, 0 for yes and 2
    // for no, with value 0. Code 2 sends command 0 each time and puts the answer in the value, 1
    // for yes and 0 for no.
    switch (code) {
    case 1:
        if (m_sink.PromptUser(m_model.GetUserStateValue(connection)))
            m_sink.SendUserCommand(connection, 0, 0);
        else
            m_sink.SendUserCommand(connection, 2, 0);
        break;
    case 2:
        m_sink.SendUserCommand(connection, 0, m_sink.PromptUser(m_model.GetUserStateValue(connection)) ? 1 : 0);
        break;
    default:
        // 0 closes the prompt; nothing is sent.
        break;
    }
}

// A program id of 0 is refused by itself: an unknown program and an unknown sender would both be 0
// and would otherwise match.
bool CMainNotify::DisplayProgramActs(const DisplayProgramCheck& check)
{
    // Only the display program this client started may blank its display,
    // and only on the monitor of the main window while no further monitor
    // shows video.
    if (!check.programRunning || check.programProcessId == 0 || check.senderProcessId != check.programProcessId)
        return false;
    if (check.videoWindows != 1)
        return false;
    // With lParam 0x00010002 the low 16 bits give monitor 2, so the message counts only if monitor
    // 2 is the nearest one.
    return check.nearestMonitor >= 0 && static_cast<int>(check.lParam & 0xFFFF) == check.nearestMonitor;
}

void CMainNotify::OnDisplayProgram(const DisplayProgramCheck& check)
{
    if (!DisplayProgramActs(check))
        return;
    // The high half decides: 0x00010002 gives 1 and blanks, 0x00000002 gives 0 and restores. The
    // mask after the shift drops any bits above the 32nd, sign bits included.
    m_sink.BlankDisplay(((check.lParam >> 16) & 0xFFFF) != 0);
}
