// How an object is laid out and painted: its font (44), a graphic box's tool
// words (151), zoom and stretch (6), size and position (130) and its colour or
// the system colours (172).
#include <algorithm>
#include <climits>
#include <cstring>

#include "server/core/design_colors.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/window_ops.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/standin_object_changes.h"
#include "server/objects/window_areas.h"
#include "server/forms/new_design.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

constexpr int32_t kTransparent = 254, kInherit = 255;
constexpr int32_t kSystemColours = -2;
constexpr int32_t kNoTree = -100;
constexpr int32_t kMaximisedEvent = -9;
constexpr uint32_t kAttrUseBackground = 0x1000;
constexpr uint32_t kAttrTransparent = 0x1800;
constexpr uint32_t kAttrMaximised = 0x40;

int32_t refuse(int32_t word) {
  error_word = word;
  return -1;
}

gbox_rec* gbox_of(const obj_rec* o) {
  RscGlobals& g = rsc();
  return o->structur >= 0 && o->structur < g.gbox_count && g.gboxes ? &g.gboxes[o->structur] : nullptr;
}

// The graphic box's seven tool words and its zoom pair follow the stored view.
constexpr int kToolWords = 7, kFirstToolWord = 14, kZoomWords = 21;
// A bitmap's view: zoom x and y in bytes 1 and 2 of v_pos, stretch x and y
// in v_step and h_length.

bool acceptable_colour(int32_t c) {
  if (c == kTransparent || c == kInherit || c == -1) return true;
  if (c >= 0x1000000 && c <= 0x1ffffff) return true;
  return c >= 0 && c <= 253 && server_palette().use_counts[size_t(c)] > 0;
}

uint8_t& hyperlink_colour(int32_t id) {
  static uint8_t bytes[2] = {};
  return bytes[id == 294 ? 1 : 0];
}

int32_t system_colour(int32_t id, int32_t colour) {
  if (id == 261 || id == 262 || id == 297 || id == 298) return 0;
  if (id == 293 || id == 294) {
    hyperlink_colour(id) = uint8_t(colour);
    return 0;
  }
  int32_t* slot = system_colour_slot(id);
  if (!slot) return refuse(kErrSystemColour);
  *slot = colour;
  return 0;
}

// The window's frame offsets: client origin minus frame origin.
bool window_areas_for(const obj_rec* tree, int32_t x, int32_t y, int32_t w, int32_t h, area_rec* out) {
  return calculate_window(x, y, w, h, tree->elements, 0, out, 0, 0) == 0;
}

}  // namespace

int32_t set_obj_font(obj_rec* o, int32_t height, int32_t style) {
  const bool self_drawn = (o->typ == QE_TEXT || o->typ == QE_ETEXT) && !obj_hidden(o);
  if (self_drawn) (void)set_attr(o, kAttrInvisible, 1);
  o->font_height = uint8_t(height);
  const uint32_t s = uint32_t(style);
  if ((s & 0xff00) && !(s & ~0xff07u)) {
    o->font_type = uint8_t(s & 0x7);
    o->ext_data[1] = uint8_t(s >> 8);
  } else {
    o->font_type = uint8_t(s);
    o->ext_data[1] = 0;
  }
  if (self_drawn) (void)set_attr(o, kAttrInvisible, 0);
  else if (!obj_hidden(o)) redraw_obj(o);
  return 0;
}

int32_t set_color(int32_t tree, int32_t number, int32_t colour) {
  if (!acceptable_colour(colour)) return refuse(kErrColour);
  if (tree == kSystemColours) return system_colour(number, colour);
  if (tree == -1 && number == -1) {
    if (colour >= 0x1000000) new_design(colour);
    return 0;
  }
  obj_rec* o = find_obj_writable(tree, number);
  if (!o) return -1;
  if (colour >= 0x1000000) {
    o->ext_data[5] = uint8_t(colour >> 16);
    if (!(colour & 0xff00)) o->ext_data[4] = uint8_t(colour);
    return 0;
  }
  const uint8_t c = uint8_t(colour);
  if (c == o->color) return 0;
  const int16_t t = o->typ;
  if (t == QE_TEXT || t == QE_ETEXT || t == QE_SWITCH || t == QE_FIRSTOBJECT || t == QE_GROUP_BOX) {
    Object copy = *o;
    if (colour == kTransparent) {
      copy.attr |= kAttrTransparent;
      copy.elements = 0;
      copy.color = kInherit;
    } else {
      if (!(o->ext_data[5] & 1)) copy.attr &= ~kAttrUseBackground;
      copy.color = c;
    }
    return set_obj_desc(o, &copy);
  }
  o->color = c;
  if (o->attr & 0x800000) o->v_length = (o->v_length & ~0xff) | c;
  if (!obj_hidden(o)) redraw_obj(o);
  return 0;
}

namespace {

constexpr int32_t kFlagRelative = 0x1, kFlagDrawnRects = 0x10, kFlagClientGiven = 0x20, kFlagMaximise = 0x40;
constexpr int32_t kFlagKeepDesignRatio = 0x80;
// Sizes a client may give: -1 keeps; no screen is larger.
constexpr int32_t kLargestSize = 32767;

int32_t refuse_size() {
  error_word = (kSetModule << 24) | ((__LINE__ & 0xffff) << 8) | 10;  // wrong parameter(s)
  return -1;
}

// A maximised window maximised again: its areas and, once, its tree's
// rectangle follow the maximised place.
int32_t maximise(obj_rec* o) {
  window_rec* wr = find_window_of_obj(o);
  (void)restore_window(wr);
  (void)maximize_window(wr, nullptr);
  wr = find_window_of_obj(o);
  if (wr) {
    auto* areas = static_cast<area_rec*>(wr->area_record);
    area_rec scratch;
    if (!areas) areas = &scratch;
    if (calc_window_areas(o, areas) == 0 && !(o->attr & kAttrGeometryTaken) && area_present(areas->rect[kAreaClient])) {
      const QeRect& client = areas->rect[kAreaClient];
      o->x = client.x, o->y = client.y, o->width = client.w, o->height = client.h;
      o->attr |= kAttrGeometryTaken;
    }
    (void)post_task_event(wr->task, o->name, kMaximisedEvent, 0, -1, -1, -1, 0, 0, 0, 0);
  }
  (void)update_window_geometry(o);
  return 1;
}

// A window given only a place without flag 0x20 is given its frame's place:
// the client area lies inside it by the frame's offsets, and keeps its size.
void place_client_area(obj_rec* o, Object* copy, int32_t x, int32_t y) {
  area_rec a;
  if (calc_window_areas(o, &a) != 0 || !area_present(a.rect[kAreaClient]) || !area_present(a.rect[kAreaObject]))
    return;
  const QeRect& frame = a.rect[kAreaObject];
  const QeRect& client = a.rect[kAreaClient];
  if (x != -1) copy->x = int32_t(std::clamp<int64_t>(int64_t(x) + client.x - frame.x, INT32_MIN, INT32_MAX));
  if (y != -1) copy->y = int32_t(std::clamp<int64_t>(int64_t(y) + client.y - frame.y, INT32_MIN, INT32_MAX));
  copy->width = client.w, copy->height = client.h;
}

// Flag 0x10: the given rectangle was a design rectangle; the drawn ones
// follow from the designs, a window's objects unscaled, another object
// scaled by the tree's size over its design size.
void refresh_drawn_rects(obj_rec* o, const Object& given) {
  obj_rec* head = tree_head(o);
  if (o == head) {
    for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r)
      if (r->design_rect[2] || r->design_rect[3])
        r->x = r->design_rect[0], r->y = r->design_rect[1], r->width = r->design_rect[2], r->height = r->design_rect[3];
    return;
  }
  o->design_rect[0] = given.x, o->design_rect[1] = given.y;
  o->design_rect[2] = given.width, o->design_rect[3] = given.height;
  const int64_t w = head->width, h = head->height;
  const int64_t dw = head->design_rect[2] > 0 ? head->design_rect[2] : w;
  const int64_t dh = head->design_rect[3] > 0 ? head->design_rect[3] : h;
  if (dw <= 0 || dh <= 0) return;
  o->x = int32_t(given.x * w / dw), o->width = int32_t(given.width * w / dw);
  o->y = int32_t(given.y * h / dh), o->height = int32_t(given.height * h / dh);
}

}  // namespace

int32_t change_obj_size(int32_t tree, int32_t number, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags) {
  if (tree == kNoTree) return 0;
  obj_rec* o = find_obj_writable(tree, number);
  if (!o) return -1;
  if (w < -1 || h < -1 || w > kLargestSize || h > kLargestSize) return refuse_size();
  const bool window = o->typ == QE_FIRSTOBJECT;
  if (window && (flags & kFlagMaximise) && w == -1 && (o->attr & kAttrMaximised)) return maximise(o);
  Object copy = *o;
  if (x != -1) copy.x = x;
  if (y != -1) copy.y = y;
  if (w != -1) copy.width = w;
  if (h != -1) copy.height = h;
  if (flags & kFlagRelative) {
    for (obj_rec* r = tree_head(o) + 1; r->typ != QE_END_OF_TREE; ++r)
      if (r->name == o->refer_to_obj && r != o) {
        const int64_t rx = int64_t(r->x) + x, ry = int64_t(r->y) + r->height + y;
        if (rx < INT32_MIN || rx > INT32_MAX || ry < INT32_MIN || ry > INT32_MAX) return refuse_size();
        copy.x = int32_t(rx), copy.y = int32_t(ry);
        break;
      }
  }
  if (window && flags) {
    if (w == -1 && h == -1 && !(flags & kFlagClientGiven)) {
      place_client_area(o, &copy, x, y);
      flags |= kFlagClientGiven;
    }
    copy.attr = (copy.attr & ~0x60u) | (uint32_t(flags) & 0x60);
    copy.attr = (copy.attr & ~0x202u) | (uint32_t(flags) & 0x202);
  }
  if (number == -1 || window) {
    area_rec now{}, next{};
    const bool computed = window_areas_for(o, o->x, o->y, o->width, o->height, &now) &&
                          window_areas_for(o, copy.x, copy.y, copy.width, copy.height, &next);
    const bool same = computed ? std::memcmp(&now, &next, sizeof now) == 0
                               : copy.x == o->x && copy.y == o->y && copy.width == o->width && copy.height == o->height;
    if (same && copy.attr == o->attr) return 0;
    copy.attr |= kAttrGeometryTaken;
  }
  const uint32_t kept = o->attr & 0x8000c000u;
  const int32_t old_w = o->width, old_h = o->height;
  const int32_t result = set_obj_desc(o, &copy);
  o->attr = (o->attr & ~0x8000c000u) | kept;
  obj_rec* head = tree_head(o);
  if ((flags & kFlagKeepDesignRatio) && o == head && old_w > 0 && old_h > 0 &&
      (head->design_rect[2] != old_w || head->design_rect[3] != old_h)) {
    head->design_rect[2] = int32_t(int64_t(head->design_rect[2]) * head->width / old_w);
    head->design_rect[3] = int32_t(int64_t(head->design_rect[3]) * head->height / old_h);
  } else if ((flags & kFlagDrawnRects) && result == 0) {
    refresh_drawn_rects(o, copy);
  }
  return result;
}

namespace handlers {

int32_t set_obj_font(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  return o ? qe::set_obj_font(o, c.arg[2], c.arg[3]) : -1;
}

int32_t set_obj_tool(Call& c) {
  obj_rec* o = find_obj(c.arg[0], c.arg[1]);
  if (!o) return -1;
  if (o->typ != QE_G_BOX) return refuse(kErrToolType);
  gbox_rec* g = gbox_of(o);
  if (!g) return 0;
  for (int i = 0; i < kToolWords; ++i) g->stored[kFirstToolWord + i] = c.arg[2 + i];
  return 0;
}

int32_t set_obj_zoom(Call& c) {
  obj_rec* o = find_obj(c.arg[0], c.arg[1]);
  if (!o) return -1;
  const int32_t zx = c.arg[2], zy = c.arg[3];
  if (c.arg[4] == 1) {
    if (o->typ != QE_BITMAP) return refuse(kErrStretchType);
    if (zx != -1) o->v_step = int16_t(zx);
    if (zy != -1) o->h_length = int16_t(zy);
    o->v_pos &= ~0xffff00;
  } else if (o->typ == QE_ICON || o->typ == QE_BITMAP) {
    o->v_pos = int32_t((uint32_t(o->v_pos) & ~0xffff00u) | (uint32_t(zx & 0xff) << 8) | (uint32_t(zy & 0xff) << 16));
    o->v_step = 0, o->h_length = 0;
  } else if (o->typ == QE_G_BOX) {
    if (gbox_rec* g = gbox_of(o)) g->stored[kZoomWords] = zx, g->stored[kZoomWords + 1] = zy;
  } else {
    return refuse(kErrZoomType);
  }
  if (!obj_hidden(o)) redraw_obj(o);
  return 0;
}

int32_t change_obj_size(Call& c) {
  return qe::change_obj_size(c.arg[0], c.arg[1], c.arg[2], c.arg[3], c.arg[4], c.arg[5], c.arg[6]);
}

int32_t set_color(Call& c) { return qe::set_color(c.arg[0], c.arg[1], c.arg[2]); }

}  // namespace handlers
}  // namespace qe
