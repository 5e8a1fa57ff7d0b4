// Display images. The cache is per window because a window redraws the same
// icons at the same sizes again and again; every hit hands out its own copy.
#include "server/render/pictures/display_images.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/bitmap_placement.h"
#include "server/render/pictures/icon_convert.h"
#include "server/render/pictures/stretch_image.h"
#include "server/render/pictures/vector_images.h"
#include "server/render/server_palette.h"
// After the server headers: it names a pool kind as a macro.
#include "library/images/bitmap.h"
#include "library/images/icon.h"

namespace qe {

const uint8_t grey_colors[16] = {0, 61, 62, 63, 137, 33, 7, 7, 8, 33, 7, 8, 137, 62, 63, 15};
const uint8_t light_colors[16] = {7, 81, 82, 51, 12, 85, 86, 64, 32, 9, 50, 11, 84, 13, 54, 15};
const uint8_t pale_colors[16] = {7, 49, 50, 24, 25, 53, 54, 65, 34, 22, 23, 45, 46, 26, 27, 15};
const uint8_t disabled_colors[16] = {7, 62, 63, 65, 33, 7, 64, 64, 15, 7, 64, 15, 33, 63, 65, 15};
int32_t icon_mono_color = -1;

namespace {

constexpr int32_t kSmallestImage = 19;  // what telling the image kinds apart reads
// Decoded pictures larger than this (64 MB at 32 bits) are refused before decoding.
constexpr uint64_t kDecodedPixelsMax = uint64_t(1) << 24;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

uint8_t* copy_block(const uint8_t* data, long size) {
  auto* copy = static_cast<uint8_t*>(mem_alloc_raw(size));
  if (copy) std::memcpy(copy, data, size_t(size));
  return copy;
}

// The window whose cache is in use: the current window, when its tree is live.
window_rec* cache_window() {
  const int32_t i = drawing_state().target_window_index;
  std::vector<window_rec>& stack = window_stack();
  if (i < 0 || size_t(i) >= stack.size()) return nullptr;
  window_rec* w = &stack[size_t(i)];
  return w->tree && _qe_addr_check(reinterpret_cast<intptr_t>(w->tree)) ? w : nullptr;
}

void remove_entry(window_rec* w, int32_t i) {
  image_cache_entry* cache = w->image_cache;
  mem_free(cache[i].result);
  std::memmove(cache + i, cache + i + 1, size_t(w->image_cache_count - i - 1) * sizeof *cache);
  if (--w->image_cache_count == 0) {
    mem_free(cache);
    w->image_cache = nullptr;
  }
}

image_cache_entry* find_entry(window_rec* w, const void* source, int32_t source_size, int32_t wanted) {
  for (int32_t i = w->image_cache_count; i-- > 0;) {
    image_cache_entry& e = w->image_cache[i];
    if (e.source == source && e.wanted == wanted && e.source_size == source_size) return &e;
  }
  return nullptr;
}

void store_entry(window_rec* w, const void* source, int32_t source_size, int32_t wanted, const uint8_t* result,
                 long size) {
  if (!w->image_cache) {
    w->image_cache = static_cast<image_cache_entry*>(mem_alloc(kImageCacheSize * long(sizeof(image_cache_entry))));
    if (!w->image_cache) return;
  }
  if (w->image_cache_count == kImageCacheSize) remove_entry(w, 0);
  uint8_t* copy = copy_block(result, size);
  w->image_cache[w->image_cache_count++] = {copy ? source : nullptr, source_size, wanted, int32_t(size), copy};
}

// A cleared 32-bit BMP image of w x h.
uint8_t* new_bmp32(int32_t w, int32_t h, long* size) {
  *size = QE_BMP_HEADER_SIZE + long(w) * h * 4;
  auto* bmp = static_cast<uint8_t*>(mem_alloc(*size));
  if (!bmp) return nullptr;
  qe_bitmap_fileheader fh{0x4d42, uint32_t(*size), 0, 0, QE_BMP_HEADER_SIZE};
  qe_bitmap_infoheader ih{40, w, h, 1, 32, 0, uint32_t(*size - QE_BMP_HEADER_SIZE), 0, 0, 0, 0};
  qe_write_bitmap_structur(reinterpret_cast<intptr_t>(bmp), &fh, &ih);
  return bmp;
}

bool bmp_headers(const uint8_t* bmp, qe_bitmap_fileheader* fh, qe_bitmap_infoheader* ih) {
  return bmp && qe_read_bitmap_structur(reinterpret_cast<intptr_t>(bmp), fh, ih) >= 0;
}

// A server icon image wanted at 16 whose opaque area fits 16 x 16: the block
// around that area, so that small icons keep their sharp pixels.
uint8_t* cut_icon(const uint8_t* icon, const uint8_t* bmp, long* size) {
  int32_t x, y, w, h;
  icon_mask_bounds(icon, &x, &y, &w, &h);
  if (w < 1 || w > 16 || h < 1 || h > 16) return nullptr;
  qe_bitmap_fileheader fh;
  qe_bitmap_infoheader ih;
  if (!bmp_headers(bmp, &fh, &ih) || ih.bit_count != 32 || ih.width != 32 || ih.height != 32) return nullptr;
  const int32_t x0 = std::clamp(x + w / 2 - 8, 0, 16), y0 = std::clamp(y + h / 2 - 8, 0, 16);
  uint8_t* out = new_bmp32(16, 16, size);
  if (!out) return nullptr;
  for (int32_t r = 0; r < 16; ++r)
    std::memcpy(out + QE_BMP_HEADER_SIZE + r * 64, bmp + fh.offset + (y0 + r) * 128 + x0 * 4, 64);
  return out;
}

uint8_t* vector_to_bmp(const uint8_t* data, long size, int32_t wanted, long* out_size) {
  long n = 0;
  uint8_t* icon = render_vector_to_bitmap(data, size, wanted, wanted, &n, true);
  if (!icon) return nullptr;
  // The icon's info header and pixels stay; a file header replaces the directory.
  *out_size = n - kIconHeaderSize + 14;
  auto* bmp = static_cast<uint8_t*>(mem_alloc_raw(*out_size));
  if (bmp) {
    std::memcpy(bmp + 14, icon + kIconHeaderSize, size_t(n - kIconHeaderSize));
    const qe_bitmap_fileheader fh{0x4d42, uint32_t(*out_size), 0, 0, QE_BMP_HEADER_SIZE};
    std::memcpy(bmp, &fh, 14);
  }
  mem_free(icon);
  return bmp;
}

uint8_t* icon_file_to_bmp(const uint8_t* image, int32_t size, int32_t wanted, long* out_size) {
  const int32_t count = int8_t(image[4]);
  if (count < 1 || 6 + 16 * count > size) return nullptr;
  const uint8_t* last = image + 6 + 16 * (count - 1);
  const int64_t offset = le32(last + 12), length = std::min<int64_t>(le32(last + 8), size - offset);
  // An icon file may carry a vector object behind the info header of its last image.
  if (last[0] > last[1] && offset > 0 && length - 40 >= kSmallestImage &&
      qe_get_image_type(image + offset + 40) == QE_IMAGE_VECTOR_OBJECT)
    return vector_to_bmp(image + offset + 40, long(length - 40), wanted, out_size);
  uint8_t* bmp = static_cast<uint8_t*>(qe_convert_icon_to_bmp(image, size, out_size, nullptr, wanted & 0xff));
  qe_bitmap_fileheader fh;
  qe_bitmap_infoheader ih;
  if (!bmp_headers(bmp, &fh, &ih) || (ih.width == wanted && std::abs(ih.height) == wanted)) return bmp;
  uint8_t* result = nullptr;
  if (size == QE_ICON_IMAGE_SIZE && wanted == 16) result = cut_icon(image, bmp, out_size);
  if (!result) {
    const int saved = set_state_flag(kFlagSmoothScaling);
    result = stretch_bitmap(bmp, wanted, wanted, out_size);
    state_flag(kFlagSmoothScaling, saved);
  }
  mem_free(bmp);
  return result;
}

// The size a PNG or JPEG image states in its header; false when the header
// is not within the data.
bool stated_size(const uint8_t* image, int32_t size, bool png, uint64_t* w, uint64_t* h) {
  if (png) {
    if (size < 24 || std::memcmp(image + 12, "IHDR", 4) != 0) return false;
    *w = be32(image + 16), *h = be32(image + 20);
    return true;
  }
  for (int64_t at = 2; at + 4 <= size && image[at] == 0xff;) {
    const uint8_t marker = image[at + 1];
    const int64_t length = be16(image + at + 2);
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (at + 9 > size) return false;
      *h = be16(image + at + 5), *w = be16(image + at + 7);
      return true;
    }
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

// A 32-bit copy of a decoded 8-, 24- or 32-bit BMP image (taking it over);
// pixels without alpha become opaque.
uint8_t* to_bmp32(uint8_t* bmp, long size, long* out_size) {
  BmpLayout l{};
  const bool usable = read_bmp_layout(bmp, size, &l, false) && l.info.height > 0 &&
                      (l.info.bit_count == 8 || l.info.bit_count == 24 || l.info.bit_count == 32);
  if (usable && l.info.bit_count == 32) {
    *out_size = size;
    return bmp;
  }
  uint8_t* out = usable ? new_bmp32(l.info.width, l.info.height, out_size) : nullptr;
  for (int64_t r = 0; out && r < l.rows; ++r) {
    const uint8_t* src = bmp + l.pixel_offset + r * l.line_bytes;
    uint8_t* dst = out + QE_BMP_HEADER_SIZE + r * l.info.width * 4;
    for (int32_t x = 0; x < l.info.width; ++x, dst += 4) {
      static const uint8_t black[4] = {};
      const uint8_t* table = bmp + QE_BMP_HEADER_SIZE;
      const uint8_t* p = l.info.bit_count == 24 ? src + 3 * x : src[x] < l.table_slots ? table + 4 * src[x] : black;
      dst[0] = p[0], dst[1] = p[1], dst[2] = p[2], dst[3] = 255;
    }
  }
  mem_free(bmp);
  return out;
}

// A PNG or JPEG image as a 32-bit BMP image fitted into wanted x wanted,
// keeping its aspect.
uint8_t* decoded_to_bmp(const uint8_t* image, int32_t size, bool png, int32_t wanted, long* out_size) {
  uint64_t w = 0, h = 0;
  if (!stated_size(image, size, png, &w, &h) || w < 1 || h < 1 || w * h > kDecodedPixelsMax) return nullptr;
  long n = 0;
  void* decoded = png ? qe_convert_png_to_bmp(image, size, &n, 0) : qe_convert_jpeg_to_bmp(image, size, &n, 0);
  if (!decoded) return nullptr;
  uint8_t* bmp = to_bmp32(static_cast<uint8_t*>(decoded), n, out_size);
  qe_bitmap_fileheader fh;
  qe_bitmap_infoheader ih;
  if (!bmp_headers(bmp, &fh, &ih)) return bmp;
  int32_t fit_w = 0, fit_h = 0;
  if (!fit_aspect(kBitmapResizeProp, ih.width, ih.height, wanted, wanted, &fit_w, &fit_h)) return bmp;
  const int saved = set_state_flag(kFlagSmoothScaling);
  uint8_t* fitted = stretch_bitmap(bmp, std::max(fit_w, 1), std::max(fit_h, 1), out_size);
  state_flag(kFlagSmoothScaling, saved);
  mem_free(bmp);
  return fitted;
}

uint8_t* convert_image(const uint8_t* image, int32_t size, int32_t wanted, long* out_size) {
  if (size < kSmallestImage) return nullptr;
  switch (qe_get_image_type(image)) {
    case QE_IMAGE_ICON_FILE: return icon_file_to_bmp(image, size, wanted, out_size);
    case QE_IMAGE_VECTOR_OBJECT: return vector_to_bmp(image, size, wanted, out_size);
    case QE_IMAGE_PNG: return decoded_to_bmp(image, size, true, wanted, out_size);
    case QE_IMAGE_JPEG: return decoded_to_bmp(image, size, false, wanted, out_size);
    default: return nullptr;
  }
}

// Every pixel with some alpha has the same colour.
bool one_colour(const uint8_t* bmp) {
  qe_bitmap_fileheader fh;
  qe_bitmap_infoheader ih;
  if (!bmp_headers(bmp, &fh, &ih) || ih.bit_count != 32) return false;
  const uint8_t* p = bmp + fh.offset;
  const uint8_t* first = nullptr;
  for (uint32_t i = 0; i < ih.image_size / 4; ++i, p += 4) {
    if (p[3] == 0) continue;
    if (!first) first = p;
    else if (std::memcmp(first, p, 3) != 0) return false;
  }
  return true;
}

const uint8_t* chosen_effect(const uint8_t* bmp) {
  const std::array<uint8_t, 16>& colours = icon_color_map();
  const bool alternative = test_state_flag(kFlagAlternativeColors);
  if (colours[0] == 0 && colours[9] == 9 && !alternative) return nullptr;
  if (alternative) return grey_colors;
  for (const uint8_t* table : {pale_colors, light_colors, grey_colors, disabled_colors})
    if (std::memcmp(colours.data(), table, 16) == 0) return table;
  return one_colour(bmp) ? colours.data() : nullptr;
}

// How far the disabled look lightens: by the brightness of the background.
int32_t disabled_lightening() {
  const int32_t background = drawing_state().background_colour;
  if (background > 253) return 1;
  const uint32_t e = palette_entry(background);
  const uint32_t top = std::max({e & 0xff, (e >> 8) & 0xff, (e >> 16) & 0xff});
  return top <= 102 ? 6 : top <= 153 ? 7 : top <= 204 ? 3 : 2;
}

}  // namespace

void apply_image_effect(uint8_t* bmp, const uint8_t* effect) {
  qe_bitmap_fileheader fh;
  qe_bitmap_infoheader ih;
  if (!bmp_headers(bmp, &fh, &ih) || ih.bit_count != 32) return;
  uint8_t* p = bmp + fh.offset;
  const uint32_t n = ih.image_size / 4;
  const int32_t k = effect == disabled_colors && test_state_flag(kFlagDisabledByBackground) ? disabled_lightening() : 4;
  const std::array<uint8_t, 16>& colours = icon_color_map();
  const uint32_t mono = icon_mono_color >= 0 && icon_mono_color <= 253 ? palette_entry(icon_mono_color) : 0;
  const bool swap_black_white = colours[0] == 15 && colours[15] == 0;
  for (uint32_t i = 0; i < n; ++i, p += 4) {
    const int32_t grey = (p[0] + p[1] + p[2]) / 3;
    if (effect == grey_colors) {
      p[0] = p[1] = p[2] = uint8_t(grey);
    } else if (effect == light_colors) {
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] + 36 * (255 - p[c]) / 50);
    } else if (effect == pale_colors) {
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] + (255 - p[c]) / 2);
    } else if (effect == disabled_colors) {
      p[0] = p[1] = p[2] = uint8_t(grey + (255 - grey) * k / 8);
    } else if (icon_mono_color >= 0 && icon_mono_color <= 253) {
      if (p[3]) p[0] = uint8_t(mono), p[1] = uint8_t(mono >> 8), p[2] = uint8_t(mono >> 16);
    } else if (swap_black_white) {
      const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0, white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      if (black || white) p[0] = p[1] = p[2] = black ? 255 : 0;
    }
  }
}

uint8_t* get_display_bitmap(const uint8_t* image, int32_t source_size, int32_t wanted, long* size_out) {
  if (size_out) *size_out = 0;
  if (!image || source_size < 1 || wanted < 1) return nullptr;
  if (wanted == 32 && test_state_flag(kFlagSmoothIcons)) wanted = 16;
  window_rec* w = cache_window();
  uint8_t* result = nullptr;
  long size = 0;
  if (w && !test_state_flag(kFlagNoCacheLookup)) {
    if (const image_cache_entry* e = find_entry(w, image, source_size, wanted)) {
      if (test_state_flag(kFlagCacheHitDrops)) {
        drop_image_cache_entry(image);
      } else {
        size = e->result_size;
        if (!(result = copy_block(e->result, size))) return nullptr;
      }
    }
  }
  if (!result) {
    if (!(result = convert_image(image, source_size, wanted, &size))) return nullptr;
    if (w && !test_state_flag(kFlagNoCacheStore)) store_entry(w, image, source_size, wanted, result, size);
  }
  if (const uint8_t* effect = chosen_effect(result)) apply_image_effect(result, effect);
  if (size_out) *size_out = size;
  return result;
}

void drop_image_cache_entry(const void* source) {
  if (!source) return;
  for (window_rec& w : window_stack())
    for (int32_t i = w.image_cache_count; i-- > 0;)
      if (w.image_cache[i].source == source) remove_entry(&w, i);
}

void free_image_cache(window_rec* w) {
  if (!w) return;
  for (int32_t i = 0; i < w->image_cache_count; ++i) mem_free(w->image_cache[i].result);
  mem_free(w->image_cache);
  w->image_cache = nullptr;
  w->image_cache_count = 0;
}

}  // namespace qe
