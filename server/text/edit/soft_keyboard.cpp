// Starting the soft keyboard for an edit field, and when to.
#include "server/text/edit/soft_keyboard.h"

#include <signal.h>

#include <cstdio>

#include "library/core/programs.h"
#include "library/core/signals.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/pointer_input.h"
#include "server/core/server.h"
#include "server/core/api_area_server.h"
#include "server/core/tasks.h"
#include "server/core/window_raise.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/screen_lists.h"
#include "server/text/edit/edit_fields.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int kFlagNoKeyboard = 18;
constexpr int kFlagSpinKeyboard = 310;
constexpr uint32_t kQuietMs = 500;  // after a start and after a double click

bool elapsed_under(uint32_t since, uint32_t ms) { return since != 0 && qe_get_ticks() - since < ms; }

int32_t task_pid(int32_t task) {
  const task_entry* e = server_area().attached() ? server_area().entry(task) : nullptr;
  return e ? e->pid : 0;
}

// The task of the started keyboard once it has registered, else 0.
int32_t registered_keyboard() {
  const ServerArea& a = server_area();
  if (!a.attached() || soft_keyboard_pid() <= 0) return 0;
  for (int32_t t = 1; t < a.tasks(); ++t)
    if (is_started_soft_keyboard(t)) return t;
  return 0;
}

bool keyboard_on_top() { return !window_stack().empty() && is_started_soft_keyboard(window_stack().back().task); }

bool design_allows() { return !server_state().no_soft_keyboard && !test_state_flag(kFlagNoKeyboard); }

// A start whose process still lives is not repeated.
bool start_pending() {
  SoftKeyboardStart& s = soft_keyboard_start();
  if (s.argv.empty()) return false;
  reap_started_programs();
  if (soft_keyboard_pid() > 0 && ::kill(soft_keyboard_pid(), 0) == 0) return true;
  s.argv.clear();
  return false;
}

std::string number(const char* format, long v) {
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

void save_edit_state(obj_rec* field) {
  SoftKeyboardSaved& s = soft_keyboard_saved();
  s = {field, field->v_length, field->v_pos, field->v_step, field->h_length, field->h_pos, field->h_step, -1, -1};
  edit_selection(field, &s.sel_start, &s.sel_end);
}

void raise_field_window(const window_rec* w) {
  const std::vector<window_rec>& stack = window_stack();
  if (w >= stack.data() && w < stack.data() + stack.size()) (void)raise_window_rec(int32_t(w - stack.data()));
}

void wait_for_registration() {
  const uint32_t start = qe_get_ticks();
  while (!registered_keyboard() && qe_get_ticks() - start < kSoftKeyboardRegisterMs) wait_for_event(20);
}

}  // namespace

SoftKeyboardSettings& soft_keyboard_settings() {
  static SoftKeyboardSettings s;
  return s;
}

SoftKeyboardSaved& soft_keyboard_saved() {
  static SoftKeyboardSaved s;
  return s;
}

SoftKeyboardStart& soft_keyboard_start() {
  static SoftKeyboardStart s;
  return s;
}

bool soft_keyboard_wanted() {
  if (!design_allows() || elapsed_under(soft_keyboard_start().last_call, kQuietMs)) return false;
  const bool touch = pointer_mode() == kPointerTouch || (server_state().soft_keyboard && pointer_mode() != kPointerMouse);
  return touch && !keyboard_on_top();
}

std::vector<std::string> soft_keyboard_arguments(const obj_rec* field, const int32_t rect[4], int32_t screen_height) {
  const window_rec* w = find_window_of_obj(field);
  const obj_rec* tree = w ? w->tree : nullptr;
  const bool spin = field->typ == QE_SPIN_CONTROL;
  std::vector<std::string> a;
  a.push_back(number("-raise=%ld", task_pid(current_task())));
  a.push_back(number("-window=%ld", w ? w->window : 0));
  a.push_back(number("-ppid=%ld", w ? task_pid(w->task) : 0));
  a.push_back(number("-rsc=%ld", w ? w->resource : -1));
  a.push_back(number("-tree=%ld", tree ? tree->name : -1));
  a.push_back(number("-obj=%ld", field->name));
  a.push_back(number("-x=%ld", rect[0]));
  a.push_back(number("-y=%ld", rect[1]));
  a.push_back(number("-w=%ld", rect[2]));
  a.push_back(number("-h=%ld", rect[3]));
  if (spin || etext_is_numeric(field)) a.push_back("-num");
  SoftKeyboardSettings s = soft_keyboard_settings();
  // Small displays get a keyboard that leaves the field in sight.
  if (screen_height < 600 && (s.width < 50 || (s.width_percent && s.width > 70))) {
    s.width = screen_height < 300 ? 50 : 60;
    s.height = 65;
    s.width_percent = s.height_percent = true;
  }
  if (s.width >= 50) a.push_back(number("-width=%ld", s.width) + (s.width_percent ? "%" : ""));
  if (s.height >= 50) a.push_back(number("-height=%ld", s.height) + (s.height_percent ? "%" : ""));
  if (s.font_type != -1) a.push_back(number("-ft=%ld", s.font_type));
  if (s.font_height > 7) a.push_back(number("-fh=%ld", s.font_height));
  if (s.color != -1) a.push_back(number("-color=%ld", s.color));
  if (s.font_color != -1) a.push_back(number("-fc=%ld", s.font_color));
  if (s.fkey_color != -1) a.push_back(number("-fkt_color=%ld", s.fkey_color));
  if (s.dead_color != -1) a.push_back(number("-dc_color=%ld", s.dead_color));
  if (s.numpad && !spin) a.push_back("-num=on");
  return a;
}

void start_soft_keyboard(obj_rec* field) {
  SoftKeyboardStart& s = soft_keyboard_start();
  const uint32_t previous = s.last_call;
  s.last_call = qe_get_ticks();
  if (!s.last_call) s.last_call = 1;
  if (!field || !design_allows() || start_pending() || elapsed_under(last_double_click(), kQuietMs)) return;
  if (elapsed_under(previous, kQuietMs) || registered_keyboard()) return;
  window_rec* w = find_window_of_obj(field);
  if (!w) return;
  save_edit_state(field);
  const QeRect r = obj_screen_rect(field);
  s.rect[0] = r.x, s.rect[1] = r.y, s.rect[2] = r.w, s.rect[3] = r.h;
  const int32_t tree = w->tree ? w->tree->name : 0;
  s.ident = ((tree + 256 * w->resource) << 16) | (field->name & 0xffff);
  if (field->typ == QE_SPIN_CONTROL) set_state_flag(kFlagSpinKeyboard);
  std::vector<std::string> argv = soft_keyboard_arguments(field, s.rect, screen_state().height_1 + 1);
  raise_field_window(w);
  argv.insert(argv.begin(), "QeKeyboard");
  s.argv = argv;
  if (start_soft_keyboard_program(argv) <= 0) {
    s.argv.clear();
    return;
  }
  wait_for_registration();
  s.last_call = qe_get_ticks();
}

}  // namespace qe
