// What the power-supply demonstration sends for a sequence of form events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/QePowerSupply/psu_model.h"

namespace {

using namespace qe::psu;

struct Sent {
  int object;
  std::string name;
  int value;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Sent& s) { return o << s.name << " " << s.value << " to " << s.object; }

TEST(PowerSupplyModel, EventsSendTheirProperties) {
  PsuState state;
  std::vector<Sent> sent;
  int pauses = 0;
  const SendProperty send = [&](int o, const char* n, int v) { sent.push_back({o, n, v}); };
  const Pause pause = [&](int ms) {
    EXPECT_EQ(ms, 20);
    ++pauses;
  };
  struct Step {
    const char* what;
    int object, position;
    std::vector<Sent> expected;
  } steps[] = {
      {"voltage slider with the power off", kVoltageSlider, 7, {}},
      {"power on", kPowerSwitch, 1, {{10, "ON", 1}, {0, "VOLTAGE", 17}, {12, "ON", 0}}},
      {"show the current", kShowCurrent, 1, {{12, "ON", 1}, {5, "CURRENT", 0}, {0, "VOLTAGE", 0}}},
      {"voltage slider while the current shows", kVoltageSlider, 9, {}},
      {"current slider", kCurrentSlider, 7, {{5, "CURRENT", 70}}},
      {"the same current again", kCurrentSlider, 7, {}},
      {"show the voltage", kShowCurrent, 0, {{12, "ON", 0}, {5, "CURRENT", 0}, {0, "VOLTAGE", 22}}},
      {"power off", kPowerSwitch, 0, {{10, "ON", 0}, {12, "ON", 0}, {0, "VOLTAGE", 0}, {5, "CURRENT", 0}}},
      {"switch 17 with the power off", kShowCurrent, 1, {}},
      {"power on showing the current", kPowerSwitch, 1, {{10, "ON", 1}, {5, "CURRENT", 70}, {12, "ON", 1}}},
      {"an object without a property", 99, 1, {}},
  };
  for (const Step& s : steps) {
    sent.clear();
    psu_on_event(state, s.object, s.position, send, pause);
    EXPECT_EQ(sent, s.expected) << s.what;
  }
  EXPECT_EQ(pauses, 1);  // the repeated current
}

TEST(PowerSupplyModel, RepeatedChangePausesAndSendsNothing) {
  PsuState state;
  std::vector<Sent> sent;
  int pauses = 0;
  const SendProperty send = [&](int o, const char* n, int v) { sent.push_back({o, n, v}); };
  const Pause pause = [&](int) { ++pauses; };
  psu_animate(state, 0, 5, send, pause);
  psu_animate(state, 0, 5, send, pause);
  psu_animate(state, 5, 5, send, pause);
  psu_animate(state, 7, 1, send, pause);  // no property, but remembered
  psu_animate(state, 7, 1, send, pause);
  EXPECT_EQ(sent, (std::vector<Sent>{{0, "VOLTAGE", 5}, {5, "CURRENT", 5}}));
  EXPECT_EQ(pauses, 2);
}

}  // namespace
