#include "event_names.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "objects/object_desc.h"
#include "objects/objects.h"
#include "resources/resources.h"

namespace qe {
namespace {

struct CodeRow {
  int code;
  const char* word;
  uint32_t mask;
};

constexpr CodeRow kEventRows[] = {
    {-2, "CANCEL (QE_CANCEL_BOX)", 0x4}, {-3, "OK (QE_OK_BOX)", 0x4},
    {-4, "CONTINUE (QE_CONTINUE_BOX)", 0x4}, {-5, "YES (QE_YES_BOX)", 0x4},
    {-6, "NO (QE_NO_BOX)", 0x4}, {-7, "END", 0x4}, {-8, "CLOSE", 0x4},
    {-9, "MAXIMIZED", 0x0}, {-10, "SIZE", 0x2}, {-11, "WINDOW_LEFT", 0x6},
    {-12, "WINDOW_RIGHT", 0x6}, {-13, "WINDOW_UP", 0x6}, {-14, "WINDOW_DOWN", 0x6},
    {-15, "WINDOW_VSLIDER", 0x6}, {-16, "WINDOW_HSLIDER", 0x6}, {-17, "WINDOW_INSIDE", 0x6},
    {-18, "MENULINE", 0x0}, {-19, "MINIMIZED", 0x0}, {-20, "WORKAREA", 0x6},
    {-21, "MOVE", 0x0}, {-22, "MARKED_OBJ", 0x4}, {-23, "SUSPEND", 0x4},
    {-24, "REFRESH", 0x4}, {-25, "ICON_EVENT", 0x4}, {-26, "KEY", 0x1},
    {-27, "TAB_CONFIGURATION", 0x4}, {-28, "KILL_TASK", 0x4}, {-29, "NORMALIZED", 0x0},
    {-30, "MESSAGE", 0x4}, {-32, "BUTTON1_PRESS", 0x3}, {-33, "BUTTON2_PRESS", 0x3},
    {-34, "BUTTON3_PRESS", 0x3}, {-35, "BUTTON1_RELEASE", 0x3},
    {-36, "BUTTON2_RELEASE", 0x3}, {-37, "BUTTON3_RELEASE", 0x3},
    {-38, "TOGGLE_BUTTON", 0x4}, {-39, "ACTIVATE_BUTTON", 0x4}, {-40, "ROOT_WINDOW", 0x4},
    {-41, "DELETE_OBJ", 0x4}, {-42, "PROPERTIES_OBJ", 0x4}, {-43, "ACTIVATE_OBJ", 0x4},
    {-44, "NEW_OBJ", 0x4}, {-45, "TIMER_MSG", 0x1}, {-46, "FOCUS_CHANGED", 0x105},
    {-47, "MOVE_REQUEST", 0x6}, {-48, "SIZE_REQUEST", 0x6},
    {-49, "FRAMEGRABBER_START", 0x6}, {-50, "FRAMEGRABBER_STOP", 0x6},
    {-51, "SYNC_START", 0x4}, {-52, "SYNC_STOP", 0x4},
    {-53, "FOCUS_CHANGE_REQUEST", 0x45}, {-54, "EVENT_REPORT", 0x4},
    {-55, "WINDOW_CHANGES", 0x4004}, {-56, "POPUP", 0x5}, {-58, "HIGHLIGHT", 0x4},
    {-59, "CAPTION_EVENT", 0x101}, {-60, "MULTIPLE_EVENT", 0x4},
    {-61, "UPDATE_OBJECT", 0x4}, {-62, "FOCUS_OBJECT", 0x4}, {-63, "UPDATE_MAINLINE", 0x4},
    {-64, "SIZE_BOX", 0x4}, {-65, "UPDATE_MARK", 0x4}, {-66, "UPDATE_MARKS", 0x4},
    {-67, "UPDATE_SWITCH", 0x4}, {-68, "UPDATE_ETEXT", 0x4}, {-69, "UPDATE_STATE", 0x4},
    {-70, "RAISE_TASK", 0x4}, {-71, "MAXIMIZE_REQUEST", 0x6},
    {-72, "MINIMIZE_REQUEST", 0x6}, {-73, "NORMALIZE_REQUEST", 0x6},
    {-75, "FOCUS_WINDOW_CHANGED", 0x4001}, {-78, "IME", 0x1FC},
    {-79, "CHANGE_LANGUAGE", 0x4}, {-80, "WINDOW_DESTROYED", 0x4}, {-81, "CARET_RECT", 0x4},
    {-83, "DESIGN_CHANGED", 0x4}, {-84, "MOUSE_OVER_OBJ_EVENT", 0x4},
    {-85, "VIDEO_MODE_CHANGED", 0x4}, {-86, "PENDING_SIGNAL", 0x4},
    {-87, "CLOSE_REGISTER_PAGE", 0x105}, {-89, "ANIMATION_CHANGED", 0x5FD},
    {-90, "EXIT", 0x4}, {-91, "SCROLL_EVENT", 0x4}, {-92, "WINDOW_GESTURE_EVENT", 0x4},
    {-93, "SCREEN_SAVER", 0x100},
};

// Object types; list boxes (6), graphic boxes (21) and input boxes (32)
// refine their mask below.
constexpr CodeRow kTypeRows[] = {
    {1, "TEXT", 0x204}, {2, "BTEXT", 0x204}, {3, "ETEXT", 0x104}, {5, "SWITCH", 0x204},
    {6, "L_BOX", 0x206}, {7, "P_BOX", 0x104}, {8, "SELECTION_BOX", 0x104},
    {9, "CANCEL_BOX", 0x204}, {10, "BICON", 0x204}, {13, "FIRSTOBJECT", 0x204},
    {14, "OK_BOX", 0x204}, {15, "MAIN_MENU", 0x204}, {16, "SUB_MENU", 0x204},
    {17, "CONTINUE_BOX", 0x204}, {18, "YES_BOX", 0x204}, {19, "NO_BOX", 0x204},
    {20, "ICON", 0x206}, {21, "G_BOX", 0x306}, {22, "SWITCH_BOX", 0x204},
    {23, "H_LINE", 0x204}, {24, "GROUP_BOX", 0x204}, {25, "V_LINE", 0x204},
    {26, "SLIDER_BOX", 0x104}, {27, "LEFT_BOX", 0x204}, {28, "RIGHT_BOX", 0x204},
    {29, "UP_BOX", 0x204}, {30, "DOWN_BOX", 0x204}, {31, "HELP_BOX", 0x204},
    {32, "I_BOX", 0x304}, {33, "BITMAP", 0x206}, {34, "COMBO_BOX", 0x304},
    {35, "REGISTER", 0x304}, {36, "SPIN_CONTROL", 0x106},
};

constexpr int32_t kTouch = 0x8000FB;
constexpr int32_t kMouseR = 0x8000FC;
constexpr int32_t kMouseM = 0x8000FD;
constexpr uint32_t kUnnamedMask = 0x204;
constexpr uint32_t kBigListBit = 0x80000;

const CodeRow* find_row(const CodeRow* begin, const CodeRow* end, int code) {
  for (const CodeRow* r = begin; r != end; ++r)
    if (r->code == code) return r;
  return nullptr;
}

void put(char* out, const char* a, const char* b = "", const char* c = "") {
  std::snprintf(out, kEventNameSize, "%s%s%s", a, b, c);
}

uint32_t name_code(int value, char* name) {
  if (const CodeRow* r = find_row(std::begin(kEventRows), std::end(kEventRows), value)) {
    put(name, "QE_", r->word);
    return r->mask;
  }
  if (value >= -200 && value <= -100) put(name, "QE_PRIVATE_ICON, QE_PUBLIC_ICON");
  return kUnnamedMask;
}

uint32_t name_object(int rsc, int tree, int object, int32_t button, char* name) {
  Object desc{};
  int kept = qe_rs_name();
  qe__rs_change(rsc);
  int found = qe_get_obj_desc(tree, object, &desc);
  qe__rs_change(kept);
  if (found != 1) return kUnnamedMask;
  return object_type_name(desc.typ, desc.handle, static_cast<int8_t>(desc.event_mode), button,
                          name);
}

}  // namespace

uint32_t object_type_name(int type, uint32_t handle, int8_t event_mode, int32_t button,
                          char* name) {
  name[0] = '\0';
  const CodeRow* r = find_row(std::begin(kTypeRows), std::end(kTypeRows), type);
  if (!r) return kUnnamedMask;
  put(name, "(QE_", r->word, ")");
  bool pointer = button == kMouseR || button == kMouseM;
  uint32_t mask = r->mask;
  if (type == 6) {
    if (event_mode > 0) mask = 0x306;
    if ((handle & kBigListBit) && event_mode < 3) mask |= 0xF8;
    if (pointer) mask |= kFieldMouse;
  } else if (type == 21 && pointer) {
    mask = 0x706;
  } else if (type == 32 && (handle & kBigListBit)) {
    mask = 0x3FC;
  }
  return mask;
}

uint32_t event_code_name(const Qe_event& event, int rsc, int tree, int value, char* name) {
  name[0] = '\0';
  uint32_t mask;
  if (value < 0)
    mask = name_code(value, name);
  else if (rsc == -1)
    mask = kUnnamedMask;
  else
    mask = name_object(rsc, tree, value, event.button, name);
  if (event.button == kMouseR) mask |= kFieldMouse;
  return mask;
}

// ---- keys ----

namespace {

constexpr int32_t kAlt = 0x10000;
constexpr int32_t kCtrl = 0x20000;
constexpr int32_t kShift = 0x40000;
constexpr int32_t kModifiers = kAlt | kCtrl | kShift;

struct Prefix {
  int32_t bits;
  const char* word;
};
constexpr Prefix kModifiedPrefixes[] = {{kCtrl, "CTRL_"}, {kShift, "SHIFT_"},
                                        {kCtrl | kShift, "CTRL_SHIFT_"}};

// Keys named as they are, modifier bits included.
constexpr CodeRow kKeyRows[] = {
    {8, "BACKSPACE"}, {9, "TAB"}, {13, "RETURN"}, {28, "INSERT"}, {29, "BACKTAB"},
    {30, "CLEAR"}, {127, "DELETE"}, {-11, "WINDOW_LEFT"}, {-12, "WINDOW_RIGHT"},
    {-13, "WINDOW_UP"}, {-14, "WINDOW_DOWN"}, {-15, "WINDOW_VSLIDER"},
    {-16, "WINDOW_HSLIDER"}, {0x10009, "ALT_TAB"}, {0x1001D, "ALT_BACKTAB"},
    {0x410004, "ALTF4"}, {0x800070, "HENKAN"}, {0x80007B, "MUHENKAN"},
    {0x840070, "ZENKOUHO"}, {0x8FFFFF, "CHANGES"},
};

// Keys that also have CTRL_, SHIFT_ and CTRL_SHIFT_ names (mask 1 in `mask`).
constexpr CodeRow kModifiableRows[] = {
    {8, "BACKSPACE"}, {9, "TAB"}, {0x1C, "INSERT"}, {0x1D, "BACKTAB"},
    {0x1E, "CLEAR"}, {0x7F, "DELETE"}, {0x800001, "POS1"}, {0x800002, "POS2"},
    {0x800008, "LEFT"}, {0x80000B, "UP"}, {0x80000C, "RIGHT"}, {0x800016, "DOWN"},
    {0x800089, "PAGEUP"}, {0x8000B3, "PAGEDOWN"},
};

constexpr CodeRow kPointerRows[] = {
    {kTouch, "TOUCH"}, {kMouseR, "MOUSE_R"}, {kMouseM, "MOUSE_M"}, {0x8000FE, "MOUSE_L"}};

constexpr Prefix kPointerModifiers[] = {{kCtrl, "+QE_CTRL"}, {kShift, "+QE_SHIFT"},
                                        {kAlt, "+QE_ALT"}};

void put_wide(qe_wchar* out, const std::string& text) {
  size_t n = text.size() < size_t(kKeyNameSize - 1) ? text.size() : size_t(kKeyNameSize - 1);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[n] = 0;
}

// The name without "QE_", empty when the key has none.
std::string named_key(int32_t key) {
  if (const CodeRow* r = find_row(std::begin(kKeyRows), std::end(kKeyRows), key))
    return r->word;
  int32_t base = key & ~kModifiers;
  int32_t mods = key & kModifiers;
  for (const Prefix& p : kModifiedPrefixes) {
    if (mods != p.bits) continue;
    if (const CodeRow* r = find_row(std::begin(kModifiableRows), std::end(kModifiableRows), base))
      return std::string(p.word) + r->word;
  }
  if (base > 0x400000 && base <= 0x40000C && (mods & kAlt) == 0) {
    std::string fn = "F" + std::to_string(base - 0x400000);
    if (mods == 0) return fn;
    for (const Prefix& p : kModifiedPrefixes)
      if (mods == p.bits) return p.word + fn;
  }
  if (mods == 0 && base >= 0x800000) {
    if (const CodeRow* r = find_row(std::begin(kModifiableRows), std::end(kModifiableRows), base))
      return r->word;
  }
  return {};
}

}  // namespace

void key_code_name(int32_t key, qe_wchar* name) {
  name[0] = 0;
  if (const CodeRow* r =
          find_row(std::begin(kPointerRows), std::end(kPointerRows), key & ~kModifiers)) {
    std::string text = std::string("QE_") + r->word;
    for (const Prefix& p : kPointerModifiers)
      if (key & p.bits) text += p.word;
    put_wide(name, text);
    return;
  }
  std::string word = named_key(key);
  if (!word.empty()) {
    put_wide(name, "QE_" + word);
  } else if (key >= 1 && key <= 26) {
    put_wide(name, std::string("QE_CTRL_") + char(key + 64));
  } else if (key >= 32 && key <= 0xFFFF) {
    name[0] = static_cast<qe_wchar>(key);
    name[1] = 0;
  }
}

}  // namespace qe
