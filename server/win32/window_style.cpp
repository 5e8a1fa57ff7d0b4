#include "server/win32/window_style.h"

#include "library/core/heap.h"
#include <string>

#include "server/core/api_area_server.h"
#include "server/core/tasks.h"
#include "server/core/window_buffers.h"
#include "library/trace/debug_channel.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/window_proc.h"
#include "server/win32/window_order.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

// Window flags (the window object's `elements`) that shape the frame.
constexpr uint16_t kFlagClose = 0x2;
constexpr uint16_t kFlagMaximise = 0x4;
constexpr uint16_t kFlagTitle = 0x10;
constexpr uint16_t kFlagMinimise = 0x2000;
constexpr uint16_t kFlagOwnBuffer = 0x1000;
constexpr uint32_t kAttrFrameless = 0x800;
constexpr size_t kMaxCaption = 220;
constexpr uint32_t kAttrFollowsWindow = 0x20;
constexpr int kFlagDrawing13 = 13;
constexpr int kFlagDrawing14 = 14;
constexpr size_t kMaxTitle = 250;
constexpr int kHidePasses = 50;

int32_t g_frame_border = 0;

bool has_tree(const window_rec* w) { return w && w->tree && _qe_addr_check(reinterpret_cast<intptr_t>(w->tree)); }

// The display name a link task shows its task's window under; empty for a
// task no link runs, a window attached to a server window, or a link gone.
std::u16string link_display_name(platform::WindowId window) {
  ServerArea& area = server_area();
  if (!area.attached()) return {};
  const window_rec* w = find_window_by_handle(int32_t(window));
  if (w && w->parent && find_window_by_handle(w->parent)) return {};
  const task_entry* e = area.entry(w ? w->task : current_task());
  if (!e || e->link_owner < 0 || e->link_owner >= area.tasks()) return {};
  const task_entry* link = area.entry(e->link_owner);
  if (!link || link->pid == -1 || !link->display[0]) return {};
  std::u16string name;
  for (size_t i = 0; i < sizeof link->display && link->display[i]; ++i) name += char16_t(uint8_t(link->display[i]));
  return name;
}

}  // namespace

uint32_t compute_window_style(const obj_rec* tree) {
  if (!tree || !_qe_addr_check(reinterpret_cast<intptr_t>(tree))) return 0;
  if (tree->attr & kAttrFrameless) return kWsVisible;
  if (get_window_buffer_mode(tree)) return kWsPopup | kWsVisible;
  const uint16_t flags = uint16_t(tree->elements);
  if (!flags) return kWsPopup | kWsVisible;
  uint32_t style = kWsPopup | kWsVisible | kWsThickFrame;
  if (flags & (kFlagClose | kFlagMaximise | kFlagTitle | kFlagMinimise)) style |= kWsCaption;
  if (flags & kFlagClose) style |= kWsSysMenu;
  if (flags & kFlagMinimise) style |= kWsMinimizeBox;
  if (flags & kFlagMaximise) style |= kWsMaximizeBox;
  return style;
}

platform::Decoration decoration_for_style(uint32_t style) {
  platform::Decoration d;
  const bool caption = (style & kWsCaption) == kWsCaption;
  d.frame = caption ? platform::FrameKind::Caption
                    : (style & kWsThickFrame) ? platform::FrameKind::Border : platform::FrameKind::None;
  d.close = caption && (style & kWsSysMenu);
  d.minimize = caption && (style & kWsMinimizeBox);
  d.maximize = caption && (style & kWsMaximizeBox);
  d.sizing = (style & kWsThickFrame) != 0;
  return d;
}

int32_t sync_window_style(platform::WindowId window) {
  window_rec* w = find_window_by_handle(int32_t(window));
  if (!w) return -1;
  if (!has_tree(w) || w->tree->typ != QE_FIRSTOBJECT) return 0;
  platform::Display* d = screen_state().display.get();
  if (d) d->set_decoration(window, decoration_for_style(compute_window_style(w->tree)));
  return 1;
}

void read_back_geometry(window_rec* w) {
  ScreenState& s = screen_state();
  const auto client = s.display->client_rect(platform::WindowId(w->window));
  if (!client) return;
  const int32_t index = window_record_index(platform::WindowId(w->window));
  if (index >= 0) {
    window_dc_rec& rec = window_records().records[index];
    rec.client_x = client->left;
    rec.client_top = client->top;
    rec.client_width = int32_t(client->width());
    rec.client_height = int32_t(client->height());
  }
  const int32_t dx = client->left - w->x, dy = s.height_1 + 1 - client->bottom - w->y;
  w->x += dx, w->y += dy;
  w->w = int32_t(client->width()), w->h = int32_t(client->height());
  if (has_tree(w) && !get_window_buffer_mode(w->tree)) {
    obj_rec* o = w->tree;
    o->x = w->x, o->y = w->y, o->width = w->w, o->height = w->h;
    o->attr |= kAttrFollowsWindow;
  }
}

window_rec* apply_window_style(window_rec* w) {
  ScreenState& s = screen_state();
  if (!w || !s.display) return w;
  const auto id = platform::WindowId(w->window);
  sync_window_style(id);
  if (has_tree(w) && !get_window_buffer_mode(w->tree)) {
    const obj_rec* o = w->tree;
    move_window_guarded(id, o->x, s.height_1 + 1 - o->y - o->height, o->width, o->height, true);
  }
  read_back_geometry(w);
  return w;
}

int64_t set_window_rect(platform::WindowId window, int32_t x, int32_t y, int32_t w, int32_t h) {
  ScreenState& s = screen_state();
  if (!s.display || window_record_index(window) < 0) return 0;
  if (window == s.server_window) return -1;
  window_rec* rec = find_window_by_handle(int32_t(window));
  if (!rec) return int64_t(window);
  sync_window_style(window);
  set_state_flag(kFlagDrawing13);
  set_state_flag(kFlagDrawing14);
  const int32_t old_w = rec->w, old_h = rec->h;
  const int32_t old_x = rec->x, old_y = rec->y;
  move_window_guarded(window, x, s.height_1 + 1 - y - h, w, h, true);
  read_back_geometry(rec);
  if (has_tree(rec)) {
    rec->frame.x += rec->x - old_x;
    rec->frame.y += rec->y - old_y;
    if (rec->area_record) calc_window_areas(rec->tree, static_cast<area_rec*>(rec->area_record));
  }
  if (rec->w != old_w || rec->h != old_h) {
    auto& stack = window_stack();
    regenerate_window(int32_t(rec - stack.data()), 0, 0, 0, 0);
  }
  clear_state_flag(kFlagDrawing13);
  clear_state_flag(kFlagDrawing14);
  return int64_t(window);
}

int32_t set_window_text(platform::WindowId window, const char16_t* text) {
  platform::Display* d = screen_state().display.get();
  if (!d || !text) return 0;
  std::u16string title(text);
  const std::u16string link = link_display_name(window);
  if (!link.empty()) {
    if (title.size() > kMaxTitle) title.resize(kMaxTitle);
    title += u" @ " + link;
  }
  if (!d->set_title(window, title)) qe_dll_printf("SetWindowText() failed, %s\n", "invalid window");
  return 0;
}

int32_t show_or_minimize(platform::WindowId window, int32_t mode) {
  platform::Display* d = screen_state().display.get();
  if (d) d->show(window, mode == 1 ? platform::ShowCommand::Hide : platform::ShowCommand::Minimize);
  return 1;
}

void show_without_activation(platform::WindowId window) {
  platform::Display* d = screen_state().display.get();
  if (d) d->show(window, platform::ShowCommand::ShowNoActivate);
}

int32_t hide_window_wait(platform::WindowId window) {
  platform::Display* d = screen_state().display.get();
  if (!d) return 0;
  d->show(window, platform::ShowCommand::Hide);
  for (int i = 0; i < kHidePasses && d->visible(window); ++i) d->deliver_events(window_proc());
  return 0;
}

int32_t frame_border_width(platform::WindowId window) {
  platform::Display* d = screen_state().display.get();
  const auto st = d ? d->state(window) : std::nullopt;
  if (!st) return -1;
  g_frame_border = int32_t(st->outer.width() - st->client.width()) / 2;
  return g_frame_border;
}

int32_t measured_frame_border() { return g_frame_border; }

bool client_rect_of_window(platform::WindowId window, platform::Rect* out) {
  platform::Display* d = screen_state().display.get();
  const auto client = d ? d->client_rect(window) : std::nullopt;
  if (!client || !out) return false;
  *out = *client;
  return true;
}

int32_t set_window_caption(platform::WindowId window, const char16_t* title) {
  if (!window || !title) return 0;
  std::u16string text(title);
  if (text.size() > kMaxCaption) text.resize(kMaxCaption);
  window_rec* w = find_window_by_handle(int32_t(window));
  const bool captioned = has_tree(w) && (compute_window_style(w->tree) & kWsCaption) == kWsCaption;
  if (!captioned && !text.empty()) {
    if (w) apply_window_style(w);
    else sync_window_style(window);
  }
  set_window_text(window, text.c_str());
  if (has_tree(w) && get_window_buffer_mode(w->tree) && !(uint16_t(w->tree->elements) & kFlagOwnBuffer))
    (void)flush_shadow_display(w, nullptr, 0);
  return 1;
}

}  // namespace qe
