// The server as the owner of its menus: every item measured and drawn from
// its menu object, mnemonic keys, and the chosen item posted to the task.
#include <algorithm>

#include "library/core/heap.h"

#include "server/core/event_queue.h"
#include "server/core/design_colors.h"
#include "server/core/window_stack.h"
#include "server/objects/trees.h"
#include "server/forms/draw_env.h"
#include "server/render/draw2d.h"
#include "server/render/menu_items.h"
#include "server/render/visible_pieces.h"
#include "server/render/object_text_boxes.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/keyboard.h"
#include "server/win32/menu_objects.h"
#include "server/win32/popup_menu.h"
#include "server/win32/window_proc.h"
#include "server/objects/lookup.h"
#include "server/win32/system_colors.h"
#include "server/win32/text_metrics.h"

namespace qe {

namespace {

using platform::MenuCharAction;
using platform::MenuCharAnswer;

constexpr int kFlagRefocus = 162;

char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

void menu_font() {
  const auto& d = design_state().settings;
  set_font(d.menu_font_height, d.menu_font_type);
}

// The text as it is measured and drawn, without the '&' of the mnemonic.
std::u16string plain_text(obj_rec* o) {
  std::u16string t = menu_item_text(o, nullptr);
  if (const size_t amp = t.find(u'&'); amp != std::u16string::npos && o->hotkey) t.erase(amp, 1);
  return t;
}

// Draws into the item's canvas with the item's bottom row as server y 0.
class ItemTarget {
 public:
  ItemTarget(platform::Canvas& canvas, const platform::Rect& item) : saved_(draw_targets()) {
    previous_ = shadow_canvas();
    set_shadow_canvas(&canvas);
    draw_targets().origin_x = 0;
    draw_targets().origin_y = item.bottom - 1;
    // Bitmap-font glyphs go through the raster engine's window output.
    sync_screen_target();
  }
  ~ItemTarget() {
    set_shadow_canvas(previous_);
    draw_targets().origin_x = saved_.origin_x;
    draw_targets().origin_y = saved_.origin_y;
    sync_screen_target();
  }

 private:
  DrawTargets saved_;
  platform::Canvas* previous_ = nullptr;
};

// The object placed on its item for drawing, with the states the menu
// reports; put back as it was afterwards.
class ItemObject {
 public:
  ItemObject(obj_rec* o, const platform::Rect& item, uint32_t states) : o_(o), saved_(*o) {
    namespace is = platform::item_state;
    o->x = item.left, o->y = 0, o->width = item.width(), o->height = item.height();
    if (states & is::kGrayed) o->handle &= ~1u;
    if (states & is::kChecked) o->stat |= 2;
    if (states & is::kNoAccel) o->hotkey = 0;
    clip_ = drawing_state();
    drawing_state().origin_x = drawing_state().origin_y = 0;
    set_clip_xywh(item.left, 0, item.width(), item.height());
    (void)set_clip_on(1);
  }
  ~ItemObject() {
    o_->x = saved_.x, o_->y = saved_.y, o_->width = saved_.width, o_->height = saved_.height;
    o_->handle = saved_.handle, o_->stat = saved_.stat, o_->hotkey = saved_.hotkey;
    DrawingState& s = drawing_state();
    s.origin_x = clip_.origin_x, s.origin_y = clip_.origin_y, s.clip = clip_.clip, s.clip_on = clip_.clip_on;
    reselect_clip();
  }
  ItemObject(const ItemObject&) = delete;
  ItemObject& operator=(const ItemObject&) = delete;

 private:
  obj_rec* o_;
  obj_rec saved_;
  DrawingState clip_;
};

class ServerMenus final : public platform::MenuClient {
 public:
  platform::Size measure_item(platform::WindowId w, platform::MenuId menu, uint32_t id, bool title) override {
    const PopupItemObject popup(menu, id);
    obj_rec* o = popup.get() ? popup.get() : menu_object_of(w, id);
    if (!o) return {0, 0};
    if (o->attr & kMenuSeparator) return {0, 6};
    const std::u16string text = plain_text(o);
    if (text.empty()) return {0, 6};
    menu_font();
    menu_metrics m;
    if (!title) (void)calc_menu_metrics(o, &m);
    const int32_t width = text_width(text.c_str()) + (title ? 4 : m.left + 8);
    return {width, std::max(system_look().menu_item_height, 20)};
  }

  void draw_item(platform::WindowId w, platform::MenuId menu, uint32_t id, platform::Canvas& canvas,
                 const platform::Rect& item, uint32_t states) override {
    const PopupItemObject popup(menu, id);
    obj_rec* o = popup.get() ? popup.get() : menu_object_of(w, id);
    if (!o) return;
    ItemTarget target(canvas, item);
    ItemObject placed(o, item, states);
    menu_font();
    namespace is = platform::item_state;
    if (o->typ == QE_SUB_MENU) {
      (void)draw_menu_item(o, (states & is::kSelected) ? 1 : 0);
      return;
    }
    platform::Display* d = screen_state().display.get();
    const bool focused = d && d->focus() == w;
    const int32_t mode = focused && (states & is::kHotLight) ? kItemSelected
                         : (states & is::kSelected)          ? kItemPressed
                                                              : kItemNormal;
    draw_item_text(o, mode);
  }

  MenuCharAnswer menu_char(platform::WindowId w, platform::MenuId menu, char16_t c) override {
    obj_rec* tree = menu_tree_of(w);
    if (!tree) return {};
    const char16_t want = fold(c);
    // The items of the open title first, counted as the popup shows them.
    obj_rec* title = nullptr;
    for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o)
      if (o->typ == QE_MAIN_MENU && platform::MenuId(o->v_length) == menu) title = o;
    if (title) {
      uint32_t index = 0;
      for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
        if (o->typ != QE_SUB_MENU || (o->attr & kMenuHidden) || o->group != title->position) continue;
        if ((o->handle & 1) && o->hotkey && fold(o->hotkey) == want) return {MenuCharAction::Execute, index};
        ++index;
      }
    }
    // A title by its place on the bar, where hidden titles take none; not
    // from a popup of free entries, whose places are no titles.
    uint32_t at = 0;
    for (obj_rec* o = tree + 1; menu != held_popup() && o->typ != QE_END_OF_TREE; ++o) {
      if (o->typ != QE_MAIN_MENU || (o->attr & kMenuHidden)) continue;
      if (o->hotkey && fold(o->hotkey) == want) return {MenuCharAction::Execute, at};
      ++at;
    }
    (void)key_ring_put(int32_t(QE_ALT | c));
    return {MenuCharAction::Close, 0};
  }

  bool menu_loop(platform::WindowId, bool enter, bool) override { return qe::menu_loop(enter); }
};

}  // namespace

bool& menu_drag_running() {
  static bool running = false;
  return running;
}

int32_t& menu_loop_depth() {
  static int32_t depth = 0;
  return depth;
}

bool menu_loop(bool enter) {
  int32_t& depth = menu_loop_depth();
  if (!enter) {
    if (depth > 0) --depth;
    return true;
  }
  if (menu_drag_running()) return false;
  // The popup's capture is given up: the modal window is refocused later.
  if (window_proc_state().popup_capture) set_state_flag(kFlagRefocus);
  ++depth;
  return true;
}

platform::MenuClient& menu_client() {
  static ServerMenus client;
  return client;
}

void ensure_menu_client() {
  if (platform::Display* d = screen_state().display.get()) d->menus().set_client(&menu_client());
}

int32_t menu_command(const platform::Event& e) {
  const window_rec* w = find_window_by_handle(int32_t(e.window));
  if (!w || !w->tree || !_qe_addr_check(reinterpret_cast<intptr_t>(w->tree))) return 0;
  return post_task_event(w->task, w->tree->name, int32_t(e.command & 0xFFFF), 0, -1, -1, -1, -1, -1, -1, -1) > 0;
}

}  // namespace qe
