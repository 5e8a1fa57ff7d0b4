#include "server/render/shadow_displays.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/vector/surface.h"
#include "server/win32/display_open.h"
// Last: its pool macros clash with the object model's names.
#include "library/images/bitmap.h"

namespace qe {

shadow_display_entry* shadow_display_stack = nullptr;
int32_t shadow_display_count = 0;

namespace {

inline constexpr int kFlagDrawProtocol = 214;
inline constexpr int kFlagClearShadows = 181;
inline constexpr int kFlagNoCopyIn = 257;
inline constexpr uint32_t kKeptFlags = 0x7bbfde00;
inline constexpr char kEntryMarker = 0x0C;
inline constexpr char kExitMarker = char(0x9D);

struct Rect {
  int32_t x, y, w, h;
};

void protocol(char marker, const std::string& text) {
  if (test_state_flag(kFlagDrawProtocol)) write_protocol_line((std::string(1, marker) + text).c_str());
}

uint32_t id_of(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// Steps 2 and 3: the record, a copy of the current display when there is one.
display_rec* new_record(const Rect& r, int32_t flags) {
  auto* d = static_cast<display_rec*>(mem_alloc(long(sizeof(display_rec))));
  if (!d) return nullptr;
  if (cur_shadow_display) *d = *cur_shadow_display;
  d->pixel_flags &= ~0x04u;
  d->red_bits = d->green_bits = d->blue_bits = 8;
  d->red_shift = 16, d->green_shift = 8, d->blue_shift = 0;
  d->changed_box = nullptr;
  d->mask_rows = nullptr;
  d->bits_per_pixel = 32;
  d->bytes_per_pixel = 4;
  d->bytes_per_line = int32_t(std::max(0L, qe_calculate_bytesperline(r.w, 32)));
  ScreenState& s = screen_state();
  const bool beyond = flags & kShadowBeyondScreen;
  d->width = beyond && int64_t(r.x) + r.w > s.width_1 + 1 ? r.x + r.w : s.width_1 + 1;
  d->height = beyond && int64_t(r.y) + r.h > s.height_1 + 1 ? r.y + r.h : s.height_1 + 1;
  if (beyond) s.width_1 = d->width - 1, s.height_1 = d->height - 1;
  return d;
}

// Step 7: row addresses moved so that screen coordinates address the small buffer, whose
// first line holds the rectangle's top row y + h - 1 (bottom-up) or its row y (top-down).
void map_rows(display_rec* d, const Rect& r, bool top_down, bool unclipped) {
  if (r.x == 0 && r.y == 0 && r.w == d->width && r.h == d->height) return;
  const int64_t step = d->height > 1 ? d->rows[0] - d->rows[1] : 0;
  const int64_t at_y = r.y >= 0 && r.y < d->height ? d->rows[r.y] : d->rows[0] - int64_t(r.y) * step;
  int64_t shift = int64_t(r.x - d->align) * 4 + at_y;
  if (!top_down) shift -= int64_t(r.h - 1) * d->bytes_per_line;
  if (r.x < 0 && !unclipped) shift += int64_t(r.x) * 4;
  for (int32_t i = 0; i < d->height; ++i) d->rows[i] -= shift;
}

// Step 8: the present pixels of `src` over `c`, row by row, where both runs lie inside
// their buffers.
void copy_in(display_rec* d, const display_rec* src, const Rect& c) {
  if (!src || !src->pixels || !src->rows || c.w <= 0) return;
  const int64_t b = src->bytes_per_pixel;
  const int64_t start = std::max<int64_t>(0, c.x * b), n = c.w * b;
  for (int32_t y = c.y; y < c.y + c.h; ++y) {
    if (y < 0 || y >= src->height) continue;
    const int64_t so = src->rows[y] + start;
    if (so < 0 || so + n > src->pixels_size) continue;
    const int32_t ty = y - d->origin_y;
    if (ty < 0 || ty >= d->height) continue;
    const int64_t to = d->rows[ty] - int64_t(d->origin_x) * 4 + start;
    if (to < 0 || to + n > d->pixels_size) continue;
    std::memmove(d->pixels + to, src->pixels + so, size_t(n));
  }
}

// Step 10: leading slots for the rows below the screen's row 0.
void add_rows_below(display_rec* d, shadow_display_entry* e, int32_t below) {
  const int64_t total = int64_t(d->height) + below;
  auto* block = static_cast<int64_t*>(mem_alloc(long(total * int64_t(sizeof(int64_t)))));
  if (!block) return;
  const int64_t step = d->height > 1 ? d->rows[0] - d->rows[1] : d->bytes_per_line;
  std::memcpy(block + below, d->rows, size_t(d->height) * sizeof(int64_t));
  for (int32_t k = 1; k <= below; ++k) block[below - k] = d->rows[0] + k * step;
  mem_free(d->rows);
  d->rows = block + below;
  e->extra_rows = block;
}

shadow_display_entry* push(display_rec* d, const Rect& r) {
  if (!shadow_display_stack) {
    shadow_display_stack =
        static_cast<shadow_display_entry*>(mem_alloc_raw(long(kShadowStackSize * sizeof(shadow_display_entry))));
    if (!shadow_display_stack) return nullptr;
  }
  shadow_display_entry* e = &shadow_display_stack[shadow_display_count++];
  *e = shadow_display_entry{};
  e->display = d;
  e->previous = cur_shadow_display;
  e->rect[0] = r.x, e->rect[1] = r.y, e->rect[2] = r.w, e->rect[3] = r.h;
  e->saved_env = alloc_env();
  return e;
}

void free_display(display_rec* d, int64_t* extra_rows) {
  mem_free(d->pixels);
  mem_free(extra_rows ? static_cast<void*>(extra_rows) : static_cast<void*>(d->rows));
  mem_free(d);
}

}  // namespace

shadow_display_entry* CreateShadowDisplay(int32_t* rect, const int32_t* copy_rect, int32_t flags) {
  const bool unclipped = flags == -1;
  if (unclipped) flags = 0;
  const ScreenState& s = screen_state();
  Rect r = rect ? Rect{rect[0], rect[1], rect[2], rect[3]} : Rect{0, 0, s.width_1 + 1, s.height_1 + 1};
  if (r.w <= 0 || r.h <= 0) return nullptr;
  if (!unclipped && !(flags & kShadowBeyondScreen)) {
    if (!rect_intersection(r.x, r.y, r.w, r.h, 0, 0, s.width_1 + 1, s.height_1 + 1, &r.x, &r.y, &r.w, &r.h) ||
        r.w <= 0 || r.h <= 0)
      return nullptr;
    if (rect) rect[0] = r.x, rect[1] = r.y, rect[2] = r.w, rect[3] = r.h;
  }
  // The stack has room for ten; an eleventh push is refused.
  if (shadow_display_count >= kShadowStackSize) return nullptr;
  display_rec* d = new_record(r, flags);
  if (!d) return nullptr;
  const bool clear = test_state_flag(kFlagClearShadows) || (flags & kShadowClear);
  d->align = clear ? 0 : ((r.x % 4) + 4) % 4;
  const int64_t size = int64_t(d->bytes_per_line) * r.h + int64_t(d->align) * 4;
  auto* pixels = static_cast<uint8_t*>(size > INT32_MAX ? nullptr : clear ? mem_alloc(long(size)) : mem_alloc_raw(long(size)));
  if (!pixels) {
    mem_free(d);
    return nullptr;
  }
  d->flags = (d->flags & kKeptFlags) | kOwnsPixels;
  d->pixel_flags = 0x50;
  const bool top_down = flags & kShadowTopDown;
  surface_set_depth(pixels, top_down ? kRowsTopDown : kRowsBottomUp, d);
  d->pixels_size = int32_t(size);
  d->shadow_x = r.x, d->shadow_y = r.y, d->shadow_h = r.h;
  map_rows(d, r, top_down, unclipped);
  // Only the rectangle has memory behind it: the clip keeps drawing inside it.
  d->clip_on = 1;
  d->clip_x0 = std::max(r.x, 0), d->clip_y0 = std::max(r.y, 0);
  d->clip_x1 = std::min(r.x + r.w, d->width) - 1, d->clip_y1 = std::min(r.y + r.h, d->height) - 1;
  if (shadow_display_count > 0) {
    if (copy_rect) copy_in(d, cur_shadow_display, {copy_rect[0], copy_rect[1], copy_rect[2], copy_rect[3]});
    else if (clear && !test_state_flag(kFlagNoCopyIn)) copy_in(d, cur_shadow_display, r);
  } else if (copy_rect) {
    copy_in(d, cur_shadow_display, {copy_rect[0], copy_rect[1], copy_rect[2], copy_rect[3]});
  }
  shadow_display_entry* e = push(d, r);
  if (!e) {
    free_display(d, nullptr);
    return nullptr;
  }
  if ((flags & kShadowBeyondScreen) && r.y < 0) add_rows_below(d, e, -r.y);
  cur_shadow_display = d;
  char line[96];
  std::snprintf(line, sizeof line, "CreateShadowDisplay(x=%d,y=%d,w=%d,h=%d)=0x%x", r.x, r.y, r.w, r.h, id_of(e));
  protocol(kEntryMarker, line);
  return e;
}

void DestroyShadowDisplay(shadow_display_entry* entry) {
  if (!entry) return;
  char line[48];
  std::snprintf(line, sizeof line, "DestroyShadowDisplay(0x%x)", id_of(entry));
  protocol(kExitMarker, line);
  display_rec* gone = entry->display;
  display_rec* previous = entry->previous;
  draw_env* env = entry->saved_env;
  cur_shadow_display = previous;
  if (gone) free_display(gone, entry->extra_rows);
  const int64_t index = shadow_display_stack ? entry - shadow_display_stack : -1;
  if (index >= 0 && index < shadow_display_count) {
    std::memmove(entry, entry + 1, size_t(shadow_display_count - index - 1) * sizeof(shadow_display_entry));
    // Entries that were pushed over the freed display come back to its predecessor.
    for (int32_t i = int32_t(index); i < shadow_display_count - 1; ++i)
      if (shadow_display_stack[i].previous == gone) shadow_display_stack[i].previous = previous;
    if (--shadow_display_count == 0) {
      mem_free(shadow_display_stack);
      shadow_display_stack = nullptr;
    }
  } else {
    mem_free(entry);
  }
  free_env(env);
}

}  // namespace qe
