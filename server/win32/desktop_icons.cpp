#include "server/win32/desktop_icons.h"

#include <algorithm>
#include <cstring>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/form_redraw.h"
#include "library/core/heap.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/window_records.h"
#include "server/objects/resources.h"
#include "server/render/icon_grid.h"
#include "server/render/icon_records.h"
#include "server/render/standin_frame_parts.h"
#include "server/win32/delayed_redraw.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/tray_icons.h"
#include "server/win32/window_style.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

constexpr int32_t kSourceFile = 0, kSourceData = 1, kSourceObject = 2;
constexpr int32_t kChangeData = kIconChangeBit | kSourceData;
constexpr int32_t kFirstTrayId = -998, kLastTrayId = -950, kLowestTrayId = -999;
constexpr int32_t kFirstChangeId = -1000, kLastChangeId = -101;
constexpr int32_t kMinimisedState = 2;
constexpr int32_t kIconBackground = 35;
constexpr int kSearchLimit = 10000;

bool is_icon_entry(const window_rec& w) {
  return w.icon_kind != 0 && !(w.tree && _qe_addr_check(reinterpret_cast<intptr_t>(w.tree)));
}
bool shared_kind(const window_rec& w) { return w.icon_kind == kPrivateIcon || w.icon_kind == kPublicIcon; }

platform::Display* display() { return screen_state().display.get(); }

// The base name after the last separator, without a trailing ".ico".
std::u16string key_of(const std::u16string& name) {
  const size_t slash = name.find_last_of(u"/\\");
  std::u16string key = slash == std::u16string::npos ? name : name.substr(slash + 1);
  if (key.size() >= 4) {
    const std::u16string tail = key.substr(key.size() - 4);
    if (tail[0] == u'.' && (tail[1] | 0x20) == u'i' && (tail[2] | 0x20) == u'c' && (tail[3] | 0x20) == u'o')
      key.resize(key.size() - 4);
  }
  return key;
}

char16_t* copy_text(const std::optional<std::u16string>& text) {
  return text ? mem_wcsdup(text->c_str()) : nullptr;
}

// Screen position checks and grid snapping of a given position.
void adjust_position(IconInstall& r) {
  const ScreenState& s = screen_state();
  const TopDownRect area = icon_work_area();
  const int32_t reserve = icon_top_reserve();
  if (r.x != -1) r.x += area.x;
  if (r.y != -1) r.y += reserve + area.y;
  if (r.kind & kIconSnapBit) {
    int32_t x = r.x, y = r.y, w = 0, h = 0;
    icon_grid_cell(&x, &y, &w, &h);
    r.x = x > r.x ? r.x - w / 2 : x;
    r.y = y > r.y ? r.y - h / 2 : y;
    r.kind &= ~kIconSnapBit;
  }
  if (r.y < 0) r.y = 0;
  if (r.x < -1 || r.x > s.width_1) r.x = -1;
  if (r.y > s.height_1 - icon_top_reserve()) r.y = -1;
}

IconImage image_by_source(const IconInstall& r, bool* failed) {
  *failed = false;
  const IconSource& src = r.source;
  switch (r.kind & kIconSourceBits) {
    case kSourceFile: {
      bool opened = false;
      IconImage image = icon_from_file(src.file, &opened);
      *failed = !opened && r.mode != 2;
      return image;
    }
    case kSourceData: return src.memory_module ? icon_from_memory_module() : icon_from_data(src.data, src.size);
    default: return icon_from_object(src.resource, src.tree, src.object);
  }
}

int32_t install_tray_icon(const IconInstall& r) {
  IconImage image;
  if ((r.kind & kIconSourceBits) == kSourceObject) {
    const int32_t saved = error_word;
    image = icon_from_object(r.source.resource, r.source.tree, r.source.object);
    if (error_word == kErrIconObject) {
      mem_free(image.data);
      image = {};
      error_word = kErrTrayObject;
    } else {
      error_word = saved;
    }
  } else {
    bool failed = false;
    image = image_by_source(r, &failed);
  }
  // Only a one-image 32 x 32 icon shows in the notification area.
  const uint8_t* icon = image.size == long(kIconImageBytes) ? image.data : nullptr;
  const char16_t* tip = r.title ? r.title->c_str() : nullptr;
  int32_t result;
  if (r.kind > 15) result = tray_icon(std::abs(r.id - kTrayIdBase), icon, r.title ? tip : kKeepTip);
  else result = icon ? add_tray_icon(icon, tip) : -1;
  mem_free(image.data);
  return result;
}

// Entry 0, the icons of modes 3 and 4, the iconified entries, then the rest,
// each group in its old order.
void reorder_stack() {
  auto& s = window_stack();
  if (s.size() < 3) return;
  auto rest = std::stable_partition(s.begin() + 1, s.end(), [](const window_rec& w) { return shared_kind(w); });
  (void)std::stable_partition(rest, s.end(), [](const window_rec& w) { return w.display_state == kMinimisedState; });
}

struct Cell {
  int32_t x = 0, y = 0, w = 0, h = 0;  // y from the top of the screen
};

Cell cell_at(int32_t x, int32_t y) {
  Cell c{x, y};
  icon_grid_cell(&c.x, &c.y, &c.w, &c.h);
  return c;
}

bool cell_taken(const Cell& c) {
  const int32_t cx = c.x + c.w / 2, cy = c.y + c.h / 2;
  const int32_t screen_h = screen_state().height_1 + 1;
  for (const window_rec& w : window_stack()) {
    if (!is_icon_entry(w)) continue;
    const int32_t top = screen_h - w.y - w.h;
    if (cx >= w.x && cx < w.x + w.w && cy >= top && cy < top + w.h) return true;
  }
  return false;
}

Cell place_icon(int32_t x, int32_t y) {
  const ScreenState& s = screen_state();
  int32_t cw = 0, ch = 0;
  icon_grid_cell(nullptr, nullptr, &cw, &ch);
  if (x != -1 && x + cw > s.width_1 + 1) x -= cw;
  if (y != -1 && y + ch > s.height_1 + 1) y -= ch;
  if (x >= 0 && y >= 0) {
    const Cell c = cell_at(x, y);
    if (!cell_taken(c)) return c;
  }
  const TopDownRect area = icon_work_area();
  const int32_t W = area.w, H = area.h - icon_top_reserve();
  int32_t px = area.x, py = area.y;
  for (int guard = 0; guard < kSearchLimit; ++guard) {
    const Cell c = cell_at(px, py);
    if (!cell_taken(c)) return c;
    if (px < W - 2 * cw) {
      px += cw;
      continue;
    }
    px = 0;
    if (py >= H - 2 * ch) return cell_at(0, py + ch);  // none free: below the last row
    py += ch;
  }
  return cell_at(0, py);
}

int32_t change_icon(IconInstall& r, IconImage image) {
  auto& s = window_stack();
  window_rec* w = nullptr;
  for (size_t i = 1; i < s.size() && !w; ++i)
    if (is_icon_entry(s[i]) && s[i].icon_event == r.id) w = &s[i];
  if (!w) {
    mem_free(image.data);
    return -1;
  }
  if (r.title) {
    mem_free(w->icon_title);
    w->icon_title = copy_text(r.title);
    if (w->icon_title) (void)set_window_text(platform::WindowId(w->window), w->icon_title);
  }
  if (r.second_text) {
    mem_free(w->icon_text);
    w->icon_text = copy_text(r.second_text);
  }
  (void)select_object_window_id(w->window);
  if (r.kind == kChangeData && image.data) {
    mem_free(w->icon_image);
    w->icon_image = image.data;
  } else {
    mem_free(image.data);
  }
  queue_delayed_redraw(w->window);
  return r.id;
}

platform::WindowId icon_window(int32_t mode, const Cell& c, const char16_t* title) {
  const int32_t server_y = screen_state().height_1 + 1 - c.y - c.h;
  if (mode == 2) {
    const int32_t main = task_forms(current_task()).main_window;
    if (main > 0 && display() && display()->state(platform::WindowId(main))) {
      display()->show(platform::WindowId(main), platform::ShowCommand::Minimize);
      return platform::WindowId(main);
    }
  }
  return open_window_and_select(c.x, server_y, c.w, c.h, 0, 0, kModeAux, title, 0);
}

int32_t new_icon(IconInstall& r, const std::u16string& key, IconImage image) {
  reorder_stack();
  const int32_t entry = free_icon_name();
  char16_t* name = entry ? mem_wcsdup(key.c_str()) : nullptr;
  if (!name) {
    mem_free(image.data);
    error_word = entry ? kAllocErrorWord : kErrIconParameters;
    return -1;
  }
  const Cell c = place_icon(r.x, r.y);
  const char16_t* title = r.title ? r.title->c_str() : u"";
  const platform::WindowId window = icon_window(r.mode, c, title);
  if (!window) {
    mem_free(name);
    mem_free(image.data);
    return -1;
  }
  (void)set_window_text(window, title);
  window_rec w;
  w.x = c.x;
  w.y = screen_state().height_1 + 1 - c.y - c.h;
  w.w = c.w;
  w.h = c.h;
  w.window = int32_t(window);
  w.icon_title = copy_text(r.title);
  w.icon_text = copy_text(r.second_text);
  w.icon_kind = r.mode;
  w.display_state = r.mode <= 2 ? kMinimisedState : 0;
  w.icon_event = kIconIdBase - entry;
  w.resource = current_rsc();
  w.task = current_task();
  w.icon_image = image.data;
  auto& s = window_stack();
  size_t at = 1;
  for (size_t i = 1; i < s.size(); ++i)
    if (shared_kind(s[i])) at = i + 1;
  s.insert(s.begin() + std::ptrdiff_t(std::min(at, s.size())), w);
  icon_name_table()[entry] = {name, r.mode == kPublicIcon ? 1 : -1};
  queue_delayed_redraw(w.window);
  return w.icon_event;
}

}  // namespace

int32_t install_icon(IconInstall r) {
  const bool tray_id = !r.name && r.id >= kFirstTrayId && r.id <= kLastTrayId;
  if (r.mode == kTrayMode || (r.kind > 15 && tray_id)) return install_tray_icon(r);
  if (r.name && *r.name == u"QE_DELETE") return kDeleteIconId;
  adjust_position(r);
  const std::u16string key = r.name ? key_of(*r.name) : std::u16string();
  bool change = (r.kind & kIconChangeBit) != 0;
  if (!change && (r.mode < 1 || r.mode > 4)) {
    error_word = kErrIconParameters;
    return -1;
  }
  if (!r.name && r.id >= kFirstChangeId && r.id <= kLastChangeId) change = true;
  if (r.kind < 0 || (r.kind & kIconSourceBits) > kSourceObject) {
    error_word = kErrIconMode;
    return -1;
  }
  if (!change && r.mode == kPublicIcon && !key.empty()) {
    if (const int32_t shared = find_shared_icon(key)) {
      ++icon_name_table()[shared].use_count;
      return kIconIdBase - shared;
    }
  }
  bool failed = false;
  IconImage image = image_by_source(r, &failed);
  if (failed) return -1;
  if (change) return change_icon(r, image);
  return new_icon(r, key, image);
}

int32_t free_icon(int32_t id, int32_t how) {
  if (how == 0 && id == kDeleteIconId) return 0;
  if (id >= kLowestTrayId && id <= kLastTrayId) {
    std::vector<intptr_t>& slots = tray_icon_slots();
    const size_t slot = size_t(kTrayIdBase - id);
    if (slot >= slots.size()) return -1;
    (void)tray_icon(int32_t(slot), nullptr, nullptr);
    slots[slot] = 0;
    return 1;
  }
  auto& s = window_stack();
  int32_t index = -1;
  if (how == 1 && id >= 1 && size_t(id) < s.size() && is_icon_entry(s[size_t(id)])) {
    index = id;
  } else if (how == 1 && id >= 1 && size_t(id) < s.size()) {
    // A window that comes back from its icon: the icon entry on its window.
    for (size_t i = 1; i < s.size() && index < 0; ++i)
      if (is_icon_entry(s[i]) && s[i].window == s[size_t(id)].window) index = int32_t(i);
    if (index < 0) return 0;
  } else if (how == 0 && id <= kDeleteIconId) {
    for (size_t i = 1; i < s.size() && index < 0; ++i)
      if (is_icon_entry(s[i]) && s[i].icon_event == id) index = int32_t(i);
  }
  if (index < 0) {
    error_word = kErrNoIcon;
    return -1;
  }
  window_rec* w = &s[size_t(index)];
  const int32_t entry = kIconIdBase - w->icon_event;
  if (entry >= 1 && entry < kIconNames) {
    IconName& n = icon_name_table()[entry];
    if (n.use_count > 0 && --n.use_count > 0) return 0;
    clear_icon_name(entry);
  }
  const int32_t window = w->window;
  // A task's own window shown as its icon stays; only the icon goes.
  bool own_window = false;
  for (size_t i = 1; i < s.size(); ++i)
    if (int32_t(i) != index && s[i].window == window && !is_icon_entry(s[i])) own_window = true;
  if (!own_window && window > 0) {
    (void)select_object_window_id(window);
    (void)CloseWindow(platform::WindowId(window));
    follow_current_window();
  }
  w = &s[size_t(index)];
  mem_free(w->icon_text);
  mem_free(w->icon_title);
  mem_free(w->icon_image);
  w->icon_text = w->icon_title = nullptr;
  w->icon_image = nullptr;
  free_window_members(w);
  free_window_buffer(w);
  delete_window_entry(index);
  return 0;
}

int32_t draw_desktop_icon(int32_t index) {
  auto& s = window_stack();
  if (index < 1 || size_t(index) >= s.size() || !is_icon_entry(s[size_t(index)])) return 0;
  const window_rec& w = s[size_t(index)];
  if (select_object_window_id(w.window) <= 0) return 0;
  draw_icon({w.x, w.y, w.w, w.h}, w.icon_image, w.icon_title, kIconBackground, 0, nullptr, 0, 0);
  return 0;
}

void free_task_icons(int32_t task) {
  if (task <= 0) return;
  remove_task_tray_icons(task);
  auto& s = window_stack();
  for (size_t i = s.size(); i-- > 1;) {
    if (i >= s.size() || s[i].task != task || !is_icon_entry(s[i])) continue;
    (void)free_icon(int32_t(i), 1);
  }
}

}  // namespace qe
