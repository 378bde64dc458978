// The main dialog's notices: dispatch of the tree's messages, the pop-up
// routing and the display program's message. GUI thread only.

#include "client/ui/app/MainDlgNotify.h"

#include "client/net/AnalyticsEvent.h"
#include "framework/DateTimeText.h"
#include "framework/MonitorList.h"
#include "platform/base/CodePage.h"
#include "platform/sys/WindowBus.h"

// Must run before any notice arrives, because the handlers below use m_pNotify unchecked. One part
// serves as both model and sink, so it is passed twice, and it has to exist before CMainNotify
// takes references to it.
void CZemora_CDlg::InitNotify()
{
    m_pOwnPopupModel = std::make_unique<CPanelManagerModel>();
    m_pPopupModel = m_pOwnPopupModel.get();
    m_pNotifyPart = std::make_unique<CNotifyPart>(this);
    m_pNotify = std::make_unique<CMainNotify>(*m_pNotifyPart, *m_pNotifyPart);
}

void CZemora_CDlg::SetNotifyHooks(NotifyHooks hooks)
{
    m_notifyHooks = std::move(hooks);
}

// A model passed in is only borrowed: its owner must call this with null before destroying it,
// which brings back the dialog's own model.
void CZemora_CDlg::SetPanelManagerModel(CPanelManagerModel* model)
{
    m_pPopupModel = model ? model : m_pOwnPopupModel.get();
}

CPanelManagerModel& CZemora_CDlg::GetPanelManagerModel()
{
    return *m_pPopupModel;
}

void CZemora_CDlg::OnCameraEvent(int cameraId, BOOL active)
{
    m_pNotify->OnCameraEvent(cameraId, active);
}

void CZemora_CDlg::SetInputAlarm(int inputId, BOOL active)
{
    m_pNotify->SetInputAlarm(inputId, active);
}

void CZemora_CDlg::ShowNotifyPopup(const std::string& text)
{
    // While the window is away (hidden, or the small Preview window) the
    // notice goes to the tray, where the operator sees it.
    if (isVisible() && m_layout.GetMode() != CMainWindowLayout::kPreview) {
        GetPanelManagerModel().AddMessage(kPopupTitle, text.c_str(), 0);
        return;
    }
    // With no balloon hook set, a notice for a window that is away is dropped.
    if (m_notifyHooks.balloon)
        m_notifyHooks.balloon(kPopupTitle, text);
}

void CZemora_CDlg::OnAnalyticsCallback(INT64 connection, IUnknown* event, UINT64 camera)
{
    if (!event)
        return;
    TComPtr<IAnalyticsEvent> analytics;
    // The pointer wrapper holds the reference gained from QueryInterface and releases it on
    // return. An event without this interface is ignored.
    if (FAILED(event->QueryInterface(IID_IAnalyticsEvent, reinterpret_cast<void**>(analytics.Receive()))) ||
        !analytics)
        return;
    // The range is checked on the 64-bit values, before they are narrowed. Otherwise a connection
    // of 4294967296 would turn into 0 and be taken for the first slot. The camera is unsigned and
    // needs only the upper bound.
    if (connection < 0 || connection >= CMainNotify::kConnections || camera >= CMainNotify::kCameras)
        return;
    const std::array<std::string, 4> texts{WideToAnsi(analytics->GetTextA()), WideToAnsi(analytics->GetTextB()),
                                           WideToAnsi(analytics->GetTextC()), WideToAnsi(analytics->GetTextD())};
    m_pNotify->OnAnalytics(static_cast<int>(connection), static_cast<int>(camera), analytics->GetInt64A(), texts);
}

bool CZemora_CDlg::OnNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Many of the messages carry the connection in lParam; those that do not simply leave this
    // value unused.
    const int connection = static_cast<int>(lParam);
    switch (message) {
    case kMsgConnectionState:
        m_pNotify->OnConnectionState(static_cast<int>(wParam), connection);
        return true;
    case kMsgGroupState:
        m_pNotify->OnGroupState();
        return true;
    case kMsgHideWait:
        m_pWaitDlg->hide();
        return true;
    case kMsgDialup:
        m_pNotify->OnDialProgress(static_cast<int>(wParam));
        return true;
    // ShowWait gives this message to the wait dialog as its answer when a dial can be cancelled.
    case kMsgDialupAnswer:
        m_pNotify->OnDialCancel();
        return true;
    case kMsgMotion:
        m_pNotify->OnMotion(static_cast<int>(wParam), connection);
        return true;
    case kMsgTray:
        return true;
    case kMsgEvents:
        m_pNotify->OnPushedEvents();
        return true;
    case kMsgBlanking:
        m_pNotify->OnDisplayBlanking(wParam != 0);
        return true;
    case kMsgTimeLimit:
        m_pNotify->OnTimeLimit(connection);
        return true;
    case kMsgLanguage:
        m_pNotify->OnLanguageChanged();
        return true;
    case kMsgDateTime:
        // The two format codes are set outside the dialog, for the date text functions. Without
        // the gui node they keep their former values.
        if (m_pGui) {
            SetDateFormatCode(m_pGui->GetRegionalSettings().GetDate());
            SetTimeFormatCode(m_pGui->GetRegionalSettings().GetTime());
        }
        return true;
    case kMsgSignal:
        m_pNotify->OnVideoSignal(static_cast<int>(wParam), connection);
        return true;
    case kMsgUserState:
        m_pNotify->OnUserPrompt(static_cast<int>(wParam), connection);
        return true;
    default:
        return false;
    }
}

void CZemora_CDlg::OnDisplayProgramRequest(const WindowRequest& request)
{
    if (request.kind != WindowRequest::Kind::Message || request.messageName != kDisplayProgramMessageName)
        return;
    DisplayProgramCheck check;
    // A hook replaces the dialog's own program object completely. Its process id also tells
    // whether the program runs, with 0 meaning it does not.
    if (m_notifyHooks.displayProgramProcess) {
        check.programProcessId = m_notifyHooks.displayProgramProcess();
        check.programRunning = check.programProcessId != 0;
    } else {
        check.programRunning = m_zema.IsRunning();
        // The process id is asked for only while the program runs, so both ways give 0 for a
        // program that is not running.
        check.programProcessId = check.programRunning ? m_zema.GetProcessId() : 0;
    }
    check.senderProcessId = request.senderProcessId;
    // A monitor the gui node keeps without a window shows no video.
    check.videoWindows = 0;
    // Surfaces are counted only where one exists: three monitors, one of them without a window,
    // give 2. Without the gui node the dialog's single surface counts as 1.
    if (m_pGui) {
        for (int i = 0; i < m_pGui->GetSurfaceCount(); ++i)
            if (m_pGui->GetSurface(i))
                ++check.videoWindows;
    } else if (m_pSurface) {
        check.videoWindows = 1;
    }
    check.nearestMonitor = MonitorFromWindowNearest(this);
    check.lParam = request.lParam;
    m_pNotify->OnDisplayProgram(check);
}
