#include "server/win32/pointer_confine.h"

#include <algorithm>

#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/screen_lists.h"
#include "server/objects/window_areas.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_poll.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {
namespace {

constexpr int kFlagActive = 77, kFlagRectangle = 78, kFlagHeld = 79, kFlagHeldAlso = 80, kFlagOption = 160;
constexpr uint32_t kAttrNoWorkArea = 0x800;
constexpr uint32_t kFlagsClipMode = 0xff0000;
constexpr int32_t kSourceGiven = 0x00, kSourcePicture = 0x10, kSourceFrame = 0x20, kSourceLast = 0x30;

void lift_clip() {
  ConfinementRequest& c = confinement_request();
  platform::Display* d = screen_state().display.get();
  if (c.clipped && d) (void)d->confine_pointer(nullptr);
  c.clipped = false;
}

// The object's rectangle in server coordinates: a list's, window's, graphic
// box's or bitmap's work area (its client box, or its frame for 0x20; for a
// graphic box and 0x10 the given picture rectangle), else its own box. False when the areas cannot be computed.
// A graphic box's picture rectangle in its client area: scaled by its view and
// moved by its scroll offset, cut to the client area.
QeRect picture_rect(const obj_rec* o, const QeRect& client, const QeRect& given) {
  const gbox_rec* box = gbox_of_object(o);
  if (!box) return client;
  const int32_t x0 = client.x + gbox_scale_coord(box, given.x, 0) + box->view_offset[0];
  const int32_t y0 = client.y + gbox_scale_coord(box, given.y, 1) + box->view_offset[1];
  const int32_t x1 = x0 + gbox_scale_coord(box, given.w, 0), y1 = y0 + gbox_scale_coord(box, given.h, 1);
  const int32_t l = std::max(x0, client.x), b = std::max(y0, client.y);
  const int32_t r = std::min(x1, client.x + client.w), t = std::min(y1, client.y + client.h);
  return QeRect{l, b, std::max(r - l, 0), std::max(t - b, 0)};
}

bool object_rect(const obj_rec* o, int32_t source, const QeRect& given, QeRect* out) {
  const bool has_areas = o->typ == QE_L_BOX || o->typ == QE_FIRSTOBJECT || o->typ == QE_G_BOX || o->typ == QE_BITMAP;
  const bool picture = source == kSourcePicture && o->typ == QE_G_BOX;
  if (!has_areas || (o->attr & kAttrNoWorkArea)) {
    *out = obj_screen_rect(o);
    if (picture) *out = picture_rect(o, *out, given);
    return true;
  }
  area_rec a;
  // A window's tree holds server coordinates; other objects move with it.
  const int32_t at = o->typ == QE_FIRSTOBJECT ? 0 : -1;
  if (calc_obj_work_area(o, &a, at, at) != 0) return false;
  *out = a.rect[source == kSourceFrame ? kAreaObject : kAreaClient];
  if (picture) *out = picture_rect(o, *out, given);
  return true;
}

window_rec* window_of_tree(int32_t tree) { return tree >= 0 ? find_window_of_obj(find_obj(tree, -1)) : nullptr; }

void remember(window_rec* w, int32_t mode, int32_t tree, int32_t object, const QeRect& given) {
  if (!w) return;
  w->flags = (w->flags & ~kFlagsClipMode) | (uint32_t(mode) & 0xff) << 16;
  w->clip_request = {tree, object, given.x, given.y, given.w, given.h, 0};
}

}  // namespace

void set_pointer_flags(const QeRect* r, int32_t flags) {
  if (pointer_mode() == 0) flags = 0;
  ConfinementRequest& c = confinement_request();
  if (r && (flags & (kClipWhilePressed | kClipOption))) {
    c.x = r->x, c.y = r->y, c.w = r->w, c.h = r->h;
    if (flags & kClipOption) set_state_flag(kFlagOption);
    if (flags & 0x2) set_state_flag(kFlagHeldAlso);
    if (flags & 0x1) set_state_flag(kFlagHeld);
    set_state_flag(kFlagActive);
    c.active = true;
    c.while_pressed = flags & kClipWhilePressed;
    return;
  }
  for (int f : {kFlagOption, kFlagHeldAlso, kFlagHeld, kFlagActive}) clear_state_flag(f);
  c.active = c.while_pressed = false;
  lift_clip();
}

void set_cursor_pos(int32_t x, int32_t y) {
  lift_clip();
  clear_state_flag(kFlagHeldAlso);
  // Polling clips again only for a request that flag 79 still holds.
  ConfinementRequest& c = confinement_request();
  c.while_pressed = c.while_pressed && test_state_flag(kFlagHeld);
  // The stored position follows at once; the display's move reports the same.
  pointer_position().x = x;
  pointer_position().y = y;
  if (platform::Display* d = screen_state().display.get()) (void)d->warp_pointer({x, display_size().max_y - y});
}

int32_t clip_cursor(int32_t mode, int32_t tree, int32_t object, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t source = mode & kClipSource;
  const QeRect given{x, y, w, h};
  QeRect r = given;
  bool have_rect = true;
  window_rec* record = nullptr;
  if (source == kSourceGiven) {
    record = window_of_tree(tree);
  } else {
    const obj_rec* o = find_obj(tree, object);
    if (!o || !obj_is_visible(o)) return -1;
    record = find_window_of_obj(o);
    have_rect = source <= kSourceLast && object_rect(o, source, given, &r);
  }
  have_rect = have_rect && r.w > 0 && r.h > 0;
  const bool remembered = !(uint32_t(mode) & kClipNotRemembered);
  if (remembered) remember(record, mode, tree, object, given);
  if ((mode & kClipWhilePressed) && have_rect && remembered) set_state_flag(kFlagRectangle);
  else clear_state_flag(kFlagRectangle);
  if (mode & 0x1) {
    set_state_flag(kFlagHeld);
  } else {
    clear_state_flag(kFlagHeld);
    if (window_rec* t = window_of_tree(tree)) t->clip_request.flag = 0;
  }
  if ((mode & kClipWhilePressed) && have_rect) set_pointer_flags(&r, mode & (kClipWhilePressed | kClipOption));
  else set_pointer_flags(nullptr, 0);
  return 0;
}

}  // namespace qe

namespace qe::handlers {

// The library sends the tree and object first, then the mode.
int32_t clip_cursor(Call& call) {
  return qe::clip_cursor(call.arg[2], call.arg[0], call.arg[1], call.arg[3], call.arg[4], call.arg[5], call.arg[6]);
}

}  // namespace qe::handlers
