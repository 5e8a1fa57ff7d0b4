#include "server/forms/drag_image.h"

#include <algorithm>

#include "library/core/signals.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_events.h"
#include "server/forms/icon_select.h"
#include "server/objects/image_setters.h"
#include "server/forms/standin_focus.h"
#include "server/render/icons/icon_lists.h"
#include "server/forms/view_scroll.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/hit_object.h"
#include "server/render/object_redraw.h"
#include "server/text/lists/list_model.h"

namespace qe {
namespace {

constexpr int32_t kMinSide = 32;
constexpr size_t kIconPalette = 62, kIconColours = 126, kIconMask = 638, kIconBytes = 766;
constexpr int32_t kIconSide = 32;
constexpr char16_t kInlineIcon = 4;
constexpr int32_t kInlineIconUnits = 8;
constexpr int32_t kEdgeZone = 32;
constexpr uint32_t kFirstStepMs = 200, kNextStepMs = 100;
constexpr int32_t kIconScroll = 32;
constexpr uint8_t kStatMultiSelect = 0x80;
constexpr int16_t kTextVertical = 0x100, kIconVertical = 0x900;

// A 766-byte icon (in-memory planes): 4-bit colours bottom-up, the masked
// pixels transparent.
std::vector<uint32_t> icon_pixels(const uint8_t* icon) {
  std::vector<uint32_t> px(size_t(kIconSide * kIconSide));
  for (int32_t row = 0; row < kIconSide; ++row)
    for (int32_t col = 0; col < kIconSide; ++col) {
      const int32_t i = row * kIconSide + col;
      const uint8_t pair = icon[kIconColours + size_t(i / 2)];
      const uint8_t index = i % 2 ? pair & 0x0f : pair >> 4;
      const bool masked = (icon[kIconMask + size_t(i / 8)] >> (i % 8)) & 1;
      const uint8_t* p = icon + kIconPalette + 4 * index;
      const uint32_t argb = 0xff000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      px[size_t((kIconSide - 1 - row) * kIconSide + col)] = masked ? 0 : argb;
    }
  return px;
}

std::vector<uint32_t> scaled(const std::vector<uint32_t>& src, int32_t w, int32_t h, int32_t n) {
  std::vector<uint32_t> out(size_t(n) * size_t(n));
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x)
      out[size_t(y) * size_t(n) + size_t(x)] = src[size_t(int64_t(y) * h / n) * size_t(w) + size_t(int64_t(x) * w / n)];
  return out;
}

std::u16string without_icons(const char16_t* label) {
  std::u16string out;
  if (!label) return out;
  for (size_t i = 0; label[i];) {
    if (label[i] == kInlineIcon) {
      int32_t n = 0;
      while (n < kInlineIconUnits && label[i + size_t(n)]) ++n;
      i += size_t(n);
      continue;
    }
    out += label[i++];
  }
  return out;
}

bool is_list(const obj_rec* o) { return o && (o->typ == QE_L_BOX || o->typ == QE_I_BOX); }

list_rec* text_list(const obj_rec* o) {
  RscGlobals& g = rsc();
  if (!o || o->typ != QE_L_BOX || o->structur < 0 || o->structur >= g.list_count || !g.lists) return nullptr;
  return &g.lists[o->structur];
}

int32_t& drop_position(const obj_rec* o) { return o->typ == QE_L_BOX ? list_drop_row(o) : icon_drop_item(o); }

// The list's rectangle on the screen; false when its window has no area.
bool view_of(obj_rec* o, QeRect* r) {
  draw_env* env = alloc_env();
  const bool ok = select_window_area(o, 0) == 0;
  if (ok) *r = {drawing_state().origin_x + o->x, drawing_state().origin_y + o->y, o->width, o->height};
  free_env(env);
  return ok;
}

// The zone timer of the scrolling.
struct Zone {
  const obj_rec* list = nullptr;
  int32_t edge = 0;  // 0 none; -1 the top or left, 1 the bottom or right
  uint32_t entered = 0, last_step = 0;
  bool stepped = false;
};
Zone zone;

// The edge zone the pointer is in: -1 the top (or left), 1 the bottom (or
// right), 0 none.
int32_t edge_of(const QeRect& v, bool vertical) {
  const PointerPosition& p = pointer_position();
  if (!point_in_box(v, p.x, p.y)) return 0;
  if (vertical) {
    if (p.y >= v.y + v.h - kEdgeZone) return -1;  // y grows upwards: the top edge
    if (p.y < v.y + kEdgeZone) return 1;
    return 0;
  }
  if (p.x < v.x + kEdgeZone) return -1;
  if (p.x >= v.x + v.w - kEdgeZone) return 1;
  return 0;
}

int32_t scroll_step(obj_rec* o, int32_t edge, bool vertical) {
  if (o->typ == QE_L_BOX) return ScrollWindow(0, nullptr, o, o->v_pos + edge, o->h_pos), 1;
  return vertical ? scroll_icon_list(o, 0, edge * kIconScroll) : scroll_icon_list(o, edge * kIconScroll, 0);
}

int32_t auto_scroll(obj_rec* o) {
  const bool vertical = o->typ == QE_L_BOX ? (o->elements & kTextVertical) != 0 : (o->elements & kIconVertical) != 0;
  if (o->typ == QE_L_BOX && !vertical) return 0;
  QeRect v{};
  const int32_t edge = drop_position(o) >= 0 && view_of(o, &v) ? edge_of(v, vertical) : 0;
  const uint32_t now = qe_get_ticks();
  if (edge == 0 || zone.list != o || zone.edge != edge) {
    zone = edge ? Zone{o, edge, now, 0, false} : Zone{};
    return 0;
  }
  if (now - zone.entered < kFirstStepMs) return 0;
  if (zone.stepped && now - zone.last_step < kNextStepMs) return 0;
  zone.stepped = true, zone.last_step = now;
  return scroll_step(o, edge, vertical);
}

void redraw_position(obj_rec* o, int32_t element, int32_t mode) {
  if (element < 0) return;
  if (o->typ == QE_L_BOX) (void)redraw_obj(o, element, 1);
  else draw_icon_list_item(o, element, -1, mode);
}

}  // namespace

DragImage& drag_image() {
  static DragImage image;
  return image;
}

void clear_drag_image() { drag_image() = DragImage{}; }

void create_drag_image(int32_t size, int32_t count, const DragPicture* picture, const char16_t* label) {
  clear_drag_image();
  DragImage& d = drag_image();
  const int32_t n = std::max(size, kMinSide);
  if (picture && picture->icon) {
    d.pixels = scaled(icon_pixels(picture->icon), kIconSide, kIconSide, n);
  } else if (picture && picture->pixels && picture->width > 0 && picture->height > 0) {
    const std::vector<uint32_t> src(picture->pixels, picture->pixels + size_t(picture->width) * size_t(picture->height));
    d.pixels = scaled(src, picture->width, picture->height, n);
  }
  if (!d.pixels.empty()) d.size = n;
  d.label = without_icons(label);
  d.count = count;
  if (!d.present()) clear_drag_image();
}

int32_t count_selected_items(obj_rec* object, int32_t row, int32_t* first) {
  // The list's rows live in its own resource.
  RscScope scope;
  if (object) {
    const int32_t rsc = rsc_of_tree(object);
    if (rsc >= 0) (void)rs_change(rsc);
  }
  const bool multi = object && (object->event_mode == 2 || (object->event_mode == 1 && (object->stat & kStatMultiSelect)));
  int32_t n = 0, at = -1;
  if (multi && object->typ == QE_L_BOX) {
    const list_rec* l = text_list(object);
    for (int32_t i = 0; l && l->marks && l->lines && i < l->line_count; ++i)
      if ((l->marks[i / 8] >> (i % 8)) & 1) {
        if (at < 0) at = i;
        ++n;
      }
  } else if (multi && object->typ == QE_I_BOX) {
    n = icon_list_marked(object, &at);
  }
  if (n == 0) n = 1, at = row;
  if (first) *first = at;
  return n;
}

int32_t show_drop_target(int32_t window, int32_t object_id, int32_t element, int32_t mode) {
  window_rec* w = find_window_by_handle(window);
  obj_rec* o = nullptr;
  for (obj_rec* e = w && w->tree ? w->tree + 1 : nullptr; e && e->typ != QE_END_OF_TREE && !o; ++e)
    if (e->name == object_id) o = e;
  if (!is_list(o)) return -1;
  // The list and its rows belong to the window's resource.
  RscScope scope;
  if (w->resource >= 0 && rs_change(w->resource) < 0) return -1;
  if (mode != 0 && mode != 1) return auto_scroll(o);
  int32_t& at = drop_position(o);
  const int32_t old = at, now = mode == 1 ? element : -1;
  if (old == now) return 0;
  at = now;
  if (zone.list == o && now < 0) zone = Zone{};
  redraw_position(o, old, 0);
  redraw_position(o, now, 1);
  return 1;
}

void reset_drop_scrolling() { zone = Zone{}; }

}  // namespace qe
