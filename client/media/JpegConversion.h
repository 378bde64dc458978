#pragma once
// The two conversions of the photo store: a JPEG file to a 24-bit bottom-up
// DIB, and a 24-bit DIB to a JPEG file.

#include "platform/base/Bitmap.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

// Decodes a JPEG file. With a header pointer the header goes there and the
// buffer receives the bits; without one the buffer receives the 40-byte
// header followed by the bits. The picture size is the file's, rounded up to
// multiples of 8. With a non-zero mark value the file must carry the photo
// mark of that value. False on any failure.
bool JpegFileToDib(BITMAPINFOHEADER* header, std::vector<BYTE>& buffer, const BYTE* data, std::size_t size,
                   DWORD markValue);

// Encodes a 24-bit bottom-up DIB; 'out' is grown as needed and outSize is
// the file length (0 on failure).
bool PictureToJpeg(std::vector<BYTE>& out, const BITMAPINFOHEADER& header, const BYTE* bits, int& outSize,
                   int quality, DWORD markValue);
