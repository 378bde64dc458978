#pragma once
// The renderer that needs nothing but the drawing helper: each cell is
// composed in a 32-bit memory picture the size of the renderer's rectangle
// (the picture scaled nearest-neighbour, then captions and frames) and copied
// into the window's back buffer in one blit.

#include "client/display/CellMap.h"
#include "client/display/DisplayVideo.h"
#include "client/media/ImageScaler.h"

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

    // The memory picture (tests): even width and height, at least 2 x 2.
    const CDibImage& MemoryImage() const { return m_memory; }

private:
    // The picture, scaled to the cell's even-rounded size less the picture
    // format's bars, into the memory picture's top-left corner.
    void ScalePicture(int width, int height, const BYTE* const planes[3], const int strides[3], int cellWidth,
                      int cellHeight, int pictureFormat);

    // Copies the composed cell from the memory picture into the back buffer.
    void BlitCell(const RECT& cell);

    CDibImage m_memory;
    CImageScaler m_scaler;
    CCellMap m_cellMap{1};
};
