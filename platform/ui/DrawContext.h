#pragma once
// CDrawContext: the drawing helper the system's painting code draws through,
// with the GDI operations and rules that code relies on, over a QPainter.
//
// It keeps a device context's state (selected pen, brush and font, text and
// background colours, background mode, text alignment, raster operation,
// current position, clip region, stretch mode) and draws with GDI's pixel
// rules: right and bottom edges of rectangles are exclusive, LineTo leaves out
// its end point, FrameRect draws inside the rectangle, DrawText takes the
// DT_ flags. Shapes are drawn without anti-aliasing so that pixels are exact.
//
// Threads: a context belongs to the thread that made it. Contexts on a
// CDibImage or QImage may be used on worker threads; a context on a widget
// only inside that widget's paintEvent on the GUI thread.

#include "platform/ui/DibImage.h"
#include "platform/ui/GdiTypes.h"
#include "platform/ui/Region.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment for TextOut.
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

// Raster operations of pens and shapes (SetROP2).
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_COPYPEN = 13;

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;

// Hatch styles.
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

struct CPen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    static CPen Solid(COLORREF c, int width = 1) { return CPen{PS_SOLID, width, c}; }
    static CPen Null() { return CPen{PS_NULL, 0, 0}; }
};

struct CBrush {
    enum class Kind { Solid, Hatch, Null };
    Kind kind = Kind::Solid;
    COLORREF color = 0;
    int hatch = HS_DIAGCROSS;
    static CBrush Solid(COLORREF c) { return CBrush{Kind::Solid, c, 0}; }
    static CBrush Hatch(int style, COLORREF c) { return CBrush{Kind::Hatch, c, style}; }
    static CBrush Null() { return CBrush{Kind::Null, 0, 0}; }
};

class CDrawContext {
public:
    // Draws into an image; the painter ends with the context.
    explicit CDrawContext(CDibImage& image);
    explicit CDrawContext(QImage& image);
    // Draws through a painter the caller owns (a widget's paintEvent); the
    // painter's state is restored when the context ends.
    explicit CDrawContext(QPainter& painter);
    ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    bool IsValid() const { return m_painter && m_painter->isActive(); }
    QPainter& Painter() { return *m_painter; }

    // --- state; each setter returns the previous value, as GDI does ---
    CPen SelectPen(const CPen& pen);
    CBrush SelectBrush(const CBrush& brush);
    QFont SelectFont(const QFont& font);
    const QFont& Font() const { return m_state.font; }
    COLORREF SetTextColor(COLORREF c);
    COLORREF SetBkColor(COLORREF c);
    int SetBkMode(int mode);
    UINT SetTextAlign(UINT align);
    int SetROP2(int rop);
    int SetStretchBltMode(int mode);
    // SaveDC/RestoreDC: RestoreDC(-1) restores the last saved state.
    int SaveDC();
    bool RestoreDC(int saved);

    // --- clipping (device coordinates) ---
    // Null removes the clip region; otherwise the clip becomes a copy of it.
    void SelectClipRgn(const CRegion* region);
    void IntersectClipRect(const RECT& r);
    void ExcludeClipRect(const RECT& r);
    // The current clip region; nullopt when there is none.
    std::optional<CRegion> GetClipRgn() const { return m_state.clip; }

    // --- rectangles and shapes ---
    void FillRect(const RECT& r, const CBrush& brush);
    void FillSolidRect(const RECT& r, COLORREF c);
    // A one-pixel frame inside the rectangle, in the brush.
    void FrameRect(const RECT& r, const CBrush& brush);
    void FillRgn(const CRegion& region, const CBrush& brush);
    // Outlined with the selected pen and filled with the selected brush; the
    // shape covers left..right-1 and top..bottom-1.
    void Rectangle(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    void Ellipse(int left, int top, int right, int bottom);
    void Polygon(const std::vector<POINT>& points);
    void Polyline(const std::vector<POINT>& points);
    POINT MoveTo(int x, int y);
    // Draws from the current position up to, not including, (x, y).
    void LineTo(int x, int y);
    COLORREF SetPixel(int x, int y, COLORREF c);
    // Only contexts on images can read pixels; CLR_INVALID otherwise.
    COLORREF GetPixel(int x, int y) const;
    // The dotted focus rectangle, drawn by inverting: drawing it twice removes it.
    void DrawFocusRect(const RECT& r);
    void InvertRect(const RECT& r);

    // --- text (ANSI in the process code page, or UTF-16) ---
    SIZE GetTextExtent(std::string_view text) const;
    SIZE GetTextExtent(std::u16string_view text) const;
    // At (x, y) after the text alignment; opaque mode fills the text cell
    // with the background colour first.
    void TextOut(int x, int y, std::string_view text);
    void TextOut(int x, int y, std::u16string_view text);
    // DrawText: with DT_CALCRECT only measures and sets r's right and bottom
    // (left and top kept); returns the height of the text, each line as high
    // as the font's cell (GetTextExtent's cy). A single line placed with
    // DT_VCENTER or DT_BOTTOM returns the offset from r's top to the text's
    // bottom instead.
    int DrawText(std::string_view text, RECT& r, UINT format);
    int DrawText(std::u16string_view text, RECT& r, UINT format);
    // Where TextOut puts the baseline of a text width pixels wide drawn at
    // (x, y) with the alignment; the width matters only when
    // TextAlignNeedsWidth (centred or right-aligned).
    static QPoint TextBaseline(const QFontMetrics& fm, UINT align, int x, int y, int width);
    static bool TextAlignNeedsWidth(UINT align);

    // --- bitmaps; the source is a picture, copied with its pixels (SRCCOPY) ---
    void BitBlt(int x, int y, int width, int height, const QImage& src, int srcX, int srcY);
    void BitBlt(int x, int y, int width, int height, const CDibImage& src, int srcX, int srcY)
    {
        BitBlt(x, y, width, height, src.Image(), srcX, srcY);
    }
    // Whole-picture copy at (x, y) (DrawState with a bitmap, DrawBitmapAt).
    void DrawBitmap(int x, int y, const QImage& src) { BitBlt(x, y, src.width(), src.height(), src, 0, 0); }
    // Scales by the stretch mode: HALFTONE smooths, the others pick pixels.
    void StretchBlt(const RECT& dst, const QImage& src, const RECT& srcRect);
    void StretchBlt(const RECT& dst, const CDibImage& src, const RECT& srcRect)
    {
        StretchBlt(dst, src.Image(), srcRect);
    }
    // Like StretchBlt, but pixels of the key colour leave the target unchanged.
    void TransparentBlt(const RECT& dst, const QImage& src, const RECT& srcRect, COLORREF key);
    // Blends with the constant alpha (255 = opaque) and, with perPixelAlpha,
    // the picture's own alpha channel (AC_SRC_ALPHA).
    void AlphaBlend(const RECT& dst, const QImage& src, const RECT& srcRect, BYTE constantAlpha, bool perPixelAlpha);
    // An icon (a picture with alpha) at (x, y), scaled to width x height when
    // they are above 0 (DrawIconEx, DrawState with an icon).
    void DrawIcon(int x, int y, const QImage& icon, int width = 0, int height = 0);
    // StretchDIBits / SetDIBitsToDevice from a packed DIB in memory.
    void StretchDIBits(const RECT& dst, const RECT& srcRect, const BITMAPINFOHEADER* header, const void* bits);

private:
    struct State {
        CPen pen;
        CBrush brush;
        QFont font;
        COLORREF textColor = 0;
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        UINT textAlign = TA_LEFT | TA_TOP;
        int rop = R2_COPYPEN;
        int stretchMode = BLACKONWHITE;
        POINT position;
        std::optional<CRegion> clip;
    };

    void Init();
    void ApplyClip();
    void ApplyRop();
    QPen QtPen() const;
    QBrush QtBrush(const CBrush& b) const;
    QString ToQString(std::string_view text) const;
    QString ToQString(std::u16string_view text) const;
    SIZE Extent(const QString& text) const;
    void Text(int x, int y, const QString& text);
    int DrawTextQ(const QString& text, RECT& r, UINT format);

    // The saved state at depth index (0 = the first SaveDC).
    State& Saved(int index);

    std::optional<QPainter> m_owned; // a context on an image paints with its own
    QPainter* m_painter = nullptr;
    QImage* m_image = nullptr;
    State m_state;
    // Saved states: the first few in the context itself (drawing code saves
    // and restores once or twice, and a context made for each picture
    // then costs no allocation for them), deeper ones on the heap.
    static constexpr int kInlineSaves = 4;
    std::array<std::optional<State>, kInlineSaves> m_savedInline;
    std::vector<State> m_savedMore;
    int m_savedDepth = 0;
};
