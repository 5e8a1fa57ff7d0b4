#include "editors/vecedit/vecedit_render.h"

#include <cstring>

#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"

namespace qe::vecedit {

namespace {

constexpr int kRenderTree = 6;
// Room around the render box for the window's own frame.
constexpr int kWindowRoom = 64;

// The info header sits behind the 14-byte file header.
struct Headers {
  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
};

bool read_headers(const void* bmp, long size, Headers& h) {
  if (!bmp || size < QE_BMP_HEADER_SIZE) return false;
  std::memcpy(&h.file, bmp, sizeof h.file);
  std::memcpy(&h.info, static_cast<const uint8_t*>(bmp) + sizeof h.file, sizeof h.info);
  return h.file.type == 0x4D42;
}

}  // namespace

bool bmp_dimensions(const void* bmp, long bmp_size, BitmapSize* dims) {
  Headers h{};
  if (!read_headers(bmp, bmp_size, h)) return false;
  const int bits = h.info.bit_count;
  if (h.info.width <= 0 || h.info.height <= 0 || h.info.compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const int64_t line = qe_calculate_bytesperline(h.info.width, bits);
  const int64_t pixels = line * h.info.height;
  if (h.file.offset < QE_BMP_HEADER_SIZE || h.file.offset + pixels > bmp_size) return false;
  if (dims) *dims = {h.info.width, h.info.height, static_cast<int32_t>(h.file.offset + pixels)};
  return true;
}

void* vecedit_crop_bitmap(const void* bmp, long bmp_size, int width, int height, long* size, BitmapSize* dims) {
  BitmapSize src{};
  if (!bmp_dimensions(bmp, bmp_size, &src)) return nullptr;
  Headers h{};
  read_headers(bmp, bmp_size, h);
  const int w = std::max(1, std::min(width, src.width)), rows = std::max(1, std::min(height, src.height));
  const int bits = h.info.bit_count;
  const long src_line = qe_calculate_bytesperline(src.width, bits), line = qe_calculate_bytesperline(w, bits);
  const long header = h.file.offset, image = line * rows;
  auto* out = static_cast<uint8_t*>(qe_malloc(header + image));
  if (!out) return nullptr;
  std::memcpy(out, bmp, static_cast<size_t>(header));
  // Rows are stored bottom up: the top rows are the last ones in memory.
  const auto* pixels = static_cast<const uint8_t*>(bmp) + header + (src.height - rows) * src_line;
  for (int r = 0; r < rows; ++r) std::memcpy(out + header + r * line, pixels + r * src_line, static_cast<size_t>(line));
  h.info.width = w, h.info.height = rows, h.info.image_size = static_cast<uint32_t>(image);
  h.file.size = static_cast<uint32_t>(header + image);
  std::memcpy(out, &h.file, sizeof h.file);
  std::memcpy(out + sizeof h.file, &h.info, sizeof h.info);
  if (size) *size = header + image;
  if (dims) *dims = {w, rows, static_cast<int32_t>(header + image)};
  return out;
}

void* vecedit_bitmap_32(const void* bmp, long bmp_size, long* size) {
  BitmapSize src{};
  if (!bmp_dimensions(bmp, bmp_size, &src)) return nullptr;
  Headers h{};
  read_headers(bmp, bmp_size, h);
  const int bits = h.info.bit_count;
  if (bits != 24 && bits != 32) return nullptr;
  const long header = h.file.offset, src_line = qe_calculate_bytesperline(src.width, bits);
  const long image = 4L * src.width * src.height;
  auto* out = static_cast<uint8_t*>(qe_malloc(header + image));
  if (!out) return nullptr;
  std::memcpy(out, bmp, static_cast<size_t>(header));
  const auto* from = static_cast<const uint8_t*>(bmp) + header;
  for (int r = 0; r < src.height; ++r) {
    const uint8_t* in = from + r * src_line;
    uint8_t* px = out + header + 4L * src.width * r;
    if (bits == 32) {
      std::memcpy(px, in, 4 * static_cast<size_t>(src.width));
      continue;
    }
    for (int x = 0; x < src.width; ++x, in += 3, px += 4) px[0] = in[0], px[1] = in[1], px[2] = in[2], px[3] = 255;
  }
  h.info.bit_count = 32, h.info.image_size = static_cast<uint32_t>(image);
  h.file.size = static_cast<uint32_t>(header + image);
  std::memcpy(out, &h.file, sizeof h.file);
  std::memcpy(out + sizeof h.file, &h.info, sizeof h.info);
  if (size) *size = header + image;
  return out;
}

void* vecedit_reduce_bitmap(const void* bmp, long bmp_size, int factor, long* size) {
  if (factor != 2 && factor != 4) return nullptr;
  long wide_size = 0;
  auto* wide = static_cast<uint8_t*>(vecedit_bitmap_32(bmp, bmp_size, &wide_size));
  if (!wide) return nullptr;
  Headers h{};
  read_headers(wide, wide_size, h);
  const int sw = h.info.width, w = sw / factor, rows = h.info.height / factor;
  const long header = h.file.offset, image = 4L * w * rows;
  auto* out = w > 0 && rows > 0 ? static_cast<uint8_t*>(qe_malloc(header + image)) : nullptr;
  if (!out) {
    qe_free(wide);
    return nullptr;
  }
  std::memcpy(out, wide, static_cast<size_t>(header));
  const uint8_t* src = wide + header;
  const int shift = factor == 2 ? 2 : 4;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < w; ++c)
      for (int ch = 0; ch < 4; ++ch) {
        unsigned sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx) sum += src[4L * ((r * factor + dy) * sw + c * factor + dx) + ch];
        out[header + 4L * (r * w + c) + ch] = static_cast<uint8_t>(sum >> shift);
      }
  qe_free(wide);
  h.info.width = w, h.info.height = rows, h.info.image_size = static_cast<uint32_t>(image);
  h.file.size = static_cast<uint32_t>(header + image);
  std::memcpy(out, &h.file, sizeof h.file);
  std::memcpy(out + sizeof h.file, &h.info, sizeof h.info);
  if (size) *size = header + image;
  return out;
}

void* vecedit_render_bitmap(int tree, int object, vector_object* vo, int width, int height, long* size, int depth) {
  if (!vo || width <= 0 || height <= 0) return nullptr;
  const vector_background* bg = vo->background;
  const int colour = bg ? bg->kind : -1;
  if (tree == kRenderTree) {
    // The server renders the box's work area: the box gets the picture's
    // size plus its frame, the hidden window room around it.
    Object d{};
    if (qe_get_obj_desc(tree, -1, &d) >= 0) {
      d.width = width + kWindowRoom, d.height = height + kWindowRoom;
      if (colour != -1) d.color = static_cast<uint8_t>(colour & 0xff);
      qe_set_obj_desc(tree, -1, &d);
    }
    if (qe_get_obj_desc(tree, object, &d) >= 0) {
      d.x = d.y = 0, d.width = width, d.height = height;
      qe_set_obj_desc(tree, object, &d);
      int aw = width, ah = height;
      if (qe_get_work_area(tree, object, &aw, &ah) >= 0 && (aw != width || ah != height)) {
        d.width += width - aw, d.height += height - ah;
        qe_set_obj_desc(tree, object, &d);
      }
    }
  }
  int x = vo->box_x, y = vo->box_y, w = vo->box_width, h = vo->box_height;
  if (width == height) {
    if (w > h) y -= (w - h) / 2, h = w;
    else if (h > w) x -= (h - w) / 2, w = h;
  }
  qe_set_g_view(tree, object, raster_display() ? 0x60AA01 : 0x20AA01, x, y, w, h, x, y, w, h);
  const int listed = vo->list_count > 0 && vo->lists ? vo->lists[0].count : 0;
  const bool picture = bg && bg->image && bg->size > 0 && (vo->flags & QE_VO_BACKGROUND);
  const int n = listed + (picture ? 3 : 0);
  auto* array = static_cast<vector_element*>(qe_alloc(static_cast<long>(std::max(n, 1)) * sizeof(vector_element)));
  if (!array) return nullptr;
  int i = 0;
  if (picture) {
    array[i].code = kPos, array[i].value1 = x, array[i++].value2 = y;
    array[i].code = kBitmapBox, array[i].p1 = 254, array[i].value1 = x + w - 1, array[i++].value2 = y + h - 1;
    array[i].code = kBitmapMem, array[i].p1 = 254, array[i].value1 = qe_vector_handle_add(bg->image);
    array[i++].value2 = bg->size;
  }
  if (listed) std::memcpy(array + i, vo->lists[0].elements, static_cast<size_t>(listed) * sizeof(vector_element));
  // An empty list would leave the previous drawing in the object.
  if (n > 0) qe_set_g_obj(tree, object, array, n);
  else qe_clr_g_obj(tree, object);
  if (picture) qe_vector_handle_remove(array[2].value1);
  qe_free(array);
  const bool none = colour == -1 || colour == 254;
  if (depth == 32 && none) {
    qe_set_color(tree, object, 254);
  } else {
    depth = 24;
    qe_set_color(tree, object, colour != -1 ? colour : 15);
  }
  long got = 0;
  void* bmp = qe_get_bitmap_from_graphic(tree, object, nullptr, &got, depth);
  if (size) *size = bmp ? got : 0;
  return bmp;
}

}  // namespace qe::vecedit
