/*
 * Draws a push button entirely by itself from theme colours and posts window messages about
 * presses, right releases and double clicks. Setters store images or state and ask for a repaint,
 * and DrawItem later works out the look from the down, hover, focus, enabled and checked states.
 * The checked state is the class's own flag; a click flips it just in toggle mode, otherwise
 * callers set it. Press changes from Qt's signals and from SetState meet in NotifyPressedState,
 * which drops repeats. The tip button at the end is a flat variant whose template text becomes its
 * tooltip.
 */
#include "controls/CustomButton.h"

#include "controls/ControlIds.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Font.h"
#include "platform/ui/Region.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// A highlighted face is each channel x 10 / 9, at most 255.
COLORREF Brighten(COLORREF c)
{
    // For example 180 becomes 200, while 240 would give 266 and is capped at 255.
    auto ch = [](int v) { return static_cast<BYTE>(std::min(255, v * 10 / 9)); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// start + (end - start) x i / n per channel, in integers.
COLORREF Blend(COLORREF start, COLORREF end, int i, int n)
{
    // From 100 to 40 with n = 4, step 1 gives 100 - 15 = 85. Callers pass i below n, so the end
    // colour itself is not reached, and n must not be 0.
    auto ch = [i, n](int s, int e) { return static_cast<BYTE>(s + (e - s) * i / n); };
    return RGB(ch(GetRValue(start), GetRValue(end)), ch(GetGValue(start), GetGValue(end)),
               ch(GetBValue(start), GetBValue(end)));
}

std::u16string ToU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

}  // namespace

CCustomButton::CCustomButton(QWidget* parent) : QPushButton(parent), m_backgroundColor(ThemeColor(0))
{
    setMouseTracking(true);  // hover follows the first move inside
    setAttribute(Qt::WA_Hover, false);
    // Connected first, so that in toggle mode every other receiver of
    // clicked() already sees the flipped state.
    connect(this, &QAbstractButton::clicked, this, &CCustomButton::OnClicked);
    // Both signals lead to the same function as SetState, which keeps a single record of the last
    // state posted.
    connect(this, &QAbstractButton::pressed, this, [this] { NotifyPressedState(true); });
    connect(this, &QAbstractButton::released, this, [this] { NotifyPressedState(false); });
}

CCustomButton::~CCustomButton() = default;

BOOL CCustomButton::CreateButton(QWidget* parent, UINT id)
{
    setParent(parent);
    SetDlgCtrlID(this, id);
    setText(QString());
    // A starting size; the owner sets the real place afterwards, as CCustomBtnList does in
    // LayoutChildren.
    setGeometry(0, 0, 10, 10);
    show();
    return TRUE;
}

void CCustomButton::SetIcons(UINT iconId, UINT checkedIconId, BOOL drawFace)
{
    QImage icon, checked;
    // Without a normal icon the checked id is ignored. A checked image left null makes DrawItem
    // use the normal one in both states.
    if (iconId != 0) {
        icon = LoadResourceIcon(iconId);
        if (checkedIconId != 0)
            checked = LoadResourceIcon(checkedIconId);
    }
    SetIconHandles(icon, checked, drawFace);
}

void CCustomButton::SetIcon(int, UINT iconId, BOOL drawFace)
{
    SetIcons(iconId, 0, drawFace);
}

void CCustomButton::SetIconHandles(const QImage& icon, const QImage& checkedIcon, BOOL drawFace)
{
    m_drawFace = drawFace != FALSE;
    m_icon = icon;
    m_checkedIcon = checkedIcon;
    update();
}

void CCustomButton::SetBitmapsById(UINT bitmapId, UINT checkedBitmapId, BOOL drawFace)
{
    const QImage bitmap = bitmapId ? LoadResourceBitmap(bitmapId) : QImage();
    const QImage checked = bitmapId && checkedBitmapId ? LoadResourceBitmap(checkedBitmapId) : QImage();
    SetBitmaps(bitmap, checked, drawFace, TRUE);
}

void CCustomButton::SetBitmaps(const QImage& bitmap, const QImage& checkedBitmap, BOOL drawFace, BOOL owned)
{
    m_drawFace = drawFace != FALSE;
    m_bitmap = bitmap;
    m_checkedBitmap = checkedBitmap;
    m_bitmapsOwned = owned != FALSE;
    update();
}

void CCustomButton::SetCheck(BOOL check)
{
    m_checked = check != FALSE;
    update();
}

void CCustomButton::SetTooltipText(const std::string& text)
{
    setToolTip(PlainTextForDisplay(AnsiToQString(text)));
}

void CCustomButton::SetTooltipTextById(UINT stringId)
{
    setToolTip(PlainTextForDisplay(LoadResourceQText(stringId)));
}

void CCustomButton::SetState(BOOL pressed)
{
    setDown(pressed != FALSE);
    // setDown does not emit pressed() or released(), so the notice has to be sent from here.
    NotifyPressedState(pressed != FALSE);
}

void CCustomButton::NotifyPressedState(bool pressed)
{
    // The last state is recorded only when a notice is posted. While no target is set, presses
    // leave it untouched.
    if (pressed == m_lastPressedState || !m_stateNotify.IsSet())
        return;
    m_stateNotify.PostWith(pressed ? TRUE : FALSE);
    m_lastPressedState = pressed;
}

void CCustomButton::SetStateNotify(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    m_stateNotify = CWindowNotify{target, message, wParam, lParam};
}

void CCustomButton::SetLButtonDownNotify(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    m_lButtonDownNotify = CWindowNotify{target, message, wParam, lParam};
}

void CCustomButton::SetRButtonUpNotify(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    m_rButtonUpNotify = CWindowNotify{target, message, wParam, lParam};
}

void CCustomButton::SetDblClickNotify(HWND target, UINT message, WPARAM wParam, LPARAM lParam)
{
    m_dblClickNotify = CWindowNotify{target, message, wParam, lParam};
}

SIZE CCustomButton::GetImageSize() const
{
    // A bitmap takes precedence over an icon, here and in DrawItem. The size is that of the normal
    // image even when the checked one is drawn, so a pair should share one size.
    if (!m_bitmap.isNull())
        return SIZE{m_bitmap.width(), m_bitmap.height()};
    if (!m_icon.isNull())
        return SIZE{m_icon.width(), m_icon.height()};
    return SIZE{0, 0};
}

std::string CCustomButton::GetCaption() const
{
    return QStringToAnsi(text());
}

void CCustomButton::MoveBoxButton(const RECT& r)
{
    setGeometry(ToQRect(r));
    update();
}

void CCustomButton::OnClicked()
{
    // Outside toggle mode a click leaves the checked state alone, and the owner changes it, as
    // CCustomBtnList does for its item and view buttons.
    if (m_toggleMode) {
        m_checked = !m_checked;
        update();
    }
}

// ---------------------------------------------------------------- mouse

void CCustomButton::mouseMoveEvent(QMouseEvent* event)
{
    // While a mouse button is held, moves arrive from outside the button too, so the position is
    // tested before hover is switched on.
    if (rect().contains(event->position().toPoint()) && !m_hover) {
        m_hover = true;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CCustomButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void CCustomButton::mousePressEvent(QMouseEvent* event)
{
    // A double click's second press arrives as the double click alone.
    if (event->button() == Qt::LeftButton && !m_inDoubleClick)
        m_lButtonDownNotify.Post();
    QPushButton::mousePressEvent(event);
}

void CCustomButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        m_rButtonUpNotify.Post();
    QPushButton::mouseReleaseEvent(event);
}

void CCustomButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dblClickNotify.Post();
    // The base handler passes the event on to mousePressEvent, which is virtual and lands in this
    // class. The flag keeps the button-down notice from going out there, while the base press
    // handling still runs.
    m_inDoubleClick = true;
    QPushButton::mouseDoubleClickEvent(event);
    m_inDoubleClick = false;
}

// ---------------------------------------------------------------- drawing

void CCustomButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    DrawItem(dc, RECT{0, 0, width(), height()});
}

// Paints from back to front: background, face with its outline, caption, image, then the frame of
// a flat button. Image and caption offsets are relative to the item's top left corner, which is
// added when drawing.
void CCustomButton::DrawItem(CDrawContext& dc, const RECT& item)
{
    const bool pressed = isDown();
    const bool highlighted = m_hover || hasFocus();
    const bool disabled = !isEnabled();
    // A disabled checked button shows the normal face and image.
    const bool checked = m_checked && !disabled;
    // Later assignments win, so disabled colours override checked ones, and those override the
    // normal ones.
    COLORREF captionColor = ThemeColor(12), outlineColor = ThemeColor(15);
    if (m_checked) {
        captionColor = ThemeColor(11);
        outlineColor = ThemeColor(14);
    }
    if (disabled) {
        captionColor = ThemeColor(13);
        outlineColor = ThemeColor(16);
    }
    const int w = item.Width(), h = item.Height();

    // Fills the whole rectangle first, because the rounded face leaves the corners uncovered.
    dc.FillSolidRect(item, m_backgroundColor);

    if (m_drawFace) {
        const CRegion face = CRegion::RoundRect(item.left, item.top, item.right + 1, item.bottom + 1, 7, 7);
        // The clip keeps the rectangular fills below inside the rounded shape. It is removed
        // before the outline, which would otherwise be cut by it.
        dc.SelectClipRgn(&face);
        COLORREF top = ThemeColor(checked ? 8 : 5);
        COLORREF mid = ThemeColor(checked ? 9 : 6);
        COLORREF bottom = ThemeColor(checked ? 10 : 7);
        if (highlighted) {
            top = Brighten(top);
            mid = Brighten(mid);
            bottom = Brighten(bottom);
        }
        dc.FillSolidRect(item, mid);
        // The shaded bands are a sixth of the height each. At height 20, n is 3: rows 0 to 2 run
        // from top towards mid, rows 17 to 19 from mid towards bottom, and the rest stays mid.
        // Below height 6, n is 0 and the loop does not run, so Blend never divides by 0.
        const int n = h / 6;
        for (int i = 0; i < n; ++i) {
            dc.FillSolidRect(RECT{item.left, item.top + i, item.right, item.top + i + 1}, Blend(top, mid, i, n));
            const int y = item.bottom - n + i;
            dc.FillSolidRect(RECT{item.left, y, item.right, y + 1}, Blend(mid, bottom, i, n));
        }
        dc.SelectClipRgn(nullptr);
        dc.SelectPen(CPen::Solid(outlineColor));
        dc.SelectBrush(CBrush::Null());
        dc.RoundRect(item.left, item.top, item.right, item.bottom, 7, 7);
    }

    // Layout: image and caption side by side, centred as a group.
    const SIZE image = GetImageSize();
    const std::u16string caption = ToU16(text());
    SIZE textSize{0, 0};
    if (!caption.empty()) {
        RECT measure{0, 0, 0, 0};
        // DT_CALCRECT measures the caption into the rectangle and draws nothing.
        dc.DrawText(std::u16string_view(caption), measure, DT_CALCRECT | DT_SINGLELINE);
        textSize = SIZE{measure.Width() + 2, measure.Height()};
    }
    // With a width of 80, an image of 16 and a text size of 32, the group starts at (80 - 32 - 16)
    // / 2 = 16 and the caption at 32. When not centred it starts 1 pixel from the left edge.
    int imageLeft = m_centred ? (w - textSize.cx - image.cx) / 2 : 1;
    int imageTop = (h - image.cy) / 2;
    int textLeft = imageLeft + image.cx;
    int textTop = (h - textSize.cy) / 2;
    // A pressed button moves its image and caption one pixel right and down; the face stays in
    // place.
    if (pressed) {
        ++imageLeft;
        ++imageTop;
        ++textLeft;
        ++textTop;
    }

    if (!caption.empty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(captionColor);
        RECT r{item.left + textLeft, item.top + textTop, item.left + textLeft + textSize.cx,
               item.top + textTop + textSize.cy};
        // Right alignment puts the 2 extra pixels of the measured width in front of the text, as a
        // gap after the image.
        dc.DrawText(std::u16string_view(caption), r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }

    if (!m_bitmap.isNull()) {
        const QImage& bmp = checked && !m_checkedBitmap.isNull() ? m_checkedBitmap : m_bitmap;
        dc.DrawBitmap(item.left + imageLeft, item.top + imageTop, bmp);
    } else {
        const QImage& icon = checked && !m_checkedIcon.isNull() ? m_checkedIcon : m_icon;
        if (!icon.isNull())
            dc.DrawIcon(item.left + imageLeft, item.top + imageTop, icon, image.cx, image.cy);
    }

    // Brightening belongs to the drawn face, so a flat button shows hover and focus by this frame
    // instead.
    if (!m_drawFace && highlighted)
        dc.FrameRect(item, CBrush::Solid(ThemeColor(18)));
}

// ---------------------------------------------------------------- tip button

CCustomTipButton::CCustomTipButton(QWidget* parent) : CCustomButton(parent)
{
    SetIconHandles(QImage(), QImage(), FALSE);  // flat face
    setFont(MakeFont(22, FW_NORMAL, "Webdings", PROOF_QUALITY));
}

// Splits the text at its first line break into title and tip. "Hint\r\n  Pick one \r\n" gives the
// title "Hint" and the tip "Pick one"; text without a break becomes the tip alone. Later breaks
// inside the tip are kept.
void CCustomTipButton::SetTemplateText(const std::string& text)
{
    const size_t split = text.find("\r\n");
    if (split == std::string::npos) {
        m_tipTitle.clear();
        m_tipText = text;
    } else {
        m_tipTitle = text.substr(0, split);
        std::string rest = text.substr(split + 2);
        const auto first = rest.find_first_not_of(" \t\r\n");
        const auto last = rest.find_last_not_of(" \t\r\n");
        // When nothing but white space follows the title, first is npos and substr would throw, so
        // that case yields an empty tip.
        m_tipText = first == std::string::npos ? std::string() : rest.substr(first, last - first + 1);
    }
    // A titled balloon: the title in bold above the tip.
    const QString tip = AnsiToQString(m_tipText).toHtmlEscaped();
    // Both parts are escaped, so a "<" in the text shows as a character rather than starting a
    // tag. The two-argument arg() fills both places in one pass, so a "%2" inside the title is not
    // replaced by the tip.
    setToolTip(m_tipTitle.empty() ? QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(tip)
                                  : QStringLiteral("<b>%1</b><br>%2")
                                        .arg(AnsiToQString(m_tipTitle).toHtmlEscaped(), tip));
    // The glyph font has no information glyph here; the letter stands in.
    setText(QStringLiteral("i"));
}
