// QePowerSupply as a real program: events of its form queued by this process,
// the property blocks it sends recorded by the server before its own handler.
#include <cctype>
#include <filesystem>

#include "tests/tools/QeClock/clock_session.h"
#include "server/render/server_palette.h"
#include "library/images/bitmap.h"

namespace {

QE_CHILD(psu_record_server) { qe::test::run_recording_server(false); }

constexpr int kCurrentSlider = 1, kVoltageSlider = 3, kClose = 4, kShowCurrent = 17, kPower = 22;

class PowerSupply : public qe::test::ClockSession {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("psu_record_server")); }
  void start_supply(const std::vector<std::string>& options,
                    std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> argv{qe::test::tool_binary("QePowerSupply")};
    argv.insert(argv.end(), options.begin(), options.end());
    env.insert(env.end(), {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", user()}});
    clock_ = qe::test::start_process(argv, env, dir_.file("supply.log"));
    ASSERT_GT(clock_, 0);
  }
  std::string cfg() const {
    std::string own;
    for (char c : display_)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') own += c;
    return user() + "/USER/" + own + "/QePowerSupply.cfg";
  }
  std::string cfg_text() {
    const auto bytes = qe::test::read_file(cfg());
    return std::string(bytes.begin(), bytes.end());
  }
  // The program's event queue is bounded: an event that does not fit waits for room.
  bool queue(int object, int position = -1) {
    return qe::test::poll_for([&] { return send(0, object, position); }, std::chrono::seconds(30));
  }
  std::vector<int32_t> window() {
    std::vector<int32_t> w;
    EXPECT_TRUE(qe::test::poll_for([&] { return !(w = clock_window()).empty(); }, std::chrono::seconds(30)))
        << qe::test::slurp(dir_.file("supply.log"));
    return w;
  }
};

// One sequence of events and what each sends, in order: a step that sends
// nothing shows as nothing between its neighbours.
TEST_F(PowerSupply, EventsSendTheirProperties) {
  std::filesystem::create_directories(std::filesystem::path(cfg()).parent_path());
  ASSERT_NO_FATAL_FAILURE(start_supply({}));
  const auto w = window();
  ASSERT_EQ(w.size(), 4u);
  struct Step {
    const char* what;
    int object, position;
    std::vector<std::string> sends;
  } steps[] = {
      {"voltage slider 7 with the power off", kVoltageSlider, 7, {}},
      {"power on", kPower, 1, {"props 0 10 ON=1", "props 0 0 VOLTAGE=17", "props 0 12 ON=0"}},
      {"switch 17 on", kShowCurrent, 1, {"props 0 12 ON=1", "props 0 5 CURRENT=0", "props 0 0 VOLTAGE=0"}},
      {"voltage slider 9 while the current shows", kVoltageSlider, 9, {}},
      {"current slider 7", kCurrentSlider, 7, {"props 0 5 CURRENT=70"}},
      {"current slider 7 again", kCurrentSlider, 7, {}},
      {"switch 17 off", kShowCurrent, 0, {"props 0 12 ON=0", "props 0 5 CURRENT=0", "props 0 0 VOLTAGE=22"}},
      {"power off", kPower, 0, {"props 0 10 ON=0", "props 0 12 ON=0", "props 0 0 VOLTAGE=0", "props 0 5 CURRENT=0"}},
  };
  std::vector<std::string> expected;
  for (const Step& s : steps) {
    ASSERT_TRUE(queue(s.object, s.position)) << s.what;
    expected.insert(expected.end(), s.sends.begin(), s.sends.end());
  }
  ASSERT_TRUE(queue(kClose));
  EXPECT_EQ(clock_exit(), 0) << qe::test::slurp(dir_.file("supply.log"));
  EXPECT_EQ(lines("props"), expected);
  EXPECT_EQ(cfg_text(), "Left:" + std::to_string(w[0]) + "\nBottom:" + std::to_string(w[1]) + "\n");
}

// A settings file puts the window where it says; closing writes it back.
TEST_F(PowerSupply, SettingsFileRoundTrip) {
  std::filesystem::create_directories(std::filesystem::path(cfg()).parent_path());
  ASSERT_TRUE(qe::test::write_file(cfg(), "Left=130\nBottom=140"));
  ASSERT_NO_FATAL_FAILURE(start_supply({}));
  const auto w = window();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0], 130);
  EXPECT_EQ(w[1], 140);
  ASSERT_GE(qe_send_task_event(clock_, -8), 0);
  EXPECT_EQ(clock_exit(), 0);
  EXPECT_EQ(cfg_text(), "Left:130\nBottom:140\n");
}

// Embedded: object 4 is hidden and no settings file is read or written;
// "-f" maximises the window otherwise.
TEST_F(PowerSupply, EmbeddedAndMaximised) {
  std::filesystem::create_directories(std::filesystem::path(cfg()).parent_path());
  struct Case {
    std::vector<std::string> options;
    const char* call;
  } cases[] = {{{"-embed="}, "call 156 0 4 256 1 "}, {{"-f"}, "call 130 0 -1 -1 -1 -1 -1 64"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(qe::test::write_file(cfg(), "Left:100\nBottom:200\n"));
    std::remove(dir_.file("record").c_str());
    ASSERT_NO_FATAL_FAILURE(start_supply(c.options));
    ASSERT_EQ(window().size(), 4u);
    const auto calls = lines("call");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().rfind(c.call, 0), 0u) << calls.front();
    ASSERT_GE(qe_send_task_event(clock_, -8), 0);
    EXPECT_EQ(clock_exit(), 0) << qe::test::slurp(dir_.file("record"));
    if (c.options.front() == "-embed=") EXPECT_EQ(cfg_text(), "Left:100\nBottom:200\n");
  }
}

// The task icon is the supply's drawing from entry 2 of the vector pool: a
// second client reads it as the server rendered it (a 32-bit icon) and finds
// the case, the meter and its needle where the drawing puts them.
TEST_F(PowerSupply, TaskIconIsTheSupplysDrawing) {
  qe::reset_server_palette(32);
  ASSERT_NO_FATAL_FAILURE(start_supply({}));
  ASSERT_EQ(window().size(), 4u);
  std::vector<uint8_t> icon;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        long size = 0;
        void* image = qe_get_image(-5, clock_task(), &size);
        if (image && size > 0) icon.assign(static_cast<uint8_t*>(image), static_cast<uint8_t*>(image) + size);
        if (image) qe_free(image);
        return !icon.empty();
      },
      std::chrono::seconds(30)));
  // A 32 x 32 icon of 32-bit pixels, rows from the bottom, behind its two headers.
  ASSERT_GE(icon.size(), size_t(62 + 32 * 32 * 4));
  ASSERT_EQ(icon[22 + 14], 32);  // bits per pixel
  const auto rgb = [&](int x, int y) {
    const uint8_t* p = icon.data() + 62 + ((31 - y) * 32 + x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  const auto alpha = [&](int x, int y) { return icon[size_t(62 + ((31 - y) * 32 + x) * 4 + 3)]; };
  const uint32_t red = qe::palette_entry(9) & 0xffffff, white = qe::palette_entry(15) & 0xffffff;
  int needle = 0, dial = 0, stray = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (alpha(x, y) == 0) continue;
      if (y < 5) ++stray;  // above the case
      if (rgb(x, y) == white) ++dial;
      if (rgb(x, y) != red) continue;
      // The needle rises from (16, 16) to (21, 10).
      if (x >= 15 && x <= 22 && y >= 9 && y <= 17) ++needle;
      else ++stray;
    }
  EXPECT_GE(needle, 5);
  EXPECT_GE(dial, 100);
  EXPECT_EQ(stray, 0);
  EXPECT_EQ(rgb(16, 22), qe::palette_entry(10) & 0xffffff);  // the pilot light between the knobs
  ASSERT_GE(qe_send_task_event(clock_, -8), 0);
  EXPECT_EQ(clock_exit(), 0);
}

// Without its resource the program says which file it missed and ends with 1.
TEST_F(PowerSupply, MissingResourceEndsWithOne) {
  const std::string install = dir_.file("install");
  mkdir(install.c_str(), 0700);
  ASSERT_NO_FATAL_FAILURE(start_supply({}, {{"SARVINT9", install}}));
  const std::string expected = "dialog Can't open " + install + "/RSC/PowerSupply";
  size_t answered = 0;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        const auto boxes = lines("dialog");
        for (; answered < boxes.size(); ++answered) send(-1, QE_OK_BOX);
        return !boxes.empty() && boxes.back() == expected;
      },
      std::chrono::seconds(30)))
      << qe::test::slurp(dir_.file("record"));
  EXPECT_EQ(clock_exit(), 1);
}

}  // namespace
