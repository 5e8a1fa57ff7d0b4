// The analog face as the build draws it: the compiled form's graphic box on
// the memory display, its hands set through HOUR, MINUTE and SECOND (by this
// process, and by the clock itself), read back through the server's own
// screen copy.
#include <cmath>
#include <cstring>

// The server's headers (through the session) before the client's API.
#include "tests/tools/QeClock/clock_session.h"
#include "server/render/server_palette.h"
#include "tests/support/bmp_copy.h"
#include "library/images/bitmap.h"
#include "library/vectors/vector.h"

namespace {

QE_CHILD(face_record_server) { qe::test::run_recording_server(false); }

using qe::test::BmpCopy;
using namespace std::chrono_literals;

// The drawing's palette entries and its sizes in picture units: the dial's
// rim lies at 96 with a width of 4, the hands reach 52, 78 and 84.
constexpr int kHandEntry = 4, kSecondEntry = 9, kRimEntry = 8;
constexpr double kRimOuter = 98;

// A palette entry as the copy shows it.
uint32_t rgb(int entry) {
  static const bool reset = (qe::reset_server_palette(32), true);
  (void)reset;
  return qe::palette_entry(entry) & 0xffffff;
}

// Where the face lies in a copy: its centre and pixels per picture unit.
struct Face {
  double x = 0, y = 0, scale = 0;
};

Face find_face(const BmpCopy& c) {
  const auto b = c.box_of(rgb(kRimEntry));
  if (b[0] < 0) return {};
  return {(b[0] + b[2]) / 2.0, (b[1] + b[3]) / 2.0, (b[2] - b[0] + 1) / (2 * kRimOuter)};
}

// The share of points along the ray at `degrees` clockwise from 12, between
// `from` and `to` picture units from the centre, that have a pixel of colour
// `rgb` within one pixel (a thin hand's pixels straddle its exact line).
double on_ray(const BmpCopy& c, const Face& f, double degrees, double from, double to, uint32_t rgb) {
  const double a = degrees * M_PI / 180.0;
  int hits = 0, points = 0;
  for (double r = from; r <= to; r += 1.0, ++points) {
    const int x = int(std::lround(f.x + r * f.scale * std::sin(a)));
    const int y = int(std::lround(f.y - r * f.scale * std::cos(a)));
    bool hit = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        hit = hit || (x + dx >= 0 && y + dy >= 0 && x + dx < c.w && y + dy < c.h && c.at(x + dx, y + dy) == rgb);
    hits += hit;
  }
  return points ? double(hits) / points : 0;
}

struct Time {
  int hour, minute, second;  // HOUR counts minutes since 12 o'clock
};

// Each hand lies along its own angle, past where the shorter hands end.
void expect_hands(const BmpCopy& c, const Time& t, const std::string& what) {
  const Face f = find_face(c);
  ASSERT_GT(f.scale, 0.5) << what;
  // Past the second hand's tail, which reaches 20.
  EXPECT_GT(on_ray(c, f, t.hour / 2.0, 22, 45, rgb(kHandEntry)), 0.9) << what << ": hour hand";
  EXPECT_GT(on_ray(c, f, t.minute * 6.0, 58, 74, rgb(kHandEntry)), 0.9) << what << ": minute hand";
  EXPECT_GT(on_ray(c, f, t.second * 6.0, 60, 80, rgb(kSecondEntry)), 0.9) << what << ": second hand";
}

class ClockFace : public qe::test::ClockSession {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("face_record_server")); }
  static void set(const Time& t) {
    vector_property p[3] = {};
    const char* names[3] = {"HOUR", "MINUTE", "SECOND"};
    const int values[3] = {t.hour, t.minute, t.second};
    for (int i = 0; i < 3; ++i) {
      std::strcpy(p[i].name, names[i]);
      p[i].kind = QE_VP_INT | QE_VP_ANIMATED;
      p[i].value.i = values[i];
    }
    ASSERT_GE(qe_vector_property_set(1, 45, p, 3), 0);
  }
  BmpCopy copy() {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file("copy.bmp");
    std::remove(path.c_str());
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    return BmpCopy::read(path);
  }
};

TEST_F(ClockFace, HandsFollowTheirProperties) {
  ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/QeClock"), 0);
  ASSERT_GT(qe_form_draw(1), 0);
  const Time times[] = {
      {0, 15, 30},          // 12:15:30 as the hands are set one by one: hour up, minute right, second down
      {180, 0, 45},         // 3:00:45
      {9 * 60, 30, 10},     // 9:30:10
      {719, 59, 30},        // 11:59:30: the hour hand between its last two keys
      {7 * 60 + 20, 20, 0}, // 7:20:00
  };
  Time before{-1, -1, -1};
  for (const Time& t : times) {
    const std::string what = std::to_string(t.hour) + "/" + std::to_string(t.minute) + "/" + std::to_string(t.second);
    set(t);
    const BmpCopy c = copy();
    ASSERT_GT(c.w, 0) << what;
    expect_hands(c, t, what);
    // The hands left the places of the time before (where no other hand lies now).
    if (before.hour >= 0 && std::abs(before.hour / 2.0 - t.hour / 2.0) > 30 &&
        std::abs(before.hour / 2.0 - t.minute * 6.0) > 30) {
      const Face f = find_face(c);
      EXPECT_LT(on_ray(c, f, before.hour / 2.0, 22, 45, rgb(kHandEntry)), 0.1) << what;
    }
    if (before.second >= 0 && before.second != t.second) {
      const Face f = find_face(c);
      EXPECT_LT(on_ray(c, f, before.second * 6.0, 60, 80, rgb(kSecondEntry)), 0.1) << what;
    }
    before = t;
  }
}

// The clock itself drives its face: at 3:00 by the local time it is given,
// the hour hand points right and the minute hand up.
TEST_F(ClockFace, TheRunningClockShowsItsTime) {
  ASSERT_NO_FATAL_FAILURE(start_clock({"-t"}, qe::test::zone_for(15, 0, 2)));
  ASSERT_TRUE(ticks(1)) << clock_log();
  BmpCopy c;
  std::string shown;
  const bool seen = qe::test::poll_for(
      [&] {
        c = copy();
        const Face f = find_face(c);
        if (f.scale <= 0.5) return false;
        return on_ray(c, f, 90, 22, 45, rgb(kHandEntry)) > 0.9 && on_ray(c, f, 0, 58, 74, rgb(kHandEntry)) > 0.9;
      },
      30s);
  if (!seen && lines("props").back().find("MINUTE=0") == std::string::npos) GTEST_SKIP() << "the minute changed";
  EXPECT_TRUE(seen) << lines("props").back();
}

}  // namespace
