// The owner-drawn button, offscreen: its event sequences, its looks pixel by
// pixel, its shape, its settings and its click sound.
#include "launcher/ui/XPButton.h"

#include "platform/media/PlaySound.h"
#include "platform/ui/FakeUiServices.h"
#include "platform/ui/SysColors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace zem::launcher;

namespace {

// Every event the button raises, as text.
class Recorder {
public:
    // Turns the button's signals into one ordered log, so a test can check which events came and
    // in which order. The lambdas capture this, so a Recorder must stay at the same address once
    // it is connected; don't copy or move it.
    explicit Recorder(XPButton& b)
    {
        QObject::connect(&b, &XPButton::Click, [this] { log.push_back("Click"); });
        QObject::connect(&b, &XPButton::MouseDown,
                         [this](short button, short, float, float) { log.push_back("MouseDown " + std::to_string(button)); });
        QObject::connect(&b, &XPButton::MouseUp,
                         [this](short button, short, float, float) { log.push_back("MouseUp " + std::to_string(button)); });
        QObject::connect(&b, &XPButton::MouseMove, [this](short, short, float, float) { log.push_back("MouseMove"); });
        QObject::connect(&b, &XPButton::MouseEnter, [this] { log.push_back("MouseEnter"); });
        QObject::connect(&b, &XPButton::MouseExit, [this] { log.push_back("MouseExit"); });
        QObject::connect(&b, &XPButton::KeyDown, [this](short k, short) { log.push_back("KeyDown " + std::to_string(k)); });
        QObject::connect(&b, &XPButton::KeyUp, [this](short k, short) { log.push_back("KeyUp " + std::to_string(k)); });
        QObject::connect(&b, &XPButton::KeyPress, [this](short k) { log.push_back("KeyPress " + std::to_string(k)); });
    }
    // Hands over the log and leaves it empty, so a check sees just the events raised since the
    // previous Take.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
};

// Delivers a mouse event synchronously, so the button's handlers have run by the time it returns.
// The position is local to the widget. As in Qt, button is the one that changed and buttons the
// state after the event: a release passes NoButton there, and a plain move passes it for both.
void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Sends the key straight to the widget, whether or not it has the focus. That lets a test check
// that the button itself ignores keys while unfocused.
void Key(QWidget* w, QEvent::Type type, int key, const QString& text = {})
{
    QKeyEvent e(type, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &e);
}

// Tells the button that it has the focus without a shown or active window. Qt's own focus widget
// doesn't change, so hasFocus() is no measure after this call; the button has to go by the event.
void Focus(QWidget* w)
{
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &e);
}

// A button of 80 by 24 that is never shown, with a recorder on its signals. The pixel positions
// and the fractions worked out in the tests depend on this size.
class XPButtonTest : public ::testing::Test {
protected:
    XPButtonTest() : button(QStringLiteral("cmdOK")), rec(button)
    {
        button.resize(80, 24);
        // Qt holds back the resize event of a hidden widget until it is shown, so it is sent by
        // hand for the button to take up its new size.
        QResizeEvent resize(button.size(), QSize());
        QCoreApplication::sendEvent(&button, &resize);
    }
    // Reads the button's own drawing surface, so no window is needed. Valid positions run from 0,0
    // to 79,23.
    QRgb At(int x, int y) const { return button.Surface().pixel(x, y); }
    // Must stay declared before rec: members are built in this order, and the recorder connects to
    // the button in its constructor.
    XPButton button;
    Recorder rec;
};

TEST_F(XPButtonTest, MouseAndKeySequences)
{
    const QPoint in(40, 12), out(200, 200);
    using V = std::vector<std::string>;
    // Left click.
    Mouse(&button, QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
    Mouse(&button, QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::NoButton);
    // MouseUp comes before Click, so a Click handler runs when the release has already been
    // reported.
    EXPECT_EQ(rec.Take(), (V{"MouseDown 1", "MouseUp 1", "Click"}));
    // Right click: the press only.
    Mouse(&button, QEvent::MouseButtonPress, in, Qt::RightButton, Qt::RightButton);
    Mouse(&button, QEvent::MouseButtonRelease, in, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(rec.Take(), (V{"MouseDown 2"}));
    // Pressed on the button, released elsewhere: no click.
    Mouse(&button, QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
    Mouse(&button, QEvent::MouseButtonRelease, out, Qt::LeftButton, Qt::NoButton);
    // A release outside the 80 by 24 area drops the MouseUp as well as the Click.
    EXPECT_EQ(rec.Take(), (V{"MouseDown 1"}));

    // Keys act only with the focus; Space clicks, Enter does not.
    Key(&button, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(rec.Take().empty());
    Focus(&button);
    Key(&button, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    Key(&button, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
    // The Click follows KeyUp: Space acts on its release, not on its press.
    EXPECT_EQ(rec.Take(), (V{"KeyDown 32", "KeyPress 32", "KeyUp 32", "Click"}));
    Key(&button, QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
    Key(&button, QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"));
    // Qt::Key_Return is not 13 in Qt's own numbering, so the expected codes also check that the
    // button translates keys before raising its events.
    EXPECT_EQ(rec.Take(), (V{"KeyDown 13", "KeyPress 13", "KeyUp 13"}));

    // The pointer's visit: enter on the first move, exit on leaving.
    const QPointF at(in);
    QEnterEvent enter{at, at, button.mapToGlobal(at)};
    QCoreApplication::sendEvent(&button, &enter);
    Mouse(&button, QEvent::MouseMove, in, Qt::NoButton, Qt::NoButton);
    Mouse(&button, QEvent::MouseMove, in + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    // Two moves give one MouseEnter, ahead of the first MouseMove; the enter event adds no second
    // one.
    EXPECT_EQ(rec.Take(), (V{"MouseEnter", "MouseMove", "MouseMove", "MouseExit"}));
    EXPECT_FALSE(button.IsMouseOver());
}

TEST_F(XPButtonTest, HotLookFollowsThePointersVisit)
{
    // Without a caption, column 40 shows the bare face and its rings.
    button.SetCaption(QString());
    // Row 1 is where the ring shows; row 0 holds the border.
    const QRgb normal = At(40, 1);
    const QPoint in(40, 12);
    const QPointF at(in);
    QEnterEvent enter{at, at, button.mapToGlobal(at)};
    QCoreApplication::sendEvent(&button, &enter);
    Mouse(&button, QEvent::MouseMove, in, Qt::NoButton, Qt::NoButton);
    const QRgb hot = At(40, 1);
    // The ring is combined with the face by a bitwise AND in each channel, so it can't brighten
    // it. On a white face the result would be the ring colour itself, 253, 216, 137.
    EXPECT_EQ(hot, qRgb(qRed(normal) & 253, qGreen(normal) & 216, qBlue(normal) & 137));
    // Dragging with the left button over it: pressed, no ring.
    Mouse(&button, QEvent::MouseMove, in, Qt::NoButton, Qt::LeftButton);
    EXPECT_NE(At(40, 1), hot);
    EXPECT_NE(At(40, 1), normal);
    Mouse(&button, QEvent::MouseMove, in, Qt::NoButton, Qt::NoButton);
    // The look follows the buttons reported with the move: once the left one is no longer held,
    // the hot ring is back without a new enter event.
    EXPECT_EQ(At(40, 1), hot);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(At(40, 1), normal);
}

TEST_F(XPButtonTest, CheckButtonTogglesAndPushButtonKeepsNoValue)
{
    button.SetValue(true);
    EXPECT_FALSE(button.Value()); // a push button takes no value
    // From here on the button keeps a value; the ignored SetValue above left it false, which is
    // where the toggling starts.
    button.SetCheckboxBehaviour(true);
    const QPoint in(40, 12);
    // Three clicks from false: a press and release together toggle once, and the last leaves true
    // for the Space key to turn back to false.
    for (bool expected : {true, false, true}) {
        Mouse(&button, QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
        Mouse(&button, QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(button.Value(), expected);
    }
    Focus(&button);
    Key(&button, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
    Key(&button, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_FALSE(button.Value());
}

// Uses a real, active window, because moving the focus between widgets goes through Qt's focus
// handling and the Focus helper would not do.
TEST(XPButtonFocus, ArrowsMoveTheFocusAlongTheTabOrder)
{
    QWidget form;
    // The form owns both buttons and deletes them. Qt's tab order follows the order of creation,
    // so second comes after first.
    auto* first = new XPButton(QStringLiteral("first"), &form);
    auto* second = new XPButton(QStringLiteral("second"), &form);
    second->move(0, 40);
    form.show();
    form.activateWindow();
    // Without an active window hasFocus() stays false and the checks below would say nothing about
    // the arrows, hence an ASSERT.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    first->setFocus();
    ASSERT_TRUE(first->hasFocus());
    // Right and Down go forward in the tab order, Up goes back; the buttons' positions on the form
    // don't decide it.
    QTest::keyClick(first, Qt::Key_Right);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Up);
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_TRUE(second->hasFocus());
}

TEST_F(XPButtonTest, CustomColoursOfTheExample)
{
    button.SetCaption(QString());
    button.SetColorScheme(2);
    button.SetColorEnd(RGB(200, 100, 0));
    const XPButton::Colors c = button.WorkOutColors();
    EXPECT_EQ(c.pressedTop, RGB(100, 50, 0));
    EXPECT_EQ(c.pressedBottom, RGB(200, 100, 0));
    EXPECT_EQ(c.light, RGB(216, 169, 121));
    EXPECT_EQ(c.disabledFace, RGB(216, 169, 121));
    // Half of the light colour, with halves going to the even number: 216 / 2 = 108, 169 / 2 =
    // 84.5 gives 84 and 121 / 2 = 60.5 gives 60.
    EXPECT_EQ(c.disabledCaption, RGB(108, 84, 60));

    // Halving rounds to the nearest, halves to even: 206 / 2, 203 / 2 = 101.5
    // and 1 / 2 = 0.5 give 103, 102, 0; the light colour (219, 218, 122)
    // halves to 109.5, 109, 61 and so to 110, 109, 61.
    button.SetColorEnd(RGB(206, 203, 1));
    const XPButton::Colors odd = button.WorkOutColors();
    EXPECT_EQ(odd.pressedTop, RGB(103, 102, 0));
    EXPECT_EQ(odd.light, RGB(219, 218, 122));
    EXPECT_EQ(odd.disabledCaption, RGB(110, 109, 61));
    button.SetColorEnd(RGB(200, 100, 0));

    // The pressed face: row y is top + (y + 1) / H of the way, the last row
    // the bottom colour; the border on the edge.
    button.DrawButton(false, true);
    // Row 11 is halfway, (11 + 1) / 24 = 1/2: 100 + 50 = 150 and 50 + 25 = 75.
    EXPECT_EQ(At(40, 11), qRgb(150, 75, 0));
    EXPECT_EQ(At(40, 23), qRgb(200, 100, 0));
    EXPECT_EQ(At(40, 0), qRgb(0, 78, 152));
    // Row 3: 100 + 4 * 100 / 24 = 116.7, 50 + 4 * 50 / 24 = 58.3, rounded.
    EXPECT_EQ(At(40, 3), qRgb(117, 58, 0));

    // Disabled: the light face, the grey-brown border.
    button.SetEnabled(false);
    // No DrawButton call is needed here: SetEnabled repaints the surface itself.
    EXPECT_EQ(At(40, 12), qRgb(216, 169, 121));
    EXPECT_EQ(At(40, 0), qRgb(151, 151, 117));

    // ColorBegin changes repaint only with scheme 1.
    button.SetEnabled(true);
    button.DrawButton(false, false);
    const QRgb before = At(40, 1);
    button.SetColorBegin(RGB(0, 0, 255));
    EXPECT_EQ(At(40, 1), before);
    // The new colour was stored although nothing was repainted, so the next drawing picks it up.
    // Under scheme 2 the caller has to ask for that drawing.
    button.DrawButton(false, false);
    EXPECT_NE(At(40, 1), before);
}

TEST_F(XPButtonTest, GradientRowsAndRings)
{
    button.SetCaption(QString());
    // System colours: 3-D highlight at the top to button face at the bottom.
    button.DrawButton(false, false);
    const COLORREF top = GetSysColor(20), bottom = GetSysColor(15);
    EXPECT_EQ(At(40, 23), qRgb(GetRValue(bottom), GetGValue(bottom), GetBValue(bottom)));
    const auto row = [&](int y) {
        // The same row rule as for the pressed face, with the height of 24 as divisor. At row 23
        // the fraction is 1 and the result is exactly the bottom colour. lrint rounds to the
        // nearest, as the button is expected to.
        const auto mix = [&](int a, int b) { return static_cast<int>(std::lrint(a + (y + 1) * (b - a) / 24.0)); };
        return qRgb(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                    mix(GetBValue(top), GetBValue(bottom)));
    };
    EXPECT_EQ(At(40, 12), row(12));
    // Must be read while the button is neither hot nor focused, since the expected ring colours
    // are worked out from this bare face.
    const QRgb face = At(40, 1);
    const auto masked = [&](COLORREF ring) {
        return qRgb(qRed(face) & GetRValue(ring), qGreen(face) & GetGValue(ring), qBlue(face) & GetBValue(ring));
    };

    // The hot ring is masked onto the face; focused and hot shows only it.
    struct Case {
        const char* what;
        bool focus, hot;
        QRgb ring;
    };
    const Case cases[] = {
        {"hot", false, true, masked(RGB(253, 216, 137))},
        {"focused", true, false, masked(RGB(169, 197, 239))},
        {"hot and focused", true, true, masked(RGB(253, 216, 137))},
        {"neither", false, false, face},
    };
    for (const Case& c : cases) {
        if (c.focus)
            Focus(&button);
        else {
            // The focus carries over from one case to the next, so a case without it has to take
            // it away explicitly.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(&button, &out);
        }
        button.DrawButton(c.hot, false);
        EXPECT_EQ(At(40, 1), c.ring) << c.what;
    }
    // Pressed: no focus ring.
    Focus(&button);
    button.DrawButton(false, true);
    EXPECT_EQ(At(40, 0), qRgb(0, 78, 152));
    EXPECT_NE(At(40, 1), masked(RGB(169, 197, 239)));
    EXPECT_EQ(At(40, 23), qRgb(GetRValue(bottom), GetGValue(bottom), GetBValue(bottom)));
}

TEST_F(XPButtonTest, PictureLayoutPressedShiftAndGreyLooks)
{
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    button.SetCaption(QString()); // no caption: no gap, the picture centred
    button.SetPicture(red);
    // The grey is the plain average of the channels, 255 / 3 = 85. Qt's weighted qGray would give
    // 87 for this red.
    const QRgb redPx = qRgb(255, 0, 0), greyPx = qRgb(85, 85, 85);
    // Left (80 - 16) / 2 = 32, top (24 - 16) / 2 - 1 = 3.
    button.DrawButton(false, false);
    EXPECT_EQ(At(32, 3), redPx);
    // The last pixel of the picture: 32 + 15 = 47 and 3 + 15 = 18.
    EXPECT_EQ(At(47, 18), redPx);
    EXPECT_NE(At(31, 3), redPx);
    EXPECT_NE(At(32, 2), redPx);
    // Pressed: one pixel right and down.
    button.DrawButton(false, true);
    EXPECT_NE(At(32, 3), redPx);
    EXPECT_EQ(At(48, 19), redPx);

    // Halves round to even: a 13-pixel picture goes to (80 - 13) / 2 = 33.5,
    // so 34, and (24 - 13) / 2 - 1 = 5.5 - 1, so 5.
    QImage odd(13, 13, QImage::Format_RGB32);
    odd.fill(qRgb(255, 0, 0));
    button.SetPicture(odd);
    button.DrawButton(false, false);
    // The rounding comes before the 1 is taken off: 5.5 goes to 6 and then to 5, whereas 4.5
    // rounded to even would give 4.
    EXPECT_EQ(At(34, 5), redPx);
    EXPECT_EQ(At(46, 17), redPx);
    EXPECT_NE(At(33, 5), redPx);
    EXPECT_NE(At(34, 4), redPx);
    EXPECT_NE(At(47, 17), redPx);
    button.SetPicture(red);

    struct Case {
        const char* what;
        bool hoverEffect, enabled, hot, pressed;
        QRgb shown;
    };
    // With the hover effect on, the picture is grey until the button is hot or pressed; a disabled
    // button shows it grey even with the effect off.
    const Case cases[] = {
        {"hover effect, normal", true, true, false, false, greyPx},
        {"hover effect, hot", true, true, true, false, redPx},
        {"hover effect, pressed", true, true, false, true, redPx},
        {"no hover effect", false, true, false, false, redPx},
        {"disabled", false, false, false, false, greyPx},
    };
    for (const Case& c : cases) {
        button.SetHoverEffect(c.hoverEffect);
        button.SetEnabled(c.enabled);
        button.DrawButton(c.hot, c.pressed);
        // This point lies inside the picture in both places, 32 to 47 by 3 to 18 and, when
        // pressed, 33 to 48 by 4 to 19, so one position serves every case.
        EXPECT_EQ(At(40, 10), c.shown) << c.what;
    }
}

TEST_F(XPButtonTest, DisabledClassicButtonHasAnEtchedCaption)
{
    button.SetStyle(1);
    button.SetCaption(QStringLiteral("OK"));
    // Counts the pixels darker than a grey level in the middle of the button. The margins of 8
    // columns and at least 4 rows keep the frame out of the count.
    const auto inkInside = [&](int darkerThan) {
        int count = 0;
        for (int y = 4; y < 19; ++y)
            for (int x = 8; x < 72; ++x)
                count += qGray(At(x, y)) < darkerThan;
        return count;
    };
    // Enabled: the caption in the button-text colour (black).
    EXPECT_GT(inkInside(60), 5);
    // Disabled: the classic frame paints over that caption, and the etched
    // one is in the shadow and highlight colours, nothing near black.
    button.SetEnabled(false);
    EXPECT_EQ(inkInside(60), 0);
    // The limit is set 30 below the grey of the face at 40,2, so the etched caption is found
    // relative to its background and not by a fixed level.
    EXPECT_GT(inkInside(qGray(At(40, 2)) - 30), 5);
    EXPECT_EQ(FromQRgb(At(1, 12)), GetSysColor(22)); // the bevel's inner light line
}

TEST_F(XPButtonTest, RoundedShapeOnlyForTheGradientStyle)
{
    // Checked first because an empty region contains no point: without this the two corner checks
    // would also pass with no mask at all.
    EXPECT_FALSE(button.mask().isEmpty());
    EXPECT_FALSE(button.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(button.mask().contains(QPoint(79, 23)));
    EXPECT_TRUE(button.mask().contains(QPoint(40, 12)));
    EXPECT_TRUE(button.mask().contains(QPoint(40, 0)));
    button.SetStyle(1);
    // In Qt an empty mask means the widget is a full rectangle, corners included.
    EXPECT_TRUE(button.mask().isEmpty());
    button.SetStyle(0);
    EXPECT_FALSE(button.mask().contains(QPoint(0, 0)));
}

TEST_F(XPButtonTest, SettingsColourSchemeResetAndStorage)
{
    button.SetColorBegin(RGB(1, 2, 3));
    button.SetColorEnd(RGB(4, 5, 6));
    button.SetColorScheme(-1);
    // Scheme -1 puts both colours back to their defaults but is itself kept as the scheme.
    EXPECT_EQ(button.ColorScheme(), -1);
    EXPECT_EQ(button.ColorBegin(), XPButton::kDefaultColorBegin);
    EXPECT_EQ(button.ColorEnd(), XPButton::kDefaultColorEnd);

    XPButton fresh(QStringLiteral("cmdOK"));
    PropertyBag defaults;
    fresh.WriteProperties(defaults);
    // Settings at their defaults are not written. The caption is among them, since it starts out
    // as the button's name.
    EXPECT_EQ(defaults.Count(), 0u);
    EXPECT_EQ(fresh.Caption(), QStringLiteral("cmdOK"));

    XPButton check(QStringLiteral("chk"));
    // Has to come before SetValue, which a push button ignores.
    check.SetCheckboxBehaviour(true);
    check.SetValue(true);
    check.SetCaption(QStringLiteral("OK"));
    check.SetStyle(1);
    PropertyBag saved;
    check.WriteProperties(saved);
    // Starts as a push button, so the value can survive loading only if ReadProperties sets the
    // check behaviour first.
    XPButton loaded(QStringLiteral("chk"));
    loaded.ReadProperties(saved);
    EXPECT_TRUE(loaded.CheckboxBehaviour());
    EXPECT_TRUE(loaded.Value()); // Value comes after CheckboxBehaviour
    EXPECT_EQ(loaded.Caption(), QStringLiteral("OK"));
    EXPECT_EQ(loaded.Style(), 1);
}

// A mono 16-bit WAV of n silent samples at 8 kHz.
std::string WriteWav(const std::string& path, uint32_t samples)
{
    std::ofstream out(path, std::ios::binary);
    // Writes the bytes in the machine's own order. WAV fields are little-endian, so this relies on
    // a little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = samples * 2;
    out << "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 8 + 16 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    // Format 1 is uncompressed PCM; the next field is the single channel.
    u16(1);
    u16(1);
    u32(8000);
    // Bytes per second: 8000 samples of 2 bytes.
    u32(16000);
    u16(2);
    u16(16);
    out << "data";
    u32(bytes);
    out << std::string(bytes, '\0');
    return path;
}

TEST_F(XPButtonTest, ClickPlaysTheSoundFile)
{
    CFakeUiServices fakes;
    auto installed = fakes.Install();
    // A writable array, because mkdtemp replaces the X's in place; afterwards tmpl holds the
    // directory's real name.
    char tmpl[] = "/tmp/zem-xpbutton-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // 800 samples at 8 kHz last a tenth of a second, so waiting for the end of the sound is short.
    const std::string file = WriteWav(std::string(tmpl) + "/click.wav", 800);
    button.SetSoundOnClick(2);
    button.SetSoundFile(QString::fromStdString(file));
    const QPoint in(40, 12);
    Mouse(&button, QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
    Mouse(&button, QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(rec.Take().back(), "Click");
    EXPECT_TRUE(WaitForSoundPasses(1, 10000)); // played (SDL's dummy driver) to its end
    // The default sound stands in when the file can't be played, so an empty list shows that the
    // file itself was used.
    EXPECT_TRUE(fakes.beep.beeps.empty());
    std::filesystem::remove_all(tmpl);
}

TEST_F(XPButtonTest, ClickSoundFallsBackToTheDefaultSound)
{
    CFakeUiServices fakes;
    auto installed = fakes.Install();
    button.SetSoundOnClick(2);
    button.SetSoundFile(QStringLiteral("/nonexistent/click.wav"));
    const QPoint in(40, 12);
    Mouse(&button, QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
    Mouse(&button, QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::NoButton);
    // One beep of type 0 is the default sound.
    EXPECT_EQ(fakes.beep.beeps, std::vector<UINT>{0});
    EXPECT_EQ(rec.Take().back(), "Click"); // the click goes on

    // The embedded sound: the launcher has none, so nothing plays.
    button.SetSoundOnClick(1);
    Mouse(&button, QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton);
    Mouse(&button, QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::NoButton);
    // The list still holds the beep from the first click; a count that stays at 1 shows that this
    // click added none.
    EXPECT_EQ(fakes.beep.beeps.size(), 1u);
    EXPECT_EQ(rec.Take().back(), "Click");
}

} // namespace
