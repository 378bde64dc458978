#pragma once
// What a click on a map item does in the client.
//
//   camera   click: 500 ms later the camera goes into the selected cell of
//            the display (a double click in between cancels it); double
//            click: the camera is selected where it is shown and its cell's
//            enlargement is toggled
//   input    click: its latched alarm is reset; double click: also the
//            input's alarm dialog (through a hook the user interface sets)
//   output   click: the relay is switched (control message 22)
//   sound    click: the channel is switched on or off for listening
//            (control message 39)
// A double click on an output or a sound channel follows the click of the
// same item: the click switched it already, so the double click does not
// switch it back.
//
// GUI thread only; the click timer runs on a hidden window of that thread.

#include "client/emap/EMapIfAction.h"
#include "framework/NotifyWnd.h"

#include <functional>
#include <tuple>

class CAppc;
class CAppcCoreConnection;
class QWidget;

namespace EMAP {

class CEMapExt;

// Opens the alarm dialog of input index of a connection, modal, over parent.
using EMapInputDialogHook = std::function<void(QWidget* parent, int connection, int index)>;
void SetEMapInputDialogHook(EMapInputDialogHook hook);

class CEMapImplActionS : public CEMapIfAction, public CNotifyTarget2 {
public:
    static constexpr UINT_PTR kClickTimer = 9999;
    static constexpr UINT kClickDelayMs = 500;

    CEMapImplActionS(CAppc* core, CEMapExt& ext);
    ~CEMapImplActionS() override;

    int OnCameraClick(int connection, int index) override;
    int OnCameraDoubleClick(int connection, int index) override;
    int OnInputClick(int connection, int index) override;
    int OnInputDoubleClick(int connection, int index) override;
    int OnOutputClick(int connection, int index) override;
    int OnOutputDoubleClick(int connection, int index) override;
    int OnSoundClick(int connection, int index) override;
    int OnSoundDoubleClick(int connection, int index) override;
    int OnNodeClick(CEMapItemNode*) override { return 0; }
    int OnNodeDoubleClick(CEMapItemNode*) override { return 1; }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND GetWindow() const { return m_wnd.GetSafeHwnd(); }

private:
    CAppcCoreConnection* Connection(int connection) const;
    void SwitchOutput(int connection, int index);
    void SwitchSound(int connection, int index);
    void ResetInputAlarm(int connection, int index);
    void PlacePendingCamera();

    CAppc* m_pCore;
    CEMapExt& m_ext;
    int m_nPendingChannel = -1;
    int m_nPendingConnection = -1;
    // The output or sound channel the last click switched (category, slot,
    // index); the double click that follows it switches nothing.
    std::tuple<int, int, int> m_lastSwitch{-1, -1, -1};
    CNotifyWnd2 m_wnd;
};

} // namespace EMAP
