/*
 * Draws a push button or check box into an off-screen picture and turns mouse, keyboard and focus
 * events into signals. The setters store a value and, where it affects the look, call DrawButton
 * or Reshape, which rebuilds mask and picture first. DrawButton repaints the whole picture for a
 * given hot and pressed state, and paintEvent merely copies it, so a change of state shows only
 * after a DrawButton. The event handlers share the flags for focus, left button, pointer and
 * hover, and have to update them before drawing, since DrawButton reads some of them itself.
 */
#include "launcher/ui/XPButton.h"

#include "platform/base/CodePage.h"
#include "platform/media/PlaySound.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Region.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/UiServices.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zem::launcher {

namespace {

constexpr COLORREF kBorder = RGB(0, 78, 152);
constexpr COLORREF kBorderDisabled = RGB(151, 151, 117);
constexpr COLORREF kHotRing = RGB(253, 216, 137);
constexpr COLORREF kFocusRing = RGB(169, 197, 239);
constexpr COLORREF kDisabledFace = RGB(231, 231, 224);
constexpr COLORREF kDisabledCaption = RGB(151, 151, 117);

// Divisions of the painting (layout and colours) round to the nearest
// integer, halves to even.
int Div(int a, int b) { return static_cast<int>(std::lrint(static_cast<double>(a) / b)); }
// lrint follows the current rounding mode, by default to the nearest with halves to even, so
// Div(5, 2) is 2 and Div(7, 2) is 4.
int Round(double v) { return static_cast<int>(std::lrint(v)); }

// Each component halved, as a division of the painting: 101.5 gives 102,
// 100.5 gives 100.
COLORREF Halved(COLORREF c) { return RGB(Div(GetRValue(c), 2), Div(GetGValue(c), 2), Div(GetBValue(c), 2)); }

// 95 % of the midpoint between the component and 255.
COLORREF Light(COLORREF c)
{
    // A component of 0 becomes 121, 200 becomes 216 and 255 becomes 242, so even white comes out
    // slightly dimmed.
    const auto one = [](int v) { return std::clamp(Round(((255 - v) / 2.0 + v) / 10.0 * 9.5), 0, 255); };
    return RGB(one(GetRValue(c)), one(GetGValue(c)), one(GetBValue(c)));
}

short ShiftState(Qt::KeyboardModifiers m)
{
    // The bits add up: Control with Alt gives 6.
    return static_cast<short>(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
                              ((m & Qt::AltModifier) ? 4 : 0));
}

short ButtonCode(Qt::MouseButtons b)
{
    // Press and release pass the one button that changed, while a move passes all that are held,
    // so left and right together give 3.
    return static_cast<short>(((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) |
                              ((b & Qt::MiddleButton) ? 4 : 0));
}

short KeyCode(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Escape: return 27;
    default:
        // Qt's codes for digits and capital letters are their character codes, 48 to 57 and 65 to
        // 90, so they can be passed on unchanged.
        if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9)
            return static_cast<short>(e->key());
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            return static_cast<short>(e->key());
        // Other keys report the low byte of the platform's key code, which is 0 when the event
        // carries none.
        return static_cast<short>(e->nativeVirtualKey() & 0xFF);
    }
}

// Outlines with both corners inclusive.
void Box(CDrawContext& dc, int l, int t, int r, int b, COLORREF c)
{
    dc.SelectPen(CPen::Solid(c));
    dc.SelectBrush(CBrush::Null());
    dc.Rectangle(l, t, r + 1, b + 1);
}

bool ReadBool(const PropertyBag& bag, const char16_t* name, bool d)
{
    const std::u16string t = bag.ReadProperty(name, d ? u"True" : u"False");
    return t == u"True" || t == u"-1" || t == u"1";
}

long long ReadNumber(const PropertyBag& bag, const char16_t* name, long long d)
{
    const std::string t = WideToAnsi(bag.ReadProperty(name));
    try {
        // An empty or missing entry, text that is no number and a number out of range all give the
        // default d.
        return t.empty() ? d : std::stoll(t);
    } catch (const std::exception&) {
        return d;
    }
}

void WriteNumber(PropertyBag& bag, const char16_t* name, long long v, long long d)
{
    if (v != d)
        bag.WriteProperty(name, AnsiToWide(std::to_string(v)));
}

void WriteBool(PropertyBag& bag, const char16_t* name, bool v, bool d)
{
    if (v != d)
        bag.WriteProperty(name, v ? u"True" : u"False");
}

} // namespace

XPButton::XPButton(const QString& name, QWidget* parent) : QWidget(parent), m_caption(name), m_font(font())
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    // Moves have to arrive with no button held, because mouseMoveEvent raises MouseEnter and
    // starts the hover drawing.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // paintEvent covers the widget with the finished picture, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(75, 23);
    // Qt holds back the resize event of a widget that is not yet shown, so the mask and the first
    // picture are made here.
    Reshape();
}

// ---- settings ----

void XPButton::SetStyle(LONG style) { m_style = style, Reshape(); }
// The enabled state has to change before the drawing, which asks isEnabled.
void XPButton::SetEnabled(bool on) { setEnabled(on), DrawButton(false, false); }
void XPButton::SetPicture(const QImage& picture) { m_picture = picture, Reshape(); }
void XPButton::SetFont(const QFont& font) { m_font = font, Reshape(); }
void XPButton::SetForeColor(DWORD color) { m_foreColor = color, Reshape(); }
void XPButton::SetPictureAlignment(LONG alignment) { m_pictureAlignment = alignment, DrawButton(false, false); }
void XPButton::SetSoundOnClick(LONG sound) { m_soundOnClick = sound; }
void XPButton::SetSoundFile(const QString& file) { m_soundFile = file; }
void XPButton::SetShowFocusRect(bool on) { m_showFocusRect = on, DrawButton(false, false); }
void XPButton::SetHoverEffect(bool on) { m_hoverEffect = on, DrawButton(false, false); }
void XPButton::SetCheckboxBehaviour(bool on) { m_checkbox = on; }

void XPButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    // A new caption keeps the current hot or pressed look, where most other setters draw the
    // button at rest.
    DrawButton(IsMouseOver(), m_leftButtonDown);
}

void XPButton::SetColorScheme(LONG scheme)
{
    // Scheme -1 puts both gradient colours back to their defaults. It is then stored as it is and,
    // not being 0, paints with those two colours.
    if (scheme == -1) {
        SetColorBegin(kDefaultColorBegin);
        SetColorEnd(kDefaultColorEnd);
    }
    m_colorScheme = scheme;
    DrawButton(false, false);
}

void XPButton::SetColorBegin(DWORD color)
{
    m_colorBegin = color;
    // Under another scheme the colour is just stored and no drawing is started.
    if (m_colorScheme == 1)
        DrawButton(false, false);
}

void XPButton::SetColorEnd(DWORD color)
{
    m_colorEnd = color;
    if (m_colorScheme == 1)
        DrawButton(false, false);
}

void XPButton::SetValue(bool on)
{
    // A plain button has no checked state, so m_value is not changed through here.
    if (!m_checkbox)
        return;
    m_value = on;
    // A checked box is drawn as a pressed button.
    DrawButton(false, m_value);
}

void XPButton::ReadProperties(const PropertyBag& bag)
{
    SetStyle(static_cast<LONG>(ReadNumber(bag, u"Style", 0)));
    SetEnabled(ReadBool(bag, u"Enabled", true));
    // Pictures are kept by the form's resources; the store names none here.
    SetCaption(QString::fromStdU16String(bag.ReadProperty(u"Caption", objectName().toStdU16String())));
    // Starts from the current font, which stays in use when none is stored.
    QFont f = m_font;
    const std::u16string family = bag.ReadProperty(u"Font");
    if (!family.empty())
        f.fromString(QString::fromStdU16String(family));
    SetFont(f);
    SetForeColor(static_cast<DWORD>(ReadNumber(bag, u"ForeColor", kDefaultForeColor)));
    SetPictureAlignment(static_cast<LONG>(ReadNumber(bag, u"PictureAlignment", 0)));
    SetSoundOnClick(static_cast<LONG>(ReadNumber(bag, u"SoundOnClick", 0)));
    SetSoundFile(QString::fromStdU16String(bag.ReadProperty(u"SoundFile")));
    // Must come before the two colours: a stored -1 resets them, and the stored colours then
    // replace the defaults.
    SetColorScheme(static_cast<LONG>(ReadNumber(bag, u"ColorScheme", 0)));
    SetColorBegin(static_cast<DWORD>(ReadNumber(bag, u"ColorBegin", kDefaultColorBegin)));
    SetColorEnd(static_cast<DWORD>(ReadNumber(bag, u"ColorEnd", kDefaultColorEnd)));
    SetShowFocusRect(ReadBool(bag, u"ShowFocusRect", true));
    SetHoverEffect(ReadBool(bag, u"HoverEffect", false));
    SetCheckboxBehaviour(ReadBool(bag, u"CheckboxBehaviour", false));
    SetValue(ReadBool(bag, u"Value", false)); // after CheckboxBehaviour: a stored check survives
}

void XPButton::WriteProperties(PropertyBag& bag)
{
    // Reshape returns at once while this is set, so the mask and the picture are left alone during
    // the save.
    m_savingProperties = true;
    WriteNumber(bag, u"Style", m_style, 0);
    WriteBool(bag, u"Enabled", isEnabled(), true);
    if (m_caption != objectName())
        bag.WriteProperty(u"Caption", m_caption.toStdU16String());
    if (m_font != font())
        bag.WriteProperty(u"Font", m_font.toString().toStdU16String());
    WriteNumber(bag, u"ForeColor", m_foreColor, kDefaultForeColor);
    WriteNumber(bag, u"PictureAlignment", m_pictureAlignment, 0);
    WriteNumber(bag, u"SoundOnClick", m_soundOnClick, 0);
    if (!m_soundFile.isEmpty())
        bag.WriteProperty(u"SoundFile", m_soundFile.toStdU16String());
    WriteNumber(bag, u"ColorScheme", m_colorScheme, 0);
    WriteNumber(bag, u"ColorBegin", m_colorBegin, kDefaultColorBegin);
    WriteNumber(bag, u"ColorEnd", m_colorEnd, kDefaultColorEnd);
    WriteBool(bag, u"ShowFocusRect", m_showFocusRect, true);
    WriteBool(bag, u"HoverEffect", m_hoverEffect, false);
    WriteBool(bag, u"CheckboxBehaviour", m_checkbox, false);
    WriteBool(bag, u"Value", m_value, false);
    m_savingProperties = false;
}

// ---- shape ----

bool XPButton::ApplyRoundRegion()
{
    CRegion round = CRegion::RoundRect(0, 0, width(), height(), 5, 5);
    CRegion shape;
    shape.Combine(round, CRegion::Rect(0, 0, width(), height()), RGN_AND);
    // A widget without area gives an empty shape; no mask is set then, and the caller's clearMask
    // stands.
    if (shape.IsEmpty())
        return false;
    setMask(shape.Qt());
    return true;
}

void XPButton::Reshape()
{
    if (m_savingProperties)
        return;
    // Only style 0 has rounded corners; another style gives the widget its full rectangle back.
    if (m_style != 0) {
        clearMask();
    } else if (width() + height() != m_lastSizeSum || m_style != m_lastStyle) {
        clearMask();
        ApplyRoundRegion();
    }
    m_lastSizeSum = width() + height();
    m_lastStyle = m_style;
    // At least one pixel each way, because a picture of size 0 would be null and could not be
    // painted on.
    m_surface = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_surface.fill(palette().color(backgroundRole()));
    DrawButton(false, false);
}

void XPButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Reshape();
}

// ---- painting ----

XPButton::Colors XPButton::WorkOutColors() const
{
    const COLORREF end = ResolveOleColor(m_colorEnd);
    Colors c{};
    // Worked out under every scheme, but used only when the scheme is not 0.
    c.light = Light(end);
    if (m_colorScheme == 0) {
        c.faceTop = GetSysColor(20);
        c.faceBottom = GetSysColor(15);
        c.pressedTop = GetSysColor(16);
        c.pressedBottom = GetSysColor(15);
        c.disabledFace = kDisabledFace;
        c.disabledCaption = kDisabledCaption;
    } else {
        c.faceTop = ResolveOleColor(m_colorBegin);
        c.faceBottom = end;
        // With an end colour of 200 in each component, the pressed face runs from 100 to 200, the
        // disabled face is 216 and the disabled caption is 108.
        c.pressedTop = Halved(end);
        c.pressedBottom = end;
        c.disabledFace = c.light;
        c.disabledCaption = Halved(c.light);
    }
    return c;
}

void XPButton::PaintGradient(CDrawContext& dc, COLORREF top, COLORREF bottom)
{
    const int w = m_surface.width(), h = m_surface.height();
    double r = GetRValue(top), g = GetGValue(top), b = GetBValue(top);
    const double dr = (GetRValue(bottom) - r) / h, dg = (GetGValue(bottom) - g) / h, db = (GetBValue(bottom) - b) / h;
    for (int y = 0; y < h; ++y) {
        // The step is added before the row is drawn, so the last row is the bottom colour and the
        // first is already one step away from the top: from 255 to 209 over 23 rows the first row
        // is 253 and the last 209.
        r += dr, g += dg, b += db;
        dc.SelectPen(CPen::Solid(RGB(Round(r), Round(g), Round(b))));
        dc.MoveTo(0, y);
        dc.LineTo(w, y);
    }
    // Needed although DrawButton draws the border again at its end: a hot button returns before
    // that and keeps this outline.
    dc.SelectPen(CPen::Solid(kBorder));
    dc.SelectBrush(CBrush::Null());
    dc.RoundRect(0, 0, w - 1, h - 1, 5, 5);
}

void XPButton::DrawClassicFrame(CDrawContext& dc, bool pressed)
{
    const int w = m_surface.width(), h = m_surface.height();
    // Focus or a check moves the edges in by one pixel to make room for the black frame drawn
    // last.
    const int d = (m_hasFocus || (m_checkbox && m_value)) ? 1 : 0;
    // Fills the whole surface, so picture and caption have to be drawn after this method.
    dc.FillSolidRect({0, 0, w, h}, ResolveOleColor(m_colorEnd));
    if (!pressed) {
        // The four boxes overlap on purpose and their order matters. With d = 0 and a width of 75,
        // the right edges of the first and third fall at 75 and 76, off the surface, so these two
        // show only their left and top lines. The third repaints the left and top of the second,
        // and the fourth shows only its right and bottom lines.
        Box(dc, d + 1, d + 1, w - d, h - d, GetSysColor(22));
        Box(dc, d, d, w - 2 - d, h - 2 - d, GetSysColor(16));
        Box(dc, d, d, w + 1, h + 1, GetSysColor(20));
        Box(dc, -1, -1, w - 1 - d, h - 1 - d, GetSysColor(21));
    } else {
        Box(dc, d, d, w - 1 - d, h - 1 - d, GetSysColor(16));
        // DrawButton marks the focus only on a button that is not pressed, so the pressed one gets
        // its mark here.
        if (m_showFocusRect && m_hasFocus)
            DrawFocusRectangle(dc);
    }
    if (m_hasFocus || (m_checkbox && m_value))
        Box(dc, 0, 0, w - 1, h - 1, RGB(0, 0, 0));
}

void XPButton::DrawFocusRectangle(CDrawContext& dc)
{
    dc.DrawFocusRect({4, 4, m_surface.width() - 4, m_surface.height() - 4});
}

void XPButton::DrawGreyPicture(CDrawContext& dc, int left, int top)
{
    if (m_picture.isNull())
        return;
    // The picture on the scratch picture's background: what shows of that
    // background is transparent and stays as the button shows it.
    const COLORREF transparent = GetSysColor(15);
    QImage scratch(m_picture.size(), QImage::Format_RGB32);
    scratch.fill(ToQColor(transparent));
    {
        // The block ends the painter before the pixels are read back.
        QPainter p(&scratch);
        p.drawImage(0, 0, m_picture);
    }
    for (int y = 0; y < scratch.height(); ++y)
        for (int x = 0; x < scratch.width(); ++x) {
            const QRgb px = scratch.pixel(x, y);
            // A pixel of the picture that has exactly this colour is skipped as well.
            if (FromQRgb(px) == transparent)
                continue;
            // The plain average of the three components: (200, 100, 0) becomes 100.
            const int grey = (qRed(px) + qGreen(px) + qBlue(px)) / 3;
            dc.SetPixel(left + x, top + y, RGB(grey, grey, grey));
        }
}

void XPButton::DrawButton(bool hot, bool pressed)
{
    // A setter may draw before the resize event has arrived, so the picture's size is checked here
    // too.
    if (m_surface.size() != size().expandedTo(QSize(1, 1))) {
        m_surface = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_surface.fill(palette().color(backgroundRole()));
    }
    const int W = m_surface.width(), H = m_surface.height();
    CDrawContext dc(m_surface);
    dc.SelectFont(m_font);
    const std::u16string caption = m_caption.toStdU16String();

    // 1-4: layout.
    const bool hasPicture = !m_picture.isNull();
    m_picWidth = hasPicture ? m_picture.width() : 0;
    m_picHeight = hasPicture ? m_picture.height() : 0;
    m_captionWidth = caption.empty() ? 0 : dc.GetTextExtent(caption).cx;
    const int p = m_picWidth, q = m_picHeight;
    // The gap between picture and caption; with no caption it is 0, so a lone picture is centred
    // exactly.
    const int g = caption.empty() ? 0 : 6;
    const LONG align = m_pictureAlignment;
    const bool sideways = align == 0 || align == 1;
    // The caption gives way to the picture and three gaps. With W = 100, a picture 16 wide and a
    // caption 80 wide, A is min(80, 100 - 16 - 18) = 66, and the text is then measured at 66 - 18
    // = 48.
    const int A = sideways ? std::min(m_captionWidth, W - p - 3 * g) : W;
    RECT measure{0, 0, 0, 0};
    if (sideways)
        measure = {0, 0, hasPicture ? A - 3 * g : A, H};
    else if (align >= 2 && align <= 4)
        measure = {0, 0, W - 2 * g, H - q - (hasPicture ? 3 * g : 0)};
    int C = 0;
    // DT_CALCRECT draws nothing; the result is the height of the wrapped text, which the layout
    // centres on.
    if (!caption.empty() && measure.right > 0)
        C = dc.DrawText(caption, measure, DT_CALCRECT | DT_CENTER | DT_WORDBREAK);
    int capLeft = 0, capTop = 0, capWidth = 0;
    if (!hasPicture) {
        capLeft = 0, capTop = Div(H - C, 2), capWidth = W;
    } else if (align >= 0 && align <= 4) {
        // The height of picture, gap and caption stacked, used by alignments 2 and 3.
        const int T = q + g + C;
        switch (align) {
        case 0:
            // With the numbers above the picture starts at (100 - 88) / 2 = 6 and the caption at 6
            // + 16 + 6 = 28, ending at 94.
            m_picLeft = Div(W - (A + p + g), 2), m_picTop = Div(H - q, 2);
            capLeft = m_picLeft + p + g, capTop = Div(H - C, 2), capWidth = A;
            break;
        case 1:
            // The mirror image: the picture starts at 6 + 66 + 6 = 78 and the caption at 6.
            m_picLeft = Div(W - (A + p + g), 2) + A + g, m_picTop = Div(H - q, 2);
            capLeft = m_picLeft - g - A, capTop = Div(H - C, 2), capWidth = A;
            break;
        case 2:
            // With H = 60, a picture 16 high and C = 13, T is 35: the picture starts at 12 (12.5
            // goes to the even number) and the caption at 34, each moved up by one below.
            m_picLeft = Div(W - p, 2), m_picTop = Div(H - T, 2);
            capLeft = g, capTop = m_picTop + q + g, capWidth = W - 2 * g;
            break;
        case 3:
            // Measured from the bottom: with the same sizes the caption starts at 12 and the
            // picture at 60 - 12 - 16 = 32.
            m_picLeft = Div(W - p, 2), m_picTop = H - Div(H - T, 2) - q;
            capLeft = g, capTop = Div(H - T, 2), capWidth = W - 2 * g;
            break;
        default:
            // Alignment 4 centres both on the same spot, and the caption, drawn later, lies over
            // the picture.
            m_picLeft = Div(W - p, 2), m_picTop = Div(H - q, 2);
            capLeft = g, capTop = Div(H - C, 2), capWidth = W - 2 * g;
            break;
        }
        m_picTop -= 1;
        capTop -= 1;
    }

    // 5: colours.
    const Colors colors = WorkOutColors();
    const bool enabled = isEnabled();

    // 6: face.
    if (m_style == 0 && enabled)
        PaintGradient(dc, pressed ? colors.pressedTop : colors.faceTop,
                      pressed ? colors.pressedBottom : colors.faceBottom);
    else if (!enabled)
        dc.FillSolidRect({0, 0, W, H}, colors.disabledFace);
    // Also runs when disabled, where it covers the disabled face just filled in.
    if (m_style == 1)
        DrawClassicFrame(dc, pressed);

    // 7: picture.
    if (hasPicture) {
        if (enabled) {
            // With the hover effect the picture stays grey until the button is hot or pressed.
            if (m_hoverEffect && !hot && !pressed)
                DrawGreyPicture(dc, m_picLeft, m_picTop);
            else
                dc.Painter().drawImage(m_picLeft + (pressed ? 1 : 0), m_picTop + (pressed ? 1 : 0), m_picture);
        } else if (m_style == 0) {
            // Other styles wait for step 11, which wipes the surface and would erase a picture
            // drawn now.
            DrawGreyPicture(dc, m_picLeft, m_picTop);
        }
    }

    // 8: caption.
    const int shift = pressed ? 1 : 0;
    const auto drawCaption = [&](int dx, COLORREF color) {
        // dx moves the text right and down alike, so a pressed caption shifts with the picture.
        RECT r{capLeft + dx, capTop + dx, capLeft + capWidth + dx, capTop + C + dx};
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(color);
        if (!caption.empty() && capWidth > 0)
            dc.DrawText(caption, r, DT_CENTER | DT_WORDBREAK);
    };
    drawCaption(shift, enabled ? ResolveOleColor(m_foreColor) : colors.disabledCaption);

    const auto ring = [&](COLORREF color) {
        // R2_MASKPEN combines pen and surface with a bitwise AND, so the ring tints light pixels
        // and leaves black ones black. The copy mode is restored because later outlines rely on
        // it.
        dc.SetROP2(R2_MASKPEN);
        dc.SelectPen(CPen::Solid(color, 3));
        dc.SelectBrush(CBrush::Null());
        dc.RoundRect(1, 1, W - 2, H - 2, 2, 1);
        dc.SetROP2(R2_COPYPEN);
    };
    // 9: hot ring.
    if (hot && !m_leftButtonDown && m_style == 0) {
        ring(kHotRing);
        // This early return skips the final update, so the repaint has to be requested here. A hot
        // button shows neither the focus mark nor the second border.
        update();
        return;
    }
    // 10: focus mark.
    if (m_showFocusRect && !pressed && m_hasFocus) {
        if (m_style == 0)
            ring(kFocusRing);
        else
            DrawFocusRectangle(dc);
    }
    // 11: disabled.
    if (!enabled) {
        if (m_style == 0) {
            dc.SelectPen(CPen::Solid(kBorderDisabled));
            dc.SelectBrush(CBrush::Null());
            dc.RoundRect(0, 0, W - 1, H - 1, 5, 5);
        } else {
            // The frame fills the surface afresh, so picture and caption must be drawn once more
            // after it.
            DrawClassicFrame(dc, false);
            DrawGreyPicture(dc, m_picLeft, m_picTop);
            // The copy one pixel lower goes first and the other covers most of it, which makes the
            // text look engraved.
            drawCaption(1, GetSysColor(20));
            drawCaption(0, GetSysColor(16));
        }
    }
    // 12: the border again.
    if (enabled && m_style == 0) {
        // The focus ring is three pixels wide and tints the border, so the border is redrawn on
        // top.
        dc.SelectPen(CPen::Solid(kBorder));
        dc.SelectBrush(CBrush::Null());
        dc.RoundRect(0, 0, W - 1, H - 1, 5, 5);
    }
    update();
}

void XPButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_surface);
}

// ---- input ----

bool XPButton::Over(const QPointF& pos) const
{
    const QPoint p = pos.toPoint();
    // An empty mask means that none is set, and then the rectangle alone decides. With rounded
    // corners, the pixels cut off do not count as over the button.
    return rect().contains(p) && (mask().isEmpty() || mask().contains(p));
}

void XPButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Set before the drawing, which takes the focus mark from this flag.
    m_hasFocus = true;
    DrawButton(IsMouseOver(), PressedState());
}

void XPButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_hasFocus = false;
    DrawButton(IsMouseOver(), PressedState());
}

void XPButton::keyPressEvent(QKeyEvent* event)
{
    if (!m_hasFocus)
        return;
    const short code = KeyCode(event);
    emit KeyDown(code, ShiftState(event->modifiers()));
    if (isEnabled()) {
        // Space only shows the button pressed; the click itself follows on release.
        if (code == 32)
            DrawButton(false, true);
        else if (code == 39 || code == 40)
            focusNextChild();
        else if (code == 37 || code == 38)
            focusPreviousChild();
    }
    // Characters from 256 up and keys without text raise KeyDown alone.
    if (!event->text().isEmpty() && event->text().at(0).unicode() < 256)
        emit KeyPress(static_cast<short>(event->text().at(0).unicode()));
}

void XPButton::keyReleaseEvent(QKeyEvent* event)
{
    // Repeats are dropped so that holding Space down gives one click, not a series.
    if (!m_hasFocus || event->isAutoRepeat())
        return;
    const short code = KeyCode(event);
    emit KeyUp(code, ShiftState(event->modifiers()));
    if (code != 32)
        return;
    // Has no effect on a plain button. On a check box the value changes before Click, so a handler
    // sees the new state.
    SetValue(!m_value);
    DrawButton(IsMouseOver(), m_checkbox ? m_value : false);
    PlayClickSound();
    emit Click();
}

void XPButton::mousePressEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    emit MouseDown(ButtonCode(event->button()), ShiftState(event->modifiers()), static_cast<float>(pos.x()),
                   static_cast<float>(pos.y()));
    if (event->button() == Qt::LeftButton) {
        // The pressed look is for the left button only, although MouseDown is raised for any
        // button.
        DrawButton(false, true);
        m_leftButtonDown = true;
    }
}

void XPButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    m_pointerOver = Over(pos);
    // MouseEnter comes once per visit, with the first move; leaveEvent clears the flag for the
    // next.
    if (!m_mouseEntered) {
        emit MouseEnter();
        m_mouseEntered = true;
    }
    emit MouseMove(ButtonCode(event->buttons()), ShiftState(event->modifiers()), static_cast<float>(pos.x()),
                   static_cast<float>(pos.y()));
    const Qt::MouseButtons buttons = event->buttons();
    // A drag with another button, alone or together with the left one, raises MouseMove but
    // changes no drawing.
    if (buttons != Qt::NoButton && buttons != Qt::LeftButton)
        return;
    if (!m_pointerOver) {
        // Dragging off the button shows it released, or pressed if it is a checked box.
        DrawButton(false, m_value);
    } else if (buttons == Qt::NoButton && !m_hoverTracking) {
        // Lets the hot look be drawn once instead of on each move. A checked box is drawn pressed,
        // not hot.
        m_hoverTracking = true;
        DrawButton(!(m_checkbox && m_value), m_value);
    } else if (buttons == Qt::LeftButton) {
        DrawButton(false, true);
        // Cleared so that the first free move after the drag draws the hover look again.
        m_hoverTracking = false;
    }
}

void XPButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Must be cleared before the drawing below, because DrawButton shows no hot ring while it is
    // set.
    m_leftButtonDown = false;
    const QPointF pos = event->position();
    m_pointerOver = Over(pos);
    // Letting go outside cancels the click: the value stays and neither MouseUp nor Click is
    // raised.
    if (!m_pointerOver) {
        DrawButton(false, m_value);
        return;
    }
    if (m_checkbox)
        m_value = !m_value;
    // A box just checked is drawn hot and not pressed here; it gets its pressed look when the
    // pointer leaves.
    DrawButton(true, false);
    emit MouseUp(1, ShiftState(event->modifiers()), static_cast<float>(pos.x()), static_cast<float>(pos.y()));
    PlayClickSound();
    emit Click();
}

void XPButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Only the position is noted; MouseEnter waits for the first move.
    m_pointerOver = Over(event->position());
}

void XPButton::leaveEvent(QEvent* event)
{
    // The end of the pointer's visit (the system polled for it with a timer).
    QWidget::leaveEvent(event);
    m_pointerOver = false;
    DrawButton(false, m_value);
    // Both visit flags are cleared so that the next visit draws the hover look and raises
    // MouseEnter again.
    m_hoverTracking = false;
    emit MouseExit();
    m_mouseEntered = false;
}

void XPButton::PlayClickSound()
{
    if (m_soundOnClick == 1)
        return; // the launcher carries no "SOUND" resource: nothing plays
    // Any value except 1 and 2 is silent as well.
    if (m_soundOnClick != 2)
        return;
    if (!QFileInfo::exists(m_soundFile)) {
        MessageBeep(0); // the system's default sound
        return;
    }
    // SND_ASYNC returns at once, so Click is not held up by the sound; with SND_NODEFAULT a file
    // that cannot be played stays silent.
    PlaySoundA(m_soundFile.toLocal8Bit().constData(), nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT);
}

} // namespace zem::launcher
