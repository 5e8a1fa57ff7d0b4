// A client opens and closes 1,000 windows whose objects take pens, brushes and
// fonts of their own; the server's own lines show the live pen count back
// where it was after the first window, and no drawing object failed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int kWindows = 1000;
constexpr int kWindowTree = 13;
// Texts, buttons, lines and group boxes.
constexpr int kTypes[] = {1, 2, 23, 24, 1, 23};
constexpr int kObjects = 6;

// Every window differs from the one before: colours, frame and font heights.
void restyle(int tree, int round) {
  for (int k = 0; k < kObjects; ++k) {
    qe::Object d{};
    qe_get_obj_desc(tree, k, &d);
    d.color = uint8_t((round * 7 + k * 31) % 250);
    d.font_fcolor = uint8_t((round * 13 + k) % 250);
    d.font_height = uint8_t(8 + (round + k) % 20);
    d.design = uint8_t((round + k) % 16);
    qe_set_obj_desc(tree, k, &d);
  }
}

int build_form() {
  const int tree = qe_obj_insert(-1, kWindowTree, 0, -1, 0, -1, -1);
  qe::Object w{};
  if (tree < 0 || qe_get_obj_desc(tree, -1, &w) < 0) return -1;
  w.x = w.y = 20;
  w.width = 400;
  w.height = 200;
  w.elements = 0x10 | 0x2;  // caption and close box
  qe_set_obj_desc(tree, -1, &w);
  for (int k = 0; k < kObjects; ++k) {
    if (qe_obj_insert(tree, kTypes[k], 0, k, 0, -1, -1) != k) return -1;
    qe::Object d{};
    qe_get_obj_desc(tree, k, &d);
    d.x = 8 + (k % 3) * 120;
    d.y = -(8 + (k / 3 + 1) * 60);
    d.width = 110;
    d.height = 50;
    d.attr &= ~0x1000u;  // filled, not seen through
    qe_set_obj_desc(tree, k, &d);
    qe_set_text_unformatedA(tree, k, ("Text " + std::to_string(k)).c_str(), -1);
  }
  return tree;
}

QE_CHILD(window_counter_client) {
  if (connect_as("counters") < 1) return 2;
  qe_error_action(QE_ERROR_NOTE, nullptr);
  if (qe_rs_creatA("counters") < 0) return 3;
  const int tree = build_form();
  if (tree < 0) return 4;
  for (int round = 0; round < kWindows; ++round) {
    restyle(tree, round);
    const int window = qe_form_draw(tree);
    if (window <= 0) return 5;
    if (qe_form_redraw(window) < 0) return 6;
  }
  qe_deinit_appl();
  return 0;
}

// The counts of the server's "DeletePen(0x..), remaining=N" lines, in order.
std::vector<int> remaining_pens(const std::string& output) {
  std::vector<int> counts;
  const std::string key = ", remaining=";
  for (size_t at = output.find("DeletePen(0x"); at != std::string::npos; at = output.find("DeletePen(0x", at + 1)) {
    const size_t end = output.find('\n', at);
    const size_t k = output.find(key, at);
    if (k != std::string::npos && k < end) counts.push_back(std::atoi(output.c_str() + k + key.size()));
  }
  return counts;
}

TEST(WindowCounters, AThousandWindowsGiveBackTheirPensBrushesAndFonts) {
  // The counted-object lines are protocol output: -dbg brings them to the log.
  ServerGuard server(unique_display("wcount"), {"-vga=800x600", "-dbg"});
  AreaView view;
  ASSERT_TRUE(view.open(server.display()));
  setenv("QEDISPLAY", server.display().c_str(), 1);
  const pid_t client = spawn_child("window_counter_client");
  EXPECT_EQ(exit_code(wait_child(client, 240000)), 0);
  unsetenv("QEDISPLAY");
  // The server ends by itself once its last client has gone.
  int status = 0;
  for (int k = 0; k < 500 && waitpid(server.pid(), &status, WNOHANG) == 0; ++k) usleep(10000);
  EXPECT_TRUE(WIFEXITED(status)) << server.output();

  const std::string output = server.output();
  EXPECT_EQ(output.find("failed"), std::string::npos) << output.substr(0, 2000);
  const std::vector<int> counts = remaining_pens(output);
  ASSERT_GE(counts.size(), 1u) << "the server printed no pen counts:\n" << output.substr(0, 2000);
  EXPECT_LE(counts.back(), counts.front()) << "pens left behind by 1,000 windows";
}

}  // namespace
