#include "editors/resed/resed_dialogs.h"

#include <cstdlib>
#include <string>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"

namespace qe::resed {
namespace {

constexpr int kOk = -3, kCancelExit = -2, kClose = -8;
constexpr int kEnter = 13;
constexpr long kPresets[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
const char* const kGridValues[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9",
                                   "10", "12", "14", "16", "20", "24", "28", "32", "40"};

std::string field_text(int tree, int object) {
  char value[512] = {};
  qe_get_etextA(tree, object, value, nullptr, nullptr);
  return value;
}

// The number of a field, -1 for an empty one.
long field_number(int tree, int object) {
  const std::string text = field_text(tree, object);
  if (text.find_first_not_of(' ') == std::string::npos) return -1;
  return std::atol(text.c_str());
}

void show_number(int object, long value) {
  qe_set_text_unformatedA(kScreenTree, object, std::to_string(value).c_str(), 0);
}

void close_form(int window) {
  if (window > 0) qe_form_redraw(window);
}

}  // namespace

int screen_preset_of(long width, long height) {
  for (int i = 0; i < 4; ++i)
    if (kPresets[i][0] == width && kPresets[i][1] == height) return i + 1;
  return 0;
}

bool screen_preset_size(int preset, long* width, long* height) {
  if (preset < 1 || preset > 4) return false;
  *width = kPresets[preset - 1][0];
  *height = kPresets[preset - 1][1];
  return true;
}

long grid_value_of(const char* text, long old) {
  // New windows are laid out in steps of the grid: 0 would divide by zero.
  const long v = std::atol(text);
  return v >= 1 ? v : old;
}

int grid_dialog() {
  Designer& d = designer();
  CurrentRsc form(d.form_rsc);
  const std::string value = std::to_string(d.grid);
  qe_set_combo_boxA(kGridTree, kGridCombo, kGridValues, 18, value.c_str(), "__", "99");
  const int window = qe_form_draw(kGridTree);
  int e = 0;
  do e = resed_next_event();
  while (e != kOk && e != kCancelExit && e != kClose);
  std::string typed;
  if (e == kOk) {
    char* text = nullptr;
    if (qe_get_combo_boxA(kGridTree, kGridCombo, nullptr, nullptr, &text, nullptr, nullptr) >= 0 && text)
      typed = text;
    if (text) qe_free(text);
    if (typed.empty()) typed = field_text(kGridTree, kGridCombo);
  }
  close_form(window);
  if (e == kOk) d.grid = grid_value_of(typed.c_str(), d.grid);
  return 0;
}

int screen_dialog() {
  Designer& d = designer();
  CurrentRsc form(d.form_rsc);
  qe_set_pos(kScreenTree, kScreenPreset, screen_preset_of(d.screen_width, d.screen_height));
  show_number(kScreenWidth, d.screen_width);
  show_number(kScreenHeight, d.screen_height);
  const int window = qe_form_draw(kScreenTree);
  int e = 0;
  for (;;) {
    e = resed_next_event();
    if (e == kOk || e == kCancelExit || e == kClose) break;
    if (e == kScreenPreset) {
      long w = 0, h = 0;
      if (screen_preset_size(qe_get_pos(kScreenTree, kScreenPreset), &w, &h)) {
        show_number(kScreenWidth, w);
        show_number(kScreenHeight, h);
      }
    } else if (e == kScreenWidth || e == kScreenHeight) {
      int32_t key = 0, pos = 0, flag = 0;
      qe_get_etext_event(&key, &pos, &flag);
      qe_unget_etext_event(kScreenTree, e, key);
      if (qe_get_pos(kScreenTree, kScreenPreset) != 0) qe_set_pos(kScreenTree, kScreenPreset, 0);
      if (key == kEnter) {
        e = kOk;
        break;
      }
    }
  }
  const long width = field_number(kScreenTree, kScreenWidth), height = field_number(kScreenTree, kScreenHeight);
  close_form(window);
  if (e == kOk && width != -1 && height != -1) {
    d.screen_width = width;
    d.screen_height = height;
    editor_broadcast(30007, static_cast<int>(width), static_cast<int>(height));
  }
  return 0;
}

}  // namespace qe::resed
