// Shows the message box and a row of custom buttons in their states on a
// real display and saves a screenshot of each: a look at the controls for a
// reader of docs/. Run it under Xvfb (scripts/screenshot-controls.sh).
//
//   zem_controls_screenshot OUTPUT_DIR
#include "controls/Branding.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/testing/ProgramTheme.h"
#include "platform/ui/FakeUiServices.h"
#include "platform/ui/ResourceModule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

QImage Icon(QRgb colour)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgb(colour));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 12, 12);
    return icon;
}

void RegisterProgramTexts()
{
    auto program = std::make_shared<CResourceModule>("ZEM-C");
    program->AddString(451, "Yes");
    program->AddString(452, "No");
    program->AddString(453, "Cancel");
    program->AddString(454, "OK");
    program->AddString(50000, "ZEM-C");
    program->AddString(50001, "ZEM-S");
    program->AddIcon("#133", Icon(qRgb(255, 149, 107)));
    SetProgramResources(program);
}

bool Save(QWidget& w, const QString& path)
{
    const QRect frame = w.frameGeometry();
    QPixmap shot = w.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (shot.isNull())
        shot = w.grab();
    return shot.save(path);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    SetThemeColorTable(kProgramTheme);
    RegisterProgramTexts();
    LoadBrandingModule(nullptr, QCoreApplication::applicationDirPath().toStdString() + "/libs");
    CFakeUiServices quiet;  // no beeps from the demo
    auto services = quiet.Install();

    // A row of buttons: normal, hover, pressed, checked, disabled, disabled
    // and checked, with an icon, flat with hover.
    QWidget row;
    row.setWindowFlag(Qt::FramelessWindowHint);
    QPalette p = row.palette();
    p.setColor(QPalette::Window, ToQColor(kProgramTheme[0]));
    row.setPalette(p);
    row.setAutoFillBackground(true);
    row.resize(8 * 90 + 10, 44);
    const char* labels[] = {"Normal", "Hover", "Pressed", "Checked", "Disabled", "Dis+Chk", "Icon", "Flat"};
    CCustomButton* buttons[8];
    for (int i = 0; i < 8; ++i) {
        buttons[i] = new CCustomButton(&row);
        buttons[i]->setGeometry(10 + i * 90, 10, 80, 24);
        buttons[i]->setText(labels[i]);
        buttons[i]->setFocusPolicy(Qt::NoFocus);
    }
    buttons[2]->setDown(true);
    buttons[3]->Check();
    buttons[4]->setEnabled(false);
    buttons[5]->Check();
    buttons[5]->setEnabled(false);
    buttons[6]->SetIconHandles(Icon(qRgb(90, 200, 90)), Icon(qRgb(255, 149, 107)), TRUE);
    buttons[7]->SetIconHandles(Icon(qRgb(90, 160, 230)), QImage(), FALSE);
    row.move(20, 20);
    row.show();

    CMessageBox box("The connection to the server was lost.\nReconnect now?", "", MB_YESNOCANCEL);
    box.move(20, 100);
    box.show();

    int status = 0;
    QTimer::singleShot(500, [&] {
        for (int i : {1, 7}) {  // hover: a mouse move inside
            QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), buttons[i]->mapToGlobal(QPointF(10, 10)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(buttons[i], &move);
        }
        QTimer::singleShot(300, [&] {
            if (!Save(row, out + "/controls-button-row.png") || !Save(box, out + "/controls-message-box.png"))
                status = 1;
            app.quit();
        });
    });
    app.exec();
    FreeBrandingModule();
    return status;
}
