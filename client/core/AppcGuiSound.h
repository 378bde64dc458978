#pragma once
// The gui branch's sound node ("sound"): connects the object tree to the
// sound devices.
//
// Server audio: every connection's audio node hands its audio packets to
// this node through one callback per slot; the audio state decodes the
// packets of the network model's selected slot and writes them to the
// 32-stream player.
// Microphone: while the network model's selection is on for a camera of a
// server, the capture records the microphone and the sink sends each block
// to that server (and, when asked, plays it back locally).
//
// Start (when the main window is up) opens the devices and subscribes;
// Stop (when it goes) undoes it in reverse. The node's window receives:
//   kMsgSelection        the selection changed: the microphone follows it
//   kMsgConnectionState  a slot's state (wParam) changed (lParam the slot):
//                        a drop of the played slot restarts the player
//   kMsgSelectedSlot     the selected slot changed: its audio is played
//
// Threads: the node runs on the GUI thread; the audio state on the control
// socket threads; the sink on the capture thread.

#include "client/core/AppObject.h"
#include "client/core/SoundCallback1.h"
#include "client/core/SoundState.h"
#include "client/media/SoundCapture.h"
#include "client/media/SoundPlay.h"
#include "client/media/SoundPlaySimple.h"
#include "framework/Notify.h"
#include "framework/NotifyWnd.h"

#include <memory>
#include <vector>

class CAppcCore;
class CAppcCoreConnection;

class CAppcGuiSound : public CAppNode, private CNotifyTarget2 {
public:
    static constexpr UINT kMsgSelection = WM_APP + 100;
    static constexpr UINT kMsgConnectionState = WM_APP + 101;
    static constexpr UINT kMsgSelectedSlot = WM_APP + 102;
    static constexpr DWORD kDefaultCaptureRate = 16000;
    // Microphone rates a server may ask for; others get the default.
    static constexpr DWORD kMinCaptureRate = 4000;
    static constexpr DWORD kMaxCaptureRate = 48000;

    // capture: the microphone; a test may hand in one over a fake device.
    explicit CAppcGuiSound(IAppObject* gui, CAppEnvironment* environment,
                           std::unique_ptr<CSoundCaptureSimple> capture = nullptr);
    ~CAppcGuiSound() override;

    // Takes the core from the root, makes the window and the player.
    BOOL Init() override;
    BOOL Uninit() override;
    // The microphone settings, in the default settings only.
    BOOL Load(const WCHAR* path) override;
    BOOL Save(const WCHAR* path) override;

    IAppObject* GetGui() { return m_pParent; }
    // GUI thread; both return 1.
    BOOL Start();
    BOOL Stop();

    CSoundState* GetAudioState() { return &m_audioState; }
    CSoundCallback1* GetMicrophone() { return &m_microphone; }
    CSoundCaptureSimple* GetCapture() { return m_pCapture.get(); }
    CSoundPlayDSOUND* GetPlayer() { return m_pPlayer.get(); }
    CSoundPlaySimple* GetMonitoringPlayers() { return &m_monitoring; }
    HWND GetNotifyWindow() const { return m_pWnd ? m_pWnd->GetSafeHwnd() : nullptr; }
    // The key of the microphone settings: the node's chain key and
    // "\microphone".
    std::string MicrophoneKey();

    // The microphone dialog's preview: the microphone is switched on and its
    // capture played back locally through the µ-law coder, so the operator
    // hears the stream as a server would. Nothing goes to a server unless
    // talk-back to one was on already. EndMicrophonePreview puts the
    // microphone back as it was found (or as a selection change during the
    // preview left it). GUI thread; a second Begin or End does nothing.
    void BeginMicrophonePreview();
    void EndMicrophonePreview();
    bool IsMicrophonePreview() const { return m_bPreview; }

    // The window's messages (public for the tests that drive them).
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Hands one connection slot's audio packets to the audio state.
    class CALLBACK_1 final : public ICallback {
    public:
        HRESULT QueryInterface(REFIID iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        // Control socket thread: code = the audio data record.
        HRESULT OnNotify(IUnknown* object, INT64 cookie, UINT64 code, INT64 value) override;

        void Bind(int slot, CSoundState* state);

    private:
        int m_slot = -1;
        CSoundState* m_pState = nullptr;
    };

private:
    // The microphone's blocks go out through a connection's gated send.
    class CConnectionTarget final : public ISoundSendTarget {
    public:
        void Bind(CAppcCoreConnection* connection) { m_pConnection = connection; }
        BOOL SendControl(LONG type, const void* body, LONG length) override;

    private:
        CAppcCoreConnection* m_pConnection = nullptr;
    };

    void UpdateMicrophone();
    void SubscribeConnections(bool subscribe);

    CAppcCore* m_pCore = nullptr;
    std::unique_ptr<CNotifyWnd2> m_pWnd;
    CSoundPlaySimple m_monitoring;
    std::unique_ptr<CSoundPlayDSOUND> m_pPlayer;
    CSoundState m_audioState;
    std::unique_ptr<CSoundCaptureSimple> m_pCapture;
    CSoundCallback1 m_microphone;
    std::vector<CALLBACK_1> m_callbacks;
    std::vector<CConnectionTarget> m_targets;
    bool m_bStarted = false;
    bool m_bPreview = false;
    // Whether talk-back was on when the preview began (kept up to date by
    // selection changes during the preview).
    bool m_bPreviewTalkBack = false;
};
