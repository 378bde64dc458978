/*
 * Turns a Qt key event into a Windows-style key message and asks the dome input whether a binding
 * takes it. Events that cannot be offered return before SetKeyState, so they leave the Shift and
 * Ctrl state untouched. That state must be written before PreTranslateInput runs, and it stays set
 * afterwards.
 */
#include "client/ui/common/DomeKeyInput.h"

#include "client/dome/DomeControlInput.h"
#include "platform/msg/KeyState.h"
#include "platform/msg/Message.h"
#include "platform/ui/VirtualKeys.h"

#include <QKeyEvent>

namespace {

// The WM_KEYDOWN/WM_KEYUP lParam: repeat count 1, bit 30 the key was down
// before, bit 31 released.
LPARAM KeyLParam(bool down, bool repeat)
{
    LPARAM value = 1;
    // A first press gives 1, a repeated press 0x40000001 and a release 0xC0000001.
    if (repeat || !down)
        value |= LPARAM{1} << 30;
    if (!down)
        value |= LPARAM{1} << 31;
    return value;
}

} // namespace

bool OfferKeyToDomeInput(CDomeControlInput* input, HWND window, const QKeyEvent& event)
{
    if (!input)
        return false;
    const bool down = event.type() == QEvent::KeyPress;
    if (!down && event.type() != QEvent::KeyRelease)
        return false;
    if (!down && event.isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    const UINT vk = VirtualKeyFromQt(event.key(), mods);
    if (!vk)
        return false;
    SetKeyState(VK_SHIFT, event.key() == Qt::Key_Shift ? down : bool(mods & Qt::ShiftModifier));
    SetKeyState(VK_CONTROL, event.key() == Qt::Key_Control ? down : bool(mods & Qt::ControlModifier));
    const MSG msg{window, down ? WM_KEYDOWN : WM_KEYUP, vk, KeyLParam(down, event.isAutoRepeat()), 0};
    return input->PreTranslateInput(&msg) != FALSE;
}
