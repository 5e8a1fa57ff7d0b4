// QeWrite's settings dialog against a real server on the memory display; the
// dialog's events come from this process, a second task, in sequence.
#include <gtest/gtest.h>
#include <glob.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "tests/server/server_support.h"
#include "tests/tools/program_client_test.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "library/objects/object_desc.h"
#include "library/images/bitmap.h"
#include "tools/QeWrite/encodings.h"
#include "tools/QeWrite/file_io.h"
#include "tools/QeWrite/palette_grid.h"
#include "tools/QeWrite/settings_file.h"
#include "tools/QeWrite/write_program.h"

namespace {

using std::chrono::seconds;

int windows_shown() {
  std::vector<uint8_t> records(100 * 44);
  return qe_get_window_stack(records.data(), 100, 0);
}

Qe_event event(int32_t code) {
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.object = code;
  return e;
}

class SettingsDialog : public qe::test::ProgramClientTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_server("qewset"));
    ASSERT_GE(qe::test::connect_as("settings_tester"), 1);
  }
  void start(const std::string& file) {
    const int base = windows_shown();
    editor_ = qe::test::start_process({QE_BINARY_DIR "/bin/QeWrite", file},
                                      {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", dir_.path()}},
                                      dir_.file("write.log"));
    ASSERT_GT(editor_, 0);
    ASSERT_TRUE(qe::test::poll_for([&] { return windows_shown() > base; }, seconds(30)));
  }
  void send(const Qe_event& e) { ASSERT_GE(qe_send_task_event_ext(editor_, &e), 0); }
  // The settings button; the rest of the events only once the dialog is drawn.
  void open_dialog() {
    const int base = windows_shown();
    send(event(83));
    ASSERT_TRUE(qe::test::poll_for([&] { return windows_shown() > base; }, seconds(30)));
  }
  void close_with(int32_t code) {
    const int base = windows_shown();
    send(event(code));
    ASSERT_TRUE(qe::test::poll_for([&] { return windows_shown() < base; }, seconds(30)));
  }
  std::string settings_file() const {
    glob_t g{};
    std::string found;
    if (::glob(dir_.file("USER/*/QeWrite.mem").c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
    globfree(&g);
    return found;
  }

  qe::test::TempDir dir_;
};

TEST_F(SettingsDialog, CancelWritesNothingDefaultsAndPaletteWithOkWriteAll) {
  const std::string file = dir_.file("a.c");
  ASSERT_TRUE(qe::test::write_file(file, "int a;\r\n"));
  start(file);

  open_dialog();
  send(event(123));
  close_with(-2);
  EXPECT_TRUE(settings_file().empty());

  open_dialog();
  send(event(123));  // defaults
  Qe_event cell = event(122);
  cell.cursor_x1 = 4;  // column
  cell.cursor_y1 = 3;  // row
  send(cell);          // the background (the first target) takes row 3, column 4
  close_with(-3);
  ASSERT_TRUE(qe::test::poll_for([&] { return !settings_file().empty(); }, seconds(30)))
      << qe::test::slurp(dir_.file("write.log"));
  qe::write::EditorSettings s;
  s.font_height = 0;
  s.tab_handling = 9;
  ASSERT_TRUE(qe::test::poll_for([&] { return qe::write::read_settings_file(settings_file(), s) && s.tab_handling == 0; },
                                 seconds(30)));
  EXPECT_EQ(s.font_height, 12);
  EXPECT_EQ(s.font_type, 0);
  EXPECT_EQ(s.background, 13);
  EXPECT_EQ(s.font_colour, -1);
  const int colours[] = {2, 13, 12, 9, 1};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s.classes[i].colour, colours[i]) << i;
    EXPECT_EQ(s.classes[i].type, 0) << i;
  }
  EXPECT_FALSE(s.classic);
  EXPECT_EQ(s.indent_lines, 1);
}

// The dialog run by this process on the editor's own resource, its events
// queued as the pump would have taken them in: the encoding list offers
// Unicode alone, so choosing in it takes Unicode.
class SettingsDialogHere : public SettingsDialog {
 protected:
  void SetUp() override {
    SettingsDialog::SetUp();
    setenv("USER_PATH", dir_.path().c_str(), 1);
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    const int rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeWrite.rsc");
    ASSERT_GE(rsc, 0);
    p_.own_rsc = p_.s.own_rsc = p_.rsc = rsc;
    p_.o.objects.window = 0;
    p_.o.objects.text = 0;
    qe::write::editor_init(p_.e);
    p_.e.target = {0, 0, -1};
    p_.s.encodings.texts = {u"x Unicode"};
    p_.s.encodings.positions = {qe::write::kEncodingUnicode};
    ASSERT_TRUE(qe::write::select_encoding(p_.format, qe::write::kEncodingUtf8));
  }
  void TearDown() override {
    qe::write::editor_finish(p_.e);
    unsetenv("USER_PATH");
    SettingsDialog::TearDown();
  }
  void queue(int32_t code, int32_t column = -1, int32_t row = -1) {
    Qe_event e = event(code);
    e.cursor_x1 = column;
    e.cursor_y1 = row;
    p_.queue.emplace_back(code, e);
  }
  qe::Object text_object() {
    qe::Object d{};
    EXPECT_GE(qe_get_obj_desc(0, 0, &d), 0);
    return d;
  }

  qe::write::Program p_;
};

TEST_F(SettingsDialogHere, CancelPutsBackTheEncodingInForceBefore) {
  queue(qe::write::kEncodingListObject);
  queue(-2);
  qe::write::settings_dialog(p_);
  EXPECT_EQ(p_.format.kind, qe::write::kKind8Bit);
  EXPECT_EQ(p_.format.encoding, "utf-8");
}

TEST_F(SettingsDialogHere, OkTakesUnicodeForTheNextSaveAndColoursTheText) {
  queue(qe::write::kEncodingListObject);
  queue(123);        // defaults: background and text -1
  queue(122, 4, 3);  // the background takes row 3, column 4: colour 13
  queue(-3);
  qe::write::settings_dialog(p_);
  EXPECT_EQ(p_.format.kind, qe::write::kKind16Bit);
  const qe::Object d = text_object();
  EXPECT_EQ(d.color, 13);
  const int server_text = qe_get_color(-2, 285);
  EXPECT_EQ(d.font_fcolor, server_text >= 0 ? server_text : 0);
  std::vector<qe::write::Text> lines{u"ab"};
  const std::string file = dir_.file("u.txt");
  ASSERT_EQ(qe::write::save_file(file, lines, p_.format, {}), qe::write::SaveOutcome::saved);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes.substr(0, 6), std::string("\xff\xfe" "a\0b\0", 6));
}

// The grid is drawn from the palette, one pixel a cell, and the target's cell
// marked: a chosen colour moves the mark, the cell left shows its colour again.
TEST_F(SettingsDialogHere, TheGridMarksTheTargetsColour) {
  queue(123);        // defaults: the background -1, nothing marked
  queue(122, 4, 3);  // colour 13
  queue(122, 5, 3);  // colour 85
  queue(-2);
  qe::write::settings_dialog(p_);
  auto pixel = [](int column, int row) {
    qe_pixel px{};
    px.x = int16_t(column), px.y = int16_t(row);
    EXPECT_EQ(qe_get_pixels(15, 122, &px, 1), 1);
    return px.color;
  };
  auto rgb = [](int n) {
    int r = 0, g = 0, b = 0;
    qe_get_color_nr(n, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  };
  EXPECT_EQ(rgb(pixel(4, 3)), rgb(13));
  EXPECT_EQ(rgb(pixel(5, 3)), rgb(qe::write::mark_colour(rgb(85))));
  EXPECT_EQ(rgb(pixel(9, 11)), rgb(15));
  EXPECT_EQ(rgb(pixel(0, 0)), rgb(88));
}

}  // namespace
