// The archiver's window as a real program against a real server on the
// memory display. The test plays the file manager and the user: it writes the
// list file, and sends the window its events (list clicks, commands, dialog
// answers) as task events; the stand-in programs first on PATH write down
// their arguments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "library/Sarvint9.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/tools/QeArchive/qez_support.h"
#include "tools/QeArchive/archive_window.h"

namespace qe::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr seconds kBound{30};

// A stand-in program: its arguments, one a line, in <bin>/<name>.args; with
// `check` the names that lay in the argument's directory when it started.
std::string stand_in(const std::string& check = "") {
  return "#!/bin/sh\nd=$(dirname \"$0\")\nn=$(basename \"$0\")\n" + check +
         "printf '%s\\n' \"$@\" > \"$d/$n.tmp\"\nmv \"$d/$n.tmp\" \"$d/$n.args\"\n";
}

class ArchiveWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Programs started by the window are started by the server, which looks
    // them up on the window's PATH: the stand-ins come first only there.
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    display_ = unique_display("qearchive");
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    // The window's user directory: the same below USER_PATH for this display.
    fs::create_directories(dir_.file("user"));
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_GE(connect_as("archive_tester"), 1);
    char user[QE_USER_PATH_BUFFER] = {};
    ASSERT_GT(qe_get_sarvint9_user_pathA(user), 0);
    user_ = user;
    if (user_.back() == '/') user_.pop_back();
    fs::create_directories(dir_.file("bin"));
    for (const char* name : {"QeWrite", "QeDesign", "xdg-open", "VarnokMan"}) program(name);
    program("QeResEd", "for e in txt def hin; do [ -e \"$(dirname \"$1\")/a.$e\" ] && echo $e >> \"$d/companions\"; done\n");
  }
  void TearDown() override {
    if (window_ > 0 && qe_is_task(window_) >= 0) kill(window_, SIGTERM);
    if (window_ > 0) wait_child(window_, 10000);
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
  }
  void program(const std::string& name, const std::string& check = "") {
    ASSERT_TRUE(write_file(dir_.file("bin/" + name), stand_in(check)));
    chmod(dir_.file("bin/" + name).c_str(), 0755);
  }
  // Starts the window on `name` and waits until it takes events.
  void start(const std::string& name) {
    window_ = start_process({QE_BINARY_DIR "/bin/QeArchive", name},
                            {{"QEDISPLAY", display_},
                             {"SARVINT9", QE_BINARY_DIR},
                             {"USER_PATH", dir_.file("user")},
                             {"PATH", dir_.file("bin") + ":" + saved_path_}},
                            dir_.file("window.log"));
    ASSERT_GT(window_, 0);
    // TMP/ARCHIVE is made before the form is drawn.
    ASSERT_TRUE(poll_for([&] { return qe_is_task(window_) >= 0 && fs::is_directory(user_tmp() + "/ARCHIVE"); }, kBound))
        << log();
  }
  void send(int code) { ASSERT_GE(qe_send_task_event(window_, code), 0); }
  // A click (double with `twice`) on a row of a list, as the server reports it.
  void click(int list, int row, bool twice) {
    Qe_event e{};
    e.tree = -1;
    e.object = list;
    e.source_pos = row;
    e.doubleclick = twice;
    e.dest_id = e.dest_name = e.dest_pos = -1;
    e.cursor_x2 = e.cursor_y2 = -1;
    ASSERT_GE(qe_send_task_event_ext(window_, &e), 0);
  }
  // A command dragged within a command list.
  void drag(int list, int from, int to) {
    Qe_event e{};
    e.tree = -1;
    e.object = list;
    e.source_pos = from;
    e.dest_pos = to;
    e.dest_id = window_;
    e.dest_name = list;
    e.cursor_x2 = e.cursor_y2 = -1;
    ASSERT_GE(qe_send_task_event_ext(window_, &e), 0);
  }
  // Answers boxes with `answer` until `done`.
  bool answer_until(int answer, const std::function<bool()>& done) {
    return poll_for([&] {
      if (done()) return true;
      qe_send_task_event(window_, answer);
      usleep(50000);
      return done();
    }, kBound);
  }
  int end_window() {
    send(21);
    const int code = exit_code(wait_child(window_, 30000));
    window_ = -1;
    return code;
  }
  bool exists(const std::string& path) const { return fs::exists(path); }
  std::string user_tmp() { return user_ + "/TMP"; }
  std::string log() { return slurp(dir_.file("window.log")); }

  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  pid_t window_ = -1;
  std::string user_;
  std::string saved_path_;
};

// The rows of an archive as the window lists them.
int row_of(const std::string& archive, const std::string& path) {
  ArchiveSettings s;
  ArchiveOpened opened;
  if (!archive_open(s, archive, &opened)) return -1;
  const ScriptModel m = archive_view_model("a.qez", opened.table);
  const std::vector<RowRef> rows = model_rows(m);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].entry >= 0 && path == opened.table.entries[size_t(rows[i].entry)].path) return int(i);
  return -1;
}

TEST_F(ArchiveWindow, DroppedListAddsRowsRemovesTheFileAndIsSaved) {
  ASSERT_TRUE(write_file(dir_.file("a.txt"), std::string("alpha\n")));
  ASSERT_TRUE(write_file(dir_.file("b.txt"), std::string("beta\n")));
  const std::string script = dir_.file("build.qes");
  ASSERT_TRUE(write_file(script, std::string("Archive: a.qez\ncopy a.txt a.txt\n")));
  start(script);
  const std::string list = user_tmp() + "/ArchiveList";
  ASSERT_TRUE(write_file(list, "Destination:0,dummy\nSource:" + dir_.path() + ",\nb.txt,5,420,0,0\n"));
  send(-24);
  send(7);
  ASSERT_TRUE(poll_for([&] { return slurp(script).find("b.txt") != std::string::npos; }, kBound)) << log();
  EXPECT_FALSE(exists(list));
  EXPECT_EQ(slurp(script), "Archive: a.qez\ncopy \"a.txt\" \"a.txt\"\ncopy \"" + dir_.path() + "/b.txt\" \"b.txt\"\n\n");
  EXPECT_EQ(end_window(), 0) << log();
}

TEST_F(ArchiveWindow, DoubleClickOpensEntriesByTypeAndRefusesQuotedNames) {
  HandArchive h;
  h.file("docs/readme.txt", text_bytes("read me\n"));
  for (const char* e : {"rsc", "txt", "def", "hin"}) h.file(std::string("res/a.") + e, text_bytes(e));
  h.file("qe.conf", Bytes(19000, 'c'));
  h.file("x.pdf", text_bytes("%PDF"));
  h.file("q\"x.txt", text_bytes("quoted"));
  const std::string archive = dir_.file("t.qez");
  ASSERT_TRUE(write_file(archive, h.bytes()));
  start(archive);
  const std::string opened = user_tmp() + "/ARCHIVE/";
  // A quoted name is reported and starts nothing. The report takes the
  // events until it is answered, so each round answers it and clicks again.
  click(kTreeList, row_of(archive, "q\"x.txt"), true);
  const int readme = row_of(archive, "docs/readme.txt");
  ASSERT_TRUE(poll_for([&] {
    qe_send_task_event(window_, -3);
    click(kTreeList, readme, true);
    return poll_for([&] { return exists(dir_.file("bin/QeWrite.args")); }, seconds(1));
  }, kBound)) << log();
  EXPECT_EQ(slurp(dir_.file("bin/QeWrite.args")), opened + "readme.txt\n");
  EXPECT_FALSE(exists(opened + "q\"x.txt"));
  struct Case {
    const char* entry;
    const char* program;
    const char* name;
  };
  for (const Case c : {Case{"res/a.rsc", "QeResEd", "a.rsc"}, Case{"qe.conf", "QeDesign", "qe.conf"},
                       Case{"x.pdf", "xdg-open", "x.pdf"}}) {
    SCOPED_TRACE(c.entry);
    click(kTreeList, row_of(archive, c.entry), true);
    const std::string args = dir_.file("bin/") + c.program + ".args";
    ASSERT_TRUE(poll_for([&] { return exists(args); }, kBound)) << log();
    EXPECT_EQ(slurp(args), opened + c.name + "\n");
  }
  // The resource's companions lay there before its editor started.
  EXPECT_EQ(slurp(dir_.file("bin/companions")), "txt\ndef\nhin\n");
  EXPECT_FALSE(exists(dir_.file("bin/VarnokMan.args")));
  EXPECT_EQ(end_window(), 0) << log();
}

TEST_F(ArchiveWindow, ExtractingWithNothingMarkedTakesAllButEntriesOutsideTheDestination) {
  fs::create_directories(dir_.file("arc"));
  HandArchive h;
  h.file("top.txt", text_bytes("top\n"));
  h.file("sub/deep.txt", text_bytes("deep\n"));
  h.file("../escaped.txt", text_bytes("out\n"));
  h.file(dir_.file("absolute.txt"), text_bytes("abs\n"));
  const std::string archive = dir_.file("arc/t.qez");
  ASSERT_TRUE(write_file(archive, h.bytes()));
  start(archive);
  send(22);  // extract the marked rows: none are marked
  // OK on the dialog, then OK on each refusal.
  ASSERT_TRUE(answer_until(-3, [&] { return exists(dir_.file("arc/sub/deep.txt")) && exists(dir_.file("arc/top.txt")); }))
      << log();
  EXPECT_EQ(end_window(), 0) << log();
  EXPECT_EQ(slurp(dir_.file("arc/top.txt")), "top\n");
  EXPECT_EQ(slurp(dir_.file("arc/sub/deep.txt")), "deep\n");
  EXPECT_FALSE(exists(dir_.file("escaped.txt")));
  EXPECT_FALSE(exists(dir_.file("absolute.txt")));
}

TEST_F(ArchiveWindow, ExtractingEverythingAsksOnceAndKeepsPaths) {
  // One answer only: a box the window did not mean to show would take the
  // closing event and the window would not end.
  fs::create_directories(dir_.file("arc"));
  HandArchive h;
  h.file("a/one.txt", text_bytes("one\r\n"));
  h.file("a/b/two.txt", text_bytes("two\n"));
  const std::string archive = dir_.file("arc/t.qez");
  ASSERT_TRUE(write_file(archive, h.bytes()));
  start(archive);
  send(14);
  send(-3);
  ASSERT_TRUE(poll_for([&] { return exists(dir_.file("arc/a/b/two.txt")) && exists(dir_.file("arc/a/one.txt")); }, kBound))
      << log();
  EXPECT_EQ(end_window(), 0) << log();  // the files are whole once the window ended
  EXPECT_EQ(slurp(dir_.file("arc/a/one.txt")), "one\r\n");  // no conversion unless chosen
}

TEST_F(ArchiveWindow, DraggedCommandsKeepTheirArchivesAndAreAskedToBeSaved) {
  ASSERT_TRUE(write_file(dir_.file("a.txt"), std::string("alpha\n")));
  const std::string script = dir_.file("two.qes");
  ASSERT_TRUE(write_file(script, std::string("Archive: a.qez\ncopy a.txt a.txt\ncmd \"echo a-after\"\n"
                                             "Archive: b.qez\ncopy a.txt a.txt\ncmd \"echo b-after\"\n")));
  start(script);
  drag(kAfterList, 0, 1);
  // Only the command list changed: closing asks, and Yes saves.
  send(21);
  ASSERT_TRUE(answer_until(-5, [&] { return qe_is_task(window_) < 0; })) << log();
  EXPECT_EQ(exit_code(wait_child(window_, 30000)), 0);
  window_ = -1;
  const std::string saved = slurp(script);
  const size_t b = saved.find("Archive: b.qez");
  ASSERT_NE(b, std::string::npos) << saved;
  EXPECT_NE(saved.find("copy \"a.txt\""), std::string::npos) << saved;  // written again
  EXPECT_LT(saved.find("echo a-after"), b) << saved;
  EXPECT_GT(saved.find("echo b-after"), b) << saved;
}

TEST_F(ArchiveWindow, BuildWritesTheScriptsArchivesAndRunsItsCommands) {
  ASSERT_TRUE(write_file(dir_.file("a.txt"), std::string("alpha\n")));
  const std::string script = dir_.file("build.qes");
  ASSERT_TRUE(write_file(script, "Archive: " + dir_.file("out.qez") + "\ncopy a.txt docs/a.txt\ncmd \"touch " +
                                     dir_.file("after") + "\"\n"));
  start(script);
  send(16);
  ASSERT_TRUE(poll_for([&] { return exists(dir_.file("after")); }, kBound)) << log() << exists(dir_.file("out.qez"));
  ArchiveSettings s;
  ArchiveOpened opened;
  ASSERT_TRUE(archive_open(s, dir_.file("out.qez"), &opened));
  std::vector<std::string> paths;
  for (const archive_entry& e : opened.table.entries) paths.push_back(e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"docs", "docs/a.txt"}));
  EXPECT_EQ(end_window(), 0) << log();  // building changes nothing to save
}

TEST_F(ArchiveWindow, FailuresShowABoxAndEndWithOne) {
  // Without its resource the window cannot open; "-sd" shows shell errors in
  // a box as well. Either ends with 1 once its box is answered.
  struct Case {
    const char* argument;
    std::string install;
    const char* printed;
  };
  for (const Case& c : {Case{"a.qez", dir_.path(), ""}, Case{"-sd", QE_BINARY_DIR, "Error: script not defined"}}) {
    SCOPED_TRACE(c.argument);
    window_ = start_process({QE_BINARY_DIR "/bin/QeArchive", c.argument},
                            {{"QEDISPLAY", display_}, {"SARVINT9", c.install}, {"USER_PATH", dir_.file("user")}},
                            dir_.file("window.log"));
    ASSERT_GT(window_, 0);
    // The box may clear what came before it: answers go until the end.
    int status = 0;
    ASSERT_TRUE(poll_for([&] {
      for (int answer : {-3, -2}) qe_send_task_event(window_, answer);
      return waitpid(window_, &status, WNOHANG) == window_;
    }, kBound)) << log();
    EXPECT_EQ(exit_code(status), 1) << log();
    window_ = -1;
    EXPECT_NE(log().find(c.printed), std::string::npos) << log();
  }
}

}  // namespace
}  // namespace qe::test
