// Text updates on a visible form: a client sets a text object's text, a
// different one each time so that every update travels, through QeLinkC and
// a real QeLinkS on loopback, beside the same client on that Sarvint9
// directly, in the same run. Each round is a batch of updates behind which
// one answered call waits; the figure is updates per second, with the median
// and p99 of that answered call (an object's size) beside it.
//
//   bench_link_form_updates [updates per round]
#include <cstring>
#include <string>

#include "bench/link_pair_setup.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"

namespace {

using namespace qe::bench_link;

constexpr int kRounds = 10;
constexpr int kWarmUp = 50;
constexpr int kAnsweredPerRound = 200;
constexpr int kTextObject = 7;

int g_tree = -1;
long g_update = 0;

// The form: a window with one text object, drawn, made on first use.
int form() {
  if (g_tree >= 0) return g_tree;
  qe_rs_creatA("formupdates");
  g_tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  qe_obj_insert(g_tree, 1, 0, kTextObject, 0, -1, -1);
  qe_form_draw(g_tree);
  return g_tree;
}

void object_size() {
  int x = 0, y = 0, w = 0, h = 0;
  qe_get_obj_size(form(), kTextObject, &x, &y, &w, &h);
}

void update_text() {
  const std::u16string text = u"value " + [] {
    std::u16string n;
    for (char c : std::to_string(++g_update)) n += char16_t(c);
    return n;
  }();
  qe_set_text_unformatedW(form(), kTextObject, text.c_str(), -1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--client") == 0)
    return client(kAnsweredPerRound, std::atoi(argv[3]), std::atoi(argv[4]), kWarmUp, std::max(1, std::atoi(argv[2])),
                  object_size, update_text);
  signal(SIGPIPE, SIG_IGN);
  const int updates = argc >= 2 ? std::max(100, std::atoi(argv[1])) : 5000;
  LinkedPair pair("link_form_updates", "lfu");
  int rc = pair.start() ? 0 : 1;
  // "--client <updates> <go> <report>": the client times kAnsweredPerRound
  // answered calls and `updates` updates per round.
  Side direct, linked;
  if (rc == 0 &&
      (!start_client(&direct, pair.direct_display(), updates) || !start_client(&linked, pair.linked_display(), updates)))
    rc = 1;
  for (int r = 0; r < kRounds && rc == 0; ++r)
    if (!run_round(&direct, kAnsweredPerRound) || !run_round(&linked, kAnsweredPerRound)) rc = 1;
  stop_client(&direct);
  stop_client(&linked);
  if (rc == 0) {
    std::printf("link_form_updates: %d rounds of %d text updates each side (\"queued\": updates per second)\n",
                kRounds, updates);
    report_side("Sarvint9 directly", direct, updates, kRounds);
    report_side("QeLinkC + QeLinkS on loopback", linked, updates, kRounds);
    const double d = direct.queued_s, l = linked.queued_s;
    std::printf("  update time link / Sarvint9: %.1f\n", d > 0 ? l / d : 0);
  } else {
    pair.report_failed_client();
  }
  return rc;
}
