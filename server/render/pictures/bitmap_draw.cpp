#include "server/render/pictures/bitmap_draw.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

// The object model first: its pool kinds are names the image header would take.
#include "server/objects/object.h"
#include "library/core/modules.h"
#include "library/images/bitmap.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/objects/object_fonts.h"
#include "server/render/draw_state.h"
#include "server/render/pictures/bitmap_edit_view.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/bitmap_palettes.h"
#include "server/render/pictures/icon_convert.h"
#include "server/render/pictures/stretch_image.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/vector/standin_raster.h"
#include "server/win32/display_open.h"
#include "server/win32/put_pixels.h"

namespace qe {

int32_t grid_color = -1;

namespace {

constexpr int kFlagDrawProtocol = 214;
constexpr char kEntryMarker = 0x0C, kExitMarker = char(0x9D);
constexpr int64_t kChunkBudget = 262144;
constexpr int64_t kGroupBudget = 307200;
constexpr int32_t kFillByDefault = 8;
constexpr int32_t kMapAnyDepth = 255;
constexpr int32_t kSmoothBlock = 16;
constexpr int64_t kViewPixelsMax = int64_t(1) << 24;

// Magnification (n) and reduction (1/r) of one signed zoom.
struct Zoom {
  int32_t mul = 1, div = 1;
  explicit Zoom(int32_t z) {
    if (z > 1) mul = z;
    if (z < -1) div = -z;
  }
  int32_t scale(int32_t n) const { return int32_t(int64_t(n) * mul / div); }
};

uint8_t* chunk_alloc(int64_t bytes) {
  auto* p = static_cast<uint8_t*>(mem_alloc(long(bytes)));
  if (!p) error_word = kErrChunkMemory;  // the heap has reported the size
  return p;
}

// 32-bit rows over an opaque palette colour: alpha 0 takes the colour exactly.
void flatten_rows(const uint8_t* in, uint8_t* out, int64_t pixels, int32_t colour) {
  const uint32_t bg = palette_entry(colour);
  const uint8_t back[3] = {uint8_t(bg), uint8_t(bg >> 8), uint8_t(bg >> 16)};
  for (int64_t i = 0; i < pixels; ++i, in += 4, out += 4) {
    const uint32_t a = in[3];
    for (int c = 0; c < 3; ++c)
      out[c] = a == 255 ? in[c] : a == 0 ? back[c] : uint8_t((in[c] * a + back[c] * (255 - a)) / 256);
    out[3] = 255;
  }
}

// Grid lines in the grid colour along the left column and bottom row of
// every zoom x zoom block of a converted block.
void grid_lines(uint8_t* block, int32_t w, int32_t h, int32_t line, int32_t depth, int32_t zoom_x, int32_t zoom_y) {
  const int32_t bpp = depth / 8;
  if (bpp == 2) return;
  const uint32_t e = palette_entry(grid_color);
  auto put = [&](int32_t c, int32_t r) {
    uint8_t* p = block + int64_t(line) * r + int64_t(c) * bpp;
    if (bpp == 1) {
      *p = uint8_t(grid_color);
      return;
    }
    p[0] = uint8_t(e), p[1] = uint8_t(e >> 8), p[2] = uint8_t(e >> 16);
    if (bpp == 4) p[3] = 255;
  };
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; c += (r % zoom_y ? zoom_x : 1)) put(c, r);
}

// One group of rows converted and put at window row y.
void put_group(int32_t x, int32_t y, int32_t width, int32_t rows, int32_t depth, int32_t target,
               const uint8_t* pixels, int32_t colour, int32_t zoom_x, int32_t zoom_y, const uint8_t* colour_map) {
  const Zoom zx(zoom_x), zy(zoom_y);
  // Smooth icon conversion keeps the picture's size; its block is 16 x 16.
  const bool smooth = test_state_flag(kFlagSmoothIcons);
  const int32_t out_w = smooth ? width : zx.scale(width), out_h = smooth ? rows : zy.scale(rows);
  if (out_w < 1 || out_h < 1) return;
  const int32_t out_line = row_bytes(out_w, target);
  std::array<uint8_t, 1024> local{};
  uint8_t* out = nullptr;
  if (depth <= 8 && int64_t(out_line) * out_h <= int64_t(local.size())) out = local.data();
  uint8_t* made = convert_pixels(width, rows, zoom_x, zoom_y, colour, pixels, nullptr, depth, target, out);
  if (!made) return;
  if (grid_color != -1 && zx.mul >= 2 && zy.mul >= 2 && !smooth)
    grid_lines(made, out_w, out_h, out_line, target, zx.mul, zy.mul);
  const int32_t put_w = smooth ? std::min(out_w, kSmoothBlock) : out_w;
  const int32_t put_h = smooth ? std::min(out_h, kSmoothBlock) : out_h;
  put_pixels(x, y, 0, 0, put_w, put_h, out_line, out_h, made, target, colour_map);
  if (made != local.data()) mem_free(made);
}

// What one put_pixel_rows call changes and puts back: a grid with zooms
// clears state flag 56, and while that is set the colour index map returns.
struct RowsCall {
  explicit RowsCall(bool grid) : grid_(grid), remembering_(grid ? clear_state_flag(kFlagNoRemembering) : 0) {}
  ~RowsCall() {
    if (test_state_flag(kFlagNoRemembering)) screen_state().color_index_map = index_map_;
    if (grid_) state_flag(kFlagNoRemembering, remembering_);
  }
  RowsCall(const RowsCall&) = delete;
  RowsCall& operator=(const RowsCall&) = delete;
  bool grid_;
  int remembering_;
  std::array<uint8_t, 16> index_map_ = screen_state().color_index_map;
};

}  // namespace

uint8_t* create_empty_bitmap(uint8_t fill) {
  auto* b = static_cast<uint8_t*>(mem_alloc(kEmptyBitmapSize));
  if (!b) return nullptr;
  std::memset(b, 0, kEmptyBitmapSize);
  auto put = [b](int at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = uint8_t(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, kEmptyBitmapSize, 4), put(10, 1078, 4);
  put(14, 40, 4), put(18, 100, 4), put(22, 100, 4), put(26, 1, 2), put(28, 8, 2);
  put(34, 10000, 4), put(50, kFixedColors, 4);
  copy_palette_rgbquad(b + QE_BMP_HEADER_SIZE, kFixedColors);
  std::memset(b + 1078, fill, 10000);
  return b;
}

void put_pixel_rows(int32_t x, int32_t y, int32_t width, int32_t rows, int32_t depth, const uint8_t* pixels,
                    int32_t colour, int32_t zoom_x, int32_t zoom_y, const image_rec* rec) {
  if (depth < 4 || !pixels || width < 1 || rows < 1) return;
  x += draw_origin_x(), y += draw_origin_y();
  const Zoom zx(zoom_x), zy(zoom_y);
  const RowsCall call(grid_color != -1 && zx.mul >= 2 && zy.mul >= 2);
  if (display_rec* d = cur_shadow_display) {
    const int32_t pen = d->line_width;
    extend_bounding_box(d, x - pen, y - pen, x + zx.scale(width) - 1 + pen, y + zy.scale(rows) - 1 + pen);
  }
  const int32_t target = depth <= 8 ? 8 : depth;
  const uint8_t* colour_map = rec ? rec->color_map : nullptr;
  const int32_t line = row_bytes(width, depth);
  const bool as_is = server_palette().depth > 4 && target == depth && zx.mul == 1 && zx.div == 1 &&
                     zy.mul == 1 && zy.div == 1;
  if (as_is) {
    if (depth == 32 && (colour & 0xff) < 254) {
      uint8_t* flat = chunk_alloc(int64_t(line) * rows);
      if (!flat) return;
      for (int32_t r = 0; r < rows; ++r)
        flatten_rows(pixels + int64_t(r) * line, flat + int64_t(r) * line, width, colour);
      put_pixels(x, y, 0, 0, width, rows, line, rows, flat, 32, colour_map);
      mem_free(flat);
    } else {
      put_pixels(x, y, 0, 0, width, rows, line, rows, pixels, depth, colour_map);
    }
    return;
  }
  // Conversion in groups keeps the memory of one call bounded.
  const int64_t zoomed_line = row_bytes(zx.scale(width), target);
  int32_t group = rows;
  if (zoomed_line * zx.mul * zy.mul * rows / zx.div / zy.div > kGroupBudget && !(target == 32 && zy.mul >= 2)) {
    int64_t n = kGroupBudget / std::max<int64_t>(zoomed_line, 1) / zx.mul / zy.mul;
    n = target == 32 ? n / 4 : target == 24 ? n / 3 : target == 16 ? n / 2 : n;
    group = int32_t(std::clamp<int64_t>(n, 1, rows));
  }
  if (group >= zy.div) group -= group % zy.div;
  for (int32_t r = 0; r < rows; r += group) {
    const int32_t n = std::min(group, rows - r);
    put_group(x, y + zy.scale(r), width, n, depth, target, pixels + int64_t(r) * line, colour, zoom_x, zoom_y,
              colour_map);
  }
}

namespace {

// Everything DrawBitmap changes for one call and puts back at its end.
struct DrawCall {
  draw_env* env = alloc_env();
  std::array<uint8_t, 16> index_map = screen_state().color_index_map;
  std::array<std::array<uint8_t, 4>, 256> palette = server_palette().entries;
  bool palette_swapped = false;
  const char* shared = nullptr;
  QeRect* pieces = nullptr;
  int32_t piece_count = 0;
  uint8_t** icons = nullptr;
  int32_t icon_count = 0;
  ~DrawCall() {
    free_icon_list(icons, icon_count);
    if (pieces || piece_count) restore_visible_rects(pieces, piece_count);
    mem_free(pieces);
    screen_state().color_index_map = index_map;
    if (palette_swapped) {
      server_palette().entries = palette;
      clear_state_flag(kFlagPictureIndices);
    }
    if (shared) (void)qe_shared_memory_close(shared);
    free_env(env);
  }
};

// Maps the picture's colours for `colour` unless the record already holds
// such a mapping. The editing view maps the picture itself.
void map_colours(uint8_t* picture, image_rec* rec, int32_t colour, int32_t mapping, bool in_place) {
  if (!rec) return;
  if (rec->color_map && rec->map_color != colour) free_bitmap_pixels(rec, picture);
  if (rec->color_map && rec->map_color == colour) return;
  if (rec->flags & kImagePaletteHeld) return;
  map_substitute = colour;
  rec->map_color = colour;
  if (map_bitmap_palette(picture, in_place ? nullptr : rec, mapping)) rec->flags |= kImagePaletteHeld;
  map_substitute = -1;
}

// The picture's colour table stands in for the server palette, so that its
// 8-bit pixels show their own colours on a true-colour display.
void use_picture_table(DrawCall& call, const uint8_t* picture, const BmpLayout& l) {
  ServerPalette& p = server_palette();
  call.palette_swapped = true;
  const uint8_t* table = (bitmap_header_override ? bitmap_header_override : picture) + QE_BMP_HEADER_SIZE;
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t alpha = p.entries[size_t(i)][3];
    if (i < l.table_slots)
      std::memcpy(p.entries[size_t(i)].data(), table + 4 * i, 3);
    else
      p.entries[size_t(i)] = {0, 0, 0, 0};
    p.entries[size_t(i)][3] = alpha;
  }
  set_state_flag(kFlagPictureIndices);
}

struct Source {
  const uint8_t* pixels;
  int64_t line;
  int32_t width, height, depth;
  bool top_down;
  // Picture row `r` counted from the bottom.
  const uint8_t* row(int32_t r) const { return pixels + line * (top_down ? height - 1 - r : r); }
};

// How the chunks of one call are drawn.
struct ChunkJob {
  int32_t zoom_x, zoom_y, rows, colour;
  image_rec* rec;
  const EditSource* edit;  // the editing view's blocks; null: zoomed rows
};

// The chunked road: source rows copied a chunk at a time, then zoomed and
// converted by put_pixel_rows or drawn as blocks of the editing view.
void draw_piece_chunked(const Source& s, const QeRect& box, const QeRect& q, const ChunkJob& job) {
  const Zoom zx(job.zoom_x), zy(job.zoom_y);
  int32_t sx0 = (q.x - box.x) / zx.mul * zx.div;
  int32_t sx1 = int32_t((int64_t(q.x - box.x + q.w) * zx.div + zx.mul - 1) / zx.mul);
  if (s.depth == 4) sx0 &= ~1;
  if (s.depth == 1) sx0 &= ~7;
  int32_t sy0 = (q.y - box.y) / zy.mul * zy.div;
  int32_t sy1 = int32_t((int64_t(q.y - box.y + q.h) * zy.div + zy.mul - 1) / zy.mul);
  sx1 = std::min(sx1, s.width), sy1 = std::min(sy1, s.height);
  if (sx1 <= sx0 || sy1 <= sy0) return;
  const int32_t cols = sx1 - sx0;
  const int64_t line = row_bytes(cols, s.depth);
  const int64_t from = int64_t(sx0) * s.depth / 8;
  const int64_t take = std::min<int64_t>(line, s.line - from);
  uint8_t* chunk = chunk_alloc(line * job.rows + 128);
  if (!chunk) return;
  for (int32_t r = sy0; r < sy1; r += job.rows) {
    const int32_t n = std::min(job.rows, sy1 - r);
    for (int32_t k = 0; k < n; ++k) std::memcpy(chunk + line * k, s.row(r + k) + from, size_t(take));
    const int32_t at_x = box.x + zx.scale(sx0), at_y = box.y + zy.scale(r);
    if (job.edit) {
      EditSource e = *job.edit;
      if (e.layer) e.layer += e.layer_stride * r + sx0;
      draw_zoomed_pixels(at_x, at_y, cols, n, s.depth, chunk, job.colour, job.zoom_x, job.zoom_y, job.rec, e);
    } else {
      put_pixel_rows(at_x, at_y, cols, n, s.depth, chunk, job.colour, job.zoom_x, job.zoom_y, job.rec);
    }
  }
  mem_free(chunk);
}

void draw_piece_whole(const Source& s, const QeRect& box, const QeRect& q, const uint8_t* colour_map) {
  if (test_state_flag(kFlagDrawProtocol)) {
    char text[96];
    std::snprintf(text, sizeof text, "%cDrawBitmap(%d,%d,%d,%d)", kEntryMarker, q.x, q.y, q.w, q.h);
    write_protocol_line(text);
  }
  const int32_t from_bottom = q.y - box.y;
  const int32_t sy = s.top_down ? s.height - from_bottom - q.h : from_bottom;
  put_pixels(q.x, q.y, q.x - box.x, sy, q.w, q.h, int32_t(s.line), s.top_down ? -s.height : s.height, s.pixels,
             s.depth, colour_map);
  if (test_state_flag(kFlagDrawProtocol)) write_protocol_line((std::string(1, kExitMarker) + "DrawBitmap() done").c_str());
}

// Whether a call draws the editing view, and the mapping mode it asks for.
bool editing_view(const image_rec* rec, int32_t mode, int32_t zx, int32_t zy, int32_t depth, int32_t* mapping) {
  const int32_t display = server_palette().depth;
  if ((mode & 0x7fffffff) == 2 && rec) return true;
  if (rec && (rec->grid_x || rec->grid_y || rec->grid_mode || rec->byte_map) &&
      ((zx > 8 && zy > 2) || (zy > 8 && zx > 2))) {
    if (display > 8) *mapping = kMapAnyDepth;
    return true;
  }
  // Without a record the row drawer puts the grid colour's lines instead.
  if (rec && zx > 1 && zy > 1 && grid_color != -1 && display > 8 && depth == 8) {
    *mapping = 0;
    return true;
  }
  return false;
}

// Calls `draw` with each visible piece of `box` set as the clip.
template <class Draw>
void for_each_piece(const QeRect& box, Draw draw) {
  // The pieces are copied: lines of the editing view find their own.
  std::vector<QeRect> pieces;
  if (vector_target) {
    pieces.push_back(box);
  } else {
    const int32_t n = pieces_preset ? visible_count : visible_rects_rec(box);
    for (int32_t k = 0; visible_pieces && k < n; ++k) {
      QeRect q{};
      if (intersect_rects(visible_pieces[k], box, &q)) pieces.push_back(q);
    }
  }
  KeepDisplayClip keep;
  for (QeRect& q : pieces) {
    if (q.w <= 0 || q.h <= 0) continue;
    set_clip(&q);
    draw(q);
  }
}

// The editing view of a zoomed object: its blocks made at their own size in
// memory, then scaled to the object's zoom and put as 32-bit rows.
void draw_scaled_view(const Source& s, const QeRect& plain, const QeRect& box, const ChunkJob& job) {
  if (int64_t(plain.w) * plain.h > kViewPixelsMax || int64_t(box.w) * box.h > kViewPixelsMax) return;
  const int64_t bytes = int64_t(plain.w) * plain.h * 4;
  uint8_t* rows = chunk_alloc(bytes);
  if (!rows) return;
  std::memset(rows, 0, size_t(bytes));
  BlockBuffer buffer{rows, plain.x, plain.y, plain.w, plain.h};
  block_buffer = &buffer;
  draw_piece_chunked(s, plain, plain, job);
  block_buffer = nullptr;
  uint8_t* scaled = StretchImage(rows, 32, plain.w, plain.w * 4, plain.h, box.w, box.h, nullptr);
  mem_free(rows);
  if (!scaled) return;
  for_each_piece(box, [&](const QeRect&) { put_pixel_rows(box.x, box.y, box.w, box.h, 32, scaled, 255, 1, 1, nullptr); });
  mem_free(scaled);
}

}  // namespace

int32_t DrawBitmap(obj_rec* obj, int32_t x, int32_t y, uint8_t* picture, int32_t mode, int32_t zoom_x, int32_t zoom_y,
                   image_rec* rec, int32_t colour) {
  if (zoom_x == 0) zoom_x = 1;
  if (zoom_y == 0) zoom_y = 1;
  const bool prepare = mode == -1;
  int32_t mapping = !prepare && (uint32_t(mode) & 0x80000000u) ? 0 : 1;
  DrawCall call;
  int64_t known_size = -1;
  if (!picture && rec) {
    picture = rec->pixels;
    known_size = rec->pixel_size > 0 ? rec->pixel_size : -1;
    if (!picture && rec->file_name) {
      // A picture of shared memory is attached for this call only, and used
      // only when its headers stay inside the module.
      picture = static_cast<uint8_t*>(qe_shared_memory_open(rec->file_name));
      if (!picture) return -1;
      call.shared = rec->file_name;
      known_size = int64_t(display_module_size(rec->file_name));
    }
  }
  if (!picture) return -1;
  BmpLayout l{};
  if (!read_bmp_layout(picture, call.shared && known_size <= 0 ? 0 : known_size, &l)) return -1;
  const int32_t width = l.info.width, height = l.info.height < 0 ? -l.info.height : l.info.height;
  const int32_t depth = l.info.bit_count;
  if (rec) rec->flags = uint16_t(depth >= 32 ? rec->flags | kImage32Bit : rec->flags & ~kImage32Bit);
  if (width < 1 || height < 1) return -1;
  const bool edit = !prepare && editing_view(rec, mode, zoom_x, zoom_y, depth, &mapping);
  if (colour == -1) colour = drawing_state().fill_color != -1 ? drawing_state().fill_color : kFillByDefault;
  if (depth <= 8) map_colours(picture, rec, colour, mapping, edit);
  const uint8_t* colour_map = rec ? rec->color_map : nullptr;
  if (!edit && !colour_map)
    for (uint8_t i = 0; i < 16; ++i) screen_state().color_index_map[i] = i;
  const int32_t display = server_palette().depth;
  set_grid_shades(colour);
  if (depth <= 8 && display > 8 && !colour_map && mapping != kMapAnyDepth) use_picture_table(call, picture, l);
  if (rec) {
    rec->width = uint16_t(width), rec->height = uint16_t(height);
    rec->zoom_x = int8_t(zoom_x < -1 ? zoom_x : std::max(zoom_x, 1));
    rec->zoom_y = int8_t(zoom_y < -1 ? zoom_y : std::max(zoom_y, 1));
  }
  if (prepare) return 0;

  const Zoom zx(zoom_x), zy(zoom_y);
  // A budget below one reduction still takes one reduction's rows: whole
  // reduced rows never read past the picture.
  const int64_t zoomed = std::max<int64_t>(l.line_bytes * zx.mul / zx.div, 1);
  int64_t chunk = kChunkBudget / zoomed / zy.mul * zy.div;
  chunk = std::clamp<int64_t>(chunk, 1, height);
  chunk = std::max<int64_t>(chunk - chunk % zy.div, std::min<int32_t>(zy.div, height));

  const int32_t ox = draw_origin_x(), oy = draw_origin_y();
  const QeRect plain{x + ox, y + oy, zx.scale(width), zy.scale(height)};
  QeRect box = plain;
  const bool object_zoom = obj && obj_zoom_active(nullptr, obj);
  if (object_zoom) box.w = int32_t(box.w * get_obj_zoom_x(obj)), box.h = int32_t(box.h * get_obj_zoom_y(obj));
  if (box.w < 1 || box.h < 1 || plain.w < 1 || plain.h < 1) return 0;
  set_draw_origin(0, 0);
  const Source s{picture + l.pixel_offset, l.line_bytes, width, height, depth, l.info.height < 0};
  // Clear 32-bit pixels over an opaque background need the row drawer's flattening.
  const bool whole = !edit && zx.mul == 1 && zx.div == 1 && zy.mul == 1 && zy.div == 1 &&
                     (depth == display || (depth > 4 && display > 8)) && !(depth == 32 && (colour & 0xff) < 254);
  EditSource source;
  if (edit) {
    source.table = (bitmap_header_override ? bitmap_header_override : picture) + QE_BMP_HEADER_SIZE;
    source.table_slots = l.table_slots;
    call.icons = icon_list_pixels(rec);
    call.icon_count = call.icons ? rec->frame_count : 0;
    if (call.icons && rec->byte_map) {
      source.layer = rec->byte_map, source.layer_stride = width;
      source.icons = call.icons, source.icon_count = call.icon_count;
    }
  }
  call.pieces = save_visible_rects(&call.piece_count);
  const ChunkJob job{zoom_x, zoom_y, int32_t(chunk), colour, rec, edit ? &source : nullptr};
  if (edit && object_zoom) {
    draw_scaled_view(s, plain, box, job);
    return 0;
  }
  for_each_piece(box, [&](const QeRect& q) {
    if (whole)
      draw_piece_whole(s, box, q, colour_map);
    else
      draw_piece_chunked(s, box, q, job);
  });
  return 0;
}

}  // namespace qe
