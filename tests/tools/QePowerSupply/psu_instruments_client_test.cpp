// The power supply's instruments as the build draws them: the compiled form
// on the memory display, VOLTAGE, CURRENT and ON queued as the program queues
// them, read back through the server's own screen copy.
#include <unistd.h>

#include <algorithm>
#include <vector>

// The server's headers (through the session) before the client's API.
#include "tests/tools/QeClock/clock_session.h"
#include "server/render/server_palette.h"
#include "tests/support/bmp_copy.h"
#include "library/images/bitmap.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"

namespace {

QE_CHILD(instruments_server) { qe::test::run_recording_server(false); }

using qe::test::BmpCopy;

constexpr int kVoltmeter = 0, kAmmeter = 5, kPowerLamp = 10, kOutputLamp = 12;
// The drawings' palette entries: needles, the lamps lit, a lamp off.
constexpr int kNeedleEntry = 9, kPowerOnEntry = 10, kOutputOnEntry = 11;

uint32_t rgb(int entry) {
  static const bool reset = (qe::reset_server_palette(32), true);
  (void)reset;
  return qe::palette_entry(entry) & 0xffffff;
}

// The needle of one meter as the copy shows it: how far its tip lies right of
// its foot (negative: left), in pixels; none when the meter shows no needle.
struct Needle {
  bool seen = false;
  int lean = 0;
};

class Instruments : public qe::test::ClockSession {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start("instruments_server"));
    ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/PowerSupply"), 0);
    ASSERT_GT(qe_form_draw(0), 0);
    // This process's window: the voltmeter lies in its left half, the ammeter in its right.
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    const int task = qe_is_task(getpid());
    for (int i = 0; i < n; ++i)
      if (stack[i].word[8] == task) left_ = stack[i].word[0], width_ = stack[i].word[2];
    ASSERT_GT(width_, 0);
  }
  static void set(int object, const char* name, int value) {
    ASSERT_EQ(qe_vector_property_animate(0, object, name, value), 0);
    qe_flush();
  }
  BmpCopy copy() {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file("copy.bmp");
    std::remove(path.c_str());
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    return BmpCopy::read(path);
  }
  Needle needle(const BmpCopy& c, int object) const {
    const int from = object == kVoltmeter ? left_ : left_ + width_ / 2;
    const int to = object == kVoltmeter ? left_ + width_ / 2 : left_ + width_;
    int top = -1, bottom = -1, top_x = 0, bottom_x = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = std::max(from, 0); x < std::min(to, c.w); ++x) {
        if (c.at(x, y) != rgb(kNeedleEntry)) continue;
        if (top < 0) top = y, top_x = x;
        if (y >= bottom) bottom = y, bottom_x = x;
      }
    return {top >= 0, top_x - bottom_x};
  }
  int count(const BmpCopy& c, int entry) const {
    int n = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = std::max(left_, 0); x < std::min(left_ + width_, c.w); ++x) n += c.at(x, y) == rgb(entry);
    return n;
  }
  int left_ = 0, width_ = 0;
};

// Each meter's needle swings over its scale with its value, the other meter
// keeping its own: 50 degrees either side of upright, at 40 pixels about 30
// to the side.
TEST_F(Instruments, NeedlesFollowTheirValues) {
  struct Case {
    int object;
    const char* name;
    int value;
    int lean_from, lean_to;  // of that meter's needle
  } cases[] = {
      {kVoltmeter, "VOLTAGE", 0, -45, -20},  {kVoltmeter, "VOLTAGE", 125, -2, 2},
      {kVoltmeter, "VOLTAGE", 250, 20, 45},  {kAmmeter, "CURRENT", 1000, 20, 45},
      {kAmmeter, "CURRENT", 500, -2, 2},     {kVoltmeter, "VOLTAGE", 17, -45, -15},
  };
  int voltage = 0, current = 0;
  for (const Case& k : cases) {
    const std::string what = std::string(k.name) + "=" + std::to_string(k.value);
    set(k.object, k.name, k.value);
    (k.object == kVoltmeter ? voltage : current) = k.value;
    const BmpCopy c = copy();
    ASSERT_GT(c.w, 0) << what;
    const Needle n = needle(c, k.object);
    ASSERT_TRUE(n.seen) << what;
    EXPECT_GE(n.lean, k.lean_from) << what;
    EXPECT_LE(n.lean, k.lean_to) << what;
    // The other meter stays where its value put it.
    const Needle other = needle(c, k.object == kVoltmeter ? kAmmeter : kVoltmeter);
    const int value = k.object == kVoltmeter ? current : voltage, full = k.object == kVoltmeter ? 1000 : 250;
    ASSERT_TRUE(other.seen) << what;
    if (value == 0) EXPECT_LT(other.lean, -20) << what;
    if (value * 2 == full) EXPECT_LE(std::abs(other.lean), 2) << what;
  }
}

// ON lights a lamp and puts it out; each lamp has its own colour.
TEST_F(Instruments, LampsFollowOn) {
  struct Step {
    int object, on;
    bool power_lit, output_lit;
  } steps[] = {
      {kPowerLamp, 1, true, false}, {kOutputLamp, 1, true, true}, {kPowerLamp, 0, false, true},
      {kOutputLamp, 0, false, false},
  };
  const BmpCopy dark = copy();
  EXPECT_EQ(count(dark, kPowerOnEntry), 0);
  EXPECT_EQ(count(dark, kOutputOnEntry), 0);
  for (const Step& s : steps) {
    set(s.object, "ON", s.on);
    const BmpCopy c = copy();
    EXPECT_EQ(count(c, kPowerOnEntry) > 200, s.power_lit) << s.object << " " << s.on;
    EXPECT_EQ(count(c, kOutputOnEntry) > 200, s.output_lit) << s.object << " " << s.on;
  }
}

}  // namespace
