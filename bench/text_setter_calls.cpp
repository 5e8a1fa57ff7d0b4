// Queued qe_set_textW label changes (20 characters) per second from a client
// of a real server (a private display), beside queued qe_set_state calls of
// the same labels in the same run, and line appends per second on a text
// list that already holds 10,000 lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "bench/private_bench.h"
#include "tools/demo/private_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 200;
constexpr int kRounds = 5;
constexpr int kList = kObjects;
constexpr int kFilled = 10000;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Twenty characters that differ from call to call.
std::u16string label(int i) {
  std::u16string s = u"Label text number ";
  s += char16_t(u'A' + i % 26);
  s += char16_t(u'a' + (i / 26) % 26);
  return s;
}

int run(qe::demo::PrivateSession& session, int calls) {
  if (!qe::bench::connect_private(session, "text_setter_calls", "bench")) return 1;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (tree < 0) return 1;
  for (int i = 0; i < kObjects; ++i)
    if (qe_obj_insert(tree, 1, 0, i, 0, -1, -1) < 0) return 1;
  if (qe_obj_insert(tree, 6, 0, kList, 0, -1, -1) < 0) return 1;
  double text_s = 0, state_s = 0;
  long texts = 0, states = 0;
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) qe_set_textW(tree, i % kObjects, label(i + r).c_str(), -1);
    qe_flush();
    (void)qe_get_state(tree, 0);  // waits for the batch
    text_s += seconds_since(t0);
    texts += calls;
    t0 = Clock::now();
    for (int i = 0; i < calls; ++i) qe_set_state(tree, i % kObjects, 0x10, (i / kObjects) & 1);
    qe_flush();
    (void)qe_get_state(tree, 0);
    state_s += seconds_since(t0);
    states += calls;
  }
  qe_wchar back[64];
  if (qe_get_textW(tree, 0, back, -1) != 1 || std::u16string(back).size() != 20) {
    std::fprintf(stderr, "text_setter_calls: the label did not change\n");
    return 1;
  }
  const std::u16string line = u"a line of the list";
  for (int i = 0; i < kFilled; ++i) qe_set_textW(tree, kList, line.c_str(), i);
  qe_flush();
  const int appends = calls / 4;
  auto t0 = Clock::now();
  for (int i = 0; i < appends; ++i) qe_set_textW(tree, kList, line.c_str(), kFilled + i);
  qe_flush();
  (void)qe_get_state(tree, 0);
  const double append_s = seconds_since(t0);
  int count = 0;
  qe_wchar** lines = qe_get_textlistW(tree, kList, &count);
  qe_free_list(lines, count);
  if (count != kFilled + appends) {
    std::fprintf(stderr, "text_setter_calls: %d lines, not %d\n", count, kFilled + appends);
    return 1;
  }
  qe_deinit_appl();
  std::printf("text_setter_calls: %d rounds, %d labels\n", kRounds, kObjects);
  std::printf("  queued qe_set_textW (20 ch) %10.0f per second\n", texts / text_s);
  std::printf("  queued qe_set_state         %10.0f per second (reference)\n", states / state_s);
  std::printf("  line appends (10,000 lines) %10.0f per second (%d appends)\n", appends / append_s, appends);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = qe::bench::count_argument(argc, argv, 1000, 20000);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, calls); });
}
