#pragma once
// The state centre: it copies the client tree's live states (connections,
// cameras, sound channels, inputs, outputs) into the e-map's live model,
// fills the pop-up list with the items in alarm, and with the automatic map
// builds the map from the e-maps the connected servers supply and fetches
// their pictures one at a time.
//
// The tree fires its notifications on socket threads; the centre subscribes
// its hidden window, so every reaction runs on the GUI thread, which owns the
// model and the document.

#include "client/emap/EMapIfAction.h"
#include "framework/NotifyWnd.h"
#include "platform/base/Guid.h"

class CAppc;
class CAppcCoreConnection;

namespace EMAP {

class CEMapExt;

class CEMapImplCenterS : public CEMapIfCenter, public CNotifyTarget2 {
public:
    static constexpr UINT kMsgConnection = 0x8064;
    static constexpr UINT kMsgCameraInfo = 0x8065;
    static constexpr UINT kMsgCameraMotion = 0x8066;
    static constexpr UINT kMsgCameraSignal = 0x8067;
    static constexpr UINT kMsgSoundInfo = 0x8068;
    static constexpr UINT kMsgSoundActive = 0x8069;
    static constexpr UINT kMsgSoundOn = 0x806A;
    static constexpr UINT kMsgInputInfo = 0x806B;
    static constexpr UINT kMsgInputActive = 0x806C;
    static constexpr UINT kMsgOutputInfo = 0x806D;
    static constexpr UINT kMsgOutputRelay = 0x806E;
    static constexpr UINT kMsgUnused = 0x806F;
    static constexpr UINT kMsgEMapReceived = 0x8070;
    static constexpr UINT kMsgImageList = 0x8071;

    // Plans of the automatic map: one per connection slot, on a 4-wide grid.
    static constexpr int kGridStep = 128;

    CEMapImplCenterS(CAppc* core, CEMapExt& ext);
    ~CEMapImplCenterS();

    void Start() override;
    void Stop() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Asks the server of the slot for its e-map, when its login challenge
    // offers e-maps (bit 3). TRUE when the request went out.
    BOOL RequestEMap(int connection);
    void RequestEMapImage(int connection, const GUID& image);
    HWND GetWindow() const { return m_wnd.GetSafeHwnd(); }

private:
    void Subscribe(bool add);
    CAppcCoreConnection* Connection(int c) const;
    void PopupUpdate(BOOL on, int c, int category, int i);
    void OnConnectionState(int c, int code);
    void OnCamera(UINT message, int c, int i);
    void OnSound(UINT message, int c, int i);
    void OnInput(UINT message, int c, int i);
    void OnOutput(UINT message, int c, int i);
    void RebuildSlot(int c);
    void FetchNextImage(int c);

    CAppc* m_pCore;
    CEMapExt& m_ext;
    CNotifyWnd2 m_wnd;
    bool m_bStarted = false;
};

} // namespace EMAP
