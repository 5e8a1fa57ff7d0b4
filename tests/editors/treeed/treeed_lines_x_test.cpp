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
#include "library/images/bitmap.h"
#include "library/objects/colors.h"
#include "library/objects/windows.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::test;
using namespace qe::treeed::test;
using qe::Object;

namespace {

constexpr int kWindowRecord = 13, kText = 1, kHorizontal = 23, kVertical = 25;
constexpr int kLine = 12, kPost = 13;
constexpr int kLineColour = 12;  // a palette colour no other part of the screen shows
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
  o.color = kLineColour;
  reinterpret_cast<uint8_t*>(&o.color)[8] = 8;
  qe_set_obj_desc(tree, n, &o);
  return n;
}

// How many separate pieces the lines make on the screen: the 4-connected
// areas of the line colour in the server's screen copy.
int line_pieces(const std::string& file) {
  int red = 0, green = 0, blue = 0, sw = 0, sh = 0;
  qe_get_color_nr(kLineColour, &red, &green, &blue);
  const uint32_t rgb = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
  qe_get_screen_size(&sw, &sh);
  if (qe_hardcopyA(0, 0, sw, sh, 24, file.c_str()) != 0) return -1;
  const BmpCopy copy = BmpCopy::read(file);
  std::vector<bool> seen(copy.px.size(), false);
  int pieces = 0;
  for (size_t start = 0; start < copy.px.size(); ++start) {
    if (seen[start] || copy.px[start] != rgb) continue;
    ++pieces;
    std::vector<size_t> todo{start};
    seen[start] = true;
    while (!todo.empty()) {
      const size_t at = todo.back();
      todo.pop_back();
      const int x = int(at % size_t(copy.w)), y = int(at / size_t(copy.w));
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= copy.w || n[1] >= copy.h) continue;
        const size_t k = size_t(n[1]) * size_t(copy.w) + size_t(n[0]);
        if (!seen[k] && copy.px[k] == rgb) seen[k] = true, todo.push_back(k);
      }
    }
  }
  return pieces;
}

struct Line {
  int name;
  Object o;
};

std::vector<Line> lines_of(int rsc, int tree) {
  qe__rs_change(rsc);
  std::vector<Line> out;
  Object o{};
  for (int at = -1; qe_get_next_obj(tree, at, &o) == 1; at = o.name)
    if (o.typ == kHorizontal || o.typ == kVertical) out.push_back({o.name, o});
  return out;
}

// The pasted copies of the figure, checked against the figure itself: a
// group of their own, the same shape, the same junction marks and counts.
// The numbers the test reads: one per check, 1 when it holds.
std::vector<long> pasted_figure(int rsc, int tree, const Object& h, const Object& v) {
  Object ph{}, pv{};
  int pasted = 0;
  for (const Line& l : lines_of(rsc, tree)) {
    if (l.name == kLine || l.name == kPost) continue;
    ++pasted;
    (l.o.typ == kHorizontal ? ph : pv) = l.o;
  }
  using qe::treeed::line_end_code;
  using qe::treeed::line_start_code;
  return {pasted == 2,
          ph.group != 0 && ph.group == pv.group && ph.group != h.group,
          ph.x - pv.x == h.x - v.x && ph.y - pv.y == h.y - v.y && ph.width == h.width && pv.height == v.height,
          ph.x != h.x || ph.y != h.y,
          line_start_code(ph) == line_start_code(h) && line_end_code(ph) == line_end_code(h) &&
              line_start_code(pv) == line_start_code(v) && line_end_code(pv) == line_end_code(v),
          ph.elements == h.elements && pv.elements == v.elements};
}

// argv: result folder, "drag" or "paste". Writes the numbers the test checks
// on one line.
QE_CHILD(line_designer) {
  const bool paste = std::string(argv[1]) == "paste";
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
  // Dragged: a post apart. Pasted: a corner, the post hanging from the line's end.
  if (add_line(tree, kPost, kVertical, paste ? 140 : 250, paste ? -100 : -120, paste ? 40 : 100) != kPost) return 42;
  qe_rs_creat_sharedA("gui_clipboard");
  const int clipboard = qe_rs_creat_sharedA("CutandPaste");
  qe__rs_change(rsc);
  Object figure_h{}, figure_v{};
  if (paste) {
    // Joined as the canvas joins a line moved alone, then copied as the
    // editor copies: into tree 0 of the clipboard, without a parent.
    Object v = record(rsc, tree, kPost);
    if (qe::treeed::update_line_junctions(tree, kPost, &v) != 1) return 44;
    figure_h = record(rsc, tree, kLine), figure_v = record(rsc, tree, kPost);
    if (figure_h.group == 0 || qe::treeed::line_end_code(figure_h) != 11) return 45;
    qe__rs_change(clipboard);
    qe_obj_insert(-1, 0, 0, 0, 0, 0, 0);
    for (int n : {kLine, kPost}) {
      const int copy = qe_obj_copy(rsc, tree, n, clipboard, 0, 1);
      Object c{};
      if (copy < 0 || qe_get_obj_desc(0, copy, &c) < 0) return 46;
      c.refer_to_obj = -1, c.refer_to_nr = -1;
      qe_set_obj_desc(0, copy, &c);
    }
    qe__rs_change(rsc);
  }
  const Object before = record(rsc, tree, kLine);
  const pid_t editor = start_editor({"-pfad=" + std::to_string(rsc), "-b=" + std::to_string(tree), "-d=-99",
                                     "-typ=0", "-p=" + std::to_string(qe_getpid()), "-l=0"});
  if (editor <= 0) return 43;

  std::vector<long> result;
  bool dragged = false, closing = false, ended = false, pasting = false;
  int status = 0, paste_x = -1, paste_y = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyMs);
  while (!ended && std::chrono::steady_clock::now() < until) {
    Qe_event ev{};
    const int code = qe_read_event(&ev);
    if (code == -1) {
      ended = waitpid(editor, &status, WNOHANG) == editor;
      // The paste waits for its drop: once the editor has taken the pointer
      // onto the placement window, one Return drops it where it shows.
      if (!ended && pasting && pointer_moved_from(paste_x, paste_y)) {
        xdotool({"key", "Return"});
        pasting = false;
      }
      if (!ended) poll_pause();
      continue;
    }
    if (code == QE_TASK_MESSAGE && ev.object == 50000) {
      qe_send_event(editor, 50000);
    } else if (code == QE_TASK_MESSAGE && ev.object == 30000 && !dragged) {
      dragged = true;
      const Spot line = find_object(editor, tree, kLine);
      if (line.x < 0) break;
      if (paste) {
        // On the empty canvas below and right of the figure.
        paste_x = line.x + 200, paste_y = line.y + 150;
        xdotool({"mousemove", std::to_string(paste_x), std::to_string(paste_y), "key", "ctrl+v"});
        pasting = true;
        continue;
      }
      // Two lines apart on the screen before the drag.
      const std::string copy = std::string(argv[0]) + "/screen.bmp";
      if (!poll_for([&] { return line_pieces(copy) == 2; }, std::chrono::seconds(30))) break;
      // The line's start to one pixel right of and below the post's top.
      const Object p = record(rsc, tree, kPost);
      const int dx = p.x + 1 - before.x, dy = -(p.y - 1 - before.y);
      drag(line.x + 30, line.y + 4, line.x + 30 + dx, line.y + 4 + dy);
    } else if (code == 9999 && dragged && !closing) {
      if (paste && lines_of(rsc, tree).size() < 4) continue;
      closing = true;
      const Object h = record(rsc, tree, kLine), v = record(rsc, tree, kPost);
      if (paste) result = pasted_figure(rsc, tree, figure_h, figure_v);
      else
        for (long n : {long(h.x - v.x), long(h.y - v.y), long(h.group), long(v.group),
                       long(qe::treeed::line_start_code(h)), long(qe::treeed::line_start_code(v)),
                       long(qe::treeed::line_end_code(v))})
          result.push_back(n);
      // Both redrawn joined: one figure on the screen.
      if (!paste) {
        const std::string copy = std::string(argv[0]) + "/screen.bmp";
        int pieces = -1;
        poll_for([&] { return (pieces = line_pieces(copy)) == 1; }, std::chrono::seconds(30));
        result.push_back(pieces);
      }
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

// The designer's numbers after a run of `script`; empty without an Xvfb.
std::vector<long> run_designer(const char* script, bool* no_xvfb) {
  TempDir dir;
  const int code = run_on_xvfb("treeedlines", "line_designer", {dir.path(), script}, 240000, no_xvfb);
  if (*no_xvfb) return {};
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
  return r;
}

TEST(LinesX, ALineDraggedNearAnotherLinesEndIsJoinedToIt) {
  bool no_xvfb = false;
  const std::vector<long> r = run_designer("drag", &no_xvfb);
  if (no_xvfb) GTEST_SKIP() << "no Xvfb";
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0], 0) << "lands on the post's x";
  EXPECT_EQ(r[1], 0) << "and on its y";
  EXPECT_NE(r[2], 0);
  EXPECT_EQ(r[2], r[3]) << "one group for both";
  EXPECT_NE(r[4], 0) << "the dragged line's start is a junction";
  EXPECT_NE(r[5] + r[6], 0) << "so is one end of the post";
  EXPECT_EQ(r[7], 1) << "the screen shows them as one figure";
}

TEST(LinesX, APastedFigureKeepsItsJoinsInAGroupOfItsOwn) {
  bool no_xvfb = false;
  const std::vector<long> r = run_designer("paste", &no_xvfb);
  if (no_xvfb) GTEST_SKIP() << "no Xvfb";
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], 1) << "both lines pasted";
  EXPECT_EQ(r[1], 1) << "one fresh group for both";
  EXPECT_EQ(r[2], 1) << "the corner keeps its shape";
  EXPECT_EQ(r[3], 1) << "placed where it was dropped";
  EXPECT_EQ(r[4], 1) << "the junction marks as in the figure";
  EXPECT_EQ(r[5], 1) << "the junction counts as in the figure";
}

}  // namespace
