#include "server/core/tooltip_window.h"

#include <algorithm>

#include "library/core/signals.h"
#include "server/core/design_colors.h"
#include "server/core/pointer_hover.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/form_draw.h"
#include "server/forms/form_redraw.h"
#include "server/forms/placement.h"
#include "server/forms/standin_focus.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/text/caret.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/text_metrics.h"
#include "server/win32/window_proc.h"

namespace qe {
namespace {

constexpr int32_t kTopmost = 0x100000;
constexpr int32_t kPointerLeft = 8;   // the window starts this far left of the pointer
constexpr int32_t kPointerBelow = 20;  // room for the pointer shape when placed below it
constexpr int32_t kMargin = 2;
constexpr int kOwnFlags[] = {kFlagTooltipShown, kFlagTooltipModal, kFlagTooltipOpen};
constexpr uint8_t kDefaultColour = 0xff;

struct Shown {
  int32_t window = 0;
  int32_t resource = -1;
  int32_t task = 0;
  bool set_flag[3] = {};
};

Shown& shown() {
  static Shown s;
  return s;
}

// A palette index an object byte can hold; the default colour otherwise.
uint8_t colour_byte(int32_t index) { return index >= 0 && index < kDefaultColour ? uint8_t(index) : kDefaultColour; }

// The lines measured in the tooltip's own font; the current font is kept.
void line_metrics(const std::vector<std::u16string>& lines, const TooltipLook& look, int32_t* line_height,
                  int32_t* widest) {
  const FontState saved = font_state();
  set_font(look.font_height, look.font_type);
  const FontState& f = font_state();
  int32_t cw = f.char_width, lh = f.line_height;
  (void)get_font_metrics(f.height, f.type, &cw, &lh, nullptr);
  *line_height = lh > 0 ? lh : std::max(f.height, 8);
  cw = cw > 0 ? cw : std::max(f.height / 2, 4);
  *widest = 0;
  for (const std::u16string& l : lines) {
    int32_t w = l.empty() ? 0 : text_width(reinterpret_cast<const qe_wchar*>(l.c_str()));
    if (w <= 0) w = int32_t(l.size()) * cw;
    *widest = std::max(*widest, w);
  }
  restore_font_state(saved);
}

// The window's bottom-left corner: 8 px left of the pointer and above it,
// below it when there is no room above, and on the screen.
void place(int32_t px, int32_t py, int32_t w, int32_t h, int32_t* x, int32_t* y) {
  const DisplaySize screen = display_size();
  *x = std::clamp(px - kPointerLeft, 0, std::max(screen.max_x + 1 - w, 0));
  *y = py + 1;
  if (*y + h > screen.max_y + 1) *y = py - kPointerBelow - h;
  *y = std::clamp(*y, 0, std::max(screen.max_y + 1 - h, 0));
}

// The tree of lines in the current resource; its number, -1 on failure.
int32_t build_tree(const std::vector<std::u16string>& lines, const TooltipLook& look, int32_t x, int32_t y,
                   int32_t w, int32_t line_height) {
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  obj_rec* head = t < 0 ? nullptr : find_obj(t, -1);
  if (!head) return -1;
  const int32_t h = int32_t(lines.size()) * line_height + 2 * kMargin;
  head->attr = kTopmost;
  head->color = look.back;
  head->x = head->design_rect[0] = x;
  head->y = head->design_rect[1] = y;
  head->width = head->design_rect[2] = w;
  head->height = head->design_rect[3] = h;
  for (size_t k = 0; k < lines.size(); ++k) {
    const int32_t n = obj_insert(t, QE_TEXT, 0, int32_t(k), nullptr, -1, -1);
    obj_rec* o = n < 0 ? nullptr : find_obj(t, n);
    if (!o) return -1;
    o->x = o->design_rect[0] = kMargin;
    o->y = o->design_rect[1] = -kMargin - int32_t(k + 1) * line_height;
    o->width = o->design_rect[2] = std::max(w - 2 * kMargin, 1);
    o->height = o->design_rect[3] = line_height;
    o->design = 0xff;
    o->color = look.back;
    o->font_fcolor = look.text;
    o->font_type = uint8_t(look.font_type);
    o->font_height = uint8_t(look.font_height);
    set_obj_text(o, lines[k].c_str());
  }
  return t;
}

// The tooltip's window holds the pointer while it is shown.
void take_capture(int32_t window) {
  window_proc_state().popup_capture = platform::WindowId(window);
  capture_pointer(platform::WindowId(window));
}

// Released only when the tooltip's window still holds it.
void give_up_capture(int32_t window) {
  WindowProcState& w = window_proc_state();
  if (w.popup_capture == platform::WindowId(window)) w.popup_capture = 0;
  platform::Display* d = screen_state().display.get();
  if (d && d->capture() == platform::WindowId(window)) d->release_capture();
}

void clear_own_flags(Shown& s) {
  for (int i = 0; i < 3; ++i)
    if (s.set_flag[i]) clear_state_flag(kOwnFlags[i]);
  for (bool& f : s.set_flag) f = false;
}

void drop_resource(Shown& s) {
  if (s.resource >= 0) (void)rs_free(s.resource, s.task);
  s.resource = -1;
}

}  // namespace

TooltipLook tooltip_look() {
  const DesignState& d = design_state();
  TooltipLook look;
  look.font_type = d.settings.font_type & 0xff;
  look.font_height = d.settings.font_height & 0xff;
  look.text = colour_byte(d.tooltip_text_color);
  look.back = colour_byte(d.tooltip_back_color);
  return look;
}

std::vector<std::u16string> tooltip_lines(const std::u16string& text) {
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      lines.emplace_back();
    } else if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      lines.emplace_back();
      ++i;
    } else if (text[i] != u'\r') {
      lines.back() += text[i];
    }
  }
  return lines;
}

int32_t open_tooltip_window(TooltipRecord& t) {
  Shown& s = shown();
  if (s.window) return s.window;
  if (!screen_state().display) return 0;
  const window_rec* under = t.object ? find_window_of_obj(t.object) : nullptr;
  s.task = under && under->task >= 0 ? under->task : std::max(current_task(), 0);
  RscScope keep;
  const int32_t saved_task = current_task();
  set_current_task(s.task);
  s.resource = rs_creat(kTooltipResource, s.task, 0);
  if (s.resource < 0 || rs_change(s.resource) < 0) {
    set_current_task(saved_task);
    drop_resource(s);
    return 0;
  }
  const std::vector<std::u16string> lines = tooltip_lines(t.text);
  const TooltipLook look = tooltip_look();
  int32_t line_height = 0, widest = 0;
  line_metrics(lines, look, &line_height, &widest);
  const int32_t w = widest + 2 * kMargin, h = int32_t(lines.size()) * line_height + 2 * kMargin;
  int32_t x = 0, y = 0;
  place(t.x, t.y, w, h, &x, &y);
  const int32_t tree = build_tree(lines, look, x, y, w, line_height);
  // Raised before the window is made: it becomes a popup, which the display
  // never activates.
  for (int i = 0; i < 3; ++i) {
    s.set_flag[i] = !test_state_flag(kOwnFlags[i]);
    set_state_flag(kOwnFlags[i]);
  }
  const int32_t window = tree < 0 ? 0 : form_draw(tree, s.task, -1, kFormKeepOthers, -1);
  set_current_task(saved_task);
  if (window <= 0) {
    clear_own_flags(s);
    drop_resource(s);
    return 0;
  }
  s.window = window;
  t.window = window;
  t.resource = s.resource;
  exclusive_window() = window;
  take_capture(window);
  cursor_blink(nullptr, kCaretStop);
  return window;
}

void close_tooltip_window(TooltipRecord& t) {
  Shown& s = shown();
  t.window = 0;
  t.resource = -1;
  if (!s.window) return;
  const int32_t window = s.window;
  s.window = 0;  // closing may ask for the tooltip to go again
  if (exclusive_window() == window) exclusive_window() = 0;
  give_up_capture(window);
  clear_own_flags(s);
  {
    RscScope keep;
    const int32_t saved_task = current_task();
    set_current_task(s.task);
    (void)rs_change(s.resource);
    (void)form_redraw(window);
    set_current_task(saved_task);
  }
  drop_resource(s);
}

int32_t tooltip_window() { return shown().window; }

}  // namespace qe
