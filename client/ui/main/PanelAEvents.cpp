/*
 * Keeps a window in step with the network event list and turns a selected event into a server
 * connection. The constructor looks up the network, event list and display, builds the controls
 * and subscribes; from then on a change to the list arrives as a message that makes Refresh
 * rebuild all rows and show the window. Rows carry no data of their own: OnConnect uses the row
 * number to fetch the event again. The destructor unsubscribes and saves the placement.
 */
#include "client/ui/main/PanelAEvents.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/MultiServerConnector.h"
#include "client/ui/dialogs/alarm/AlarmResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/AlarmSound.h"
#include "framework/WndPlacement.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/GdiTypes.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

// One runner is shared by all panels. As a function-local static it is constructed on first use,
// so it can be set before any panel exists.
ConnectionListRunner& Runner()
{
    static ConnectionListRunner runner;
    return runner;
}

}  // namespace

void SetEventsConnectionListRunner(ConnectionListRunner runner)
{
    Runner() = std::move(runner);
}

CPanelAEvents::CPanelAEvents(CAppc* app, QWidget* parent)
    : CBaseDialog(IDD_PANEL_EVENTS, parent), m_app(app), m_stopSound(&StopSound)
{
    // Without an application, core or network m_events stays null, and the panel then shows an
    // empty list and ignores its commands.
    if (m_app && m_app->GetCore()) {
        m_network = m_app->GetCore()->GetNetwork();
        m_events = m_network ? m_network->GetNetworkEvents() : nullptr;
    }
    if (m_app && m_app->GetGui())
        m_display = m_app->GetGui()->GetDisplay();

    // A resizable tool window with the system's caption.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setSizeGripEnabled(false);
    resize(ToQRect(MapDialogRect(RECT{0, 0, 370, 154})).size());
    SetTitle(std::string(), 0);
    SetFrameLines(FALSE);
    setWindowTitle(LoadResourceQText(alarm_text::kEvents));

    m_connect = new CCustomButton(this);
    SetDlgCtrlID(m_connect, IDC_EVENTS_CONNECT);
    m_connect->setText(QStringLiteral("Connect to the server"));
    // Keeps Enter from pressing the button, which QDialog would otherwise do for an auto-default
    // one.
    m_connect->setAutoDefault(false);
    connect(m_connect, &QAbstractButton::clicked, this, &CPanelAEvents::OnConnect);

    m_list = new QTreeWidget(this);
    SetDlgCtrlID(m_list, IDC_EVENTS_LIST);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QString()});
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_list, &QAbstractItemView::clicked, this, &CPanelAEvents::OnListClick);

    m_clear = new CCustomButton(this);
    SetDlgCtrlID(m_clear, IDC_EVENTS_CLEAR);
    m_clear->setText(QStringLiteral("Clear all"));
    m_clear->setAutoDefault(false);
    connect(m_clear, &QAbstractButton::clicked, this, &CPanelAEvents::OnClearAll);

    ApplyListCtrlTheme(m_list, TRUE);
    // Comes after the controls are made, because the message it asks for leads to Refresh, which
    // uses m_list unchecked.
    Subscribe(true);
    CWndPlacement(this).LoadFromRegistry(kPlacementKey);
    hide();
    Layout();
}

CPanelAEvents::~CPanelAEvents()
{
    // Without this the notifiers would go on addressing a window that no longer exists. The
    // placement is saved next, while the window is still there to be read.
    Subscribe(false);
    CWndPlacement(this).SaveToRegistry(kPlacementKey);
}

void CPanelAEvents::Subscribe(bool add)
{
    if (!m_events)
        return;
    CNetworkEventList* list = m_events->GetEventList();
    const HWND w = GetSafeHwnd();
    // Additions and clearings send the same message, so Refresh need not know which happened.
    // Remove has to name the same window, message and parameters as Add.
    for (CNotify* notify : {&list->GetAddedNotify(), &list->GetClearedNotify()}) {
        if (add)
            notify->Messages().Add(w, kChangedMessage, 0, 0);
        else
            notify->Messages().Remove(w, kChangedMessage, 0, 0);
    }
}

void CPanelAEvents::Refresh()
{
    m_list->clear();
    if (m_events) {
        CNetworkEventList* list = m_events->GetEventList();
        CNetworkEventRecord record;
        // GetAt returning false ends the loop. Rows are added in list order, so a row's number is
        // also the event's index, which OnConnect relies on.
        for (int i = 0; list->GetAt(i, record); ++i)
            new QTreeWidgetItem(m_list, QStringList{AnsiToQString(record.source + " : " + record.eventText)});
    }
    // The newest event is the last row: three events select row 2, and an empty list gives -1.
    SelectListItem(m_list, m_list->topLevelItemCount() - 1);
    ApplyListCtrlTheme(m_list, TRUE);
    show();
    raise();
}

void CPanelAEvents::StopAlarmSound()
{
    if (m_stopSound)
        m_stopSound();
}

void CPanelAEvents::OnListClick()
{
    StopAlarmSound();
}

void CPanelAEvents::OnClearAll()
{
    if (ShowMessageBoxById(alarm_text::kDeleteAllEvents, MB_YESNO, this) != IDYES || !m_events)
        return;
    // The rows are not touched here. Clearing the list triggers the cleared notice, and Refresh
    // then empties the view.
    m_events->GetEventList()->Clear();
}

void CPanelAEvents::OnConnect()
{
    StopAlarmSound();
    const int selected = GetSelectedListItem(m_list);
    CNetworkEventRecord event;
    // The event is fetched into a local record, so both connect attempts below use the same one
    // even if the list changes while a message box or the connection list is open.
    if (selected < 0 || !m_events || !m_events->GetEventList()->GetAt(selected, event))
        return;
    CMultiServerConnector* connector = m_network->GetConnector();
    if (!connector)
        return;
    const int slot = connector->FindConnection(event);
    // A slot of 0 or more means the server is already being served, so its cameras are shown and
    // no second connection is made.
    if (slot >= 0) {
        if (m_display)
            m_display->ShowServerCameras(slot);
        return;
    }
    // A negative result is a refusal; only then is the operator asked about freeing a slot.
    if (connector->ConnectAddress(event) >= 0)
        return;
    if (ShowMessageBoxById(alarm_text::kTooManyConnections, MB_YESNO, this) != IDYES)
        return;
    if (Runner())
        Runner()(m_network, this);
    if (connector->ConnectAddress(event) >= 0)
        return;
    // Still no slot: the operator learns why instead of nothing happening.
    const UINT reason = connector->GetLastRefusal() == CMultiServerConnector::Refusal::NoFreeSlot
                            ? alarm_text::kNoFreeSlot
                            : alarm_text::kActiveLimit;
    ShowMessageBox(LoadResourceText(alarm_text::kNotConnected) + "\n" + LoadResourceText(reason), MB_OK, this);
}

LRESULT CPanelAEvents::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kChangedMessage) {
        Refresh();
        return 0;
    }
    return CBaseDialog::OnMessage(message, wParam, lParam);
}

void CPanelAEvents::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    Layout();
}

void CPanelAEvents::hideEvent(QHideEvent* event)
{
    CBaseDialog::hideEvent(event);
    // A spontaneous hide comes from the window system, for example on minimising, and leaves the
    // alarm sounding. Only a hide made by the program itself, such as closing the window, silences
    // it.
    if (!event->spontaneous())
        StopAlarmSound();
}

void CPanelAEvents::resizeEvent(QResizeEvent* event)
{
    CBaseDialog::resizeEvent(event);
    Layout();
}

void CPanelAEvents::Layout()
{
    // The list is null until the constructor has made it, so a layout asked for earlier does
    // nothing.
    if (!m_list)
        return;
    const int W = width(), H = height();
    // A QRect made from two points includes both corners, hence the extra -1. At 400 x 300 the
    // list covers x 10 to 389 and y 10 to 264, leaving a small gap above the buttons, which start
    // at y 270.
    m_list->setGeometry(QRect(QPoint(10, 10), QPoint(W - 10 - 1, H - 35 - 1)));
    m_connect->setGeometry(10, H - 30, 250, 25);
    m_clear->setGeometry(W - 160, H - 30, 150, 25);
    ApplyListCtrlTheme(m_list, TRUE);
}

void CPanelAEvents::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    // The fill covers the whole client area, so the frame has to be drawn after it.
    dc.FillSolidRect(RECT{0, 0, width(), height()}, ThemeColor(0));
    DrawFrame(dc);
}
