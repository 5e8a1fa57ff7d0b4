// The new-object palette and the placement of pictures and pasted objects:
// the tables and geometry, then the palette and its pool pages on a real
// server's display in memory, and an object's picture edited in a stand-in
// QeBitmap first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editors/treeed/treeed_palette.h"
#include "editors/treeed/treeed_picture.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/vectors/graphic.h"
#include "library/vectors/vector.h"
#include "tests/editors/vecedit/bmp24.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::test;
using namespace qe::treeed;
using qe::Object;

namespace {

constexpr int kWindowRecord = 13, kEndRecord = 12;

TEST(TreeEdPalette, ButtonsStandForTypesAndSomeForResults) {
  struct Case {
    int event, type;
    bool result;
  } const cases[] = {
      {462, 14, true}, {476, 14, true}, {463, 9, true}, {478, 18, true}, {480, 17, true},
      {481, 0x8000, true}, {484, 0x8002, true}, {483, 0x800B, true}, {485, 0x800C, true},
      {441, 0, false},  // a box: the group box of the canvas
      {440, 0x123, false}, {446, 0x41A, false}, {454, 0x117, false}, {472, 0x406, false}, {474, 21, false},
      {395, -1, false}, {486, -1, false}, {496, -1, false}, {-2, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    const PaletteChoice p = palette_choice(c.event);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.result, c.result);
  }
  // Lines and their variants are placed in event mode 5.
  for (int t : {23, 25, 0x117, 0x119}) EXPECT_EQ(placing_event_mode(t), 5) << t;
  for (int t : {14, 0, 0x123, 24}) EXPECT_EQ(placing_event_mode(t), 4) << t;
}

TEST(TreeEdPalette, PoolPicturesLieInTwoColumnsAboveTheirLabel) {
  struct Case {
    int index;
    PoolButtonPlace at;
  } const cases[] = {
      {0, {20, -180, 24, -172}}, {1, {200, -180, 204, -172}}, {2, {20, -300, 24, -292}}, {5, {200, -420, 204, -412}},
  };
  for (const Case& c : cases) {
    const PoolButtonPlace p = pool_button_place(c.index);
    EXPECT_EQ(p.frame_x, c.at.frame_x) << c.index;
    EXPECT_EQ(p.frame_y, c.at.frame_y) << c.index;
    EXPECT_EQ(p.picture_x, c.at.picture_x) << c.index;
    EXPECT_EQ(p.picture_y, c.at.picture_y) << c.index;
  }
  EXPECT_EQ(pool_label_y(0), -64);
  EXPECT_EQ(pool_label_y(1), -184);
  EXPECT_EQ(pool_label_y(2), -184);
  EXPECT_EQ(pool_label_y(3), -304);
}

Object record(int typ, int32_t x, int32_t y, int32_t w, int32_t h) {
  Object o{};
  o.typ = static_cast<int16_t>(typ);
  o.x = x, o.y = y, o.width = w, o.height = h;
  return o;
}

TEST(TreeEdPicture, TheEditRectOfMenusLinesAndOthers) {
  struct Case {
    const char* what;
    Object o;
    EditRect want;
  };
  Object styled = record(23, 10, -20, 100, 1);
  styled.design = 0x30, styled.v_length = 6;  // a drawn width of 6: 3 on each side
  Object flagged = styled;
  const uint32_t flags = 0x1000;  // the style word that begins at `hotkey`
  std::memcpy(reinterpret_cast<uint8_t*>(&flagged) + offsetof(Object, hotkey), &flags, sizeof flags);
  Object plain = record(25, 10, -20, 1, 50);
  plain.design = 0x12;
  const Case cases[] = {
      {"main menu", record(15, 5, -5, 40, 20), {0, 0, 0, 0}},
      {"sub menu", record(16, 5, -5, 40, 20), {0, 0, 0, 0}},
      {"plain line: its low nibble", plain, {8, -22, 5, 54}},
      {"styled line: half its width", styled, {7, -23, 106, 7}},
      {"flagged style: three times", flagged, {1, -29, 118, 19}},
      {"a button: its own", record(2, 5, -30, 40, 20), {5, -30, 40, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EditRect r = object_edit_rect(c.o);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.width, c.want.width);
    EXPECT_EQ(r.height, c.want.height);
  }
}

TEST(TreeEdPicture, APictureLargerThanTheWindowShrinksKeepingItsAspect) {
  struct Case {
    int32_t w, h, ww, wh, want_w, want_h;
  } const cases[] = {
      {2000, 500, 800, 600, 800, 200},  // wider: the width ratio rules
      {500, 2000, 800, 600, 150, 600},  // higher: the height ratio
      {300, 200, 800, 600, 300, 200},   // fits: untouched
      {1600, 1200, 800, 600, 800, 600},
      {5000, 1, 800, 600, 800, 1},      // never below one pixel
  };
  for (const Case& c : cases) {
    int32_t w = c.w, h = c.h;
    fit_picture(&w, &h, c.ww, c.wh);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
  }
}

TEST(TreeEdPicture, PastedObjectsStartTwoPixelsInsideTheirWindow) {
  std::vector<Object> tree = {record(kWindowRecord, 0, 0, 400, 300), record(1, 40, -100, 60, 20),
                              record(2, 120, -60, 50, 30), record(kEndRecord, 0, 0, 0, 0)};
  int32_t w = 0, h = 0;
  std::vector<Object> list = objects_to_place(tree, &w, &h);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(w, 130);  // 40 .. 170
  EXPECT_EQ(h, 70);   // -100 .. -30
  EXPECT_EQ(list[0].x, 2);
  EXPECT_EQ(list[1].x, 82);
  EXPECT_EQ(list[1].y + list[1].height, -2);  // the highest edge
  EXPECT_EQ(list[0].y, -72);
}

TEST(TreeEdPicture, ThePlacementWindowStaysInTheWorkAreaAndGivesTheOffset) {
  const EditRect area{0, 40, 1024, 728};
  const EditRect in = placement_rect(300, 500, 100, 80, area);  // the corner at the pointer
  EXPECT_EQ(in.x, 300);
  EXPECT_EQ(in.y, 420);
  const EditRect right = placement_rect(1000, 760, 100, 80, area);
  EXPECT_EQ(right.x, 924);
  EXPECT_EQ(right.y, 680);
  const EditRect low = placement_rect(-50, 60, 100, 80, area);
  EXPECT_EQ(low.x, 0);
  EXPECT_EQ(low.y, 40);

  Object edited = record(kWindowRecord, 100, 200, 400, 300), dropped = record(kWindowRecord, 150, 380, 90, 60);
  int32_t dx = 0, dy = 0;
  placement_offset(edited, dropped, &dx, &dy);
  EXPECT_EQ(dx, 50);
  EXPECT_EQ(dy, -60);  // tops 440 and 500
}

TEST(TreeEdPicture, NamesCompareByTheirBytes) {
  struct Case {
    const char *a, *b;
    int sign;
  } const cases[] = {
      {"a", "b", -1}, {"B", "a", -1}, {"ab", "a", 1}, {"same", "same", 0}, {"\xC3\xA4", "z", 1}, {"", "", 0},
      {nullptr, "a", -1},
  };
  for (const Case& c : cases) {
    const int r = compare_name_strings(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "(null)") << " " << c.b;
  }
}

// ---- On a server ----

Object desc(int tree, int object) {
  Object o{};
  qe_get_obj_desc(tree, object, &o);
  return o;
}

std::vector<Object> on_page(int tree, int reg, int page) {
  std::vector<Object> out;
  for (const Object& o : objects_of(tree))
    if (o.refer_to_obj == reg && o.refer_to_nr == page) out.push_back(o);
  return out;
}

// An editor on an 800 x 600 window of a resource of its own, with the
// designer's resource as the installation has it.
bool set_up_editor() {
  Editor& ed = editor();
  ed.opt.no_exchange = true;
  ed.designer_forms = qe_rs_loadA((std::string(QE_BINARY_DIR) + "/RSC/QeResEd").c_str());
  ed.work = qe_rs_creatA("edited");
  ed.tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  Object w{};
  if (ed.designer_forms < 0 || ed.work < 0 || ed.tree < 0 || qe_get_obj_desc(ed.tree, -1, &w) < 0) return false;
  w.x = 100, w.y = 100, w.width = 800, w.height = 600;
  qe_set_obj_desc(ed.tree, -1, &w);
  return true;
}

Object newest(int tree) {
  Object last{};
  for (const Object& o : objects_of(tree))
    if (o.typ != kWindowRecord) last = o;
  return last;
}

int count_objects(int tree) { return static_cast<int>(objects_of(tree).size()); }

// The palette reads the events a user's choice would give, queued in advance.
int choose_with(int event, int variant) {
  qe_send_task_event(qe_getpid(), event);
  return choose_new_object(variant, 100 + 37, 700 - 45, -1);
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(palette_client) {
  static char name[] = "palette_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  if (!set_up_editor()) return 41;
  Editor& ed = editor();
  const int start = count_objects(ed.tree);

  // OK: the result 14, and a button made where the pointer was.
  if (choose_with(462, 0) != 14) return 42;
  qe__rs_change(ed.work);
  Object ok = newest(ed.tree);
  if (count_objects(ed.tree) != start + 1 || ok.typ != 14) return 43;
  if (ok.x != 37 || ok.y + ok.height != -45 || ok.width != 100 || ed.placing != -1) return 44;

  // A line: no result, but placed.
  if (choose_with(443, 0) != 0) return 45;
  qe__rs_change(ed.work);
  const auto all = objects_of(ed.tree);
  if (std::none_of(all.begin(), all.end(), [](const Object& o) { return o.typ == 23; })) return 46;
  if (count_objects(ed.tree) != start + 2) return 46;

  // The release of the right click that opened the menu, coming late, is
  // no answer: the choice after it is.
  qe_send_task_event(qe_getpid(), QE_BUTTON3_RELEASE);
  if (choose_with(478, 1) != 18) return 59;

  // Cancel, and the dialog form's choices, place nothing.
  if (choose_with(-2, 0) != 0) return 47;
  if (choose_with(481, 1) != 0x8000 || choose_with(478, 1) != 18) return 48;
  qe__rs_change(ed.work);
  if (count_objects(ed.tree) != start + 2) return 49;

  // Page 3: one picture of 160 x 100 per bitmap-pool entry, in two columns.
  const std::vector<uint8_t> bmp = bmp24(40, 30, 0x55);
  for (int n : {4, 7, 9}) {
    if (qe_obj_insert(-4, -4, 0, n, 0, -1, -1) != n) return 50;
    if (qe_set_bitmap(-4, n, QE_IMAGE_BMP, bmp.data(), static_cast<long>(bmp.size())) < 0) return 51;
  }
  build_pool_buttons(3);
  qe__rs_change(ed.designer_forms);
  std::vector<Object> pictures;
  for (const Object& o : on_page(38, 395, 3))
    if (o.typ == 33 && o.width == 160 && o.height == 100) pictures.push_back(o);
  if (pictures.size() != 3) return 52;
  const int32_t xs[] = {24, 204, 24}, ys[] = {-172, -172, -292};
  for (size_t i = 0; i < 3; ++i) {
    if (pictures[i].x != xs[i] || pictures[i].y != ys[i]) return 53;
    long size = 0;
    void* shown = qe_get_bitmap(38, pictures[i].name, nullptr, &size);
    if (!shown || size <= 0) return 54;
    qe_free(shown);
  }
  if (desc(38, 497).y != -304 || desc(38, 496).y != -340) return 55;
  // Built once: a second showing of the page adds nothing.
  build_pool_buttons(3);
  if (on_page(38, 395, 3).size() != pictures.size() * 2 + 5) return 56;

  // The palette ends with its pool buttons gone.
  if (choose_with(-2, 0) != 0) return 57;
  qe__rs_change(ed.designer_forms);
  if (on_page(38, 395, 3).size() != 5) return 58;
  qe_deinit_appl();
  return 0;
}

class PaletteServer : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = "treeedpalette" + std::to_string(getpid());
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", "", 1);
  }
  void TearDown() override {
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
  }
  std::string display_;
};

TEST_F(PaletteServer, ChoicesPlaceTypesAndThePoolPageShowsEachPicture) {
  const pid_t child = spawn_child("palette_client");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
}

// A vector object of one line in a 100 x 50 box, as a file holds it.
std::vector<uint8_t> line_drawing() {
  vector_element e[2] = {};
  e[0].code = QE_GPOS, e[0].value1 = 0, e[0].value2 = 0;
  e[1].code = QE_GLINE, e[1].value1 = 100, e[1].value2 = 50;
  element_list list{};
  list.count = 2, list.elements = e;
  vector_object vo{};
  vo.version = 2, vo.header_size = QE_VO_HEADER_SIZE;
  vo.box_width = 100, vo.box_height = 50;
  vo.list_count = 1, vo.lists = &list;
  const long size = qe_vector_object_saveW(nullptr, &vo, QE_VO_SAVE_MEMORY);
  std::vector<uint8_t> out(size > 0 ? static_cast<size_t>(size) : 0);
  if (size > 0) qe_vector_object_saveW(out.data(), &vo, QE_VO_SAVE_MEMORY);
  return out;
}

Object newest_of_type(int tree, int typ) {
  Object last{};
  for (const Object& o : objects_of(tree))
    if (o.typ == typ) last = o;
  return last;
}

// argv: a folder for the picture file. Exit codes name the failed step.
QE_CHILD(picture_place_client) {
  static char name[] = "picture_place_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  if (!set_up_editor()) return 41;
  Editor& ed = editor();
  const int start = count_objects(ed.tree);

  // A 2000 x 500 picture from a file shrinks into the 800 x 600 window.
  const std::string file = std::string(argv[0]) + "/wide.bmp";
  if (!write_file(file, bmp24(2000, 500, 0x40))) return 42;
  std::u16string wide(file.begin(), file.end());
  if (place_picture_object(33, -1, wide.c_str(), 0, 0, -1) != 1) return 43;
  qe__rs_change(ed.work);
  const Object bitmap = newest_of_type(ed.tree, 33);
  if (bitmap.width != 800 || bitmap.height != 200) return 44;
  if ((bitmap.attr & 0x892) != 0x892 || bitmap.color != 254) return 45;

  // A vector object of the pool: a graphic box that refers to the entry.
  const std::vector<uint8_t> drawing = line_drawing();
  if (drawing.empty() || qe_obj_insert(-7, -7, 0, 3, 0, -1, -1) != 3) return 46;
  if (qe_set_data(-7, 3, 6, drawing.data(), static_cast<long>(drawing.size())) < 0) return 47;
  if (place_picture_object(21, 3, nullptr, 100 + 10, 700 - 10, -1) != 1) return 48;
  qe__rs_change(ed.work);
  const Object box = newest_of_type(ed.tree, 21);
  if (box.width != 100 || box.height != 50 || (box.attr & 0x88A) != 0x88A || box.color != 254) return 49;
  if (!(box.attr & 0x40000000) || box.font_fcolor != 3) return 50;
  int mode = 0;
  qe_get_g_view(ed.tree, box.name, &mode, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if ((mode & 0x408801) != 0x408801) return 51;

  // What cannot be read places nothing.
  const std::string bad = std::string(argv[0]) + "/none.qvo";
  std::u16string missing(bad.begin(), bad.end());
  if (place_picture_object(21, -1, missing.c_str(), 0, 0, -1) != 0) return 52;
  if (place_picture_object(33, 99, nullptr, 0, 0, -1) != 0) return 53;
  if (count_objects(ed.tree) != start + 2) return 54;
  qe_deinit_appl();
  return 0;
}

TEST_F(PaletteServer, PicturesFromFilesAndPoolsBecomeObjectsOfTheWindow) {
  TempDir dir;
  const pid_t child = spawn_child("picture_place_client", {dir.path()});
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
}

// argv: the folder of the stand-in program. Exit codes name the failed step.
QE_CHILD(picture_edit_client) {
  static char name[] = "picture_edit_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  if (!set_up_editor()) return 41;
  Editor& ed = editor();
  qe__rs_change(ed.work);
  const int box = qe_obj_insert(ed.tree, 33, 0, -1, 0, -1, -1);
  const std::vector<uint8_t> bmp = bmp24(8, 8, 0x11);
  if (box < 0 || qe_set_bitmap(ed.tree, box, QE_IMAGE_BMP, bmp.data(), static_cast<long>(bmp.size())) < 0) return 42;
  const int text = qe_obj_insert(ed.tree, 1, 0, -1, 0, -1, -1);

  // Kept as it was: nothing changes and no undo step stays.
  setenv("TOOL_ACTION", "keep", 1);
  if (edit_object_picture(ed.tree, box) != 0 || undo_depth() != 0 || ed.changed) return 43;
  // An object without a picture is not handed to any tool.
  if (edit_object_picture(ed.tree, text) != 0) return 44;
  // Changed by the tool: the object shows the new picture, one undo step.
  setenv("TOOL_ACTION", "paint", 1);
  if (edit_object_picture(ed.tree, box) != 1 || undo_depth() != 1 || !ed.changed) return 45;
  long size = 0;
  auto* now = static_cast<uint8_t*>(qe_get_bitmap(ed.tree, box, nullptr, &size));
  if (!now || size != static_cast<long>(bmp.size()) || now[60] != 'Z') return 46;
  qe_free(now);
  qe_deinit_appl();
  return 0;
}

TEST_F(PaletteServer, AnObjectsPictureGoesToTheBitmapToolAndComesBackChanged) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() + "/bin");
  const std::string tool = dir.file("bin/QeBitmap");
  ASSERT_TRUE(write_file(tool, "#!/bin/sh\n[ \"$TOOL_ACTION\" = paint ] && printf 'Z' | "
                               "dd of=\"$1\" bs=1 seek=60 conv=notrunc 2>/dev/null\nexit 0\n"));
  ::chmod(tool.c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path() + "/bin:" + path).c_str(), 1);
  setenv("USER_PATH", (dir.path() + "/home").c_str(), 1);
  const pid_t child = spawn_child("picture_edit_client");
  setenv("PATH", path.c_str(), 1);
  unsetenv("USER_PATH");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
}

}  // namespace
