/*
 * Draws pictures by reducing them to BitBlt and StretchBlt calls on the context, and draws nothing
 * for a null bitmap. The three-slice functions copy both ends pixel for pixel, then stretch one
 * column or row over what remains between them.
 */
#include "platform/ui/BitmapDraw.h"

void DrawBitmapAt(CDrawContext& dc, const QImage& bitmap, const POINT& at) {
  if (bitmap.isNull()) return;
  dc.BitBlt(at.x, at.y, bitmap.width(), bitmap.height(), bitmap, 0, 0);
}

void DrawBitmapPart(CDrawContext& dc, const QImage& bitmap, const POINT& at, const RECT& src) {
  if (bitmap.isNull()) return;
  dc.BitBlt(at.x, at.y, src.right - src.left, src.bottom - src.top, bitmap, src.left, src.top);
}

void DrawBitmapStretch(CDrawContext& dc, const QImage& bitmap, const RECT& dst, int stretchMode) {
  if (bitmap.isNull()) return;
  // The caller's stretch mode is kept here and put back after the blit.
  const int old = dc.SetStretchBltMode(stretchMode);
  dc.StretchBlt(dst, bitmap, RECT{0, 0, bitmap.width(), bitmap.height()});
  dc.SetStretchBltMode(old);
}

void DrawBitmapStretchH(CDrawContext& dc, const QImage& bitmap, const RECT& dst, int edge) {
  if (bitmap.isNull()) return;
  const int w = bitmap.width();
  const int h = bitmap.height();
  if (edge > 0) dc.BitBlt(dst.left, dst.top, edge, h, bitmap, 0, 0);
  // With w = 10 and edge = 4, columns 0 to 3 go left, columns 5 to 9 go right and column 4 is
  // stretched. A target 30 wide leaves 30 - 5 - 4 = 21 pixels for it.
  const int right = w - edge - 1;
  if (right > 0) dc.BitBlt(dst.right - right, dst.top, right, h, bitmap, w - right, 0);
  const int middle = (dst.right - dst.left) - right - edge;
  if (middle > 0) {
    const int old = dc.SetStretchBltMode(COLORONCOLOR);
    // The height is the bitmap's h, not that of dst, whose bottom is not read.
    dc.StretchBlt(RECT{dst.left + edge, dst.top, dst.left + edge + middle, dst.top + h}, bitmap,
                  RECT{edge, 0, edge + 1, h});
    dc.SetStretchBltMode(old);
  }
}

void DrawBitmapStretchV(CDrawContext& dc, const QImage& bitmap, const RECT& dst, int edge) {
  if (bitmap.isNull()) return;
  const int w = bitmap.width();
  const int h = bitmap.height();
  if (edge > 0) dc.BitBlt(dst.left, dst.top, w, edge, bitmap, 0, 0);
  const int bottom = h - edge - 1;
  if (bottom > 0) dc.BitBlt(dst.left, dst.bottom - bottom, w, bottom, bitmap, 0, h - bottom);
  // Zero or less when the target is too low for both ends; the bottom piece then overlaps the top
  // one and no row is stretched.
  const int middle = (dst.bottom - dst.top) - bottom - edge;
  if (middle > 0) {
    const int old = dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchBlt(RECT{dst.left, dst.top + edge, dst.left + w, dst.top + edge + middle}, bitmap,
                  RECT{0, edge, w, edge + 1});
    dc.SetStretchBltMode(old);
  }
}

SIZE GetBitmapSize(const QImage& bitmap) { return SIZE{bitmap.width(), bitmap.height()}; }
