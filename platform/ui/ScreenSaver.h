#pragma once
// Keeping the desktop's screen saver away while an operator watches live
// video: a request to the desktop's screen-saver service on the session bus
// (org.freedesktop.ScreenSaver, Inhibit and UnInhibit). The desktop ends the
// request on its own when the program goes, so a crash leaves nothing
// behind. Without a session bus or a service that answers, Inhibit reports
// false and nothing else happens.
//
// GUI thread only (the bus connection belongs to the thread that uses it).

#include <memory>
#include <string>

class IScreenSaverInhibitor {
public:
    virtual ~IScreenSaverInhibitor() = default;
    // Asks the desktop to keep the screen saver off; true when it agreed.
    // A second call while inhibited changes nothing.
    virtual bool Inhibit(const std::string& application, const std::string& reason) = 0;
    // Ends the request (nothing when none is standing).
    virtual void Release() = 0;
    virtual bool IsInhibited() const = 0;
};

// The session bus's screen-saver service.
std::unique_ptr<IScreenSaverInhibitor> CreateDesktopScreenSaverInhibitor();
// The same service on the bus at that address (tests start a bus of their
// own).
std::unique_ptr<IScreenSaverInhibitor> CreateDesktopScreenSaverInhibitor(const std::string& busAddress);

// A stand-in for tests: records the requests and agrees to each.
class CFakeScreenSaverInhibitor final : public IScreenSaverInhibitor {
public:
    bool Inhibit(const std::string& application, const std::string& reason) override;
    void Release() override;
    bool IsInhibited() const override { return m_inhibited; }
    // "inhibit <application>" and "release" lines, in order.
    const std::string& Log() const { return m_log; }

private:
    bool m_inhibited = false;
    std::string m_log;
};
