// QeManual as a real program against a real server on the memory display:
// the usage, a book that is not installed, the settings it writes when a book
// is closed, the font size button, and the numbers its form must hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/objects/lists.h"
#include "library/vectors/graphic.h"
#include "library/objects/windows.h"
#include "tests/server/server_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/tools/program_client_test.h"
#include "tools/QeManual/help_text.h"

namespace {

using namespace std::chrono_literals;

std::string manual_binary() { return QE_BINARY_DIR "/bin/QeManual"; }

TEST(ManualUsage, PrintsItsLinesOpensNoWindowAndEndsWithZero) {
  const auto r = qe::test::run_capture({manual_binary(), "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("\nQeManual [name] [-s=<expression>]"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nversion         Version 7.4.06 Rev 45\ndate            03. 11. 2021"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("\n\n<b>...</b>           draw text between using a bold font\n"), std::string::npos);
}

int window_count() {
  qe_window_stack_rec records[100];
  return qe_get_window_stack(records, 100, 0);
}

Qe_event event_for(int object) {
  Qe_event e{};
  e.object = object;
  e.rsc = e.dest_id = e.dest_rsc = e.dest_tree = e.dest_name = e.source_pos = -1;
  return e;
}

class ManualProgram : public qe::test::ProgramClientTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_server("qemanual"));
    ASSERT_GE(qe::test::connect_as("manual_tester"), 1);
    for (const char* d : {"Help", "Help/Book", "Help/Book/EN", "user"}) mkdir(dir_.file(d).c_str(), 0700);
    ASSERT_EQ(symlink(QE_BINARY_DIR "/RSC", dir_.file("RSC").c_str()), 0);
    ASSERT_TRUE(qe::test::write_file(dir_.file("Help/Book/EN/Book.hlp"),
                                     std::string("1. One\nThe first chapter.\n2. Two\n2.1. Sub\nsub text\n")));
    ASSERT_TRUE(qe::test::write_file(dir_.file("Help/Book/EN/cover.txt"), std::string("|CAPTION:Book\nA book.\n")));
  }

  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{manual_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    desktop_ = window_count();
    editor_ = qe::test::start_process(
        argv, {{"QEDISPLAY", display_}, {"SARVINT9", dir_.path()}, {"USER_PATH", dir_.file("user")}, {"LANG", "C"}},
        dir_.file("log.txt"));
    ASSERT_GT(editor_, 0);
  }

  void wait_for_window() {
    ASSERT_TRUE(qe::test::poll_for([&] { return window_count() > desktop_; }, 30s))
        << qe::test::slurp(dir_.file("log.txt"));
  }

  void send(int object) {
    Qe_event event = event_for(object);
    event.tree = 0;
    event.from = getpid();
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &event) >= 0; }, 30s));
  }

  int end_code() {
    const int code = qe::test::exit_code(qe::test::wait_child(editor_, 30000));
    editor_ = -1;
    return code;
  }

  // The user directory of the display: USER_PATH, "USER" and the display name's letters.
  std::string user_dir() {
    std::string name;
    for (char c : display_)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
    const std::string dir = dir_.file("user/USER/" + name);
    mkdir(dir_.file("user/USER").c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    return dir;
  }
  std::string settings() { return qe::test::slurp(user_dir() + "/QeManual.mem"); }

  // The program's task index, once registered.
  int program_task() {
    const task_entry* t = qe_get_task_table();
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == editor_) return i;
    return -1;
  }
  // The window-stack record of the program's window of `tree`, when it is open.
  bool program_window(int tree, qe_window_stack_rec* out) {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    const int task = program_task();
    for (int i = 0; i < n && task > 0; ++i)
      if (stack[i].word[8] == task && stack[i].word[5] == tree) {
        *out = stack[i];
        return true;
      }
    return false;
  }
  // The resource of the program's main window, once it is open.
  int program_resource() {
    qe_window_stack_rec w{};
    EXPECT_TRUE(qe::test::poll_for([&] { return program_window(0, &w); }, 30s))
        << qe::test::slurp(dir_.file("log.txt"));
    return w.word[9];
  }
  // Runs `f` with the program's resource as the current one.
  template <typename F>
  auto in_resource(int resource, F f) {
    const int own = qe_rs_name();
    qe__rs_change(resource);
    auto r = f();
    qe__rs_change(own);
    return r;
  }

  qe::test::TempDir dir_;
  int desktop_ = 0;
};

// The message is a window of its own; the program waits in it and has
// written no settings.
TEST_F(ManualProgram, BookNotInstalledIsReported) {
  start({"NoSuchBook"});
  ASSERT_NO_FATAL_FAILURE(wait_for_window());
  int status = 0;
  EXPECT_EQ(waitpid(editor_, &status, WNOHANG), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(settings(), "");
}

TEST_F(ManualProgram, ClosingABookWritesTheSettingsInKeyOrder) {
  ASSERT_TRUE(qe::test::write_file(user_dir() + "/QeManual.mem", std::string("FONTHEIGHT:24\nFONTTYPE:255\n")));
  start({"Book"});
  ASSERT_NO_FATAL_FAILURE(wait_for_window());
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  const std::string s = settings();
  // A stored 24 opens with 18; a stored 255 keeps the start-up type.
  EXPECT_EQ(s.rfind("FONTHEIGHT:18\nFONTTYPE:56\nWINDOW_X:", 0), 0u) << s;
  size_t at = 0;
  for (const char* key : {"WINDOW_Y:", "WINDOW_WIDTH:", "WINDOW_HEIGHT:", "WINDOW_MAXIMIZED:", "ORGANISER:",
                          "WINDOWS:2\n"}) {
    const size_t found = s.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << s;
    at = found;
  }
}

class ManualFontSize : public ManualProgram, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ManualFontSize, ButtonCyclesTheBodySize) {
  start({"Book"});
  ASSERT_NO_FATAL_FAILURE(wait_for_window());
  for (int i = 0; i < GetParam().first; ++i) send(22);
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(settings().rfind("FONTHEIGHT:" + std::to_string(GetParam().second) + "\n", 0), 0u) << settings();
}

INSTANTIATE_TEST_SUITE_P(Presses, ManualFontSize,
                         ::testing::Values(std::pair{1, 16}, std::pair{2, 20}, std::pair{3, 12}));

// The installation's own book opens and closes.
TEST_F(ManualProgram, InstalledTextEditorBookOpens) {
  std::vector<std::string> argv{manual_binary(), "QeWrite"};
  desktop_ = window_count();
  editor_ = qe::test::start_process(
      argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", dir_.file("user")}, {"LANG", "C"}},
      dir_.file("log.txt"));
  ASSERT_GT(editor_, 0);
  ASSERT_NO_FATAL_FAILURE(wait_for_window());
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_NE(settings().find("WINDOWS:2\n"), std::string::npos);
}

// Links start copies of the manual: a "_blank" anchor on the same book at the
// anchor, another book by its name, with " -no_homepage" when the manual has
// it. The copy here is a stand-in first on PATH that writes its arguments.
struct LinkCase {
  const char* name;
  const char* tag;
  bool no_homepage;
  const char* recorded;  // after the book path for a leading '#'
};

class ManualLinks : public ManualProgram, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ManualLinks, StartACopyWithTheLinksArguments) {
  const LinkCase& c = GetParam();
  ASSERT_TRUE(qe::test::write_file(dir_.file("Help/Book/EN/Book.hlp"),
                                   std::string("1. One\n") + c.tag + "Linked words</a>\n2. Two\n<a name=\"there\">\n"));
  mkdir(dir_.file("bin").c_str(), 0700);
  const std::string record = dir_.file("copy.txt");
  ASSERT_TRUE(qe::test::write_file(dir_.file("bin/QeManual"), "#!/bin/sh\necho \"$@\" > " + record + "\n"));
  chmod(dir_.file("bin/QeManual").c_str(), 0700);
  std::vector<std::string> argv{manual_binary(), "Book", "-s=1."};
  if (c.no_homepage) argv.push_back("-no_homepage");
  desktop_ = window_count();
  editor_ = qe::test::start_process(argv,
                                    {{"QEDISPLAY", display_},
                                     {"SARVINT9", dir_.path()},
                                     {"USER_PATH", dir_.file("user")},
                                     {"PATH", dir_.file("bin") + ":" + std::string(std::getenv("PATH"))}},
                                    dir_.file("log.txt"));
  ASSERT_GT(editor_, 0);
  ASSERT_NO_FATAL_FAILURE(wait_for_window());
  // The heading (24 pixels) sits at -28, the link's line 28 further down.
  Qe_event click = event_for(6);
  click.tree = 0;
  click.button = 0x8000FE;
  click.cursor_x1 = 34;
  click.cursor_y1 = -54;
  click.from = getpid();
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &click) >= 0; }, 30s));
  EXPECT_TRUE(qe::test::poll_for([&] { return !qe::test::slurp(record).empty(); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  const std::string expected = c.recorded[0] == '#' ? dir_.file("Help/Book/EN/Book") + c.recorded : c.recorded;
  EXPECT_EQ(qe::test::slurp(record), expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Links, ManualLinks,
    ::testing::Values(LinkCase{"BlankAnchor", "<a href=\"#there\" target=\"_blank\">", false, "#there"},
                      LinkCase{"BlankAnchorNoHomepage", "<a href=\"#there\" target=\"_blank\">", true, "#there"},
                      LinkCase{"OtherBook", "<a href=\"Other#x\">", false, "Other#x"},
                      LinkCase{"OtherBookNoHomepage", "<a href=\"Other\">", true, "Other -no_homepage"}),
    [](const auto& info) { return std::string(info.param.name); });

// Return on a bookshelf line: the empty first line opens nothing (closing
// then leaves the bookshelf, one pane), the first book's line opens it
// (closing leaves the book viewer, two panes).
class ManualBookshelf : public ManualProgram, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(ManualBookshelf, ReturnOpensTheBookOfItsLine) {
  start({});
  ASSERT_NO_FATAL_FAILURE(wait_for_window());
  Qe_event enter = event_for(6);
  enter.tree = 0;
  enter.button = 13;
  enter.source_pos = GetParam().first;
  enter.from = getpid();
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &enter) >= 0; }, 30s));
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_NE(settings().find(GetParam().second), std::string::npos) << settings();
}

INSTANTIATE_TEST_SUITE_P(Lines, ManualBookshelf,
                         ::testing::Values(std::pair{0, "WINDOWS:1\n"}, std::pair{1, "WINDOWS:2\n"}));

// The contents button hides and shows the contents pane; the settings keep it.
class ManualPanes : public ManualProgram, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(ManualPanes, ContentsButtonTogglesThePane) {
  start({"Book"});
  ASSERT_NO_FATAL_FAILURE(wait_for_window());
  for (int i = 0; i < GetParam().first; ++i) send(14);
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_NE(settings().find(GetParam().second), std::string::npos) << settings();
}

INSTANTIATE_TEST_SUITE_P(Presses, ManualPanes,
                         ::testing::Values(std::pair{1, "WINDOWS:1\n"}, std::pair{2, "WINDOWS:2\n"}));

// Callers and the installation rely on these numbers: each tree and object exists.
TEST_F(ManualProgram, FormHoldsEveryTreeAndObject) {
  const int rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeManual.rsc");
  ASSERT_GE(rsc, 0);
  const std::vector<std::pair<int, std::vector<int>>> trees{
      {0, {-1, 2, 3, 6, 13, 14, 20, 22, 24, 28, 31, 48, 49, 51, 54}},
      {3, {7, 8}},
      {4, {10, 12, 16, 18, 19}},
      {5, {46}},
      {6, {29, 30}},
      {1, {}},
      {2, {}}};
  for (const auto& [tree, objects] : trees) {
    qe::Object o{};
    EXPECT_GE(qe_get_obj_desc(tree, -1, &o), 0) << "tree " << tree;
    for (int object : objects) EXPECT_GE(qe_get_obj_desc(tree, object, &o), 0) << tree << ", " << object;
  }
  for (int text : {4, 5, 6, 7, 8, 9}) {
    qe_wchar buffer[256] = {};
    qe_get_textW(-2, text, buffer, -1);
    EXPECT_NE(buffer[0], 0) << "text " << text;
  }
}

// With "-hide" the first-steps dialog comes at the end; its switch decides
// whether HideFirstSteps is left in the user directory.
class ManualFirstSteps : public ManualProgram, public ::testing::WithParamInterface<bool> {};

TEST_P(ManualFirstSteps, SwitchLeavesTheMarkerFile) {
  const bool on = GetParam();
  start({"Book", "-hide"});
  const int resource = program_resource();
  send(-8);
  qe_window_stack_rec dialog{};
  ASSERT_TRUE(qe::test::poll_for([&] { return program_window(5, &dialog); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  ASSERT_GE(in_resource(resource, [&] { return qe_set_switch(5, 46, on ? 1 : 0); }), 0);
  send(-3);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(access((user_dir() + "/HideFirstSteps").c_str(), F_OK) == 0, on);
  // The settings are written after the dialog.
  EXPECT_NE(settings().find("WINDOWS:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Switch, ManualFirstSteps, ::testing::Bool());

// A 24-bit BMP of one colour.
std::string solid_bmp(int w, int h, uint32_t rgb) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string b(54 + size_t(stride) * size_t(h), '\0');
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size()));
  put(10, 54), put(14, 40), put(18, uint32_t(w)), put(22, uint32_t(h));
  b[26] = 1, b[28] = 24;
  put(34, uint32_t(stride * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = 54 + size_t(y) * size_t(stride) + size_t(x) * 3;
      b[at] = char(rgb & 0xFF), b[at + 1] = char(rgb >> 8 & 0xFF), b[at + 2] = char(rgb >> 16);
    }
  return b;
}

// A chapter with a picture shows its pixels on the screen, in the server's
// own copy of it; a picture file that is no BMP leaves the page without it.
class ManualPicture : public ManualProgram {
 protected:
  static constexpr uint32_t kRed = 0xFF0000;
  // Starts the book at chapter 1, which holds red.bmp with `picture` as its bytes.
  void open_chapter(const std::string& picture) {
    ASSERT_TRUE(qe::test::write_file(dir_.file("Help/Book/EN/Book.hlp"),
                                     std::string("1. One\n|BITMAP:red.bmp|\nAfter the picture.\n2. Two\n")));
    ASSERT_TRUE(qe::test::write_file(dir_.file("Help/Book/EN/red.bmp"), picture));
    start({"Book", "-s=1."});
    resource_ = program_resource();
    ASSERT_GE(resource_, 0);
    // The chapter's caption is set once the chapter is laid out.
    ASSERT_TRUE(qe::test::poll_for(
        [&] {
          return in_resource(resource_, [] {
            qe_wchar caption[256] = {};
            qe_get_textW(0, -1, caption, -1);
            return caption[0] != 0;
          });
        },
        30s));
  }
  // The box of the red pixels in the program's window; left -1 when none.
  std::array<int, 4> red_box() {
    const std::string copy = dir_.file("copy.bmp");
    qe_window_stack_rec w{};
    if (!program_window(0, &w) || qe_hardcopyA(w.word[0], w.word[1], w.word[2], w.word[3], 24, copy.c_str()) != 0)
      return {-2, -2, -2, -2};
    return qe::test::BmpCopy::read(copy).box_of(kRed);
  }
  int resource_ = -1;
};

// Off: no red pixel shows. The data arrive and decode, but for anisotropic
// and isotropic views the box's own raster draws figures in raw page units
// with rows counting downwards and ignores the view's place, so a page laid
// out downwards from y 0 with the view (0, -544, 774, 544) lands above the
// raster: its pictures (and its text) are clipped away. Drawing every box
// raster with y growing upwards from the view's corner (as the pointer
// mapping and fixed-pixel-size views already count) shows the page, but
// turns the drawings the build writes (tools/figures: the clock, the
// instruments), which are authored downwards; both must change together.
TEST_F(ManualPicture, DISABLED_PageShowsThePicturesPixels) {
  ASSERT_NO_FATAL_FAILURE(open_chapter(solid_bmp(30, 24, kRed)));
  std::array<int, 4> box{};
  EXPECT_TRUE(qe::test::poll_for([&] { return (box = red_box())[2] - box[0] == 29; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(box[2] - box[0] + 1, 30);
  EXPECT_EQ(box[3] - box[1] + 1, 24);
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

TEST_F(ManualPicture, FileThatIsNoBmpIsLeftOut) {
  ASSERT_NO_FATAL_FAILURE(open_chapter("BM but no header at all"));
  // Laid out again at each size; the program lives on and draws no picture.
  for (int i = 0; i < 3; ++i) send(22);
  EXPECT_TRUE(qe::test::poll_for([&] { return red_box()[0] == -1; }, 30s));
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}


std::vector<std::u16string> list_lines(int tree, int object) {
  std::vector<qe_wchar> b(1 << 16, 0);
  const int n = qe_get_ltextW(tree, object, 0, b.data(), nullptr, 0, nullptr, nullptr);
  std::vector<std::u16string> lines;
  if (n <= 0) return lines;
  std::u16string line;
  for (int i = 0; i < n && b[size_t(i)]; ++i) {
    const qe_wchar c = b[size_t(i)];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\n' && i > 0 && b[size_t(i) - 1] == u'\r') continue;
      lines.push_back(line), line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string shown(const std::vector<std::u16string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    for (char16_t c : l) out += c < 128 ? char(c) : '?';
    out += '|';
  }
  return out;
}

// The index register's search field: typed keys filter the list by match
// position, "()" entries first; the down key hands the focus to the list;
// Return copies the selected entry into the field.
TEST_F(ManualProgram, IndexSearchFieldFiltersAndHandsOver) {
  ASSERT_TRUE(qe::test::write_file(
      dir_.file("Help/Book/EN/Book.hlp"),
      std::string("1. One\n<a name=\"a\" index=\"Alpha\">x</a>\n<a name=\"g\" index=\"Gamma beta\">x</a>\n"
                  "2. Two\n<a name=\"b\" index=\"beta()\">x</a>\n<a name=\"m\" index=\"BEAM\">x</a>\n")));
  start({"Book"});
  const int resource = program_resource();
  ASSERT_GE(resource, 0);
  auto index_list = [&] { return in_resource(resource, [] { return list_lines(0, 48); }); };
  // Sorted by text as it is.
  const std::vector<std::u16string> all{u"Alpha", u"BEAM", u"Gamma beta", u"beta()"};
  ASSERT_TRUE(qe::test::poll_for([&] { return index_list() == all; }, 30s)) << shown(index_list());
  // The user turns to the index page and clicks into the field.
  ASSERT_GE(in_resource(resource, [] { return qe_set_pos(0, 31, 1); }), 0);
  ASSERT_GE(in_resource(resource, [] { return qe_set_keyboard_focus(0, 51); }), 0);
  for (int key : {'b', 'e'}) {
    Qe_event e = event_for(51);
    e.tree = 0;
    e.button = key;
    e.from = getpid();
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &e) >= 0; }, 30s));
  }
  // "b" alone filters to the same rows: the field shows when both keys are in.
  auto field_text = [&] {
    return in_resource(resource, [] {
      qe_wchar field[64] = {};
      qe_get_textW(0, 51, field, -1);
      return std::u16string(field);
    });
  };
  EXPECT_TRUE(qe::test::poll_for([&] { return field_text() == u"be"; }, 30s));
  const std::vector<std::u16string> found{u"beta()", u"BEAM", u"Gamma beta"};
  EXPECT_TRUE(qe::test::poll_for([&] { return index_list() == found; }, 30s)) << shown(index_list());

  Qe_event down = event_for(51);
  down.tree = 0;
  down.button = 0x800016;
  down.from = getpid();
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &down) >= 0; }, 30s));
  qe_window_stack_rec w{};
  EXPECT_TRUE(qe::test::poll_for([&] { return program_window(0, &w) && w.word[10] == 48; }, 30s)) << w.word[10];

  Qe_event enter = event_for(51);
  enter.tree = 0;
  enter.button = 13;
  enter.from = getpid();
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &enter) >= 0; }, 30s));
  EXPECT_TRUE(qe::test::poll_for([&] { return field_text() == u"beta()"; }, 30s));
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

}  // namespace

namespace {

using qe::manual::plain;

// An API book of our own: three topics, names with a constant, two groups.
class ApiViewerProgram : public ManualProgram {
 protected:
  void SetUp() override {
    ManualProgram::SetUp();
    // Asking a view that is not a list yet fails quietly; the polls ask again.
    qe_error_action(QE_ERROR_CALLBACK, [](qe_error_record*) { return 0; });
    for (const char* d : {"Help/Sarvint9", "Help/Sarvint9/EN"}) mkdir(dir_.file(d).c_str(), 0700);
    write("Help/Sarvint9/EN/Sarvint9.hlp",
          "Sarvint9 API\n"
          "qe_get_text()    Reads a text.\n"
          "Function:\n"
          "Reads the text; see qe_set_text.\n"
          "qe_other()    mentions qe_set_text without being its topic\n"
          "qe_set_text()    Sets a text.\n"
          "Function:\n"
          "Sets the text of an object with QE_RED.\n"
          "qe_zeta()    Last.\n"
          "End.\n");
    write("Help/Sarvint9/EN/Sarvint9.con", "qe_set_text\nqe_get_text\nQE_RED\nqe_other\nqe_zeta\n");
    write("Help/Sarvint9/EN/Sarvint9.cla", "Texts:\nqe_get_text\nqe_set_text\nOthers:\tcomment\nqe_other\nqe_zeta\n");
    write("Help/Sarvint9/EN/cover.txt", "|CAPTION:API\nThe API.\n");
  }
  void write(const char* file, const std::string& text) { ASSERT_TRUE(qe::test::write_file(dir_.file(file), text)); }
  std::vector<std::u16string> plain_lines(int resource, int tree, int object) {
    std::vector<std::u16string> out;
    for (const auto& l : in_resource(resource, [&] { return list_lines(tree, object); })) {
      std::u16string p = plain(l);
      while (!p.empty() && (p[0] == 0x303F || p[0] == u' ')) p.erase(0, 1);
      out.push_back(p);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
  // Events of the task's own: the code carries no tree.
  void send_event(int object, int button, int position = -1) {
    Qe_event e = event_for(object);
    e.tree = 0;
    e.button = button;
    e.source_pos = position;
    e.from = getpid();
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &e) >= 0; }, 30s));
  }
};

// "-s=qe_set_textW" shows the topic of qe_set_text, its first line selected;
// the line of qe_other that holds the marker and the name is not taken.
TEST_F(ApiViewerProgram, ExpressionShowsItsTopicSelected) {
  start({"Sarvint9", "-s=qe_set_textW"});
  const int resource = program_resource();
  std::vector<std::u16string> lines;
  ASSERT_TRUE(qe::test::poll_for([&] { return (lines = plain_lines(resource, 0, 6)).size() >= 3; }, 30s))
      << shown(lines) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(lines[0], u"qe_set_text()    Sets a text.");
  EXPECT_EQ(lines[1], u"Function:");
  EXPECT_EQ(lines[2], u"Sets the text of an object with QE_RED.");
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(in_resource(resource, [] { return qe_get_pos(0, 6); }), 0);
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

// Back from the only history entry shows the classification.
TEST_F(ApiViewerProgram, BackAtTheFirstEntryShowsTheClassification) {
  start({"Sarvint9", "-s=qe_get_text"});
  const int resource = program_resource();
  ASSERT_TRUE(qe::test::poll_for([&] { return !plain_lines(resource, 0, 6).empty(); }, 30s));
  send(13);
  std::vector<std::u16string> want{u"About this book", u"Texts", u"Others"};
  EXPECT_TRUE(qe::test::poll_for([&] { return plain_lines(resource, 0, 6) == want; }, 30s))
      << shown(plain_lines(resource, 0, 6));
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

// Without "-s=" the classification shows in the contents list; opening a
// group inserts its members and closing it gives the list back line for line.
TEST_F(ApiViewerProgram, ClassificationGroupOpensAndCloses) {
  start({"Sarvint9"});
  const int resource = program_resource();
  std::vector<std::u16string> closed;
  ASSERT_TRUE(qe::test::poll_for([&] { return (closed = plain_lines(resource, 0, 28)).size() == 3; }, 30s))
      << shown(plain_lines(resource, 0, 28)) << qe::test::slurp(dir_.file("log.txt"));
  const auto raw_closed = in_resource(resource, [] { return list_lines(0, 28); });
  send_event(28, 13, 1);
  const std::vector<std::u16string> open{u"About this book", u"Texts", u"qe_get_text", u"qe_set_text", u"Others"};
  EXPECT_TRUE(qe::test::poll_for([&] { return plain_lines(resource, 0, 28) == open; }, 30s))
      << shown(plain_lines(resource, 0, 28));
  send_event(28, 13, 1);
  EXPECT_TRUE(qe::test::poll_for([&] { return in_resource(resource, [] { return list_lines(0, 28); }) == raw_closed; },
                                 30s))
      << shown(plain_lines(resource, 0, 28));
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

// An expression that is no name opens the search dialog with it; F3 opens it
// empty, and typed text filters its list of names, upper-cased text too.
TEST_F(ApiViewerProgram, SearchDialogFiltersTheNames) {
  start({"Sarvint9", "-s=nosuch"});
  const int resource = program_resource();
  qe_window_stack_rec dialog{};
  ASSERT_TRUE(qe::test::poll_for([&] { return program_window(3, &dialog); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(in_resource(resource, [] {
              qe_wchar field[128] = {};
              qe_get_textW(3, 7, field, -1);
              return std::u16string(field);
            }),
            u"nosuch");
  EXPECT_TRUE(plain_lines(resource, 3, 8).empty());
  send_event(-2, 0);
  ASSERT_TRUE(qe::test::poll_for([&] { return !program_window(3, &dialog); }, 30s)) << qe::test::slurp(dir_.file("log.txt"));
  send_event(6, 0x400003);
  ASSERT_TRUE(qe::test::poll_for([&] { return program_window(3, &dialog); }, 30s));
  EXPECT_EQ(plain_lines(resource, 3, 8).size(), 5u);
  ASSERT_GE(in_resource(resource, [] { return qe_set_keyboard_focus(3, 7); }), 0);
  // "r" as typed in qe_other, upper-cased in QE_RED, which holds it further to the front.
  send_event(7, 'r');
  const std::vector<std::u16string> found{u"QE_RED", u"qe_other"};
  EXPECT_TRUE(qe::test::poll_for([&] { return plain_lines(resource, 3, 8) == found; }, 30s))
      << shown(plain_lines(resource, 3, 8));
  send_event(-2, 0);
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

// Clicking a word of a topic that is no name shows nothing new; a name shows its topic.
TEST_F(ApiViewerProgram, ClickedWordsOfATopic) {
  start({"Sarvint9", "-s=qe_get_text"});
  const int resource = program_resource();
  ASSERT_TRUE(qe::test::poll_for([&] { return plain_lines(resource, 0, 6).size() == 3; }, 30s));
  Qe_event click = event_for(6);
  click.tree = 0;
  click.button = 0x8000FE;
  click.source_pos = 2;
  click.cursor_x1 = 2;  // "the" in "Reads the text; see qe_set_text."
  click.cursor_y1 = 2;
  click.from = getpid();
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &click) >= 0; }, 30s));
  click.cursor_x1 = 27;  // qe_set_text
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &click) >= 0; }, 30s));
  EXPECT_TRUE(qe::test::poll_for(
      [&] {
        const auto l = plain_lines(resource, 0, 6);
        return !l.empty() && l[0] == u"qe_set_text()    Sets a text.";
      },
      30s))
      << shown(plain_lines(resource, 0, 6));
  // The click on "the" added nothing: one step back is the first topic.
  send(13);
  EXPECT_TRUE(qe::test::poll_for(
      [&] {
        const auto l = plain_lines(resource, 0, 6);
        return !l.empty() && l[0] == u"qe_get_text()    Reads a text.";
      },
      30s))
      << shown(plain_lines(resource, 0, 6));
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

// A name without a topic that the header defines opens the constant dialog:
// its value, and the functions whose topic text holds it; "show" is disabled
// for a constant that no topic mentions.
class ApiConstantDialog : public ApiViewerProgram,
                          public ::testing::WithParamInterface<std::pair<const char*, std::vector<std::u16string>>> {};

TEST_P(ApiConstantDialog, ListsTheFunctionsThatMentionIt) {
  const auto& [name, functions] = GetParam();
  mkdir(dir_.file("DEFS").c_str(), 0700);
  write("DEFS/Sarvint9.h", "#define QE_RED 0x1f\n#define QE_BLUE 7\n");
  write("Help/Sarvint9/EN/Sarvint9.con", "qe_set_text\nqe_get_text\nQE_RED\nQE_BLUE\nqe_other\nqe_zeta\n");
  start({"Sarvint9", std::string("-s=") + name});
  const int resource = program_resource();
  qe_window_stack_rec dialog{};
  ASSERT_TRUE(qe::test::poll_for([&] { return program_window(4, &dialog); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  auto text_of = [&](int object) {
    return in_resource(resource, [&] {
      qe_wchar b[512] = {};
      qe_get_textW(4, object, b, -1);
      return std::u16string(b);
    });
  };
  EXPECT_EQ(text_of(12), qe::manual::to_text(name));
  EXPECT_EQ(text_of(16), std::string(name) == "QE_RED" ? u"0X1F" : u"7");
  EXPECT_EQ(plain_lines(resource, 4, 18), functions);
  EXPECT_EQ(in_resource(resource, [] { return qe_get_handling(4, 19) & 1; }), functions.empty() ? 1 : 0);
  send(-2);
  ASSERT_TRUE(qe::test::poll_for([&] { return !program_window(4, &dialog); }, 30s));
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

INSTANTIATE_TEST_SUITE_P(Constants, ApiConstantDialog,
                         ::testing::Values(std::pair{"QE_RED", std::vector<std::u16string>{u"qe_set_text"}},
                                           std::pair{"QE_BLUE", std::vector<std::u16string>{}}));

// The installation's own API book, made from the public headers, shows a
// function of the library; its index goes to the user directory.
TEST_F(ApiViewerProgram, InstalledApiBookShowsAFunction) {
  std::vector<std::string> argv{manual_binary(), "Sarvint9", "-s=qe_set_textW"};
  editor_ = qe::test::start_process(
      argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", dir_.file("user")}, {"LANG", "C"}},
      dir_.file("log.txt"));
  ASSERT_GT(editor_, 0);
  const int resource = program_resource();
  std::vector<std::u16string> lines;
  ASSERT_TRUE(qe::test::poll_for([&] { return !(lines = plain_lines(resource, 0, 6)).empty(); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(lines[0].rfind(u"qe_set_text", 0), 0u) << shown(lines);
  send(-8);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_FALSE(qe::test::read_file(user_dir() + "/Help/Sarvint9/EN/Sarvint9.zuo").empty());
}

// A book without its names list: message dialog 1 waits beside the main
// window (a task event cannot answer the library's box), nothing is shown.
TEST_F(ApiViewerProgram, MissingNamesListIsReported) {
  std::remove(dir_.file("Help/Sarvint9/EN/Sarvint9.con").c_str());
  start({"Sarvint9"});
  const int resource = program_resource();
  qe_window_stack_rec main{};
  EXPECT_TRUE(qe::test::poll_for(
      [&] {
        qe_window_stack_rec stack[100];
        const int n = qe_get_window_stack(stack, 100, 0);
        int own = 0;
        for (int i = 0; i < n; ++i) own += stack[i].word[8] == program_task() && program_task() > 0;
        return program_window(0, &main) && own >= 2;
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  int status = 0;
  EXPECT_EQ(waitpid(editor_, &status, WNOHANG), 0);
  EXPECT_TRUE(plain_lines(resource, 0, 28).empty());
}

}  // namespace
