#include "server/forms/draw_env.h"

#include <array>
#include <cstdio>

#include "library/core/heap.h"
#include "library/trace/debug_channel.h"
#include "server/core/memory.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/standin_forms.h"
#include "server/objects/resources.h"
#include "server/render/draw2d.h"
#include "server/render/visible_pieces.h"
#include "server/render/display_rec.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/standin_win32.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

draw_env* g_pool = nullptr;
int32_t g_pool_count = 0;
int32_t g_outstanding = 0;

// Handed out when neither pool nor heap has a record, so that no caller ever
// draws with a null record. Beyond them the last one is shared: its state may
// come back wrong, but nothing is written out of bounds.
constexpr int kReserves = 4;
std::array<draw_env, kReserves> g_reserve{};
std::array<bool, kReserves> g_reserve_taken{};

int32_t current_window_id() {
  const WindowRecords& r = window_records();
  if (r.current <= 0 || r.current >= r.count) return -1;
  return int32_t(r.records[size_t(r.current)].window);
}

bool window_minimised(const window_rec* w) {
  if (w->focus_state == 2) return true;
  const ScreenState& s = screen_state();
  if (!s.display) return false;
  const auto state = s.display->state(platform::WindowId(w->window));
  return state && state->minimized;
}

draw_env* take_reserve() {
  for (int i = 0; i < kReserves; ++i)
    if (!g_reserve_taken[size_t(i)]) {
      g_reserve_taken[size_t(i)] = true;
      return &g_reserve[size_t(i)];
    }
  return &g_reserve[kReserves - 1];
}

int32_t reserve_index(const draw_env* env) {
  for (int i = 0; i < kReserves; ++i)
    if (env == &g_reserve[size_t(i)]) return i;
  return -1;
}

draw_env* take_record() {
  if (!g_pool) g_pool = static_cast<draw_env*>(mem_alloc(long(kEnvPoolSlots) * long(sizeof(draw_env))));
  if (g_pool && g_pool_count < kEnvPoolHanded) return &g_pool[g_pool_count++];
  if (auto* e = static_cast<draw_env*>(mem_alloc_raw(long(sizeof(draw_env))))) return e;
  return take_reserve();
}

void save_state(draw_env* e) {
  const DrawingState& s = drawing_state();
  e->origin_x = s.origin_x, e->origin_y = s.origin_y;
  e->clip = s.clip;
  if (const display_rec* d = cur_shadow_display) {
    e->display_clip_on = d->clip_on;
    e->display_clip_left = d->clip_x0, e->display_clip_right = d->clip_x1;
    e->display_clip_bottom = d->clip_y0, e->display_clip_top = d->clip_y1;
    e->display_draw_mode = d->draw_mode;
  }
  e->clip_limit = s.clip_limit;
  e->clip_limit_on = s.clip_limit_on;
  e->font_height = s.font_height, e->font_type = s.font_type;
  e->text_colour = s.text_colour, e->text_background = s.text_background;
  e->line_colour = s.line_colour, e->colour_index = s.colour_index;
  e->line_height = s.line_height;
  e->covered_window = s.covered_window;
  e->target_window_index = s.target_window_index;
  e->background_colour = s.background_colour;
  e->colours_3d = uint32_t(s.base_colour & 0xFF) | uint32_t(s.light_shade & 0xFF) << 8 |
                  uint32_t(s.dark_shade & 0xFF) << 16;
  e->window = current_window_id();
  e->own_buffer = test_state_flag(kFlagOwnBuffer) ? 1 : 0;
  e->task = current_task();
  e->resource = current_rsc();
}

// Clip, font, text colours, pen and line height come back only where they
// mean something: off-screen, or in a live window that is not minimised.
bool restores_window_state(const draw_env* e) {
  if (cur_shadow_display) return true;
  if (e->window != current_window_id()) return false;
  const window_rec* w = find_window_by_handle(e->window);
  return w && !window_minimised(w);
}

void restore_state(const draw_env* e) {
  DrawingState& s = drawing_state();
  if (e->window != current_window_id()) select_window_dc(platform::WindowId(e->window == -1 ? 0 : e->window));
  s.clip_limit_on = 0;
  if (restores_window_state(e)) {
    set_clip_xywh(e->clip.x, e->clip.y, e->clip.w, e->clip.h);
    set_text_style(e->font_height, e->font_type, e->text_colour, e->text_background);
    set_colors(e->line_colour, e->colour_index);
    s.line_height = e->line_height;
  }
  s.clip_limit_on = e->clip_limit_on;
  s.clip_limit = e->clip_limit;
  s.origin_x = e->origin_x, s.origin_y = e->origin_y;
  s.covered_window = e->covered_window;
  s.target_window_index = e->target_window_index;
  s.base_colour = int32_t(e->colours_3d & 0xFF);
  s.light_shade = int32_t(e->colours_3d >> 8 & 0xFF);
  s.dark_shade = int32_t(e->colours_3d >> 16 & 0xFF);
  s.background_colour = e->background_colour;
  if (e->own_buffer == 1) set_state_flag(kFlagOwnBuffer);
  else if (e->own_buffer == 0) clear_state_flag(kFlagOwnBuffer);
  if (e->task != current_task()) set_current_task(e->task);
  if (e->resource != current_rsc() && e->resource >= 0 && e->resource < rsc_slot_count()) {
    const rsc_rec* r = rsc_slot(e->resource);
    if (r && r->name && r->name[0]) rs_change(e->resource);
  }
  if (display_rec* d = cur_shadow_display) {
    d->clip_on = e->display_clip_on;
    d->clip_x0 = e->display_clip_left, d->clip_x1 = e->display_clip_right;
    d->clip_y0 = e->display_clip_bottom, d->clip_y1 = e->display_clip_top;
    d->draw_mode = int16_t(e->display_draw_mode);
  }
}

}  // namespace

DrawingState& drawing_state() {
  static DrawingState s;
  return s;
}

int32_t env_pool_slot(const draw_env* env) {
  if (!g_pool || env < g_pool || env >= g_pool + kEnvPoolSlots) return -1;
  return int32_t(env - g_pool);
}

int32_t env_pool_count() { return g_pool_count; }
int32_t env_records_held() { return g_outstanding; }

draw_env* alloc_env() {
  draw_env* e = take_record();
  save_state(e);
  ++g_outstanding;
  return e;
}

void drop_env(draw_env* env) {
  if (!env) return;
  --g_outstanding;
  const int32_t slot = env_pool_slot(env);
  if (slot >= 0) {
    if (slot == g_pool_count - 1) --g_pool_count;
    else qe_dll_printf("free_env: %ld of %ld\n", long(slot), long(g_pool_count));
    return;
  }
  const int32_t reserve = reserve_index(env);
  if (reserve >= 0) {
    g_reserve_taken[size_t(reserve)] = false;
    return;
  }
  mem_free(env);
}

void free_env(draw_env* env) {
  if (!env) return;
  restore_state(env);
  drop_env(env);
}

int32_t select_window_area(obj_rec* obj, int32_t recompute) {
  if (!obj || !_qe_addr_check(reinterpret_cast<intptr_t>(obj))) return -1;
  window_rec* w = find_window_of_obj(obj);
  if (!w) return -1;
  auto* areas = static_cast<area_rec*>(w->area_record);
  area_rec* temporary = nullptr;
  if (!areas) {
    temporary = static_cast<area_rec*>(mem_alloc(long(sizeof(area_rec))));
    if (!temporary) return -1;
    areas = temporary;
  }
  if (recompute) calc_window_areas(w->tree, areas);
  DrawingState& s = drawing_state();
  const QeRect client = areas->rect[kAreaClient];
  QeRect r = client;
  if (s.clip_limit_on) intersect_rects(r, s.clip_limit, &r);
  set_clip_xywh(r.x, r.y, r.w, r.h);
  s.origin_x = client.x;
  s.origin_y = client.y + client.h;
  s.clip_on = 1;
  set_clip_xywh(s.clip.x, s.clip.y, s.clip.w, s.clip.h);
  mem_free(temporary);
  return 0;
}

}  // namespace qe
