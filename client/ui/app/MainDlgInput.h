#pragma once
// The main window's side of the dome control input: the client actions
// (55..89 of the dome action table) that bound keys, joystick buttons and
// mouse slots trigger, and the operations behind them on the active display
// surface. The operations are pure functions over the surface's data, so
// their rules (wrapping, skipping, bounds) can be read and tested apart from
// any window.
//
// CMainInputObserver is what the dome input calls. It reaches the rest of
// the program only through IMainInputHost, which the main dialog implements
// and the tests fake.
//
// The dome input calls the observer while it holds its own lock, from its
// key and joystick processing. An action that asks the operator for a number
// opens a modal dialog: it never does so inside that call, but from a task
// posted to the GUI thread, which runs after the dome input has returned and
// released its lock.
//
// GUI thread only.

#include "client/dome/DomeControlInput.h"
#include "client/display/CameraView.h"
#include "platform/ui/GdiTypes.h"

#include <array>
#include <functional>
#include <vector>

class CDisplaySurface;

// The client action ids of the dome action table.
enum MainInputAction : int {
    kActionNone = 55,
    kActionAskLayout = 56,
    kActionStepLayout = 57,
    kActionLayoutNumber = 58,
    kActionMoveHorizontal = 59,
    kActionMoveVertical = 60,
    kActionAskCamera = 61,
    kActionCameraNumber = 62,
    kActionEnlarge = 63,
    kActionKeyEnter = 64,
    kActionKeyEscape = 65,
    kActionKeySpace = 66,
    kActionKeyTab = 67,
    kActionKeyDelete = 68,
    kActionKeyDigit = 69,
    kActionLogin = 70,
    kActionModeView = 71,
    kActionModePtz = 72,
    kActionModeText = 73,
    kActionCloseWindow = 74,
    kActionActivateWindow = 75,
    kActionAnalogFirst = 76,
    kActionAnalogLast = 83,
    kActionAskMonitor = 84,
    kActionMonitor = 85,
    kActionAskEnlargeCamera = 86,
    kActionEnlargeCameraOn = 87,
    kActionEnlargePrevious = 88,
    kActionEnlargeNext = 89,
};

// The kinds of number the select-camera prompt asks for.
inline constexpr int kAskCamera = 0;
inline constexpr int kAskMonitor = 3;
// The layout that shows one camera alone.
inline constexpr int kSingleCameraLayout = 2;

namespace maininput {

// Direction of a parameter: -1 below 0, else +1.
int Direction(double parameter);

// The next (direction > 0) or previous available layout from current:
// (current + k d) mod count for k = 1..count; -1 when none is available or
// count is 0.
int StepLayout(int current, int count, int direction, const std::function<bool(int)>& available);

// Left or right on the cell map: n = the number of leading cells whose
// rectangle is not empty; the new cell is (selectedCell + n + d) mod n.
// -1 when n is 0. selectedCell may be -1 (the selection is not on screen).
int StepCellHorizontal(const std::array<RECT, kMaxCells>& cellRects, int selectedCell, int direction);

// Up or down on the layout's pattern: the selected cell's area moved by d
// pattern units; the first other cell whose area intersects it. Cell 0 when
// the selected cell has no area; -1 when no other cell intersects.
int StepCellVertical(const std::vector<RECT>& areas, int selectedCell, int direction);

// The previous or next camera from start (mod 2048, at most 2048 steps)
// that is available; -1 when none is.
int StepCamera(int start, int direction, const std::function<bool(int)>& available);

// "Show camera number <1,...>": the camera id of a 1-based number (0 and
// below count as 1); -1 for a number beyond the last camera.
int CameraFromNumber(double parameter);
// A 1-based monitor number as an index (0 and below count as 1).
int MonitorFromNumber(double parameter);
// A typed server and camera (both 1-based) as a camera id; -1 outside
// servers 1..64 and cameras 1..32.
int CameraFromEntry(int server, int camera);

// Surface operations (nothing without a surface).
void StepLayout(CDisplaySurface* surface, int direction);
void MoveHorizontal(CDisplaySurface* surface, int direction);
void MoveVertical(CDisplaySurface* surface, int direction);
// Selects the single-camera layout and shows the camera there, selected.
void ShowCameraAlone(CDisplaySurface* surface, int camera, int view);
// Puts the camera (view 0) into the selected cell's position and selects it.
void PutIntoSelectedCell(CDisplaySurface* surface, int camera);
void EnlargeStep(CDisplaySurface* surface, int direction, const std::function<bool(int)>& available);

} // namespace maininput

// What the observer needs of the program.
class IMainInputHost {
public:
    // False while a modal dialog of ours is open over the main window.
    virtual bool IsMainWindowEnabled() = 0;
    // A press and a release of the key to the open modal dialog (its focus
    // widget), and to nothing else.
    virtual void SendKey(UINT virtualKey) = 0;
    // The pop-up queue: drops its first message; closes its enabled window;
    // brings the main window and then that window to the front.
    virtual void RemoveFirstPopup() = 0;
    virtual void ClosePopup() = 0;
    virtual void ActivateWindows() = 0;
    virtual void TakeFocus() = 0;
    virtual CDisplaySurface* GetActiveSurface() = 0;
    virtual void SetActiveMonitor(int monitor) = 0;
    virtual void SetDomeMode(DWORD mode) = 0;
    virtual void ApplyPendingMode() = 0;
    // The camera exists and its state says it is available.
    virtual bool IsCameraAvailable(int camera) = 0;
    // "auto_camera_select" of [ZURE] (default 1).
    virtual bool IsAutoCameraSelect() = 0;
    // Runs task on the GUI thread after the current call has returned.
    virtual void PostTask(std::function<void()> task) = 0;
    // The outside number entry (kind 2, a layout); false when cancelled or
    // no module offers it.
    virtual bool AskLayoutNumber(int& layout) = 0;
    // The select-camera prompt of the kind, starting with firstChar (-1:
    // none); false when cancelled.
    virtual bool AskNumbers(int kind, int firstChar, int& first, int& second) = 0;

protected:
    ~IMainInputHost() = default;
};

class CMainInputObserver final : public CDomeControlInputObserver {
public:
    explicit CMainInputObserver(IMainInputHost& host) : m_host(host) {}

    BOOL OnInputActivity() override { return TRUE; }
    BOOL OnAction(int action, double param, double value, double previous) override;

private:
    BOOL OnModalAction(int action, double param);
    BOOL OnEnabledAction(int action, double param);
    // Focus, text mode, then the prompt and its outcome from a posted task.
    void AskLater(std::function<void()> ask);

    IMainInputHost& m_host;
};
