#include "platform/ui/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

class CDesktopScreenSaverInhibitor final : public IScreenSaverInhibitor {
public:
    ~CDesktopScreenSaverInhibitor() override { Release(); }

    bool Inhibit(const std::string& application, const std::string& reason) override
    {
        if (m_inhibited)
            return true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        QDBusInterface service(kService, kPath, kInterface, bus);
        if (!service.isValid())
            return false;
        const QDBusReply<uint> reply =
            service.call(QStringLiteral("Inhibit"), QString::fromStdString(application), QString::fromStdString(reason));
        if (!reply.isValid())
            return false;
        m_cookie = reply.value();
        m_inhibited = true;
        return true;
    }

    void Release() override
    {
        if (!m_inhibited)
            return;
        m_inhibited = false;
        QDBusInterface service(kService, kPath, kInterface, QDBusConnection::sessionBus());
        if (service.isValid())
            service.call(QDBus::NoBlock, QStringLiteral("UnInhibit"), m_cookie);
    }

    bool IsInhibited() const override { return m_inhibited; }

private:
    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
    bool m_inhibited = false;
    uint m_cookie = 0;
};

} // namespace

std::unique_ptr<IScreenSaverInhibitor> CreateDesktopScreenSaverInhibitor()
{
    return std::make_unique<CDesktopScreenSaverInhibitor>();
}

bool CFakeScreenSaverInhibitor::Inhibit(const std::string& application, const std::string&)
{
    if (m_inhibited)
        return true;
    m_inhibited = true;
    m_log += "inhibit " + application + "\n";
    return true;
}

void CFakeScreenSaverInhibitor::Release()
{
    if (!m_inhibited)
        return;
    m_inhibited = false;
    m_log += "release\n";
}
