// QeVecEdit as a real program on a real server on the memory display: the
// work-file contract, the preview of the show mode and the start without
// its form. The test's own task sends the program its events.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_icons.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/objects/windows.h"
#include "library/transport/api_area.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using namespace std::chrono_literals;

namespace {

class VecEditProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir_.file("user").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    display_ = qe::test::unique_display("vecprog");
    server_ = std::make_unique<qe::test::ServerGuard>(display_);
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(qe::test::connect_as("vecedit_tester"), 1);
  }
  void TearDown() override {
    if (tool_ > 0) {
      kill(tool_, SIGTERM);
      qe::test::wait_child(tool_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
  }
  void start(const std::vector<std::string>& args, const std::string& install = QE_BINARY_DIR) {
    std::vector<std::string> argv{QE_BINARY_DIR "/bin/QeVecEdit"};
    argv.insert(argv.end(), args.begin(), args.end());
    tool_ = qe::test::start_process(
        argv, {{"QEDISPLAY", display_}, {"SARVINT9", install}, {"USER_PATH", dir_.file("user")}}, dir_.file("log.txt"));
    ASSERT_GT(tool_, 0);
  }
  // The program's next event, once it has connected.
  void send(int event) {
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event(tool_, event) >= 0; }, 30s))
        << qe::test::slurp(dir_.file("log.txt"));
  }
  int ended() {
    const int code = qe::test::exit_code(qe::test::wait_child(tool_, 30000));
    tool_ = -1;
    return code;
  }
  // A fixed 200 x 100 canvas holding a rectangle, file flags 0.
  std::string fixture(const std::string& path) {
    vector_object* o = new_object_header(200, 100);
    o->flags = kFixedSize;
    const vector_element list[] = {el(kPos, 10, -10), el(kRect, 50, -50, 3)};
    o->lists[0].elements = vecedit_alloc_elements(2);
    std::memcpy(o->lists[0].elements, list, sizeof list);
    o->lists[0].count = 2;
    const std::u16string name(path.begin(), path.end());
    EXPECT_GT(qe_vector_object_saveW(name.c_str(), o, 0), 0);
    qe_vector_object_free(o);
    return path;
  }

  // The program's task index, once registered.
  int program_task() {
    const task_entry* t = qe_get_task_table();
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == tool_) return i;
    return -1;
  }
  // The window-stack records of the program's windows.
  std::vector<qe_window_stack_rec> program_windows() {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    const int task = program_task();
    std::vector<qe_window_stack_rec> out;
    for (int i = 0; i < n && task > 0; ++i)
      if (stack[i].word[8] == task) out.push_back(stack[i]);
    return out;
  }
  // The place of the program's main window (x, y, width, height), once drawn.
  std::vector<int32_t> main_place() {
    std::vector<int32_t> place;
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          const std::vector<qe_window_stack_rec> w = program_windows();
          if (w.empty()) return false;
          place.assign(w.front().word, w.front().word + 4);
          main_window_ = w.front().word[6];
          return true;
        },
        30s))
        << qe::test::slurp(dir_.file("log.txt"));
    return place;
  }
  // The main window's place once it is no longer `was`.
  std::vector<int32_t> place_changed_from(const std::vector<int32_t>& was) {
    std::vector<int32_t> place;
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          for (const qe_window_stack_rec& w : program_windows())
            if (w.word[6] == main_window_) place.assign(w.word, w.word + 4);
          return !place.empty() && place != was;
        },
        30s))
        << qe::test::slurp(dir_.file("log.txt"));
    return place;
  }
  // Opens the settings dialog (47) and waits for its window; the program's
  // resource.
  int open_settings() {
    int resource = -1, main_window = -1;
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          const std::vector<qe_window_stack_rec> w = program_windows();
          if (w.empty()) return false;
          main_window = w.front().word[6], resource = w.front().word[9];
          return true;
        },
        30s))
        << qe::test::slurp(dir_.file("log.txt"));
    send(47);
    EXPECT_TRUE(qe::test::poll_for([&] { return dialog_open(main_window); }, 30s))
        << qe::test::slurp(dir_.file("log.txt"));
    main_window_ = main_window;
    return resource;
  }
  // Waits for a dialog over the main window (the first of the program's windows).
  int open_dialog() {
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          const std::vector<qe_window_stack_rec> w = program_windows();
          if (w.size() < 2) return false;
          main_window_ = w.front().word[6];
          return true;
        },
        30s))
        << qe::test::slurp(dir_.file("log.txt"));
    return main_window_;
  }
  bool dialog_open(int main_window) {
    for (const qe_window_stack_rec& w : program_windows())
      if (w.word[6] != main_window) return true;
    return false;
  }

  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t tool_ = -1;
  int main_window_ = -1;
};

TEST_F(VecEditProgram, WorkFileQuitWithoutChangesLeavesTheFile) {
  const std::string work = fixture(dir_.file("user/temp7.qvo"));
  const std::vector<unsigned char> before = qe::test::read_file(work);
  start({"-temp=\"" + work + "\""});
  send(9);
  EXPECT_EQ(ended(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(qe::test::read_file(work), before);
}

// Save (6) and Save as (172) are taken away for a work file only; read
// through the program's resource while its settings dialog is open.
TEST_F(VecEditProgram, SaveObjectsAreUnselectableForAWorkFile) {
  struct Case {
    std::string file;
    bool selectable;
  };
  const Case cases[] = {{"-temp=" + fixture(dir_.file("user/temp9.qvo")), false}, {fixture(dir_.file("kept.qvo")), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    start({c.file});
    const int resource = open_settings();
    ASSERT_GE(resource, 0);
    const int own = qe_rs_name();
    qe__rs_change(resource);
    for (int object : {6, 172}) {
      qe::Object o{};
      EXPECT_GE(qe_get_obj_desc(0, object, &o), 0);
      EXPECT_EQ((o.handle & QE_SELECTABLE) != 0, c.selectable) << object;
    }
    qe__rs_change(own);
    send(-2);
    ASSERT_TRUE(qe::test::poll_for([&] { return !dialog_open(main_window_); }, 30s));
    send(9);
    EXPECT_EQ(ended(), 0) << qe::test::slurp(dir_.file("log.txt"));
  }
}

// The settings dialog widens the canvas: Quit asks, CANCEL keeps the program
// running, YES writes the work file with this editor's work-file flags.
TEST_F(VecEditProgram, WorkFileChangedInTheSettingsDialogIsWrittenOnQuit) {
  const std::string work = fixture(dir_.file("user/temp7.qvo"));
  start({"-temp=\"" + work + "\""});
  const int resource = open_settings();
  ASSERT_GE(resource, 0);
  // Typed into the program's width field, through its resource.
  const int own = qe_rs_name();
  qe__rs_change(resource);
  ASSERT_GE(qe_set_text_unformatedA(1, 194, "300", 0), 0);
  qe__rs_change(own);
  for (int e : {-3, 9, -2, 9, -5}) send(e);
  EXPECT_EQ(ended(), 0) << qe::test::slurp(dir_.file("log.txt"));

  // Header (fixed 300 x 100 canvas; raster on, zoom 1, written as a work
  // file), one list with the rectangle, no background.
  std::vector<unsigned char> want;
  auto word = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) want.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  for (int32_t w : {2, 52, 0, -99, 300, 100, 2, 0x10001F01, 124, 0, 1, 0, 0}) word(w);
  for (int i = 0; i < 10; ++i) word(0);
  word(2), word(0);
  want.insert(want.end(), {kPos, 0, 0, 0}), word(10), word(-10);
  want.insert(want.end(), {kRect, 3, 0, 0}), word(50), word(-50);
  EXPECT_EQ(qe::test::read_file(work), want);
}

// CANCEL in the settings dialog changes nothing: Quit ends without asking.
TEST_F(VecEditProgram, SettingsDialogCancelledLeavesTheWorkFile) {
  const std::string work = fixture(dir_.file("user/temp8.qvo"));
  const std::vector<unsigned char> before = qe::test::read_file(work);
  start({"-temp=" + work});
  const int resource = open_settings();
  ASSERT_GE(resource, 0);
  const int own = qe_rs_name();
  qe__rs_change(resource);
  qe_set_text_unformatedA(1, 194, "300", 0);
  qe__rs_change(own);
  send(-2);
  ASSERT_TRUE(qe::test::poll_for([&] { return !dialog_open(main_window_) && !program_windows().empty(); }, 30s));
  send(9);
  EXPECT_EQ(ended(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(qe::test::read_file(work), before);
}

TEST_F(VecEditProgram, ShowModePreviewEndsTheProgram) {
  const std::string file = fixture(dir_.file("shown.qvo"));
  start({"-size", file});
  // The preview names the file without its folder.
  int resource = -1;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        const std::vector<qe_window_stack_rec> w = program_windows();
        if (w.empty()) return false;
        resource = w.front().word[9];
        return true;
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  const int own = qe_rs_name();
  qe__rs_change(resource);
  char name[256] = {};
  qe_get_textA(4, 84, name, 0);
  qe__rs_change(own);
  EXPECT_STREQ(name, "shown.qvo");
  send(79);
  EXPECT_EQ(ended(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

// All four window options place the window; with one of them missing the
// form's own place holds. The place is read while the settings dialog is
// open: by then the program is past its start.
TEST_F(VecEditProgram, WindowOptionsPlaceTheWindowOnlyAllFourTogether) {
  const std::string file = fixture(dir_.file("placed.qvo"));
  auto place_of = [&](const std::vector<std::string>& args) {
    start(args);
    std::vector<int32_t> place;
    if (open_settings() < 0) return place;
    for (const qe_window_stack_rec& w : program_windows())
      if (w.word[6] == main_window_) place.assign(w.word, w.word + 4);
    send(-2);
    EXPECT_TRUE(qe::test::poll_for([&] { return !dialog_open(main_window_); }, 30s));
    send(9);
    EXPECT_EQ(ended(), 0) << qe::test::slurp(dir_.file("log.txt"));
    return place;
  };
  const std::vector<int32_t> own = place_of({file});
  ASSERT_EQ(own.size(), 4u);
  const std::vector<int32_t> asked{10, 20, 600, 400};
  ASSERT_NE(own, asked);

  struct Case {
    std::vector<std::string> args;
    bool placed;
  };
  const Case cases[] = {
      {{file, "-x=10", "-y=20", "-w=600", "-h=400"}, true},
      {{"-h=400", "-dm=1", file, "-w=600", "-y=20", "-x=10"}, true},
      {{file, "-x=10", "-y=20", "-w=600"}, false},
      {{file, "-x=10", "-y=20", "-w=600", "-rs=1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    EXPECT_EQ(place_of(c.args), c.placed ? asked : own);
  }
}

// A 32-bit icon file of one w x h image.
std::vector<unsigned char> icon_file(int w, int h) {
  std::vector<unsigned char> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  const uint32_t mask_line = static_cast<uint32_t>((w + 31) / 32 * 4);
  const uint32_t image = 40 + static_cast<uint32_t>(w * h * 4) + mask_line * static_cast<uint32_t>(h);
  put(0, 2), put(1, 2), put(1, 2);
  put(static_cast<uint32_t>(w & 0xff), 1), put(static_cast<uint32_t>(h & 0xff), 1), put(0, 1), put(0, 1);
  put(1, 2), put(32, 2), put(image, 4), put(22, 4);
  put(40, 4), put(static_cast<uint32_t>(w), 4), put(static_cast<uint32_t>(2 * h), 4), put(1, 2), put(32, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  for (int i = 0; i < w * h; ++i) put(0xff204080u, 4);
  b.insert(b.end(), mask_line * static_cast<uint32_t>(h), 0);
  return b;
}

// An icon file opens through the new-object dialog and sizes the window by
// the icon: ten times up to 32 pixels, eight times up to 64, five times up
// to 128, halved while the screen is too small (1024 x 768 here).
TEST_F(VecEditProgram, AnIconFileSizesTheWindowForTheIcon) {
  auto size_for = [&](int side) {
    const std::string file = dir_.file("i" + std::to_string(side) + ".ico");
    qe::test::write_file(file, icon_file(side, side));
    start({file});
    std::vector<int32_t> place;
    // The new-object dialog comes first, over the main window at its form size.
    if (open_dialog() < 0) return place;
    std::vector<int32_t> before;
    for (const qe_window_stack_rec& w : program_windows())
      if (w.word[6] == main_window_) before.assign(w.word, w.word + 4);
    send(-2);
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          for (const qe_window_stack_rec& w : program_windows())
            if (w.word[6] == main_window_) place.assign(w.word, w.word + 4);
          return !dialog_open(main_window_) && place != before;
        },
        30s))
        << qe::test::slurp(dir_.file("log.txt"));
    send(9);
    EXPECT_EQ(ended(), 0) << qe::test::slurp(dir_.file("log.txt"));
    return place;
  };
  const std::vector<int32_t> small = size_for(16);
  ASSERT_EQ(small.size(), 4u);
  struct Case {
    int side, zoomed;
  };
  for (const Case& c : {Case{32, 320}, Case{48, 384}, Case{128, 256}}) {
    SCOPED_TRACE(c.side);
    const std::vector<int32_t> place = size_for(c.side);
    ASSERT_EQ(place.size(), 4u);
    EXPECT_EQ(place[2] - small[2], c.zoomed - 160);
    EXPECT_EQ(place[3] - small[3], c.zoomed - 160);
  }
}

// An icon file that carries the fixture's object beside a 256- and a 48-pixel
// picture: Save runs the export dialog with those sizes preset, and OK
// writes them again with the object.
TEST_F(VecEditProgram, SavingAnIconRunsTheExportDialog) {
  // The entries are made here, without the editor's form: its calls only note failures.
  qe_error_action(QE_ERROR_NOTE, nullptr);
  const std::string qvo = fixture(dir_.file("drawing.qvo"));
  vector_object* o = qe_vector_object_getW(std::u16string(qvo.begin(), qvo.end()).c_str());
  ASSERT_NE(o, nullptr);
  std::vector<qe_icon_entry> entries(3);
  std::vector<uint8_t> data;
  uint32_t offset = 6 + 3 * 16;
  for (int i = 0; i < 2; ++i) {
    const int side = i == 0 ? 256 : 48;
    std::vector<uint8_t> bmp(54 + 4 * side * side, 0x80);
    const int32_t header[] = {54 + 4 * side * side, 0, 54, 40, side, side};
    std::memcpy(bmp.data() + 2, header, sizeof header);
    bmp[0] = 'B', bmp[1] = 'M', bmp[26] = 1, bmp[27] = 0, bmp[28] = 32, bmp[29] = 0;
    std::memset(bmp.data() + 30, 0, 24);
    offset += uint32_t(vecedit_icon_entry(data, &entries[i], bmp.data(), long(bmp.size()), offset));
  }
  ASSERT_GT(vecedit_vector_icon_entry(data, &entries[2], o, offset), 0);
  qe_vector_object_free(o);
  const std::string icon = dir_.file("drawing.ico");
  ASSERT_TRUE(qe::test::write_file(icon, icon_file_bytes(entries, data)));

  start({icon});
  main_place();
  send(6);
  ASSERT_GE(open_dialog(), 0);
  send(809);
  ASSERT_TRUE(qe::test::poll_for([&] { return !dialog_open(main_window_); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  send(9);
  EXPECT_EQ(ended(), 0) << qe::test::slurp(dir_.file("log.txt"));
  const std::vector<unsigned char> written = qe::test::read_file(icon);
  ASSERT_GT(written.size(), 6u + 3 * 16);
  EXPECT_EQ(written[4], 3);
  EXPECT_EQ(written[6], 0) << "256 pixels";
  EXPECT_EQ(written[6 + 16], 48);
  EXPECT_EQ(vecedit_icon_sizes(written.data(), long(written.size())), 0x308);
  vector_object* back = qe_vector_object_getW(std::u16string(icon.begin(), icon.end()).c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->lists[0].count, 2);
  qe_vector_object_free(back);
}

TEST_F(VecEditProgram, WithoutItsFormTheProgramSaysSoAndEnds) {
  start({}, dir_.path());
  send(-3);
  EXPECT_EQ(ended(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

}  // namespace
