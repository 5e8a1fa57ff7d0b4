// The list and text helpers and the run-time dialog boxes against a real
// server on the memory display, read back through the client library.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/connection/error_report.h"
#include "library/images/icon.h"
#include "library/vectors/graphic.h"
#include "library/objects/object_desc.h"
#include "tests/server/server_support.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "toollink/frontend/dialog_box.h"
#include "toollink/frontend/winutils.h"

namespace qe::test {
namespace {

struct Entries {
  std::vector<std::string> texts;
  std::vector<int32_t> values;
};

Entries entries(int tree, int object) {
  Entries e;
  char** list = nullptr;
  int32_t* values = nullptr;
  int count = 0;
  if (qe_get_para_objA(tree, object, &list, &values, &count, nullptr) == -1) return e;
  for (int i = 0; i < count; ++i) {
    e.texts.emplace_back(list[i]);
    e.values.push_back(values[i]);
  }
  qe_free_list(list, count);
  qe_free(values);
  return e;
}

qe::Object desc(int tree, int object) {
  qe::Object o{};
  EXPECT_EQ(qe_get_obj_desc(tree, object, &o), 1) << object;
  return o;
}

std::string text_of(int tree, int object, int line = 0) {
  char buffer[1024] = {};
  qe_get_textA(tree, object, buffer, line);
  return buffer;
}

// A server on a display named "home...": the connection kind is home.
class FrontendOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = unique_display("home");
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("frontend_tester"), 1);
    // Boxes are made in the program's own resource.
    ASSERT_GE(qe_rs_creatA("frontend"), 0);
    qe::frontend::reset_connection_type();
    // A failing call must not wait on the library's error box.
    qe_error_action(QE_ERROR_NOTE, nullptr);
  }
  void TearDown() override {
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
};

TEST_F(FrontendOnServer, ListAndTextHelpers) {
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_GE(tree, 0);
  const int list = qe_obj_insert(tree, 8, 0, -1, 0, -1, -1);
  const int field = qe_obj_insert(tree, 3, 0, -1, 0, -1, -1);
  ASSERT_GE(list, 0);
  ASSERT_GE(field, 0);

  struct Fill {
    const char* text;
    std::vector<std::string> texts;
    std::vector<int32_t> values;
  } fills[] = {
      {"NONE|0|;WEP-64 HEX|1|", {"NONE", "WEP-64 HEX"}, {0, 1}},
      {"a;b;c", {"a", "b", "c"}, {0, 1, 2}},
      {"x|7|;y", {"x", "y"}, {7, 1}},
  };
  for (const auto& f : fills) {
    ListObjFuellen(tree, list, f.text);
    Entries e = entries(tree, list);
    EXPECT_EQ(e.texts, f.texts) << f.text;
    EXPECT_EQ(e.values, f.values) << f.text;
  }

  ListeVonBis(tree, list, 11, 26, nullptr, nullptr);
  Entries e = entries(tree, list);
  ASSERT_EQ(e.texts.size(), 16u);
  for (int n = 11; n <= 26; ++n) {
    EXPECT_EQ(e.texts[size_t(n - 11)], std::to_string(n));
    EXPECT_EQ(e.values[size_t(n - 11)], n);
  }
  const char mask[] = {1, 0, 1};
  ListeVonBis(tree, list, 1, 3, mask, "ch %d");
  e = entries(tree, list);
  EXPECT_EQ(e.texts, (std::vector<std::string>{"ch 1", "ch 3"}));
  EXPECT_EQ(e.values, (std::vector<int32_t>{1, 3}));

  const char* rows[] = {"five", "end", "seven"};
  const int32_t values[] = {5, -1, 7};
  ASSERT_NE(qe_set_para_objA(tree, list, rows, values, 3, 0), -1);
  EXPECT_EQ(qe_set_pos_by_pval(tree, list, 7), -1);  // the row of -1 ends the walk
  EXPECT_EQ(qe_set_pos_by_pval(tree, list, 5), 0);

  char buffer[256];
  EXPECT_EQ(QeGetTextN(tree, field, 0, buffer, sizeof buffer), -1);
  ASSERT_EQ(QeSetTextN(tree, field, 0, "abcdef", 4), 0);
  EXPECT_EQ(text_of(tree, field), "abc");
  EXPECT_EQ(QeGetTextN(tree, field, 0, buffer, 3), -1);
  ASSERT_EQ(QeGetTextN(tree, field, 0, buffer, 4), 0);
  EXPECT_STREQ(buffer, "abc");
  const int label = qe_obj_insert(tree, 1, 0, -1, 0, -1, -1);
  ASSERT_GE(label, 0);
  ASSERT_EQ(QeSetTextN(tree, label, 0, std::string(300, 'w').c_str(), 1000), 0);
  EXPECT_EQ(text_of(tree, label).size(), 199u);

  struct Ip {
    const char* text;
    int result;
    uint32_t address;
  } ips[] = {{"192.168.0.10", 0, 0xC0A8000A}, {"255.255.255.255", -1, 0}, {"1.2.3", -1, 0}, {"", -1, 0}};
  for (const auto& ip : ips) {
    qe_set_text_unformatedA(tree, field, ip.text, 0);
    uint32_t address = 0;
    EXPECT_EQ(QeReadIp(tree, field, &address), ip.result) << ip.text;
    EXPECT_EQ(address, ip.address) << ip.text;
  }
  ASSERT_EQ(QeWriteIp(tree, field, 0x0A000001), 0);
  EXPECT_EQ(text_of(tree, field), "10.0.0.1");
  ASSERT_EQ(QeWriteIp(tree, field, 0), 0);
  EXPECT_EQ(text_of(tree, field), "");

  TempDir dir;
  ASSERT_TRUE(write_file(dir.file("cert.pem"), std::string(1234, 'c')));
  EXPECT_EQ(QeGetFileSize(dir.file("cert.pem").c_str()), 1234);
  EXPECT_EQ(QeGetFileSize(dir.file("none.pem").c_str()), 0);
}

TEST_F(FrontendOnServer, BoxLayouts) {
  // Text only: the list fills the window less 40 by 50.
  int id = RpbQeDialogBoxDraw(nullptr, nullptr, 0, "one\r\ntwo", EN_DBOX_SYMBOL_NONE, EN_DBOX_BTN_NONE,
                              EN_DBOX_BTN_NONE, EN_DBOX_BTN_NONE);
  ASSERT_GE(id, 0);
  const ST_RPBQEDIALOGBOX_HANDLE* h = qe::frontend::dialog_box_entry(id);
  ASSERT_NE(h, nullptr);
  qe::Object w = desc(h->slWinObj, -1), t = desc(h->slWinObj, h->slTxtObj);
  EXPECT_EQ(h->slWinWidth, 638);
  EXPECT_EQ(h->slWinHeight, 200);
  // The server keeps the outer size: the same frame on both sides.
  EXPECT_EQ(w.width - 638, w.height - 200);
  EXPECT_EQ(w.handle, 8u);  // at home
  EXPECT_EQ(t.typ, 6);
  EXPECT_EQ(t.x, 20);
  EXPECT_EQ(t.y, -175);
  EXPECT_EQ(t.width, 598);
  EXPECT_EQ(t.height, 150);
  EXPECT_EQ(text_of(h->slWinObj, h->slTxtObj, 0), "one");
  EXPECT_EQ(text_of(h->slWinObj, h->slTxtObj, 1), "two");
  EXPECT_EQ(RpbQeDialogBoxGetCheckboxState(id), 0);

  // A shorter text leaves no old line behind.
  EXPECT_EQ(RpbQeDialogBoxSetText(id, "only %d", 1), id);
  EXPECT_EQ(text_of(h->slWinObj, h->slTxtObj, 0), "only 1");
  EXPECT_EQ(text_of(h->slWinObj, h->slTxtObj, 1), "");
  EXPECT_EQ(RpbQeDialogBoxRedraw(id), id);
  EXPECT_EQ(RpbQeDialogBoxRedraw(id), -1);
  EXPECT_EQ(RpbQeDialogBoxSetText(-1, "x"), -1);

  // Three buttons right to left, a symbol and a check box.
  id = RpbQeDialogBoxDraw("Caption", "Again", 1, "%s", EN_DBOX_SYMBOL_QUESTION, EN_DBOX_BTN_YES, EN_DBOX_BTN_NO,
                          EN_DBOX_BTN_CANCEL, "text");
  ASSERT_GE(id, 0);
  h = qe::frontend::dialog_box_entry(id);
  ASSERT_NE(h, nullptr);
  const int tree = h->slWinObj;
  EXPECT_EQ(h->slWinHeight, 248);
  const int xs[] = {518, 410, 302}, types[] = {18, 19, 9};
  for (int i = 0; i < 3; ++i) {
    qe::Object b = desc(tree, h->aslButtonObj[i]);
    EXPECT_EQ(b.typ, types[i]) << i;
    EXPECT_EQ(b.x, xs[i]) << i;
    EXPECT_EQ(b.y, 16 - 248) << i;
    EXPECT_EQ(b.width, 100) << i;
  }
  qe::Object icon = desc(tree, h->slIconObj);
  EXPECT_EQ(icon.typ, 20);
  EXPECT_EQ(icon.x, 20);
  EXPECT_EQ(icon.y, -48);
  EXPECT_EQ(icon.width, 32);
  qe::Object check = desc(tree, h->slCheckBoxObj);
  EXPECT_EQ(check.typ, 5);
  EXPECT_EQ(check.width, 194 + 80);
  EXPECT_EQ(RpbQeDialogBoxGetCheckboxState(id), RPB_DBOX_CHECKED);
  qe::Object t2 = desc(tree, h->slTxtObj);
  EXPECT_EQ(t2.height, 248 - 41 - 48 - 50);
  EXPECT_EQ(t2.y, 41 - 248 + 25);
  EXPECT_EQ(RpbQeDialogBoxRedraw(id), id);
}

TEST_F(FrontendOnServer, AtMostFiveBoxes) {
  // Each box is drawn over the one before and belongs to it: they go in
  // reverse order.
  std::vector<int> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(RpbQeDialogBoxDraw(nullptr, nullptr, 0, "box %d", EN_DBOX_SYMBOL_NONE, EN_DBOX_BTN_OK,
                                     EN_DBOX_BTN_NONE, EN_DBOX_BTN_NONE, i));
    ASSERT_GE(ids.back(), 0) << i;
  }
  EXPECT_EQ(RpbQeDialogBoxDraw(nullptr, nullptr, 0, "six", EN_DBOX_SYMBOL_NONE, EN_DBOX_BTN_OK, EN_DBOX_BTN_NONE,
                               EN_DBOX_BTN_NONE),
            -1);
  EXPECT_EQ(RpbQeDialogBoxRedraw(ids[4]), ids[4]);
  // A format expanding past 1023 characters is cut there.
  int again = RpbQeDialogBoxDraw(nullptr, nullptr, 0, "%s", EN_DBOX_SYMBOL_NONE, EN_DBOX_BTN_OK, EN_DBOX_BTN_NONE,
                                 EN_DBOX_BTN_NONE, std::string(3000, 'z').c_str());
  ASSERT_GE(again, 0);
  const ST_RPBQEDIALOGBOX_HANDLE* h = qe::frontend::dialog_box_entry(again);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(text_of(h->slWinObj, h->slTxtObj, 0).size(), 1023u);
  EXPECT_EQ(RpbQeDialogBoxRedraw(again), again);
  for (int i = 3; i >= 0; --i) EXPECT_EQ(RpbQeDialogBoxRedraw(ids[size_t(i)]), ids[size_t(i)]) << i;
}

// An event of `object` sent by a task: it carries no window.
int task_event(int object) {
  Qe_event e{};
  e.tree = -1;
  e.object = object;
  e.dest_id = e.dest_name = e.dest_pos = -1;
  e.cursor_x2 = e.cursor_y2 = -1;
  if (qe_send_task_event_ext(qe_getpid(), &e) < 0) return -1;
  return qe_event();
}

TEST_F(FrontendOnServer, EventsFromElsewhereAreNotTheBoxs) {
  int id = RpbQeDialogBoxDraw(nullptr, "Remember", 0, "Go on?", EN_DBOX_SYMBOL_NONE, EN_DBOX_BTN_YES,
                              EN_DBOX_BTN_CANCEL, EN_DBOX_BTN_CONTINUE);
  ASSERT_GE(id, 0);
  const ST_RPBQEDIALOGBOX_HANDLE* h = qe::frontend::dialog_box_entry(id);
  ASSERT_NE(h, nullptr);
  // Same object numbers as the box's buttons, but no window of the box.
  for (int object : {h->aslButtonObj[0], h->aslButtonObj[1], h->aslButtonObj[2], h->slCheckBoxObj}) {
    const int event = task_event(object);
    ASSERT_EQ(event, object);
    EXPECT_EQ(RpbQeDialogBoxDecodeEvent(id, event), 0) << object;
  }
  EXPECT_EQ(RpbQeDialogBoxGetCheckboxState(id), RPB_DBOX_UNCHECKED);
  qe_set_switch(h->slWinObj, h->slCheckBoxObj, 1);
  EXPECT_EQ(RpbQeDialogBoxGetCheckboxState(id), RPB_DBOX_CHECKED);
  EXPECT_EQ(RpbQeDialogBoxDecodeEvent(-1, h->aslButtonObj[0]), 0);
  EXPECT_EQ(RpbQeDialogBoxRedraw(id), id);
}

TEST_F(FrontendOnServer, HomeConnection) {
  EXPECT_EQ(RpbQeGetConnectionType(), CONNECTION_TYP_HOME);
  EXPECT_FALSE(RpbQeServerIsOnRemoteConnection());
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_GE(tree, 0);
  qe::Object w = desc(tree, -1);
  w.handle |= 0x40000 | 0x200 | 0x8;
  ASSERT_NE(qe_set_obj_desc(tree, -1, &w), -1);
  RpbQeSetDefaultRemoteHandling(tree);
  uint32_t handling = desc(tree, -1).handle;
  EXPECT_EQ(handling & (0x40000 | 0x200), 0u);
  EXPECT_EQ(handling & 0x8, 0x8u);
}


TEST_F(FrontendOnServer, ClosingAnOwnerReleasesTheBoxesOverIt) {
  // Each box is drawn over the one before and is owned by it: closing the
  // first takes the others with it.
  std::vector<int> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(RpbQeDialogBoxDraw(nullptr, nullptr, 0, "box %d", EN_DBOX_SYMBOL_NONE, EN_DBOX_BTN_OK,
                                     EN_DBOX_BTN_NONE, EN_DBOX_BTN_NONE, i));
    ASSERT_GE(ids.back(), 0) << i;
  }
  EXPECT_EQ(RpbQeDialogBoxRedraw(ids[0]), ids[0]);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(qe::frontend::dialog_box_entry(ids[size_t(i)]), nullptr) << i;
    EXPECT_EQ(RpbQeDialogBoxRedraw(ids[size_t(i)]), -1) << i;
  }
  // All five entries are free again, and each names its own window.
  std::vector<int> again;
  for (int i = 0; i < 5; ++i) {
    again.push_back(RpbQeDialogBoxDraw(nullptr, nullptr, 0, "again %d", EN_DBOX_SYMBOL_NONE, EN_DBOX_BTN_OK,
                                       EN_DBOX_BTN_NONE, EN_DBOX_BTN_NONE, i));
    ASSERT_GE(again.back(), 0) << i;
    const ST_RPBQEDIALOGBOX_HANDLE* h = qe::frontend::dialog_box_entry(again.back());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(text_of(h->slWinObj, h->slTxtObj), "again " + std::to_string(i));
  }
  EXPECT_EQ(RpbQeDialogBoxRedraw(again[0]), again[0]);
  for (int id : again) EXPECT_EQ(qe::frontend::dialog_box_entry(id), nullptr);
}

TEST_F(FrontendOnServer, ValidCharacterSets) {
  QeTemplate(0);
  const std::string probe = "09AFafGgz_-.";
  const struct {
    char cls;
    const char* allowed;
  } sets[] = {
      {'0', "09"}, {'4', "09AFaf"}, {'1', "AFafGgz"}, {'2', "09AFafGgz_-"}, {'3', "09AFafGgz_-."},
  };
  for (const auto& set : sets) {
    char map[256] = {};
    ASSERT_EQ(qe_get_etext_validA(set.cls, map), 0) << set.cls;
    for (char c : probe) {
      const bool expected = std::string(set.allowed).find(c) != std::string::npos;
      EXPECT_EQ(map[uint8_t(c)] != 0, expected) << set.cls << " '" << c << "'";
    }
    EXPECT_EQ(map[uint8_t(' ')], 0) << set.cls;
  }
}

// The screen copy of `width` x `height` at (x, y): its pixels as 0xRRGGBB.
std::vector<uint32_t> screen_copy(const std::string& file, int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  if (qe_hardcopyA(x, y, width, height, 24, file.c_str()) != 0) return pixels;
  const std::vector<unsigned char> b = read_file(file);
  if (b.size() < 54) return pixels;
  const uint32_t offset = b[10] | b[11] << 8 | b[12] << 16 | uint32_t(b[13]) << 24;
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  if (b.size() < offset + stride * size_t(height)) return pixels;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const unsigned char* p = &b[offset + stride * size_t(height - 1 - row) + size_t(col) * 3];
      pixels.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
  return pixels;
}

TEST_F(FrontendOnServer, ScreenCopyShowsTheBoxAndItsText) {
  int width = 0, height = 0;
  ASSERT_GE(qe_get_screen_size(&width, &height), 0);
  TempDir dir;
  const auto copy = [&](const char* name) { return screen_copy(dir.file(name), 0, 0, width, height); };
  const auto count = [](const std::vector<uint32_t>& pixels, uint32_t colour) {
    return size_t(std::count(pixels.begin(), pixels.end(), colour));
  };
  const std::vector<uint32_t> before = copy("before.bmp");
  ASSERT_EQ(before.size(), size_t(width) * size_t(height));
  const int id = RpbQeDialogBoxDraw("Copied", nullptr, 0, "%s", EN_DBOX_SYMBOL_NONE, EN_DBOX_BTN_OK, EN_DBOX_BTN_NONE,
                                    EN_DBOX_BTN_NONE, "MMMM WWWW MMMM WWWW\nMMMM WWWW MMMM WWWW");
  ASSERT_GE(id, 0);
  const std::vector<uint32_t> shown = copy("shown.bmp");
  // The box's face covers the screen's background.
  EXPECT_GT(count(shown, 0xFFFFFF), count(before, 0xFFFFFF) + 600u * 100u);
  // Emptied, the text's ink goes; it lay where the box covers the screen.
  ASSERT_EQ(RpbQeDialogBoxSetText(id, "%s", ""), id);
  const std::vector<uint32_t> emptied = copy("emptied.bmp");
  ASSERT_EQ(emptied.size(), shown.size());
  size_t changed = 0, outside = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == emptied[i]) continue;
    ++changed;
    outside += shown[i] == before[i];
  }
  EXPECT_GT(changed, 300u) << "two lines of text are drawn";
  EXPECT_EQ(outside, 0u);
  EXPECT_EQ(RpbQeDialogBoxRedraw(id), id);
  EXPECT_EQ(copy("gone.bmp"), before);
}

QE_CHILD(frontend_selector) {
  const std::string dir = std::getenv("QE_TEST_DIR");
  record_arguments(dir + "/VarnokMan.args", argc, argv);
  const int32_t slot = selector_slot(argc, argv);
  if (connect_as("VarnokMan") < 1) return 40;
  answer_selector(slot, std::getenv("QE_TEST_ANSWER"), -1);
  qe_deinit_appl();
  return 0;
}

// The file selector is a program the server starts from its PATH: the
// stand-in comes first.
class FrontendSelector : public FrontendOnServer {
 protected:
  void SetUp() override {
    path_ = std::make_unique<PathFront>(dir_.file("bin"));
    FrontendOnServer::SetUp();
  }
  void TearDown() override {
    FrontendOnServer::TearDown();
    path_.reset();
  }
  TempDir dir_;
  std::unique_ptr<PathFront> path_;
};

TEST_F(FrontendSelector, FileSelectReturnsTheChosenFile) {
  const std::string chosen = dir_.file("tool.eap");
  ASSERT_TRUE(write_file(chosen, "x"));
  ASSERT_TRUE(install_selector(dir_.file("bin"), display_, dir_.path(), chosen, "frontend_selector"));
  char output[WIN_PATH_MAX + 1] = "unchanged";
  EXPECT_EQ(QeFileSelect("Select OVTEAP file", dir_.path().c_str(), "*.eap", output), 1);
  EXPECT_STREQ(output, chosen.c_str());
  const std::vector<std::string> args = read_lines(dir_.file("VarnokMan.args"));
  std::string joined;
  for (const auto& a : args) joined += a + "\n";
  EXPECT_NE(joined.find("Select OVTEAP file"), std::string::npos) << joined;
}

TEST_F(FrontendSelector, NothingChosenIsNoFile) {
  ASSERT_TRUE(install_selector(dir_.file("bin"), display_, dir_.path(), "", "frontend_selector"));
  char output[WIN_PATH_MAX + 1] = "unchanged";
  EXPECT_EQ(QeFileSelect("Select OVTSW file", dir_.path().c_str(), "*.ovt", output), 0);
  EXPECT_STREQ(output, "unchanged");
}

// Runs as a copy of this program inside a made-up installation: the task
// icon comes from its ICON folder.
QE_CHILD(task_icon) {
  WinSetEnvironmentVariables();
  if (connect_as("frontend_icon") < 1) return 40;
  const int set = WinSetIcon(0);
  std::vector<uint8_t> back(QE_ICON_IMAGE_SIZE, 0);
  const int got = qe_get_icon(-5, qe_get_task_table_id(), back.data());
  const std::vector<unsigned char> file = read_file(std::string(WinGetInstallDir()) + "/ICON/" WIN_TASK_ICON);
  qe_deinit_appl();
  if (set != 0) return 41;
  if (got != 0) return 42;
  return std::vector<unsigned char>(back.begin(), back.end()) == file ? 0 : 43;
}

TEST_F(FrontendOnServer, TaskIconFromTheInstallation) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string root = fs::canonical(dir.path()).string();
  fs::create_directories(root + "/inst/BIN32");
  fs::create_directories(root + "/inst/ICON");
  const std::string built = QE_BINARY_DIR "/ICON/" WIN_TASK_ICON;
  ASSERT_EQ(read_file(built).size(), size_t(QE_ICON_IMAGE_SIZE)) << built;
  fs::copy_file(built, root + "/inst/ICON/" WIN_TASK_ICON);
  const std::string program = root + "/inst/BIN32/frontend";
  fs::copy_file(self_exe(), program);
  // The installed programs find the client library beside them.
  fs::copy_file(QE_BINARY_DIR "/bin/libqe_zer6.so.7", root + "/inst/BIN32/libqe_zer6.so.7");
  const Captured r = run_capture({program, "--qe-child=task_icon"}, {{"QEDISPLAY", display_}}, 60000);
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

}  // namespace
}  // namespace qe::test
