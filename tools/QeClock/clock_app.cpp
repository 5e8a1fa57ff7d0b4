#include "tools/QeClock/clock_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"
#include "platform/clock.h"
#include "tools/QeClock/position_file.h"
#include "form_headers/QeClock.h"

namespace qe::clock {

ClockMode& clock_mode() {
  static ClockMode m;
  return m;
}

}  // namespace qe::clock

using namespace qe::clock;

namespace {

constexpr int kHourField = 2, kMinuteField = 14, kSecondField = 17;
constexpr int kHourUp = 35, kHourDown = 43, kMinuteUp = 1, kMinuteDown = 16, kSecondUp = 13, kSecondDown = 31;
constexpr int kMonthTitle = 10, kMonthBack = 11, kMonthForward = 12, kSetButton = 34, kDayMarker = 77;
constexpr int kAnalogTree = 1, kAnalogVector = 45;
constexpr int kGraphicBox = 21;
constexpr int kClose = -8, kKey = -26, kTimer = -45, kChangeLanguage = -79, kVideoModeChanged = -85;
constexpr int kEscape = 27, kAltF4 = 0x400004 | QE_ALT;
constexpr int kSelectable = 1, kHidden = 0x100;

constexpr int kCellObjects[kCells] = {15, 18, 20, 22, 24, 26, 28, 36, 37, 38, 39, 40, 41, 42,
                                      50, 51, 52, 53, 54, 55, 56, 64, 65, 66, 67, 68, 69, 70,
                                      78, 79, 80, 81, 82, 83, 84, 19, 21, 23, 25, 27, 29, 30};
constexpr int kMonthTexts[12] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// The form must carry the numbers used here.
static_assert(HOUR_FIELD == kHourField && MINUTE_FIELD == kMinuteField && SECOND_FIELD == kSecondField);
static_assert(HOUR_UP == kHourUp && HOUR_DOWN == kHourDown && MINUTE_UP == kMinuteUp && MINUTE_DOWN == kMinuteDown);
static_assert(SECOND_UP == kSecondUp && SECOND_DOWN == kSecondDown && SET_BUTTON == kSetButton);
static_assert(MONTH_TITLE == kMonthTitle && PREVIOUS_MONTH == kMonthBack && NEXT_MONTH == kMonthForward);
static_assert(DAY_MARKER == kDayMarker && ANALOG_WINDOW == kAnalogTree && CLOCK_FACE == kAnalogVector);
static_assert(DAY_0 == kCellObjects[0] && DAY_6 == kCellObjects[6] && DAY_35 == kCellObjects[35] &&
              DAY_41 == kCellObjects[41]);
static_assert(SMALL_FACE == 0);  // the hands' object in the date-and-time window
static_assert(TXT_JANUARY == kMonthTexts[0] && TXT_DECEMBER == kMonthTexts[11] && ICON_CAP == kIconSlots);

ClockState* state_of(intptr_t user) { return reinterpret_cast<ClockState*>(user); }

// Option numbers stay within what the object calls take.
long number_after(const char* text) {
  const long v = std::strtol(text, nullptr, 10);
  return v < -1000000 ? -1000000 : v > 1000000 ? 1000000 : v;
}

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

std::string clock_cfg_path() {
  char user[4096] = {};
  if (qe_get_sarvint9_user_pathA(user) == -1 || !user[0]) return {};
  return std::string(user) + (clock_mode().tree == kAnalogTree ? "/AnalogClock.cfg" : "/DateAndTime.cfg");
}

void clock_read_position(ClockState* s) {
  s->left = s->bottom = -1;
  const std::string path = clock_cfg_path();
  std::string text;
  if (!path.empty() && read_settings_text(path, &text)) {
    s->left = cfg_get_number(text.c_str(), "Left");
    s->bottom = cfg_get_number(text.c_str(), "Bottom");
  }
  if (s->left != -1 || s->bottom != -1) return;
  const int tree = clock_mode().tree;
  int x = 0, y = 0, w = 0, h = 0, ax = 0, ay = 0, aw = 0, ah = 0;
  qe_get_obj_size(tree, -1, &x, &y, &w, &h);
  qe_get_work_area_absolut(-1, -1, &ax, &ay, &aw, &ah);
  s->left = aw - w;
  s->bottom = tree == kAnalogTree ? ay + ah - h : ay;
}

void clock_save_position(ClockState* s) {
  if (s->flags & kEmbedded) return;
  const std::string path = clock_cfg_path();
  if (path.empty()) return;
  int left = 0, bottom = 0, w = 0, h = 0;
  qe_get_size_of(clock_mode().tree, &left, &bottom, &w, &h);
  s->left = left;
  s->bottom = bottom;
  char text[64];
  std::snprintf(text, sizeof text, "Left=%ld\nBottom=%ld\n", s->left, s->bottom);
  write_settings_text(path, text);  // a file that cannot be made is no reason to stop
}

void clock_set_hands(int hour, int minute, int second) {
  vector_property p[3] = {};
  const char* names[3] = {"HOUR", "MINUTE", "SECOND"};
  const int values[3] = {(hour % 12) * 60 + minute, minute, second};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(p[i].name, names[i]);
    p[i].kind = QE_VP_INT | QE_VP_ANIMATED;
    p[i].value.i = values[i];
  }
  const ClockMode m = clock_mode();
  qe_vector_property_set(m.tree, m.vector, p, 3);
  if (m.tree == kAnalogTree) {
    char caption[32];
    std::snprintf(caption, sizeof caption, "%d:%02d:%02d", hour % 12, minute, second);
    qe_set_captionA(kAnalogTree, -1, caption);
  }
}

void clock_update_task_icon(ClockState* s, int hour, int minute) {
  if (!s->icons_loaded) {
    for (int n = 0; n < kIconSlots; ++n) qe_get_icon(-3, n + 1, &s->slots[n]);
    s->icons_loaded = true;
  }
  icon_image image;
  clock_compose_icon(s->slots, hour, minute, &image);
  qe_set_iconA(-3, 0, &image, nullptr);
  qe_set_task_icon(2, -1, -3, 0);
}

void clock_mark_day(int cell) {
  if (clock_mode().tree != 0) return;
  qe::Object d{};
  if (qe_get_obj_desc(0, cell, &d) < 0) return;
  qe_change_obj_size(0, kDayMarker, d.x - 4, d.y - 4, d.width + 8, d.height + 8, -1);
  qe_set_attr(0, kDayMarker, kHidden, 0);
}

void show_month_title(ClockState* s) {
  qe_wchar name[256] = {};
  qe_get_textW(-2, kMonthTexts[(s->month - 1 + 12) % 12], name, -1);
  std::u16string title(name);
  const std::string year = " " + std::to_string(s->year);
  title.append(year.begin(), year.end());
  qe_set_text_unformatedW(0, kMonthTitle, title.c_str(), -1);
}

// Texts go out formatted here, whether the library's formatting is on or not.
void set_number(int object, const char* format, int value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  qe_set_textA(0, object, text, -1);
}

// The format is expanded only while the library's formatting is on.
void show_message(const std::string& text) {
  if (qe_text_formatingA("%s")) qe_dialogboxA("%s", 0x800b, 9, -1, -1, text.c_str());
  else qe_dialogboxA(text.c_str(), 0x800b, 9, -1, -1);
}

void make_set_selectable(bool on) { qe_set_handling(0, kSetButton, kSelectable, on ? 1 : 0); }

int clock_on_timer(Qe_event*, intptr_t user, void*, int32_t) {
  ClockState* s = state_of(user);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  qe_time(&year, &month, &day, &hour, &minute, &second);
  if (second != s->last_second) {
    clock_set_hands(hour, minute, second);
    s->last_second = second;
    if (minute != s->last_minute) {
      clock_update_task_icon(s, hour, minute);
      s->last_minute = minute;
    }
    if (!(s->flags & kHourEdited)) set_number(kHourField, "%d", s->hour = hour);
    if (!(s->flags & kMinuteEdited)) set_number(kMinuteField, "%02d", s->minute = minute);
    if (!(s->flags & kSecondEdited)) set_number(kSecondField, "%02d", s->second = second);
    if (day != s->last_day || month != s->last_month || year != s->last_year) {
      clock_show_month(s, year, month, day);
      s->last_day = day;
      s->last_month = month;
      s->last_year = year;
    }
  }
  // Library timers are one-shot.
  s->timer = qe_timer(-1, 1000, 0);
  return 0;
}

int clock_on_time_step(Qe_event* e, intptr_t user, void*, int32_t) {
  ClockState* s = state_of(user);
  if (!(s->flags & (kHourEdited | kMinuteEdited | kSecondEdited))) make_set_selectable(true);
  int* value = nullptr;
  int top = 59, field = 0, step = 1;
  uint32_t flag = 0;
  const char* format = "%02d";
  switch (e->object) {
    case kHourDown: step = -1; [[fallthrough]];
    case kHourUp: value = &s->hour, top = 23, field = kHourField, flag = kHourEdited, format = "%d"; break;
    case kMinuteDown: step = -1; [[fallthrough]];
    case kMinuteUp: value = &s->minute, field = kMinuteField, flag = kMinuteEdited; break;
    case kSecondDown: step = -1; [[fallthrough]];
    case kSecondUp: value = &s->second, field = kSecondField, flag = kSecondEdited; break;
    default: return 0;
  }
  *value += step;
  if (*value > top) *value = 0;
  if (*value < 0) *value = top;
  s->flags |= flag;
  set_number(field, format, *value);
  return 0;
}

int clock_on_day(Qe_event* e, intptr_t user, void*, int32_t) {
  ClockState* s = state_of(user);
  clock_mark_day(e->object);
  char text[64] = {};
  qe_get_textA(0, e->object, text, -1);
  s->day = std::atoi(text);
  make_set_selectable(true);
  return 0;
}

int clock_on_month_step(Qe_event* e, intptr_t user, void*, int32_t) {
  ClockState* s = state_of(user);
  int year = s->year, month = s->month;
  step_month(&year, &month, e->object == kMonthBack ? -1 : 1);
  clock_show_month(s, year, month, s->day);
  make_set_selectable(true);
  return 0;
}

int clock_on_set(Qe_event*, intptr_t user, void*, int32_t) {
  ClockState* s = state_of(user);
  std::string why;
  // A kept 31 after a month step names no day; the platform would roll it over.
  if (s->day < 1 || s->day > days_in_month(s->year, s->month)) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d does not exist", s->year, s->month, s->day);
    why = text;
  } else if (qe::platform::set_local_time({s->year, s->month, s->day, s->hour, s->minute, s->second}, &why)) {
    why.clear();
  }
  if (!why.empty()) show_message("Can't set the time: " + why);
  make_set_selectable(false);
  s->flags &= ~uint32_t(kHourEdited | kMinuteEdited | kSecondEdited);
  return 0;
}

int clock_on_language(Qe_event* e, intptr_t user, void*, int32_t) {
  qe_default_language_proc(e);
  show_month_title(state_of(user));
  return 0;
}

int clock_on_video_mode(Qe_event*, intptr_t user, void*, int32_t) {
  ClockState* s = state_of(user);
  qe_get_screen_size(&s->screen_width, &s->screen_height);
  return 0;
}

int clock_on_close(Qe_event*, intptr_t user, void*, int32_t) {
  ClockState* s = state_of(user);
  qe_timer(s->timer, 0, 0);
  clock_save_position(s);
  // An embedded form has no window handle of its own: it and its resource go
  // with the connection.
  if (s->window > 0) {
    qe_form_redraw(s->window);
    qe_rs_free(s->resource);
  }
  delete s;
  qe_deinit_appl();
  std::exit(0);
}

// Escape and Alt+F4 close like the close box; other keys are consumed.
int clock_on_key(Qe_event* e, intptr_t user, void* data, int32_t length) {
  if (e->button != kEscape && e->button != kAltF4) return 0;
  return clock_on_close(e, user, data, length);
}

int clock_ignore_event(Qe_event*, intptr_t, void*, int32_t) { return 0; }

// Events of the form's objects: this resource, that tree.
void define(int tree, int code, qe_event_callback handler, ClockState* s) {
  qe_define_callback(1, -1, tree, code, handler, reinterpret_cast<intptr_t>(s), nullptr, 0);
}

// Events of any resource and tree (timers carry none): the library's wildcard is 255.
constexpr int kAny = 255;
void define_any(int code, qe_event_callback handler, ClockState* s) {
  qe_define_callback(1, kAny, kAny, code, handler, reinterpret_cast<intptr_t>(s), nullptr, 0);
}

void clock_define_callbacks(ClockState* s) {
  for (int cell : kCellObjects) define(0, cell, clock_on_day, s);
  define(0, kMonthBack, clock_on_month_step, s);
  define(0, kMonthForward, clock_on_month_step, s);
  define(0, kSetButton, clock_on_set, s);
  define_any(kClose, clock_on_close, s);
  define_any(kKey, clock_on_key, s);
  define_any(kTimer, clock_on_timer, s);
  define_any(kChangeLanguage, clock_on_language, s);
  define_any(kVideoModeChanged, clock_on_video_mode, s);
  for (int b : {kHourUp, kHourDown, kMinuteUp, kMinuteDown, kSecondUp, kSecondDown}) define(0, b, clock_on_time_step, s);
  // Every other event, of the two windows as of no window at all, is consumed.
  define_any(-1, clock_ignore_event, nullptr);
  define(0, -1, clock_ignore_event, nullptr);
  define(kAnalogTree, -1, clock_ignore_event, nullptr);
}

void fit_small_screen(ClockState* s) {
  const int tree = clock_mode().tree;
  qe::Object d{};
  if (s->screen_width < 640 && tree == 0 && qe_get_obj_desc(0, -1, &d) >= 0) {
    if (s->screen_width < d.width - 8 && d.width > 0) {
      d.attr |= 0xc000;
      d.height = int32_t(int64_t(d.height) * s->screen_width / d.width);
      d.width = s->screen_width;
      qe_set_obj_desc(0, -1, &d);
    }
    if (qe_get_obj_desc(0, kSetButton, &d) >= 0) {
      if (d.height < 18) d.height = 18;
      qe_set_obj_desc(0, kSetButton, &d);
    }
    if (qe_get_obj_desc(0, kSecondDown, &d) >= 0) {
      d.width -= 2;
      qe_set_obj_desc(0, kSecondDown, &d);
    }
    for (int o = 3; o <= 9; ++o) {
      if (qe_get_obj_desc(0, o, &d) < 0) continue;
      d.font_type &= uint8_t(~2u);
      qe_set_obj_desc(0, o, &d);
    }
  }
}

}  // namespace

void clock_show_month(ClockState* s, int year, int month, int day) {
  s->year = year;
  s->month = month;
  s->day = day;
  show_month_title(s);
  const auto cells = month_layout(year, month);
  bool marked = false;
  for (int i = 0; i < kCells; ++i) {
    const int cell = kCellObjects[i];
    set_number(cell, "%d", cells[i].day);
    if (!cells[i].this_month) {
      qe_set_handling(0, cell, kSelectable, 0);
      continue;
    }
    if (i < 7 || i >= 28) qe_set_handling(0, cell, kSelectable, 1);
    if (cells[i].day == day) {
      clock_mark_day(cell);
      marked = true;
    }
  }
  // A kept day the month does not have marks nothing.
  if (!marked && clock_mode().tree == 0) qe_set_attr(0, kDayMarker, kHidden, 1);
}

void clock_set_fonts(int tree, int size) {
  int count = 0;
  auto* list = static_cast<qe::Object*>(qe_get_obj_desc_in(tree, &count));
  if (!list) return;
  for (int i = 1; i < count; ++i) {
    const qe::Object& o = list[i];
    if (o.typ == kGraphicBox) continue;
    const int n = o.name;
    const bool large = n == 2 || n == 14 || n == 17 || n == 32 || n == 33;
    qe_set_obj_font(tree, n, large ? size * 3 / 2 : size, -1);
  }
  qe_free(list);
}

ClockState* clock_setup(int argc, char** argv) {
  auto* s = new ClockState{};
  s->font_size = -1;
  s->argc = argc;
  s->argv = argv;
  char install[4096] = {};
  std::string path = "/RSC/QeClock";
  if (qe_get_sarvint9_pathA(install) != -1) path = std::string(install) + path;
  s->resource = qe_rs_loadA(path.c_str());
  if (s->resource == -1) {
    // The real path, and a failure the caller can see.
    show_message("Can't open " + path);
    delete s;
    qe_deinit_appl();
    std::exit(1);
  }
  for (int i = 1; i < argc; ++i) {
    if (starts_with(argv[i], "-embed=")) s->flags |= kEmbedded;
    else if (starts_with(argv[i], "-font=")) s->font_size = int(number_after(argv[i] + 6));
    else if (std::strcmp(argv[i], "-t") == 0) clock_mode() = {kAnalogTree, kAnalogVector};
  }
  if (!(s->flags & kEmbedded)) clock_read_position(s);
  clock_define_callbacks(s);
  s->last_year = s->last_month = s->last_day = s->last_minute = s->last_second = -1;
  qe_get_screen_size(&s->screen_width, &s->screen_height);
  fit_small_screen(s);
  for (int i = 1; i < argc; ++i) {
    if (starts_with(argv[i], "-kx=")) s->left = number_after(argv[i] + 4);
    else if (starts_with(argv[i], "-ky=")) s->bottom = number_after(argv[i] + 4);
  }
  const int tree = clock_mode().tree;
  qe_change_obj_size(tree, -1, int(s->left), int(s->bottom), -1, -1, 0);
  qe_set_attr(tree, -1, 2, 0);
  if (s->font_size != -1) clock_set_fonts(tree, s->font_size);
  qe_time(&s->year, &s->month, &s->day, &s->hour, &s->minute, &s->second);
  clock_on_timer(nullptr, reinterpret_cast<intptr_t>(s), nullptr, 0);
  return s;
}
