// What a user does inside a property dialog that a driver runs: each step
// runs in the dialog's own wait once everything the step before sent was
// read, sets controls in the dialog's form copy as a click would, and sends
// the event that click gives. After the last step the dialog is ended.
#pragma once
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "editors/treeed/treeed_controls.h"
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"

namespace qe::treeed::test {

class DialogSteps {
 public:
  using Step = std::function<void()>;

  // Queues the steps to the driver's own task; `end` (-3 OK, -2 Cancel)
  // follows the last one.
  static void run(std::vector<Step> steps, int end) {
    DialogSteps& s = self();
    if (!s.defined_) s.defined_ = qe_define_callback(1, 255, 255, kStepCode, next, 0, nullptr, 0) >= 0;
    s.steps_ = std::move(steps);
    s.next_ = 0;
    s.end_ = end;
    qe_send_task_event(qe_getpid(), kStepCode);
  }

  // The event of a control of the open dialog, as its click sends it.
  static void send(int control) {
    const DialogControls& dc = dialog_controls();
    Qe_event ev;
    std::memset(&ev, 0xff, sizeof ev);
    ev.rsc = dc.resource, ev.tree = dc.tree, ev.object = control, ev.doubleclick = 0, ev.flags = 0;
    ev.from = qe_getpid();
    qe_send_task_event_ext(qe_getpid(), &ev);
  }

  // The open dialog's form copy made current for the caller's scope.
  struct InDialog {
    int before = qe_rs_name();
    InDialog() { qe__rs_change(dialog_controls().resource); }
    ~InDialog() { qe__rs_change(before); }
  };

 private:
  static constexpr int kStepCode = 7777;

  static DialogSteps& self() {
    static DialogSteps s;
    return s;
  }

  static int next(Qe_event*, intptr_t, void*, int32_t) {
    DialogSteps& s = self();
    if (s.next_ < s.steps_.size()) {
      // Taken out first: a step may start the steps of a dialog of its own.
      Step step = s.steps_[s.next_++];
      step();
    }
    qe_send_task_event(qe_getpid(), s.next_ < s.steps_.size() ? kStepCode : s.end_);
    return 0;
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  int end_ = -2;
  bool defined_ = false;
};

}  // namespace qe::treeed::test
