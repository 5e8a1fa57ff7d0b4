// PNG files through libpng's simplified interface: 8-bit BGRA or BGR rows,
// which are the byte orders of Argb8888 and Rgb888, with straight alpha.
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/gfx/internal.h"

namespace qe::platform {

bool write_png(const Surface& s, const std::string& path) {
  const bool alpha = has_alpha(s.format());
  const int32_t w = s.width(), h = s.height();
  const size_t bpp = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * bpp);
  std::vector<uint32_t> buf(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    gfx::load_row(s, 0, y, w, buf.data());
    if (alpha) gfx::convert_alpha(buf.data(), w, s.format(), PixelFormat::Argb8888);
    uint8_t* p = pixels.data() + size_t(y) * size_t(w) * bpp;
    for (int32_t x = 0; x < w; ++x, p += bpp) {
      const uint32_t c = buf[size_t(x)];
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
      if (alpha) p[3] = uint8_t(c >> 24);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(),
                                         png_int_32(size_t(w) * bpp), nullptr);
  png_image_free(&image);
  return ok != 0;
}

std::unique_ptr<Surface> read_png(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return nullptr;
  if (image.width < 1 || image.height < 1 || image.width > kMaxSurfaceSide ||
      image.height > kMaxSurfaceSide) {
    png_image_free(&image);
    return nullptr;
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  auto s = Surface::create(alpha ? PixelFormat::Argb8888 : PixelFormat::Xrgb8888,
                           {int32_t(image.width), int32_t(image.height)});
  if (!s) {
    png_image_free(&image);
    return nullptr;
  }
  // Rows of a created 32-bit surface are exactly width * 4 bytes apart.
  if (!png_image_finish_read(&image, nullptr, s->row(0), png_int_32(s->stride()), nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return s;
}

}  // namespace qe::platform
