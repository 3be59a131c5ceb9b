#include "ui/win32/Pictures.h"

#include <wincodec.h>

#include <algorithm>
#include <map>
#include <utility>

#include "ui/FormLayouts.h"
#include "ui/win32/Application.h"
#include "ui/win32/Resources.h"

namespace win32ui {

namespace {

// BGRA with premultiplied alpha, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
};

// Releases its interface at the end of the scope. operator& hands out the address of the raw
// pointer for out parameters, so it is meant for a Com that is still empty. Copying one would
// release the interface twice.
template <typename T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// Returns Pixels with no bytes on any failure, which Picture() tests for. The Com objects go in
// reverse order of declaration, the converter first and the factory last.
Pixels Decode(int resourceId) {
  Pixels out;
  HRSRC found = FindResourceW(Instance(), MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10));
  HGLOBAL loaded = found ? LoadResource(Instance(), found) : nullptr;
  auto* bytes = loaded ? static_cast<BYTE*>(LockResource(loaded)) : nullptr;
  if (!bytes) return out;
  Com<IWICImagingFactory> factory;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICFormatConverter> converter;
  UINT w = 0, h = 0;
  // The chain stops at the first failure, so no call goes through a pointer that an earlier one
  // failed to set.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory.p))) ||
      FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(bytes, SizeofResource(Instance(), found))) ||
      FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&w, &h)))
    return out;
  std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
  if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(bgra.size()), bgra.data())))
    return out;
  // Set only after the copy has succeeded: a failure leaves the size at 0 x 0 and the bytes empty.
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.bgra = std::move(bgra);
  return out;
}

// Each resource decoded once: the window's shape and its background are
// the same picture.
const Pixels& Decoded(int resourceId) {
  // Map entries stay where they are when others are added, so the returned reference stays valid.
  static std::map<int, Pixels> decoded;
  auto found = decoded.find(resourceId);
  if (found == decoded.end()) found = decoded.emplace(resourceId, Decode(resourceId)).first;
  return found->second;
}

// Which source pixels make up each target pixel, and how much of it each.
struct Tap {
  int first = 0;
  std::vector<float> weights;
};

// Splits the source length into equal target spans and weights each source pixel by its overlap
// with the span, divided by the step, so the weights of a target add up to 1. From 320 to 240 the
// step is 1.333: target 0 takes 0.75 of source 0 and 0.25 of source 1, target 1 half each of
// sources 1 and 2. Both lengths must be above zero.
std::vector<Tap> Taps(int from, int to) {
  std::vector<Tap> taps(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double a = i * step, b = (i + 1) * step;
    Tap& t = taps[static_cast<size_t>(i)];
    t.first = std::min(static_cast<int>(a), from - 1);
    for (int s = t.first; s < from && s < b; ++s)
      t.weights.push_back(static_cast<float>((std::min(b, s + 1.0) - std::max(a, double(s))) /
                                             step));
  }
  return taps;
}

// Each target pixel the average of the source area it covers: no pixel of
// the source is dropped, none is drawn twice.
Pixels Resample(const Pixels& from, int width, int height) {
  // Width first, then height: two passes of a few taps instead of a whole rectangle per pixel.
  // Premultiplied colour can be averaged channel by channel, as transparent pixels add no colour
  // of their own.
  const std::vector<Tap> across = Taps(from.width, width), down = Taps(from.height, height);
  // Target width by source height, kept as floats so that rounding happens only once, at the end.
  std::vector<float> rows(static_cast<size_t>(width) * from.height * 4);
  for (int y = 0; y < from.height; ++y)
    for (int x = 0; x < width; ++x) {
      const Tap& t = across[static_cast<size_t>(x)];
      float* out = &rows[(static_cast<size_t>(y) * width + x) * 4];
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const uint8_t* in = &from.bgra[(static_cast<size_t>(y) * from.width + t.first + k) * 4];
        for (int c = 0; c < 4; ++c) out[c] += t.weights[k] * in[c];
      }
    }
  Pixels to;
  to.width = width;
  to.height = height;
  to.bgra.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const Tap& t = down[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) {
        float sum = 0;
        for (size_t k = 0; k < t.weights.size(); ++k)
          sum += t.weights[k] * rows[((t.first + k) * width + x) * 4 + c];
        // Adding 0.5 makes the cast round to nearest; the cap keeps 255 from running over into 0.
        to.bgra[(static_cast<size_t>(y) * width + x) * 4 + c] =
            static_cast<uint8_t>(std::min(255.0f, sum + 0.5f));
      }
  }
  return to;
}

// The bytes can be copied in one go because rows of 32-bit pixels need no padding. The caller gets
// the handle, or null when the section cannot be created.
HBITMAP ToBitmap(const Pixels& p) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = p.width;
  info.bmiHeader.biHeight = -p.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) std::copy(p.bgra.begin(), p.bgra.end(), static_cast<uint8_t*>(bits));
  return bitmap;
}

struct Source {
  int plain, twice;  // resources at 100 % and 200 %
  int size;          // pixels square at 100 %
};

Source SourceOf(PictureName name) {
  switch (name) {
    case PictureName::kBackground:
      return {IDP_BACKGROUND, IDP_BACKGROUND_2X, 160};
    case PictureName::kConsole:
      return {IDP_CONSOLE, IDP_CONSOLE_2X, 100};
    default:
      return {IDP_HEADER, IDP_HEADER_2X, 48};
  }
}

}  // namespace

HBITMAP Picture(PictureName name, UINT dpi) {
  static std::map<std::pair<int, UINT>, HBITMAP> made;
  // A new key starts as null, and a failure leaves it so; only a finished bitmap ends the function
  // early.
  HBITMAP& picture = made[{static_cast<int>(name), dpi}];
  if (picture) return picture;
  const Source source = SourceOf(name);
  // A copy, not a reference: the recolouring below must not reach the decoded original, from which
  // BackgroundPixels() takes the window's shape.
  Pixels pixels = Decoded(dpi > 96 ? source.twice : source.plain);
  if (pixels.bgra.empty()) return nullptr;
  // This has to come before resampling: averaging would mix the key colour into its neighbours,
  // and the exact comparison would then miss them. Bytes lie blue, green, red, so the lowest byte
  // of the key is compared with the first.
  if (name == PictureName::kBackground)
    for (size_t i = 0; i < pixels.bgra.size(); i += 4)
      if (pixels.bgra[i] == (ui::kKeyColour & 0xFF) &&
          pixels.bgra[i + 1] == ((ui::kKeyColour >> 8) & 0xFF) &&
          pixels.bgra[i + 2] == ((ui::kKeyColour >> 16) & 0xFF))
        pixels.bgra[i] = pixels.bgra[i + 2] = 0;
  // A size of 160 gives 240 at 144 DPI, so the 200 % picture is scaled down; at 192 DPI it gives
  // 320, and a picture of that size is used as it is.
  const int side = MulDiv(source.size, static_cast<int>(dpi), 96);
  if (pixels.width != side || pixels.height != side) pixels = Resample(pixels, side, side);
  picture = ToBitmap(pixels);
  return picture;
}

HBITMAP IconBitmap(const TBannerIcon& icon, UINT dpi) {
  const TIconPixels pixels = DecodeBannerIcon(icon);
  Pixels scaled;
  scaled.width = scaled.height = MulDiv(kIconSide, static_cast<int>(dpi), 96);
  scaled.bgra.resize(static_cast<size_t>(scaled.width) * scaled.height * 4);
  for (int y = 0; y < scaled.height; ++y)
    for (int x = 0; x < scaled.width; ++x) {
      // 0xAARRGGBB is B, G, R, A in memory; see-through or opaque, so
      // already premultiplied.
      const uint32_t argb = pixels[static_cast<size_t>(y * kIconSide / scaled.height) * kIconSide +
                                   static_cast<size_t>(x * kIconSide / scaled.width)];
      uint8_t* out = &scaled.bgra[(static_cast<size_t>(y) * scaled.width + x) * 4];
      out[0] = static_cast<uint8_t>(argb);
      out[1] = static_cast<uint8_t>(argb >> 8);
      out[2] = static_cast<uint8_t>(argb >> 16);
      out[3] = static_cast<uint8_t>(argb >> 24);
    }
  return ToBitmap(scaled);
}

// The key colour is still in these pixels. Alpha is dropped: the bytes 30 20 10 FF (hex) become
// 0x102030. Empty when the picture cannot be decoded.
const std::vector<uint32_t>& BackgroundPixels() {
  static const std::vector<uint32_t> pixels = [] {
    const Pixels& p = Decoded(IDP_BACKGROUND);
    std::vector<uint32_t> rgb(p.bgra.size() / 4);
    for (size_t i = 0; i < rgb.size(); ++i)
      rgb[i] = (uint32_t{p.bgra[i * 4 + 2]} << 16) | (uint32_t{p.bgra[i * 4 + 1]} << 8) |
               p.bgra[i * 4];
    return rgb;
  }();
  return pixels;
}

void DrawPicture(HDC dc, HBITMAP picture, int x, int y, int srcX, int srcY, int w, int h,
                 bool alpha) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  if (alpha) {
    // The constant alpha of 255 leaves the blending to each pixel's own alpha, which AlphaBlend
    // expects to be premultiplied.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, w, h, memory, srcX, srcY, w, h, blend);
  } else {
    BitBlt(dc, x, y, w, h, memory, srcX, srcY, SRCCOPY);
  }
  // A bitmap can be selected into only one DC at a time, so the shared picture is taken out before
  // the DC goes.
  SelectObject(memory, old);
  DeleteDC(memory);
}

}  // namespace win32ui
