#pragma once
// The renderer that needs nothing but the drawing helper: each cell is
// composed (the picture scaled nearest-neighbour, then captions and frames,
// and for the camera preview a grid mask and edit areas) straight in the
// window's 32-bit back buffer, clipped to the cell; for a back buffer of
// another form in a 32-bit memory picture the size of the renderer's
// rectangle, then copied into the back buffer in one blit.

#include "client/display/CellMap.h"
#include "client/display/DisplayVideo.h"
#include "client/media/ImageScaler.h"

#include <array>
#include <vector>

// The grid mask of the camera preview (motion detection cells): 48 x 36
// cells over the picture, bit index row * 48 + column, least significant
// bit first in each word. Drawn only while the flag word is not 0.
struct CGridMask {
    static constexpr int kColumns = 48;
    static constexpr int kRows = 36;
    static constexpr int kWords = kColumns * kRows / 32;

    DWORD flags = 0;
    std::array<DWORD, kWords> bits{};

    // False outside the grid.
    bool Test(int column, int row) const;
    void Set(int column, int row, bool on);
};

class CDisplayVideoGDI : public CDisplayVideo {
public:
    CDisplayVideoGDI(const CRenderTarget& target, COLORREF background, const QImage* logo, const char* fpsFormat);
    ~CDisplayVideoGDI() override;

    BOOL Init() override;
    void Close() override;
    void FillBackground() override;
    void DrawPicture(int camera, int view, int width, int height, const BYTE* const planes[3], const int strides[3],
                     const CCellDrawInfo* info) override;
    void Present(int, int, BOOL) override {}
    void SetLayout(int patternIndex, IDisplayPattern* pattern, const CellPairs& cells) override;
    void GetCellRects(RECT cells[kMaxCells], RECT* panel) override;
    const wchar_t* GetTypeText() override { return L"Display type: GDI(slowest)"; }
    RECT GetCameraRect(int camera, int view) override;

    // The camera preview's grid and edit areas (rectangles in 1/1000 of the
    // cell; the selected one, or -1, is drawn red, the others green). Null
    // clears.
    void SetGrid(const CGridMask* grid);
    void SetAreas(const std::vector<RECT>* areas, int selected);

    // The memory picture (tests): even width and height, at least 2 x 2;
    // made by the first cell composed in it, none before.
    const CDibImage& MemoryImage() const { return m_memory; }
    // Composes every cell in the memory picture and copies it into the back
    // buffer, as for a back buffer of another pixel form (tests compare
    // both ways).
    void SetComposeInMemory(bool on) { m_composeInMemory = on; }

private:
    // The picture, scaled to the cell's even-rounded size less the picture
    // format's bars, into the cell's place on the canvas, cut at the cell.
    void ScalePicture(CDibImage& canvas, const RECT& cell, int width, int height, const BYTE* const planes[3],
                      const int strides[3], int pictureFormat);
    // Whether the cell is composed straight in the back buffer.
    bool ComposesInPlace(const RECT& cell) const;

    static constexpr int kMemoryBits = 32;
    // Makes the memory picture at the window's size rounded up to even
    // numbers, unless it exists; false when it cannot be had.
    bool MakeMemoryImage();
    // Copies the composed cell from the memory picture into the back buffer.
    void BlitCell(const RECT& cell);
    // The grid (while its flags are set) and the areas over rectangle r of
    // the memory picture, the grid in caption colour entry colourIndex.
    void DrawOverlays(CDrawContext& dc, const RECT& r, int colourIndex);
    void DrawGrid(CDrawContext& dc, const RECT& r, COLORREF colour);
    void DrawAreas(CDrawContext& dc, const RECT& r);

    CDibImage m_memory;
    CGridMask m_grid;
    std::vector<RECT> m_areas;
    int m_selectedArea = -1;
    bool m_composeInMemory = false;
    CImageScaler m_scaler;
    CCellMap m_cellMap{1};
};
