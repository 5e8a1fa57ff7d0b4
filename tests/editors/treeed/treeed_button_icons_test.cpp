// An icon button's picture chosen through the file selector of the button
// dialog: a file that is no picture shows the editor's message 26 and leaves
// the button and the screen as they were; an icon file becomes its icon.
// The driver runs the dialog on a display in memory; "VarnokMan" first on
// PATH answers the selector with the path of the case, and a second child
// answers the message box and the dialog as a user would, in that order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/button_dialog.h"
#include "editors/treeed/treeed_state.h"
#include "library/core/heap.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/windows.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::treeed;
using namespace qe::treeed::test;
using qe::Object;

namespace {

constexpr int kEdited = 12, kIconButton = 10;
constexpr uint32_t kOldColour = 0xFF0000, kNewColour = 0x0000FF;

// A 32 x 32 icon file with 16 colours, every pixel opaque with colour
// `index`, which the file's palette gives as `rgb`. The server draws an
// icon's colours by their index: two icons differ on screen by it alone.
std::vector<uint8_t> icon_file(uint32_t rgb, uint8_t index = 1) {
  std::vector<uint8_t> b(QE_ICON_IMAGE_SIZE, 0);
  auto put16 = [&](size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v), put16(at + 2, v >> 16); };
  put16(2, 1), put16(4, 1);                      // an icon file of one image
  b[6] = 32, b[7] = 32, b[8] = 16, put16(10, 1), put16(12, 4);
  put32(14, QE_ICON_IMAGE_SIZE - 22), put32(18, 22);
  put32(22, 40), put32(26, 32), put32(30, 64), put16(34, 1), put16(36, 4), put32(42, 640);
  uint8_t* entry = &b[62 + 4 * index];
  entry[0] = uint8_t(rgb), entry[1] = uint8_t(rgb >> 8), entry[2] = uint8_t(rgb >> 16);
  for (size_t at = 126; at < 638; ++at) b[at] = uint8_t(index << 4 | index);
  return b;
}

std::vector<uint8_t> image_of(int tree, int object) {
  long size = 0;
  void* image = qe_get_image(tree, object, &size);
  std::vector<uint8_t> bytes;
  if (image && size > 0) bytes.assign(static_cast<uint8_t*>(image), static_cast<uint8_t*>(image) + size);
  if (image) qe_free(image);
  return bytes;
}

int windows_shown() {
  std::vector<qe_window_stack_rec> stack(256);
  return qe_get_window_stack(stack.data(), 256, 0);
}

// The file manager: answers with the path the driver left in "answer".
QE_CHILD(icon_selector) {
  if (!start_driver("VarnokMan")) return 40;
  const auto lines = qe::test::read_lines(std::string(std::getenv("QE_TEST_DIR")) + "/answer");
  qe::test::answer_selector(qe::test::selector_slot(argc, argv), lines.empty() ? "" : lines[0], -1);
  qe_deinit_appl();
  return 0;
}

// argv: folder, driver, windows with the dialog open, whether a message box
// is awaited. Presses OK now and then: on the box once it shows, else (and
// after it) on the dialog, until the driver says the dialog returned. Writes
// "box" when a box was seen.
QE_CHILD(icon_answerer) {
  if (!start_driver("icon_answerer")) return 40;
  const std::string dir = argv[0];
  const int driver = std::atoi(argv[1]), dialog_windows = std::atoi(argv[2]);
  const bool box_awaited = std::atoi(argv[3]) != 0;
  bool box_seen = false;
  auto last = std::chrono::steady_clock::time_point{};
  const bool done = qe::test::poll_for([&] {
    if (!qe::test::read_lines(dir + "/done").empty()) return true;
    if (windows_shown() > dialog_windows) box_seen = true;
    // The selector drops what comes while it runs: OK goes again until taken.
    if ((box_seen || !box_awaited) && std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(100)) {
      qe_send_task_event(driver, -3);
      last = std::chrono::steady_clock::now();
    }
    return false;
  }, std::chrono::seconds(90));
  if (box_seen) qe::test::write_file(dir + "/box", "1\n");
  qe_deinit_appl();
  return done ? 0 : 41;
}

struct Outcome {
  bool box = false;
  std::vector<uint8_t> image;
  Object record{};
};

// One choice through button 194 ended with OK.
Outcome choose_through_selector(const std::string& dir, const std::string& answer, bool box_awaited) {
  std::remove((dir + "/done").c_str());
  std::remove((dir + "/box").c_str());
  qe::test::write_file(dir + "/answer", answer + "\n");
  const int tree = editor().tree;
  // The editor's window and the dialog's.
  const int dialog_windows = windows_shown() + 1;
  queue({194});
  const pid_t answerer = qe::test::spawn_child(
      "icon_answerer", {dir, std::to_string(qe_getpid()), std::to_string(dialog_windows), box_awaited ? "1" : "0"});
  button_properties_dialog(tree, kEdited);
  qe::test::write_file(dir + "/done", "1\n");
  qe::test::wait_child(answerer, 60000);
  while (qe_check_event() != -1) {
  }
  Outcome o;
  o.box = !qe::test::read_lines(dir + "/box").empty();
  qe__rs_change(editor().work);
  o.image = image_of(tree, kEdited);
  o.record = get(kEdited);
  return o;
}

// The screen as its copy shows it.
std::vector<uint32_t> screen(const std::string& dir) {
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  const std::string file = dir + "/screen.bmp";
  if (qe_hardcopyA(0, 0, sw, sh, 24, file.c_str()) != 0) return {};
  return qe::test::BmpCopy::read(file).px;
}

// Exit codes: 10 * case + step.
QE_CHILD(icon_driver) {
  const std::string dir = argv[0];
  if (!start_driver("icon_driver")) return 1;
  if (!open_editor("icons")) return 2;
  Editor& ed = editor();
  const int tree = ed.tree;
  Object w = get(-1);
  w.x = 100, w.y = 100, w.width = 400, w.height = 300;
  put(-1, w);
  CHECK_OR(insert(kIconButton, kEdited) == kEdited, 3);
  Object b = get(kEdited);
  // Inside the window: its y runs downwards from the top as negative values.
  b.x = 40, b.y = -100, b.width = 80, b.height = 60;
  put(kEdited, b);
  CHECK_OR(qe::test::write_file(dir + "/old.ico", icon_file(kOldColour)), 4);
  long size = 0;
  void* old_icon = qe_load_imageA((dir + "/old.ico").c_str(), 0, &size);
  CHECK_OR(old_icon, 5);
  qe__rs_change(ed.work);
  qe_set_iconW(tree, kEdited, old_icon, u"Pump");
  qe_free(old_icon);
  CHECK_OR(qe_form_draw(tree) > 0, 6);
  // A first OK settles what the dialog writes whatever it is given.
  queue({-3});
  CHECK_OR(button_properties_dialog(tree, kEdited) == 1, 7);
  const std::vector<uint8_t> old_image = image_of(tree, kEdited);
  CHECK_OR(!old_image.empty(), 8);
  const std::vector<uint32_t> old_screen = screen(dir);
  CHECK_OR(!old_screen.empty(), 9);

  const std::vector<uint8_t> good = icon_file(kNewColour, 9);
  CHECK_OR(qe::test::write_file(dir + "/text.ico", "This is no picture.\n"), 10);
  CHECK_OR(qe::test::write_file(dir + "/cut.ico", std::vector<uint8_t>(good.begin(), good.begin() + 400)), 11);
  CHECK_OR(qe::test::write_file(dir + "/new.ico", good), 12);
  const struct {
    std::string answer;
  } refused[] = {{dir + "/text.ico"}, {dir + "/cut.ico"}, {dir + "/missing.ico"}, {"/" + std::string(4999, 'a')}};
  int row = 1;
  for (const auto& c : refused) {
    ++row;
    Object before = get(kEdited);
    const Outcome o = choose_through_selector(dir, c.answer, true);
    CHECK_OR(o.box, row * 10 + 1);
    CHECK_OR(o.image == old_image, row * 10 + 2);
    before.help = o.record.help;
    CHECK_OR(std::memcmp(&before, &o.record, sizeof before) == 0, row * 10 + 3);
    CHECK_OR(screen(dir) == old_screen, row * 10 + 4);
  }

  const Outcome o = choose_through_selector(dir, dir + "/new.ico", false);
  CHECK_OR(!o.box, 91);
  CHECK_OR(!o.image.empty() && o.image != old_image, 92);
  // The button shows it: the screen changed where the button is, and only there.
  const std::vector<uint32_t> new_screen = screen(dir);
  CHECK_OR(new_screen.size() == old_screen.size(), 93);
  int changed = 0;
  for (size_t i = 0; i < new_screen.size(); ++i) changed += new_screen[i] != old_screen[i];
  CHECK_OR(changed >= 16 * 16 && changed <= b.width * b.height, 94);
  qe_deinit_appl();
  return 0;
}

TEST(ButtonIcons, PictureFilesThroughTheSelector) {
  qe::test::TempDir dir;
  const std::string bin = dir.file("bin");
  qe::test::PathFront path(bin);
  const std::string script = "#!/bin/sh\nQE_TEST_DIR='" + dir.path() + "' exec '" + qe::test::self_exe() +
                             "' --qe-child=icon_selector \"$@\"\n";
  ASSERT_TRUE(qe::test::write_file(bin + "/VarnokMan", script));
  ASSERT_EQ(chmod((bin + "/VarnokMan").c_str(), 0700), 0);
  // The exit code names the step that failed.
  EXPECT_EQ(run_on_memory_display("icon_driver", {dir.path()}), 0);
}

}  // namespace
