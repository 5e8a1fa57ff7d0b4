// QeTrend: a scrolling line chart of random samples and a 3D bar chart of
// three random series, with zoom, settings and a pop-up colour selector.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/core/entry/entry.h"
#include "library/objects/bmp_frame.h"
#include "library/objects/object_desc.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "tools/QeTrend/trend_model.h"
#include "form_headers/QeTrend.h"

using namespace qe::trend;

namespace {

constexpr int kPages = 0, kStart = 1, kStop = 2, kSettings = 3, kLineSwitch = 4, kZoomBack = 5, kBarSwitch = 6;
constexpr int kLineChart = 7, kBarChart = 13;
constexpr int kModeDisplay = 16, kLineInterval = 18, kBarInterval = 11;
constexpr int kSelectorTree = 13, kSelectorGrid = 26;
constexpr int kCancel = -2, kOk = -3, kClose = -8, kNoEvent = -1, kMaximised = -9;
constexpr int kKey = -26, kReturn = 13;
constexpr int kSelectable = 1, kHidden = 0x100;

// The colour fields and the buttons beside them (the field's number + 1).
constexpr int kColourFields[6] = {282, 21, 24, 30, 33, 36};

// The form must carry the numbers used here.
static_assert(CHART_PAGES == kPages && START_BUTTON == kStart && STOP_BUTTON == kStop &&
              SETTINGS_BUTTON == kSettings && LINE_SWITCH == kLineSwitch && ZOOM_BACK_BUTTON == kZoomBack &&
              BAR_SWITCH == kBarSwitch && LINE_CHART == kLineChart && BAR_CHART == kBarChart);
static_assert(VIEW_LEFT == 8 && POINTER_PLACE == 9 && VIEW_RIGHT == 10);  // the chart's coordinate texts
static_assert(kLineSwitch == kLineMode && kBarSwitch == kBarMode);
static_assert(SETTINGS_DIALOG == 1 && MODE_DISPLAY == kModeDisplay && LINE_INTERVAL == kLineInterval &&
              BAR_INTERVAL == kBarInterval);
static_assert(CURVE_COLOUR == 282 && CURVE_COLOUR_BUTTON == 283 && GRID_COLOUR == 21 && GRID_COLOUR_BUTTON == 22 &&
              BACKGROUND_COLOUR == 24 && BACKGROUND_COLOUR_BUTTON == 25 && SERIES1_COLOUR == 30 &&
              SERIES1_COLOUR_BUTTON == 31 && SERIES2_COLOUR == 33 && SERIES2_COLOUR_BUTTON == 34 &&
              SERIES3_COLOUR == 36 && SERIES3_COLOUR_BUTTON == 37);
static_assert(COLOUR_SELECTOR == kSelectorTree && COLOUR_GRID == kSelectorGrid && TASK_ICON == 0);

struct Trend {
  TrendSettings settings;
  TrendCurve curve;
  ZoomStack zoom;
  bool running = true;
  int resource = -1, window = 0;
};

// The format is expanded only while the library's formatting is on.
void show_message(const std::string& text) {
  if (qe_text_formatingA("%s")) qe_dialogboxA("%s", 0x800b, 9, -1, -1, text.c_str());
  else qe_dialogboxA(text.c_str(), 0x800b, 9, -1, -1);
}

std::string cfg_path() {
  char user[4096] = {};
  if (qe_get_sarvint9_user_pathA(user) == -1 || !user[0]) return {};
  return std::string(user) + "/QeTrend.cfg";
}

void set_full_view() { qe_set_g_view(0, kLineChart, 0, 0, 0, 100, 100, 0, 0, 100, 100); }
void set_grid(const Trend& t) { qe_set_obj_grid(0, kLineChart, 3, t.settings.grid_colour, 2, 0, 0, 5, 10); }

void trend_random_bars(const Trend& t) {
  constexpr int kBars = 20, kSeries = 3;
  int values[kSeries * kBars];
  for (int& v : values) v = random_percent();
  const BarChart chart =
      bars3d_build(kBars, 100, kSeries, values, t.settings.series.data(), t.settings.frame_colour, 20, 0x401);
  if (chart.set_view)
    qe_set_g_view(0, kBarChart, 0, 0, 0, chart.view_size, chart.view_size, 0, 0, chart.view_size, chart.view_size);
  qe_set_g_obj(0, kBarChart, chart.elements.data(), int(chart.elements.size()));
}

void send_curve(Trend& t, int count) {
  qe_set_g_obj(0, kLineChart, t.curve.elements.data(), count);
  qe_flush();
}

void trend_apply(Trend& t) {
  if (t.settings.mode == kLineMode) {
    qe_set_pos(0, kPages, 0);
    qe_set_switch(0, kLineSwitch, 1);
    // The changes below are drawn once, together.
    qe_set_attr(0, kLineChart, 0x2000000, 1);
    qe_set_color(0, kLineChart, t.settings.background);
    set_grid(t);
    trend_recolour(t.curve, t.settings.curve_colour);
    if (t.curve.count > 0) send_curve(t, t.curve.count);
    qe_set_attr(0, kLineChart, 0x2000000, 0);
    qe_obj_draw(0, kLineChart);
  } else {
    qe_set_pos(0, kPages, 1);
    qe_set_switch(0, kBarSwitch, 1);
    trend_random_bars(t);
  }
}

void trend_buttons(const Trend& t) {
  if (t.running) qe_set_handling(0, kZoomBack, kSelectable, 0);
  const int stopped = t.running ? 0 : 1;
  for (int b : {kSettings, kStart, kLineChart}) qe_set_handling(0, b, kSelectable, stopped);
  qe_set_handling(0, kStop, kSelectable, 1 - stopped);
}

void trend_zoom(Trend& t) {
  int x = 0, y = 0, w = 0, h = 0;
  qe_get_zoom_area(0, kLineChart, &x, &y, &w, &h);
  if (w < 4 || h < 4) return;
  int type = 0, wx = 0, wy = 0, ww = 0, wh = 0;
  std::array<int, 4> view{};
  qe_get_g_view(0, kLineChart, &type, &wx, &wy, &ww, &wh, &view[0], &view[1], &view[2], &view[3]);
  t.zoom.push(view);
  qe_set_handling(0, kZoomBack, kSelectable, 1);
  qe_set_g_view(0, kLineChart, 0, 0, 0, 100, 100, x, y, w, h);
}

void trend_zoom_back(Trend& t) {
  std::array<int, 4> view{};
  if (t.zoom.pop(&view)) qe_set_g_view(0, kLineChart, 0, 0, 0, 100, 100, view[0], view[1], view[2], view[3]);
  if (t.zoom.depth() == 0) qe_set_handling(0, kZoomBack, kSelectable, 0);
}

// The grid's picture: an 8-bit pixel a cell holding its colour, stored rows in
// the order of the table (the pointer's row counts the same way).
void paint_selector_grid() {
  constexpr int kColumns = 8, kRows = 4;
  constexpr uint32_t kHeader = 54 + 256 * 4, kStride = kColumns;
  std::vector<uint8_t> bmp = qe::bmp_frame(kColumns, kRows, 8, 256, kStride * kRows);
  for (int n = 0; n < 256; ++n) {
    int r = 0, g = 0, b = 0;
    qe_get_color_nr(n, &r, &g, &b);
    uint8_t* e = bmp.data() + 54 + 4 * n;
    e[0] = uint8_t(b), e[1] = uint8_t(g), e[2] = uint8_t(r);
  }
  for (int cell = 0; cell < kColumns * kRows; ++cell)
    bmp[kHeader + uint32_t(cell / kColumns) * kStride + uint32_t(cell % kColumns)] = uint8_t(selector_colour(cell));
  qe_set_bitmap(kSelectorTree, kSelectorGrid, QE_BMP_BITMAP, bmp.data(), long(bmp.size()));
}

int colour_select(int parent, int field) {
  const int current = qe_rs_name();
  static int screen_width = -1;
  if (screen_width < 0) {
    int h = 0;
    qe_get_screen_size(&screen_width, &h);
  }
  int x = 0, y = 0, w = 0, h = 0;
  if (qe_get_work_area_absolut(1, -1, &x, &y, &w, &h) == -1) return -1;
  qe::Object f{};
  if (qe_get_obj_desc(1, field, &f) < 0) return -1;
  const int ax = x + f.x, ay = y + h + f.y;
  const int selector = qe_rs_creatA("color_selector");
  if (selector < 0) return -1;
  qe_obj_copy(current, kSelectorTree, -1, selector, -1, 1);
  qe__rs_change(selector);
  qe::Object d{};
  if (qe_get_obj_desc(kSelectorTree, -1, &d) >= 0) {
    d.x = ax;
    d.y = ay - d.height;
    d.attr = (d.attr & ~2u) | 0x800;
    if (d.x < 0) d.x = 0;
    if (d.x > screen_width - d.width) d.x = screen_width - d.width;
    if (d.y < 0) d.y = ay + f.height;
    qe_set_obj_desc(kSelectorTree, -1, &d);
  }
  paint_selector_grid();
  qe_set_attr(kSelectorTree, kSelectorGrid, kHidden, 0);
  const int popup = qe_form_draw_ext(kSelectorTree, parent, 4);
  int code = kNoEvent;
  while ((code = qe_event()) == kNoEvent) {
  }
  Qe_event e{};
  qe_get_event_info(&e);
  int colour = -1;
  if (code != kClose && !(code == kKey && e.button != kReturn)) colour = selector_colour(e.cursor_x1 + e.cursor_y1 * 8);
  // The pop-up goes before its resource can.
  if (popup > 0) qe_form_redraw(popup);
  qe_rs_free(selector);
  qe__rs_change(current);
  if (colour >= 0 && colour <= 254) {
    qe_set_textA(1, field, " ", -1);
    qe_set_color(1, field, colour);
  }
  return colour;
}

void trend_settings_dialog(Trend& t) {
  TrendSettings& s = t.settings;
  qe_set_pos(1, kModeDisplay, s.mode != kLineMode ? 1 : 0);
  qe_set_pos(1, kLineInterval, interval_item(s.line_interval));
  qe_set_pos(1, kBarInterval, interval_item(s.bar_interval));
  int* colours[6] = {&s.curve_colour, &s.grid_colour, &s.background, &s.series[0], &s.series[1], &s.series[2]};
  for (int i = 0; i < 6; ++i) qe_set_color(1, kColourFields[i], *colours[i]);
  const int window = qe_form_draw(1);
  int code = 0;
  while ((code = qe_event()) != kCancel && code != kOk) {
    for (int field : kColourFields)
      if (code == field || code == field + 1) colour_select(window, field);
    if (code == kClose) break;
  }
  qe_form_redraw(window);
  if (code != kOk) return;
  for (int i = 0; i < 6; ++i) *colours[i] = qe_get_color(1, kColourFields[i]);
  s.line_interval = qe_get_pvalue(1, kLineInterval, -1);
  s.bar_interval = qe_get_pvalue(1, kBarInterval, -1);
  trend_apply(t);
}

void trend_restore_geometry() {
  const std::string path = cfg_path();
  if (path.empty()) return;
  const int file = qe_openA(path.c_str(), 0x400);
  if (file < 0) return;
  // One byte more than the record shows a longer file.
  uint8_t bytes[kGeometryBytes + 1] = {};
  const int n = qe_read(file, bytes, int(sizeof bytes));
  qe_close(file);
  TrendGeometry g;
  if (n < 0 || !read_geometry(bytes, size_t(n), &g)) return;
  qe_change_obj_size(0, -1, g.left, g.bottom, g.width, g.height, g.flags & 0x40);
}

void trend_save_geometry() {
  TrendGeometry g;
  g.flags = qe_get_size_of(0, &g.left, &g.bottom, &g.width, &g.height) == kMaximised ? 64 : 0;
  const std::string path = cfg_path();
  if (path.empty()) return;
  const int file = qe_creatA(path.c_str(), 0x600);
  if (file < 0) return;  // not reported
  const auto bytes = geometry_bytes(g);
  qe_write(file, bytes.data(), int(bytes.size()));
  qe_close(file);
}

void update_step(Trend& t) {
  TrendSettings& s = t.settings;
  if (t.running) {
    s.last_update = qe_get_ticks();
    if (s.mode == kLineMode) send_curve(t, trend_add_point(t.curve, random_percent(), s.curve_colour));
    else trend_random_bars(t);
  }
  const int interval = s.mode == kLineMode ? s.line_interval : s.bar_interval;
  const int wait = int(int64_t(interval) + int64_t(s.last_update) - int64_t(qe_get_ticks()));
  if (wait > 0) qe_tsleep(wait);
}

int load_resource() {
  char install[4096] = {};
  if (qe_get_sarvint9_pathA(install) == -1 || !install[0]) {
    show_message("Can't find installation directory");
    return -1;
  }
  const std::string path = std::string(install) + "/RSC/QeTrend";
  const int resource = qe_rs_loadA(path.c_str());
  if (resource == -1) show_message("Can't open " + path);
  return resource;
}

}  // namespace

int program_main(int argc, char** argv) {
  if (qe_init_appl(argc, argv) < 0) return 1;
  Trend t;
  t.resource = load_resource();
  // Both failures end with 1, so that a caller sees them.
  if (t.resource == -1) {
    qe_deinit_appl();
    return 1;
  }
  seed_random(qe_get_ticks());
  qe_set_task_icon(2, -1, -3, TASK_ICON);
  qe_set_pos(0, kPages, 0);
  qe_set_color(0, kLineChart, t.settings.background);
  set_full_view();
  qe_set_obj_tool(0, kLineChart, 3, 0, 0, -1, -1, -1, -1);
  set_grid(t);
  qe_set_g_infoA(0, kLineChart, 8, 10, -1, -1, 9, nullptr, nullptr);
  qe_set_handling(0, kLineChart, kSelectable, 0);
  trend_buttons(t);
  set_full_view();
  set_grid(t);
  trend_restore_geometry();
  t.window = qe_form_draw(0);
  for (;;) {
    const int e = t.running ? qe_check_event() : qe_event();
    if (e == kClose) break;
    switch (e) {
      case kStart:
        t.running = true;
        trend_buttons(t);
        set_full_view();
        set_grid(t);
        t.zoom.views.clear();
        break;
      case kStop:
        t.running = false;
        trend_buttons(t);
        break;
      case kSettings: trend_settings_dialog(t); break;
      case kLineSwitch:
      case kBarSwitch:
        if (e != t.settings.mode) {
          t.settings.mode = e;
          trend_apply(t);
          t.running = false;
          trend_buttons(t);
        }
        break;
      case kZoomBack: trend_zoom_back(t); break;
      case kLineChart: trend_zoom(t); break;
      default: update_step(t);
    }
  }
  trend_save_geometry();
  qe_form_redraw(t.window);
  qe_rs_free(t.resource);
  qe_deinit_appl();
  return 0;
}
