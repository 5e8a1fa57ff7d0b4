// XInput 2.2 touch events, as recorded from a touch screen, to touch input
// (Xvfb has no touch device).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/x11/xi2_touch.h"

namespace qe::platform {
namespace {

XIDeviceEvent recorded(int evtype, int id, double x, double y, int flags = 0) {
  XIDeviceEvent e{};
  e.type = GenericEvent;
  e.evtype = evtype;
  e.detail = id;
  e.root_x = x;
  e.root_y = y;
  e.event_x = x - 10;  // the window's own coordinates are not used
  e.event_y = y - 10;
  e.flags = flags;
  return e;
}

TEST(Xi2Touch, RecordedEventsBecomeContacts) {
  struct Case {
    XIDeviceEvent e;
    bool kept;
    int stage;
    uint32_t id;
    Point at;
  };
  const Case cases[] = {
      {recorded(XI_TouchBegin, 7, 100.4, 200.6), true, 0, 7, {100, 201}},
      {recorded(XI_TouchUpdate, 7, 101.5, 202.0), true, 1, 7, {102, 202}},
      {recorded(XI_TouchEnd, 7, 101.0, 202.0), true, 2, 7, {101, 202}},
      {recorded(XI_TouchBegin, 0x12345, 5, 5), true, 0, 0x12345, {5, 5}},
      // A touch another client's grab may take: not ours until it ends.
      {recorded(XI_TouchUpdate, 9, 5, 5, XITouchPendingEnd), false, 0, 0, {}},
      {recorded(XI_Motion, 1, 5, 5), false, 0, 0, {}},
      {recorded(XI_ButtonPress, 1, 5, 5), false, 0, 0, {}},
      {recorded(XI_TouchBegin, 3, NAN, 5), false, 0, 0, {}},
      {recorded(XI_TouchBegin, 4, 1e12, -1e12), true, 0, 4, {kMaxSide, -kMaxSide}},
  };
  for (const Case& c : cases) {
    const auto t = touch_from_xi2(c.e);
    ASSERT_EQ(t.has_value(), c.kept) << c.e.evtype << " " << c.e.detail;
    if (!t) continue;
    EXPECT_EQ(t->stage, c.stage);
    EXPECT_EQ(t->id, c.id);
    EXPECT_EQ(t->screen, c.at);
  }
}

}  // namespace
}  // namespace qe::platform
