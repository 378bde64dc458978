// ORBIQ_Client_Start: prepares the user's settings and starts the client.
#include "launcher/app/StartupPass.h"
#include "launcher/app/SystemHost.h"
#include "launcher/system/Password.h"
#include "launcher/ui/LauncherForms.h"

#include "platform/msg/qt/QtMessagePump.h"
#include "platform/sys/FileVersion.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <memory>

ZEM_VERSION_NOTE("1.0.0.0");

namespace {

using namespace zem::launcher;

// The launcher's own windows on top of the machine's services.
class CProgramHost : public CSystemLauncherHost {
public:
    explicit CProgramHost(CMainForm& main) : m_main(main) {}

    bool AskPassword() override
    {
        CPasswordForm form(PasswordScrambleKey(LauncherSettingsFile()));
        form.exec();
        return form.PasswordOK();
    }
    void LoadHotkeyForm() override { m_hotkeyForm = std::make_unique<CDisableCtrlSForm>(); }
    void UnloadHotkeyForm() override { m_hotkeyForm.reset(); }
    void ShowWaitWindow() override
    {
        m_wait = std::make_unique<CWaitWindow>();
        m_wait->show();
    }
    void HideWaitWindow() override { m_wait.reset(); }
    void ShowDirectXNotice() override
    {
        CDirectXNotice notice;
        notice.exec();
    }
    void HideMainWindow() override { m_main.hide(); }
    void ShowMessage(const std::string& text, const std::string& title) override
    {
        QMessageBox::critical(nullptr, QString::fromStdString(title), QString::fromStdString(text));
    }

private:
    CMainForm& m_main;
    std::unique_ptr<CWaitWindow> m_wait;
    std::unique_ptr<CDisableCtrlSForm> m_hotkeyForm;
};

} // namespace

int main(int argc, char** argv)
{
    // Other programs' windows and global keys need the X server.
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication app(argc, argv);
    CQtMessagePump pump; // the forms' message windows (the hot key's WM_HOTKEY)
    CMainForm main;
    main.show();
    CProgramHost host(main);
    CStartupPass pass(host, LauncherPaths::FromSystem());
    // Settings that could not be written were reported; the exit code says so.
    const auto code = [](LauncherExit how) { return how == LauncherExit::RegistryError ? 1 : 0; };
    const LauncherExit how = pass.Run();
    if (how != LauncherExit::AddressBookTimer)
        return code(how);
    // The address-book copy runs once, 1500 ms later, with the form up.
    QTimer::singleShot(CStartupPass::kAddressBookDelayMs, &app, [&] { app.exit(code(pass.OnTimer())); });
    return app.exec();
}
