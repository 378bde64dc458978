#pragma once
// CDomeControl: the dome device of one camera (DomeDevice.h). It turns each
// operation into a command record for the camera node and keeps what the
// server said about the dome: which of the 142 codes it supports, the names
// and kinds of the server-defined commands, and status bits 0 and 2 (bit 1
// goes to the dome state's value).
//
// The camera node creates it after the camera's CDomeState, hands it both
// pointers and deletes it; the reference count never deletes it.
//
// Threads: the command table and the status bits are written by the
// control-connection thread and read by the GUI thread, always under the
// device's lock, except that IsCommandSupported reads one flag without it
// (the flags are atomic). The sending operations take no lock of their own.
// SendSpeeds and the last speeds belong to the input mapping, which calls
// them under its own lock.

#include "client/dome/DomeDevice.h"
#include "client/dome/DomeState.h"
#include "platform/sync/CriticalSection.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

class CDomeControl final : public TComImpl<IDomeDevice> {
public:
    // Every entry supported 1, kind 0, no name; status bits and last speeds
    // 0; then ResetState, which makes the server-defined codes unsupported.
    CDomeControl(IDomeCommandSender* camera, CDomeState* state);
    ~CDomeControl() override = default;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    void Reserved3(DWORD) override {}
    DWORD GetStatusBit0() override;
    INotify* GetNotify() override { return &m_notify; }
    void Reserved6(DWORD, DWORD) override {}
    void Reserved7(DWORD) override {}
    DWORD Reserved8() override { return 0; }
    void Reserved9(DWORD) override {}
    DWORD Reserved10() override { return 0; }
    DWORD Reserved11() override { return 0; }
    DWORD GetStatusBit2() override;
    LONG SetPanTiltSpeed(double pan, double tilt) override { return Send(1, pan, tilt); }
    LONG SetIrisSpeed(double speed) override { return Send(8, speed); }
    LONG SetZoomSpeed(double speed) override { return Send(6, speed); }
    LONG SetFocusSpeed(double speed) override { return Send(7, speed); }
    LONG StepPanTilt(double x, double y) override { return Send(2, x, y); }
    LONG StepZoom(double step) override { return Send(45, step); }
    LONG GotoPoint(double x, double y) override { return Send(25, x, y); }
    LONG SendPair24(double a, double b) override { return Send(24, a, b); }
    LONG SendValue28(double value) override { return Send(28, value); }
    LONG ToggleAutoFocus() override { return Send(10); }
    LONG ToggleAutoIris() override { return Send(9); }
    LONG Unsupported24() override { return kDomeNotSupported; }
    LONG RecallPosition(DWORD number) override { return Send(11, number); }
    LONG SavePosition(DWORD number) override { return Send(12, number); }
    LONG ClearPosition(DWORD number) override { return Send(13, number); }
    LONG ResetDome() override { return Send(22); }
    LONG Unsupported29() override { return kDomeNotSupported; }
    LONG SetAuxOutput(DWORD number) override { return Send(19, number); }
    LONG ToggleAuxOutput(DWORD number) override { return Send(20, number); }
    LONG Flip() override { return Send(21); }
    LONG ShowMenu() override { return Send(23); }
    LONG Unsupported34() override { return kDomeNotSupported; }
    LONG RecordPattern(DWORD number) override { return Send(16, number); }
    LONG EndPatternRecording(DWORD number) override { return Send(17, number); }
    LONG RunPattern(DWORD number) override { return Send(18, number); }
    LONG StartZone(DWORD number) override { return Send(31, number); }
    LONG EndZone(DWORD number) override { return Send(32, number); }
    LONG ZoneScanOn() override { return Send(33); }
    LONG ZoneScanOff() override { return Send(34); }
    LONG AutoAgc() override { return Send(35); }
    LONG BackLightCompensation() override { return Send(36); }
    LONG AutoWhiteBalance() override { return Send(37); }
    LONG EnableDevicePhaseDelay() override { return Send(38); }
    LONG SetLineLockPhaseDelay(double value) override { return Send(39, value); }
    LONG AdjustGain(double value) override { return Send(30, value); }
    LONG AdjustWhiteBalanceRB(double value) override { return Send(41, value); }
    LONG AdjustWhiteBalanceMG(double value) override { return Send(42, value); }
    LONG AdjustAutoIrisLevel(double value) override { return Send(43, value); }
    LONG AdjustAutoIrisPeak(double value) override { return Send(44, value); }
    LONG BrowsePositions() override { return Send(14); }
    LONG EndBrowse() override { return Send(15); }
    LONG RunUserCommand(DWORD index, double param) override;
    DWORD IsCommandSupported(DWORD code) override;
    HRESULT GetCommandInfo(DWORD code, BSTR* name, DWORD* kind) override;
    DWORD Reserved57() override { return 0; }
    const WCHAR* GetClientName() override { return u"ZEM-C"; }
    void* GetProperty(DWORD id) override;
    CDomeState* GetDomeState() override { return m_pState; }
    void Reserved62() override {}

    // Dome state value 0, status bits 0 and 2 cleared (one notification when
    // either was set), pending commands 0, and the server-defined codes
    // 46..141 unsupported with kind 1 and no name. Codes 0..45 keep theirs.
    // Also called when the camera is reset.
    void ResetState();
    // Control message 61: ignored for a code of 142 or more.
    void SetCommandSupported(DWORD code, BOOL supported);
    // Control message 62: ignored for a code above 141.
    void SetCommandInfo(DWORD code, DWORD supported, DWORD kind, const std::u16string& name);
    // The dome status of the camera description: bit 1 becomes the dome
    // state's value; bits 0 and 2 are stored, with one notification when
    // either changed.
    void SetStatusBits(DWORD bit0, DWORD bit1, DWORD bit2);
    // At most one command per call: a changed zoom, else a changed focus,
    // else a changed iris speed, each alone; else the whole record (pan,
    // tilt, zoom, focus, iris) as code 1. Exact comparisons. Input lock held.
    void SendSpeeds(const DomeCommandRecord& speeds);

private:
    // The kind and name of each code, made when the server first names a
    // command: most cameras are no domes, and a client holds thousands of
    // camera nodes. Until then every code reads as after construction and
    // ResetState (kind 0 for 0..45, 1 above, no name).
    struct CommandText {
        DWORD kind = 0;
        std::u16string name;
    };
    using CommandTexts = std::array<CommandText, dome_code::kCount>;
    static DWORD InitialKind(DWORD code) { return code >= dome_code::kFirstUserCommand ? 1 : 0; }

    LONG Send(DWORD code, double p0 = 0.0, double p1 = 0.0);
    // A number argument travels as the unsigned value, as a double.
    LONG Send(DWORD code, DWORD number) { return Send(code, static_cast<double>(number)); }

    IDomeCommandSender* m_pCamera;
    CDomeState* m_pState;
    CCriticalSection m_lock;
    DWORD m_statusBit0 = 0; // guarded by m_lock
    DWORD m_statusBit2 = 0; // guarded by m_lock
    CNotify m_notify;
    std::array<std::atomic<DWORD>, dome_code::kCount> m_supported; // read without the lock
    std::unique_ptr<CommandTexts> m_pTexts;                       // guarded by m_lock
    // The input mapping's: used under its lock only.
    double m_lastZoomSpeed = 0.0;
    double m_lastFocusSpeed = 0.0;
    double m_lastIrisSpeed = 0.0;
};
