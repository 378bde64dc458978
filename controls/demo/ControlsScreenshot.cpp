// Shows the controls of the library on a real display and saves a
// screenshot of each: a look at them for a reader of docs/. Run it under
// Xvfb (scripts/screenshot-controls.sh).
//
//   zem_controls_screenshot OUTPUT_DIR
#include "controls/Branding.h"
#include "controls/CustomButton.h"
#include "controls/CustomList.h"
#include "controls/CustomSlider.h"
#include "controls/CustomToolTip.h"
#include "controls/HotKeyST.h"
#include "controls/MaskDlg.h"
#include "controls/MessageBox.h"
#include "controls/TabPageStrip.h"
#include "controls/testing/ProgramTheme.h"
#include "platform/base/Time.h"
#include "platform/ui/FakeUiServices.h"
#include "platform/ui/ResourceModule.h"
#include "platform/ui/VirtualKeys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// A 12-pixel disc centred in a 16-pixel icon, with 2 pixels left free on each side.
QImage Icon(QRgb colour)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so it has to be cleared before painting.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgb(colour));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 12, 12);
    return icon;
}

// A small camera: body and lens.
QImage CameraIcon(QRgb colour)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(colour));
    p.drawRoundedRect(1, 4, 10, 8, 2, 2);
    p.drawPolygon(QPolygon({QPoint(11, 8), QPoint(15, 5), QPoint(15, 11)}));
    return icon;
}

// Gives the controls the texts and icons they look up by number, from a module built in memory.
// The icon numbers 133, 244 and 245 are those that CTabDemo and main pass to the dialogs.
void RegisterProgramTexts()
{
    auto program = std::make_shared<CResourceModule>("ZEM-C");
    const std::pair<UINT, const char*> texts[] = {
        {293, "Left"},   {294, "Right"},  {295, "Up"},       {296, "Down"},
        {297, "Home"},   {298, "End"},    {299, "Insert"},   {300, "Delete"},
        {301, "Alt + "}, {302, "Shift + "}, {303, "Ctrl + "}, {447, "Select all"},
        {448, "Clear all"}, {451, "Yes"}, {452, "No"},        {453, "Cancel"},
        {454, "OK"},     {484, "Available cameras"}, {50000, "ZEM-C"}, {50001, "ZEM-S"},
    };
    for (const auto& [id, text] : texts)
        program->AddString(id, text);
    program->AddIcon("#133", Icon(qRgb(255, 149, 107)));
    program->AddIcon("#244", CameraIcon(qRgb(193, 197, 200)));
    program->AddIcon("#245", CameraIcon(qRgb(255, 149, 107)));
    SetProgramResources(program);
}

// Copies the window's rectangle from the screen, so it must be visible by then, and whatever
// covers it ends up in the picture. When the screen gives nothing, the widget renders itself
// instead. False when the file cannot be written.
bool Save(QWidget& w, const QString& path)
{
    const QRect frame = w.frameGeometry();
    QPixmap shot = w.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (shot.isNull())
        shot = w.grab();
    return shot.save(path);
}

// Gives a plain QWidget the dialog colours, which it would not take from the theme table by
// itself; entries 0 and 1 are background and text.
void PaintWindow(QWidget& w)
{
    QPalette p = w.palette();
    p.setColor(QPalette::Window, ToQColor(kProgramTheme[0]));
    p.setColor(QPalette::WindowText, ToQColor(kProgramTheme[1]));
    w.setPalette(p);
    w.setAutoFillBackground(true);
}

// A tabbed dialog as the settings dialogs draw theirs: the strip over the
// page area, painted after the frame, tested before a drag.
class CTabDemo : public CBaseDialog {
public:
    // The numbers fit together: the tab row is 21 high and starts near y = 34, so it ends near 55,
    // and the pages from 60 to 150 stay inside the area, which ends at 160. At width 420 a page
    // spans x = 14 to 406.
    CTabDemo(const char* caption, int width, const std::vector<const char*>& titles) : CBaseDialog(0)
    {
        resize(width, 170);
        SetTitle(caption, 133);
        const RECT area{10, 34, width - 10, 160};
        m_strip.SetOwner(this);
        m_strip.SetRect(&area);
        for (const char* title : titles) {
            auto* page = new CBaseDialog();
            // Qt::Widget turns the dialog from a window of its own into a child of this one, which
            // then owns and deletes it.
            page->setParent(this, Qt::Widget);
            page->setGeometry(14, 60, width - 28, 90);
            auto* label = new QLabel(QStringLiteral("Page \"%1\"").arg(title), page);
            label->move(8, 8);
            m_strip.AddPage(title, page, WM_APP + 101);
        }
        // Opens on the second tab, so the list of titles needs at least two.
        m_strip.SelectPage(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        CDrawContext dc(painter);
        DrawFrame(dc);
        m_strip.Draw(dc);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const POINT p = FromQPoint(event->position().toPoint());
        const int hit = m_strip.HitTest(&p);
        if (hit >= 0) {
            m_strip.SelectPage(hit);
            update();
        }
        CBaseDialog::mousePressEvent(event);
    }

private:
    CTabPageStrip m_strip;
};

// A made-up camera picture: sky, ground and the camera's number.
QImage DemoThumbnail(const CPhotoListEntry& entry)
{
    QImage image(96, 80, QImage::Format_RGB32);
    QPainter p(&image);
    // Steps of 67 degrees keep neighbouring cameras apart in colour; camera 5 gets sky hue 335 and
    // ground hue (335 + 120) % 360 = 95.
    const int hue = (entry.camera * 67) % 360;
    p.fillRect(0, 0, 96, 46, QColor::fromHsv(hue, 90, 200));
    p.fillRect(0, 46, 96, 34, QColor::fromHsv((hue + 120) % 360, 120, 110));
    p.setPen(Qt::white);
    p.drawText(QRect(0, 20, 96, 40), Qt::AlignCenter, QStringLiteral("CAM %1").arg(entry.camera + 1));
    return image;
}

}  // namespace

// Builds the windows first, then lets the event loop run so that they appear, and takes the
// pictures from a timer. Returns 0, 1 when a picture could not be saved, or 2 for a missing
// argument.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication has already taken Qt's own options out of argc, so what is left is the
    // program's.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    SetThemeColorTable(kProgramTheme);
    RegisterProgramTexts();
    LoadBrandingModule(nullptr, QCoreApplication::applicationDirPath().toStdString() + "/libs");
    CFakeUiServices quiet;  // no beeps from the demo; the real monitors
    quiet.monitors.monitors = EnumDisplayMonitors();
    auto services = quiet.Install();

    // A row of buttons: normal, hover, pressed, checked, disabled, disabled
    // and checked, with an icon, flat with hover.
    QWidget row;
    row.setWindowFlag(Qt::FramelessWindowHint);
    PaintWindow(row);
    row.resize(8 * 90 + 10, 44);
    const char* labels[] = {"Normal", "Hover", "Pressed", "Checked", "Disabled", "Dis+Chk", "Icon", "Flat"};
    CCustomButton* buttons[8];
    for (int i = 0; i < 8; ++i) {
        // The row owns the buttons and deletes them.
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

    // Tab rows: one that fits and one that does not.
    CTabDemo tabs("Settings", 420, {"General", "Display", "Photos", "Sound"});
    tabs.move(800, 20);
    tabs.show();
    CTabDemo narrow("Camera settings", 300, {"Captions and alarms", "Stream modes", "Local recording", "Fisheye"});
    narrow.move(800, 220);
    narrow.show();

    // The mask dialog, once with its buttons and once with the list view.
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("Camera " + std::to_string(i + 1));
    CMaskDlg mask(0x000A2C5u, 244, 245, names, FALSE);
    mask.move(20, 260);
    mask.show();
    CMaskDlg maskList(0x000A2C5u, 244, 245, names, FALSE);
    maskList.move(240, 260);
    maskList.GetButtonList().GetViewButton()->click();
    maskList.show();

    // Photo tiles with thumbnails, one selected.
    QWidget photos;
    photos.setWindowFlag(Qt::FramelessWindowHint);
    PaintWindow(photos);
    photos.resize(640, 300);
    // Stack children have to be declared after their parent: they are then destroyed first and
    // leave it, and the parent does not try to delete them. The same holds for slider and hotkey
    // below.
    CCustomList list(&photos);
    list.setGeometry(0, 0, 640, 300);
    std::vector<CPhotoListEntry> entries;
    const ULONGLONG start = 133800000000000000ULL;  // a day in December 2024
    // File times count 100 ns, so 10000000 is one second. For i = 3 the camera is 15, the name
    // ends in _C16.jpg and the time is 3 * 37 = 111 seconds after start.
    for (int i = 0; i < 9; ++i)
        entries.push_back(CPhotoListEntry{(i * 5) % 16, "20241217_0930" + std::to_string(10 + i) + "_C" +
                                                            std::to_string((i * 5) % 16 + 1) + ".jpg",
                                          U64ToFileTime(start + static_cast<ULONGLONG>(i) * 37 * 10000000ULL)});
    // The loader draws its picture and ignores its string argument, so no photo files are needed.
    list.SetThumbnailLoader([](const std::string&, const CPhotoListEntry& entry) { return DemoThumbnail(entry); });
    list.SetEntries(entries);
    list.selectionModel()->select(list.model()->index(4, 0), QItemSelectionModel::ClearAndSelect);
    photos.move(460, 420);
    photos.show();

    // Slider, hot-key field and a tracking tooltip.
    QWidget small;
    small.setWindowFlag(Qt::FramelessWindowHint);
    PaintWindow(small);
    small.resize(320, 120);
    CCustomSlider slider(&small);
    slider.setGeometry(10, 10, 300, 30);
    slider.setRange(0, 100);
    slider.setValue(35);
    slider.setTickPosition(QSlider::TicksBelow);
    slider.setTickInterval(10);
    CHotKeyST hotkey(&small);
    hotkey.setGeometry(10, 50, 180, 22);
    hotkey.SetHotKey(VK_LEFT, HOTKEYF_CONTROL | HOTKEYF_SHIFT);
    small.move(20, 600);
    small.show();
    CCustomToolTip tip;
    tip.Create(&small);
    tip.SetText("Camera 7 - Loading bay: live");

    int status = 0;
    // Half a second lets the windows reach the screen before anything is copied from it. The
    // reference captures hold because main stays in app.exec() until the quit below.
    QTimer::singleShot(500, [&] {
        for (int i : {1, 7}) {  // hover: a mouse move inside
            QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), buttons[i]->mapToGlobal(QPointF(10, 10)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(buttons[i], &move);
        }
        // Runs the list's timer handler by hand until the timer has stopped, instead of waiting
        // for its ticks; the limit of 50 keeps a timer that never stops from hanging the program.
        for (int guard = 0; guard < 50 && list.IsThumbnailTimerRunning(); ++guard)
            list.OnTimer(CCustomList::kThumbnailTimerId);
        tip.MoveTo(200, 70);
        tip.Activate(TRUE);
        // A second wait, for the tip and the hover repaint to show. The outer lambda has returned
        // by then, so its own locals must not be used here.
        QTimer::singleShot(300, [&] {
            const std::pair<QWidget*, const char*> shots[] = {
                {&row, "controls-button-row.png"},       {&box, "controls-message-box.png"},
                {&tabs, "controls-tab-strip.png"},        {&narrow, "controls-tab-strip-overflow.png"},
                {&mask, "controls-mask-dialog.png"},      {&maskList, "controls-mask-dialog-list.png"},
                {&photos, "controls-photo-tiles.png"},    {&small, "controls-slider-hotkey.png"},
            };
            // A failed save is remembered and the remaining pictures are still taken.
            for (const auto& [widget, name] : shots)
                if (!Save(*widget, out + "/" + name))
                    status = 1;
            // The tip over its owner: both in one picture.
            const QRect both = small.frameGeometry().united(tip.GetTipWindow()->frameGeometry());
            // Save would copy one window's rectangle only; this one spans both, and there is no
            // fallback, since a widget's own rendering would lack the tip.
            if (!small.screen()->grabWindow(0, both.x(), both.y(), both.width(), both.height())
                     .save(out + "/controls-tooltip.png"))
                status = 1;
            app.quit();
        });
    });
    app.exec();
    FreeBrandingModule();
    return status;
}
