// QeTrend as a real program beside this test process, on the display in
// memory: events of its forms queued by this process, its calls read in the
// server's API trace ("-proto"), the charts' elements as the server holds
// them and its geometry file.
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "tests/server/protocol_lines.h"
#include "tests/tools/QeClock/clock_session.h"
#include "tests/tools/VarnokMon/chart_recorder.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "tools/QeTrend/trend_model.h"

namespace {

QE_CHILD(trend_proto_server) { qe::test::run_chart_recording_server(true); }

constexpr int kStart = 1, kStop = 2, kSettings = 3, kZoomBack = 5, kBarSwitch = 6, kLineChart = 7, kBarChart = 13;
constexpr int kCurveColour = 282, kGrid = 26, kOk = -3, kClose = -8;

class Trend : public qe::test::ClockSession {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("trend_proto_server")); }
  void start_trend(std::vector<std::pair<std::string, std::string>> env = {}) {
    std::filesystem::create_directories(user_dir());
    std::remove(dir_.file("record").c_str());
    env.insert(env.end(), {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", user()}});
    clock_ = qe::test::start_process({qe::test::tool_binary("QeTrend")}, env, dir_.file("trend.log"));
    ASSERT_GT(clock_, 0);
  }
  std::string user_dir() const {
    std::string own;
    for (char c : display_)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') own += c;
    return user() + "/USER/" + own;
  }
  std::string cfg() const { return user_dir() + "/QeTrend.cfg"; }
  std::string log() { return qe::test::slurp(dir_.file("trend.log")) + qe::test::slurp(dir_.file("record")); }
  std::vector<int32_t> window() {
    std::vector<int32_t> w;
    EXPECT_TRUE(qe::test::poll_for([&] { return !(w = clock_window()).empty(); }, std::chrono::seconds(30))) << log();
    return w;
  }
  // An event as the server queues it, with its two cursor points; the
  // program's queue is bounded: one that does not fit waits for room.
  bool queue(int tree, int object, int x1 = -1, int y1 = -1, int x2 = -1, int y2 = -1) {
    return qe::test::poll_for(
        [&] {
          const task_entry* t = qe_get_task_table();
          const int task = clock_task();
          if (!t || task <= 0) return false;
          Qe_event e;
          std::memset(&e, 0xff, sizeof e);
          e.rsc = t[task].current_resource;
          e.tree = tree;
          e.object = object;
          e.cursor_x1 = x1, e.cursor_y1 = y1, e.cursor_x2 = x2, e.cursor_y2 = y2;
          e.button = 0;
          e.doubleclick = 0;
          e.from = -1;
          return qe_send_task_event_ext(clock_, &e) >= 0;
        },
        std::chrono::seconds(30));
  }
  // Ends the program through its close event; it ends with 0.
  void close() {
    ASSERT_TRUE(queue(0, kClose));
    EXPECT_EQ(clock_exit(), 0) << log();
  }
  // The trace's text lines with their ticks (reading it ends the trace).
  static std::vector<std::pair<std::string, uint32_t>> trace() {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const qe::test::ProtoRecord& r : qe::test::saved_profile())
      if (r.kind == qe::kTraceLine) out.emplace_back(std::string(r.text.begin(), r.text.end()), r.tick);
    return out;
  }
  static std::vector<std::string> calls(const std::vector<std::pair<std::string, uint32_t>>& t, const std::string& lead) {
    std::vector<std::string> out;
    for (const auto& [line, tick] : t) {
      const size_t at = line.find(lead);
      if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
  }
};

// Stopping enables start, settings and zooming and disables stop; a
// rectangle under 4 units is ignored; two zooms and two steps back return
// to the whole view and disable the step back.
TEST_F(Trend, StopAndZoom) {
  ASSERT_NO_FATAL_FAILURE(start_trend());
  ASSERT_EQ(window().size(), 4u);
  ASSERT_TRUE(queue(0, kStop));
  ASSERT_TRUE(queue(0, kLineChart, 10, 10, 13, 60));
  ASSERT_TRUE(queue(0, kLineChart, 10, 10, 60, 60));
  ASSERT_TRUE(queue(0, kLineChart, 20, 25, 40, 45));
  ASSERT_TRUE(queue(0, kZoomBack));
  ASSERT_TRUE(queue(0, kZoomBack));
  ASSERT_NO_FATAL_FAILURE(close());
  // The recorded handling and view requests of tree 0 (objects 0..13).
  std::vector<std::string> handling, views;
  for (const std::string& l : lines("request 157 0")) handling.push_back(l.substr(std::string("request 157 ").size()));
  for (const std::string& l : lines("request 32 0 7")) views.push_back(l.substr(std::string("request 32 ").size()));
  // Stopping: start, settings and the chart on, stop off.
  const auto stop = std::find(handling.begin(), handling.end(), "0 2 1 0");
  ASSERT_NE(stop, handling.end()) << ::testing::PrintToString(handling);
  ASSERT_GE(stop - handling.begin(), 3);
  std::vector<std::string> at_stop(stop - 3, stop + 1);
  std::sort(at_stop.begin(), at_stop.end());
  EXPECT_EQ(at_stop, (std::vector<std::string>{"0 1 1 1", "0 2 1 0", "0 3 1 1", "0 7 1 1"}));
  ASSERT_GE(views.size(), 4u) << ::testing::PrintToString(views);
  EXPECT_EQ(std::vector<std::string>(views.end() - 4, views.end()),
            (std::vector<std::string>{"0 7 0 0 0 100 100 10 10 50 50", "0 7 0 0 0 100 100 20 25 20 20",
                                      "0 7 0 0 0 100 100 10 10 50 50", "0 7 0 0 0 100 100 0 0 100 100"}));
  // The first zoom enables the step back, the step back to the whole view disables it.
  const auto back = std::find(handling.begin(), handling.end(), "0 5 1 1");
  ASSERT_NE(back, handling.end());
  EXPECT_GT(back, stop);
  EXPECT_EQ(handling.back(), "0 5 1 0");
}

// The bar chart while running, with no events coming: one chart per bar
// interval, never two closer together than that.
TEST_F(Trend, BarChartsComeABarIntervalApart) {
  ASSERT_NO_FATAL_FAILURE(start_trend());
  ASSERT_EQ(window().size(), 4u);
  ASSERT_TRUE(queue(0, kBarSwitch));
  ASSERT_TRUE(queue(0, kStart));
  // A chart reaches the server in one to three element commands.
  ASSERT_TRUE(qe::test::poll_for([&] { return lines("elements 0 13").size() >= 10; }, std::chrono::seconds(60)))
      << log();
  ASSERT_NO_FATAL_FAILURE(close());
  std::vector<uint32_t> ticks;
  for (const auto& [line, tick] : trace())
    if (line.find("qe_set_g_obj(0,13,") != std::string::npos) ticks.push_back(tick);
  // The switch draws one chart, then the running loop one a second.
  ASSERT_GE(ticks.size(), 4u);
  for (size_t i = 2; i < ticks.size(); ++i)
    EXPECT_GE(ticks[i] - ticks[i - 1], 1000u * 1000u - 20000u) << "chart " << i;
  const auto charts = lines("elements 0 13");
  const auto e = qe::test::recorded_elements(charts.back());
  // Frame, height and floor lines (67), then 60 bars of 4 to 10 elements each.
  EXPECT_GE(e.size(), 67u + 60u * 4u);
  EXPECT_LE(e.size(), 67u + 60u * 10u);
}

// In the settings the curve's field opens the selector; cell (2, 1) is
// colour 5: the field shows it with a blank text, and OK gives the curve
// its colour.
TEST_F(Trend, ColourFromTheSelectorReachesTheCurve) {
  ASSERT_NO_FATAL_FAILURE(start_trend());
  ASSERT_EQ(window().size(), 4u);
  ASSERT_TRUE(qe::test::poll_for([&] { return !lines("elements 0 7").empty(); }, std::chrono::seconds(30))) << log();
  ASSERT_TRUE(queue(0, kStop));
  ASSERT_TRUE(queue(0, kSettings));
  ASSERT_TRUE(queue(1, kCurveColour));
  ASSERT_TRUE(queue(13, kGrid, 2, 1, 2, 1));
  ASSERT_TRUE(queue(1, kOk));
  ASSERT_NO_FATAL_FAILURE(close());
  const auto colours = lines("request 172 1 282");
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(colours.back(), "request 172 1 282 5");
  const auto texts = calls(trace(), "qe_set_text(1,282,\"");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("qe_set_text(1,282,\" \"", 0), 0u) << texts[0];
  const auto curve = qe::test::recorded_elements(lines("elements 0 7").back());
  ASSERT_GE(curve.size(), 2u);
  EXPECT_EQ(curve[0].kind, 0);
  for (size_t i = 1; i < curve.size(); ++i) EXPECT_EQ(curve[i].colour, 5) << i;
}

std::vector<unsigned char> record_bytes(int32_t flags, int32_t left, int32_t bottom, int32_t width, int32_t height) {
  std::vector<unsigned char> b;
  for (int32_t v : {flags, left, bottom, width, height})
    for (int i = 0; i < 4; ++i) b.push_back((uint32_t(v) >> (8 * i)) & 0xff);
  return b;
}

// The 20-byte file places and sizes the window; any other size or a size no
// window can have leaves it as the resource has it; at the end the file
// holds the window's placement.
TEST_F(Trend, GeometryFile) {
  const auto good = record_bytes(0, 150, 160, 600, 420);
  auto longer = good;
  longer.push_back(0);
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    bool placed;
  } cases[] = {
      {"20 bytes", good, true},
      {"maximised", record_bytes(64, 150, 160, 600, 420), true},
      {"19 bytes", std::vector<unsigned char>(good.begin(), good.end() - 1), false},
      {"21 bytes", longer, false},
      {"negative size", record_bytes(0, 150, 160, -600, 420), false},
      {"0x7FFFFFFF size", record_bytes(0, 150, 160, 600, 0x7fffffff), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(user_dir());
    ASSERT_TRUE(qe::test::write_file(cfg(), c.bytes));
    ASSERT_NO_FATAL_FAILURE(start_trend());
    const auto w = window();
    ASSERT_EQ(w.size(), 4u);
    const auto placed = lines("call 130");
    if (c.placed) {
      ASSERT_EQ(placed.size(), 1u) << log();
      EXPECT_EQ(placed[0], std::string("call 130 0 -1 150 160 600 420 ") + (c.bytes[0] == 64 ? "64" : "0"));
    } else {
      EXPECT_TRUE(placed.empty()) << placed.front();
    }
    ASSERT_NO_FATAL_FAILURE(close());
    if (c.bytes[0] == 64) continue;
    EXPECT_EQ(qe::test::read_file(cfg()), record_bytes(0, w[0], w[1], w[2], w[3]));
  }
}

TEST_F(Trend, MissingResourceEndsWithOne) {
  const std::string install = dir_.file("install");
  std::filesystem::create_directories(install);
  ASSERT_NO_FATAL_FAILURE(start_trend({{"SARVINT9", install}}));
  const std::string expected = "dialog Can't open " + install + "/RSC/QeTrend";
  size_t answered = 0;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        const auto boxes = lines("dialog");
        for (; answered < boxes.size(); ++answered) send(-1, QE_OK_BOX);
        return !boxes.empty() && boxes.back() == expected;
      },
      std::chrono::seconds(30)))
      << log();
  EXPECT_EQ(clock_exit(), 1);
}

}  // namespace
