// A scrolled graphic box: the browser moves the part it has itself and gets
// pictures of the uncovered stripes only.
#include <cstdlib>

#include "server/forms/gestures.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "web_display.h"
#include "web_state.h"

namespace qe {

WebScroll& web_scroll() {
  static WebScroll s;
  return s;
}

int httpd_scroll_area(const obj_rec* o, const QeRect& area, int32_t dx, int32_t dy) {
  const WebState& ws = web_state();
  if (!o || (!ws.clients_present && !ws.adding_client) || area.w <= 0 || area.h <= 0) return 0;
  if (std::abs(dx) >= area.w || std::abs(dy) >= area.h) {
    // Nothing stays: the whole area goes again.
    (void)httpd_msg(reinterpret_cast<intptr_t>(o), 37, reinterpret_cast<intptr_t>(&area));
    return 1;
  }
  WebScroll& s = web_scroll();
  const WebScroll saved = s;
  s.on = true;
  s.kept[0] = area.x + (dx < 0 ? -dx : 0);
  s.kept[1] = area.y + (dy < 0 ? -dy : 0);
  s.kept[2] = area.w - std::abs(dx);
  s.kept[3] = area.h - std::abs(dy);
  s.kept[4] = area.x + (dx > 0 ? dx : 0);
  s.kept[5] = area.y + (dy > 0 ? dy : 0);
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
  s = saved;
  return sent;
}

}  // namespace qe
