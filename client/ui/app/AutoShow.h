#pragma once
// CAutoShow: brings the main window up when an alarm that asks for it starts
// while the window is hidden, and takes it away again five seconds after the
// last such alarm has ended, unless the operator has clicked into it since.
//
// Two sets of 2048 flags, by camera id (connection * 32 + camera) and by
// input id (connection * 32 + input), so that a camera and an input of the
// same number never clear each other's alarm.
//
// A new alarm while a hide is pending keeps the window: the pending hide is
// dropped and the window counts as shown by us again, so it goes only after
// the new alarm has ended too.
//
// GUI thread only: the main dialog's message handlers and its 500 ms timer
// call it. The clock is injected so that tests step time by hand.

#include "platform/base/Types.h"

#include <array>
#include <functional>
#include <memory>

class QWidget;

class CAutoShow {
public:
    static constexpr int kIdCount = 2048;
    static constexpr DWORD kHideDelayMs = 5000;

    // What the auto-show does with its window; a QWidget by default.
    class IWindow {
    public:
        virtual ~IWindow() = default;
        virtual bool IsVisible() = 0;
        virtual void Show() = 0;
        virtual void Hide() = 0;
    };
    using Clock = std::function<DWORD()>;

    CAutoShow();
    ~CAutoShow();
    CAutoShow(const CAutoShow&) = delete;
    CAutoShow& operator=(const CAutoShow&) = delete;

    void SetWindow(QWidget* window);
    void SetWindow(IWindow* window);
    // GetTickCount unless replaced.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Ids outside 0..2047 are ignored.
    void SetCameraAlarm(int id, BOOL on);
    void SetInputAlarm(int id, BOOL on);
    // The operator took over: no flags, nothing shown by us, no hide pending.
    void Reset();
    // Every tick of the main dialog's 500 ms timer.
    void OnTimer();

    bool IsAnyAlarm() const { return m_anyAlarm != 0; }
    bool IsShownByUs() const { return m_shownByUs != FALSE; }
    DWORD GetHideAt() const { return m_hideAt; }

private:
    using Flags = std::array<DWORD, kIdCount / 32>;
    void SetFlag(Flags& flags, int id, BOOL on);
    void Recompute();

    IWindow* m_window = nullptr;
    std::unique_ptr<IWindow> m_ownWindow;
    Clock m_clock;
    Flags m_cameraAlarms{};
    Flags m_inputAlarms{};
    DWORD m_anyAlarm = 0;
    BOOL m_shownByUs = FALSE;
    DWORD m_hideAt = 0; // 0: no hide pending
};
