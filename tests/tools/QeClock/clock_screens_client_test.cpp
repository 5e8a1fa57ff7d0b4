// QeClock on small screens (displays in memory of 240 x 320 and 320 x 240)
// and after a change of its language: the window sizes the clock writes into
// its window's description, the analog face from the server's own screen copy, the month
// title from the texts the server was sent.
#include <array>
#include <cstdio>

// The server's headers (through the session) before the client's API.
#include "tests/tools/QeClock/clock_session.h"
#include "server/render/server_palette.h"
#include "tests/support/bmp_copy.h"
#include "library/images/bitmap.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"

namespace {

QE_CHILD(clock_wide_server) { qe::test::run_recording_server(false); }
QE_CHILD(clock_portrait_server) { qe::test::run_recording_server(false, "-vga=240x320"); }
QE_CHILD(clock_landscape_server) { qe::test::run_recording_server(false, "-vga=320x240"); }

using namespace std::chrono_literals;
using qe::test::zone_for;

// The dial's rim (palette entry 8) spans the face's width.
int face_width(const qe::test::BmpCopy& c) {
  static const bool reset = (qe::reset_server_palette(32), true);
  (void)reset;
  const auto b = c.box_of(qe::palette_entry(8) & 0xffffff);
  return b[0] < 0 ? 0 : b[2] - b[0] + 1;
}

class ClockScreens : public qe::test::ClockSession {
 protected:
  void TearDown() override {
    ClockSession::TearDown();
    server_ = -1;
  }
  // The size the clock last wrote into its window's description, once the
  // window is drawn (the server then gives the window its frame).
  std::vector<int32_t> described(int tree) {
    if (clock_window().empty()) return {};
    std::vector<int32_t> size;
    for (const std::string& l : lines("desc")) {
      int t = 0, w = 0, h = 0;
      if (std::sscanf(l.c_str(), "desc %d %d %d", &t, &w, &h) == 3 && t == tree) size = {w, h};
    }
    return size;
  }
  qe::test::BmpCopy copy() {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file("copy.bmp");
    std::remove(path.c_str());
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    return qe::test::BmpCopy::read(path);
  }
};

// At most 320 pixels wide, the date-and-time window takes the screen's width
// and 150 (exactly 240 wide) or 180 pixels of height; the analog window
// shrinks to three quarters and its face with it. Wider screens keep the
// form's sizes: the clock writes no window size there.
TEST_F(ClockScreens, SmallScreensFitTheWindows) {
  struct Case {
    const char* server;
    bool analog;
    int width, height;
  } cases[] = {
      {"clock_portrait_server", false, 240, 150}, {"clock_landscape_server", false, 320, 180},
      {"clock_wide_server", false, 0, 0},         {"clock_portrait_server", true, 138, 138},
      {"clock_landscape_server", true, 138, 138}, {"clock_wide_server", true, 0, 0},
  };
  int wide_face = 0, small_face = 0;
  for (const Case& c : cases) {
    const std::string what = std::string(c.server) + (c.analog ? " analog" : " date and time");
    std::remove(dir_.file("record").c_str());
    ASSERT_NO_FATAL_FAILURE(start(c.server)) << what;
    ASSERT_NO_FATAL_FAILURE(start_clock(c.analog ? std::vector<std::string>{"-t"} : std::vector<std::string>{},
                                        zone_for(10, 10, 5)));
    std::vector<int32_t> size;
    ASSERT_TRUE(qe::test::poll_for([&] { return !clock_window().empty(); }, 30s)) << what;
    if (c.width) EXPECT_EQ(described(c.analog ? 1 : 0), (std::vector<int32_t>{c.width, c.height})) << what;
    else EXPECT_EQ(described(c.analog ? 1 : 0), std::vector<int32_t>{}) << what;
    if (c.analog) {
      // The face is drawn once the first hands are set.
      ASSERT_TRUE(ticks(1)) << clock_log();
      int face = 0;
      EXPECT_TRUE(qe::test::poll_for([&] { return (face = face_width(copy())) > 0; }, 30s)) << what;
      (std::string(c.server) == "clock_wide_server" ? wide_face : small_face) = face;
    }
    stop_clock();
    stop_session();
    server_ = -1;
  }
  ASSERT_GT(wide_face, 0);
  EXPECT_LT(small_face, wide_face * 9 / 10) << "the face shrinks with its window";
  EXPECT_LE(small_face, 138) << "the face fits the smaller window";
}

// A language change reloads the clock's texts: the month title comes again
// in the new language, with the same year.
TEST_F(ClockScreens, ALanguageChangeRetitlesTheMonth) {
  const std::array<const char*, 12> english = {"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
  // The recorder writes 8-bit text: "M?rz".
  const std::array<const char*, 12> german = {"Januar", "Februar", "M?rz",      "April",   "Mai",      "Juni",
                                              "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  ASSERT_NO_FATAL_FAILURE(start("clock_wide_server"));
  ASSERT_NO_FATAL_FAILURE(start_clock({}, zone_for(10, 10, 5)));
  ASSERT_TRUE(qe::test::poll_for([&] { return !lines("title").empty(); }, 30s)) << clock_log();
  const std::string first = lines("title").front();
  int month = -1;
  for (int m = 0; m < 12; ++m)
    if (first.rfind(std::string("title ") + english[size_t(m)] + " ", 0) == 0) month = m;
  ASSERT_GE(month, 0) << first;
  const std::string year = first.substr(first.rfind(' ') + 1);
  const int language = qe_get_lang_id("de");
  ASSERT_GE(language, 0);
  ASSERT_GE(qe_set_language(clock_, language, 2), 0);
  const std::string expected = std::string("title ") + german[size_t(month)] + " " + year;
  EXPECT_TRUE(qe::test::poll_for([&] { return lines("title").back() == expected; }, 30s))
      << lines("title").back() << " instead of " << expected;
}

}  // namespace
