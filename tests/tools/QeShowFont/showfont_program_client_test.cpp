// QeShowFont as a real program against a real server on the memory display:
// the usage, and the character-table protocol with the task that started it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/objects/windows.h"
#include "tests/server/text/qef_writer.h"
#include "tests/tools/QeShowFont/old_layout_fixture.h"
#include "tests/server/server_support.h"
#include "tests/tools/program_client_test.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

using namespace std::chrono_literals;

constexpr int kTable = 35;
constexpr int kExit = 45;

std::string showfont_binary() { return QE_BINARY_DIR "/bin/QeShowFont"; }

TEST(ShowFontUsage, PrintsItsLinesAndEndsWithOne) {
  const auto r = qe::test::run_capture({showfont_binary(), "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("QeShowFont <path> [opt]\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nfunction:              show a font\n-rmdef                 remove default characters\n"),
            std::string::npos)
      << r.output;
}

class ShowFontTable : public qe::test::ProgramClientTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_server("qeshowfont"));
    ASSERT_GE(qe::test::connect_as("showfont_tester"), 1);
  }

  void start(long offset, bool table_mode = true, const std::string& font = {}) {
    std::vector<std::string> argv{showfont_binary(), "-offset=" + std::to_string(offset)};
    if (!font.empty()) argv.push_back(font);
    if (table_mode) argv.push_back("-select=" + std::to_string(getpid()));
    editor_ = qe::test::start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}},
                                      dir_.file("log.txt"));
    ASSERT_GT(editor_, 0);
  }

  // Sends `event` once the program is registered with the server.
  void send(Qe_event event) {
    event.from = getpid();
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &event) >= 0; }, 30s))
        << qe::test::slurp(dir_.file("log.txt"));
  }

  // The value of the -57 event the program answers with.
  int answer() {
    int value = 0;
    bool got = false;
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          for (int code = qe_check_event(); code != -1 && !got; code = qe_check_event()) {
            if (code != QE_TASK_MESSAGE) continue;
            Qe_event e{};
            qe_get_event_info(&e);
            // Only the program's answer counts.
            if (e.from != editor_) continue;
            value = e.object;  // the receiver finds the value in the event's object
            got = true;
          }
          return got;
        },
        30s))
        << qe::test::slurp(dir_.file("log.txt"));
    return value;
  }

  void expect_end() {
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(editor_, 30000)), 0);
    editor_ = -1;
  }

  qe::test::TempDir dir_;
};

Qe_event event_for(int object) {
  Qe_event e{};
  e.object = object;
  e.rsc = e.dest_id = e.dest_rsc = e.dest_tree = e.dest_name = e.source_pos = -1;
  return e;
}

TEST_F(ShowFontTable, LeavingWithoutAChoiceAnswersMinusOne) {
  start(1000);
  send(event_for(kExit));
  EXPECT_EQ(answer(), -1) << qe::test::slurp(dir_.file("log.txt"));
  expect_end();
}

// The page starts at 0x40: its second cell of the top row (cells of 19) is "A".
TEST_F(ShowFontTable, ClickOnACellAnswersItsCode) {
  start(0x4F);
  Qe_event click = event_for(kTable);
  click.tree = 0;
  click.cursor_x1 = 19 + 6;
  click.cursor_y1 = 4;
  send(click);
  EXPECT_EQ(answer(), 0x41) << qe::test::slurp(dir_.file("log.txt"));
  expect_end();
}

int window_count() {
  qe_window_stack_rec records[100];
  return qe_get_window_stack(records, 100, 0);
}

TEST_F(ShowFontTable, ClickInTheEditingModeOpensTheGlyphEditor) {
  const int desktop = window_count();
  start(0x40, false);
  ASSERT_TRUE(qe::test::poll_for([&] { return window_count() == desktop + 1; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  const int before = desktop + 1;
  Qe_event click = event_for(kTable);
  click.tree = 0;
  click.cursor_x1 = 17 + 8;
  click.cursor_y1 = 4;
  send(click);
  EXPECT_TRUE(qe::test::poll_for([&] { return window_count() == before + 1; }, 30s))
      << window_count() << " " << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(kill(editor_, 0), 0);  // still running: no answer, no end
}

// Files that are no fonts: the program names them in its message and lives on.
class ShowFontBadFile : public ShowFontTable, public ::testing::WithParamInterface<int> {};

TEST_P(ShowFontBadFile, IsReportedWithoutACrash) {
  std::vector<uint8_t> image;
  if (GetParam() == 0) {
    image = qe::test::qef_image(qe::test::small_font());
    image.resize(image.size() - 3);  // glyph area cut
  } else {
    image = qe::test::old_layout_image(1, {{'A', 8, 0, 0, {"####", "####"}}}, false);
    image.resize(image.size() - 1);  // rows pass the end
  }
  const std::string path = dir_.file("Bad12.qef");
  ASSERT_TRUE(qe::test::write_file(path, std::vector<unsigned char>(image.begin(), image.end())));
  const int desktop = window_count();
  start(0, false, path);
  // The message is a window of its own; the program waits in it.
  ASSERT_TRUE(qe::test::poll_for([&] { return window_count() > desktop; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  int status = 0;
  EXPECT_EQ(waitpid(editor_, &status, WNOHANG), 0) << qe::test::slurp(dir_.file("log.txt"));
}

INSTANTIATE_TEST_SUITE_P(Files, ShowFontBadFile, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "CutFile" : "OldLayoutRowsPastTheEnd"; });

// What the window and the save dialog show are values, not their formats;
// a "%" in the font's path stays as it is.
TEST_F(ShowFontTable, ShowsValuesAndPathsAsTheyAre) {
  const auto image = qe::test::qef_image(qe::test::small_font());
  const std::string path = dir_.file("100%s%d12.qef");
  ASSERT_TRUE(qe::test::write_file(path, std::vector<unsigned char>(image.begin(), image.end())));
  start(0x40, false, path);
  qe::test::AreaView area;
  ASSERT_TRUE(area.open(display_));
  // The program's texts, read through its resource.
  const auto shown = [&](int tree, int object) -> std::string {
    for (int32_t i = 1; i < area.tasks(); ++i) {
      const task_entry* e = area.entry(i);
      if (e->pid != editor_ || e->resources[0] == 255) continue;
      if (qe__rs_change(e->resources[0]) < 0) return "<no resource>";
      char text[512] = {};
      qe_get_textA(tree, object, text, 0);
      return text;
    }
    return "<no task>";
  };
  constexpr int kMain = 0, kSave = 3, kFirstCode = 57, kLastRow = 58, kFileName = 21, kFaceName = 23;
  struct Case {
    int tree, object;
    std::string text;
  } cases[] = {
      {kMain, kFirstCode, "0040"},
      {kMain, kLastRow, "0130"},  // 16 rows of 16
      {kSave, kFileName, path},
  };
  for (const Case& c : cases) {
    std::string last;
    EXPECT_TRUE(qe::test::poll_for([&] { return (last = shown(c.tree, c.object)) == c.text; }, 30s))
        << c.tree << "/" << c.object << " shows \"" << last << "\"\n" << qe::test::slurp(dir_.file("log.txt"));
  }
  EXPECT_EQ(shown(kSave, kFaceName).find('%'), std::string::npos) << shown(kSave, kFaceName);
}

// Callers and the installation rely on these numbers: each tree and object exists.
TEST_F(ShowFontTable, FormHoldsEveryTreeAndObject) {
  const int rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeShowFont.rsc");
  ASSERT_GE(rsc, 0);
  const std::vector<std::pair<int, std::vector<int>>> trees{
      {0, {5, 7, 18, 32, 33, 34, 35, 39, 40, 42, 43, 45, 46, 47, 52, 57, 58, 59, 81, 82, 98, 99}},
      {3, {21, 23, 25, 27}},
      {7, {1, 3, 4}},
      {8, {12, 14, 15, 51, 54, 55, 56, 72}},
      {9, {36, 37, 38, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 71, 74, 75, 189}},
      {14, {86, 88, 90, 94, 95, 96}},
      {1, {}}, {2, {}}, {4, {}}, {5, {}}, {6, {}}, {10, {}}};
  for (const auto& [tree, objects] : trees) {
    qe::Object o{};
    EXPECT_GE(qe_get_obj_desc(tree, -1, &o), 0) << "tree " << tree;
    for (int object : objects) EXPECT_GE(qe_get_obj_desc(tree, object, &o), 0) << tree << ", " << object;
  }
}

}  // namespace
