/*
 * Turns client actions from the dome input into steps on the active display surface, key strokes
 * for a modal dialog, or prompts. OnAction drops releases and then chooses between the modal and
 * the normal handler according to whether the main window is enabled. The free functions first
 * compute a target index or camera, with -1 for none, and the surface operations apply it. Prompts
 * go through AskLater, which posts them so that they run after the input call has returned.
 * Handlers return TRUE for an action they consume and FALSE for most they leave alone.
 */
#include "client/ui/app/MainDlgInput.h"

#include "client/display/CellMap.h"
#include "client/display/DisplayPattern.h"
#include "client/display/DisplaySurface.h"
#include "platform/ui/VirtualKeys.h"

#include <algorithm>
#include <cmath>

namespace maininput {

// A parameter of 0 counts as forward, so a binding without a sign steps to the next item.
int Direction(double parameter)
{
    return parameter < 0 ? -1 : 1;
}

int StepLayout(int current, int count, int direction, const std::function<bool(int)>& available)
{
    if (count <= 0)
        return -1;
    for (int k = 1; k <= count; ++k) {
        // In C++ the remainder of a negative number is negative, hence the second addition and
        // modulo: from 0 of 5 going back, -1 % 5 is -1, and (-1 + 5) % 5 gives 4. The last round,
        // k = count, comes back to the current layout, which is returned if it alone is available.
        const int index = ((current + k * direction) % count + count) % count;
        if (available(index))
            return index;
    }
    return -1;
}

int StepCellHorizontal(const std::array<RECT, kMaxCells>& cellRects, int selectedCell, int direction)
{
    // Counting stops at the first empty rectangle, so cells after a gap are not reached.
    int n = 0;
    while (n < kMaxCells && !IsRectEmpty(&cellRects[static_cast<size_t>(n)]))
        ++n;
    if (n == 0)
        return -1;
    // Wraps at both ends: with 4 cells, right from cell 3 gives (3 + 4 + 1) % 4 = 0. With nothing
    // selected (-1), right gives cell 0 and left gives (-1 + 4 - 1) % 4 = 2.
    return ((selectedCell + n + direction) % n + n) % n;
}

int StepCellVertical(const std::vector<RECT>& areas, int selectedCell, int direction)
{
    // A cell outside the list yields an empty rectangle, so the loop below may run to kMaxCells
    // whatever the pattern's size.
    auto area = [&areas](int cell) {
        return cell >= 0 && cell < static_cast<int>(areas.size()) ? areas[static_cast<size_t>(cell)] : RECT{};
    };
    RECT moved = area(selectedCell);
    if (IsRectEmpty(&moved))
        return 0;
    // An area of 0,0 to 1,1 moved down by 1 becomes 0,1 to 1,2 and meets the cell below.
    // Rectangles that merely touch do not intersect, so neighbours at the side are not hit. There
    // is no wrapping, and if several cells meet the moved area the lowest index wins.
    OffsetRect(&moved, 0, direction);
    for (int cell = 0; cell < kMaxCells; ++cell) {
        if (cell == selectedCell)
            continue;
        const RECT other = area(cell);
        RECT common;
        if (IntersectRect(&common, &moved, &other))
            return cell;
    }
    return -1;
}

// Same wrapping walk as StepLayout, ending at the start camera itself. A start of -1 is allowed:
// going forward, the first camera tried is 0.
int StepCamera(int start, int direction, const std::function<bool(int)>& available)
{
    for (int k = 1; k <= kCameraCount; ++k) {
        const int camera = ((start + k * direction) % kCameraCount + kCameraCount) % kCameraCount;
        if (available(camera))
            return camera;
    }
    return -1;
}

int CameraFromNumber(double parameter)
{
    // A binding's parameter is typed by the operator: a number past the
    // last camera names no camera at all.
    if (!(parameter < static_cast<double>(kCameraCount) + 1.0))
        return -1;
    // The cast cuts the fraction and the maximum lifts 0 to the first camera: 5.7 gives 4, and 0
    // gives 0 instead of -1.
    return std::max(static_cast<int>(parameter) - 1, 0);
}

int MonitorFromNumber(double parameter)
{
    if (!(parameter > 1.0))
        return 0;
    // The cap keeps the cast within int range. Monitor 3 becomes index 2; a number past the
    // existing monitors is not caught here.
    return static_cast<int>(std::min(parameter, 1.0e6)) - 1;
}

int CameraFromEntry(int server, int camera)
{
    // A server of 0 or below counts as the first, while a camera of 0 is refused. With 32 cameras
    // per connection, server 2 and camera 5 give 1 * 32 + 4 = 36.
    const int s = std::max(server - 1, 0);
    const int c = camera - 1;
    if (s > kConnectionCount - 1 || c < 0 || c > kCamerasPerConnection - 1)
        return -1;
    return s * kCamerasPerConnection + c;
}

void StepLayout(CDisplaySurface* surface, int direction)
{
    if (!surface)
        return;
    const int index = StepLayout(surface->GetCurrentLayoutIndex(), surface->GetLayoutCount(), direction,
                                 [surface](int i) { return surface->IsLayoutAvailable(i); });
    if (index >= 0)
        surface->SelectLayout(index);
}

// Works on the cell map, that is on the rectangles shown, whereas MoveVertical works on the
// layout's pattern. The new selection is the camera and view found in the target cell.
void MoveHorizontal(CDisplaySurface* surface, int direction)
{
    if (!surface)
        return;
    const CCellMap map = surface->GetCellMap();
    const CameraView selected = surface->GetSelectedCell();
    const int cell = StepCellHorizontal(map.GetCellRects(), map.FindCameraCell(selected.camera, selected.view),
                                        direction);
    if (cell < 0)
        return;
    const CameraView pair = map.GetCell(cell);
    surface->SetSelectedCell(pair.camera, pair.view);
}

void MoveVertical(CDisplaySurface* surface, int direction)
{
    if (!surface)
        return;
    const CDisplayLayout layout = surface->GetCurrentLayout();
    const CDisplayPattern pattern = surface->GetLayoutPattern(surface->GetCurrentLayoutIndex());
    const CameraView selected = surface->GetSelectedCell();
    // The cell number found in the layout is used as an index into the pattern's areas, so both
    // must come from the same current layout.
    const int cell = StepCellVertical(pattern.GetAreas(), layout.FindCameraCell(selected.camera, selected.view),
                                      direction);
    // At the top or bottom edge nothing intersects and the selection stays where it is.
    if (cell < 0)
        return;
    const CameraView pair = layout.GetCell(cell);
    surface->SetSelectedCell(pair.camera, pair.view);
}

void ShowCameraAlone(CDisplaySurface* surface, int camera, int view)
{
    if (!surface || !IsValidCameraView(camera, view))
        return;
    // The layout is switched first, because position 0 is meant as the only cell of the
    // single-camera layout.
    surface->SelectLayout(kSingleCameraLayout);
    surface->PlaceCamera(camera, view, 0);
    surface->SetSelectedCell(camera, view);
}

void PutIntoSelectedCell(CDisplaySurface* surface, int camera)
{
    // Also the place where the -1 of CameraFromEntry has to be stopped, since callers pass its
    // result on unchecked.
    if (!surface || !IsValidCameraView(camera, 0))
        return;
    const CameraView selected = surface->GetSelectedCell();
    const int position = surface->FindCameraPosition(selected.camera, selected.view);
    if (position < 0)
        return;
    surface->PlaceCamera(camera, 0, position);
    // The selection is kept as a camera and view pair, so it must follow the camera that has just
    // taken the position.
    surface->SetSelectedCell(camera, 0);
}

void EnlargeStep(CDisplaySurface* surface, int direction, const std::function<bool(int)>& available)
{
    if (!surface)
        return;
    // The switch happens before the search, so the single-camera layout stays selected even if no
    // camera is available. The selection is read after it.
    surface->SelectLayout(kSingleCameraLayout);
    const CameraView selected = surface->GetSelectedCell();
    const int camera = StepCamera(selected.camera, direction, available);
    if (camera < 0)
        return;
    // The step keeps the selected view, and falls back to view 0 when the selection holds none in
    // range.
    const int view = selected.view >= 0 && selected.view < kViewCount ? selected.view : 0;
    surface->PlaceCamera(camera, view, 0);
    surface->SetSelectedCell(camera, view);
}

} // namespace maininput

// A value of 0 is a release and starts no action. It is reported as handled only for the first two
// analog actions, and only if the previous value was not 0.
BOOL CMainInputObserver::OnAction(int action, double param, double value, double previous)
{
    // A release does nothing; the analog-monitor actions keep theirs.
    if (value == 0.0)
        return (action == kActionAnalogFirst || action == kActionAnalogFirst + 1) && previous != 0.0;
    if (!m_host.IsMainWindowEnabled())
        return OnModalAction(action, param);
    return OnEnabledAction(action, param);
}

// While a dialog is open, key actions become key strokes for it, and mode and window actions work
// as usual. The rest answer FALSE, so nothing changes on the surface behind the dialog.
BOOL CMainInputObserver::OnModalAction(int action, double param)
{
    switch (action) {
    case kActionKeyEnter:
        m_host.SendKey(VK_RETURN);
        return TRUE;
    case kActionKeyEscape:
        m_host.SendKey(VK_ESCAPE);
        return TRUE;
    case kActionKeySpace:
        m_host.RemoveFirstPopup();
        m_host.SendKey(VK_SPACE);
        return TRUE;
    case kActionKeyTab:
        m_host.SendKey(VK_TAB);
        return TRUE;
    case kActionKeyDelete:
        // Typing into a number field: the key that takes the last digit back.
        m_host.SendKey(VK_BACK);
        return TRUE;
    case kActionKeyDigit: {
        const int digit = std::clamp(static_cast<int>(param), 0, 9);
        // The virtual key codes of the digits equal their characters, so '0' + 7 is the key 7. The
        // clamp keeps a parameter such as 12 on a digit key.
        m_host.SendKey(static_cast<UINT>('0' + digit));
        return TRUE;
    }
    case kActionModeView:
    case kActionModePtz:
    case kActionModeText:
    case kActionCloseWindow:
    case kActionActivateWindow:
        return OnEnabledAction(action, param);
    default:
        return FALSE;
    }
}

// Focus and text mode take effect at once, the question only in the posted task. Every prompt must
// go this way, as a modal dialog opened directly would run while the dome input holds its lock.
void CMainInputObserver::AskLater(std::function<void()> ask)
{
    m_host.TakeFocus();
    m_host.SetDomeMode(kDomeModeText);
    // The task captures the host and not the observer, so it is the host that must still exist
    // when the task runs.
    IMainInputHost& host = m_host;
    m_host.PostTask([&host, ask = std::move(ask)] {
        ask();
        // Runs after a cancelled prompt as well, because a cancel merely returns from ask.
        host.ApplyPendingMode();
    });
}

BOOL CMainInputObserver::OnEnabledAction(int action, double param)
{
    IMainInputHost& host = m_host;
    switch (action) {
    case kActionNone:
        return TRUE;
    case kActionAskLayout:
        AskLater([&host] {
            int layout = -1;
            CDisplaySurface* surface = host.GetActiveSurface();
            if (host.AskLayoutNumber(layout) && surface && layout >= 0 && layout < surface->GetLayoutCount())
                surface->SelectLayout(layout);
        });
        return TRUE;
    case kActionStepLayout:
        maininput::StepLayout(host.GetActiveSurface(), maininput::Direction(param));
        return TRUE;
    case kActionLayoutNumber: {
        CDisplaySurface* surface = host.GetActiveSurface();
        // The range is checked on the double before the cast, so 2.7 selects layout 2 and a
        // parameter equal to the count selects nothing.
        if (surface && param >= 0 && param < surface->GetLayoutCount())
            surface->SelectLayout(static_cast<int>(param));
        return TRUE;
    }
    case kActionMoveHorizontal:
        maininput::MoveHorizontal(host.GetActiveSurface(), maininput::Direction(param));
        return TRUE;
    case kActionMoveVertical:
        maininput::MoveVertical(host.GetActiveSurface(), maininput::Direction(param));
        return TRUE;
    case kActionAskCamera:
        AskLater([&host] {
            int server = 0, camera = 0;
            if (host.AskNumbers(kAskCamera, -1, server, camera))
                maininput::PutIntoSelectedCell(host.GetActiveSurface(), maininput::CameraFromEntry(server, camera));
        });
        return TRUE;
    case kActionCameraNumber:
        maininput::ShowCameraAlone(host.GetActiveSurface(), maininput::CameraFromNumber(param), 0);
        return TRUE;
    case kActionEnlarge:
        if (CDisplaySurface* surface = host.GetActiveSurface())
            surface->ToggleMaximize();
        return TRUE;
    case kActionKeyDigit: {
        if (!host.IsAutoCameraSelect() || !host.GetActiveSurface())
            return TRUE;
        // The typed digit is passed on as a character code, so the prompt opens with it as its
        // first character.
        const int first = '0' + std::clamp(static_cast<int>(param), 0, 9);
        AskLater([&host, first] {
            int server = 0, camera = 0;
            if (!host.AskNumbers(kAskCamera, first, server, camera))
                return;
            // Looked up after the prompt, since the active surface may have changed while the
            // dialog was open.
            CDisplaySurface* surface = host.GetActiveSurface();
            maininput::PutIntoSelectedCell(surface, maininput::CameraFromEntry(server, camera));
            // A toggle on a surface that is already maximized would shrink it again, hence the
            // test.
            if (surface && !surface->IsMaximized())
                surface->ToggleMaximize();
        });
        return TRUE;
    }
    case kActionLogin:
        host.TakeFocus();
        return TRUE;
    case kActionModeView:
        host.SetDomeMode(kDomeModeView);
        return TRUE;
    case kActionModePtz:
        host.SetDomeMode(kDomeModePtz);
        return TRUE;
    case kActionModeText:
        host.SetDomeMode(kDomeModeText);
        return TRUE;
    case kActionCloseWindow:
        // This action and kActionActivateWindow do their work and still answer FALSE.
        host.RemoveFirstPopup();
        host.ClosePopup();
        return FALSE;
    case kActionActivateWindow:
        host.ActivateWindows();
        return FALSE;
    // With the main window enabled these keys are left alone; only OnModalAction turns them into
    // key strokes.
    case kActionKeyEnter:
    case kActionKeyEscape:
    case kActionKeySpace:
    case kActionKeyTab:
    case kActionKeyDelete:
        return FALSE;
    case kActionAskMonitor:
        AskLater([&host] {
            int first = 0, number = 0;
            // Only the second number is used for a monitor; the first is filled in and ignored.
            if (host.AskNumbers(kAskMonitor, -1, first, number))
                host.SetActiveMonitor(maininput::MonitorFromNumber(number));
        });
        return TRUE;
    case kActionMonitor:
        host.SetActiveMonitor(maininput::MonitorFromNumber(param));
        return TRUE;
    case kActionEnlargeCameraOn:
        // The monitor must be changed before falling through, because the shared code below asks
        // for the surface that is active by then.
        host.SetActiveMonitor(maininput::MonitorFromNumber(param));
        [[fallthrough]];
    case kActionAskEnlargeCamera:
        if (!host.GetActiveSurface())
            return TRUE;
        AskLater([&host] {
            int server = 0, camera = 0;
            if (host.AskNumbers(kAskCamera, -1, server, camera))
                maininput::ShowCameraAlone(host.GetActiveSurface(), maininput::CameraFromEntry(server, camera), 0);
        });
        return TRUE;
    case kActionEnlargePrevious:
    case kActionEnlargeNext:
        // Here the parameter is the monitor number and the direction comes from the action itself.
        // The surface is fetched after the change, so the step happens on the chosen monitor.
        host.SetActiveMonitor(maininput::MonitorFromNumber(param));
        maininput::EnlargeStep(host.GetActiveSurface(), action == kActionEnlargeNext ? 1 : -1,
                               [&host](int camera) { return host.IsCameraAvailable(camera); });
        return TRUE;
    default:
        // A press of an analog action is claimed here without doing anything else.
        if (action >= kActionAnalogFirst && action <= kActionAnalogLast)
            return TRUE;
        return FALSE;
    }
}
