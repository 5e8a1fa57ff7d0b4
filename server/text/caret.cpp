#include "server/text/caret.h"

#include "library/core/signals.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/visible_pieces.h"
#include "server/text/caret_draw.h"
#include "server/win32/keyboard.h"

namespace qe {
namespace {

constexpr uint32_t kBlinkMs = 500;
bool suspended = false;

// Position 0 is the desktop: a tree shown only there has no caret to blink.
bool owner_on_screen(const obj_rec* owner) {
  const std::vector<window_rec>& stack = window_stack();
  for (size_t i = 1; i < stack.size(); ++i)
    if (stack[i].tree == owner) return true;
  return false;
}

window_rec* owner_window(const obj_rec* owner) {
  std::vector<window_rec>& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].tree == owner) return &stack[i];
  return nullptr;
}

int32_t toggle(uint32_t now, bool wait) {
  CaretRecord& c = caret_record();
  if (!c.active) return -1;
  if (wait && now - c.last_tick <= kBlinkMs) return 0;
  int32_t state = 0;
  if (c.shown_flag) {
    if (!owner_on_screen(c.owner)) {
      c.active = false;
      return -1;
    }
    state = *c.shown_flag = !*c.shown_flag;
  } else {
    state = c.shown = !c.shown;
  }
  c.last_tick = now;
  window_rec* w = owner_window(c.owner);
  if (!w) return 0;
  draw_env* env = alloc_env();
  (void)select_window_area(w->tree, 0);
  const DrawingState& d = drawing_state();
  set_clip_xywh(c.clip.x + d.origin_x, c.clip.y + d.origin_y, c.clip.w, c.clip.h);
  draw_caret(nullptr, &c.rect, c.caret_colour, state, c.shown_flag);
  c.drawn_state = state;
  free_env(env);
  return 0;
}

void stop(uint32_t now) {
  if (caret_is_shown()) toggle(now, false);
  clear_caret_record();
}

int32_t start(uint32_t now, obj_rec* object, const QeRect* rect, int32_t colour, int32_t* flag) {
  const window_rec* w = object ? find_window_of_obj(object) : nullptr;
  if (!w || !rect) return 0;
  CaretRecord& c = caret_record();
  const DrawingState& d = drawing_state();
  c.owner = w->tree;
  c.tree = w->tree->name;
  c.object = object->name;
  c.resource = current_rsc();
  c.rect = *rect;
  c.clip = {d.clip.x - d.origin_x, d.clip.y - d.origin_y, d.clip.w, d.clip.h};
  c.last_tick = now;
  c.active = true;
  c.shown = true;
  c.shown_flag = flag;
  (void)colour;  // the object decides the caret's colours
  caret_set_colors(object);
  set_ime_window(w->window);
  return 1;
}

}  // namespace

CaretRecord& caret_record() {
  static CaretRecord record;
  return record;
}

void clear_caret_record() {
  checked_free(caret_record().line);
  caret_record() = CaretRecord{};
}

bool caret_is_shown() {
  const CaretRecord& c = caret_record();
  return c.shown_flag ? *c.shown_flag != 0 : c.shown;
}

int32_t cursor_blink(obj_rec* object, int32_t mode, const QeRect* rect, int32_t colour, int32_t* shown_flag) {
  return cursor_blink_at(qe_get_ticks(), object, mode, rect, colour, shown_flag);
}

int32_t cursor_blink_at(uint32_t now, obj_rec* object, int32_t mode, const QeRect* rect, int32_t colour,
                        int32_t* shown_flag) {
  CaretRecord& c = caret_record();
  switch (mode) {
    case kCaretSuspend: suspended = true; return 0;
    case kCaretResume: suspended = false; return 0;
    case kCaretStart: return start(now, object, rect, colour, shown_flag);
    case kCaretTick: return suspended ? 0 : toggle(now, true);
    case kCaretToggle: {
      const int32_t r = toggle(now, false);
      c.shown_flag = nullptr;
      return r;
    }
    case kCaretStop: stop(now); return 0;
    case kCaretStopTop: {
      const std::vector<window_rec>& stack = window_stack();
      if (stack.empty() || !c.owner || stack.back().tree != c.owner) return -1;
      stop(now);
      return 0;
    }
    case kCaretForget:
      // The list record is moving or going: its flag must not be read again.
      if (!shown_flag || c.shown_flag != shown_flag) return 0;
      c.shown = *shown_flag != 0;
      c.shown_flag = nullptr;
      stop(now);
      return 0;
    default: return 0;
  }
}

void caret_replace_owner(const obj_rec* old_tree, obj_rec* new_tree) {
  CaretRecord& c = caret_record();
  if (c.owner && c.owner == old_tree) c.owner = new_tree;
}

void caret_forget_lists(const list_rec* first, int32_t count) {
  int32_t* flag = caret_record().shown_flag;
  if (!flag || !first || count <= 0) return;
  const auto at = reinterpret_cast<uintptr_t>(flag), begin = reinterpret_cast<uintptr_t>(first);
  if (at >= begin && at < begin + uintptr_t(count) * sizeof(list_rec))
    (void)cursor_blink(nullptr, kCaretForget, nullptr, 0, flag);
}

void caret_blink_tick(uint32_t now) {
  if (caret_record().owner) cursor_blink_at(now, nullptr, kCaretTick);
}

}  // namespace qe
