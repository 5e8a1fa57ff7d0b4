// VarnokMon as a real program beside this test process: the core meter's
// gauges read where their property blocks reach the server, the system
// monitor's chart as the server holds it after each element command, its
// texts from the server's API trace ("-proto"), and the geometry files.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "library/objects/object_desc.h"
#include "tests/server/protocol_lines.h"
#include "tests/tools/QeClock/clock_session.h"
#include "tests/tools/VarnokMon/chart_recorder.h"
#include "tools/VarnokMon/monitor_model.h"

namespace {

QE_CHILD(monitor_record_server) { qe::test::run_chart_recording_server(false); }
QE_CHILD(monitor_proto_server) { qe::test::run_chart_recording_server(true); }

constexpr int kCoreTree = 1, kCpuGauge = 19, kPageGauge = 15, kSwapGauge = 17, kLabel = 20, kCoreEnd = 165;
constexpr int kClose = -8;

TEST(MonitorUsage, PrintsItsLinesAndEndsWithOneBeforeConnecting) {
  const auto r = qe::test::run_capture({qe::test::tool_binary("VarnokMon"), "-x", "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("VarnokMon"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("maker"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("options: -core        displays the CPU cores\n"), std::string::npos) << r.output;
}

// Whether this machine has swap: without it the page file (RAM and swap)
// equals the physical memory and gauge 17 is never sent.
bool machine_has_swap() {
  long total_page = 0, free_page = 0, total_phys = 0, free_phys = 0;
  mfree(&total_page, &free_page, &total_phys, &free_phys);
  return total_page != total_phys;
}

class Monitor : public qe::test::ClockSession {
 protected:
  void start_monitor(const std::vector<std::string>& options,
                     std::vector<std::pair<std::string, std::string>> env = {}) {
    std::filesystem::create_directories(user_dir());
    std::remove(dir_.file("record").c_str());
    std::vector<std::string> argv{qe::test::tool_binary("VarnokMon")};
    argv.insert(argv.end(), options.begin(), options.end());
    env.insert(env.end(), {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", user()}});
    clock_ = qe::test::start_process(argv, env, dir_.file("monitor.log"));
    ASSERT_GT(clock_, 0);
  }
  std::string user_dir() const {
    std::string own;
    for (char c : display_)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') own += c;
    return user() + "/USER/" + own;
  }
  std::string cfg(const char* name) const { return user_dir() + "/" + name + ".cfg"; }
  std::string log() { return qe::test::slurp(dir_.file("monitor.log")) + qe::test::slurp(dir_.file("record")); }
  std::vector<int32_t> window() {
    std::vector<int32_t> w;
    EXPECT_TRUE(qe::test::poll_for([&] { return !(w = clock_window()).empty(); }, std::chrono::seconds(30))) << log();
    return w;
  }
  // Waits for n element arrays of the chart (a tick sends one or more).
  bool chart_records(size_t n) {
    return qe::test::poll_for([&] { return lines("elements 0 2").size() >= n; }, std::chrono::seconds(30));
  }
  // The program's window size as the program asks it before drawing.
  std::pair<int, int> form_size(int tree) {
    const int own = qe_rs_name();
    const int r = qe_rs_loadA(QE_BINARY_DIR "/RSC/VarnokMon");
    int x = 0, y = 0, w = 0, h = 0;
    if (r >= 0) {
      qe_get_obj_size(tree, -1, &x, &y, &w, &h);
      qe_rs_free(r);
    }
    qe__rs_change(own);
    return {w, h};
  }
  int legend_colour(int object) {
    const int own = qe_rs_name();
    const int r = qe_rs_loadA(QE_BINARY_DIR "/RSC/VarnokMon");
    qe::Object d{};
    const bool ok = r >= 0 && qe_get_obj_desc(0, object, &d) >= 0;
    if (r >= 0) qe_rs_free(r);
    qe__rs_change(own);
    return ok ? d.font_fcolor : -1;
  }
  std::string text_of(const std::string& path) {
    const auto bytes = qe::test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
  }
};

class CoreMeter : public Monitor {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("monitor_record_server")); }
};

// "-core" and a lone "-c..." open the core meter; with another argument beside it, the system monitor opens.
TEST_F(CoreMeter, OptionsChooseTheWindow) {
  const struct {
    std::vector<std::string> options;
    bool core;
  } cases[] = {{{"-core"}, true}, {{"-c"}, true}, {{"-core", "-x"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.front() + (c.options.size() > 1 ? " " + c.options[1] : ""));
    std::remove(cfg("QeCoreMeter").c_str());
    std::remove(cfg("VarnokMon").c_str());
    ASSERT_NO_FATAL_FAILURE(start_monitor(c.options));
    ASSERT_EQ(window().size(), 4u);
    if (!c.core) {
      EXPECT_TRUE(chart_records(1)) << log();
    }
    const auto captions = lines("caption");
    if (c.core) {
      ASSERT_EQ(captions.size(), 1u) << log();
      EXPECT_EQ(captions[0], "caption 1 -1 Core meter");
    } else {
      EXPECT_TRUE(captions.empty()) << captions.front();
    }
    ASSERT_GE(qe_send_task_event(clock_, kClose), 0);
    EXPECT_EQ(clock_exit(), 0) << log();
    // Each window keeps its placement in its own file.
    EXPECT_EQ(std::filesystem::exists(cfg("QeCoreMeter")), c.core);
    EXPECT_EQ(std::filesystem::exists(cfg("VarnokMon")), !c.core);
  }
}

// Six label events keep the meter going for at least six passes before 165
// ends it: each pass sends 19 only when the smoothed load changed, 15 only
// when the reading differs, and 17 on every pass when the machine has swap.
TEST_F(CoreMeter, GaugesChangeOnlyWhenTheirValuesDo) {
  const std::string settings = cfg("QeCoreMeter");
  ASSERT_NO_FATAL_FAILURE(start_monitor({"-core"}));
  ASSERT_EQ(window().size(), 4u);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(qe::test::poll_for([&] { return send(kCoreTree, kLabel); }));
  ASSERT_TRUE(qe::test::poll_for([&] { return send(kCoreTree, kCoreEnd); }));
  EXPECT_EQ(clock_exit(), 0) << log();
  std::vector<std::pair<int, int>> sent;
  for (const std::string& l : lines("props")) {
    int tree = -1, object = -1;
    ASSERT_EQ(std::sscanf(l.c_str(), "props %d %d", &tree, &object), 2) << l;
    EXPECT_EQ(tree, kCoreTree) << l;
    const int value = qe::test::recorded_value(l, "VALUE");
    EXPECT_GE(value, 0) << l;
    EXPECT_LE(value, 100) << l;
    sent.emplace_back(object, value);
  }
  // With swap, gauge 17 ends every pass: before it at most one 19 and then one 15.
  const bool swap = machine_has_swap();
  int swap_sends = 0, last_cpu = 0, last_page = 0;
  int in_pass = 0;  // 0: nothing of this pass yet, 1: 19 sent, 2: 15 sent
  for (const auto& [object, value] : sent) {
    if (object == kCpuGauge) {
      EXPECT_NE(value, last_cpu);
      if (swap) {
        EXPECT_LT(in_pass, 1) << "two CPU values in one pass";
      }
      last_cpu = value, in_pass = 1;
    } else if (object == kPageGauge) {
      EXPECT_NE(value, last_page);
      if (swap) {
        EXPECT_LT(in_pass, 2) << "two page-file values in one pass";
      }
      last_page = value, in_pass = 2;
    } else {
      ASSERT_EQ(object, kSwapGauge);
      ++swap_sends, in_pass = 0;
    }
  }
  if (swap) {
    EXPECT_GE(swap_sends, 6);
  } else {
    EXPECT_EQ(swap_sends, 0);
  }
  const std::string text = text_of(settings);
  EXPECT_TRUE(std::regex_match(text, std::regex("Left=-?\\d+\nBottom=-?\\d+\nWidth=\\d+\nHeight=\\d+\n"))) << text;
}

TEST_F(CoreMeter, MissingResourceEndsWithOne) {
  const std::string install = dir_.file("install");
  std::filesystem::create_directories(install);
  for (const char* option : {"-core", "-x"}) {
    SCOPED_TRACE(option);
    ASSERT_NO_FATAL_FAILURE(start_monitor({option}, {{"SARVINT9", install}}));
    const std::string expected = "dialog Can't open " + install + "/RSC/VarnokMon";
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
}

// Where a settings file puts the window: the call that places it, with the
// window's size from its resource where Right and Top give its edges.
TEST_F(CoreMeter, SettingsFilesPlaceTheWindow) {
  const auto [w, h] = form_size(0);
  ASSERT_GT(w, 0);
  const struct {
    const char* what;
    std::string text;
    std::string call;
  } cases[] = {
      {"right and top", "Left=5\nBottom=5\nShowMaximized=1\nRight=800\nTop=600\n",
       "call 130 0 -1 " + std::to_string(800 - w) + " " + std::to_string(600 - h) + " -1 -1 0"},
      {"maximised", "Left=120\nBottom=130\nShowMaximized=1", "call 130 0 -1 120 130 -1 -1 64"},
      {"left and bottom", "Left=120\nBottom=130\n", "call 130 0 -1 120 130 -1 -1 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(user_dir());
    ASSERT_TRUE(qe::test::write_file(cfg("VarnokMon"), c.text));
    ASSERT_NO_FATAL_FAILURE(start_monitor({}));
    const auto shown = window();
    ASSERT_EQ(shown.size(), 4u);
    const auto calls = lines("call 130");
    ASSERT_FALSE(calls.empty()) << log();
    EXPECT_EQ(calls.front(), c.call);
    ASSERT_GE(qe_send_task_event(clock_, kClose), 0);
    EXPECT_EQ(clock_exit(), 0) << log();
    // A window that is not maximised writes no ShowMaximized line.
    const std::string written = text_of(cfg("VarnokMon"));
    if (std::string(c.what) != "maximised") {
      EXPECT_TRUE(std::regex_match(written, std::regex("Left=-?\\d+\nBottom=-?\\d+\nWidth=\\d+\nHeight=\\d+\n")))
          << written;
    }
  }
}

// Settings files that are no settings: the window opens all the same.
TEST_F(CoreMeter, BadSettingsFilesOpenTheWindow) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"10,000 digits", "Left=" + std::string(10000, '9') + "\nBottom=" + std::string(10000, '1')},
      {"no line ends", std::string(5000, 'L') + "Left=" + std::string(3000, '4')},
      {"NUL bytes", std::string("Left=1\0\0\0Bottom=\0", 18) + std::string(2000, '\0')},
      {"keys only", "Right=Top=ShowMaximized="},
  };
  for (const auto& c : cases) {
    for (const char* name : {"VarnokMon", "QeCoreMeter"}) {
      SCOPED_TRACE(std::string(c.what) + " in " + name);
      std::filesystem::create_directories(user_dir());
      ASSERT_TRUE(qe::test::write_file(cfg(name), c.text));
      ASSERT_NO_FATAL_FAILURE(start_monitor({std::string(name) == "VarnokMon" ? "-x" : "-core"}));
      ASSERT_EQ(window().size(), 4u) << log();
      ASSERT_GE(qe_send_task_event(clock_, kClose), 0);
      EXPECT_EQ(clock_exit(), 0) << log();
    }
  }
}

class SystemMonitor : public Monitor {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("monitor_proto_server")); }
  static std::vector<std::string> trace() {
    std::vector<std::string> out;
    for (const qe::test::ProtoRecord& r : qe::test::saved_profile())
      if (r.kind == qe::kTraceLine) out.emplace_back(r.text.begin(), r.text.end());
    return out;
  }
  // The texts set into an object, in order.
  static std::vector<std::string> texts_of(const std::vector<std::string>& lines, int object) {
    const std::string call = "qe_set_text(0," + std::to_string(object) + ",\"";
    std::vector<std::string> out;
    for (const std::string& t : lines) {
      const size_t at = t.find(call);
      if (at == std::string::npos) continue;
      const size_t from = at + call.size();
      out.push_back(t.substr(from, t.find('"', from) - from));
    }
    return out;
  }
};

// Every tick sends one element array with both curves and sets both texts;
// at the end the chart holds the CPU curve followed by the page-file curve
// in the legend's colours, and the placement goes to VarnokMon.cfg.
TEST_F(SystemMonitor, TicksSendBothCurvesAndTheTexts) {
  const int cpu_colour = legend_colour(0), page_colour = legend_colour(1);
  ASSERT_GE(cpu_colour, 0);
  ASSERT_NE(cpu_colour, page_colour);
  ASSERT_NO_FATAL_FAILURE(start_monitor({}));
  const auto w = window();
  ASSERT_EQ(w.size(), 4u);
  ASSERT_TRUE(chart_records(3)) << log();
  ASSERT_GE(qe_send_task_event(clock_, kClose), 0);
  EXPECT_EQ(clock_exit(), 0) << log();

  const auto lines_of_trace = trace();
  size_t ticks = 0;
  for (const std::string& l : lines_of_trace)
    if (l.find("qe_set_g_obj(0,2,") != std::string::npos) ++ticks;
  const auto cpu = texts_of(lines_of_trace, 3), memory = texts_of(lines_of_trace, 6);
  ASSERT_GE(ticks, 1u);
  EXPECT_EQ(cpu.size(), ticks);
  EXPECT_EQ(memory.size(), ticks);
  for (const std::string& t : cpu) EXPECT_TRUE(std::regex_match(t, std::regex("(\\d|[1-9]\\d|100)%"))) << t;
  long total_page = 0, free_page = 0, total_phys = 0, free_phys = 0;
  mfree(&total_page, &free_page, &total_phys, &free_phys);
  const std::string total = qe::monitor::size_text(total_phys) + " / ";
  for (const std::string& t : memory) {
    EXPECT_EQ(t.rfind(total, 0), 0u) << t;
    EXPECT_TRUE(std::regex_match(t.substr(total.size()), std::regex("\\d+\\.(0|\\d{3})[MG]B"))) << t;
  }

  const auto charts = lines("elements 0 2");
  ASSERT_FALSE(charts.empty());
  const auto e = qe::test::recorded_elements(charts.back());
  const int n = int(ticks < 99 ? ticks : 98) + 3;
  ASSERT_EQ(e.size(), size_t(2 * n)) << charts.back();
  for (int half = 0; half < 2; ++half) {
    SCOPED_TRACE(half ? "page-file curve" : "CPU curve");
    const qe::test::RecordedElement* s = e.data() + half * n;
    const int colour = half ? page_colour : cpu_colour;
    EXPECT_EQ(s[0].kind, 31);
    EXPECT_EQ(s[1].kind, 8);
    EXPECT_EQ(uint32_t(s[1].y), 0x80000001u);
    EXPECT_EQ(s[2].kind, 26);
    EXPECT_EQ(s[2].colour, colour);
    for (int i = 3; i < n; ++i) {
      EXPECT_EQ(s[i].kind, 1) << i;
      EXPECT_EQ(s[i].colour, colour) << i;
      EXPECT_EQ(s[i].x, i + 1) << i;
      EXPECT_GE(s[i].y, 1) << i;
      EXPECT_LE(s[i].y, 100) << i;
    }
  }
  // The last CPU text is the newest CPU sample (0 drawn at 1).
  const int load = std::atoi(cpu.back().c_str());
  EXPECT_EQ(e[size_t(n - 1)].y, load < 1 ? 1 : load);

  const std::string text = text_of(cfg("VarnokMon"));
  EXPECT_EQ(text, qe::monitor::geometry_text(w[0], w[1], w[2], w[3], false));
}

}  // namespace
