// QeManual as a real program against a real server on the memory display:
// the usage, a book that is not installed, the settings it writes when a book
// is closed, the font size button, and the numbers its form must hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/tools/program_client_test.h"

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
      {3, {7}},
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

}  // namespace
