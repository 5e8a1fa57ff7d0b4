#include "link/station/links_status.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "form_headers/QeLinkS.h"
#include "library/connection/error_report.h"
#include "library/core/signals.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/plain_text.h"
#include "library/objects/texts.h"
#include "library/objects/lists.h"
#include "library/objects/dialogs.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "link/station/links_connect.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"

namespace qe::link {
namespace {

constexpr uint32_t kShowAfterMs = 1500;
constexpr uint32_t kHideAfterMs = 5000;
constexpr uint32_t kStepMs = 100;
constexpr int kFirstStep = 3, kLastStep = 60;
constexpr int kListHeight = 80;
constexpr size_t kStatusUnits = 1000;
constexpr size_t kTextBuffer = 4096;  // a pool text of the own resource
constexpr int kWaitEnded = 254;
constexpr int kKeyReturn = 13, kKeyEscape = 27, kKeyBlank = 32, kAltF4 = 0x410004;
constexpr int kEventClose = -8;
constexpr uint32_t kAttrHidden = 0x100;
constexpr int kFormModal = 0x4;
constexpr uint8_t kBarColour = 12;
constexpr int kMarkDots = 8;

bool g_drawing = false;  // a log line written while drawing stays out of the list

std::u16string widen(const char* text) {
  std::u16string out;
  for (const char* p = text; p && *p; ++p) out += char16_t(uint8_t(*p));
  return out;
}

// Pool text `n` of the current resource.
std::u16string pool_text(int n) {
  std::vector<qe_wchar> buffer(kTextBuffer, 0);
  if (qe_get_textW(QE_TEXT_POOL, n, buffer.data(), -1) < 0) return {};
  buffer.back() = 0;
  return reinterpret_cast<const char16_t*>(buffer.data());
}

// The text with its first "%s" replaced by the argument and "%%" by "%";
// nothing else of the text is a format, so no argument can misread it.
std::u16string fill_in(const std::u16string& text, const std::u16string& argument) {
  std::u16string out;
  bool filled = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size()) {
      if (text[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      if (text[i + 1] == u's' && !filled) {
        out += argument;
        filled = true;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void cut(std::u16string& text) {
  if (text.size() > kStatusUnits) text.resize(kStatusUnits);
}

void set_text(int object, const std::u16string& text) {
  qe_set_text_unformatedW(STATUS_WINDOW, object, reinterpret_cast<const qe_wchar*>(text.c_str()), -1);
}

void set_icon(int object, int icon) { qe_set_icon_fromA(STATUS_WINDOW, object, -1, QE_ICON_POOL, icon, nullptr); }

// Draws as the station's own task in its resource; puts back the task and
// the resource that were current (a proxy's, in a session).
class OwnDrawing {
 public:
  OwnDrawing() {
    LinksLink& l = links();
    const int rsc = links_status().rsc;
    ok_ = rsc >= 0 && l.own_index > 0 && !g_drawing;
    if (!ok_) return;
    g_drawing = true;
    task_ = qe_get_task_table_id();
    qe_flush();
    if (task_ != l.own_index) {
      task_rsc_ = qe_rs_name();
      links_use_task(l.own_index);
      // The library keeps one current resource for every task it serves.
      _qe_set_rs_st_ptr(-1);
    }
    own_rsc_ = qe_rs_name();
    if (own_rsc_ != rsc) qe__rs_change(rsc);
    // A refused call of the window's own is noted, never a box that holds
    // the link.
    errors_ = qe_error_action(-1, nullptr);
    if (!(errors_ & QE_ERROR_CALLBACK)) qe_error_action(errors_ | QE_ERROR_NOTE, nullptr);
  }
  ~OwnDrawing() {
    if (!ok_) return;
    qe_flush();
    if (!(errors_ & QE_ERROR_CALLBACK)) qe_error_action(errors_, nullptr);
    if (own_rsc_ >= 0 && own_rsc_ != links_status().rsc) qe__rs_change(own_rsc_);
    if (task_ != links().own_index && task_ > 0) {
      links_use_task(task_);
      _qe_set_rs_st_ptr(task_rsc_);
    }
    g_drawing = false;
  }
  OwnDrawing(const OwnDrawing&) = delete;
  OwnDrawing& operator=(const OwnDrawing&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  int32_t task_ = -1;
  int task_rsc_ = -1;
  int own_rsc_ = -1;
  int errors_ = 0;
};

bool since_start(uint32_t ms) { return qe_get_ticks() - links_station().start_ms >= ms; }

void draw_window(bool modal) {
  LinksStatus& st = links_status();
  const LinksOptions& o = links_options();
  if (o.nomsg || st.rsc < 0) return;
  if (st.window && !modal) return;
  if (!st.prepared) links_prepare_status_window(st.phone.c_str());
  OwnDrawing own;
  if (!own.ok()) return;
  if (st.window) qe_form_redraw(st.window);
  st.window = qe_form_draw_ext(STATUS_WINDOW, -1, modal ? kFormModal : 0);
  if (st.window <= 0) st.window = 0;
  st.shown_ms = qe_get_ticks();
  links_station().window_shown = st.window != 0;
}

void add_list_line(const std::string& line) {
  std::u16string wide = widen(line.c_str());
  std::vector<qe_wchar> row(wide.begin(), wide.end());
  row.push_back(0);
  qe_wchar* rows[1] = {row.data()};
  qe_change_listW(STATUS_WINDOW, MESSAGE_LIST, QE_LIST_APPEND_LINES, rows, 1, -1, -1, -1);
}

// The list shown or hidden, the window 80 pixels higher or lower with it.
void show_list(bool shown) {
  LinksStatus& st = links_status();
  Object window{};
  if (qe_get_obj_desc(STATUS_WINDOW, -1, &window) >= 0 && shown != st.list_shown) {
    window.height += shown ? kListHeight : -kListHeight;
    qe_set_obj_desc(STATUS_WINDOW, -1, &window);
  }
  st.list_shown = shown;
  qe_set_attr(STATUS_WINDOW, MESSAGE_LIST, kAttrHidden, shown ? 0 : 1);
  set_icon(LIST_BUTTON, shown ? ICON_LIST_SHOWN : ICON_LIST_HIDDEN);
  const std::u16string help = pool_text(shown ? TXT_LIST_HIDE : TXT_LIST_SHOW);
  qe_set_obj_helpW(STATUS_WINDOW, LIST_BUTTON, reinterpret_cast<const qe_wchar*>(help.c_str()));
  if (st.window && shown) qe_obj_draw(STATUS_WINDOW, MESSAGE_LIST);
}

void draw_mark(int step) {
  std::vector<vector_element> e;
  // Eight dots on a circle, one of them lit, moving on with every step.
  static const int kDot[kMarkDots][2] = {{44, 8}, {70, 18}, {80, 44}, {70, 70}, {44, 80}, {18, 70}, {8, 44}, {18, 18}};
  for (int i = 0; i < kMarkDots; ++i) {
    const bool lit = i == step % kMarkDots;
    e.push_back(vector_element{QE_GPOS, 0, 0, 0, kDot[i][0], kDot[i][1]});
    e.push_back(vector_element{QE_GFRECT, uint8_t(lit ? kBarColour : 7), 0, 0, kDot[i][0] + 12, kDot[i][1] + 12});
  }
  qe_set_g_obj(STATUS_WINDOW, PROGRESS_MARK, e.data(), int(e.size()));
}

}  // namespace

LinksStatus& links_status() {
  static LinksStatus s;
  return s;
}

namespace {

std::u16string text_of(int n, const char* argument) {
  const int number = n & 0xffff;
  const int other = int(uint32_t(n) >> 16);
  const int before = other ? qe_rs_name() : -1;
  if (other) qe__rs_change(other);
  std::u16string text = pool_text(number);
  if (other && before >= 0) qe__rs_change(before);
  if (!argument) {
    cut(text);
    return text;
  }
  const std::u16string arg = widen(argument);
  if (number == kTextCannotStart)
    text += u"\\n" + arg;
  else
    text = fill_in(text, arg);
  if (number == kTextNotFound) text += u"\\n" + pool_text(TXT_HOST_CHECK);
  cut(text);
  return text;
}

}  // namespace

std::u16string links_status_text_of(int n, const char* argument) {
  OwnDrawing own;
  return own.ok() ? text_of(n, argument) : std::u16string();
}

bool links_status_load(const std::string& file) {
  LinksStatus& st = links_status();
  if (::access((file + ".rsc").c_str(), R_OK) != 0) {
    links_log("%s not found: the station shows no windows", file.c_str());
    return false;
  }
  // A damaged file is reported here, not in an error box nobody expects.
  const int errors = qe_error_action(-1, nullptr);
  const bool noted = !(errors & QE_ERROR_CALLBACK);
  if (noted) qe_error_action(errors | QE_ERROR_NOTE, nullptr);
  const int rsc = qe_rs_loadA(file.c_str());
  if (noted) qe_error_action(errors, nullptr);
  if (rsc < 0) {
    links_log("%s not loaded: the station shows no windows", file.c_str());
    return false;
  }
  Object window{};
  if (qe_get_obj_desc(STATUS_WINDOW, -1, &window) < 0 || qe_get_obj_desc(STATUS_WINDOW, PROGRESS_BAR, &window) < 0 ||
      qe_get_obj_desc(LOGIN_DIALOG, PASSWORD_FIELD, &window) < 0) {
    links_log("%s is damaged: the station shows no windows", file.c_str());
    qe_rs_free(rsc);
    return false;
  }
  st.rsc = rsc;
  qe_set_attr(STATUS_WINDOW, PROGRESS_BAR, kAttrHidden, 1);
  qe_define_callback(1, rsc, STATUS_WINDOW, -1, links_status_callback, 0, nullptr, 0);
  // The list starts hidden: the first call sees it shown.
  st.list_shown = (qe_get_attr(STATUS_WINDOW, MESSAGE_LIST) & kAttrHidden) == 0;
  if (st.list_shown) {
    Qe_event e{};
    e.tree = STATUS_WINDOW;
    e.object = LIST_BUTTON;
    links_status_callback(&e, 0, nullptr, 0);
  } else {
    show_list(false);
  }
  qe_set_task_icon(2, -1, QE_ICON_POOL, ICON_STATION);
  for (const std::string& line : links_station().messages) add_list_line(line);
  return true;
}

void links_show_status(int text, const char* argument, int icon) {
  LinksStatus& st = links_status();
  const int number = text & 0xffff;
  // Also without a window, the log tells what it would say.
  if (number != 0 && !g_drawing) links_log("status text %d: %s", number, argument ? argument : "");
  if (st.rsc < 0) return;
  if (number != 0 && !st.window && since_start(kShowAfterMs)) draw_window(false);
  OwnDrawing own;
  if (!own.ok()) return;
  if (icon >= 0) qe_set_task_icon(2, -1, QE_ICON_POOL, icon);
  if (number == 0) {
    set_text(STATUS_TEXT, argument ? widen(argument) : u"");
    return;
  }
  set_text(STATUS_TEXT, text_of(text, argument));
  if (number == kTextLinkLost) {
    const LinksOptions& o = links_options();
    const bool serial = links().comm != nullptr || o.serial;
    set_icon(LINK_STATION, !serial ? ICON_LOST_TCP : !o.modem_init.empty() ? ICON_LOST_MODEM : ICON_LOST_DIRECT);
    set_icon(LINK_LINE, serial ? ICON_LOST_SERIAL : ICON_LOST_LINE);
  }
}

void links_prepare_status_window(const char* phone) {
  LinksStatus& st = links_status();
  const LinksOptions& o = links_options();
  st.phone = phone ? phone : "";
  if (o.nomsg || st.rsc < 0) return;
  const int32_t current = qe_get_task_table_id();
  OwnDrawing own;
  if (!own.ok()) return;
  std::u16string line;
  int icons[3];
  if (o.serial) {
    const bool modem = !o.modem_init.empty() || !o.modem_dial.empty();
    line = widen(o.port_name.c_str()) + u" ";
    line += modem ? pool_text(TXT_MODEM_LINE) + u" " + widen(st.phone.c_str()) : pool_text(TXT_DIRECT_LINE);
    const int direct[3] = {ICON_SERIAL_STATION, ICON_SERIAL_LINE, ICON_SERIAL_SERVER};
    const int dialled[3] = {ICON_MODEM, ICON_SERIAL_LINE, ICON_MODEM};
    std::copy(modem ? dialled : direct, (modem ? dialled : direct) + 3, icons);
  } else {
    const uint8_t* a = links_station().address;
    char address[32];
    std::snprintf(address, sizeof address, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    line = pool_text(TXT_HOST) + u" " + widen(o.host.c_str());
    // A name shows its address on a second line.
    if (o.host != address) line += u"\\n" + pool_text(TXT_ADDRESS) + u" " + widen(address);
    const int tcp[3] = {ICON_STATION, ICON_TCP_LINE, ICON_STATION};
    std::copy(tcp, tcp + 3, icons);
  }
  st.connection = line;
  set_text(CONNECTION_TEXT, line);
  set_icon(LINK_STATION, icons[0]);
  set_icon(LINK_LINE, icons[1]);
  set_icon(LINK_SERVER, icons[2]);
  if (o.ppid == -1) {
    // The owner is the parent of the proxy that was current.
    const task_entry* table = qe_get_task_table();
    if (table && current != links().own_index && current > 0 && current < qe_get_max_tasks())
      links_own_entry()->parent = table[current].parent;
  }
  st.prepared = true;
}

void links_status_connection_suffix(const char* more) {
  LinksStatus& st = links_status();
  OwnDrawing own;
  if (own.ok() && st.prepared) set_text(CONNECTION_TEXT, st.connection + widen(more));
}

void links_status_connection_text(const std::u16string& text) {
  OwnDrawing own;
  if (own.ok()) set_text(CONNECTION_TEXT, text);
}

void links_show_status_window(const char* phone) {
  links_prepare_status_window(phone);
  draw_window(false);
}

void links_draw_status_window(bool modal) { draw_window(modal); }

bool links_status_drawn() { return links_status().window != 0; }

void links_hide_status_window() {
  LinksStatus& st = links_status();
  if (!st.window) return;
  {
    OwnDrawing own;
    if (!own.ok()) return;
    qe_form_redraw(st.window);
    st.window = 0;
    links_station().window_shown = false;
  }
  links_show_progress_bar(false);
  links_progress_step(0);
}

int links_status_callback(Qe_event* event, intptr_t, void*, int32_t) {
  const int code = event->object;
  const int key = event->button;
  LinksStatus& st = links_status();
  if (code == kEventClose) {
    links_station().status_closed = true;
    return kWaitEnded;
  }
  if (code == QE_CANCEL_BOX) return links_options().noexit ? 0 : kWaitEnded;
  if (code == QE_KEY && (key == kKeyReturn || key == kKeyEscape || key == kAltF4)) return kWaitEnded;
  if (code == LIST_BUTTON || (code == QE_KEY && key == kKeyBlank)) {
    show_list(!st.list_shown);
    return 0;
  }
  return code;
}

void links_wait_closed() {
  LinksStatus& st = links_status();
  const long ms = links_options().msg_time_ms;
  if (!st.window) {
    for (const uint32_t start = qe_get_ticks(); ms > 0 && qe_get_ticks() - start < uint32_t(ms);) tsleep(10);
    return;
  }
  st.waiting = true;
  draw_window(true);
  int timer = -1;
  {
    OwnDrawing own;
    if (ms > 0) timer = qe_timer(-1, int32_t(ms), 0);
  }
  for (;;) {
    int code;
    {
      OwnDrawing own;
      if (!own.ok()) break;
      code = qe_event();
    }
    if (code == kWaitEnded || code == QE_CANCEL_BOX || code == kEventClose || code == QE_WINDOW_CLOSED) break;
    if (code == QE_TIMER_MSG && timer != -1) break;
    if (code == QE_KEY && current_event().button == kKeyEscape) break;
    if (links().shutting_down) break;
  }
  if (timer != -1) qe_timer(timer, 0, 0);
  st.waiting = false;
}

void links_progress_step(int mode) {
  LinksStatus& st = links_status();
  LinksStation& s = links_station();
  if (mode == 0) {
    st.mark_step = 0;
    st.mark_ms = 0;
    OwnDrawing own;
    if (!own.ok()) return;
    qe_set_g_view(STATUS_WINDOW, PROGRESS_MARK, 1 | 0x800 | 0x8000, 0, 0, 100, 100, 0, 0, 100, 100);
    qe_set_g_obj(STATUS_WINDOW, PROGRESS_MARK, nullptr, 0);
    return;
  }
  const uint32_t since = qe_get_ticks() - st.mark_ms;
  if (st.mark_ms != 0 && since < kStepMs) {
    if (s.session_started) return;
    // A library wait: signal 2 is served meanwhile.
    tsleep((kStepMs - since + 9) / 10);
  }
  st.mark_ms = qe_get_ticks();
  st.mark_step = st.mark_step < kFirstStep || st.mark_step >= kLastStep ? kFirstStep : st.mark_step + 1;
  if (!links().comm && !s.session_started && st.prepared && !st.window && since_start(kShowAfterMs))
    draw_window(false);
  if (!st.window) return;
  OwnDrawing own;
  if (own.ok()) draw_mark(st.mark_step);
}

void links_show_progress_bar(bool shown) {
  LinksStatus& st = links_status();
  if (shown == st.bar_shown) return;
  OwnDrawing own;
  if (!own.ok()) return;
  Object bar{}, text{};
  if (qe_get_obj_desc(STATUS_WINDOW, PROGRESS_BAR, &bar) < 0 || qe_get_obj_desc(STATUS_WINDOW, STATUS_TEXT, &text) < 0)
    return;
  if (shown) {
    qe_set_g_obj(STATUS_WINDOW, PROGRESS_BAR, nullptr, 0);
    st.bar_height = bar.height;
    text.height -= st.bar_height;
  } else {
    text.height += st.bar_height;
    st.bar_height = 0;
  }
  qe_set_obj_desc(STATUS_WINDOW, STATUS_TEXT, &text);
  qe_set_attr(STATUS_WINDOW, PROGRESS_BAR, kAttrHidden, shown ? 0 : 1);
  st.bar_shown = shown;
  if (st.window) qe_obj_draw(STATUS_WINDOW, STATUS_TEXT);
  if (st.window && shown) qe_obj_draw(STATUS_WINDOW, PROGRESS_BAR);
}

void links_set_progress_bar(int percent) {
  if (percent < 0 || percent > 100) return;
  OwnDrawing own;
  if (!own.ok()) return;
  int w = 0, h = 0;
  if (qe_get_work_area(STATUS_WINDOW, PROGRESS_BAR, &w, &h) < 0) return;
  const vector_element bar{QE_GFRECT, kBarColour, 0, 0, int32_t(w * percent / 100 + 1), int32_t(h + 1)};
  qe_set_g_obj(STATUS_WINDOW, PROGRESS_BAR, &bar, 1);
}

std::u16string links_status_transfer_label(int object) {
  if (links_status().rsc < 0) return {};
  OwnDrawing own;
  if (!own.ok()) return {};
  std::vector<qe_wchar> buffer(kTextBuffer, 0);
  if (qe_get_textW(TRANSFER_TEXTS, object, buffer.data(), -1) < 0) return {};
  buffer.back() = 0;
  return reinterpret_cast<const char16_t*>(buffer.data());
}

void links_status_transfer_text(const char16_t* text) {
  OwnDrawing own;
  if (!own.ok()) return;
  std::u16string line;
  const auto word = reinterpret_cast<intptr_t>(text);
  if (word > 0 && word < 0x10000) {
    std::vector<qe_wchar> buffer(kTextBuffer, 0);
    qe_get_textW(TRANSFER_TEXTS, int(word), buffer.data(), -1);
    buffer.back() = 0;
    line = reinterpret_cast<const char16_t*>(buffer.data());
  } else if (text) {
    line = text;
  }
  cut(line);
  set_text(STATUS_TEXT, line);
}

void links_show_monitor_text(int text) {
  LinksStatus& st = links_status();
  if (st.rsc < 0) return;
  if (text == 0) {
    links_show_status(0, "");
    return;
  }
  if (st.monitor_rsc == -1) {
    // Loaded at the first state text and kept.
    st.monitor_rsc = -2;
    const std::string install = find_install_dir();
    OwnDrawing own;
    if (!own.ok()) return;
    const int r = install.empty() ? -1 : qe_rs_loadA((install + "/RSC/QeComMonitor").c_str());
    qe__rs_change(st.rsc);
    if (r > 0) st.monitor_rsc = r;
    else links_log("RSC/QeComMonitor not loaded: the serial states show no text");
  }
  if (st.monitor_rsc > 0) links_show_status(text | st.monitor_rsc << 16);
}

void links_status_box(const std::string& text) {
  LinksLink& l = links();
  if (l.own_index <= 0) return;
  const int32_t task = qe_get_task_table_id();
  const int rsc = task != l.own_index ? qe_rs_name() : -1;
  if (task != l.own_index) links_use_task(l.own_index);
  qe::dialogbox_as_is(text, 0x8002, 9, 0, 0);
  if (task != l.own_index && task > 0) {
    links_use_task(task);
    _qe_set_rs_st_ptr(rsc);
  }
}

void links_status_tick() {
  LinksStatus& st = links_status();
  if (!st.window || st.waiting) return;
  links_progress_step(1);
  // A transfer that showed the window hides it itself.
  if (links_station().session_started && !st.bar_shown && qe_get_ticks() - st.shown_ms >= kHideAfterMs)
    links_hide_status_window();
}

void links_status_log_line(const std::string& line) {
  if (links_status().rsc < 0 || g_drawing) return;
  OwnDrawing own;
  if (own.ok()) add_list_line(line);
}

}  // namespace qe::link
