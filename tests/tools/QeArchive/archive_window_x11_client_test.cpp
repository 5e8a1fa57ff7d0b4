// The archiver's window on an Xvfb of the test's own, clicked through XTEST.
// Its rows are found through the server's geometry calls on the test's own
// copy of the same form; a double click opens a file through the stand-in
// QeWrite, which shows which row lies where.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/colors.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "tests/server/server_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
#include "tests/tools/QeArchive/qez_support.h"
#include "tools/QeArchive/archive_window.h"

namespace qe::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr seconds kBound{30};

// Where the list's rows lie on the X screen (rows counted from the top).
struct ListPlace {
  int x = 0, top = 0, row_height = 0, margin = 0, glyph = 0;
  int row_y(int row) const { return top + row * row_height + row_height / 2; }
};

class ArchiveWindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    display_ = unique_display("qax");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"DISPLAY", xvfb_->display()}});
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    fs::create_directories(dir_.file("user"));
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_GE(connect_as("archive_x"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
    char user[QE_USER_PATH_BUFFER] = {};
    ASSERT_GT(qe_get_sarvint9_user_pathA(user), 0);
    user_ = user;
    if (user_.back() == '/') user_.pop_back();
    // Stand-ins write their arguments, one a line, to <bin>/<name>.args;
    // QeResEd notes which companions of its resource lay beside it.
    fs::create_directories(dir_.file("bin"));
    for (const char* name : {"QeWrite", "QeDesign", "xdg-open"}) program(name);
    program("QeResEd", "for e in txt def hin; do [ -e \"$(dirname \"$1\")/a.$e\" ] && echo $e >> \"$d/companions\"; done\n");
  }
  void program(const std::string& name, const std::string& check = "") {
    const std::string text = "#!/bin/sh\nd=$(dirname \"$0\")\nn=$(basename \"$0\")\n" + check +
                             "printf '%s\\n' \"$@\" > \"$d/$n.tmp\"\nmv \"$d/$n.tmp\" \"$d/$n.args\"\n";
    ASSERT_TRUE(write_file(dir_.file("bin/" + name), text));
    chmod(dir_.file("bin/" + name).c_str(), 0755);
  }
  void TearDown() override {
    if (window_ > 0) {
      kill(window_, SIGTERM);
      wait_child(window_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
    unsetenv("DISPLAY");
  }
  void start(const std::string& name) {
    window_ = start_process({QE_BINARY_DIR "/bin/QeArchive", name},
                            {{"QEDISPLAY", display_},
                             {"DISPLAY", xvfb_->display()},
                             {"SARVINT9", QE_BINARY_DIR},
                             {"USER_PATH", dir_.file("user")},
                             {"PATH", dir_.file("bin") + ":" + saved_path_}},
                            dir_.file("window.log"));
    ASSERT_GT(window_, 0);
  }
  // The archiver's main window in the window stack: tree 0 of another task.
  bool archive_window(qe_window_stack_rec* found) {
    qe_window_stack_rec recs[100];
    const int n = qe_get_window_stack(recs, 100, 0);
    for (int i = 0; i < n; ++i)
      if (recs[i].word[5] == kMainTree && recs[i].word[6] != own_window_ && recs[i].word[2] > 0) {
        *found = recs[i];
        return true;
      }
    return false;
  }
  // The list's place, measured on the test's own copy of the form where the
  // archiver's window will open; the copy is closed again.
  ListPlace locate(qe_window_stack_rec* own) {
    ListPlace p;
    EXPECT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/QeArchive.rsc"), 0);
    own_window_ = qe_form_draw(kMainTree);
    EXPECT_GT(own_window_, 0);
    int lx = 0, ly = 0, lw = 0, lh = 0, height = 0, font = 0, first = 0, second = 0, sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    EXPECT_GE(qe_get_work_area_absolut(kMainTree, kTreeList, &lx, &ly, &lw, &lh), 0);
    // The answer is the line height with the second distance; rows keep at
    // least two pixels between them.
    p.row_height = qe_get_line_distance(kMainTree, kTreeList, &first, &second) + std::max(0, 2 - second);
    qe_get_obj_font(kMainTree, kTreeList, &height, &font, nullptr, nullptr, nullptr);
    p.margin = qe_get_text_widthA(height, font, "x", 0);
    p.glyph = qe_get_text_widthA(height, font, "\x14", 0);
    // The server counts y from the bottom, X from the top.
    // Rows fill the list's box from the top inside its one-pixel frame; the
    // work area ends at the frame's bottom.
    int ox = 0, oy = 0, ow = 0, oh = 0;
    EXPECT_GE(qe_get_obj_size(kMainTree, kTreeList, &ox, &oy, &ow, &oh), 0);
    p.x = lx;
    p.top = sh - ly - (oh - 2);
    qe_window_stack_rec recs[100];
    const int n = qe_get_window_stack(recs, 100, 0);
    for (int i = 0; i < n; ++i)
      if (recs[i].word[6] == own_window_) *own = recs[i];
    qe_form_redraw(own_window_);
    return p;
  }
  // Starts the archiver on `archive` where the list's place was measured.
  ListPlace open_window(const std::string& archive) {
    qe_window_stack_rec own{}, theirs{};
    const ListPlace p = locate(&own);
    EXPECT_GT(p.row_height, 0);
    EXPECT_GT(p.glyph, 0);
    EXPECT_TRUE(poll_for([&] { return !archive_window(&theirs); }, kBound));
    start(archive);
    EXPECT_TRUE(poll_for([&] { return archive_window(&theirs); }, kBound)) << slurp(dir_.file("window.log"));
    for (int k : {0, 1, 2, 3}) EXPECT_EQ(theirs.word[k], own.word[k]) << k;
    return p;
  }
  void click(int x, int y, int times = 1) {
    run_output({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                std::to_string(times), "--delay", "60", "1"});
  }
  // The whole screen through the server's own copy.
  std::vector<unsigned char> screen() {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file("screen.bmp");
    std::remove(path.c_str());
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    return read_file(path);
  }
  // Double clicks a row and answers the file the stand-in editor was given.
  std::string opened_by(const ListPlace& p, int row) {
    const std::string args = dir_.file("bin/QeWrite.args");
    std::remove(args.c_str());
    click(p.x + p.margin + 3 * p.glyph, p.row_y(row), 2);
    if (!poll_for([&] { return fs::exists(args); }, kBound)) return "";
    const std::string text = slurp(args);
    return text.substr(text.rfind('/') + 1);
  }
  // Clicks at (x, y) and waits until the screen shows a change.
  bool click_changes(int x, int y) {
    const std::vector<unsigned char> before = screen();
    click(x, y);
    return poll_for([&] {
      const std::vector<unsigned char> now = screen();
      return !now.empty() && now != before;
    }, kBound);
  }
  // Waits until row `row` shows dark text: the archiver has filled and drawn
  // its list, so a click there reaches a row and not an empty list.
  bool row_drawn(const ListPlace& p, int row) {
    return poll_for([&] { return row_drawn_now(p, row); }, kBound);
  }
  // Whether row `row` shows dark text on the screen now.
  bool row_drawn_now(const ListPlace& p, int row) {
    if (screen().empty()) return false;
    const BmpCopy c = BmpCopy::read(dir_.file("screen.bmp"));
    const int top = p.top + row * p.row_height;
    for (int y = std::max(0, top); y < std::min(c.h, top + p.row_height); ++y)
      for (int x = std::max(0, p.x); x < std::min(c.w, p.x + p.margin + 12 * p.glyph); ++x) {
        const uint32_t v = c.at(x, y);
        if ((v >> 16 & 0xff) < 96 && (v >> 8 & 0xff) < 96 && (v & 0xff) < 96) return true;
      }
    return false;
  }
  // The archiver's window of `tree` (its task's), with `field` the object
  // that takes the keys when not 0.
  bool shows(int tree, int field = 0) {
    qe_window_stack_rec main{};
    if (!archive_window(&main)) return false;
    qe_window_stack_rec recs[100];
    const int n = qe_get_window_stack(recs, 100, 0);
    for (int i = 0; i < n; ++i)
      if (recs[i].word[5] == tree && recs[i].word[8] == main.word[8] && (field == 0 || recs[i].word[10] == field))
        return true;
    return false;
  }
  // A window of the archiver's other than its main window: a dialog or a box.
  bool shows_other() {
    qe_window_stack_rec main{};
    if (!archive_window(&main)) return false;
    qe_window_stack_rec recs[100];
    const int n = qe_get_window_stack(recs, 100, 0);
    for (int i = 0; i < n; ++i)
      if (recs[i].word[8] == main.word[8] && recs[i].word[6] != main.word[6] && recs[i].word[2] > 0) return true;
    return false;
  }
  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "60"};
    argv.insert(argv.end(), names.begin(), names.end());
    run_output(argv);
  }
  void type(const std::string& text) { run_output({"xdotool", "type", "--delay", "60", text}); }
  // A right click on a row's name, pressed and released as two steps (the
  // server answers nobody while the button is held); true once the popup
  // covers the two rows below the pointer. The selection must not move
  // within them: callers press the selected row or one below it.
  bool open_popup(const ListPlace& p, int row) {
    const int x = p.x + p.margin + 3 * p.glyph, y = p.row_y(row);
    if (screen().empty()) return false;
    const BmpCopy old = BmpCopy::read(dir_.file("screen.bmp"));
    run_output({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown", "3"});
    run_output({"xdotool", "mouseup", "3"});
    return poll_for([&] {
      if (screen().empty()) return false;
      const BmpCopy now = BmpCopy::read(dir_.file("screen.bmp"));
      if (now.w != old.w || now.h != old.h) return false;
      for (int yy = y + p.row_height; yy < std::min(now.h, y + 3 * p.row_height); ++yy)
        for (int xx = x + 4; xx < std::min(now.w, x + 60); ++xx)
          if (now.at(xx, yy) != old.at(xx, yy)) return true;
      return false;
    }, kBound);
  }
  // Chooses a popup item by arrow keys (they pass over separators and
  // greyed items) and Return.
  void choose(int downs, const char* arrow = "Down") {
    std::vector<std::string> k(size_t(downs), arrow);
    k.push_back("Return");
    keys(k);
  }
  // Ends the window; `answer` answers the save question.
  int close_window(int answer) {
    qe_send_task_event(window_, 21);
    const bool ended = poll_for([&] {
      qe_send_task_event(window_, answer);
      return poll_for([&] { return qe_is_task(window_) < 0; }, seconds(1));
    }, kBound);
    if (!ended) return -1;
    const int code = exit_code(wait_child(window_, 30000));
    window_ = -1;
    return code;
  }
  // Marks a row by a click on its name: nothing else changes.
  bool mark(const ListPlace& p, int row) { return click_changes(p.x + p.margin + 3 * p.glyph, p.row_y(row)); }
  // Clicks a marked row's expand box.
  bool toggle(const ListPlace& p, int row) { return click_changes(p.x + p.margin + p.glyph / 2, p.row_y(row)); }

  std::unique_ptr<Xvfb> xvfb_;
  TempDir dir_;
  std::string display_, saved_path_, user_;
  std::unique_ptr<ServerGuard> server_;
  pid_t window_ = -1;
  int own_window_ = -1;
};

TEST_F(ArchiveWindowOnX, ASingleClickOnTheExpandBoxTogglesTheDirectory) {
  // Rows: t.qez, d, x.txt, y.txt, e, w.txt.
  HandArchive h;
  h.dir("d");
  h.file("x.txt", text_bytes("x\n"));
  h.file("y.txt", text_bytes("y\n"));
  h.dir("e");
  h.file("w.txt", text_bytes("w\n"));
  const std::string archive = dir_.file("t.qez");
  ASSERT_TRUE(write_file(archive, h.bytes()));
  const ListPlace p = open_window(archive);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(row_drawn(p, 5)) << "w.txt";
  // A click on the directory's name marks it and toggles nothing; one on
  // its box collapses it, and "w.txt" is then the row below "e".
  ASSERT_TRUE(mark(p, 1)) << slurp(dir_.file("window.log"));
  ASSERT_TRUE(toggle(p, 1)) << slurp(dir_.file("window.log"));
  EXPECT_EQ(opened_by(p, 3), "w.txt\n");
  // Clicked again, the box shows the directory's files again. The row may
  // still be marked, so the click on its name need not change the screen.
  click(p.x + p.margin + 3 * p.glyph, p.row_y(1));
  ASSERT_TRUE(toggle(p, 1));
  EXPECT_EQ(opened_by(p, 3), "y.txt\n");
}

// The archive a script's first archive was built into: its paths.
std::vector<std::string> built_paths(const std::string& archive) {
  ArchiveSettings s;
  ArchiveOpened opened;
  std::vector<std::string> paths;
  if (!archive_open(s, archive, &opened)) return paths;
  for (const archive_entry& e : opened.table.entries) paths.push_back(e.path);
  return paths;
}

TEST_F(ArchiveWindowOnX, ScriptPopupEditsTheRowsWithTypedNames) {
  // Rows: a.qez, docs, a.txt, b.txt. The popup reads New folder, Add
  // files, -, Delete, -, Rename.
  const std::string script = dir_.file("build.qes");
  ASSERT_TRUE(write_file(dir_.file("a.txt"), std::string("alpha\n")));
  ASSERT_TRUE(write_file(dir_.file("b.txt"), std::string("beta\n")));
  ASSERT_TRUE(write_file(script, std::string("Archive: a.qez\ncopy a.txt docs/a.txt\ncopy b.txt docs/b.txt\n")));
  const ListPlace p = open_window(script);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(row_drawn(p, 3)) << "b.txt";
  // Each popup opens below the row selected before it: the selection moves
  // up, never into the rows the popup is seen on.
  // Rename on docs: every path below it follows.
  ASSERT_TRUE(open_popup(p, 1)) << slurp(dir_.file("window.log"));
  choose(4);
  ASSERT_TRUE(poll_for([&] { return shows(10, 59); }, kBound));
  type("papers");
  keys({"Return"});
  ASSERT_TRUE(poll_for([&] { return !shows(10); }, kBound));
  // A new folder on a file row lies in the file's directory; Return takes
  // the typed name as OK does.
  ASSERT_TRUE(open_popup(p, 2));
  choose(1);
  ASSERT_TRUE(poll_for([&] { return shows(8, 31); }, kBound));
  type("fresh");
  keys({"Return"});
  ASSERT_TRUE(poll_for([&] { return !shows(8); }, kBound)) << slurp(dir_.file("window.log"));
  // Delete on b.txt.
  ASSERT_TRUE(row_drawn(p, 4)) << "fresh";
  ASSERT_TRUE(open_popup(p, 3));
  choose(3);
  ASSERT_TRUE(poll_for([&] { return !row_drawn_now(p, 4); }, kBound));
  qe_send_task_event(window_, 16);  // build: the folder is in the archive only
  ASSERT_TRUE(poll_for([&] { return fs::exists(dir_.file("a.qez")); }, kBound));
  EXPECT_EQ(close_window(-5), 0) << slurp(dir_.file("window.log"));
  EXPECT_EQ(slurp(script), "Archive: a.qez\ncopy \"a.txt\" \"papers/a.txt\"\n\n");
  EXPECT_EQ(built_paths(dir_.file("a.qez")), (std::vector<std::string>{"papers", "papers/a.txt", "papers/fresh"}));
}

// The row of an archive's entry as the window lists the archive.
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

TEST_F(ArchiveWindowOnX, ReturnOpensTheMarkedFileAndThePopupExtractsAll) {
  // The popup reads Open, -, Extract marked, -, Extract all.
  fs::create_directories(dir_.file("arc"));
  HandArchive h;
  h.file("a.txt", text_bytes("one\r\n"));
  h.file("b.txt", text_bytes("two\n"));
  const std::string archive = dir_.file("arc/t.qez");
  ASSERT_TRUE(write_file(archive, h.bytes()));
  const int a = row_of(archive, "a.txt"), b = row_of(archive, "b.txt");
  const ListPlace p = open_window(archive);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(row_drawn(p, std::max(a, b)));
  const std::string args = dir_.file("bin/QeWrite.args"), opened = user_ + "/TMP/ARCHIVE/";
  // Return on a marked file opens it: the list reports Return as its own event.
  ASSERT_TRUE(mark(p, a));
  keys({"Return"});
  ASSERT_TRUE(poll_for([&] { return fs::exists(args); }, kBound)) << slurp(dir_.file("window.log"));
  EXPECT_EQ(slurp(args), opened + "a.txt\n");
  // Extract all, from below: the dialog's OK is its default.
  ASSERT_TRUE(open_popup(p, b));
  choose(1, "Up");
  ASSERT_TRUE(poll_for([&] { return shows(11); }, kBound));
  keys({"Return"});
  ASSERT_TRUE(poll_for([&] { return !shows(11); }, kBound));
  EXPECT_EQ(close_window(-3), 0) << slurp(dir_.file("window.log"));
  EXPECT_EQ(slurp(dir_.file("arc/a.txt")), "one\r\n");
  EXPECT_EQ(slurp(dir_.file("arc/b.txt")), "two\n");
}

TEST_F(ArchiveWindowOnX, DoubleClicksOpenEntriesByTypeAndRefuseQuotedNames) {
  HandArchive h;
  h.file("docs/readme.txt", text_bytes("read me\n"));
  for (const char* e : {"rsc", "txt", "def", "hin"}) h.file(std::string("res/a.") + e, text_bytes(e));
  h.file("qe.conf", Bytes(19000, 'c'));
  h.file("x.pdf", text_bytes("%PDF"));
  h.file("q\"x.txt", text_bytes("quoted"));
  const std::string archive = dir_.file("t.qez");
  ASSERT_TRUE(write_file(archive, h.bytes()));
  const ListPlace p = open_window(archive);
  ASSERT_FALSE(HasFailure());
  int last = 0;
  for (const char* e : {"docs/readme.txt", "res/a.rsc", "qe.conf", "x.pdf", "q\"x.txt"}) last = std::max(last, row_of(archive, e));
  ASSERT_TRUE(row_drawn(p, last));
  const std::string opened = user_ + "/TMP/ARCHIVE/";
  // The quoted name is reported in a box and starts nothing.
  click(p.x + p.margin + 3 * p.glyph, p.row_y(row_of(archive, "q\"x.txt")), 2);
  ASSERT_TRUE(poll_for([&] { return shows_other(); }, kBound)) << slurp(dir_.file("window.log"));
  keys({"Return"});
  ASSERT_TRUE(poll_for([&] { return !shows_other(); }, kBound));
  EXPECT_FALSE(fs::exists(opened + "q\"x.txt"));
  struct Case {
    const char* entry;
    const char* program;
    const char* name;
  };
  for (const Case c : {Case{"docs/readme.txt", "QeWrite", "readme.txt"}, Case{"res/a.rsc", "QeResEd", "a.rsc"},
                       Case{"qe.conf", "QeDesign", "qe.conf"}, Case{"x.pdf", "xdg-open", "x.pdf"}}) {
    SCOPED_TRACE(c.entry);
    const std::string args = dir_.file("bin/") + c.program + ".args";
    click(p.x + p.margin + 3 * p.glyph, p.row_y(row_of(archive, c.entry)), 2);
    ASSERT_TRUE(poll_for([&] { return fs::exists(args); }, kBound)) << slurp(dir_.file("window.log"));
    EXPECT_EQ(slurp(args), opened + c.name + "\n");
  }
  // The resource's companions lay there before its editor started.
  EXPECT_EQ(slurp(dir_.file("bin/companions")), "txt\ndef\nhin\n");
  for (const char* name : {"QeWrite", "QeDesign", "xdg-open", "QeResEd"})
    EXPECT_EQ(slurp(dir_.file("bin/") + name + ".args").find("quoted"), std::string::npos) << name;
}

TEST_F(ArchiveWindowOnX, FileManagersListAddsRowsAndIsGone) {
  ASSERT_TRUE(write_file(dir_.file("a.txt"), std::string("alpha\n")));
  ASSERT_TRUE(write_file(dir_.file("b.txt"), std::string("beta\n")));
  const std::string script = dir_.file("build.qes");
  ASSERT_TRUE(write_file(script, std::string("Archive: a.qez\ncopy a.txt a.txt\n")));
  const ListPlace p = open_window(script);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(row_drawn(p, 1));
  const std::string list = user_ + "/TMP/ArchiveList";
  ASSERT_TRUE(write_file(list, "Destination:0,dummy\nSource:" + dir_.path() + ",\nb.txt,5,420,0,0\n"));
  qe_send_task_event(window_, -24);
  ASSERT_TRUE(row_drawn(p, 2)) << slurp(dir_.file("window.log"));
  EXPECT_FALSE(fs::exists(list));
  EXPECT_EQ(close_window(-5), 0) << slurp(dir_.file("window.log"));
  EXPECT_EQ(slurp(script), "Archive: a.qez\ncopy \"a.txt\" \"a.txt\"\ncopy \"" + dir_.path() + "/b.txt\" \"b.txt\"\n\n");
}

TEST_F(ArchiveWindowOnX, WrongPasswordLeavesThePreviousView) {
  ASSERT_TRUE(write_file(dir_.file("a.txt"), std::string("secret\n")));
  ArchiveSettings s;
  archive_rec rec = archive_named(dir_.file("p.qez"), "right");
  ASSERT_EQ(write_archive(s, rec, {{"a.txt", dir_.file("a.txt")}}), 1);
  const ListPlace p = open_window(dir_.file("p.qez"));
  ASSERT_FALSE(HasFailure());
  // A wrong password is reported and asked again; Cancel (the default while
  // nothing is typed) then leaves the empty script the window had: one
  // archive row and nothing below it.
  ASSERT_TRUE(poll_for([&] { return shows(14, 58); }, kBound)) << slurp(dir_.file("window.log"));
  type("wrong");
  keys({"Return"});
  ASSERT_TRUE(poll_for([&] { return !shows(14) && shows_other(); }, kBound));
  keys({"Return"});
  ASSERT_TRUE(poll_for([&] { return shows(14, 58); }, kBound));
  keys({"Return"});
  ASSERT_TRUE(poll_for([&] { return !shows_other(); }, kBound));
  ASSERT_TRUE(row_drawn(p, 0));
  EXPECT_FALSE(row_drawn_now(p, 1));
  EXPECT_EQ(close_window(-3), 0) << slurp(dir_.file("window.log"));
  EXPECT_FALSE(fs::exists(user_ + "/TMP/ARCHIVE/a.txt"));
}

}  // namespace
}  // namespace qe::test
