#include "client/ui/main/ZemcCameraPanel.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreAudio.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/CameraState.h"
#include "client/core/CameraValues.h"
#include "client/core/MultiServerConnector.h"
#include "client/display/CellViewParams.h"
#include "client/display/DisplaySurface.h"
#include "client/dome/DomeControl.h"
#include "client/dome/DomeControlInput.h"
#include "client/ui/common/DomeKeyInput.h"
#include "client/ui/dialogs/photos/PhotoDlg.h"
#include "framework/LinearMap.h"
#include "framework/ResourceText.h"
#include "platform/ui/VirtualKeys.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace camerapanel {

RECT HotStrip(const RECT& cell)
{
    return RECT{cell.right - 105, cell.top + 5, cell.right - 5, cell.top + 30};
}

RECT PanelRect(const RECT& cell, const RECT& buttons)
{
    const int width = buttons.right - buttons.left;
    const int height = buttons.bottom - buttons.top;
    return RECT{cell.right - 5 - width - 4, cell.top + 5, cell.right - 5, cell.top + 5 + height + 4};
}

RECT SquareArea(RECT a)
{
    a.left = std::max<LONG>(a.left, 0);
    a.top = std::max<LONG>(a.top, 0);
    const LONG side = std::min({std::max(a.right - a.left, a.bottom - a.top), kWhole - a.left, kWhole - a.top});
    a.right = a.left + side;
    a.bottom = a.top + side;
    return a;
}

RECT KeepInside(RECT r)
{
    auto axis = [](LONG& low, LONG& high) {
        if (low < 0) {
            high -= low;
            low = 0;
        }
        if (high > kWhole) {
            low -= high - kWhole;
            high = kWhole;
        }
        low = std::clamp<LONG>(low, 0, kWhole);
        high = std::clamp<LONG>(high, 0, kWhole);
    };
    axis(r.left, r.right);
    axis(r.top, r.bottom);
    return r;
}

bool ZoomStep(RECT& zoom, int d)
{
    RECT z = IsRectEmpty(&zoom) ? RECT{0, 0, kWhole, kWhole} : zoom;
    if (!((z.right - z.left) - 2 * d > 50 && (z.bottom - z.top) - 2 * d > 50))
        return false;
    z = RECT{z.left + d, z.top + d, z.right - d, z.bottom - d};
    if (z.left > z.right)
        std::swap(z.left, z.right);
    if (z.top > z.bottom)
        std::swap(z.top, z.bottom);
    zoom = KeepInside(z);
    return true;
}

RECT PanBy(const RECT& zoom, int dx, int dy)
{
    RECT z = IsRectEmpty(&zoom) ? RECT{0, 0, kWhole, kWhole} : zoom;
    OffsetRect(&z, dx, dy);
    return KeepInside(z);
}

int WrapPan(int start, int delta)
{
    return ((start + delta) % kWhole + kWhole) % kWhole;
}

bool DragZooms(POINT start, POINT end)
{
    return end.x > start.x + 5 && end.y > start.y + 5;
}

POINT ClampInto(POINT p, const RECT& r)
{
    return POINT{std::clamp<LONG>(p.x, r.left, std::max(r.left, r.right)),
                 std::clamp<LONG>(p.y, r.top, std::max(r.top, r.bottom))};
}

} // namespace camerapanel

using namespace camerapanel;

namespace {

constexpr RECT kWholePicture{0, 0, kWhole, kWhole};

POINT PointOf(const QPointF& p)
{
    return POINT{static_cast<LONG>(p.x()), static_cast<LONG>(p.y())};
}

bool IsWholeOrEmpty(const RECT& r)
{
    return IsRectEmpty(&r) || (r.left <= 0 && r.top <= 0 && r.right >= kWhole && r.bottom >= kWhole);
}

} // namespace

QCursor CZemcCameraPanel::GrabCursor()
{
    // A closed hand, drawn once: monochrome, 32 x 32, hot spot (15, 15).
    static const QCursor cursor = [] {
        QBitmap shape(32, 32), mask(32, 32);
        shape.fill(Qt::color0);
        mask.fill(Qt::color0);
        for (QBitmap* b : {&mask, &shape}) {
            QPainter p(b);
            const bool outline = b == &mask;
            p.setPen(QPen(Qt::color1, outline ? 3 : 1));
            p.setBrush(outline ? Qt::color1 : Qt::color0);
            p.drawRoundedRect(QRect(8, 11, 15, 12), 4, 4); // palm and closed fingers
            for (int f = 0; f < 4; ++f)
                p.drawLine(10 + f * 4, 11, 10 + f * 4, 15);
            p.drawLine(8, 17, 5, 14); // thumb
        }
        return QCursor(shape, mask, 15, 15);
    }();
    return cursor;
}

CZemcCameraPanel::CZemcCameraPanel(QWidget* owner, CAppc* app, CDisplaySurface* surface)
    : m_pOwner(owner), m_pApp(app), m_pSurface(surface)
{
    setParent(owner);
    setObjectName(QStringLiteral("CZemcCameraPanel"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (m_pApp) {
        m_pCore = m_pApp->GetCore();
        m_pGui = m_pApp->GetGui();
        if (IDomeControlInput* dome = m_pGui ? m_pGui->GetDomeControlInput() : nullptr)
            m_pDomeInput = dome->GetControlInput();
    }
    SetTitle(std::string(), 0);
    SetFrameLines(FALSE);
    CreateButtons();
    Subscribe(true);
    OnCellsChanged();
    hide();
}

CZemcCameraPanel::~CZemcCameraPanel()
{
    if (m_mode != kNoMode)
        LeaveMode(m_mode);
    Subscribe(false);
}

void CZemcCameraPanel::CreateButtons()
{
    static constexpr UINT kIcons[5][2] = {{IDI_PANEL_RECORD, IDI_PANEL_RECORDING},
                                          {IDI_PANEL_PHOTO, IDI_PANEL_PHOTO},
                                          {IDI_PANEL_DOME, IDI_PANEL_DOME},
                                          {IDI_PANEL_ZOOM, IDI_PANEL_ZOOM},
                                          {IDI_PANEL_MICROPHONE, IDI_PANEL_MICROPHONE}};
    static constexpr UINT kTips[5] = {IDS_PANEL_RECORD, IDS_PANEL_PHOTO, IDS_PANEL_DOME, IDS_PANEL_ZOOM,
                                      IDS_PANEL_MICROPHONE};
    m_modeButton = std::make_unique<CCustomButton>(this);
    m_modeButton->CreateButton(this, IDC_CAMERA_PANEL_MODE);
    m_modeButton->setFont(m_pOwner ? m_pOwner->font() : font());
    m_modeButton->SetCentred(FALSE);
    m_modeButton->hide();
    connect(m_modeButton.get(), &QPushButton::clicked, this, [this] { EndMode(); });
    for (int i = 0; i < kButtonCount; ++i) {
        auto button = std::make_unique<CCustomButton>(this);
        const UINT id = IDC_CAMERA_PANEL_FIRST + static_cast<UINT>(i);
        button->CreateButton(this, id);
        if (i < 5) {
            button->SetIcons(kIcons[i][0], kIcons[i][1], FALSE);
            button->SetTooltipTextById(kTips[i]);
        } else {
            button->SetIcons(IDI_PANEL_CODE, IDI_PANEL_CODE, FALSE);
        }
        connect(button.get(), &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        m_box.Add(button.get());
        m_buttons[static_cast<size_t>(i)] = std::move(button);
    }
    m_buttons[0]->SetCheck(FALSE);
    m_box.SetSpacing(2);
    m_box.SetButtonSize(kButtonSize, kButtonSize);
    m_box.SetOrigin(2, 2);
    m_box.SetArrangement(CCustomButtonBox::kRows, 100);
}

void CZemcCameraPanel::Subscribe(bool add)
{
    const HWND window = GetSafeHwnd();
    if (add == m_subscribed || !window)
        return;
    m_subscribed = add;
    if (m_pSurface) {
        INotifyMessage* cells = m_pSurface->GetCellsNotify().GetNotifyMessage();
        add ? cells->Add(window, kMsgCells, 0, 0) : cells->Remove(window, kMsgCells, 0, 0);
    }
    CAppcCoreNetwork* network = m_pCore ? m_pCore->GetNetwork() : nullptr;
    if (!network)
        return;
    for (int c = 0; c < network->GetConnectionCount(); ++c) {
        CAppcCoreConnection* connection = network->GetConnection(c);
        CAppcCoreVideo* video = connection ? connection->GetState()->GetVideo() : nullptr;
        for (int i = 0; video && i < video->GetCameraCount(); ++i) {
            CAppcCoreVideoCamera* camera = video->GetCamera(i);
            if (!camera)
                continue;
            INotifyMessage* source = camera->GetState()->GetSwitchStateNotify().GetNotifyMessage();
            if (add)
                source->Add(window, kMsgSwitchState, static_cast<WPARAM>(c), i);
            else
                source->Remove(window, kMsgSwitchState, static_cast<WPARAM>(c), i);
        }
    }
}

LRESULT CZemcCameraPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (message == kMsgCells)
        OnCellsChanged();
    else if (message == kMsgSwitchState)
        UpdateRecordButton();
    return 0;
}

void CZemcCameraPanel::OnCellsChanged()
{
    HidePanel();
    if (!m_pSurface)
        return;
    m_videoRect = m_pSurface->GetAttachedRect();
    m_cellMap = m_pSurface->GetCellMap();
    m_hoverCamera = -1;
    m_hoverView = 0;
}

void CZemcCameraPanel::TrackMouse(UINT, int x, int y)
{
    const POINT at{x, y};
    if (PtInRect(&m_videoRect, at)) {
        const RECT hover = m_cellMap.GetCameraRect(m_hoverCamera, m_hoverView);
        if (!IsValidCameraView(m_hoverCamera, m_hoverView) || !PtInRect(&hover, at)) {
            const CameraView pair = m_cellMap.CellFromPoint(at);
            m_hoverCamera = pair.camera;
            m_hoverView = pair.view;
        }
        const RECT cell = m_cellMap.GetCameraRect(m_hoverCamera, m_hoverView);
        if (IsValidCameraView(m_hoverCamera, m_hoverView) && !IsRectEmpty(&cell)) {
            const RECT strip = HotStrip(cell);
            if (PtInRect(&strip, at)) {
                const RECT image = m_pSurface ? m_pSurface->GetCellImageRect(m_hoverCamera, m_hoverView) : cell;
                ShowOnCell(m_hoverCamera, m_hoverView, cell, image);
                return;
            }
        }
    }
    HidePanel();
}

void CZemcCameraPanel::ShowOnCell(int camera, int view, const RECT& cell, const RECT& image)
{
    if (isVisible() && m_camera == camera && m_view == view)
        return;
    HidePanel();
    CAppcCoreVideoCamera* node =
        m_pCore ? m_pCore->GetCamera(camera / kCamerasPerConnection, camera % kCamerasPerConnection) : nullptr;
    if (!node)
        return;
    m_camera = camera;
    m_view = view;
    CDomeControl* dome = node->GetDomeDevice();
    CAppcCoreAudio* audio = node->GetConnection() ? node->GetConnection()->GetState()->GetAudio() : nullptr;
    const int names = audio ? std::min(audio->GetTextList()->GetCount(), kCodeButtons) : 0;
    for (int i = 0; i < kButtonCount; ++i) {
        bool enable = true;
        if (i == 2)
            enable = dome && dome->GetStatusBit0() != 0;
        else if (i == 4)
            enable = node->GetValues()->GetValue2() != 0;
        else if (i >= 5)
            enable = i - 5 < names;
        CCustomButton* button = m_buttons[static_cast<size_t>(i)].get();
        if (i >= 5) {
            std::string name;
            if (enable)
                audio->GetTextList()->GetAt(&name, i - 5);
            button->SetTooltipText(name);
        }
        m_box.EnableButton(button, enable ? TRUE : FALSE, FALSE);
    }
    m_buttons[0]->SetCheck(node->GetState()->GetSwitchState());
    m_box.Show(TRUE);
    m_box.Layout();
    RECT bounds{};
    m_box.GetBoundingRect(&bounds);
    if (bounds.right - bounds.left < 80)
        bounds.right = bounds.left + 80;
    m_modeButton->MoveBoxButton(bounds);
    const RECT panel = PanelRect(cell, bounds);
    setGeometry(panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top);
    m_cellRect = cell;
    OffsetRect(&m_cellRect, -panel.left, -panel.top);
    m_imageRect = image;
    OffsetRect(&m_imageRect, -panel.left, -panel.top);
    show();
    raise();
}

void CZemcCameraPanel::HidePanel()
{
    if (!isVisible())
        return;
    EndMode();
    hide();
}

void CZemcCameraPanel::UpdateRecordButton()
{
    CAppcCoreVideoCamera* node =
        m_pCore && m_camera >= 0
            ? m_pCore->GetCamera(m_camera / kCamerasPerConnection, m_camera % kCamerasPerConnection)
            : nullptr;
    if (node)
        m_buttons[0]->SetCheck(node->GetState()->GetSwitchState());
}

void CZemcCameraPanel::EnterMode(int mode)
{
    if (m_mode == mode)
        return;
    if (m_mode != kNoMode)
        LeaveMode(m_mode);
    if (mode == kModeDome && m_pSurface && m_pDomeInput) {
        // The dome input steers in the cell that was selected until now.
        const CameraView selected = m_pSurface->GetSelectedCell();
        const RECT r = m_pSurface->GetCellImageRect(selected.camera, selected.view);
        m_pDomeInput->SetVideoRect(&r);
    }
    m_mode = mode;
    if (m_pSurface)
        m_pSurface->SetSelectedCell(m_camera, m_view);
    if (mode == kModeDome && m_pDomeInput)
        m_pDomeInput->EnableMouseControl(TRUE);
    if (mode == kModeMicrophone && m_pCore)
        if (CMultiServerConnector* connector = m_pCore->GetNetwork()->GetConnector())
            connector->SelectForMessage46(1, m_camera / kCamerasPerConnection, m_camera % kCamerasPerConnection);
    grabMouse();
    m_box.Show(FALSE);
    const UINT icon = mode == kModeDome ? IDI_PANEL_DOME : mode == kModeZoom ? IDI_PANEL_ZOOM : IDI_PANEL_MICROPHONE;
    m_modeButton->SetIcons(icon, icon, FALSE);
    m_modeButton->setText(QString::fromStdString(LoadResourceText(IDS_PANEL_CLOSE)));
    m_modeButton->show();
    setFocus();
}

void CZemcCameraPanel::LeaveMode(int mode)
{
    switch (mode) {
    case kModeDome:
        if (m_pDomeInput)
            m_pDomeInput->EnableMouseControl(FALSE);
        break;
    case kModeZoom:
        unsetCursor();
        ClearZoomArea();
        m_selecting = m_panning = m_fisheyeDrag = m_panoramaDrag = false;
        break;
    case kModeMicrophone:
        if (m_pCore)
            if (CMultiServerConnector* connector = m_pCore->GetNetwork()->GetConnector())
                connector->SelectForMessage46(0, 0, 0);
        break;
    default:
        break;
    }
}

void CZemcCameraPanel::EndMode()
{
    if (m_mode == kNoMode)
        return;
    const int mode = m_mode;
    m_mode = kNoMode;
    LeaveMode(mode);
    releaseMouse();
    m_box.Show(TRUE);
    m_modeButton->setText(QString());
    m_modeButton->hide();
}

void CZemcCameraPanel::OnCommand(UINT id)
{
    CAppcCoreVideoCamera* node =
        m_pCore && m_camera >= 0
            ? m_pCore->GetCamera(m_camera / kCamerasPerConnection, m_camera % kCamerasPerConnection)
            : nullptr;
    switch (id) {
    case IDC_CAMERA_PANEL_RECORD:
        // The button shows the server's state; the answer checks it.
        if (node)
            node->SendCameraSwitch(m_buttons[0]->IsChecked() ? 0 : 1);
        return;
    case IDC_CAMERA_PANEL_PHOTO: {
        if (!m_pSurface)
            return;
        BITMAPINFOHEADER header{};
        std::vector<BYTE> pixels;
        std::string caption;
        INT64 time = 0;
        if (!m_pSurface->GetCellPicture(m_camera, m_view, header, pixels, caption, time))
            return;
        if (m_showPhoto) {
            m_showPhoto(m_camera, header, pixels, time);
            return;
        }
        CPhotoSettings* settings = m_pCore ? &m_pCore->GetPhotos()->GetSettings() : nullptr;
        CPhotoDlg photo(m_camera, caption, time, &header, pixels.data(), settings, m_pOwner);
        photo.DoModal();
        return;
    }
    case IDC_CAMERA_PANEL_DOME:
        EnterMode(kModeDome);
        return;
    case IDC_CAMERA_PANEL_ZOOM:
        EnterMode(kModeZoom);
        return;
    case IDC_CAMERA_PANEL_MICROPHONE:
        EnterMode(kModeMicrophone);
        return;
    default:
        if (id >= IDC_CAMERA_PANEL_CODE && id < IDC_CAMERA_PANEL_CODE + kCodeButtons && node &&
            node->GetConnection())
            node->GetConnection()->GetState()->GetAudio()->SendButtonCode(id - IDC_CAMERA_PANEL_CODE);
        return;
    }
}

POINT CZemcCameraPanel::ToPicture(POINT p, const RECT& target) const
{
    POINT out{};
    MapPointToRect(out, p.x, p.y, m_imageRect, target);
    return out;
}

POINT CZemcCameraPanel::ToOwner(POINT p) const
{
    return POINT{p.x + x(), p.y + y()};
}

RECT CZemcCameraPanel::ZoomRect() const
{
    return m_pSurface ? m_pSurface->GetViewParams(m_camera, m_view).GetZoomRect() : RECT{};
}

void CZemcCameraPanel::StoreZoom(const RECT& zoom)
{
    if (!m_pSurface)
        return;
    CCellViewParams p = m_pSurface->GetViewParams(m_camera, m_view);
    p.SetZoomRect(&zoom);
    m_pSurface->SetViewParams(m_camera, m_view, &p);
}

void CZemcCameraPanel::ClearZoomArea()
{
    const RECT none{};
    if (m_pSurface)
        m_pSurface->SetZoomRect(m_camera, m_view, &none);
}

void CZemcCameraPanel::ZoomBy(int d)
{
    RECT zoom = ZoomRect();
    if (ZoomStep(zoom, d))
        StoreZoom(zoom);
}

void CZemcCameraPanel::PanZoom(int dx, int dy)
{
    StoreZoom(PanBy(ZoomRect(), dx, dy));
}

void CZemcCameraPanel::mousePressEvent(QMouseEvent* event)
{
    const POINT at = PointOf(event->position());
    if (m_mode == kNoMode) {
        CBaseDialog::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The mode button lies here: a click on the panel ends the mode.
        EndMode();
        return;
    }
    if (!InImage(at) || !m_pSurface)
        return;
    if (m_mode == kModeDome && event->button() == Qt::LeftButton && m_pDomeInput) {
        const POINT owner = ToOwner(at);
        m_pDomeInput->OnLButtonDown(0, owner.x, owner.y);
        return;
    }
    if (m_mode != kModeZoom)
        return;
    CCellViewParams p = m_pSurface->GetViewParams(m_camera, m_view);
    if (event->button() == Qt::RightButton) {
        if (m_pSurface->IsFisheyePanorama(m_camera, m_view)) {
            setCursor(GrabCursor());
            m_startPan = p.GetPan();
            m_startTilt = p.GetTilt();
            m_dragStart = ToPicture(at, kWholePicture);
            m_panoramaDrag = true;
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_pSurface->IsFisheyePerspective(m_camera, m_view)) {
        m_fisheyeDrag = true;
        setCursor(GrabCursor());
        m_startPan = p.GetPan();
        m_startTilt = p.GetTilt();
        m_dragStart = ToPicture(at, kWholePicture);
    } else if (IsWholeOrEmpty(p.GetZoomRect())) {
        StoreZoom(RECT{});
        m_selecting = true;
        m_dragRect = RECT{at.x, at.y, at.x, at.y};
    } else {
        setCursor(GrabCursor());
        m_dragRect = p.GetZoomRect();
        m_dragStart = ToPicture(at, m_dragRect);
        m_panning = true;
    }
}

void CZemcCameraPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mode != kModeZoom || !m_pSurface) {
        CBaseDialog::mouseMoveEvent(event);
        return;
    }
    const POINT at = PointOf(event->position());
    if (m_selecting) {
        const POINT end = ClampInto(at, m_imageRect);
        m_dragRect.right = end.x;
        m_dragRect.bottom = end.y;
        RECT area{};
        MapRectToRect(area, m_dragRect.left, m_dragRect.top, m_dragRect.right, m_dragRect.bottom, m_imageRect,
                      kWholePicture);
        area = SquareArea(area);
        m_pSurface->SetZoomRect(m_camera, m_view, &area);
    } else if (m_panning) {
        const POINT q = ToPicture(at, m_dragRect);
        RECT z = m_dragRect;
        OffsetRect(&z, m_dragStart.x - q.x, m_dragStart.y - q.y);
        StoreZoom(KeepInside(z));
    } else if (m_fisheyeDrag || m_panoramaDrag) {
        const POINT q = ToPicture(at, kWholePicture);
        CCellViewParams p = m_pSurface->GetViewParams(m_camera, m_view);
        const int pan = WrapPan(m_startPan, m_dragStart.x - q.x);
        if (m_fisheyeDrag) {
            const POINT position{pan, std::clamp<LONG>(m_startTilt + m_dragStart.y - q.y, 0, kWhole)};
            p.SetPosition(&position);
        } else {
            p.SetPosX(pan);
        }
        m_pSurface->SetViewParams(m_camera, m_view, &p);
    }
}

void CZemcCameraPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const POINT at = PointOf(event->position());
    if (m_mode == kModeDome && event->button() == Qt::LeftButton && InImage(at) && m_pDomeInput) {
        const POINT owner = ToOwner(at);
        m_pDomeInput->OnLButtonUp(0, owner.x, owner.y);
        return;
    }
    if (m_mode != kModeZoom || !m_pSurface) {
        CBaseDialog::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (m_panoramaDrag) {
            unsetCursor();
            m_panoramaDrag = false;
        }
        return;
    }
    if (m_selecting) {
        const POINT end = ClampInto(at, m_imageRect);
        const POINT start{m_dragRect.left, m_dragRect.top};
        if (DragZooms(start, end)) {
            RECT area{};
            MapRectToRect(area, start.x, start.y, end.x, end.y, m_imageRect, kWholePicture);
            StoreZoom(SquareArea(area));
        }
        ClearZoomArea();
        m_selecting = false;
    } else if (m_panning || m_fisheyeDrag) {
        unsetCursor();
        m_panning = m_fisheyeDrag = false;
    }
}

void CZemcCameraPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    const POINT at = PointOf(event->position());
    if (m_mode == kNoMode)
        return;
    if (!PtInRect(&m_cellRect, at)) {
        EndMode();
        return;
    }
    if (m_mode == kModeZoom && InImage(at) && m_pSurface) {
        StoreZoom(RECT{});
        ClearZoomArea();
        unsetCursor();
        m_selecting = m_panning = false;
    }
}

void CZemcCameraPanel::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const POINT at = PointOf(event->position());
    if (!InImage(at) || !m_pSurface)
        return;
    const int delta = event->angleDelta().y();
    if (m_mode == kModeDome && m_pDomeInput) {
        const POINT owner = ToOwner(at);
        m_pDomeInput->OnMouseWheel(0, static_cast<short>(std::clamp(delta, -32768, 32767)), owner.x, owner.y);
    } else if (m_mode == kModeZoom) {
        if (m_pSurface->IsFisheyePerspective(m_camera, m_view)) {
            CCellViewParams p = m_pSurface->GetViewParams(m_camera, m_view);
            p.SetZoom(std::clamp(p.GetZoom() - delta, 0, kWhole));
            m_pSurface->SetViewParams(m_camera, m_view, &p);
            m_fisheyeDrag = false;
        } else {
            ClearZoomArea();
            m_selecting = false;
            ZoomBy(delta / 2);
        }
    }
}

void CZemcCameraPanel::keyPressEvent(QKeyEvent* event)
{
    if (m_mode == kModeZoom) {
        const bool keypad = event->modifiers() & Qt::KeypadModifier;
        switch (event->key()) {
        case Qt::Key_Left:
            PanZoom(-100, 0);
            return;
        case Qt::Key_Up:
            PanZoom(0, -100);
            return;
        case Qt::Key_Right:
            PanZoom(100, 0);
            return;
        case Qt::Key_Down:
            PanZoom(0, 100);
            return;
        case Qt::Key_Plus:
            if (keypad) {
                ZoomBy(60);
                return;
            }
            break;
        case Qt::Key_Minus:
            if (keypad) {
                ZoomBy(-60);
                return;
            }
            break;
        default:
            break;
        }
    } else if (OfferToDomeInput(event)) {
        return;
    }
    CBaseDialog::keyPressEvent(event);
}

void CZemcCameraPanel::keyReleaseEvent(QKeyEvent* event)
{
    if (m_mode == kModeZoom || !OfferToDomeInput(event))
        CBaseDialog::keyReleaseEvent(event);
}

bool CZemcCameraPanel::OfferToDomeInput(QKeyEvent* event)
{
    // Outside the zoom mode a bound key steers the dome, press and release.
    return OfferKeyToDomeInput(m_pDomeInput, GetSafeHwnd(), *event);
}

void CZemcCameraPanel::hideEvent(QHideEvent* event)
{
    EndMode();
    CBaseDialog::hideEvent(event);
}

void CZemcCameraPanel::closeEvent(QCloseEvent* event)
{
    EndMode();
    event->ignore();
}

void CZemcCameraPanel::reject()
{
    // Escape ends the mode; the panel stays.
    EndMode();
}

void CZemcCameraPanel::accept()
{
    EndMode();
}

void CZemcCameraPanel::paintEvent(QPaintEvent* event)
{
    CBaseDialog::paintEvent(event);
}
