#include "platform/ui/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

class CDesktopScreenSaverInhibitor final : public IScreenSaverInhibitor {
public:
    // Empty: the session bus.
    explicit CDesktopScreenSaverInhibitor(std::string busAddress) : m_busAddress(std::move(busAddress)) {}
    // Release comes first because it still needs the connection. Only a connection opened under
    // this object's own name is closed; the session bus is shared within the process.
    ~CDesktopScreenSaverInhibitor() override
    {
        Release();
        if (!m_busAddress.empty())
            QDBusConnection::disconnectFromBus(ConnectionName());
    }

    bool Inhibit(const std::string& application, const std::string& reason) override
    {
        // Calls are not counted: one Release ends the inhibition however often this was called.
        if (m_inhibited)
            return true;
        QDBusConnection bus = Bus();
        if (!bus.isConnected())
            return false;
        QDBusInterface service(kService, kPath, kInterface, bus);
        if (!service.isValid())
            return false;
        const QDBusReply<uint> reply =
            service.call(QStringLiteral("Inhibit"), QString::fromStdString(application), QString::fromStdString(reason));
        // The state changes only after a valid reply, so a failed call can simply be tried again.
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
        // Cleared before the call, so the object counts as released even when the service has
        // gone.
        m_inhibited = false;
        QDBusInterface service(kService, kPath, kInterface, Bus());
        // NoBlock sends the message without waiting for an answer.
        if (service.isValid())
            service.call(QDBus::NoBlock, QStringLiteral("UnInhibit"), m_cookie);
    }

    bool IsInhibited() const override { return m_inhibited; }

private:
    // The object's address keeps the names of living objects apart.
    QString ConnectionName() const { return QStringLiteral("zem-screensaver-%1").arg(quintptr(this)); }
    QDBusConnection Bus() const
    {
        if (m_busAddress.empty())
            return QDBusConnection::sessionBus();
        // Qt returns the existing connection when the name is already known, so Inhibit and
        // Release use the same one.
        return QDBusConnection::connectToBus(QString::fromStdString(m_busAddress), ConnectionName());
    }

    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
    std::string m_busAddress;
    bool m_inhibited = false;
    uint m_cookie = 0;
};

} // namespace

std::unique_ptr<IScreenSaverInhibitor> CreateDesktopScreenSaverInhibitor()
{
    return std::make_unique<CDesktopScreenSaverInhibitor>(std::string());
}

std::unique_ptr<IScreenSaverInhibitor> CreateDesktopScreenSaverInhibitor(const std::string& busAddress)
{
    return std::make_unique<CDesktopScreenSaverInhibitor>(busAddress);
}

// Logs only real changes and ignores the reason: Inhibit("app") twice and then Release gives the
// lines "inhibit app" and "release".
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
