// A designer dialog answered from a timer callback: each step runs once the
// dialog's tree is up and has taken every event before it, so the script
// follows the dialog's own pace on a loaded machine.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editors/resed/resed_state.h"
#include "library/Sarvint9.h"

namespace qe::resed::test {

// True while a window of `tree` is on the server's window stack.
inline bool tree_shown(int tree) {
  int count = 0;
  qe_window_stack_ext_rec* stack = qe_get_window_stack_ext(0, &count);
  bool shown = false;
  for (int i = 0; stack && i < count; ++i) shown = shown || stack[i].word[5] == tree;
  if (stack) qe_free(stack);
  return shown;
}

struct Step {
  int code;                   // the event the dialog then gets (0: none)
  std::function<void()> act;  // what the user does before it, in the designer's form
  bool raw = false;           // sent right behind the step before (a message box's answer)
  int tree = -1;              // the window that must be up; -1: the script's
};

struct DialogScript {
  int tree = 0;
  std::deque<Step> steps;
  std::vector<std::string> failed;  // probes that did not hold
  int rounds = 0;
};

inline DialogScript& dialog_script() {
  static DialogScript s;
  return s;
}

// The timer callback: qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0).
inline int run_step(Qe_event*, intptr_t, void*, int32_t) {
  DialogScript& s = dialog_script();
  if (s.steps.empty()) return 0;
  const int tree = s.steps.front().tree >= 0 ? s.steps.front().tree : s.tree;
  if (!tree_shown(tree) || qe_test_event(-1)) {
    // A bound keeps a broken dialog from holding the run.
    if (++s.rounds < 3000) qe_timer(-1, 100, 0);
    else qe_send_task_event(qe_getpid(), -2);
    return 0;
  }
  Step step = std::move(s.steps.front());
  s.steps.pop_front();
  {
    CurrentRsc form(designer().form_rsc);
    if (step.act) step.act();
  }
  if (step.code) qe_send_task_event(qe_getpid(), step.code);
  while (!s.steps.empty() && s.steps.front().raw) {
    qe_send_task_event(qe_getpid(), s.steps.front().code);
    s.steps.pop_front();
  }
  if (!s.steps.empty()) qe_timer(-1, 100, 0);
  return 0;
}

// The steps for the dialog of `tree`, started by the next timer.
inline void script(int tree, std::vector<Step> steps) {
  DialogScript& s = dialog_script();
  s.tree = tree;
  s.steps.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  s.failed.clear();
  s.rounds = 0;
  qe_timer(-1, 100, 0);
}

inline Step press(int code) { return {code, nullptr}; }
inline Step probe(const std::string& what, std::function<bool()> check) {
  return {0, [=] {
            if (!check()) dialog_script().failed.push_back(what);
          }};
}

}  // namespace qe::resed::test

#define EXPECT_PROBES_HELD()                                                                           \
  do {                                                                                                 \
    EXPECT_TRUE(::qe::resed::test::dialog_script().steps.empty()) << "steps the dialog left";          \
    for (const std::string& f : ::qe::resed::test::dialog_script().failed) ADD_FAILURE() << f;         \
  } while (0)
