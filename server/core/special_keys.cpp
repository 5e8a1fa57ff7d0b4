#include "server/core/special_keys.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/core/pointer_input.h"
#include "server/core/server.h"
#include "server/core/server_proto.h"
#include "server/core/pointer_input.h"
#include "server/core/standin_server.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "server/render/screen_copies.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int32_t kProtoKey = 73;
constexpr int kFlagHardcopyKey = 10;
constexpr int32_t kCtrlTab = 0x20009, kCtrlBacktab = 0x2001D, kCtrlAlone = 0x20000;
constexpr int32_t kCtrlStar = 0x2002A, kCtrlP = 16;
constexpr int32_t kPrintKey = 0x800014;

void write_hardcopy() {
  const DisplaySize s = display_size();
  const std::string target = user_directory() + "/hardcopy.bmp";
  if (write_screen_bmp(0, 0, s.max_x + 1, s.max_y + 1, target.c_str(), -1, 0) != 0)
    std::fprintf(stderr, "Sarvint9: %s cannot be written\n", target.c_str());
}

// The variable a function key reads; empty for other keys.
std::string function_key_variable(int32_t key) {
  if (key == kPrintKey) return "QE_PRINT";
  const int32_t n = key & 0xFF;
  if ((key & ~0xFF) == 0 || n < 1 || n > 15) return {};
  const char* prefix = nullptr;
  switch (key & ~0xFF) {
    case 0x400000: prefix = "QE_F"; break;
    case 0x420000: prefix = "QE_CTRL_F"; break;
    case 0x440000: prefix = "QE_SHIFT_F"; break;
    default: return {};
  }
  return prefix + std::to_string(n);
}

}  // namespace

std::vector<int32_t>& window_cycle() {
  static std::vector<int32_t> handles;
  return handles;
}

void handle_special_key(int32_t key) {
  if (server_protocol_on()) write_task_proto_ctrl(kProtoKey, current_task(), key, 0, 0);
  if (key != kCtrlTab && key != kCtrlBacktab) window_cycle().clear();
  if (key == kCtrlAlone) return;
  if (key == kCtrlStar || (key == kCtrlP && test_state_flag(kFlagHardcopyKey))) {
    write_hardcopy();
    return;
  }
  const PointerPosition& p = pointer_position();
  write_input_record(key, p.x, p.y);
}

int32_t start_function_key_program(int32_t key) {
  const std::string name = function_key_variable(key);
  if (name.empty()) return key;
  const char* value = std::getenv(name.c_str());
  if (!value || !*value) return key;
  // The value is an argument vector: start_program never hands it to a shell.
  return start_program(value, true) == -1 ? key : -1;
}

bool is_pointer_key(int32_t key) {
  switch (key) {
    case 0x800001: case 0x800002: case 0x800008: case 0x80000B: case 0x80000C:
    case 0x800016: case 0x800017: case 0x800018: case 0x800089: case 0x8000B3: return true;
    default: return false;
  }
}

int32_t key_direction_class(int32_t key) {
  switch (key) {
    case 0x800008: case 0x80000B: case 0x80000C: case 0x800016: return 1;
    case 0x800089: case 0x8000B3: return 2;
    default: return 0;
  }
}

bool is_shift_navigation(int32_t key) {
  return key == 0x40000 || ((key & 0x40000) && is_pointer_key(key & ~0x40000));
}

bool is_alt_character(int32_t key) {
  const int32_t c = key & 0xFFFF;
  return (key & ~0xFFFF) == 0x10000 && c >= 0x20 && c <= 0x7F && key != 0x10020;
}

bool is_tab_key(int32_t key) { return key == 9 || key == 29; }

bool is_space_char(int32_t c) { return c == 0x20 || c == 0xA0 || c == 0x3000 || c == 0x303F; }

}  // namespace qe
