// ORBIQ_Client_Start itself on an X server: it starts the network meter and
// the client, holds the hot key while the client runs, and closes the
// meter's window when the client has ended.
#include "../../system/tests/StubFixture.h"
#include "launcher/app/StartupPass.h"
#include "launcher/registry/Registry.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>

using namespace zem::launcher;

namespace {

class ProgramUnderXvfbTest : public StubFixture {};

TEST_F(ProgramUnderXvfbTest, NetworkMeterWindowClosesAfterTheClient)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    SetRegValue(kHKeyCurrentUser, kCommonKey, u"language", LONG{0}, REG_DWORD);
    for (const char16_t* option : {u"chkNetMeterAutomaticStart", u"chkDisableCtrlS"})
        SetRegValue(kHKeyCurrentUser, kOptionsKey, option, std::u16string(u"vbChecked"), REG_SZ);
    RegCloseAllHives(); // the program opens the registry folder itself
    PlaceStub(m_dir + "/app/ZEM-C2");
    PlaceStub(m_dir + "/pf/NetMeter/NetMeter");

    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEM_LAUNCHER_APP_DIR"), QString::fromStdString(m_dir + "/app"));
    env.insert(QStringLiteral("ZEM_LAUNCHER_PF_DIR"), QString::fromStdString(m_dir + "/pf"));
    env.insert(QStringLiteral("ZEM_LAUNCHER_SYS_DIR"), QString::fromStdString(m_dir + "/sys"));
    env.insert(QStringLiteral("ZEM_LAUNCHER_REGASM"), QString::fromStdString(m_dir + "/win/RegAsm"));
    env.insert(QStringLiteral("ZEM_STUB_MODE"), QStringLiteral("exit"));
    env.insert(QStringLiteral("ZEM_STUB_MODE_NetMeter"), QStringLiteral("x11window"));
    env.insert(QStringLiteral("ZEM_STUB_TITLE"), QStringLiteral("NetMeter"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    launcher.setProcessEnvironment(env);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    // -noreset: the launcher's window lookups connect and leave; a server
    // that resets then would refuse the meter meanwhile.
    launcher.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 800x600x24 -noreset"),
                          QStringLiteral(ZEM_LAUNCHER_PROGRAM)});
    ASSERT_TRUE(launcher.waitForFinished(120000));
    const std::string output = launcher.readAll().toStdString();
    EXPECT_EQ(launcher.exitCode(), 0) << output;

    const auto lines = LogLines();
    const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    ASSERT_LT(at("NetMeter"), static_cast<long>(lines.size())) << output;
    ASSERT_LT(at("ZEM-C2"), static_cast<long>(lines.size())) << output;
    // The meter's window was closed on request, after the client had ended.
    ASSERT_LT(at("NetMeter|closed"), static_cast<long>(lines.size())) << output;
    EXPECT_LT(at("ZEM-C2"), at("NetMeter|closed"));
}

} // namespace
