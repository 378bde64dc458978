/*
 * Lists the cameras whose settings have local recording on and switches off the selected one. Each
 * row carries a camera number, not a pointer, and OnDisable turns it back into a camera at the
 * moment of the click. The settings are the only source of the list: OnDisable changes them first
 * and then has Fill rebuild all rows, which also renumbers them.
 */
#include "client/ui/dialogs/camera/CamRecordDlg.h"

#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplayVideo.h"
#include "client/ui/dialogs/camera/CamPages.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/ResourceText.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <cstdio>

using namespace camdlg;

namespace {

constexpr UINT kIdList = 1601;
constexpr UINT kIdDisable = 1602;
constexpr UINT kIdsCaption = 10810;
constexpr UINT kIdsRowFormat = 10811;
constexpr UINT kIdsServer = 10310;
constexpr UINT kIdsCamera = 10311;
constexpr UINT kIdsClose = 455;
constexpr UINT kIdiRecording = 3902;
constexpr int kDataRole = Qt::UserRole;

// A null network gives a null camera, so callers have only the camera to test.
CAppcCoreVideoCamera* CameraOf(CAppcCoreNetwork* network, int number)
{
    return network ? FindCamera(network->GetCore(), number) : nullptr;
}

// The row's first column from the user text's format; a translation whose
// text is no format with one integer is not handed to printf.
std::string RowText(int position)
{
    std::string format = LoadResourceText(kIdsRowFormat);
    if (!CDisplayVideo::IsFrameRateFormat(format))
        format = "REC%02d";
    // A longer translated text is cut to 127 characters. The two digits of the fallback are a
    // minimum width: position 7 gives REC07 and position 100 gives REC100.
    char text[128];
    std::snprintf(text, sizeof text, format.c_str(), position);
    return text;
}

} // namespace

CCamRecordDlg::CCamRecordDlg(CAppcCoreNetwork* network, QWidget* parent)
    : CBaseDialog(IDD_CAM_RECORD, parent), m_network(network)
{
    resize(320, 300);
    SetTitle(LoadResourceText(kIdsCaption), kIdiRecording);
    m_list = new QTreeWidget(this);
    SetDlgCtrlID(m_list, kIdList);
    m_list->setGeometry(10, 36, 300, 216);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QString(), QString()});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    ApplyListCtrlTheme(m_list, FALSE);
    m_list->setColumnWidth(0, 50);
    m_list->setColumnWidth(1, 200);

    m_disable = new CCustomButton(this);
    SetDlgCtrlID(m_disable, kIdDisable);
    m_disable->setGeometry(10, 262, 140, 26);
    m_disable->setText(QStringLiteral("Disable recording"));
    m_close = new CCustomButton(this);
    SetDlgCtrlID(m_close, IDCANCEL);
    m_close->setGeometry(230, 262, 80, 26);
    m_close->setText(LoadResourceQText(kIdsClose));
    connect(m_disable, &QAbstractButton::clicked, this, &CCamRecordDlg::OnDisable);
    // Closing with IDCANCEL undoes nothing, since each "Disable recording" has already taken
    // effect.
    connect(m_close, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
    // Fill needs m_list, so it runs after the controls are made.
    Fill();
}

void CCamRecordDlg::Fill()
{
    // Clearing deletes the row items, so no item pointer or selection survives a Fill.
    m_list->clear();
    if (!m_network)
        return;
    // Counts the rows shown, across all connections, not the cameras: if only cameras 34 and 40
    // record, they read REC00 and REC01.
    int position = 0;
    for (int c = 0; c < kConnectionCount; ++c) {
        CAppcCoreConnection* connection = m_network->GetConnection(c);
        if (!connection)
            continue;
        for (int i = 0; i < kCamerasPerConnection; ++i) {
            // Camera numbers run on through the connections: with 32 cameras each, camera 2 of
            // connection 1 is 34.
            const int number = c * kCamerasPerConnection + i;
            CAppcCoreVideoCamera* camera = CameraOf(m_network, number);
            if (!camera || !camera->GetSettings()->GetLocalRecord())
                continue;
            std::string server = connection->GetStatus()->GetServerName();
            if (server.empty())
                server = LoadResourceText(kIdsServer) + " " + std::to_string(c);
            std::string name = camera->GetState()->GetName();
            if (name.empty())
                name = LoadResourceText(kIdsCamera) + " " + std::to_string(i);
            // Constructing the item with the list as parent appends it and gives the list
            // ownership.
            auto* row = new QTreeWidgetItem(m_list);
            row->setText(0, AnsiToQString(RowText(position++)));
            row->setText(1, AnsiToQString(server + " : " + name));
            // RowCamera reads the number back from the same column and role, so the two must
            // change together.
            row->setData(0, kDataRole, number);
        }
    }
}

int CCamRecordDlg::RowCamera(int row) const
{
    // The list returns null for a row out of range, which becomes -1 here.
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->data(0, kDataRole).toInt() : -1;
}

void CCamRecordDlg::OnDisable()
{
    const int row = GetSelectedListItem(m_list);
    if (row < 0)
        return;
    // The camera may have gone since the list was filled; then nothing is stored or sent and the
    // refill below just drops a stale row.
    if (CAppcCoreVideoCamera* camera = CameraOf(m_network, RowCamera(row))) {
        // The setting must be off before Fill runs, or the row would come back.
        camera->GetSettings()->SetLocalRecord(FALSE);
        camera->SendLocalRecord(0);
    }
    Fill();
}
