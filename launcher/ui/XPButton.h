#pragma once
// XPButton: the launcher's owner-drawn button. It draws itself completely
// (face, frame, picture, caption, focus mark) into a kept image through
// CDrawContext and shows that image on every paint. Style 0 is a rounded
// gradient button with a rounded window shape, 1 a classic bevel, other
// values flat. With CheckboxBehaviour it is a two-state button (Value).
//
// The pointer's visit is followed by the widget's enter and leave events:
// the first move over the button raises MouseEnter, the first plain move
// shows the hot look, leaving raises MouseExit and shows the normal look.
// A click (left button released over the button, or Space released) plays
// the click sound and raises Click. Right/Down and Left/Up move the focus.
//
// Colours are OLE colours (0x00BBGGRR or 0x80000000 + a system colour).
// Settings load from and save to the form's property store under their own
// names, defaults not stored.
//
// GUI thread only.

#include "launcher/registry/PropertyBag.h"

#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

class CDrawContext;

namespace zem::launcher {

class XPButton : public QWidget {
    Q_OBJECT
public:
    // A new button: the design defaults, the caption the instance's name.
    explicit XPButton(const QString& name, QWidget* parent = nullptr);

    static constexpr DWORD kDefaultForeColor = 0x80000012;
    static constexpr DWORD kDefaultColorBegin = 0x80000014;
    static constexpr DWORD kDefaultColorEnd = 0x8000000F;

    LONG Style() const { return m_style; }
    bool Enabled() const { return isEnabled(); }
    const QImage& Picture() const { return m_picture; }
    const QString& Caption() const { return m_caption; }
    const QFont& Font() const { return m_font; }
    DWORD ForeColor() const { return m_foreColor; }
    LONG PictureAlignment() const { return m_pictureAlignment; }
    LONG SoundOnClick() const { return m_soundOnClick; }
    const QString& SoundFile() const { return m_soundFile; }
    LONG ColorScheme() const { return m_colorScheme; }
    DWORD ColorBegin() const { return m_colorBegin; }
    DWORD ColorEnd() const { return m_colorEnd; }
    bool ShowFocusRect() const { return m_showFocusRect; }
    bool HoverEffect() const { return m_hoverEffect; }
    bool CheckboxBehaviour() const { return m_checkbox; }
    bool Value() const { return m_value; }

    void SetStyle(LONG style);
    void SetEnabled(bool on);
    void SetPicture(const QImage& picture);
    void SetCaption(const QString& caption);
    void SetFont(const QFont& font);
    void SetForeColor(DWORD color);
    void SetPictureAlignment(LONG alignment);
    void SetSoundOnClick(LONG sound);
    void SetSoundFile(const QString& file);
    void SetColorScheme(LONG scheme);
    void SetColorBegin(DWORD color);
    void SetColorEnd(DWORD color);
    void SetShowFocusRect(bool on);
    void SetHoverEffect(bool on);
    void SetCheckboxBehaviour(bool on);
    // Only a check button takes a value; a push button stays False.
    void SetValue(bool on);

    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag);

    // The paint routine: the hot look (pointer over it) and the pushed-in look.
    void DrawButton(bool hot, bool pressed);
    // What the button shows.
    const QImage& Surface() const { return m_surface; }
    // Whether the pointer is over the button.
    bool IsMouseOver() const { return m_pointerOver; }

    // The colours the paint routine works out (RGB).
    struct Colors {
        COLORREF faceTop, faceBottom, pressedTop, pressedBottom, disabledFace, disabledCaption, light;
    };
    Colors WorkOutColors() const;

signals:
    void Click();
    void MouseDown(short button, short shift, float x, float y);
    void MouseMove(short button, short shift, float x, float y);
    void MouseUp(short button, short shift, float x, float y);
    void MouseEnter();
    void MouseExit();
    void KeyDown(short keyCode, short shift);
    void KeyUp(short keyCode, short shift);
    void KeyPress(short keyAscii);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Reshape();
    bool ApplyRoundRegion();
    void PlayClickSound();
    bool PressedState() const { return m_checkbox ? m_value : m_leftButtonDown; }
    bool Over(const QPointF& pos) const;
    void PaintGradient(CDrawContext& dc, COLORREF top, COLORREF bottom);
    void DrawClassicFrame(CDrawContext& dc, bool pressed);
    void DrawFocusRectangle(CDrawContext& dc);
    void DrawGreyPicture(CDrawContext& dc, int left, int top);

    LONG m_style = 0;
    QImage m_picture;
    QString m_caption;
    QFont m_font;
    DWORD m_foreColor = kDefaultForeColor;
    LONG m_pictureAlignment = 0;
    LONG m_soundOnClick = 0;
    QString m_soundFile;
    LONG m_colorScheme = 0;
    DWORD m_colorBegin = kDefaultColorBegin;
    DWORD m_colorEnd = kDefaultColorEnd;
    bool m_showFocusRect = true;
    bool m_hoverEffect = false;
    bool m_checkbox = false;
    bool m_value = false;

    bool m_hasFocus = false;
    bool m_leftButtonDown = false;
    bool m_mouseEntered = false;
    bool m_hoverTracking = false;
    bool m_savingProperties = false;
    bool m_pointerOver = false;
    int m_lastSizeSum = -1;
    LONG m_lastStyle = -1;

    // Layout kept between paints.
    int m_picWidth = 0, m_picHeight = 0, m_captionWidth = 0;
    int m_picLeft = 0, m_picTop = 0;

    QImage m_surface;
};

} // namespace zem::launcher
