// A second process that plays the user at the designer's message boxes. Its
// arguments: the dialog the test waits for, the answer, the number of boxes,
// then windows that are no boxes (a form that stays open behind its boxes).
// It answers that many boxes of its parent and notes the tree of each in
// "boxes" of the folder $QE_TEST_RESED_DIR (the server draws a box as a
// window of its own, which the window stack shows).
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/windows.h"
#include "library/transport/api_area.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/poll.h"

QE_CHILD(box_answerer) {
  using namespace std::chrono_literals;
  if (argc < 3) return 1;
  const int answer = std::atoi(argv[1]), count = std::atoi(argv[2]);
  const pid_t parent = getppid();
  if (qe::test::connect_as("answerer") < 1) return 2;
  int tree = -1;
  std::vector<int> before;
  for (int i = 3; i < argc; ++i) before.push_back(std::atoi(argv[i]));
  auto box = [&] {
    const task_entry* t = qe_get_task_table();
    int task = -1;
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == parent) task = i;
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    for (int i = 0; i < n; ++i)
      if (stack[i].word[8] == task && std::find(before.begin(), before.end(), stack[i].word[6]) == before.end())
        return tree = stack[i].word[5], stack[i].word[6];
    return -1;
  };
  int answered = 0;
  for (; answered < count; ++answered) {
    int window = -1;
    if (!qe::test::poll_for([&] { return (window = box()) != -1; }, 60s)) break;
    std::ofstream(std::string(std::getenv("QE_TEST_RESED_DIR")) + "/boxes", std::ios::app) << tree << "\n";
    qe_send_task_event(parent, answer);
    qe::test::poll_for([&] { return box() != window; }, 60s);
  }
  qe_deinit_appl();
  return answered == count ? 0 : 3;
}

// The answerers a test started; waited for together.
class BoxAnswerers {
 public:
  BoxAnswerers() = default;
  BoxAnswerers(const BoxAnswerers&) = delete;
  BoxAnswerers& operator=(const BoxAnswerers&) = delete;
  ~BoxAnswerers() { (void)result(); }

  // Answers `count` boxes of `dialog` with `answer`; `forms` are no boxes.
  void start(int dialog, int answer, int count, const std::vector<int>& forms = {}) {
    std::vector<std::string> args = {std::to_string(dialog), std::to_string(answer), std::to_string(count)};
    for (int window : forms) args.push_back(std::to_string(window));
    const pid_t p = qe::test::spawn_child("box_answerer", args);
    if (p > 0) pids_.push_back(p);
    else failed_ = true;
  }
  // 0 when every answerer saw and answered all its boxes.
  int result() {
    int code = failed_ ? 1 : 0;
    for (pid_t p : pids_) code |= qe::test::exit_code(qe::test::wait_child(p, 60000));
    pids_.clear();
    failed_ = false;
    return code;
  }

 private:
  std::vector<pid_t> pids_;
  bool failed_ = false;
};
