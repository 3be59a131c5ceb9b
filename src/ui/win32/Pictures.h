// The window's pictures, sharp at the monitor's scale: the PNG drawn for
// 100 % or, above it, the one drawn at 200 % (both compiled in, decoded by
// the system's imaging component), resampled only where the scale is
// neither. The background's see-through colour becomes the frame's black,
// so that no resampling carries it into the window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/BannerIcon.h"

namespace win32ui {

enum class PictureName { kBackground, kConsole, kHeader };

// The picture for a window at dpi: a top-down 32-bit DIB with premultiplied
// alpha, made once per name and DPI and kept for the program's life; null
// when it cannot be decoded.
HBITMAP Picture(PictureName name, UINT dpi);
// The background as stored at 100 %, 0xRRGGBB per pixel, row by row: the
// window's shape.
const std::vector<uint32_t>& BackgroundPixels();

// A ROM's icon for a window at dpi, as Picture's DIBs are: each of its 32 × 32
// pixels a block of the monitor's pixels (nearest neighbour), so the small
// picture stays sharp. The caller deletes it.
HBITMAP IconBitmap(const TBannerIcon& icon, UINT dpi);

// Draws part of a picture at (x, y): opaque, or blended by its alpha.
void DrawPicture(HDC dc, HBITMAP picture, int x, int y, int srcX, int srcY, int w, int h,
                 bool alpha);

}  // namespace win32ui
