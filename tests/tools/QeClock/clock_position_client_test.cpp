// QeClock's position files and its start without a resource: the window's
// place read back from the window stack, the files from the user directory.
#include "tests/tools/QeClock/clock_session.h"

#include <cctype>

namespace {

QE_CHILD(clock_position_server) { qe::test::run_recording_server(false); }

using qe::test::zone_for;

class ClockPosition : public qe::test::ClockSession {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("clock_position_server")); }
  // The library keeps a directory per display below USER_PATH.
  std::string user_dir() const {
    std::string own;
    for (char c : display_)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') own += c;
    return user() + "/USER/" + own;
  }
  std::string cfg() const { return user_dir() + "/DateAndTime.cfg"; }
  std::string cfg_text() {
    const auto bytes = qe::test::read_file(cfg());
    return std::string(bytes.begin(), bytes.end());
  }
  // The clock's window once drawn.
  std::vector<int32_t> window() {
    std::vector<int32_t> w;
    EXPECT_TRUE(qe::test::poll_for([&] { return !(w = clock_window()).empty(); }, std::chrono::seconds(30)))
        << clock_log();
    return w;
  }
  // Closes the clock's window as the window's close box does; its exit code.
  int close_clock() {
    EXPECT_GE(qe_send_task_event(clock_, -8), 0);
    return clock_exit();
  }
};

// Closing writes the window's place, as the clock's window knows it.
TEST_F(ClockPosition, CloseWritesWhereTheWindowIs) {
  ASSERT_NO_FATAL_FAILURE(start_clock({"-kx=123", "-ky=77"}, zone_for(9, 0, 5)));
  const auto w = window();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(close_clock(), 0);
  EXPECT_EQ(cfg_text(), "Left=" + std::to_string(w[0]) + "\nBottom=" + std::to_string(w[1]) + "\n");
  EXPECT_EQ(cfg_text(), "Left=123\nBottom=77\n");
}

// Escape and Alt+F4 close the clock like its close box; other keys do nothing.
TEST_F(ClockPosition, KeysThatClose) {
  std::filesystem::create_directories(user_dir());
  struct Case {
    int key;
    bool closes;
  } cases[] = {{'a', false}, {0x400004, false}, {27, true}, {0x400004 | QE_ALT, true}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(cfg());
    std::remove(dir_.file("record").c_str());
    ASSERT_NO_FATAL_FAILURE(start_clock({"-kx=111", "-ky=99"}, zone_for(9, 0, 5)));
    ASSERT_EQ(window().size(), 4u);
    // The month shown a second time: the clock waits for events.
    ASSERT_TRUE(qe::test::poll_for([&] { return lines("title").size() >= 2; }, std::chrono::seconds(30)));
    ASSERT_TRUE(send(-1, QE_KEY, -1, c.key));
    if (c.closes) {
      EXPECT_EQ(clock_exit(), 0) << c.key;
      EXPECT_EQ(cfg_text(), "Left=111\nBottom=99\n") << c.key;
    } else {
      // Still ticking afterwards, and nothing saved.
      const size_t now = lines("props").size();
      EXPECT_TRUE(ticks(now + 2)) << c.key;
      EXPECT_FALSE(qe::test::file_exists(cfg())) << c.key;
      stop_clock();
    }
  }
}

// Settings files as the clock finds them: keys with ':' or '=', numbers too
// long, files without line ends or with NUL bytes, keys without a separator,
// a directory in the file's place. Both keys missing: the default corner.
TEST_F(ClockPosition, FilesPlaceTheWindow) {
  constexpr int kDefault = -1000;
  std::filesystem::create_directories(user_dir());
  // Without a file: the default corner.
  ASSERT_NO_FATAL_FAILURE(start_clock({}, zone_for(9, 0, 5)));
  const auto corner = window();
  ASSERT_EQ(corner.size(), 4u);
  stop_clock();
  int ax = 0, ay = 0, aw = 0, ah = 0;
  qe_get_work_area_absolut(-1, -1, &ax, &ay, &aw, &ah);
  // The clock asks for the work area's bottom; the server lifts the window
  // by its lower frame so that the frame stays on the monitor.
  EXPECT_GE(corner[1], ay);
  EXPECT_LE(corner[1], ay + 16);
  EXPECT_GT(corner[0], aw / 2);
  struct Case {
    const char* what;
    std::string text;  // a directory when empty
    int left, bottom;
  } cases[] = {
      {"colons", "Left:100\nBottom:200\n", 100, 200},
      {"equals, no line end", "Left=140\nBottom=210", 140, 210},
      {"10,000 digits", "Left=" + std::string(10000, '1') + "Bottom=300", 0, 300},
      {"a blank before the digits", "Left= 170\nBottom=280\n", 0, 280},
      {"NUL after the keys", std::string("Left=150\nBottom=190\0Left=1", 26), 150, 190},
      {"NUL before the keys", std::string("\0Left=150\nBottom=190\n", 21), kDefault, kDefault},
      {"keys without a separator", "Left 150\nBottom 190\n", kDefault, kDefault},
      {"a directory", "", kDefault, kDefault},
  };
  for (const Case& c : cases) {
    // Where the window goes when the options name the place the file should give.
    std::vector<int32_t> place = corner;
    if (c.left != kDefault) {
      std::filesystem::remove_all(cfg());
      ASSERT_NO_FATAL_FAILURE(
          start_clock({"-kx=" + std::to_string(c.left), "-ky=" + std::to_string(c.bottom)}, zone_for(9, 0, 5)));
      place = window();
      stop_clock();
    }
    std::filesystem::remove_all(cfg());
    if (c.text.empty()) {
      mkdir(cfg().c_str(), 0700);
    } else {
      ASSERT_TRUE(qe::test::write_file(cfg(), c.text));
    }
    ASSERT_NO_FATAL_FAILURE(start_clock({}, zone_for(9, 0, 5)));
    const auto w = window();
    ASSERT_EQ(w.size(), 4u) << c.what;
    ASSERT_EQ(place.size(), 4u);
    EXPECT_EQ(w[0], place[0]) << c.what;
    EXPECT_EQ(w[1], place[1]) << c.what;
    stop_clock();
  }
}

// Embedded, the clock reads and writes no file: it asks for its window at
// 0, 0 or where -kx= and -ky= say (where an embedded form shows is the server's).
TEST_F(ClockPosition, EmbeddedUsesNoFile) {
  std::filesystem::create_directories(user_dir());
  ASSERT_TRUE(qe::test::write_file(cfg(), "Left:100\nBottom:200\n"));
  struct Case {
    std::vector<std::string> options;
    const char* placed;
  } cases[] = {{{"-embed="}, "call 130 0 -1 0 0 -1 -1 0"}, {{"-embed=", "-kx=30", "-ky=40"}, "call 130 0 -1 30 40 -1 -1 0"}};
  for (const Case& c : cases) {
    std::remove(dir_.file("record").c_str());
    ASSERT_NO_FATAL_FAILURE(start_clock(c.options, zone_for(9, 0, 5)));
    ASSERT_EQ(window().size(), 4u);
    const auto calls = lines("call");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), c.placed);
    EXPECT_EQ(close_clock(), 0) << clock_log() << qe::test::slurp(dir_.file("record"));
    EXPECT_EQ(cfg_text(), "Left:100\nBottom:200\n");
  }
}

// Without its resource the clock says which file it missed and ends with 1.
TEST_F(ClockPosition, MissingResourceEndsWithOne) {
  const std::string install = dir_.file("install");
  mkdir(install.c_str(), 0700);
  ASSERT_NO_FATAL_FAILURE(start_clock({}, zone_for(9, 0, 5), {{"SARVINT9", install}}));
  // The library reports the failed load in a box of its own first; each box is answered.
  const std::string expected = "dialog Can't open " + install + "/RSC/QeClock";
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
