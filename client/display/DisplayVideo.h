#pragma once
// Renderers: they put the decoded pictures of the cameras into the cells of
// one video window. IDisplayVideo is what the display surface calls, cell by
// cell; CDisplayVideo holds what every renderer shares (fonts, brushes, logo,
// the caption settings of zure.ini) and paints a cell's captions and frames.
//
// A renderer has no lock of its own: its owner serialises every call (the
// display surface under its lock, from the video threads and the GUI thread).

#include "client/display/CameraView.h"
#include "platform/base/Time.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/GdiTypes.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct IFrame;
struct IDisplayPattern;
struct IGlDisplayWindow;
class CDrawContext;

// What the caller knows about one cell it asks a renderer to draw.
struct CCellDrawInfo {
    int captionColor = 0;       // index into kCaptionColors
    int gridColor = 0;
    BOOL indicator = FALSE;     // red dot at the bottom right
    BOOL highlight = FALSE;     // grey frame (the drag target)
    BOOL selected = FALSE;      // red frame
    unsigned captionFlags = 0;  // bit 0 number and name, bit 1 clock and date, bit 2 frame rate
    RECT viewRect{};            // 1/10000 of the picture area; framed white when not empty
    RECT zoomRect{};            // 1/10000 of the picture area; framed yellow when not empty
    const char* cameraName = "";
    const char* pictureText = ""; // shown in a cell without picture; never null
    FILETIME time{};
    double frameRate = 0.0;
    BOOL singleCell = FALSE;
    BOOL cameraEnabled = TRUE;
    BOOL drawNow = FALSE;
    int timeFormat = 0;
    int dateFormat = 0;
    int pictureFormat = 0; // 0 whole cell; 1 bars at top and bottom; 2 bars left and right
    const BYTE* overlayText = nullptr;
    int overlayTextLength = 0;
    BOOL watermarkConfirmed = FALSE;
    // The decoded frame the planes lie in, when they do (not dewarped or
    // adjusted into a work buffer); null otherwise. Valid for the call: a
    // renderer that keeps the planes past it adds a reference instead of
    // copying them.
    IFrame* pictureFrame = nullptr;
};

inline constexpr std::array<COLORREF, 10> kCaptionColors = {0x000000, 0x808080, 0xC4C4C4, 0xFFFFFF, 0x0000FF,
                                                            0x00FF00, 0xFF0000, 0x00FFFF, 0x008000, 0x000080};

// (camera, view) of all 64 cells, as the layout gives them.
using CellPairs = std::array<CameraView, kMaxCells>;

struct IDisplayVideo {
    virtual ~IDisplayVideo() = default;
    // Creates the drawing resources; FALSE when it cannot.
    virtual BOOL Init() = 0;
    // Frees them; a later Init may make them again.
    virtual void Close() = 0;
    // Paints what lies outside every cell in the background colour.
    virtual void FillBackground() = 0;
    // One cell: a planar 4:2:0 picture (a null plane or a size below 1: no
    // picture) and its decorations.
    virtual void DrawPicture(int camera, int view, int width, int height, const BYTE* const planes[3],
                             const int strides[3], const CCellDrawInfo* info) = 0;
    virtual void Present(int camera, int view, BOOL force) = 0;
    virtual void SetLayout(int patternIndex, IDisplayPattern* pattern, const CellPairs& cells) = 0;
    virtual void GetCellRects(RECT cells[kMaxCells], RECT* panel) = 0;
    virtual const wchar_t* GetName() = 0;
    virtual const wchar_t* GetTypeText() = 0;
    virtual RECT GetCameraRect(int camera, int view) = 0;
};

// Where a renderer draws: the window's back buffer and the part of it the
// renderer owns. The back buffer belongs to the window; its owner's lock
// covers every call that writes into it.
struct CRenderTarget {
    CDibImage* backBuffer = nullptr;
    RECT rect{};
    // The window's OpenGL form, when it has one (the OpenGL renderers need it).
    IGlDisplayWindow* glWindow = nullptr;
};

class CDisplayVideo : public IDisplayVideo {
public:
    static constexpr COLORREF kRed = 0x0000FF;
    static constexpr COLORREF kGrey = 0xA4A4A4;
    static constexpr COLORREF kWhite = 0xFFFFFF;
    static constexpr COLORREF kYellow = 0x00FFFF;
    static constexpr COLORREF kShadow = 0x404040;

    // The logo is copied; fpsFormat is a printf format with one %d (a user
    // text of the language library). Any other format is replaced by "%d":
    // handed to printf it could read or write past the one argument.
    CDisplayVideo(const CRenderTarget& target, COLORREF background, const QImage* logo, const char* fpsFormat);

    const wchar_t* GetName() override { return L"CDisplayFactory"; }

    // Captions, frames, logo and picture text of one cell on dc.
    void DrawCellDecorations(CDrawContext& dc, int camera, int view, const RECT& cell, const CCellDrawInfo& info,
                             BOOL hasPicture, COLORREF keyColour);

    // Exactly one int conversion ("%d", with flags and a width) besides "%%".
    static bool IsFrameRateFormat(std::string_view format);
    // A cell is large enough for captions when wider than 140 and higher than 110.
    static bool IsLargeCell(const RECT& cell);
    // Font 1, 2 or 3 by how many cells of this width fit in the window.
    static int FontIndexFor(int windowWidth, int cellWidth);
    // The picture area of a cell by the picture format.
    static RECT PictureArea(const RECT& cell, int pictureFormat);
    // r mapped from {0, 0, 10000, 10000} onto area.
    static RECT MapFromTenThousandths(const RECT& r, const RECT& area);

    // The overlay text a server sends after a frame's picture: UTF-16LE
    // lines separated by "|", every byte XORed with a value of its position
    // and a fixed key (its own inverse). The painter reads at most 2048
    // bytes of it.
    static constexpr int kMaxOverlayBytes = 2048;
    static void ScrambleOverlayText(BYTE* data, size_t length);
    static std::u16string UnscrambleOverlayText(const BYTE* data, int length, int maxBytes = kMaxOverlayBytes);
    // The lines of an overlay text: the pieces between "|" (an empty text is
    // one empty line).
    static std::vector<std::u16string> SplitOverlayLines(const std::u16string& text);

    // Font faces longer than this are cut.
    static constexpr size_t kMaxFaceLength = 31;

    // Captions on pictures (number and name, clock, date, frame rate) are
    // drawn once per text into a small picture of their own, kept per camera,
    // view and line, and copied onto the cell while the text stays the same:
    // shaping and drawing text for every picture of every camera costs more
    // than the copy. Off: drawn every time (tests compare both).
    void SetCaptionCache(bool on);

    // Why the last Init failed; empty when it did not or the renderer does not say.
    const std::string& GetInitError() const { return m_initError; }

    int GetFontSize(int index) const { return m_fontSizes[static_cast<size_t>(index - 1)]; }
    const QFont& GetFont(int index) const { return m_fonts[static_cast<size_t>(index - 1)]; }

    // How many kept captions are copied rather than drawn (for tests).
    int CountCopiedCaptions() const
    {
        int count = 0;
        for (const auto& [key, caption] : m_captions)
            count += caption.usable ? 1 : 0;
        return count;
    }

protected:
    int WindowWidth() const { return m_target.rect.right - m_target.rect.left; }
    int WindowHeight() const { return m_target.rect.bottom - m_target.rect.top; }
    void ShadowText(CDrawContext& dc, int x, int y, const std::string& text, int colourIndex);
    void ShadowText(CDrawContext& dc, int x, int y, const std::u16string& text, int colourIndex);
    // One caption line of a cell showing a picture: where (x, y with the
    // alignment) and which of the four lines (number and name, clock, date,
    // frame rate).
    struct CCaptionLine {
        int x = 0;
        int y = 0;
        std::string text;
        UINT align = 0;
        int line = 0;
    };
    // The caption lines the flags ask for in a cell large enough; their count.
    int CaptionLines(int camera, const RECT& cell, const CCellDrawInfo& info, std::array<CCaptionLine, 4>& lines) const;
    // ShadowText through the caption cache: the line in font fontIndex on a
    // transparent background.
    void CaptionText(CDrawContext& dc, const CCaptionLine& line, int colourIndex, int fontIndex, int camera, int view);
    // For a cell showing a picture whose decorations are only captions kept
    // as pictures and frames (no dot or overlay text): copies the captions
    // into the 32-bit canvas and draws the frames there, clipped to clip,
    // and answers true, so no painter is opened for a live picture. False,
    // having drawn nothing, otherwise. The pixels are those of
    // DrawCellDecorations.
    bool DecorateWithoutPainter(CDibImage& canvas, const RECT& clip, int camera, int view, const RECT& cell,
                                const CCellDrawInfo& info, BOOL hasPicture);
    // The one-pixel frames drawn over a cell, in drawing order: the selected
    // cell's, the highlighted cell's, the view and the zoom rectangles.
    struct CCellFrame {
        RECT rect;
        COLORREF colour;
    };
    static int CellFrames(const RECT& cell, const CCellDrawInfo& info, std::array<CCellFrame, 4>& frames);
    // Fills r, cut to clip, in a 32-bit canvas as a painter's solid fill
    // does; nothing for another pixel form.
    static void FillRectWithoutPainter(CDibImage& canvas, const RECT& r, const RECT& clip, COLORREF colour);
    // Forgets the kept captions (a new layout shows other cameras).
    void ClearCaptionCache() { m_captions.clear(); }

    CRenderTarget m_target;
    COLORREF m_background;
    std::string m_initError;
    std::string m_fpsFormat;
    QImage m_logo;     // 300 x 200 copy, 32-bit
    QImage m_cellLogo; // m_logo at the size of the last cell that showed it

    // The logo stretched to the cell size (empty for an empty size).
    const QImage& LogoForCell(int width, int height);
    // One kept caption: what it shows and the picture of text and shadow
    // (premultiplied, transparent around), placed at anchor + origin.
    struct CCaption {
        std::string text;
        int colour = 0;
        int font = 0;
        UINT align = 0;
        bool usable = false; // false: the text is drawn, not copied
        QImage image;
        QPoint origin;
        // The runs of drawn pixels in image, row by row: what a copy writes.
        struct CSpan {
            int y, left, right; // right exclusive
        };
        std::vector<CSpan> spans;
    };
    bool m_captionCache = true;
    std::unordered_map<int, CCaption> m_captions;
    void RenderCaption(CCaption& caption, const QPaintDevice* target);
    // What draws kept captions, one per font: a picture of the size the last
    // caption in that font needed with its painter kept open, and the font's
    // metrics for the target's resolution.
    struct CCaptionCanvas {
        QImage image;
        QPainter painter; // ends before the picture goes
        std::optional<QFontMetrics> metrics;
        QPoint resolution{-1, -1};
    };
    // The font's metrics for the target's resolution (a new resolution drops
    // the canvas's picture).
    const QFontMetrics& CaptionMetrics(int fontIndex, const QPaintDevice* target);
    // The font's canvas with its picture width x height, cleared and its
    // painter open; a null picture when none could be made. CaptionMetrics
    // first, for the same target.
    CCaptionCanvas& CaptionCanvas(int fontIndex, const QPaintDevice* target, int width, int height);
    std::array<CCaptionCanvas, 3> m_captionCanvases;
    std::array<QPen, kCaptionColors.size() + 1> m_captionPens; // the caption colours, then the shadow
    std::u16string m_captionWide;
    // The kept caption of that line, drawn anew when what it shows changed.
    CCaption& KeptCaption(const CCaptionLine& line, int colourIndex, int fontIndex, int camera, int view,
                          const QPaintDevice* target);

    std::array<QFont, 3> m_fonts;
    // The caption lines of the cell being drawn; their strings keep their
    // room from picture to picture (cells are drawn one at a time, under
    // the surface's lock).
    std::array<CCaptionLine, 4> m_lines;
    std::array<int, 3> m_fontSizes{};
    int m_cellSizeX = 150;
    int m_cellSizeY = 15;
};
