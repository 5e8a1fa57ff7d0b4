// Lines on the real window editor's canvas on an Xvfb of the test's own: a
// line dragged to another one's end is joined to it. The test's child plays
// the designer and reads the lines back from its own resource.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/treeed/line_junctions.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/x_designer.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::test;
using namespace qe::treeed::test;
using qe::Object;

namespace {

constexpr int kWindowRecord = 13, kText = 1, kHorizontal = 23, kVertical = 25;
constexpr int kLine = 12, kPost = 13;
constexpr int kSafetyMs = 90000;  // a net only: every step waits for the one before

Object record(int rsc, int tree, int object) {
  qe__rs_change(rsc);
  Object o{};
  qe_get_obj_desc(tree, object, &o);
  return o;
}

int add_line(int tree, int number, int type, int x, int y, int length) {
  const int n = qe_obj_insert(tree, type, 0, number, 0, -1, -1);
  Object o{};
  if (n < 0 || qe_get_obj_desc(tree, n, &o) < 0) return -1;
  o.x = x, o.y = y;
  (type == kHorizontal ? o.width : o.height) = length;
  (type == kHorizontal ? o.height : o.width) = 0;
  // Styled, 8 wide: thick enough for the pointer, a snap distance of 4.
  o.design = 0x38;
  reinterpret_cast<uint8_t*>(&o.color)[8] = 8;
  qe_set_obj_desc(tree, n, &o);
  return n;
}

// argv: result folder. Writes the numbers the test checks on one line.
QE_CHILD(line_designer) {
  static char name[] = "QeResEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const int rsc = qe_rs_creat_sharedA("designer_lines");
  const int tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  // Object 0 first: the server names 0 also when the pointer hits no object.
  const int corner = qe_obj_insert(tree, kText, 0, -1, 0, -1, -1);
  Object w{}, c{};
  if (qe_get_obj_desc(tree, corner, &c) < 0 || qe_get_obj_desc(tree, -1, &w) < 0) return 41;
  c.x = 380, c.y = -290, c.width = 10, c.height = 10;
  qe_set_obj_desc(tree, corner, &c);
  w.x = 100, w.y = 100, w.width = 400, w.height = 300, w.structur = 0;
  qe_set_obj_desc(tree, -1, &w);
  if (add_line(tree, kLine, kHorizontal, 40, -60, 100) != kLine) return 42;
  if (add_line(tree, kPost, kVertical, 250, -120, 100) != kPost) return 42;
  qe_rs_creat_sharedA("gui_clipboard");
  qe_rs_creat_sharedA("CutandPaste");
  qe__rs_change(rsc);
  const Object before = record(rsc, tree, kLine);
  const pid_t editor = start_editor({"-pfad=" + std::to_string(rsc), "-b=" + std::to_string(tree), "-d=-99",
                                     "-typ=0", "-p=" + std::to_string(qe_getpid()), "-l=0"});
  if (editor <= 0) return 43;

  std::vector<long> result;
  bool dragged = false, closing = false, ended = false;
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyMs);
  while (!ended && std::chrono::steady_clock::now() < until) {
    Qe_event ev{};
    const int code = qe_read_event(&ev);
    if (code == -1) {
      ended = waitpid(editor, &status, WNOHANG) == editor;
      if (!ended) poll_pause();
      continue;
    }
    if (code == QE_TASK_MESSAGE && ev.object == 50000) {
      qe_send_event(editor, 50000);
    } else if (code == QE_TASK_MESSAGE && ev.object == 30000 && !dragged) {
      dragged = true;
      const Spot line = find_object(editor, tree, kLine);
      if (line.x < 0) break;
      // The line's start to one pixel right of and below the post's top.
      const Object p = record(rsc, tree, kPost);
      const int dx = p.x + 1 - before.x, dy = -(p.y - 1 - before.y);
      drag(line.x + 30, line.y + 4, line.x + 30 + dx, line.y + 4 + dy);
    } else if (code == 9999 && dragged && !closing) {
      closing = true;
      const Object h = record(rsc, tree, kLine), v = record(rsc, tree, kPost);
      for (long n : {long(h.x - v.x), long(h.y - v.y), long(h.group), long(v.group),
                     long(qe::treeed::line_start_code(h)), long(qe::treeed::line_start_code(v)),
                     long(qe::treeed::line_end_code(v))})
        result.push_back(n);
      send_event(editor, -8);
      send_event(editor, QE_YES_BOX);  // the close question: keep
    }
  }
  if (!ended) {
    kill(editor, SIGKILL);
    waitpid(editor, &status, 0);
  }
  std::string out;
  for (long n : result) out += std::to_string(n) + " ";
  write_file(std::string(argv[0]) + "/result", out);
  qe_deinit_appl();
  return 0;
}

TEST(LinesX, ALineDraggedNearAnotherLinesEndIsJoinedToIt) {
  TempDir dir;
  bool no_xvfb = false;
  const int code = run_on_xvfb("treeedlines", "line_designer", {dir.path()}, 240000, &no_xvfb);
  if (no_xvfb) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(code, 0);
  auto bytes = read_file(dir.file("result"));
  std::vector<long> r;
  const std::string text(bytes.begin(), bytes.end());
  for (const char* p = text.c_str(); *p;) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    r.push_back(v);
    p = end;
  }
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0], 0) << "lands on the post's x";
  EXPECT_EQ(r[1], 0) << "and on its y";
  EXPECT_NE(r[2], 0);
  EXPECT_EQ(r[2], r[3]) << "one group for both";
  EXPECT_NE(r[4], 0) << "the dragged line's start is a junction";
  EXPECT_NE(r[5] + r[6], 0) << "so is one end of the post";
}

}  // namespace
