#include "demo_events.h"

#include "demo_panel.h"

namespace qe::demo {
namespace {

constexpr int kEventClose = -8;
constexpr int kEventWindowGone = -80;
constexpr int kKeyReturn = 13;

}  // namespace

void PanelEvents::show(std::string text) {
  status_ = std::move(text);
  panel_.show_status(status_);
}

Reaction PanelEvents::react(int code, const Qe_event& event) {
  if (code == kEventClose || code == kEventWindowGone || code == KILL_TASK) return Reaction::kEnd;
  if (code < 0 || event.tree != kPanelTree) return Reaction::kNone;
  switch (code) {
    case kButton:
      ++presses_;
      show("Pump started: button pressed " + std::to_string(presses_) + (presses_ == 1 ? " time." : " times."));
      return Reaction::kChanged;
    case kSwitch:
      show(panel_.switch_on() ? "Valve open: on." : "Valve open: off.");
      return Reaction::kChanged;
    case kField: {
      // Every typed key is reported too; only Enter takes the value over.
      if (event.button != kKeyReturn) return Reaction::kNone;
      // The field's template keeps the value short enough for the status box.
      show("Set point entered: " + panel_.field_text());
      return Reaction::kChanged;
    }
    default:
      return Reaction::kNone;
  }
}

}  // namespace qe::demo
