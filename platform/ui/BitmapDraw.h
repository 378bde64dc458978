#pragma once
// Bitmap drawing functions of the skinned controls and panels: a picture
// whole, in part, stretched, or as a three-slice fill whose middle column
// (or row) is stretched while the ends keep their pixels. All copy pixels
// (SRCCOPY); the stretch mode of the context is restored afterwards.

#include "platform/base/Types.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/GdiTypes.h"

#include <QImage>

void DrawBitmapAt(CDrawContext& dc, const QImage& bitmap, const POINT& at);
void DrawBitmapPart(CDrawContext& dc, const QImage& bitmap, const POINT& at, const RECT& src);
void DrawBitmapStretch(CDrawContext& dc, const QImage& bitmap, const RECT& dst, int stretchMode);
// Left part: the first 'edge' columns; right part: the last W - edge - 1
// columns; the column at 'edge' is stretched over the middle.
void DrawBitmapStretchH(CDrawContext& dc, const QImage& bitmap, const RECT& dst, int edge);
// The same with rows.
void DrawBitmapStretchV(CDrawContext& dc, const QImage& bitmap, const RECT& dst, int edge);
SIZE GetBitmapSize(const QImage& bitmap);
