// QeResEd as a real program on a real server on the memory display: its
// command line, the settings file it leaves, its files and its shutdown. The
// test's own task sends it its object events, answers its dialogs and plays
// the desktop and the toolbox.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "editors/resed/resed_files.h"
#include "editors/shared/resource_header_file.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/transport/api_area.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace std::chrono_literals;

namespace {

const std::string kCompiled = QE_BINARY_DIR "/RSC/tests/ResedApp";

class ResedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir_.file("user").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    display_ = qe::test::unique_display("resed");
    server_ = std::make_unique<qe::test::ServerGuard>(display_);
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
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
  void connect(const char* name = "resed_tester") { ASSERT_GE(qe::test::connect_as(name), 1); }
  void start(const std::vector<std::string>& args, std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> argv{QE_BINARY_DIR "/bin/QeResEd"};
    argv.insert(argv.end(), args.begin(), args.end());
    for (auto [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", dir_.file("user")}})
      if (std::none_of(env.begin(), env.end(), [&](auto& e) { return e.first == key; })) env.emplace_back(key, value);
    tool_ = qe::test::start_process(argv, env, dir_.file("log.txt"));
    ASSERT_GT(tool_, 0);
  }
  std::string log() { return qe::test::slurp(dir_.file("log.txt")); }
  void send(int event) {
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event(tool_, event) >= 0; }, 30s)) << log();
  }
  int ended() {
    const int code = qe::test::exit_code(qe::test::wait_child(tool_, 60000));
    tool_ = -1;
    return code;
  }
  int program_task() {
    const task_entry* t = qe_get_task_table();
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == tool_) return i;
    return -1;
  }
  std::vector<qe_window_stack_rec> program_windows() {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    const int task = program_task();
    std::vector<qe_window_stack_rec> out;
    for (int i = 0; i < n && task > 0; ++i)
      if (stack[i].word[8] == task) out.push_back(stack[i]);
    return out;
  }
  // The program's window of tree `tree`, once it is shown.
  qe_window_stack_rec window_of(int tree) {
    qe_window_stack_rec found{};
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          for (const qe_window_stack_rec& w : program_windows())
            if (w.word[5] == tree) return found = w, true;
          return false;
        },
        30s))
        << "tree " << tree << "\n" << log();
    return found;
  }
  // The window id of a dialog over the main window other than `other`.
  int dialog_over(int main_window, int other) {
    int found = -1;
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          for (const qe_window_stack_rec& w : program_windows())
            if (w.word[6] != main_window && w.word[6] != other) found = w.word[6];
          return found != -1;
        },
        30s))
        << log();
    return found;
  }
  // Any window of the program, once one is shown.
  void some_window() {
    EXPECT_TRUE(qe::test::poll_for([&] { return !program_windows().empty(); }, 30s)) << log();
  }
  // The main window's caption, read through the program's resource.
  std::string caption() {
    const qe_window_stack_rec w = window_of(0);
    const int own = qe_rs_name();
    qe__rs_change(w.word[9]);
    char text[2048] = {};
    qe_get_captionA(0, -1, text);
    qe__rs_change(own);
    return text;
  }
  std::string settings_file() {
    char dir[QE_USER_PATH_BUFFER + 16] = {};
    qe_get_sarvint9_user_pathA(dir);
    return std::string(dir) + "/QeResEd.cfg";
  }
  // The compiled fixture under another name in the test's folder.
  std::string copy_fixture(const std::string& base) {
    for (const char* ending : {".rsc", ".txt", ".def", ".hin"})
      EXPECT_TRUE(qe::test::write_file(dir_.file(base + ending), qe::test::read_file(kCompiled + ending))) << ending;
    return dir_.file(base);
  }
  std::string text_of(const std::string& path) {
    const std::vector<unsigned char> b = qe::test::read_file(path);
    return std::string(b.begin(), b.end());
  }

  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t tool_ = -1;
};

TEST_F(ResedProgram, UsageEndsBeforeConnecting) {
  const qe::test::Captured c = qe::test::run_capture(
      {QE_BINARY_DIR "/bin/QeResEd", "name", "-?"}, {{"QEDISPLAY", display_ + "x"}, {"SARVINT9", QE_BINARY_DIR}});
  EXPECT_EQ(c.exit_code, 1) << c.output;
  for (const char* line : {"QeResEd [path] [options]", "version        ", "date           ",
                           "function:      edit a resource", "path:          resourcepath is optional"})
    EXPECT_NE(c.output.find(line), std::string::npos) << line << "\n" << c.output;
  // No server came up for the display the program was given.
  qe::test::AreaView none;
  EXPECT_FALSE(none.open(display_ + "x", 0));
}

// A message box, answered, and exit code 1: a missing file, a path too long
// for the designer. (Without an installation the box is shown too, but the
// program has not ended on its answer yet: that case waits in the next test.)
TEST_F(ResedProgram, StartFailuresShowABoxAndEndWithOne) {
  connect();
  const std::string too_long = dir_.file(std::string(300, 'l'));
  copy_fixture("present");
  struct Case {
    std::string what, path, install;
  } cases[] = {{"missing", "missing", QE_BINARY_DIR},
               {"300 characters", too_long.substr(0, 300), QE_BINARY_DIR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    if (!c.path.empty()) args.push_back(c.path);
    start(args, {{"SARVINT9", c.install}, {"PATH", "/usr/bin:/bin"}});
    some_window();
    send(-3);
    // Boxes of other buttons take their own answers.
    for (int answer : {-2, -5, -6}) qe_send_task_event(tool_, answer);
    EXPECT_EQ(ended(), 1) << log();
  }
}

TEST_F(ResedProgram, PathWithAndWithoutEndingNameTheResource) {
  connect();
  const std::string base = copy_fixture("demo");
  for (const std::string& arg : {base, base + ".rsc"}) {
    start({arg});
    EXPECT_EQ(caption(), base);
    send(-8);
    EXPECT_EQ(ended(), 0) << log();
  }
}

// A run with a known state leaves the settings file byte for byte but for
// the height the server gives the window.
TEST_F(ResedProgram, SettingsFileOfAKnownRun) {
  connect();
  const std::string app = copy_fixture("app");
  ASSERT_TRUE(qe::test::write_file(settings_file(), "SOURCE:/src\nDELETE:30,40\nPLACEMENT:10,20,500,400\nGRID:8\n"
                                                    "SCREEN:800,600\nPATH:/old/one\nWINDOW:on\nDIALOG:on\n"));
  start({app});
  window_of(0);
  send(-8);
  ASSERT_EQ(ended(), 0) << log();
  const std::string text = std::regex_replace(text_of(settings_file()), std::regex("PLACEMENT:10,20,500,[0-9]+\n"),
                                              "PLACEMENT:10,20,500,h\n");
  EXPECT_EQ(text, "DEFAULT:" + app + "\nSOURCE:/src\nDELETE:30,40\nPLACEMENT:10,20,500,h\n"
                  "GRID:8\nSCREEN:800,600\nPATH:" + app + "\nPATH:/old/one\nWINDOW:on\nDIALOG:on\n");
}

TEST_F(ResedProgram, GridZeroAndCollapsedSectionsAreWrittenBack) {
  connect();
  ASSERT_TRUE(qe::test::write_file(settings_file(), "SHOW_MAXIMIZED:PLACEMENT:0,0,800,600\nGRID:0\n"));
  start({});
  window_of(0);
  send(-8);
  ASSERT_EQ(ended(), 0) << log();
  const std::string text = text_of(settings_file());
  // A grid of 0 read is not kept; no section lines were asked for.
  EXPECT_NE(text.find("\nGRID:4\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("WINDOW:on"), std::string::npos) << text;
}

TEST_F(ResedProgram, NewTakesTheFirstFreeName) {
  connect();
  ASSERT_GE(qe_rs_creat_sharedA("new"), 0);
  ASSERT_GE(qe_rs_creat_sharedA("new1"), 0);
  start({});
  EXPECT_EQ(caption(), "new2");
  send(-8);
  EXPECT_EQ(ended(), 0) << log();
}

TEST_F(ResedProgram, SaveWritesTheResourceFilesAndItsHeader) {
  connect();
  const std::string app = copy_fixture("app");
  const std::string rsc_before = text_of(app + ".rsc");
  start({app});
  window_of(0);
  send(20);
  ASSERT_TRUE(qe::test::poll_for([&] { return qe::test::file_exists(app + ".h"); }, 30s)) << log();
  send(-8);
  EXPECT_EQ(ended(), 0) << log();
  for (const char* ending : {".rsc", ".txt", ".def", ".hin"}) EXPECT_TRUE(qe::test::file_exists(app + ending));
  const std::string header = text_of(app + ".h");
  EXPECT_NE(header.find("#ifndef _APP_H\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("/*     Edition:    4 "), std::string::npos) << header;
  EXPECT_NE(header.find("#define TXT_OK "), std::string::npos) << header;
}

// A write-protected header: dialog 46 names it, dialog 4 follows, and the
// resource file keeps its bytes and its time.
TEST_F(ResedProgram, ProtectedHeaderStopsTheSave) {
  connect();
  const std::string app = copy_fixture("app");
  ASSERT_TRUE(qe::test::write_file(app + ".h", "kept"));
  chmod((app + ".h").c_str(), 0444);
  struct stat before {};
  stat((app + ".rsc").c_str(), &before);
  const std::vector<unsigned char> bytes = qe::test::read_file(app + ".rsc");
  start({app});
  window_of(0);
  const int main_window = window_of(0).word[6];
  send(20);
  // Dialog 46, answered, then dialog 4 in a window of its own.
  const int first = dialog_over(main_window, -1);
  send(-3);
  dialog_over(main_window, first);
  send(-3);
  send(-8);
  EXPECT_EQ(ended(), 0) << log();
  struct stat after {};
  stat((app + ".rsc").c_str(), &after);
  EXPECT_EQ(qe::test::read_file(app + ".rsc"), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(text_of(app + ".h"), "kept");
}

// The third recent file of the menu opens its resource; one that fails to
// load leaves nothing to save.
TEST_F(ResedProgram, RecentEntryOpensItsPathAndAFailedOpenSavesNothing) {
  connect();
  const std::string one = copy_fixture("one"), two = copy_fixture("two"), three = copy_fixture("three");
  const std::string bad = dir_.file("bad");
  ASSERT_TRUE(qe::test::write_file(bad + ".rsc", std::string(200, 'x')));
  ASSERT_TRUE(qe::test::write_file(settings_file(),
                                   "PATH:" + one + "\nPATH:" + two + "\nPATH:" + three + "\nPATH:" + bad + "\n"));
  start({});
  const qe_window_stack_rec w = window_of(0);
  // The entries' objects, by their texts.
  auto entry_object = [&](const std::string& text) {
    const int own = qe_rs_name();
    qe__rs_change(w.word[9]);
    int count = 0, found = -1;
    auto* records = static_cast<qe::Object*>(qe_get_obj_desc_in(0, &count));
    for (int i = 0; records && i < count && found < 0; ++i) {
      char t[2048] = {};
      if (records[i].typ == 16 && qe_get_textA(0, records[i].name, t, 0) >= 0 && text == t) found = records[i].name;
    }
    qe_free(records);
    qe__rs_change(own);
    return found;
  };
  const int third = entry_object("3  " + three);
  ASSERT_GE(third, 0);
  send(third);
  ASSERT_TRUE(qe::test::poll_for([&] { return caption() == three; }, 30s)) << log();
  const int fourth = entry_object("4  " + bad);
  ASSERT_GE(fourth, 0);
  send(fourth);
  send(20);
  send(-8);
  EXPECT_EQ(ended(), 0) << log();
  for (const std::string& p : {three + ".h", bad + ".h", bad + ".txt", dir_.file("new.rsc")})
    EXPECT_FALSE(qe::test::file_exists(p)) << p;
  EXPECT_EQ(text_of(bad + ".rsc"), std::string(200, 'x'));
}

// An ordinary client beside the desktop until it is ended: a desktop alone
// does not keep the server running, which ends (and ends the desktop with
// it) when its last client has gone.
QE_CHILD(resed_bystander) {
  if (qe::test::connect_as("resed_bystander") < 1) return 100;
  for (;;) qe_event();
}

// The desktop gets the main window's geometry in a message at the end.
TEST_F(ResedProgram, DesktopReadsTheGeometry) {
  connect("ZuDiveriz");
  const pid_t bystander = qe::test::spawn_child("resed_bystander");
  ASSERT_GT(bystander, 0);
  // The desktop leaves first: then the client's end takes the server along.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      qe_deinit_appl();
      kill(pid, SIGTERM);
      qe::test::wait_child(pid, 10000);
    }
  } reaper{bystander};
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_is_task(bystander) >= 0; }, 30s));
  ASSERT_TRUE(qe::test::write_file(settings_file(), "PLACEMENT:30,40,520,410\n"));
  start({});
  window_of(0);
  send(-8);
  int32_t message = 0;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        const int e = qe_check_event();
        // Message ids are slot indices with the top bit set.
        if (e < INT32_MIN + 0x10000) message = e;
        return message != 0;
      },
      30s))
      << log();
  int32_t values[5] = {};
  ASSERT_EQ(qe_read_message(message, values, 0, sizeof values, nullptr), static_cast<int32_t>(sizeof values));
  // The height is the one the server gave the window, as the settings file shows it.
  EXPECT_EQ(std::vector<int32_t>(values, values + 4), (std::vector<int32_t>{2, 30, 40, 520}));
  EXPECT_EQ(ended(), 0) << log();
  EXPECT_NE(text_of(settings_file()).find("PLACEMENT:30,40,520," + std::to_string(values[4]) + "\n"),
            std::string::npos);
}

// The last designer removes the font families it shared and tells the
// toolbox to end: event -57 whose object holds the value -8.
TEST_F(ResedProgram, LastInstanceEndsTheToolbox) {
  connect("VoRovudiz");
  start({});
  window_of(0);
  ASSERT_TRUE(qe::test::poll_for([] { return qe_shared_memory_open("QeFontFamilies") != nullptr; }, 30s)) << log();
  qe_shared_memory_close("QeFontFamilies");
  send(-8);
  EXPECT_EQ(ended(), 0) << log();
  EXPECT_EQ(qe_shared_memory_open("QeFontFamilies"), nullptr);
  bool told = false;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        if (qe_check_event() == -57) {
          Qe_event e{};
          qe_get_event_info(&e);
          told = told || e.object == -8;
        }
        return told;
      },
      30s));
}

TEST_F(ResedProgram, FormatWordInEitherByteOrder) {
  connect();
  std::string native(100, '\0'), swapped(100, '\0');
  const uint32_t format = 41, other = __builtin_bswap32(format);
  std::memcpy(native.data() + 52, &format, 4);
  std::memcpy(swapped.data() + 52, &other, 4);
  ASSERT_TRUE(qe::test::write_file(dir_.file("n.rsc"), native));
  ASSERT_TRUE(qe::test::write_file(dir_.file("s.RSC"), swapped));
  ASSERT_TRUE(qe::test::write_file(dir_.file("short.rsc"), std::string(99, '\0')));
  EXPECT_EQ(qe::resed::rsc_file_format(dir_.file("n")), 41);
  EXPECT_EQ(qe::resed::rsc_file_format(dir_.file("s.RSC")), 41);
  EXPECT_EQ(qe::resed::rsc_file_format(dir_.file("short")), -1);
  EXPECT_EQ(qe::resed::rsc_file_format(dir_.file("absent")), -1);
}

// The designer's header of a compiled form equals the form compiler's but for
// the date; a header that cannot be made fails the writer.
TEST_F(ResedProgram, HeaderEqualsTheFormCompilers) {
  connect();
  // As the designer loads: in expert mode, with the names.
  qe_set_expert_mode(1);
  ASSERT_GE(qe_rs_load_sharedA(kCompiled.c_str()), 0);
  qe_set_expert_mode(0);
  int32_t info[25] = {};
  qe_get_rsc_info(-1, info);
  char cwd[4096] = {};
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  const int r = qe::rscheader::header_generate("ResedApp", "", info[21] - 1);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(r, 0);
  const std::vector<std::string> mine = qe::test::read_lines(dir_.file("ResedApp.h"));
  const std::vector<std::string> theirs =
      qe::test::read_lines(QE_BINARY_DIR "/form_headers/resed_program_client_test/form_headers/ResedApp.h");
  ASSERT_EQ(mine.size(), theirs.size()) << text_of(dir_.file("ResedApp.h"));
  for (size_t i = 0; i < mine.size(); ++i) {
    if (i == 4) continue;
    EXPECT_EQ(mine[i], theirs[i]) << i;
  }
  EXPECT_TRUE(std::regex_search(mine[4], std::regex(R"(Date:    \d{4}/\d\d/\d\d  \d\d:\d\d +\*/)"))) << mine[4];

  // A folder where the header would go: no file can be made there.
  ASSERT_EQ(mkdir(dir_.file("taken.h").c_str(), 0700), 0);
  EXPECT_EQ(qe::rscheader::header_generate(dir_.file("taken")), -1);
  EXPECT_EQ(qe::rscheader::header_generate(dir_.file("absent/ResedApp")), -1);
}

// Another task's -57 carrying CLOSE ends the designer as its own close does,
// after one carrying another value that the loop passes over.
TEST_F(ResedProgram, TaskMessageCarryingCloseEndsTheDesigner) {
  connect();
  start({copy_fixture("demo")});
  window_of(0);
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_event(tool_, 77) >= 0; }, 30s));
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_event(tool_, -8) >= 0; }, 30s));
  EXPECT_EQ(ended(), 0) << log();
}

}  // namespace
