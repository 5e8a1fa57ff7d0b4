#include "server/vector/figure_effects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/vectors/vector.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/changed_box.h"
#include "server/render/draw_state.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/image_put.h"
#include "server/vector/masks/shadow_masks.h"
#include "server/vector/stroke/end_stamps.h"
#include "server/vector/surface.h"

namespace qe {

int32_t effect_offset[2] = {0, 0};
int64_t figure_effect_blurs = 0;

namespace {

inline constexpr int32_t kNoColour = 254;
inline constexpr uint32_t kReusableFlags = kStyleFill | 0x40;
// Blur sizes (pixels) beyond this make rasters no memory holds.
inline constexpr int64_t kBlurLimit = 1 << 15;

bool present(uint32_t flags, uint32_t flag, const colour_block& c, const int32_t* tr) {
  return (flags & flag) && c.index != kNoColour && !(tr[1] == 0 && tr[0] == 255);
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

uint8_t* raster_row(const display_rec* r, int32_t y) {
  if (!r || !r->pixels || !r->rows || y < 0 || y >= r->height) return nullptr;
  const int64_t off = r->rows[y];
  if (off < 0 || off + r->width > r->pixels_size) return nullptr;
  return r->pixels + off;
}

bool same_shape(const path_point* a, const path_point* b, int32_t n, int32_t kind) {
  if (kind == kKindEllipse && n >= 3)
    return a[1].x - a[0].x == b[1].x - b[0].x && a[1].y - a[0].y == b[1].y - b[0].y && a[2].x == b[2].x &&
           a[2].y == b[2].y;
  for (int32_t i = 1; i < n; ++i)
    if (int64_t(a[i].x) - a[i - 1].x != int64_t(b[i].x) - b[i - 1].x ||
        int64_t(a[i].y) - a[i - 1].y != int64_t(b[i].y) - b[i - 1].y)
      return false;
  return true;
}

// What an entry is made from; equal keys and the same shape reuse its raster.
struct Key {
  int32_t count, blur_w, blur_h, distance, rotation, centre[2], pen_width, line_style;
  uint32_t style_flags;
  int32_t kind;  // inside effects keep more than outside ones
  bool matches(const gbox_element_raster& e) const {
    return e.kind == kind && e.count == count && e.blur_w == blur_w && e.blur_h == blur_h && e.distance == distance &&
           e.rotation == rotation && e.pen_width == pen_width && e.line_style == line_style &&
           e.style_flags == style_flags && e.centre[0] == centre[0] && e.centre[1] == centre[1];
  }
};

gbox_element_raster* new_entry(const Key& k, const path_point* points) {
  auto* e = static_cast<gbox_element_raster*>(mem_alloc(long(sizeof(gbox_element_raster))));
  if (!e) return nullptr;
  e->count = k.count, e->blur_w = k.blur_w, e->blur_h = k.blur_h, e->distance = k.distance;
  e->rotation = k.rotation, e->centre[0] = k.centre[0], e->centre[1] = k.centre[1];
  e->pen_width = k.pen_width, e->line_style = k.line_style, e->style_flags = k.style_flags, e->kind = k.kind;
  e->pixels[1] = mem_alloc(long(std::max(k.count, 1)) * long(sizeof(path_point)));
  if (!e->pixels[1]) {
    mem_free(e);
    return nullptr;
  }
  std::memcpy(e->pixels[1], points, size_t(k.count) * sizeof(path_point));
  return e;
}

// The raster's coverage moved towards the top left by the blur origin, one byte per
// pixel in rows of the raster's width: where the figure itself lies on the composite.
uint8_t* shifted_coverage(const display_rec* r, int32_t ox, int32_t oy) {
  const int64_t size = int64_t(r->width) * r->height;
  auto* out = static_cast<uint8_t*>(mem_alloc(long(std::max<int64_t>(size, 1))));
  if (!out) return nullptr;
  for (int32_t y = 0; y < r->height; ++y) {
    const uint8_t* src = raster_row(r, y + oy);
    if (!src) continue;
    for (int32_t x = 0; x + ox < r->width; ++x) out[int64_t(y) * r->width + x] = src[x + ox];
  }
  return out;
}

void invert_raster(display_rec* r) {
  for (int32_t y = 0; y < r->height; ++y)
    if (uint8_t* row = raster_row(r, y)) invert_mask(row, r->width);
}

QeRect surface_clip(const display_rec* d) {
  if (!d->clip_on) return {0, 0, d->width, d->height};
  return {d->clip_x0, d->clip_y0, d->clip_x1 - d->clip_x0 + 1, d->clip_y1 - d->clip_y0 + 1};
}

// The pieces the blend may touch: the surface's clip, cut to the element's redraw
// rectangles or the visible parts of the window where the figure asks for them.
std::vector<int32_t> blend_pieces(const display_rec* d, const figure_style* s, const QeRect& comp, bool to_screen) {
  const QeRect base = surface_clip(d);
  std::vector<QeRect> pieces;
  const uint32_t tf = s->mode_flags | s->transform_flags;
  if ((s->flags & kStyleElementBoxes) && s->clip_rects && s->clip_count > 0) {
    for (int32_t i = 0; i < s->clip_count; ++i) {
      const int32_t* r = s->clip_rects + 4 * i;
      pieces.push_back({r[0], r[2], r[1] - r[0] + 1, r[3] - r[2] + 1});
    }
  } else if ((tf & kTfVisible) && (tf & kTfClipRect)) {
    pieces.push_back(s->transform_rect);
  } else if ((tf & kTfVisible) && to_screen) {
    int32_t saved_count = 0;
    QeRect* saved = save_visible_rects(&saved_count);
    const int32_t n = visible_rects_rec(comp);
    for (int32_t i = 0; visible_pieces && i < n; ++i) pieces.push_back(visible_pieces[i]);
    restore_visible_rects(saved, saved_count);
    mem_free(saved);
  } else {
    pieces.push_back(base);
  }
  std::vector<int32_t> out;
  for (const QeRect& p : pieces) {
    QeRect c{};
    if (!intersect_rects(p, base, &c) || c.w < 1 || c.h < 1) continue;
    out.insert(out.end(), {c.x, c.x + c.w - 1, c.y, c.y + c.h - 1});
  }
  return out;
}

// The blurred coverage onto the surface in the effect's colour.
void blend(display_rec* d, const figure_style* s, const effect_slot& slot, int32_t kind,
           const gbox_element_raster& e, bool to_screen) {
  const QeRect comp{e.x, e.y, e.w, e.h};
  std::vector<int32_t> rects = blend_pieces(d, s, comp, to_screen);
  if (rects.empty()) return;
  figure_style clip{};
  clip.flags = kStyleElementBoxes;
  clip.clip_rects = rects.data();
  clip.clip_count = int32_t(rects.size() / 4);
  int32_t colour = slot.colour;
  if (kind == kEffectGlow)
    colour = present(s->flags, kStyleFill, s->fill, s->fill_tr)       ? s->fill.index
             : present(s->flags, kStyleOutline, s->pen, s->pen_tr) ? s->pen.index
                                                                    : s->text.index;
  mask_blit how{uint32_t(colour)};
  how.marker = alpha_marker_mode;
  const int32_t t = std::clamp(slot.transparency, 0, 255);
  how.strength = kind == kEffectFace ? t : 255 - t;
  if (kind == kEffectInnerShadow || kind == kEffectFace) {
    how.extra_alpha = static_cast<const uint8_t*>(e.pixels[0]);
    how.mask_dx = e.offset[0] >> 8, how.mask_dy = e.offset[1] >> 8;
    if (!how.extra_alpha) return;
    if (kind == kEffectFace) how.second_colour = uint32_t(slot.colour_word);
  }
  blit_mask(e.surface, d, comp, &clip, how);
}

// The working style: the figure in the effect's colour, without its own effects.
figure_style working_style(const figure_style* s, const effect_slot& slot, int32_t blur) {
  figure_style w = *s;
  if (slot.kind == kEffectInnerShadow)
    for (int32_t* tr : {w.fill_tr, w.pen_tr, w.text_tr}) std::fill(tr, tr + 5, 0);
  w.draw_flags &= ~(kDrawElementBox | kDrawDueOnly);
  w.flags &= ~(kStyleMask | kStyleFace | kStyleShadow);
  if (w.fill.index == kNoColour) w.flags &= ~kStyleFill;
  if (w.flags & kStyleFill) w.flags &= ~kStylePicture;
  const struct {
    uint32_t flag;
    colour_block* c;
    int32_t* tr;
  } parts[] = {{kStyleFill, &w.fill, w.fill_tr}, {kStyleOutline, &w.pen, w.pen_tr}, {kStyleTextInside, &w.text, w.text_tr}};
  for (const auto& part : parts) {
    if (!present(w.flags, part.flag, *part.c, part.tr)) continue;
    part.c->index = slot.colour;
    part.c->word0 = part.c->word1 = 0;
    if (blur > 0) {
      // The raster holds coverage.
      part.c->index = 255 - std::clamp(part.tr[0], 0, 255);
      part.tr[0] = 0;
    }
  }
  return w;
}

// Puts back what the effect changes of the server and the style.
struct EffectScope {
  figure_style* s;
  uint32_t draw_flags;
  FontState font = font_state();
  int32_t offset[2] = {effect_offset[0], effect_offset[1]};
  explicit EffectScope(figure_style* st) : s(st), draw_flags(st->draw_flags) { image_clip_flags.mask = true; }
  ~EffectScope() {
    image_clip_flags.mask = false;
    effect_offset[0] = offset[0], effect_offset[1] = offset[1];
    // The inner drawing may have taken other colours and fonts.
    restore_font_state(font);
    font_state().text_colour = font.text_colour;
    s->draw_flags = draw_flags;
  }
  EffectScope(const EffectScope&) = delete;
  EffectScope& operator=(const EffectScope&) = delete;
};

// What the inner drawing must not touch of the surface.
struct InnerSurface {
  display_rec* d;
  coverage_mask* mask;
  bounding_box* collector;
  int32_t clip_on;
  bool measuring;
  explicit InnerSurface(display_rec* s)
      : d(s), mask(s->clip_region), collector(s->changed_box), clip_on(s->clip_on),
        measuring(test_state_flag(kFlagMeasureOnly) != 0) {
    d->clip_region = nullptr, d->changed_box = nullptr, d->clip_on = 0;
    if (measuring) clear_state_flag(kFlagMeasureOnly);
  }
  ~InnerSurface() {
    d->clip_region = mask, d->changed_box = collector, d->clip_on = clip_on;
    if (measuring) set_state_flag(kFlagMeasureOnly);
  }
  InnerSurface(const InnerSurface&) = delete;
  InnerSurface& operator=(const InnerSurface&) = delete;
};

void copy_raster_fields(effect_slot* to, const effect_slot& from, display_rec* kept) {
  to->raster_x = from.raster_x, to->raster_y = from.raster_y;
  to->raster_w = from.raster_w, to->raster_h = from.raster_h;
  to->raster = kept;
}

}  // namespace

void free_effect_raster(display_rec* r) {
  if (!r) return;
  if (r->flags & kOwnsPixels) mem_free(r->pixels);
  surface_free_bits(r);
  mem_free(r);
}

void draw_figure_effect(display_rec* d, const path_point* points, int32_t count, int32_t kind, figure_style* s,
                        int slot_number) {
  if (!s || !points || count < 1 || (slot_number != 1 && slot_number != 2)) return;
  const bool to_screen = !d;
  if (!d) d = cur_shadow_display;
  if (!d) return;
  const int idx = slot_number - 1;
  const effect_slot slot = s->effects[idx];
  if (slot.kind == 0) return;
  // 1. The slot, the element's entry, the mask flag.
  const uint32_t slot_bit = slot_number == 1 ? kDrawIntoSlot1 : kDrawIntoSlot2;
  EffectScope scope(s);
  s->draw_flags |= slot_bit;
  const bool measure = test_state_flag(kFlagMeasureOnly) != 0;
  gbox_element_box* box = s->element_boxes && s->element_index >= 0 ? &s->element_boxes[s->element_index] : nullptr;
  gbox_element_raster* old = box ? box->rasters[idx] : nullptr;
  // Only an element that records its box, or already has an entry, keeps its raster.
  const bool keep = box && !measure && (old || (s->draw_flags & kDrawElementBox));
  // 2. The points and the working style.
  std::vector<path_point> copy(points, points + count);
  const int32_t blur = std::max(slot.blur, 0);
  figure_style w = working_style(s, slot, blur);
  // 3. The offset vector.
  int vx = slot.distance, vy = 0;
  qe_vector_rotate(0, 0, slot.angle, &vx, &vy);
  const uint32_t tf = s->mode_flags | s->transform_flags;
  // 4. A plain moved copy.
  if (blur == 0 && w.effects[1].kind != kEffectGlow) {
    const int32_t shift = (tf & kTfWholePixels) ? 8 : 0;
    for (path_point& q : copy) q.x = clamp32(int64_t(q.x) + (vx >> shift)), q.y = clamp32(int64_t(q.y) + (vy >> shift));
    w.rotate_centre[0] = clamp32(int64_t(w.rotate_centre[0]) + (vx >> shift));
    w.rotate_centre[1] = clamp32(int64_t(w.rotate_centre[1]) + (vy >> shift));
    const int32_t f = 255 - std::clamp(slot.transparency, 0, 255);
    for (int32_t* tr : {w.fill_tr, w.pen_tr, w.text_tr}) tr[0] = 255 - (255 - std::clamp(tr[0], 0, 255)) * f / 255;
    // Onto the surface itself, keeping its bounds collector.
    w.draw_flags &= ~(kDrawIntoSlot1 | kDrawIntoSlot2);
    w.draw_flags |= kDrawRefreshRect;
    w.effects[0].raster = w.effects[1].raster = nullptr;
    (void)draw_vector_object(to_screen ? nullptr : d, copy.data(), count, kind, &w);
    for (effect_slot& e : w.effects) free_effect_raster(e.raster);
    s->stretched_picture = w.stretched_picture;
    return;
  }
  // 5. The blur sizes, scaled like the figure.
  int64_t bx = 2 * int64_t(blur), by = bx, ox_v = vx, oy_v = vy;
  const bool plain_outline = (s->flags & (kStyleFill | kStyleOutline)) == kStyleOutline && s->pen.index != -1 &&
                             (s->flags & kStyleStretch);
  if (!plain_outline) {
    double gx = 1, gy = 1;
    if (s->element_factors & 1) gx = s->group_scale[0];
    if (s->element_factors & 2) gy = s->group_scale[1];
    const int64_t zxn = s->zoom_x_den > 0 ? s->zoom_x_num : 1, zxd = s->zoom_x_den > 0 ? s->zoom_x_den : 1;
    const int64_t zyn = s->zoom_y_den > 0 ? s->zoom_y_num : 1, zyd = s->zoom_y_den > 0 ? s->zoom_y_den : 1;
    const double sbx = std::clamp(blur * gx, 0.0, double(kBlurLimit)), sby = std::clamp(blur * gy, 0.0, double(kBlurLimit));
    bx = int64_t(zxn * int64_t(sbx) / zxd) * 2, by = int64_t(zyn * int64_t(sby) / zyd) * 2;
    ox_v = int64_t(std::clamp(vx * gx, -1e9, 1e9)) * zxn / zxd;
    oy_v = int64_t(std::clamp(vy * gy, -1e9, 1e9)) * zyn / zyd;
  }
  bx = std::max<int64_t>(bx, 1), by = std::max<int64_t>(by, 1);
  // A blur no raster can hold draws nothing.
  if (bx > kBlurLimit || by > kBlurLimit) return;
  const int32_t v[2] = {clamp32(ox_v), clamp32(oy_v)};
  Key key{};
  key.count = count, key.blur_w = int32_t(bx), key.blur_h = int32_t(by), key.distance = slot.distance;
  if (!plain_outline && (tf & kTfGroup)) key.rotation += s->group_angle;
  if (s->flags & kStyleRotate) key.rotation += s->rotate_angle;
  if ((s->flags & kStyleRotate) && (s->flags & kStyleCentre))
    key.centre[0] = clamp32(int64_t(s->rotate_centre[0]) - points[0].x),
    key.centre[1] = clamp32(int64_t(s->rotate_centre[1]) - points[0].y);
  if (present(s->flags, kStyleOutline, s->pen, s->pen_tr)) key.pen_width = s->pen_width, key.line_style = s->line_style;
  key.style_flags = s->flags;
  key.kind = slot.kind;
  // The inner drawing: no visible-rectangle clipping, no nested effects, margins of the blur.
  w.mode_flags &= ~kTfVisible, w.transform_flags &= ~kTfVisible;
  for (effect_slot& e : w.effects) {
    e.kind = 0, e.raster = nullptr;
    e.margin_x = int32_t(bx), e.margin_y = int32_t(by);
  }
  effect_offset[0] = v[0], effect_offset[1] = v[1];
  const bool moves = slot.kind != kEffectInnerShadow && slot.kind != kEffectFace && slot.kind != kEffectGlow;
  const int32_t half_x = int32_t(bx / 2), half_y = int32_t(by / 2);
  const bool group = (s->flags & kStyleGroup) || (tf & kTfGroup);
  const bool reusable = !(s->flags & (kStyleTextInside | kStylePicture)) || (s->flags & kReusableFlags) == kStyleFill;
  gbox_element_raster* entry = nullptr;
  bool fresh = false;
  {
    const InnerSurface inner(d);
    if (old && old->surface && reusable && key.matches(*old) &&
        same_shape(static_cast<const path_point*>(old->pixels[1]), points, count, kind)) {
      entry = old;
      const auto* kept = static_cast<path_point*>(old->pixels[1]);
      if (group || kept[0].x != points[0].x || kept[0].y != points[0].y) {
        // Placed again: only the raster's rectangle is worked out.
        figure_style place = w;
        place.draw_flags |= kDrawRasterOnly;
        std::vector<path_point> again(points, points + count);
        (void)draw_vector_object(d, again.data(), count, kind, &place);
        const effect_slot& r = place.effects[idx];
        old->x = clamp32(int64_t(r.raster_x) + half_x + (moves ? v[0] >> 8 : 0));
        old->y = clamp32(int64_t(r.raster_y) + half_y + (moves ? v[1] >> 8 : 0));
        std::memcpy(old->pixels[1], points, size_t(count) * sizeof(path_point));
        for (const effect_slot& e : place.effects)
          if (e.raster != old->surface) free_effect_raster(e.raster);
      }
    } else {
      if (old) {
        free_element_raster(old);
        box->rasters[idx] = nullptr;
        old = nullptr;
      }
      entry = new_entry(key, points);
      if (!entry) return;
      const int drawn = draw_vector_object(d, copy.data(), count, kind, &w);
      s->stretched_picture = w.stretched_picture;
      display_rec* raster = w.effects[idx].raster;
      for (const effect_slot& e : w.effects)
        if (e.raster != raster) free_effect_raster(e.raster);
      if (drawn <= 0 || !raster) {
        // Nothing drawn: no pixel and no entry.
        free_effect_raster(raster);
        free_element_raster(entry);
        copy_raster_fields(&s->effects[idx], w.effects[idx], nullptr);
        return;
      }
      entry->surface = raster;
      fresh = true;
      const effect_slot& r = w.effects[idx];
      entry->x = clamp32(int64_t(r.raster_x) + half_x + (moves ? v[0] >> 8 : 0));
      entry->y = clamp32(int64_t(r.raster_y) + half_y + (moves ? v[1] >> 8 : 0));
      entry->w = r.raster_w, entry->h = r.raster_h;
      entry->offset[0] = slot.kind == kEffectInnerShadow ? -v[0] : v[0];
      entry->offset[1] = slot.kind == kEffectInnerShadow ? -v[1] : v[1];
      entry->blur_origin[0] = half_x, entry->blur_origin[1] = half_y;
    }
  }
  if (fresh && !measure) {
    display_rec* r = entry->surface;
    if (slot.kind == kEffectInnerShadow || slot.kind == kEffectFace) {
      // Inside effects: the figure's coverage stays as the weight, the outside is blurred.
      entry->pixels[0] = shifted_coverage(r, half_x, half_y);
      invert_raster(r);
    }
    int32_t ox = 0, oy = 0;
    blur_mask(r, int32_t(bx), int32_t(by), &ox, &oy);
    ++figure_effect_blurs;
  }
  QeRect comp{entry->x, entry->y, entry->w, entry->h};
  if (measure) {
    if (slot.kind == kEffectShadow) comp.x -= half_x, comp.y -= half_y, comp.w += int32_t(bx), comp.h += int32_t(by);
  } else {
    blend(d, s, slot, slot.kind, *entry, to_screen);
  }
  if (d->changed_box && comp.w > 0 && comp.h > 0)
    extend_bounding_box(d, comp.x, comp.y, comp.x + comp.w - 1, comp.y + comp.h - 1);
  // 6. The entry goes to the element, or is freed.
  if (entry == old) {
    copy_raster_fields(&s->effects[idx], s->effects[idx], entry->surface);
    return;
  }
  copy_raster_fields(&s->effects[idx], w.effects[idx], keep ? entry->surface : nullptr);
  if (keep && comp.w > 0 && comp.h > 0) {
    box->rasters[idx] = entry;
  } else {
    free_element_raster(entry);
  }
}

}  // namespace qe
