#include "tools/QeTaskMgr/trace_names.h"

#include <array>
#include <cstdio>
#include <map>
#include <vector>

namespace qe::taskmgr {

std::u16string widen(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (unsigned char c : s) out.push_back(c);
  return out;
}

namespace {

std::u16string printed(const char* format, long v) {
  char b[32];
  std::snprintf(b, sizeof b, format, v);
  return widen(b);
}

// Events -2 down to -93.
constexpr std::array<const char*, 92> kEventNames = {
    "CANCEL", "OK", "CONTINUE", "YES", "NO", "END", "CLOSE", "MAXIMIZED", "SIZE", "WINDOW_LEFT",
    "WINDOW_RIGHT", "WINDOW_UP", "WINDOW_DOWN", "WINDOW_VSLIDER", "WINDOW_HSLIDER", "WINDOW_INSIDE",
    "MENULINE", "MINIMIZED", "WORKAREA", "MOVE", "MARKED_OBJ", "SUSPEND", "REFRESH", "ICON_EVENT",
    "KEY", "TAB_CONFIGURATION", "KILL_TASK", "NORMALIZED", "MESSAGE", "", "BUTTON1_PRESS",
    "BUTTON2_PRESS", "BUTTON3_PRESS", "BUTTON1_RELEASE", "BUTTON2_RELEASE", "BUTTON3_RELEASE",
    "TOGGLE_BUTTON", "ACTIVATE_BUTTON", "ROOT_WINDOW", "DELETE_OBJ", "PROPERTIES_OBJ", "ACTIVATE_OBJ",
    "NEW_OBJ", "TIMER_MSG", "FOCUS_CHANGED", "MOVE_REQUEST", "SIZE_REQUEST", "FRAMEGRABBER_START",
    "FRAMEGRABBER_STOP", "SYNC_START", "SYNC_STOP", "FOCUS_CHANGE_REQUEST", "EVENT_REPORT",
    "WINDOW_CHANGES", "POPUP", "USER_MSG", "HIGHLIGHT", "CAPTION_EVENT", "MULTIPLE_EVENT",
    "UPDATE_OBJECT", "FOCUS_OBJECT", "UPDATE_MAINLINE", "SIZE_BOX", "UPDATE_MARK", "UPDATE_MARKS",
    "UPDATE_SWITCH", "UPDATE_ETEXT", "UPDATE_STATE", "RAISE_TASK", "MAXIMIZE_REQUEST",
    "MINIMIZE_REQUEST", "NORMALIZE_REQUEST", "MENU_MEMORY_MESSAGE", "FOCUS_WINDOW_CHANGED",
    "POINTER_EVENT", "STARTBUTTON", "IME", "CHANGE_LANGUAGE", "WINDOW_DESTROYED", "CARET_RECT",
    "ACTIVE_BUNSETU", "DESIGN_CHANGED", "MOUSE_OVER_OBJ_EVENT", "VIDEO_MODE_CHANGED", "PENDING_SIGNAL",
    "CLOSE_REGISTER_PAGE", "HELP_REQUEST", "ANIMATION_CHANGED", "EXIT", "SCROLL_EVENT",
    "WINDOW_GESTURE_EVENT", "SCREEN_SAVER"};

constexpr int32_t kAlt = 0x10000, kCtrl = 0x20000, kShift = 0x40000;

const std::map<int32_t, std::string>& key_names() {
  static const std::map<int32_t, std::string> names = [] {
    std::map<int32_t, std::string> m;
    struct Key {
      int32_t code;
      const char* name;
    };
    // Keys that take CTRL_, SHIFT_ and CTRL_SHIFT_ names.
    std::vector<Key> modifiable = {{0x08, "BACKSPACE"}, {0x09, "TAB"},   {0x1C, "INSERT"},
                                   {0x1D, "BACKTAB"},   {0x1E, "CLEAR"}, {0x7F, "DELETE"}};
    for (int f = 1; f <= 12; ++f) {
      static std::array<std::string, 13> fnames;
      fnames[f] = "F" + std::to_string(f);
      modifiable.push_back({0x400000 + f, fnames[f].c_str()});
    }
    const Key cursor[] = {{0x800001, "POS1"}, {0x800002, "POS2"},   {0x800008, "LEFT"},
                          {0x80000B, "UP"},   {0x80000C, "RIGHT"},  {0x800016, "DOWN"},
                          {0x800089, "PAGEUP"}, {0x8000B3, "PAGEDOWN"}};
    for (const Key& k : cursor) modifiable.push_back(k);
    for (const Key& k : modifiable) {
      m[k.code] = k.name;
      m[k.code | kCtrl] = std::string("CTRL_") + k.name;
      m[k.code | kShift] = std::string("SHIFT_") + k.name;
      m[k.code | kCtrl | kShift] = std::string("CTRL_SHIFT_") + k.name;
    }
    const Key plain[] = {{0x0D, "RETURN"},      {0x1B, "ESCAPE"},      {0x8000FB, "TOUCH"},
                         {0x8000FC, "MOUSE_R"}, {0x8000FD, "MOUSE_M"}, {0x8000FE, "MOUSE_L"},
                         {0x8000FF, "IME_STRING"}, {0x8FFFFF, "CHANGES"}, {-11, "WINDOW_LEFT"},
                         {-12, "WINDOW_RIGHT"}, {-13, "WINDOW_UP"}, {-14, "WINDOW_DOWN"},
                         {-15, "WINDOW_VSLIDER"}, {-16, "WINDOW_HSLIDER"}, {kAlt, "ALT"},
                         {0x410004, "ALTF4"},    {kAlt | 0x09, "ALT_TAB"}, {kAlt | 0x1B, "ALT_ESCAPE"},
                         {kAlt | 0x1D, "ALT_BACKTAB"}, {kAlt | 0x20, "ALT_SPACE"},
                         {kCtrl | 0x1B, "CTRL_ESCAPE"}};
    for (const Key& k : plain) m[k.code] = k.name;
    return m;
  }();
  return names;
}

}  // namespace

std::u16string event_name(int32_t code) {
  if (code == -1) return u"-1";
  if (code <= -2 && code >= -93) return u"QE_" + widen(kEventNames[static_cast<size_t>(-2 - code)]);
  return printed("%ld", code);
}

std::u16string key_name(int32_t code) {
  const auto& names = key_names();
  if (auto it = names.find(code); it != names.end()) return u"QE_" + widen(it->second);
  if (code >= 1 && code <= 26) return printed("QE_CTRL_%c", code + 64);
  if (code >= 32 && code <= 255) return printed("\"%c\"", code);
  return printed("0x%lx", static_cast<long>(static_cast<uint32_t>(code)));
}

int key_name_count() { return static_cast<int>(key_names().size()); }

std::u16string pool_name(int32_t pool) {
  static constexpr const char* kPools[] = {"TEXT_POOL",          "ICON_POOL", "BITMAP_POOL", "TASK_INFO",
                                           "FONT_POOL",          "VECTOR_OBJECT_POOL", "CLIPBOARD",
                                           "CURSOR_POOL"};
  if (pool <= -2 && pool >= -9) return u"QE_" + widen(kPools[-2 - pool]);
  return printed("%d", pool);
}

std::u16string change_mode_name(int32_t mode) {
  static constexpr const char* kModes[] = {"GDELETE", "GINSERT", "GREPLACE", "GADD", "GREPLACE_MOVE",
                                           "GREPLACE_NO_BITMAPS"};
  int m = mode & 0xF;
  if (m <= 5) return u"QE_" + widen(kModes[m]);
  return u"invalid";
}

std::u16string bitmap_kind_name(int32_t kind) {
  static constexpr const char* kKinds[] = {
      "BMP_BITMAP",  "BMP_POOL_BITMAP", "BMP_TRANS",     "BMP_EVENT",       "BMP_FRAMEGRABBER",
      "COMPRESSED_BMP_BITMAP", "VECTOR_OBJECT_DATA", "VECTOR_OBJECT_CLIPBOARD_SIZE", "VECTOR_PROPERTY",
      "ANIMATE_ENTRIES", "PNG_BITMAP", "JPEG_BITMAP", "ICON_BITMAP", "ANIMATE_ENTRY_SETTINGS"};
  if (kind >= 0 && kind <= 13) return u"QE_" + widen(kKinds[kind]);
  if (kind == 20) return u"QE_TREND_PROPERTIES";
  return printed("0x%x", kind);
}

std::u16string error_text(int32_t e) {
  static constexpr const char* kErrors[48] = {
      "wrong address", "wrong object type", "wrong id", "wrong resource name", "object tree missing",
      "object missing", "*.rsc missing", "*.txt missing", "memory allocation error", "wrong attributes",
      "wrong handle flags", "wrong position", "wrong status", "wrong koordinates",
      "wrong element in iconlist", "*.def missing", "*.hin missing", "window still exist",
      "resource still exist", "language not available", "wrong elements", "wrong color",
      "can't find icon", "wrong resource", "wrong path", "unknown command", "pool object missing",
      "wrong dialog ID", "radio button not found", "wrong color id", "wrong color values",
      "shared ressource, window not owned", "no opened window", "shared memory not available",
      "wrong cursor style", "wrong menu number", "name still exist", "", "", "wrong event mode",
      "wrong parameters", "wrong mode", "wrong length", "wrong design id",
      "definition file *.def not available", "wrong type", "", "design file *.conf not available"};
  if (e < 0 || e > 47) return {};
  return widen(kErrors[e]);
}

std::string format_trace_time(int32_t value, int32_t form, int32_t divider) {
  long long v = value;
  long long d = form != 0 ? v : v * 10;
  long long r = 0;
  if (divider > 1) {
    d /= divider;
    r = v % divider;
  }
  long long s = d / 1000, h = 0, m = 0;
  if (s >= 3600) {
    h = s / 3600;
    m = s / 60 - 60 * h;
    s %= 60;
  } else if (s >= 60) {
    m = s / 60;
    s %= 60;
  }
  long long ms = d - 1000 * (3600 * h + 60 * m + s);
  long long c = ms / 10;
  char b[96];
  if (form == 0) {
    if (h > 0)
      std::snprintf(b, sizeof b, "%lld:%02lld:%02lld.%02lld", h, m, s, c);
    else if (m == 0)
      std::snprintf(b, sizeof b, "%lld.%02lld", s, c);
    else
      std::snprintf(b, sizeof b, "%lld:%02lld.%02lld", m, s, c);
  } else if (form < 0 && (form & 3) == 0) {
    std::snprintf(b, sizeof b, "%lld:%02lld", m, s);
  } else if (form < 0 && (form & 3) == 1) {
    std::snprintf(b, sizeof b, "%lld:%02lld.%02lld", m, s, c);
  } else if (divider > 1) {
    std::snprintf(b, sizeof b, "%lld:%02lld.%03lld.%03lld", m, s, ms, r);
  } else {
    std::snprintf(b, sizeof b, "%lld:%02lld.%03lld", m, s, ms);
  }
  return b;
}

namespace {

// Decimal value of up to `n` digits at `t`; stops at the first non-digit.
long long digits(const char16_t* t, int n, int* used) {
  long long v = 0;
  int i = 0;
  for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i) v = v * 10 + (t[i] - u'0');
  if (used) *used = i;
  return v;
}

}  // namespace

int32_t parse_time_text(const char16_t* t) {
  if (!t) return 0;
  int colon = 0;
  while (t[colon] && t[colon] != u':') ++colon;
  if (t[colon] != u':' || colon > 5) return 0;
  long long minutes = digits(t, colon, nullptr);
  const char16_t* p = t + colon + 1;
  int used = 0;
  long long seconds = digits(p, 2, &used);
  p += used;
  long long millis = 0;
  if (*p) {
    ++p;  // the separator
    millis = digits(p, 3, &used);
    p += used;
  }
  long long value = minutes * 60000 + seconds * 1000 + millis;
  if (*p == u',') {
    value = value * 10 + digits(p + 1, 1, nullptr);
  } else if (*p == u'.') {
    value = value * 1000 + digits(p + 1, 3, nullptr);
  }
  return static_cast<int32_t>(value);
}

}  // namespace qe::taskmgr
