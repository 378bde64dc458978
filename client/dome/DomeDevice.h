#pragma once
// The dome device: the one way the client steers a pan-tilt-zoom dome. Each
// camera of each connection has one (CDomeControl, DomeControl.h). Every
// operation becomes one dome command record, which the camera node sends to
// the server as control message 24: {u16 camera number, u16 code, the six
// parameters as little-endian doubles}.
//
// The interface keeps its operations in a fixed order (the slot numbers in
// the comments count the three IUnknown operations first); the unnamed ones
// are kept as placeholders of that order and do nothing.
//
// Threads: the sending operations may be called from any thread (the camera
// node's send queue is thread-safe) but are called from the GUI thread; the
// command table and the status bits are written on the control-connection
// thread and read on the GUI thread under the device's lock.

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"
#include "framework/Notify.h"
#include "platform/base/Bstr.h"

class CDomeState;

// One dome command as the device hands it to the camera node. A command that
// uses fewer parameters leaves the rest at 0.0; code 0 is never sent.
struct DomeCommandRecord {
    double param[6] = {};
    DWORD code = 0;
};

// What the device sends through: the camera node. It counts the command as
// pending on the camera's dome state when it queues it, and drops it without
// a word when the camera has no connection.
class IDomeCommandSender {
public:
    // TRUE when the command was queued.
    virtual BOOL SendDomeCommand(const DomeCommandRecord& command) = 0;

protected:
    ~IDomeCommandSender() = default;
};

// Command codes of the fixed commands; 46..141 are the server-defined ones.
namespace dome_code {
inline constexpr DWORD kPanTilt = 1;
inline constexpr DWORD kStepPanTilt = 2;
inline constexpr DWORD kZoom = 6;
inline constexpr DWORD kFocus = 7;
inline constexpr DWORD kIris = 8;
inline constexpr DWORD kFirstUserCommand = 46;
inline constexpr DWORD kCount = 142; // codes 0..141
} // namespace dome_code

// Result of the three operations that no dome supports.
inline constexpr LONG kDomeNotSupported = 99;

// The property id under which GetProperty answers the dome state.
inline constexpr DWORD kDomePropertyState = 102;

struct IDomeDevice : IUnknown {
    virtual void Reserved3(DWORD) = 0;                                 // 3
    // Bit 0 of the server's dome status: the dome can be steered.
    virtual DWORD GetStatusBit0() = 0;                                 // 4
    // Fired when status bit 0 or 2 changes.
    virtual INotify* GetNotify() = 0;                                  // 5
    virtual void Reserved6(DWORD, DWORD) = 0;                          // 6
    virtual void Reserved7(DWORD) = 0;                                 // 7
    virtual DWORD Reserved8() = 0;                                     // 8
    virtual void Reserved9(DWORD) = 0;                                 // 9
    virtual DWORD Reserved10() = 0;                                    // 10
    virtual DWORD Reserved11() = 0;                                    // 11
    // Bit 2: the dome takes a clicked point of the picture (GotoPoint).
    virtual DWORD GetStatusBit2() = 0;                                 // 12
    virtual LONG SetPanTiltSpeed(double pan, double tilt) = 0;         // 13: code 1
    virtual LONG SetIrisSpeed(double speed) = 0;                       // 14: code 8
    virtual LONG SetZoomSpeed(double speed) = 0;                       // 15: code 6
    virtual LONG SetFocusSpeed(double speed) = 0;                      // 16: code 7
    virtual LONG StepPanTilt(double x, double y) = 0;                  // 17: code 2
    virtual LONG StepZoom(double step) = 0;                            // 18: code 45
    // A point of the picture, -1..1 left to right and top to bottom.
    virtual LONG GotoPoint(double x, double y) = 0;                    // 19: code 25
    virtual LONG SendPair24(double a, double b) = 0;                   // 20: code 24
    virtual LONG SendValue28(double value) = 0;                        // 21: code 28
    virtual LONG ToggleAutoFocus() = 0;                                // 22: code 10
    virtual LONG ToggleAutoIris() = 0;                                 // 23: code 9
    virtual LONG Unsupported24() = 0;                                  // 24: 99
    virtual LONG RecallPosition(DWORD number) = 0;                     // 25: code 11
    virtual LONG SavePosition(DWORD number) = 0;                       // 26: code 12
    virtual LONG ClearPosition(DWORD number) = 0;                      // 27: code 13
    virtual LONG ResetDome() = 0;                                      // 28: code 22
    virtual LONG Unsupported29() = 0;                                  // 29: 99
    virtual LONG SetAuxOutput(DWORD number) = 0;                       // 30: code 19
    virtual LONG ToggleAuxOutput(DWORD number) = 0;                    // 31: code 20
    virtual LONG Flip() = 0;                                           // 32: code 21
    virtual LONG ShowMenu() = 0;                                       // 33: code 23
    virtual LONG Unsupported34() = 0;                                  // 34: 99
    virtual LONG RecordPattern(DWORD number) = 0;                      // 35: code 16
    virtual LONG EndPatternRecording(DWORD number) = 0;                // 36: code 17
    virtual LONG RunPattern(DWORD number) = 0;                         // 37: code 18
    virtual LONG StartZone(DWORD number) = 0;                          // 38: code 31
    virtual LONG EndZone(DWORD number) = 0;                            // 39: code 32
    virtual LONG ZoneScanOn() = 0;                                     // 40: code 33
    virtual LONG ZoneScanOff() = 0;                                    // 41: code 34
    virtual LONG AutoAgc() = 0;                                        // 42: code 35
    virtual LONG BackLightCompensation() = 0;                          // 43: code 36
    virtual LONG AutoWhiteBalance() = 0;                               // 44: code 37
    virtual LONG EnableDevicePhaseDelay() = 0;                         // 45: code 38
    virtual LONG SetLineLockPhaseDelay(double value) = 0;              // 46: code 39
    virtual LONG AdjustGain(double value) = 0;                         // 47: code 30
    virtual LONG AdjustWhiteBalanceRB(double value) = 0;               // 48: code 41
    virtual LONG AdjustWhiteBalanceMG(double value) = 0;               // 49: code 42
    virtual LONG AdjustAutoIrisLevel(double value) = 0;                // 50: code 43
    virtual LONG AdjustAutoIrisPeak(double value) = 0;                 // 51: code 44
    virtual LONG BrowsePositions() = 0;                                // 52: code 14
    virtual LONG EndBrowse() = 0;                                      // 53: code 15
    // Server-defined command: code 46 + index (nothing when that is 0).
    virtual LONG RunUserCommand(DWORD index, double param) = 0;        // 54
    // The code's supported flag; 0 above 141. Reads without the lock.
    virtual DWORD IsCommandSupported(DWORD code) = 0;                  // 55
    // A new copy of the code's server-given name (the caller frees it with
    // SysFreeString) and its kind. E_INVALIDARG above 141.
    virtual HRESULT GetCommandInfo(DWORD code, BSTR* name, DWORD* kind) = 0; // 56
    virtual DWORD Reserved57() = 0;                                    // 57
    virtual const WCHAR* GetClientName() = 0;                          // 58: "ZEM-C"
    // kDomePropertyState: the CDomeState*; any other id: null.
    virtual void* GetProperty(DWORD id) = 0;                           // 59
    virtual CDomeState* GetDomeState() = 0;                            // 61 (60: the destructor)
    virtual void Reserved62() = 0;                                     // 62

protected:
    ~IDomeDevice() = default;
};
