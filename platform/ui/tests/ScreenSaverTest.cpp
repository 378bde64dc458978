// The screen-saver request: on a bus of the test's own with a stand-in of
// the desktop's service, without the service, without a bus; and the fake.

#include "platform/ui/ScreenSaver.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <mutex>

namespace {

// With no bus at the address, Inhibit reports false and leaves the object usable. Release with
// nothing held changes nothing.
TEST(ScreenSaver, WithoutASessionBusNothingIsHeld)
{
    auto inhibitor = CreateDesktopScreenSaverInhibitor("unix:path=/nonexistent/zem-test-bus");
    EXPECT_FALSE(inhibitor->Inhibit("ZEM-C", "live video"));
    EXPECT_FALSE(inhibitor->IsInhibited());
    inhibitor->Release();
    EXPECT_FALSE(inhibitor->IsInhibited());
}

// Repeated calls leave no trace: the second Inhibit still answers true but is not logged, and
// neither are the Release before it nor the last one. Five calls thus give two log lines.
TEST(ScreenSaver, TheFakeRecordsOneRequestAtATime)
{
    CFakeScreenSaverInhibitor fake;
    fake.Release();
    EXPECT_TRUE(fake.Inhibit("ZEM-C", "live video"));
    EXPECT_TRUE(fake.Inhibit("ZEM-C", "live video"));
    EXPECT_TRUE(fake.IsInhibited());
    fake.Release();
    fake.Release();
    EXPECT_FALSE(fake.IsInhibited());
    EXPECT_EQ(fake.Log(), "inhibit ZEM-C\nrelease\n");
}

// The desktop's service as a stand-in on a bus of the test's own: answers
// Inhibit with cookie 42 and records every call. It lives on a thread of its
// own, since the inhibitor waits for the answer on the calling thread.
class CScreenSaverService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.ScreenSaver\">"
                              "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
                              "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method>"
                              "</interface>");
    }
    // Returning false tells Qt that the call was not handled, so a wrong member name or argument
    // count gets an error reply and no log line.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QList<QVariant> args = message.arguments();
        // Calls arrive on the service's thread while the test reads the log from its own, so both
        // sides take the mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (message.member() == QLatin1String("Inhibit") && args.size() == 2) {
            m_log += "inhibit " + args[0].toString().toStdString() + " / " + args[1].toString().toStdString() + "\n";
            // The cookie is sent as an unsigned value to match the type "u" declared in
            // introspect.
            connection.send(message.createReply(QVariant::fromValue(42u)));
            return true;
        }
        if (message.member() == QLatin1String("UnInhibit") && args.size() == 1) {
            m_log += "uninhibit " + std::to_string(args[0].toUInt()) + "\n";
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    std::string Log() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_log; // guarded by m_mutex
};

TEST(ScreenSaver, AsksTheDesktopsServiceAndEndsWithItsCookie)
{
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    // The daemon prints its address on standard output, which is read below. Without forking it
    // stays the child of this QProcess, so the kill at the end really stops it.
    bus.start(daemon, {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForStarted(10000));
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    // A bus without the service: nothing is held.
    EXPECT_FALSE(CreateDesktopScreenSaverInhibitor(address.toStdString())->Inhibit("ZEM-C", "live video"));

    QThread serviceThread;
    // The thread has to run before the blocking call below, which would otherwise wait forever for
    // an event loop to take it.
    serviceThread.start();
    CScreenSaverService service;
    service.moveToThread(&serviceThread);
    bool registered = false;
    // Blocking until the lambda has run makes it sound to capture locals by reference and to read
    // registered right after. Both the service name and the object path must be claimed for the
    // inhibitor's call to arrive.
    QMetaObject::invokeMethod(
        &service,
        [&] {
            QDBusConnection connection = QDBusConnection::connectToBus(address, "zem-test-service");
            registered = connection.registerService("org.freedesktop.ScreenSaver") &&
                         connection.registerVirtualObject("/org/freedesktop/ScreenSaver", &service);
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(registered);

    {
        auto inhibitor = CreateDesktopScreenSaverInhibitor(address.toStdString());
        EXPECT_TRUE(inhibitor->Inhibit("ZEM-C", "live video"));
        EXPECT_TRUE(inhibitor->IsInhibited());
        // True again because the request is still held; the log checked below has a single inhibit
        // line.
        EXPECT_TRUE(inhibitor->Inhibit("ZEM-C", "live video")) << "held already: no second request";
        inhibitor->Release();
        EXPECT_FALSE(inhibitor->IsInhibited());
        // IsInhibited turns false without waiting for the service, so the test gives the UnInhibit
        // call up to ten seconds to arrive before it compares the log.
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.Log().find("uninhibit") != std::string::npos; }, 10000));
    }
    EXPECT_EQ(service.Log(), "inhibit ZEM-C / live video\nuninhibit 42\n");

    // The connection is taken down on the service's thread while its event loop still runs. Only
    // then does the thread end, and the bus goes last, so service is destroyed with nothing left
    // to call it.
    QMetaObject::invokeMethod(
        &service,
        [] {
            QDBusConnection connection = QDBusConnection::connectToBus(QString(), "zem-test-service");
            connection.unregisterObject("/org/freedesktop/ScreenSaver");
            QDBusConnection::disconnectFromBus("zem-test-service");
        },
        Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    bus.kill();
    bus.waitForFinished(10000);
}

} // namespace
