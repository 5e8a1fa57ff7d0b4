#include "tools/QePowerSupply/psu_model.h"

namespace qe::psu {

void psu_animate(PsuState& s, int object, int value, const SendProperty& send, const Pause& pause) {
  if (object == s.last_object && value == s.last_value) {
    pause(20);
    return;
  }
  const char* name = nullptr;
  switch (object) {
    case kVoltageDisplay: name = "VOLTAGE"; break;
    case kCurrentDisplay: name = "CURRENT"; break;
    case kPowerLamp:
    case kOutputLamp: name = "ON"; break;
    default: break;
  }
  if (name) send(object, name, value);
  s.last_object = object;
  s.last_value = value;
}

void psu_on_event(PsuState& s, int object, int position, const SendProperty& send, const Pause& pause) {
  auto animate = [&](int o, int v) { psu_animate(s, o, v, send, pause); };
  switch (object) {
    case kPowerSwitch:
      s.power = position;
      animate(kPowerLamp, s.power);
      if (!s.power) {
        animate(kOutputLamp, 0);
        animate(kVoltageDisplay, 0);
        animate(kCurrentDisplay, 0);
      } else {
        if (s.switch17 == 0) animate(kVoltageDisplay, s.voltage);
        else animate(kCurrentDisplay, s.current);
        animate(kOutputLamp, s.switch17);
      }
      break;
    case kShowCurrent:
      s.switch17 = position;
      if (!s.power) break;
      animate(kOutputLamp, s.switch17);
      if (s.switch17 == 0) {
        animate(kCurrentDisplay, 0);
        animate(kVoltageDisplay, s.voltage);
      } else {
        animate(kCurrentDisplay, s.current);
        animate(kVoltageDisplay, 0);
      }
      break;
    case kVoltageSlider:
      s.voltage = position * 25 / 10;
      if (s.power && s.switch17 == 0) animate(kVoltageDisplay, s.voltage);
      break;
    case kCurrentSlider:
      s.current = position * 10;
      if (s.power && s.switch17 == 1) animate(kCurrentDisplay, s.current);
      break;
    default: break;
  }
}

}  // namespace qe::psu
