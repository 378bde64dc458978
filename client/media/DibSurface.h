#pragma once
// 24-bit bottom-up DIBs: the header, the row stride and pixel addresses.
// Rows are padded to 4 bytes; row 0 of the picture (the top) is the last row
// in memory.

#include "platform/base/Bitmap.h"
#include "platform/base/Types.h"

// Size 40, the width and height (positive: bottom-up), 1 plane, 24 bits,
// uncompressed, image size = stride x height, all other fields 0.
void MakeDibHeader24(BITMAPINFOHEADER* out, int width, int height);

// Address of the pixel at column x, row y counted from the top:
// bits + 3 x + stride (height - y - 1).
BYTE* DibPixelAddress(const BITMAPINFOHEADER* header, BYTE* bits, int x, int y);
