// What the demonstration panel does with the events of its window: the
// server reports a pressed button or switch with the object's number, Enter
// in the edit field with the field's number and key 13, and the window's
// close box with -8.
#pragma once
#include <string>

#include "library/events/events.h"

namespace qe::demo {

// The panel's objects as the program sees them through the server.
class PanelAccess {
 public:
  virtual ~PanelAccess() = default;
  // The switch's state as the server keeps it (the server toggles it before
  // it reports the press).
  virtual bool switch_on() = 0;
  // The edit field's value.
  virtual std::string field_text() = 0;
  virtual void show_status(const std::string& text) = 0;
};

enum class Reaction { kNone, kChanged, kEnd };

class PanelEvents {
 public:
  explicit PanelEvents(PanelAccess& panel) : panel_(panel) {}
  // One event: `code` as qe_event gave it, `event` its record.
  Reaction react(int code, const Qe_event& event);
  const std::string& status() const { return status_; }

 private:
  void show(std::string text);

  PanelAccess& panel_;
  int presses_ = 0;
  std::string status_;
};

}  // namespace qe::demo
