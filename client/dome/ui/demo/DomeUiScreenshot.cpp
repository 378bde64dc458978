// Shows the dome windows on a real display and saves a screenshot of each:
// the dome panel (alone and with its command menu open) and the dome
// settings window on its keyboard and joystick tabs, with an SDL virtual
// joystick feeding the test view. Run it under Xvfb
// (scripts/screenshot-dome.sh).
//
//   zem_dome_ui_screenshot OUTPUT_DIR

#include "client/dome/DomeControl.h"
#include "client/dome/DomeControlInput.h"
#include "client/dome/DomeState.h"
#include "client/dome/DomeTexts.h"
#include "client/dome/ui/DomeControlPanel.h"
#include "client/dome/ui/DomeDlg.h"
#include "controls/CustomButton.h"
#include "controls/Theme.h"
#include "controls/testing/ProgramTheme.h"
#include "platform/media/tests/joystick/VirtualJoystick.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/ResourceModule.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Accepts every command and reports success without passing it on, so the panel can run with no
// dome connected.
class CDiscardingSender : public IDomeCommandSender {
public:
    BOOL SendDomeCommand(const DomeCommandRecord&) override { return TRUE; }
};

// One steerable dome that supports everything and names two commands.
class CDemoSite : public IDomePanelSite {
public:
    CDemoSite()
    {
        // Marks each code below kCount as supported, so that no control or menu entry is held back
        // for lack of support. The two named commands, 46 and 47, correspond to menu ids 52046 and
        // 52047, from kMenuFirstUserCommand on.
        for (DWORD code = 0; code < dome_code::kCount; ++code)
            m_dome.SetCommandSupported(code, TRUE);
        m_dome.SetCommandInfo(46, 1, 0, u"Wiper on");
        m_dome.SetCommandInfo(47, 1, 0, u"Wiper off");
        m_dome.SetStatusBits(1, 0, 0);
    }
    IDomeDevice* GetDome(int number) override { return number == 0 ? &m_dome : nullptr; }
    int GetSelectedCamera() override { return 0; }
    INotify* GetSelectionNotify() override { return &m_selection; }
    void ForEachDome(const std::function<void(IDomeDevice*)>& visit) override { visit(&m_dome); }

private:
    // The sender and the state must stay declared before m_dome, which is built with their
    // addresses and is destroyed before them.
    CDiscardingSender m_sender;
    CDomeState m_state;
    CDomeControl m_dome{&m_sender, &m_state};
    CNotify m_selection;
};

// Runs the event loop for at least ms milliseconds. A plain sleep would not do, because showing,
// painting and the test view's timer all need events to be processed.
void Settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Window id 0 stands for the whole screen, so the picture holds whatever lies in that area,
// including a menu, which is a window of its own.
QPixmap Grab(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
}

bool Save(const QPixmap& shot, const QString& path)
{
    // A null pixmap counts as a failure without trying to write it.
    const bool ok = !shot.isNull() && shot.save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    CQtMessagePump pump;
    // Theme and texts are installed before the first dome window is built, since the windows draw
    // on both.
    SetThemeColorTable(kProgramTheme);
    auto program = std::make_shared<CResourceModule>("ZEM-C");
    AddDomeTexts(*program);
    for (const auto& [id, text] : std::map<UINT, const char*>{{451, "Yes"}, {452, "No"}, {453, "Cancel"}, {454, "OK"}})
        program->AddString(id, text);
    SetProgramResources(program);
    // Collected with &=, which still runs the call on its right, so one failed screenshot does not
    // stop the later ones.
    bool ok = true;

    // The desktop behind the windows.
    QWidget desk;
    desk.setWindowFlag(Qt::FramelessWindowHint);
    desk.setGeometry(0, 0, 1600, 1000);
    QPalette palette = desk.palette();
    palette.setColor(QPalette::Window, QColor(40, 44, 48));
    desk.setPalette(palette);
    desk.setAutoFillBackground(true);
    desk.show();

    CDemoSite site;
    CDomeControlInput input;
    {
        // The inner block destroys the panel before the settings window opens, which keeps it out
        // of the later pictures.
        CDomeControlPanel panel(&site, &input, &desk);
        panel.move(40, 40);
        panel.show();
        Settle(400);
        const QRect frame = panel.frameGeometry();
        ok &= Save(Grab(frame), out + "/dome-panel.png");

        QMenu menu(&panel);
        panel.BuildCommandMenu(menu);
        // popup returns at once, where exec would block until the menu closes and leave no chance
        // to take the picture.
        menu.popup(panel.mapToGlobal(QPoint(panel.width() - 10, panel.height() - 10)));
        Settle(400);
        // The area spans panel and menu together, with 4 extra pixels on each side.
        ok &= Save(Grab(frame.united(menu.geometry()).adjusted(-4, -4, 4, 4)), out + "/dome-panel-menu.png");
        menu.close();
    }

    CVirtualJoystick::Subsystem subsystem;
    std::unique_ptr<CVirtualJoystick> stick;
    // Only with an empty joystick list is the virtual stick sure to be joystick 0, the one opened
    // below. Otherwise the settings window is still shown, without a simulated stick.
    if (subsystem.ok && CVirtualJoystick::IsListEmpty()) {
        stick = std::make_unique<CVirtualJoystick>(4, 8);
        // On SDL's axis scale of -32768 to 32767, 20000 is about 61% of the way to one side and
        // -16000 about 49% to the other.
        stick->SetAxis(0, 20000);
        stick->SetAxis(1, -9000);
        stick->SetAxis(2, 0);
        stick->SetAxis(3, -16000);
        stick->SetButton(1, true);
        stick->SetButton(4, true);
        input.OpenJoystick(0);
    }
    {
        CDomePanelsDlg dlg(&input, &desk);
        dlg.move(100, 60);
        dlg.show();
        // 700 ms spans three periods of the 200 ms test view timer, so the picture has been drawn
        // from the stick by then.
        Settle(700);
        ok &= Save(Grab(dlg.frameGeometry()), out + "/dome-settings-keyboard.png");
        // Page 0, the keyboard page, was showing until now; page 1 is the joystick page.
        dlg.Page().Tabs().SelectPage(1);
        dlg.Page().update();
        Settle(500);
        ok &= Save(Grab(dlg.frameGeometry()), out + "/dome-settings-joystick.png");
    }
    return ok ? 0 : 1;
}
