/*
 * Edits settings camera by camera on two tab pages beside a live preview, borrowing the main
 * window meanwhile. The number in m_camera ties the parts together: the lists change it, the
 * preview shows it, and the pages are loaded from it. A selection change runs in a fixed order:
 * apply the pages to the old camera, work out the new number, switch the preview, load the pages.
 * The constructor saves the main layout and the cycling state before it alters them, and Close()
 * restores both.
 */
#include "client/ui/dialogs/camera/CamDlg.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/CameraPreview.h"
#include "client/display/DisplaySequencer.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/dialogs/camera/CamPages.h"
#include "client/ui/dialogs/camera/CamPanel1.h"
#include "client/ui/dialogs/camera/CamPanel2.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/ResourceText.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cstdio>

using namespace camdlg;

namespace {

constexpr UINT kIdServerList = 1201;
constexpr UINT kIdCameraList = 1202;
constexpr UINT kIdApplyAll = 1203;
constexpr UINT kIdApplyServer = 1204;
constexpr UINT kIdApply = 1205;
constexpr UINT kIdPreview = 1206;
constexpr UINT kIdsCaption = 483;
constexpr UINT kIdsDisplayPage = 170;
constexpr UINT kIdsAlarmsPage = 171;
constexpr UINT kIdsOk = 454;
constexpr UINT kIdsCancel = 453;
constexpr UINT kIdiCamera = 3901;
// What the tab strip sends a page when it is shown or left.
constexpr UINT kPageMessage = WM_APP + 101;

// The template's frames, in client pixels.
constexpr RECT kPreviewRect{10, 104, 340, 394};
constexpr RECT kTabFrame{350, 40, 690, 396};
constexpr RECT kPageFrame{352, 62, 688, 394};

CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where, const QString& text)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(text);
    return button;
}

int ItemData(const QComboBox* list, int item) { return list->itemData(item).toInt(); }

// The item whose data is the value, -1 for none.
int FindData(const QComboBox* list, int value)
{
    for (int i = 0; i < list->count(); ++i)
        if (ItemData(list, i) == value)
            return i;
    return -1;
}

// The index counts from 0 but is shown from 1: index 4 with the name Gate gives "C5 Gate". Sixteen
// bytes hold the letter, any int and the terminator.
std::string CameraText(int index, const std::string& name)
{
    char number[16];
    std::snprintf(number, sizeof number, "C%d", index + 1);
    return std::string(number) + " " + name;
}

} // namespace

CCamDlg::CCamDlg(CAppc* root, QWidget* parent)
    : CBaseDialog(IDD_CAM_DLG, parent), m_root(root), m_gui(root ? root->GetGui() : nullptr),
      m_core(root ? root->GetCore() : nullptr)
{
    resize(kWidth, kHeight);
    SetTitle(LoadResourceText(kIdsCaption), kIdiCamera);

    // The main window's layout comes back at closing; the cycling would
    // replace the camera shown here, so it rests while the dialog is open.
    CDisplaySurface* surface = MainSurface(m_gui);
    CAppcGuiDisplay* display = m_gui ? m_gui->GetDisplay() : nullptr;
    if (surface) {
        // Must be saved before SetPreviewCamera() replaces the layout. Without a surface
        // m_savedLayoutIndex stays -1, which SetPreviewCamera() and Close() both take as no layout
        // to touch.
        m_savedLayout = surface->GetCurrentLayout();
        m_savedLayoutIndex = surface->GetCurrentLayoutIndex();
    }
    if (display) {
        // Read before the stop on the next line, or Close() would never learn that the cycling had
        // been running.
        m_sequencerWasRunning = display->GetSequencer()->IsRunning();
        display->GetSequencer()->SetRunning(false);
    }
    int camera = surface ? surface->GetSelectedCell().camera : 0;
    // A number out of range falls back to camera 0, so the divisions below give a valid connection
    // and index. Camera 70, at 32 cameras per connection, is connection 2, index 6.
    if (camera < 0 || camera >= kCameraNumbers)
        camera = 0;
    m_camera = camera;
    const int connection = camera / kCamerasPerConnection;

    m_servers = new QComboBox(this);
    SetDlgCtrlID(m_servers, kIdServerList);
    m_servers->setGeometry(10, 40, 330, 24);
    m_cameras = new QComboBox(this);
    SetDlgCtrlID(m_cameras, kIdCameraList);
    m_cameras->setGeometry(10, 70, 330, 24);
    if (CAppcCoreNetwork* network = m_core ? m_core->GetNetwork() : nullptr) {
        for (int c = 0; c < kConnectionCount; ++c) {
            CAppcCoreConnection* slot = network->GetConnection(c);
            const std::string name = slot ? slot->GetStatus()->GetServerName() : std::string();
            if (!name.empty())
                m_servers->addItem(AnsiToQString(name), c);
        }
    }
    // Filling comes before selecting, because FillCameraList() clears the list and with it any
    // entry that SelectCamera() added.
    FillCameraList(connection);
    SelectServer(connection);
    SelectCamera(camera % kCamerasPerConnection);
    // The activated signal comes from the user's choice and not from setCurrentIndex(), so the
    // handlers can refill and reselect the lists without calling themselves.
    connect(m_servers, &QComboBox::activated, this, &CCamDlg::OnSelChangeServer);
    connect(m_cameras, &QComboBox::activated, this, &CCamDlg::OnSelChangeCamera);

    m_ok = MakeButton(this, IDOK, QRect(440, 404, 80, 26), LoadResourceQText(kIdsOk));
    m_apply = MakeButton(this, kIdApply, QRect(526, 404, 80, 26), QStringLiteral("Apply"));
    m_applyAll = MakeButton(this, kIdApplyAll, QRect(10, 404, 110, 26), QStringLiteral("Apply to all"));
    m_applyServer = MakeButton(this, kIdApplyServer, QRect(126, 404, 110, 26), QStringLiteral("Apply to server"));
    m_cancel = MakeButton(this, IDCANCEL, QRect(612, 404, 80, 26), LoadResourceQText(kIdsCancel));
    m_ok->setDefault(true);
    connect(m_ok, &QAbstractButton::clicked, this, [this] {
        ApplyPages(m_camera);
        done(IDOK);
    });
    connect(m_apply, &QAbstractButton::clicked, this, &CCamDlg::OnApply);
    connect(m_applyServer, &QAbstractButton::clicked, this, &CCamDlg::OnApplyServer);
    connect(m_applyAll, &QAbstractButton::clicked, this, &CCamDlg::OnApplyAll);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });

    m_page1 = new CCamPanel1(root, this, kPageFrame);
    m_page2 = new CCamPanel2(root, this, kPageFrame);
    m_tabs.SetOwner(this);
    m_tabs.SetArea(&kTabFrame);
    m_tabs.AddPage(LoadResourceText(kIdsDisplayPage), m_page1, kPageMessage);
    m_tabs.AddPage(LoadResourceText(kIdsAlarmsPage), m_page2, kPageMessage);
    m_tabs.SelectPage(0);

    // The hidden widget only marks the preview's place. GetControlRect() finds it by id and fills
    // m_previewRect, which SetPreviewCamera() uses to attach the preview and to repaint, so this
    // has to come first.
    auto* previewFrame = new QWidget(this);
    SetDlgCtrlID(previewFrame, kIdPreview);
    previewFrame->setGeometry(ToQRect(kPreviewRect));
    previewFrame->hide();
    GetControlRect(this, &m_previewRect, kIdPreview);
    SetPreviewCamera(m_camera);
    LoadPages(m_camera);
}

CCamDlg::~CCamDlg() { Close(); }

// Lists only the available cameras, with the index inside the connection as item data. With none
// available the list stays empty and disabled; SelectCamera() can then add an entry to show, but
// does not enable it.
void CCamDlg::FillCameraList(int connection)
{
    m_cameras->clear();
    m_cameras->setEnabled(false);
    for (int i = 0; i < kCamerasPerConnection; ++i) {
        CAppcCoreVideoCamera* camera = FindCamera(m_core, connection * kCamerasPerConnection + i);
        if (!camera || !camera->GetState()->IsAvailable())
            continue;
        m_cameras->addItem(AnsiToQString(CameraText(i, camera->GetState()->GetName())), i);
        m_cameras->setEnabled(true);
    }
}

// A connection without a name is not in the list, yet the camera selected at opening may belong to
// it. It is then added under its bare number, with the connection index as data like the other
// entries.
void CCamDlg::SelectServer(int connection)
{
    int item = FindData(m_servers, connection);
    if (item < 0) {
        m_servers->addItem(QString::number(connection), connection);
        item = m_servers->count() - 1;
    }
    m_servers->setCurrentIndex(item);
}

void CCamDlg::SelectCamera(int index)
{
    int item = FindData(m_cameras, index);
    if (item < 0) {
        m_cameras->addItem(QStringLiteral("C%1").arg(index + 1), index);
        item = m_cameras->count() - 1;
    }
    m_cameras->setCurrentIndex(item);
}

// Builds a layout with the camera in cell 0 and the other cells cleared, and sets it under the
// saved layout's index, the same index Close() uses to put the original back. The preview gets its
// camera and its rectangle before it is asked to draw.
void CCamDlg::SetPreviewCamera(int camera)
{
    CDisplayLayout layout(0, camera);
    for (int cell = 1; cell < kMaxCells; ++cell)
        layout.ClearCell(cell);
    layout.SetCell(0, camera, 0);
    layout.SetSelected(camera, 0);
    CDisplaySurface* surface = MainSurface(m_gui);
    if (surface)
        surface->SetSelectedCell(camera, 0);
    if (CCameraPreview* preview = Preview(m_gui)) {
        preview->SetCamera(camera);
        preview->Attach(this, &m_previewRect);
    }
    // The main window shows the camera alone, which keeps it streaming.
    if (surface && m_savedLayoutIndex >= 0)
        surface->SetLayout(m_savedLayoutIndex, layout);
    if (CCameraPreview* preview = Preview(m_gui))
        preview->Draw();
    update(ToQRect(m_previewRect));
}

// The pages write what they show to the number given, which need not be the edited camera.
// OnApplyServer() and OnApplyAll() rely on this to copy one set of choices to many cameras.
void CCamDlg::ApplyPages(int camera)
{
    m_page1->Apply(camera);
    m_page2->Apply(camera);
}

void CCamDlg::LoadPages(int camera)
{
    m_page1->Load(camera);
    m_page2->Load(camera);
}

void CCamDlg::OnSelChangeCamera()
{
    // Has to run while m_camera still names the camera left; later, the old edits would land on
    // the new camera.
    ApplyPages(m_camera);
    const int item = m_cameras->currentIndex();
    const int index = item < 0 ? 0 : std::clamp(ItemData(m_cameras, item), 0, kCamerasPerConnection - 1);
    // The division drops the old index and keeps the connection: from camera 70, choosing index 5
    // gives 70 / 32 * 32 + 5 = 69.
    m_camera = m_camera / kCamerasPerConnection * kCamerasPerConnection + index;
    SetPreviewCamera(m_camera);
    LoadPages(m_camera);
}

void CCamDlg::OnSelChangeServer()
{
    ApplyPages(m_camera);
    const int item = m_servers->currentIndex();
    const int connection = item < 0 ? 0 : std::clamp(ItemData(m_servers, item), 0, kConnectionCount - 1);
    FillCameraList(connection);
    // Starts with the server's first available camera. An empty list gives index 0, so connection
    // 3 would then give camera 96, and SelectCamera() adds the entry for it.
    const int index = m_cameras->count() > 0 ? std::clamp(ItemData(m_cameras, 0), 0, kCamerasPerConnection - 1) : 0;
    SelectCamera(index);
    m_camera = connection * kCamerasPerConnection + index;
    SetPreviewCamera(m_camera);
    LoadPages(m_camera);
}

void CCamDlg::OnApply() { ApplyPages(m_camera); }

void CCamDlg::OnApplyServer()
{
    // For camera 70 this is 64, and the loop covers 64 to 95.
    const int first = m_camera / kCamerasPerConnection * kCamerasPerConnection;
    for (int camera = first; camera < first + kCamerasPerConnection; ++camera)
        ApplyPages(camera);
}

void CCamDlg::OnApplyAll()
{
    for (int camera = 0; camera < kCameraNumbers; ++camera)
        ApplyPages(camera);
}

void CCamDlg::done(int result)
{
    Close();
    CBaseDialog::done(result);
}

void CCamDlg::Close()
{
    // Both done() and the destructor come here. A second run would put the old layout back over
    // whatever the main window shows by then.
    if (m_closed)
        return;
    m_closed = true;
    // The preview is detached only while it is attached to this dialog, so one attached to another
    // window is left alone.
    if (CCameraPreview* preview = Preview(m_gui))
        if (preview->GetWindow() == this)
            preview->Attach(nullptr, nullptr);
    if (CDisplaySurface* surface = MainSurface(m_gui); surface && m_savedLayoutIndex >= 0)
        surface->SetLayout(m_savedLayoutIndex, m_savedLayout);
    // Cycling found running goes on: looking at the settings must not
    // switch it off for the rest of the session.
    if (m_sequencerWasRunning && m_gui && m_gui->GetDisplay())
        m_gui->GetDisplay()->GetSequencer()->SetRunning(true);
}

void CCamDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    {
        // The inner block ends this drawing context before the preview paints with the same
        // painter.
        CDrawContext dc(painter);
        DrawFrame(dc);
        m_tabs.Draw(dc);
    }
    if (CCameraPreview* preview = Preview(m_gui))
        if (preview->GetWindow() == this)
            preview->Paint(painter, FromQRect(event->rect()));
}

void CCamDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const POINT p = FromQPoint(event->position().toPoint());
        // A negative result means the click hit no tab. The strip is painted by this dialog's
        // paintEvent, so a new selection needs the update() below to show.
        const int tab = m_tabs.HitTest(&p);
        if (tab >= 0) {
            m_tabs.SelectPage(tab);
            update();
        }
    }
    CBaseDialog::mousePressEvent(event);
}
