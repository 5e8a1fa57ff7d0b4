#include "tools/QeTaskMgr/monitor_window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "form_headers/QeTaskMgr.h"
#include "library/Sarvint9.h"
#include "library/objects/caption_text.h"
#include "library/objects/lists.h"
#include "library/objects/plain_text.h"
#include "library/objects/choices.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "platform/clock.h"
#include "tools/QeTaskMgr/recorder.h"
#include "tools/QeTaskMgr/settings.h"
#include "tools/QeTaskMgr/trace_names.h"

namespace qe::taskmgr {
namespace {

constexpr char kVersion[] = "Version 7.4.06 Rev 45";
constexpr char kDate[] = "03. 11. 2021";
constexpr int kTree = 0;
constexpr int kDisabled = 0x8;
constexpr int kOn = 2;  // state bit of a switch that is on
constexpr int kHidden = 0x80;
constexpr int kFrozen = 0x2000000;
constexpr int kViewFlag = 0x20000000;
constexpr int kKeyEvent = -26;
constexpr int kCloseEvent = -8;
constexpr int kTimerEvent = -45;
constexpr int kLanguageEvent = -79;
constexpr int kNoEvent = -1;
constexpr int32_t kFailure = static_cast<int32_t>(0xff439eb2);

// A server list holds 32,768 lines and answers more with an error box that
// stops the monitor: the lists show the first rows, the timeline all of them.
constexpr size_t kListLines = 32768;

void show_rows(const LineStore& lines) {
  const int count = static_cast<int>(std::min(lines.count(), kListLines));
  qe_set_listW(kTree, 121, lines.time_column(), count, 0, nullptr, 1);
  qe_set_listW(kTree, 123, lines.server_column(), count, 0, nullptr, 1);
  qe_set_listW(kTree, 4, lines.client_column(), count, 0, nullptr, 1);
}

std::u16string fetch_text(int n) {
  qe_wchar b[1100] = {};
  if (qe_get_textW(-2, n, b, -1) < 0) return {};
  return b;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string settings_path() {
  char b[2100] = "";
  qe_get_sarvint9_user_pathA(b);
  return std::string(b) + "/QeTaskMgr.cfg";
}

// QEDISPLAY as it was, put back when the monitor has worked on another display.
class DisplayVariable {
 public:
  DisplayVariable() {
    if (const char* v = std::getenv("QEDISPLAY")) value_ = v;
  }
  ~DisplayVariable() {
    if (value_)
      setenv("QEDISPLAY", value_->c_str(), 1);
    else
      unsetenv("QEDISPLAY");
  }
  DisplayVariable(const DisplayVariable&) = delete;
  DisplayVariable& operator=(const DisplayVariable&) = delete;

 private:
  std::optional<std::string> value_;
};

class Monitor {
 public:
  explicit Monitor(const StartOptions& o) : options_(o), recording_(fetch_text) {}
  int run();

 private:
  // Pages and controls.
  void enable(int object, bool on) { qe_obj_state(kTree, object, on ? 0 : kDisabled); }
  bool switch_on(int object) { return (qe_get_state(kTree, object) & kOn) != 0; }
  void show_page(int page);
  bool trace_page() const { return page_ == 4; }

  // Recording.
  void start_recording();
  void poll_recording();
  void read_trace();
  void stop_recording();
  void finish_view();
  // Another display the monitor registered with: its saved connection and
  // its linked API area.
  struct OtherDisplay {
    std::string name;
    qe_display_env* env = nullptr;
    void* view = nullptr;
    intptr_t handle = 0;
    task_entry* table = nullptr;
    int tasks = 0;
    int index = -1;
  };
  bool attach_display(const std::string& display);
  std::optional<OtherDisplay> register_with(const std::string& display);
  static bool link_api_area(const std::string& display, OtherDisplay* o);
  static void forget_entry(task_entry* table, int index);
  template <typename Work>
  void on_display(OtherDisplay& o, Work work);
  // Runs `work` with the watched display's connection current.
  template <typename Work>
  void on_watched(Work work);
  void leave_other_displays();

  // The timeline.
  void clear_timeline();
  void set_views();
  void rebuild_axis();
  int32_t seek_time(int32_t time, int mode);
  void set_marker(int32_t time);
  void task_name_rows();
  void set_scale(int scale);
  void timeline_click(const Qe_event& e);

  // Profiles, settings, find.
  void load_profile(const std::string& path);
  void save_profile();
  void show_profile(const Profile& p);
  void load_settings();
  void save_settings();
  void refresh_recent_menu();
  void refresh_display_list(bool force);
  void mask_dialog();
  void find_dialog();
  void find_text(int direction);
  void run_command();
  void seek_line(long line);
  void handle(int code, const Qe_event& e);
  void exit_monitor();
  void statistics_header();

  StartOptions options_;
  Recording recording_;
  TraceArea area_;
  task_entry* table_ = nullptr;
  int max_tasks_ = 0;
  bool recording_on_ = false;
  bool live_view_ = false;
  bool shown_ = false;  // a recording or profile is on screen
  uint32_t last_read_ms_ = 0;
  int32_t mask_ = kDefaultMask;
  uint32_t column_mask_ = 0x94F;
  int page_ = 4;
  int scale_ = 40;
  int work_px_ = 772;
  int32_t view_x_ = 0;
  int32_t ticks_per_px_ = 40000;
  int32_t selected_time_ = 0;
  int32_t marker_time_ = 0;
  int shown_snapshot_ = -1;
  ZoomStack zoom_;
  Settings settings_;
  std::vector<std::string> loaded_profiles_;
  std::vector<std::string> display_entries_;
  std::string display_name_;     // the monitor's own display
  std::string selected_entry_;   // a profile just added
  uint32_t display_refresh_ms_ = 0;
  int recent_separator_ = -1;
  std::vector<int> recent_objects_;
  std::vector<vector_element> name_elements_;
  std::vector<std::u16string> name_texts_;
  std::vector<int32_t> name_handles_;
  std::vector<std::u16string> axis_texts_;
  int timeline_count_ = 0;
  std::u16string find_pattern_;
  bool find_case_ = false;
  int find_direction_ = 1;
  std::vector<OtherDisplay> others_;
  int watched_ = -1;  // the own display, or an index of others_
  bool exit_ = false;
  int window_ = 0;
};

void Monitor::show_page(int page) {
  page_ = page;
  bool trace = trace_page();
  for (int o : {5, 65, 66, 121, 123, 4, 23, 24, 25, 112, 59, 8, 22}) qe_set_attr(kTree, o, kHidden, trace ? 0 : 1);
  for (int o : {0, 1, 72, 73, 74, 82, 83}) qe_set_attr(kTree, o, kHidden, trace ? 1 : 0);
  if (!trace) {
    if (recording_on_) stop_recording();
    qe_set_listW(kTree, 0, nullptr, 0, 0, nullptr, 1);
    qe_set_listW(kTree, 1, nullptr, 0, 0, nullptr, 1);
    qe_set_line_distance(kTree, 0, 4, 0);
    qe_set_line_distance(kTree, 1, 4, 0);
  }
  enable(22, trace);
  for (int o : {5, 65, 66, 121, 123, 4, 23, 24, 25, 112, 59, 8, 22, 0, 1, 72, 73, 74, 82, 83}) qe_obj_draw(kTree, o);
}

bool Monitor::attach_display(const std::string& display) {
  if (display.empty() || display == display_name_) {
    watched_ = -1;
    table_ = reinterpret_cast<task_entry*>(qe_get_task_table());
    max_tasks_ = qe_get_max_tasks();
    return table_ != nullptr;
  }
  for (size_t i = 0; i < others_.size(); ++i)
    if (others_[i].name == display) {
      watched_ = static_cast<int>(i);
      table_ = others_[i].table;
      max_tasks_ = others_[i].tasks;
      return true;
    }
  std::optional<OtherDisplay> other = register_with(display);
  if (!other) return false;
  others_.push_back(*other);
  watched_ = static_cast<int>(others_.size()) - 1;
  table_ = other->table;
  max_tasks_ = other->tasks;
  return true;
}

std::optional<Monitor::OtherDisplay> Monitor::register_with(const std::string& display) {
  DisplayVariable kept;
  qe_display_env* own = qe_save_display_env();
  std::string option = "-display=" + display;
  char name[] = "QeTaskMgr";
  char link_option[] = "-displaylink";
  char* argv[] = {name, option.data(), link_option, nullptr};
  int index = qe_init_appl(3, argv);
  OtherDisplay o;
  o.name = display;
  bool ok = index >= 1 && index < qe_get_max_tasks();
  if (ok) {
    o.index = index;
    task_entry* there = qe_get_task_table();
    // The second registration is not a live client there: its server never
    // waits for it nor ends it.
    std::atomic_ref<int32_t>(there[index].pid).store(-1);
    ok = link_api_area(display, &o);
    if (ok)
      o.env = qe_save_display_env();
    else
      forget_entry(there, index);
  }
  qe_rebuild_display_env(own);
  if (!ok) return std::nullopt;
  return o;
}

bool Monitor::link_api_area(const std::string& display, OtherDisplay* o) {
  std::string name = display == "home" ? "qeapi" : "qeapi." + display;
  for (char& c : name)
    if (c == '/' || c == ':' || c == '\\') c = '_';
  intptr_t handle = 0;
  void* view = modlink(name.c_str(), 0, &handle);
  if (!view || view == QE_MODULE_FAILED) return false;
  auto* base = static_cast<uint8_t*>(view);
  size_t size = registered_module_size(name.c_str());
  const auto* head = reinterpret_cast<const api_area*>(base);
  api_comm_offsets offsets{};
  long total = size >= sizeof(api_area)
                   ? qe_calculate_api_communication_offsets(&offsets, head->max_tasks, head->records, head->event_size,
                                                            head->data_size)
                   : -1;
  if (head->max_tasks <= 0 || total <= 0 || static_cast<size_t>(total) > size) {
    munlink(view, handle);
    return false;
  }
  o->view = view;
  o->handle = handle;
  o->table = reinterpret_cast<task_entry*>(base + offsets.offset[QE_OFS_TASK_TABLE]);
  o->tasks = head->max_tasks;
  return true;
}

// The monitor's entry on another display, cleared as long as it is still the
// monitor's: its server hands a free entry to the next client that registers.
void Monitor::forget_entry(task_entry* table, int index) {
  task_entry& e = table[index];
  const std::u16string_view own(u"QeTaskMgr", 10);  // with its terminator
  if (std::atomic_ref<int32_t>(e.pid).load() != -1 || std::u16string_view(e.name, own.size()) != own) return;
  e.name[0] = 0;
}

template <typename Work>
void Monitor::on_display(OtherDisplay& o, Work work) {
  DisplayVariable kept;
  qe_display_env* own = qe_save_display_env();
  qe_rebuild_display_env(o.env);
  work();
  o.env = qe_save_display_env();
  qe_rebuild_display_env(own);
}

template <typename Work>
void Monitor::on_watched(Work work) {
  if (watched_ < 0)
    work();
  else
    on_display(others_[static_cast<size_t>(watched_)], work);
}

void Monitor::leave_other_displays() {
  for (OtherDisplay& o : others_) {
    on_display(o, [&] { forget_entry(o.table, o.index); });
    if (_qe_addr_check(reinterpret_cast<intptr_t>(o.view))) munlink(o.view, o.handle);
  }
  others_.clear();
  watched_ = -1;
}

void Monitor::clear_timeline() {
  qe_set_g_obj(kTree, 65, nullptr, 0);
  qe_set_g_obj(kTree, 66, nullptr, 0);
  timeline_count_ = 0;
  zoom_.clear();
  enable(112, false);
  set_views();
}

void Monitor::set_views() {
  int rows = std::max(max_tasks_, 1) + 1;
  int32_t width = work_px_ * ticks_per_px_;
  qe_set_g_view(kTree, 65, kViewFlag, 0, -rows * 24, kWorldWidth, rows * 24, view_x_, -rows * 24, width, rows * 24);
  qe_set_g_view(kTree, 66, kViewFlag, 0, 0, kWorldWidth, 24, view_x_, 0, width, 24);
  qe_set_g_view(kTree, 5, kViewFlag, 0, -rows * 24, 200, rows * 24, 0, -rows * 24, 200, rows * 24);
  rebuild_axis();
}

void Monitor::rebuild_axis() {
  int32_t width = work_px_ * ticks_per_px_;
  AxisPlan plan = plan_time_axis(0, kWorldWidth, width, work_px_, ticks_per_px_, recording_.tick_unit());
  int32_t step = qe_get_switch(kTree, 52) > 0 ? plan.grid_step : 0;
  if (step)
    qe_set_obj_grid(kTree, 65, 4, 2, 0, 0, 0, step, 24);
  else
    qe_set_obj_grid(kTree, 65, 0, 0, 0, 0, 0, 0, 0);
  std::vector<vector_element> range;
  timeline_element(range, 0, 15, marker_time_, selected_time_, -1, 0);
  std::vector<vector_element> elements = axis_elements(plan, range, axis_texts_);
  qe_set_g_obj(kTree, 66, elements.data(), static_cast<int>(elements.size()));
  for (const vector_element& e : elements)
    if (e.code == 6) qe_vector_handle_remove(e.value1);
}

void Monitor::task_name_rows() {
  if (!table_) return;
  size_t n = static_cast<size_t>(max_tasks_);
  name_texts_.resize(n);
  name_handles_.resize(n, 0);
  bool first = name_elements_.size() != 2 * n;
  if (first) name_elements_.assign(2 * n, vector_element{});
  for (size_t r = 0; r < n; ++r) {
    const task_entry& e = table_[r];
    std::u16string name(e.name, e.name + std::min<size_t>(64, std::char_traits<char16_t>::length(e.name)));
    std::u16string second;
    for (size_t u = 64; u < 128 && e.name[u]; ++u) second.push_back(e.name[u]);
    std::u16string text = task_name_text(e.pid == -1, name, second);
    if (!first && text == name_texts_[r]) continue;
    name_texts_[r] = text;
    if (!name_handles_[r]) name_handles_[r] = qe_vector_handle_add(name_texts_[r].c_str());
    vector_element start{};
    start.value1 = 8;
    start.value2 = -18 - 24 * static_cast<int32_t>(r);
    vector_element label{};
    label.code = QE_GTEXTW;
    label.p1 = 15;
    label.value1 = name_handles_[r];
    name_elements_[2 * r] = start;
    name_elements_[2 * r + 1] = label;
    if (first) continue;
    // Written in two steps so the server takes the changed text.
    qe_change_g_obj(kTree, 5, static_cast<int>(2 * r), 2, QE_GREPLACE, &name_elements_[2 * r]);
    name_elements_[2 * r + 1].p1 = 0;
    qe_change_g_obj(kTree, 5, static_cast<int>(2 * r), 2, QE_GREPLACE, &name_elements_[2 * r]);
  }
  if (first) {
    for (size_t r = 0; r < n; ++r) name_elements_[2 * r + 1].p1 = 0;
    qe_set_g_obj(kTree, 5, name_elements_.data(), static_cast<int>(name_elements_.size()));
  }
}

void Monitor::start_recording() {
  if (!trace_page() || recording_on_) return;
  qe_set_listW(kTree, 121, nullptr, 0, 0, nullptr, 1);
  qe_set_listW(kTree, 123, nullptr, 0, 0, nullptr, 1);
  qe_set_listW(kTree, 4, nullptr, 0, 0, nullptr, 1);
  for (int o : {112, 59, 86}) enable(o, false);
  enable(11, true);
  enable(10, false);
  live_view_ = switch_on(48);
  char display[200] = "";
  qe_get_textA(kTree, 111, display, -1);
  std::string name = display;
  if (!attach_display(name)) {
    enable(10, true);
    enable(11, false);
    return;
  }
  if (table_[0].proto_on == 1) table_[0].proto_on = 0;
  // Another display's trace fifo is named by that display's mutex.
  bool opened = false;
  on_watched([&] { opened = area_.open(); });
  if (!opened) std::fprintf(stderr, "QeTaskMgr: no trace area, the recording stays empty\n");
  int32_t mask = mask_ | kMicrosecondMask;
  protocol_on(table_, mask);
  recording_.start_live(table_, max_tasks_, qe_get_uticks(), mask);
  recording_on_ = true;
  shown_ = true;
  selected_time_ = marker_time_ = 0;
  view_x_ = 0;
  ticks_per_px_ = scale_ * recording_.tick_unit();
  name_elements_.clear();
  clear_timeline();
  task_name_rows();
  last_read_ms_ = qe_get_ticks();
  qe_flush();
}

void Monitor::read_trace() {
  std::vector<uint8_t> buffer;
  buffer.reserve(static_cast<size_t>(area_.capacity()) + 1000);
  on_watched([&] { area_.take(buffer); });
  task_name_rows();
  auto send = [&](const std::vector<vector_element>& e) {
    qe_change_g_obj(kTree, 65, timeline_count_, static_cast<int>(e.size()), QE_GADD, e.data());
    timeline_count_ += static_cast<int>(e.size());
  };
  ElementSink bars(send), markers(send);
  recording_.add_reading(buffer.data(), buffer.size(), bars, markers);
  bars.flush();
  markers.flush();
  last_read_ms_ = qe_get_ticks();
  if (recording_on_ && live_view_) {
    int32_t end = recording_.end_time();
    int32_t width = work_px_ * ticks_per_px_;
    if (end > view_x_ + width) {
      view_x_ = end - width + width / 10;
      set_views();
    }
    show_rows(recording_.lines());
  }
}

void Monitor::poll_recording() {
  long used = area_.used();
  uint32_t now = qe_get_ticks();
  int32_t since = recording_.time_since_start(qe_get_uticks());
  if (used >= stop_limit(area_.capacity()) || since >= kTimeLimit) {
    stop_recording();
    return;
  }
  if (used > read_limit(area_.capacity()) || (live_view_ && now - last_read_ms_ > kReadEveryMs)) read_trace();
}

void Monitor::finish_view() {
  LineStore& lines = recording_.lines();
  for (int o : {121, 123, 4}) qe_set_attr(kTree, o, kFrozen, 1);
  show_rows(lines);
  for (int o : {121, 123, 4}) {
    qe_set_attr(kTree, o, kFrozen, 0);
    qe_obj_draw(kTree, o);
  }
  int32_t end = recording_.end_time();
  std::vector<vector_element> cursor;
  timeline_element(cursor, 0, 10, end, end, -1, 0);
  qe_change_g_obj(kTree, 65, timeline_count_, 2, QE_GADD, cursor.data());
  timeline_count_ += 2;
  selected_time_ = end;
  rebuild_axis();
  seek_time(end, 2);
  qe_set_keyboard_focus(kTree, 123);
  qe_flush();
}

void Monitor::stop_recording() {
  if (!recording_on_) return;
  enable(59, true);
  protocol_off(table_);
  read_trace();
  recording_on_ = false;
  enable(10, true);
  enable(11, false);
  enable(86, true);
  finish_view();
}

int32_t Monitor::seek_time(int32_t time, int mode) {
  LineStore& lines = recording_.lines();
  int32_t result = time;
  if (mode != 2) {
    long line = nearest_line(lines, time);
    if (line >= 0) {
      result = parse_time_text(lines.time(static_cast<size_t>(line)));
      qe_set_pos(kTree, 121, static_cast<int>(line));
    }
  }
  if (mode != 1) {
    int32_t width = work_px_ * ticks_per_px_;
    if (result > view_x_ + width - width / 10)
      view_x_ = result + width / 10 - width;
    else if (result < view_x_ + width / 10)
      view_x_ = std::max(result - width / 10, 0);
    int rows = std::max(max_tasks_, 1) + 1;
    qe_set_g_view(kTree, 65, kViewFlag | 0x200000, 0, -rows * 24, kWorldWidth, rows * 24, view_x_, -rows * 24, width,
                  rows * 24);
    qe_set_g_view(kTree, 66, kViewFlag | 0x200000, 0, 0, kWorldWidth, 24, view_x_, 0, width, 24);
    if (timeline_count_ >= 2) {
      std::vector<vector_element> cursor;
      timeline_element(cursor, 0, 10, result, result, -1, 0);
      qe_change_g_obj(kTree, 65, timeline_count_ - 2, 2, QE_GREPLACE, cursor.data());
    }
  }
  // Names valid at that time.
  const SnapshotList& snaps = recording_.snapshots();
  int valid = -1;
  for (size_t i = 0; i < snaps.size(); ++i)
    if (snaps[i].time <= result) valid = static_cast<int>(i);
  if (valid >= 0 && valid != shown_snapshot_) {
    shown_snapshot_ = valid;
    const NameSnapshot& s = snaps[static_cast<size_t>(valid)];
    std::u16string clients;
    for (size_t t = 1; t < s.count(); ++t) clients += (s.names[t] ? widen(*s.names[t]) : u"") + u"\t";
    qe_set_captionW(kTree, 121, u"Time");
    qe::set_caption_text(kTree, 123, s.count() && s.names[0] ? widen(*s.names[0]) : std::u16string(u"Sarvint9"));
    qe::set_caption_text(kTree, 4, clients);
  }
  selected_time_ = result;
  set_marker(marker_time_);
  qe_flush();
  return result;
}

void Monitor::set_marker(int32_t time) {
  marker_time_ = time;
  std::vector<vector_element> range;
  timeline_element(range, 0, 15, marker_time_, selected_time_, -1, 0);
  rebuild_axis();
  int32_t d = selected_time_ - marker_time_;
  std::string text = format_trace_time(d < 0 ? -d : d, 1, recording_.tick_unit());
  qe::set_text_as_is(kTree, 8, text, -1);
}

void Monitor::set_scale(int scale) {
  scale_ = scale;
  int32_t old_width = work_px_ * ticks_per_px_;
  ticks_per_px_ = scale * recording_.tick_unit();
  int32_t width = work_px_ * ticks_per_px_;
  view_x_ = std::max(view_x_ + old_width - width, 0);
  set_views();
  if (!recording_on_ && shown_) seek_time(selected_time_, 2);
}

void Monitor::timeline_click(const Qe_event& e) {
  // The pointer's range in world units comes with the event.
  int32_t x1 = e.cursor_x1, x2 = e.cursor_x2;
  int pixels = ticks_per_px_ > 0 ? std::abs(x2 - x1) / ticks_per_px_ : 0;
  if (e.button == 0x8000FC) {
    set_marker(x1);
    return;
  }
  if (drag_zooms(pixels, pixels)) {
    zoom_.push({view_x_, work_px_ * ticks_per_px_, work_px_, ticks_per_px_});
    enable(112, true);
    view_x_ = std::min(x1, x2);
    ticks_per_px_ = std::max(std::abs(x2 - x1) / std::max(work_px_, 1), 1);
    for (int o : {23, 24, 25}) qe_set_state(kTree, o, kOn, 0);
    set_views();
    return;
  }
  seek_time(x1, 0);
}

void Monitor::show_profile(const Profile& p) {
  recording_.start_profile(p, mask_);
  max_tasks_ = recording_.max_tasks();
  table_ = nullptr;
  ticks_per_px_ = scale_ * recording_.tick_unit();
  view_x_ = 0;
  selected_time_ = marker_time_ = 0;
  shown_snapshot_ = -1;
  clear_timeline();
  auto send = [&](const std::vector<vector_element>& e) {
    qe_change_g_obj(kTree, 65, timeline_count_, static_cast<int>(e.size()), QE_GADD, e.data());
    timeline_count_ += static_cast<int>(e.size());
  };
  ElementSink bars(send), markers(send);
  recording_.add_reading(p.trace.data(), p.trace.size(), bars, markers);
  bars.flush();
  markers.flush();
  shown_ = true;
  finish_view();
}

void Monitor::load_profile(const std::string& path) {
  Profile p;
  if (read_profile(path, &p) != 0) return;
  if (recording_on_) stop_recording();
  settings_.fsel = path;
  std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  auto it = std::find(loaded_profiles_.begin(), loaded_profiles_.end(), base);
  if (it == loaded_profiles_.end()) loaded_profiles_.insert(loaded_profiles_.begin(), base);
  settings_.recent.remember(path, true);
  save_settings();
  refresh_recent_menu();
  refresh_display_list(true);
  selected_entry_ = base;
  display_entries_.clear();
  refresh_display_list(true);
  selected_entry_.clear();
  enable(10, false);
  enable(86, false);
  if (!trace_page()) show_page(4);
  show_profile(p);
}

void Monitor::save_profile() {
  if (!recording_.has_copy()) return;
  char result[2100] = "";
  std::string start = settings_.fsel;
  if (start.find(".api") != std::string::npos) {
    size_t slash = start.rfind('/');
    start = (slash == std::string::npos ? std::string() : start.substr(0, slash + 1)) + "Protocol.api";
  }
  std::snprintf(result, sizeof result, "%s", start.c_str());
  if (qe_fselA(nullptr, start.c_str(), "*.api", 1, result, 0x1120) <= 0) return;
  std::string path = result;
  auto ends = [&](const char* s) { return path.size() >= 4 && path.compare(path.size() - 4, 4, s) == 0; };
  if (!ends(".api") && !ends(".API")) path += ".api";
  if (write_profile(path, recording_.as_profile()) == 0) settings_.fsel = path;
}

void Monitor::load_settings() {
  settings_ = parse_settings(read_file(settings_path()));
  if (settings_.placement) {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    if (auto p = placement_to_apply(*settings_.placement, w, h))
      qe_change_obj_size(kTree, -1, static_cast<int>(p->x), static_cast<int>(p->y), static_cast<int>(p->width),
                         static_cast<int>(p->height), settings_.show_maximized ? 64 : 0);
  }
  refresh_recent_menu();
}

void Monitor::save_settings() {
  int x = 0, y = 0, w = 0, h = 0;
  if (window_ > 0) {
    int r = qe_get_size_of(window_, &x, &y, &w, &h);
    settings_.show_maximized = r == -9;
    if (w > 0 && h > 0) settings_.placement = Placement{x, y, w, h};
  }
  std::string text = settings_text(settings_);
  std::string path = settings_path();
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void Monitor::refresh_recent_menu() {
  const auto& paths = settings_.recent.paths();
  if (paths.empty()) return;
  if (recent_separator_ < 0) {
    recent_separator_ = qe_obj_insert(kTree, 16, 0, -1, 0, 0, -1);
    if (recent_separator_ >= 0) qe_set_attr(kTree, recent_separator_, 0x1000000, 1);
  }
  while (recent_objects_.size() < paths.size()) {
    int object = qe_obj_insert(kTree, 16, 0, -1, 0, 0, -1);
    if (object < 0) break;
    recent_objects_.push_back(object);
  }
  for (size_t i = 0; i < recent_objects_.size() && i < paths.size(); ++i) {
    qe::set_text_as_is(kTree, recent_objects_[i], std::to_string(i + 1) + "  " + paths[i], -1);
  }
}

void Monitor::refresh_display_list(bool force) {
  uint32_t now = qe_get_ticks();
  if (!force && now - display_refresh_ms_ < 2000) return;
  display_refresh_ms_ = now;
  std::vector<std::string> entries;
  int count = 0;
  display_entry* list = qe_get_display_list(&count, QE_GET_ACTIVE_DISPLAYS);
  for (int i = 0; list && i < count; ++i) entries.emplace_back(list[i].display, strnlen(list[i].display, 64));
  if (list) qe_free(list);
  entries.insert(entries.end(), loaded_profiles_.begin(), loaded_profiles_.end());
  if (entries == display_entries_) return;
  display_entries_ = entries;
  std::vector<const char*> texts;
  for (const std::string& e : entries) texts.push_back(e.c_str());
  std::string value = selected_entry_.empty() ? display_name_ : selected_entry_;
  const std::string templ(60, '_'), classes(60, 'x');
  qe_set_combo_boxA(kTree, 111, texts.data(), static_cast<int>(texts.size()), value.c_str(), templ.c_str(),
                    classes.c_str());
}

void Monitor::mask_dialog() {
  struct Bit {
    int object;
    int32_t bits;
  };
  static constexpr Bit kBits[] = {{37, 0x4002}, {27, 0x4}, {39, 0x100}, {41, 0x400}, {43, 0x80}, {44, 0x1000},
                                  {45, 0x2000}, {36, 0x48}, {40, 0x10}, {42, 0x200}, {38, 0x20}};
  qe_set_state(2, 35, kOn, (mask_ & 0x1) ? 1 : 0);
  for (const Bit& b : kBits) qe_set_state(2, b.object, kOn, (mask_ & b.bits) ? 1 : 0);
  if (qe_dialogW(-1, 2) != -3) return;
  int32_t mask = 0;
  bool requests = (qe_get_state(2, 35) & kOn) != 0, texts = (qe_get_state(2, 37) & kOn) != 0;
  if (requests && texts)
    mask |= 0x4803;
  else if (requests)
    mask |= 0x801;
  for (const Bit& b : kBits)
    if (qe_get_state(2, b.object) & kOn) mask |= b.bits;
  mask_ = mask;
  if (recording_on_) protocol_on(table_, mask_ | kMicrosecondMask);
}

void Monitor::find_dialog() {
  qe::set_text_as_is(6, 30, find_pattern_, -1);
  if (qe_dialogW(-1, 6) != -3) return;
  qe_wchar b[300] = {};
  qe_get_textW(6, 30, b, -1);
  find_pattern_ = b;
  find_case_ = (qe_get_state(6, 68) & kOn) != 0;
  find_direction_ = (qe_get_state(6, 100) & kOn) ? -1 : 1;
  if (qe_get_state(6, 102) & kOn) {
    qe_set_pos(kTree, 4, -1);
    find_direction_ = 1;
  }
  find_text(find_direction_);
}

void Monitor::find_text(int direction) {
  if (find_pattern_.empty()) return;
  find_direction_ = direction;
  LineStore& lines = recording_.lines();
  long n = static_cast<long>(lines.count());
  long line = qe_get_pos(kTree, 4);
  auto lower = [&](std::u16string s) {
    if (s.size() > 254) s.resize(254);
    if (!find_case_)
      for (char16_t& c : s)
        if (c < 256) c = static_cast<char16_t>(std::tolower(c));
    return s;
  };
  std::u16string pattern = lower(find_pattern_);
  for (long i = line + direction; i >= 0 && i < n; i += direction) {
    for (const char16_t* cell : {lines.time(static_cast<size_t>(i)), lines.server(static_cast<size_t>(i)),
                                 lines.clients(static_cast<size_t>(i))}) {
      std::u16string text = lower(cell);
      if (qe_findstrW(1, text.c_str(), pattern.c_str()) > 0) {
        seek_line(i);
        return;
      }
    }
  }
  qe_dialogW(-1, 13, find_pattern_.c_str());
}

void Monitor::seek_line(long line) {
  LineStore& lines = recording_.lines();
  if (line < 0 || static_cast<size_t>(line) >= lines.count()) return;
  if (static_cast<size_t>(line) < kListLines) {  // rows past the lists' end: the timeline only
    qe_set_pos(kTree, 121, static_cast<int>(line));
    qe_set_pos(kTree, 123, static_cast<int>(line));
    qe_set_pos(kTree, 4, static_cast<int>(line));
  }
  seek_time(parse_time_text(lines.time(static_cast<size_t>(line))), 2);
}

void Monitor::run_command() {
  if (qe_dialogW(-1, 3) != -3) return;
  char command[1100] = "";
  qe_get_textA(3, 49, command, -1);
  if (qe_systemA(command, 1) < 0) qe_dialogA(-1, 4, command);
}

// The column header of the statistics lists, from the column mask: each
// caption cut before its first "(".
void Monitor::statistics_header() {
  struct Column {
    uint32_t bit;
    int caption;
  };
  static constexpr Column kColumns[] = {{0x1, 50},   {0x2, 51},   {0x4, 52},   {0x20, 53},  {0x8, 54},  {0x40, 55},
                                        {0x80000, 68}, {0x100, 57}, {0x400, 59}, {0x200, 58}, {0x800, 65}};
  std::u16string header;
  for (const Column& c : kColumns) {
    if (!(column_mask_ & c.bit)) continue;
    std::u16string caption = fetch_text(c.caption);
    caption = caption.substr(0, caption.find(u'('));
    while (!caption.empty() && caption.back() == u' ') caption.pop_back();
    if (!header.empty()) header += u'\t';
    header += caption;
  }
  qe::set_caption_text(kTree, 1, header);
}

void Monitor::exit_monitor() {
  save_settings();
  if (recording_on_) {
    recording_on_ = false;
    protocol_off(table_);
  }
  if (area_.is_open()) {
    if (table_) table_[0].proto_on = 0;
    on_watched([&] { area_.close(); });
  }
  if (window_ > 0) qe_form_redraw(window_);  // closes the form
  window_ = 0;
  leave_other_displays();
  for (int32_t h : name_handles_)
    if (h) qe_vector_handle_remove(h);
  exit_ = true;
}

void Monitor::handle(int code, const Qe_event& e) {
  switch (code) {
    case 10: start_recording(); return;
    case 11: stop_recording(); return;
    case 12: run_command(); return;
    case 14: qe_systemA("QeManual QeTaskMgr", 1); return;
    case 16: case kCloseEvent: exit_monitor(); return;
    case 18: show_page(0); return;
    case 19: show_page(1); return;
    case 78: show_page(2); return;
    case 79: show_page(3); return;
    case 20: show_page(4); return;
    case 63: {
      int page = qe_get_pos(kTree, 63);
      if (page >= 0 && page <= 4) show_page(page);
      return;
    }
    case 23: set_scale(40); return;
    case 24: set_scale(8); return;
    case 25: set_scale(1); return;
    case 32: find_dialog(); return;
    case 47: {
      char result[2100] = "";
      std::snprintf(result, sizeof result, "%s", settings_.fsel.c_str());
      if (qe_fselA(nullptr, settings_.fsel.c_str(), "*.api", 1, result, 0x821) > 0) load_profile(result);
      return;
    }
    case 48: live_view_ = switch_on(48); return;
    case 52: rebuild_axis(); return;
    case 59: set_marker(selected_time_); return;
    case 65: timeline_click(e); return;
    case 66:
      if (!recording_on_) set_marker(e.cursor_x1);
      return;
    case 71: {
      std::u16string version = widen(kVersion);
      qe_version_dialog("Task Monitor", version.c_str(), kDate, -1, 0, 0);
      return;
    }
    case 86: save_profile(); return;
    case 87: mask_dialog(); return;
    case 111: {
      char text[300] = "";
      qe_get_textA(kTree, 111, text, -1);
      if (recording_on_) stop_recording();
      std::string choice = text;
      auto it = std::find(loaded_profiles_.begin(), loaded_profiles_.end(), choice);
      if (it != loaded_profiles_.end()) {
        for (const std::string& p : settings_.recent.paths())
          if (p.size() >= choice.size() && p.compare(p.size() - choice.size(), choice.size(), choice) == 0) {
            load_profile(p);
            return;
          }
      }
      enable(10, true);
      return;
    }
    case 112: {
      ZoomView v;
      if (zoom_.pop(&v)) {
        view_x_ = v.x;
        ticks_per_px_ = v.ticks_per_px;
        set_views();
      }
      enable(112, zoom_.size() > 0);
      return;
    }
    case 121: case 123: case 4:
      seek_line(qe_get_pos(kTree, code));
      return;
    case kLanguageEvent:
      recording_.decoder().drop_texts();
      statistics_header();
      return;
    case kKeyEvent:
      switch (e.button) {
        case 6: find_dialog(); return;
        case 0x400003: case 14: case 0x820016: find_text(1); return;
        case 16: case 0x82000B: find_text(-1); return;
        case 12: find_text(find_direction_); return;
        case 18: case 0x800001: seek_line(0); return;
        case 3: case 0x800002: seek_line(static_cast<long>(recording_.lines().count()) - 1); return;
        default: return;
      }
    default:
      for (size_t i = 0; i < recent_objects_.size(); ++i)
        if (recent_objects_[i] == code && i < settings_.recent.paths().size()) {
          std::string path = settings_.recent.paths()[i];
          load_profile(path);
          return;
        }
      return;
  }
}

int Monitor::run() {
  char path[2100] = "";
  if (qe_get_sarvint9_pathA(path) != 0) return 1;
  std::strcat(path, "/RSC/QeTaskMgr");
  if (qe_rs_loadA(path) == -1) {
    std::fprintf(stderr, "QeTaskMgr: can't load %s\n", path);
    return 1;
  }
  char user[2100] = "";
  qe_get_sarvint9_user_pathA(user);
  settings_.fsel = user;
  qe_set_task_icon(2, -1, -3, 2);
  // Scrolling one list (or the timeline) scrolls its partners.
  qe_obj_synchronize(kTree, 1, 0, -1);
  qe_obj_synchronize(kTree, 0, 1, -1);
  qe_obj_synchronize(kTree, 121, 123, -1);
  qe_obj_synchronize(kTree, 123, 4, -1);
  qe_obj_synchronize(kTree, 4, 121, -1);
  qe_obj_synchronize(kTree, 65, 5, 66);
  if (options_.frame_attribute) qe_set_attr(kTree, -1, 0x40, 1);
  statistics_header();
  load_settings();
  enable(11, false);
  enable(86, false);
  enable(112, false);
  qe_set_state(kTree, 23, kOn, 1);
  table_ = reinterpret_cast<task_entry*>(qe_get_task_table());
  max_tasks_ = qe_get_max_tasks();
  if (const char* d = qe_getenv("QEDISPLAY")) display_name_ = d;
  if (const char* d = std::getenv("QEDISPLAY")) display_name_ = d;
  if (!options_.other_display.empty()) {
    if (attach_display(options_.other_display))
      selected_entry_ = options_.other_display;  // the display watched from the start
    else
      std::fprintf(stderr, "QeTaskMgr: can't register with display %s\n", options_.other_display.c_str());
  }
  window_ = qe_form_draw(kTree);
  show_page(4);
  refresh_display_list(true);
  selected_entry_.clear();
  if (!options_.profile.empty()) load_profile(options_.profile);

  while (!exit_) {
    int code;
    if (recording_on_) {
      code = qe_check_event();
      if (code == kNoEvent) {
        poll_recording();
        platform::sleep_ms(20);
        continue;
      }
    } else {
      if (trace_page()) refresh_display_list(false);
      qe_timer(-1, 1000, 0);
      code = qe_event();
      qe_timer(-1, 0, 0);
      if (code == kTimerEvent) continue;
    }
    if (code >= -16 && code <= -11) continue;  // window scroll codes
    Qe_event e{};
    qe_get_event_info(&e);
    handle(code, e);
  }
  return 0;
}

}  // namespace

void print_usage() {
  qe_dll_printf("\n\nQeTaskMgr [opts]");
  qe_dll_printf("\nversion      %s", kVersion);
  qe_dll_printf("\ndate         %s\n", kDate);
  qe_dll_printf("\nfunction     Task Monitor");
  qe_dll_printf("\n-m=[memory]  memory in kBytes (default == 100)");
  std::printf("\n\nQeTaskMgr [opts]\nversion      %s\ndate         %s\n\nfunction     Task Monitor\n-m=[memory]  memory in kBytes (default == 100)\n",
              kVersion, kDate);
  std::fflush(stdout);
}

int run_monitor(const StartOptions& options) {
  auto monitor = std::make_unique<Monitor>(options);
  return monitor->run();
}

}  // namespace qe::taskmgr
