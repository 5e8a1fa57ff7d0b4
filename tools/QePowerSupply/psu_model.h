// What the power-supply demonstration sends for each event of its form: the
// supply's state and the property changes of its vector objects.
#pragma once
#include <functional>

namespace qe::psu {

constexpr int kVoltageDisplay = 0, kCurrentDisplay = 5, kPowerLamp = 10, kOutputLamp = 12;
constexpr int kCurrentSlider = 1, kVoltageSlider = 3, kCloseButton = 4, kShowCurrent = 17, kPowerSwitch = 22;

struct PsuState {
  int voltage = 0;  // slider position x 25 / 10
  int current = 0;  // slider position x 10
  int power = 0;
  int switch17 = 0;  // 0: the display shows the voltage, 1: the current
  int last_object = -1, last_value = -1;
};

// Queues one property change: (object, property name, value).
using SendProperty = std::function<void(int object, const char* name, int value)>;
// Pauses; the same change again only paces a slider drag.
using Pause = std::function<void(int ms)>;

// The change of object to value, unless it repeats the last one sent.
void psu_animate(PsuState& s, int object, int value, const SendProperty& send, const Pause& pause);

// One event of object 22, 17, 3 or 1 with the control's position.
void psu_on_event(PsuState& s, int object, int position, const SendProperty& send, const Pause& pause);

}  // namespace qe::psu
