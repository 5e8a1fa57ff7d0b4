// Opening and saving the editor's files, the new-object dialog and the group
// export, against a real server on the memory display. The modal dialogs
// read their answers from events the test queues for itself beforehand.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_render.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_view.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "tests/editors/vecedit/vecedit_server.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/editors/vecedit/bmp24.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;

namespace {

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

std::vector<uint8_t> black_bmp(int w, int h) { return qe::test::bmp24(w, h); }

std::vector<unsigned char> png_of(int w, int h) {
  const std::vector<uint8_t> bmp = black_bmp(w, h);
  long size = 0;
  void* png = qe_convert_bmp_to_png(bmp.data(), static_cast<long>(bmp.size()), &size, 25600);
  std::vector<unsigned char> out;
  if (png) out.assign(static_cast<unsigned char*>(png), static_cast<unsigned char*>(png) + size);
  if (png) qe_free(png);
  return out;
}

// A vector-object file as its bytes: little-endian words and 12-byte elements.
struct FileBytes {
  std::vector<unsigned char> bytes;
  void word(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void element(int code, int p1, int p2, int p3, int32_t v1, int32_t v2) {
    bytes.insert(bytes.end(), {static_cast<unsigned char>(code), static_cast<unsigned char>(p1),
                               static_cast<unsigned char>(p2), static_cast<unsigned char>(p3)});
    word(v1), word(v2);
  }
};

class VecEditFile : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir_.file("user").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(qe::vecedit::test::serve_as_vecedit("vecfile", &server_));
    vecedit_state_init(s_);
    file_state() = FileState{};
    grid_state() = -1;
    raster_display() = true;
  }
  void TearDown() override {
    vecedit_free_document(s_);
    file_state() = FileState{};
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
  }
  // The answers a modal dialog of this process reads next.
  static void queue(std::initializer_list<int> events) {
    for (int e : events) ASSERT_GE(qe_send_task_event(getpid(), e), 0) << e;
  }
  // A vector object written by the library's writer.
  std::string qvo(const std::string& name, int attributes, int flags, std::vector<vector_element> list) {
    vector_object* o = new_object_header(200, 100);
    o->attributes = attributes;
    o->flags = flags;
    o->lists[0].elements = vecedit_alloc_elements(static_cast<int>(list.size()));
    std::memcpy(o->lists[0].elements, list.data(), list.size() * sizeof(vector_element));
    o->lists[0].count = static_cast<int>(list.size());
    const std::string path = dir_.file(name);
    EXPECT_GT(qe_vector_object_saveW(wide(path).c_str(), o, 0), 0);
    qe_vector_object_free(o);
    return path;
  }
  int open(const std::string& path, int flags = 0) { return vecedit_open(s_, wide(path).c_str(), flags); }
  // Width and height of a BMP, PNG or JPEG file; (0, 0) when unreadable.
  static std::pair<int, int> picture_size(const std::string& path) {
    const std::vector<unsigned char> bytes = qe::test::read_file(path);
    long size = 0;
    void* bmp = picture_file_as_bmp(std::string(bytes.begin(), bytes.end()), &size);
    BitmapSize dims{};
    const bool ok = bmp && bmp_dimensions(bmp, size, &dims);
    if (bmp) qe_free(bmp);
    return ok ? std::pair{dims.width, dims.height} : std::pair{0, 0};
  }
  std::string text(int tree, int object) {
    char t[256] = {};
    qe_get_textA(tree, object, t, 0);
    return t;
  }

  qe::test::TempDir dir_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  vecedit_state s_{};
};

TEST_F(VecEditFile, VectorObjectOpensWithItsFlagsAndLosesRepeatedElements) {
  const std::string path = qvo("a.qvo", 0x10000102, 2, {el(kPos, 1, -1), el(kPos, 1, -1), el(kRect, 50, -50, 3)});
  ASSERT_EQ(open(path), 1);
  vecedit_apply_file_flags(s_);
  ASSERT_EQ(s_.count, 2);
  EXPECT_EQ(s_.elements[1].code, kRect);
  EXPECT_EQ(s_.zoom, 2);
  EXPECT_EQ(text(0, kZoomText), "200 %");
  EXPECT_FALSE(raster_display());
  EXPECT_FALSE(qe_get_state(0, kRasterOption) & kSelectedState);
  EXPECT_EQ(grid_state(), 1);
  EXPECT_EQ(s_.object->attributes & kFlagsWorkFile, 0);
  EXPECT_EQ(file_state().name, wide(path));
  EXPECT_EQ(object_changed(s_), 0);
  s_.elements[1].value1 = 60;
  EXPECT_EQ(object_changed(s_), 1);
}

TEST_F(VecEditFile, FlagsOfOtherWritersAreNotApplied) {
  ASSERT_EQ(open(qvo("b.qvo", 0x0005, 2, {el(kPos, 1, -1), el(kRect, 5, -5)})), 1);
  s_.zoom = 1;
  vecedit_apply_file_flags(s_);
  EXPECT_EQ(s_.zoom, 1);
  EXPECT_TRUE(raster_display());
}

TEST_F(VecEditFile, MergeRefusesWorkFilesOfOtherWriters) {
  std::filesystem::create_directories(dir_.file("temp"));
  const std::string foreign = qvo("temp/m1.qvo", 0x100, 2, {el(kPos, 1, -1), el(kRect, 5, -5)});
  const std::string own = qvo("temp/m2.qvo", 0x10000100, 2, {el(kPos, 2, -2), el(kRect, 6, -6)});
  ASSERT_EQ(open(qvo("start.qvo", 0, 2, {el(kPos, 9, -9), el(kLine, 10, -10)})), 1);
  EXPECT_EQ(open(foreign, 1), 0);
  ASSERT_EQ(s_.count, 2);
  EXPECT_EQ(s_.elements[0].value1, 9);
  EXPECT_EQ(open(own, 1), 1);
  EXPECT_EQ(s_.elements[0].value1, 2);
}

TEST_F(VecEditFile, PictureBecomesTheFixedCanvasAfterTheNewObjectDialog) {
  const std::string path = dir_.file("p.png");
  ASSERT_TRUE(qe::test::write_file(path, png_of(20, 10)));
  queue({-2});
  ASSERT_EQ(open(path), 1);
  vector_object* o = s_.object;
  EXPECT_EQ(o->box_x, 0);
  EXPECT_EQ(o->box_y, -9);
  EXPECT_EQ(o->box_width, 20);
  EXPECT_EQ(o->box_height, 10);
  EXPECT_EQ(o->flags & 3, 3);
  ASSERT_NE(o->background->image, nullptr);
  BitmapSize dims{};
  EXPECT_TRUE(bmp_dimensions(o->background->image, o->background->size, &dims));
  EXPECT_EQ(dims.width, 20);
  EXPECT_EQ(grid_state(), 0);
  EXPECT_EQ(s_.zoom, 4);
  EXPECT_EQ(text(0, kZoomText), "400 %");
  int length = 0, position = 0;
  qe_get_slider(0, kZoomSlider, &length, &position);
  EXPECT_EQ(position, 12);
  EXPECT_EQ(s_.count, 0);
}

// Files that are no readable picture or object end in an empty object
// without a picture; nothing is written next to them.
TEST_F(VecEditFile, BadFilesGiveAnEmptyObject) {
  const std::vector<uint8_t> bmp = black_bmp(8, 8);
  std::vector<unsigned char> bmp_too_long(bmp.begin(), bmp.end());
  bmp_too_long[22] = 200;  // height beyond the data
  std::vector<unsigned char> png = png_of(20, 10);
  png.resize(png.size() / 2);
  const std::vector<unsigned char> garbage(300, 0xA5);
  std::vector<unsigned char> qvo_bytes = qe::test::read_file(qvo("good.qvo", 0, 2, {el(kPos), el(kRect, 5, -5)}));
  qvo_bytes.resize(qvo_bytes.size() - 7);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {{"t.qvo", qvo_bytes},         {"e.qvo", {}},          {"g.qvo", garbage},
                        {"t.png", png},               {"e.png", {}},          {"g.jpg", garbage},
                        {"e.jpg", {}},                {"h.bmp", bmp_too_long}, {"g.bmp", garbage},
                        {"g.ico", garbage},           {"e.ico", {}},          {"with \"quotes\" and blanks.png", garbage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    ASSERT_TRUE(qe::test::write_file(path, c.bytes));
    queue({-2});
    EXPECT_EQ(open(path), 1);
    ASSERT_NE(s_.object, nullptr);
    EXPECT_EQ(s_.object->flags & kHasPicture, 0);
    EXPECT_EQ(s_.count, 0);
    EXPECT_EQ(qe::test::read_file(path), c.bytes);
  }
  // A directory and a missing name.
  for (const std::string& path : {dir_.file("user"), dir_.file(std::string(300, 'n') + ".qvo")}) {
    queue({-2});
    EXPECT_EQ(open(path), 1);
    EXPECT_EQ(s_.count, 0);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 14);
}

TEST_F(VecEditFile, SavingByTheTargetsType) {
  ASSERT_EQ(open(qvo("s.qvo", 0, 0, {el(kPos, 10, -40), el(kRect, 59, -20, 3)})), 1);
  vecedit_set_zoom(s_, 1);
  // Not fixed: the canvas becomes the drawing's box.
  const std::string png = dir_.file("x.PNG");
  EXPECT_GT(save_document(s_, wide(png).c_str(), 0), 0);
  EXPECT_EQ(s_.object->box_x, 10);
  EXPECT_EQ(s_.object->box_y, -40);
  EXPECT_EQ(s_.object->box_width, 50);
  EXPECT_EQ(s_.object->box_height, 21);
  EXPECT_EQ(picture_size(png), (std::pair{50, 21}));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("x.png")));

  // Fixed: the canvas stays as set, and every picture type has its size,
  // also one larger than the form's render box.
  s_.object->flags |= kFixedSize;
  s_.object->box_width = 300;
  for (const char* name : {"y.bmp", "y.jpeg", "y.JPG", "y.png"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(save_document(s_, wide(dir_.file(name)).c_str(), 0), 0);
    EXPECT_EQ(s_.object->box_width, 300);
    EXPECT_EQ(picture_size(dir_.file(name)), (std::pair{300, 21}));
  }

  // Another type: dialog 512 until CANCEL, nothing written.
  queue({-3, -2});
  EXPECT_EQ(save_document(s_, wide(dir_.file("x.txt")).c_str(), 0), -1);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("x.txt")));
}

TEST_F(VecEditFile, WorkFileFlagsAreWrittenAndClearedOnReading) {
  ASSERT_EQ(open(qvo("w.qvo", 0, 2, {el(kPos, 1, -1), el(kRect, 5, -5)})), 1);
  vecedit_set_zoom(s_, 2);
  raster_display() = false;
  const std::string work = dir_.file("user/temp7.qvo");
  ASSERT_GT(save_document(s_, wide(work).c_str(), 0), 0);
  const std::vector<unsigned char> bytes = qe::test::read_file(work);
  ASSERT_GT(bytes.size(), 32u);
  EXPECT_EQ(le32(bytes, 28), 0x10001D02u);
  ASSERT_EQ(open(work), 1);
  EXPECT_EQ(static_cast<uint32_t>(s_.object->attributes), 0x1D02u);
}

TEST_F(VecEditFile, NewObjectDialog) {
  struct Case {
    int icon_info;
    std::vector<int> events;
    int width, height, attributes, info;
    const char16_t* name;
  };
  const Case cases[] = {
      {0x80, {852, -3}, 128, 128, 0x704, 0x280, u"New.ico"},
      {0x100, {852, -3}, 256, 256, 0x702, 0x300, u"New.ico"},
      {0, {853, -3}, 512, 512, 0x700, 0, u"New.bmp"},
      {0, {855, -3}, 512, 512, 0x700, 0, u"New.png"},
      {0, {-3}, 512, 512, 0x700, 0, u"New.qvo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    file_state().icon_info = c.icon_info;
    file_state().name = u"x.qvo";
    for (int e : c.events) queue({e});
    vector_object* o = vecedit_new_dialog();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->box_width, c.width);
    EXPECT_EQ(o->box_height, c.height);
    EXPECT_EQ(o->box_y, 1 - c.height);
    EXPECT_EQ(o->flags, kFixedSize);
    EXPECT_EQ(o->attributes, c.attributes);
    EXPECT_EQ(o->version, 1);
    EXPECT_EQ(o->header_size, 52);
    EXPECT_EQ(file_state().icon_info, c.info);
    EXPECT_EQ(file_state().name, c.name);
    qe_vector_object_free(o);
  }
  queue({-2});
  EXPECT_EQ(vecedit_new_dialog(), nullptr);
  // The work-file mode keeps the name.
  file_state().work_mode = true;
  file_state().icon_info = 0;
  file_state().name = u"/u/temp1.qvo";
  queue({-3});
  vector_object* o = vecedit_new_dialog();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(file_state().name, u"/u/temp1.qvo");
  qe_vector_object_free(o);
}

// A group at (100, -50) behind one animation definition: the file holds the
// definition and the members, the box's upper left corner at (0, 0).
TEST_F(VecEditFile, GroupExportMovesTheMembersToTheOrigin) {
  ASSERT_EQ(open(qvo("g.qvo", 0, 2, {el(kAnimationReference, 0, 0, 0, 0, 1), el(kName, 0, 0), el(kGroupStart, 100, -50),
                                     el(kSurroundingBox, 60, 40), el(kPos, 10, -10, 0, kRelative),
                                     el(kRect, 30, -30, 3, kRelative), el(kPos, 120, -60), el(kRect, 160, -89, 4),
                                     el(kGroupEnd, 160, -50), el(kPos, 0, 0), el(kLine, 1, 1)})),
            1);
  s_.current = 2;
  const std::string out = dir_.file("group.qvo");
  EXPECT_GT(vecedit_export_group(s_, wide(out).c_str()), 0);
  EXPECT_EQ(s_.count, 11);
  vector_object* o = qe_vector_object_getW(wide(out).c_str());
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->lists[0].count, 6);
  const vector_element* e = o->lists[0].elements;
  // Box of the members: x 10..60, y -39..-10 before the move.
  struct Case {
    int kind, x, y, p2;
  };
  const Case cases[] = {{kAnimationReference, 0, 0, 0}, {kName, 0, 0, 0}, {kPos, 0, 0, 0},
                        {kRect, 20, -20, 0},            {kPos, 10, 0, 0}, {kRect, 50, -29, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(kind_of(e[i]), cases[i].kind) << i;
    if (i < 2) continue;
    EXPECT_EQ(e[i].value1, cases[i].x) << i;
    EXPECT_EQ(e[i].value2, cases[i].y) << i;
    EXPECT_EQ(e[i].p2 & kRelative, 0) << i;
  }
  qe_vector_object_free(o);

  // The file itself, made by hand: header (fixed 200 x 100 canvas, file
  // flags of this editor with raster and zoom 1), one list, no background.
  FileBytes want;
  for (int32_t w : {2, 52, 0, -99, 200, 100, 2, 0x1F01, 173, 0, 1, 0, 0}) want.word(w);
  for (int i = 0; i < 10; ++i) want.word(0);
  want.word(6), want.word(0);
  want.element(kAnimationReference, 0, 0, 1, 0, 0);
  want.element(kName, 0, 0, 0, 0, 0);
  want.element(kPos, 0, 0, 0, 0, 0);
  want.element(kRect, 3, 0, 0, 20, -20);
  want.element(kPos, 0, 0, 0, 10, 0);
  want.element(kRect, 4, 0, 0, 50, -29);
  want.bytes.push_back(0);  // the name's text
  EXPECT_EQ(qe::test::read_file(out), want.bytes);

  s_.current = 4;
  EXPECT_EQ(vecedit_export_group(s_, wide(out).c_str()), -1);
}

}  // namespace
