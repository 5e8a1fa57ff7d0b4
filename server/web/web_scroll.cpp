// A scrolled graphic box: the browser moves the part it has itself and gets
// pictures of the uncovered stripes only.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

#include "server/forms/gestures.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/screen_lists.h"
#include "server/objects/object.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_state.h"
#include "web_display.h"
#include "web_state.h"

namespace qe {

WebScroll& web_scroll() {
  static WebScroll s;
  return s;
}

namespace {

// The kept part of another object, moved to its window's coordinates (from
// the window's top left) for the window's next part.
void hold(const obj_rec* o, WebScroll& s) {
  const window_rec* w = find_window_of_obj(o);
  QeRect from{}, to{};
  if (!w || !object_region_on_screen(o, {int32_t(s.kept[0]), int32_t(s.kept[1]), int32_t(s.kept[2]), int32_t(s.kept[3])}, &from) ||
      !object_region_on_screen(o, {int32_t(s.kept[4]), int32_t(s.kept[5]), int32_t(s.kept[2]), int32_t(s.kept[3])}, &to))
    return;
  const long top = long(w->y) + w->h;
  const long held[6] = {long(from.x) - w->x, top - from.y - from.h, from.w, from.h, long(to.x) - w->x, top - to.y - to.h};
  std::copy(std::begin(held), std::end(held), std::begin(s.held));
  s.held_window = w->window;
  s.held_object = o;
}

}  // namespace

bool httpd_scroll_offset(const obj_rec* o, QeRect* visible) {
  const gbox_rec* box = o && o->typ == QE_G_BOX ? gbox_of_object(o) : nullptr;
  if (!box || !visible) return false;
  const GboxViewState& s = gbox_view_state(box);
  if (s.scroll_range[0] <= 0 && s.scroll_range[1] <= 0) return false;
  QeRect inner{};
  if (!object_region_on_screen(o, {0, 0, INT32_MAX / 2, INT32_MAX / 2}, &inner)) return false;
  *visible = {std::max(s.scroll_pos[1], 0), std::max(s.scroll_pos[0], 0), inner.w, inner.h};
  return true;
}

int httpd_scroll_area(const obj_rec* o, const QeRect& area, int32_t dx, int32_t dy) {
  const WebState& ws = web_state();
  if (!o || (!ws.clients_present && !ws.adding_client) || area.w <= 0 || area.h <= 0) return 0;
  if (std::abs(dx) >= area.w || std::abs(dy) >= area.h) {
    // Nothing stays: the whole area goes again, another object's with its
    // next refresh.
    if (o->typ != QE_G_BOX) return 0;
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 37, reinterpret_cast<intptr_t>(&area));
    return 1;
  }
  WebScroll& s = web_scroll();
  const WebScroll saved = s;
  s.kept[0] = area.x + (dx < 0 ? -dx : 0);
  s.kept[1] = area.y + (dy < 0 ? -dy : 0);
  s.kept[2] = area.w - std::abs(dx);
  s.kept[3] = area.h - std::abs(dy);
  s.kept[4] = area.x + (dx > 0 ? dx : 0);
  s.kept[5] = area.y + (dy > 0 ? dy : 0);
  if (o->typ != QE_G_BOX) {
    hold(o, s);
    return 0;
  }
  s.on = true;
  s.wait = gesture_state().frame_interval;
  int sent = 0;
  if (dx) {
    const QeRect stripe{dx > 0 ? area.x : area.x + area.w + dx, area.y, std::abs(dx), area.h};
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 37, reinterpret_cast<intptr_t>(&stripe));
    ++sent;
  }
  if (dy) {
    const QeRect stripe{area.x, dy > 0 ? area.y : area.y + area.h + dy, area.w, std::abs(dy)};
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 37, reinterpret_cast<intptr_t>(&stripe));
    ++sent;
  }
  const WebScroll now = s;
  s = saved;
  // What the box's commands did to a held scroll stands.
  s.held_window = now.held_window, s.held_object = now.held_object;
  std::copy(std::begin(now.held), std::end(now.held), std::begin(s.held));
  return sent;
}

bool httpd_scroll_list(const obj_rec* o, const QeRect& client, int32_t dx, int32_t dy) {
  const WebState& ws = web_state();
  if (!o || o->typ != QE_L_BOX || (!ws.clients_present && !ws.adding_client)) return false;
  if ((dx != 0) == (dy != 0) || std::abs(dx) >= client.w || std::abs(dy) >= client.h) return false;
  const window_rec* w = find_window_of_obj(o);
  // Browsers that lack the list get it whole anyway.
  if (!w || !object_placed(w->window, o->name)) return false;
  QeRect inner{};
  if (!object_region_on_screen(o, {0, 0, INT32_MAX / 2, INT32_MAX / 2}, &inner)) return false;
  const QeRect area{client.x - inner.x, inner.y + inner.h - (client.y + client.h), client.w, client.h};
  (void)httpd_scroll_area(o, area, dx, dy);
  const WebScroll& s = web_scroll();
  return s.held_object == o && s.held_window == w->window;
}

void httpd_scroll_list_done(const obj_rec* o, const QeRect& client, int32_t dx, int32_t dy, bool v_bar, bool h_bar) {
  if (!o) return;
  const QeRect base = obj_screen_rect(o);
  // Server rows count upwards: content moving up uncovers the bottom rows.
  QeRect parts[3] = {
      dy < 0   ? QeRect{client.x, client.y, client.w, -dy}
      : dy > 0 ? QeRect{client.x, client.y + client.h - dy, client.w, dy}
      : dx < 0 ? QeRect{client.x + client.w + dx, client.y, -dx, client.h}
               : QeRect{client.x, client.y, dx, client.h},
      v_bar ? QeRect{client.x + client.w, base.y, base.x + base.w - (client.x + client.w), base.h} : QeRect{},
      h_bar ? QeRect{base.x, base.y, base.w, client.y - base.y} : QeRect{},
  };
  for (const QeRect& p : parts) {
    if (p.w <= 0 || p.h <= 0) continue;
    note_fragment(o, p.x - base.x, base.y + base.h - (p.y + p.h), p.w, p.h);
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 12, 0);
  }
  // A part that did not go leaves nothing held for a later one.
  WebScroll& s = web_scroll();
  if (s.held_object == o) s.held_window = 0, s.held_object = nullptr;
  forget_fragment(o);
}

}  // namespace qe
