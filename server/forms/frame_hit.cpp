#include "server/forms/frame_hit.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "server/core/pointer_hit.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/object_event.h"
#include "server/forms/splitters.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"

namespace qe {
namespace {

constexpr uint32_t kAttrServerFrame = 0x800;
constexpr uint32_t kHandleResizable = 0x40000, kHandleDragAnywhere = 0x200, kHandleFocus = 0x1;
constexpr int32_t kFrameParts = 0x2 | 0x4 | 0x10 | 0x1000 | 0x2000;
constexpr uint32_t kMiddleOrRight = 2 | 4;
// In this resource the whole window drags.
constexpr const char* kClipboardPlacement = "ClipboardPlacementWindow";

bool in(const QeRect& r, int32_t x, int32_t y) {
  return area_present(r) && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}
bool in_inclusive(int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
  return x >= rx && x <= rx + rw && y >= ry && y <= ry + rh;
}

// The buttons of a window drawn through its own buffer; -1 none.
int32_t button_part(const obj_rec* tree, const area_rec& a, int32_t x, int32_t y) {
  const int32_t parts = uint16_t(tree->elements);
  const QeRect& icon = a.rect[kAreaClose];
  const QeRect& inner = a.rect[kAreaInner];
  const QeRect& caption = a.rect[kAreaCaption];
  if ((parts & 0x2) && area_present(icon)) {
    // At the right end it is the close button; at the left the system icon.
    const bool close = icon.w > 10 && icon.x > inner.x + inner.w / 2;
    if (in(icon, x, y)) return close ? kHitCloseButton : kHitSystemIcon;
    if (close && in({inner.x, caption.y, caption.h, caption.h}, x, y)) return kHitSystemIcon;
  }
  if ((parts & 0x2000) && in(a.rect[kAreaMinimise], x, y)) return kHitMinimiseButton;
  if ((parts & 0x4) && in(a.rect[kAreaMaximise], x, y)) return kHitMaximiseButton;
  if ((parts & 0x10) && in(caption, x, y)) {
    const bool thin = a.rect[kAreaClient].x - a.rect[kAreaObject].x <= 3;
    return thin && y >= caption.y + caption.h - 4 ? kHitTop : kHitCaption;
  }
  if ((parts & 0x1000) && in(a.rect[kAreaMenu], x, y)) return kHitMenuLine;
  return -1;
}

}  // namespace

int32_t frame_hit_test(const obj_rec* object, const area_rec* areas, int32_t code, int32_t x, int32_t y) {
  if (!areas || !object || !_qe_addr_check(reinterpret_cast<intptr_t>(object))) return -1;
  const area_rec& a = *areas;
  obj_rec* tree = tree_head(const_cast<obj_rec*>(object));
  const bool window = object->typ == QE_FIRSTOBJECT;
  const bool buffered = tree && get_window_buffer_mode(tree) != 0;
  if (buffered && window) {
    const int32_t part = button_part(tree, a, x, y);
    if (part >= 0) return part;
  }
  QeRect frame = a.rect[kAreaObject];
  const QeRect client = a.rect[kAreaClient];
  int32_t h = a.rect[kAreaInner].x - frame.x;
  int32_t extra = code >= 256 ? (code >> 8) & 0xff : code & 0xff;
  if (window && (object->attr & kAttrServerFrame) && (object->event_mode == 1 || (object->handle & kHandleResizable))) {
    if (!(pointer_button_word() & kMiddleOrRight)) h = 4;
    extra = 0;
  } else if (window && buffered) {
    set_frame_style(object);
    h = std::max({h, frame_style_values().border_width, 4});
    extra = 0;
  }
  if (in_inclusive(x, y, frame.x + h, frame.y + h, frame.w - 2 * h - 1, frame.h - 2 * h - 1) && frame.w > 2 * h &&
      frame.h > 2 * h)
    return kHitInside;
  const int32_t inner_width = frame.w - 2 * h;
  const int32_t d = client.x - frame.x;
  int32_t w;
  if (pointer_mode() == kPointerTouch && inner_width >= 32) {
    w = 32;
    frame.x += d / 2 - 16, frame.y += d / 2 - 16;
    frame.w += 32 - d, frame.h += 32 - d;
  } else {
    w = extra ? h + extra : inner_width < 32 ? 8 : 16;
    if (window && pointer_mode() == kPointerMouse && d < 3) {
      // A thin frame is hard to hit: the ring reaches 8 pixels outside the client area.
      frame = {client.x - 8, client.y - 8, client.w + 16, client.h + 16};
      w = 8;
    }
  }
  const int32_t x2 = frame.x + frame.w, y2 = frame.y + frame.h;
  if (!in_inclusive(x, y, frame.x, frame.y, frame.w, frame.h)) return -1;
  const bool left = x <= frame.x + w, right = x >= x2 - w, top = y >= y2 - w, bottom = y <= frame.y + w;
  if (top && left) return kHitTopLeft;
  if (top && right) return kHitTopRight;
  if (bottom && right) return kHitBottomRight;
  if (bottom && left) return kHitBottomLeft;
  if (top) return kHitTop;
  if (right) return kHitRight;
  if (bottom) return kHitBottom;
  if (left) return kHitLeft;
  return -1;
}

int32_t is_window_drag_area(obj_rec* tree, int32_t x, int32_t y) {
  if (!tree || !_qe_addr_check(reinterpret_cast<intptr_t>(tree)) || !(tree->handle & kHandleDragAnywhere)) return 0;
  const bool buffered = get_window_buffer_mode(tree) != 0;
  const bool framed = (tree->elements & kFrameParts) && !(tree->attr & kAttrServerFrame);
  if ((tree->event_mode || framed) && !buffered) return 0;
  const window_rec* w = find_window_of_obj(tree);
  area_rec a;
  if (calc_window_areas(tree, &a) != 0) return 0;
  const QeRect client = a.rect[kAreaClient];
  const int32_t px = x - client.x, py = y - (client.y + client.h);
  obj_rec* hit = nullptr;
  obj_rec* end = tree_end(tree);
  for (obj_rec* r = end - 1; r > tree; --r)
    if (hit_test_obj_handles(r, px, py)) {
      hit = r;
      break;
    }
  if (w && w->resource >= 0)
    if (const rsc_rec* rs = rsc_slot(w->resource); rs && rs->name && std::strcmp(rs->name, kClipboardPlacement) == 0)
      return 1;
  if (tree->event_mode) return 0;
  constexpr uint32_t kBoth = kHandleDragAnywhere | kHandleFocus;
  if (!hit) return (tree->handle & kBoth) == kBoth ? 1 : 0;
  if (hit->typ == QE_REGISTER && object_area_at(hit, px, py) != -1) return 0;
  if ((hit->handle & kHandleFocus) && hit->typ != QE_TEXT && hit->typ != QE_GROUP_BOX) return 0;
  int guard = 0;
  for (obj_rec* o = owner_object(hit); o && guard < 64; o = owner_object(o), ++guard)
    if (o->typ == QE_REGISTER && object_area_at(o, px, py) != -1) return 0;
  return 1;
}

}  // namespace qe
