#pragma once
// CZemcCameraPanel: the small tool strip over the top-right corner of a video
// cell, shown while the mouse rests in the cell's hot strip. Its buttons act
// on the cell's camera: manual recording on the server, a photo of the
// cell's picture, three modes that take the mouse over (dome control, zoom
// into an area of the picture, talking through the microphone to the
// camera's site) and up to ten buttons the server names.
//
// The panel is a child overlay of its owner: the widget that shows a display
// surface and whose client coordinates are the surface's window coordinates
// (the main window's video widget, or a further monitor's). It never becomes
// a top-level window and grabs the mouse only inside its own program while a
// mode is active. Every owner makes its own panel; the panel knows nothing of
// the main dialog.
//
// The picture maths (hot strip, zoom steps, square areas, pans, fisheye
// wrap) are pure functions in camerapanel::, in units of 1/10000 of the
// picture where they say so.
//
// GUI thread only; the surface's cell changes and the cameras' switch states
// arrive as posted messages on the panel's message window.

#include "client/display/CameraView.h"
#include "client/display/CellMap.h"
#include "controls/BaseDialog.h"
#include "controls/CustomButton.h"
#include "controls/CustomButtonBox.h"
#include "platform/ui/GdiTypes.h"

#include <QCursor>

#include <array>
#include <memory>
#include <vector>

class CAppc;
class CAppcCore;
class CAppcGui;
class CDisplaySurface;
class CDomeControlInput;
class INotifyMessage;
class QMouseEvent;
class QWheelEvent;

inline constexpr UINT IDD_CAMERA_PANEL = 505;
inline constexpr UINT IDC_CAMERA_PANEL_MODE = 9800;
inline constexpr UINT IDC_CAMERA_PANEL_FIRST = 9900;
inline constexpr UINT IDC_CAMERA_PANEL_RECORD = 9900;
inline constexpr UINT IDC_CAMERA_PANEL_PHOTO = 9901;
inline constexpr UINT IDC_CAMERA_PANEL_DOME = 9902;
inline constexpr UINT IDC_CAMERA_PANEL_ZOOM = 9903;
inline constexpr UINT IDC_CAMERA_PANEL_MICROPHONE = 9904;
inline constexpr UINT IDC_CAMERA_PANEL_CODE = 9905; // 9905..9914: codes 0..9
// Icons, texts and the grabbing-hand cursor of the panel.
inline constexpr UINT IDI_PANEL_RECORD = 784;
inline constexpr UINT IDI_PANEL_RECORDING = 144;
inline constexpr UINT IDI_PANEL_PHOTO = 781;
inline constexpr UINT IDI_PANEL_DOME = 12296;
inline constexpr UINT IDI_PANEL_ZOOM = 799;
inline constexpr UINT IDI_PANEL_MICROPHONE = 12276;
inline constexpr UINT IDI_PANEL_CODE = 371;
inline constexpr UINT IDC_GRAB_HAND = 204;
inline constexpr UINT IDS_PANEL_RECORD = 12000;
inline constexpr UINT IDS_PANEL_PHOTO = 12001;
inline constexpr UINT IDS_PANEL_ZOOM = 12002;
inline constexpr UINT IDS_PANEL_DOME = 12003;
inline constexpr UINT IDS_PANEL_MICROPHONE = 12004;
inline constexpr UINT IDS_PANEL_CLOSE = 455;

namespace camerapanel {

inline constexpr int kWhole = 10000;

// The 100 x 25 strip of a cell where the panel shows.
RECT HotStrip(const RECT& cell);
// The panel's rectangle on a cell for buttons that take the bounds b.
RECT PanelRect(const RECT& cell, const RECT& buttons);
// A dragged area made square within the picture.
RECT SquareArea(RECT area);
// The rectangle moved back inside 0..10000 on each axis with its size kept,
// then clamped.
RECT KeepInside(RECT r);
// One zoom step by d on every side (d < 0 zooms out); an empty zoom is the
// whole picture. False (zoom unchanged) when the result would not stay
// wider and higher than 50.
bool ZoomStep(RECT& zoom, int d);
// The zoom rectangle (or the whole picture) moved by (dx, dy) and kept
// inside.
RECT PanBy(const RECT& zoom, int dx, int dy);
// A fisheye pan moved by delta, wrapping within 0..9999.
int WrapPan(int start, int delta);
// A dragged area zooms only when its end lies more than 5 pixels right of
// and below its start.
bool DragZooms(POINT start, POINT end);
// The point clamped into r.
POINT ClampInto(POINT p, const RECT& r);

} // namespace camerapanel

class CZemcCameraPanel : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 15;
    static constexpr int kCodeButtons = 10;
    static constexpr int kButtonSize = 20;
    static constexpr UINT kMsgCells = WM_APP + 100;
    static constexpr UINT kMsgSwitchState = WM_APP + 101;
    enum Mode : int { kNoMode = -1, kModeDome = 2, kModeZoom = 3, kModeMicrophone = 4 };

    // owner: the widget that shows the surface (the panel becomes its child);
    // app: the tree's root, for the cameras, the dome input and the servers.
    CZemcCameraPanel(QWidget* owner, CAppc* app, CDisplaySurface* surface);
    ~CZemcCameraPanel() override;
    CZemcCameraPanel(const CZemcCameraPanel&) = delete;
    CZemcCameraPanel& operator=(const CZemcCameraPanel&) = delete;

    // The owner's mouse move, in the owner's client coordinates: shows the
    // panel over a cell's hot strip, hides it elsewhere.
    void TrackMouse(UINT flags, int x, int y);
    // Ends the mode and hides the panel.
    void HidePanel();
    void EndMode();
    void EnterMode(int mode);
    // The buttons' commands (9900..9914).
    void OnCommand(UINT id);

    int GetMode() const { return m_mode; }
    CameraView GetCamera() const { return CameraView{m_camera, m_view}; }
    CCustomButton* GetButton(int index) { return m_buttons[static_cast<size_t>(index)].get(); }
    CCustomButton* GetModeButton() { return m_modeButton.get(); }
    // The picture rectangle and cell, in the panel's client coordinates.
    RECT GetImageRect() const { return m_imageRect; }
    RECT GetCellRect() const { return m_cellRect; }
    // How a photo is shown (CPhotoDlg modally unless a test replaces it).
    using PhotoFunction = std::function<void(int camera, const BITMAPINFOHEADER& header,
                                             const std::vector<BYTE>& pixels, INT64 time)>;
    void SetPhotoFunction(PhotoFunction show) { m_showPhoto = std::move(show); }
    // The grabbing hand (cursor 204): 32 x 32, hot spot (15, 15).
    static QCursor GrabCursor();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;
    void accept() override;

private:
    void CreateButtons();
    bool OfferToDomeInput(QKeyEvent* event);
    void Subscribe(bool add);
    void OnCellsChanged();
    void ShowOnCell(int camera, int view, const RECT& cell, const RECT& image);
    void UpdateRecordButton();
    void LeaveMode(int mode);
    void ZoomBy(int d);
    void PanZoom(int dx, int dy);
    // p's zoom rectangle of the panel's cell and storing it back.
    RECT ZoomRect() const;
    void StoreZoom(const RECT& zoom);
    // The zoom-area frame of the panel's cell taken away.
    void ClearZoomArea();
    POINT ToPicture(POINT p, const RECT& target) const;
    POINT ToOwner(POINT p) const;
    bool InImage(POINT p) const { return PtInRect(&m_imageRect, p) != FALSE; }

    QWidget* m_pOwner;
    CAppc* m_pApp;
    CAppcGui* m_pGui = nullptr;
    CAppcCore* m_pCore = nullptr;
    CDomeControlInput* m_pDomeInput = nullptr;
    CDisplaySurface* m_pSurface;

    int m_camera = -1;
    int m_view = 0;
    int m_hoverCamera = -1;
    int m_hoverView = 0;
    RECT m_cellRect{};
    RECT m_videoRect{};
    RECT m_imageRect{};
    CCellMap m_cellMap{0};

    CCustomButtonBox m_box;
    std::array<std::unique_ptr<CCustomButton>, kButtonCount> m_buttons;
    std::unique_ptr<CCustomButton> m_modeButton;
    int m_mode = kNoMode;
    bool m_selecting = false;
    bool m_panning = false;
    POINT m_dragStart{};
    RECT m_dragRect{};
    bool m_fisheyeDrag = false;
    bool m_panoramaDrag = false;
    int m_startPan = 0;
    int m_startTilt = 0;
    bool m_subscribed = false;
    std::vector<INotifyMessage*> m_cameraSources;
    PhotoFunction m_showPhoto;
};
