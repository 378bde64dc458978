#pragma once
// An X server of the test's own: Xvfb on a free display (it writes the
// number it took), started with -noreset, since the window lookups connect
// and leave and a server that resets when its last client leaves would
// refuse the programs starting meanwhile.

#include <QProcess>
#include <QStandardPaths>

#include <string>

class CXvfbServer {
public:
    ~CXvfbServer() { Stop(); }
    void Stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(20000);
        }
    }
    static bool Available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }
    // The display (":N"), or "" when the server did not come up.
    std::string Start()
    {
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(20000))
            return {};
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(30000))
            number += m_server.readAllStandardOutput();
        return number.contains('\n') ? ":" + number.trimmed().toStdString() : std::string();
    }

private:
    QProcess m_server;
};
