// The window editor as the designer QeResEd sees it: a real server on the
// display in memory, this test's child registered as "QeResEd" with a shared
// resource, and QeTreeEd started with the designer's command line.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/x_designer.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::test;
using qe::treeed::test::start_editor;

namespace {

constexpr int kWindowRecord = 13, kText = 1;
constexpr int kSafetyMs = 30000;  // a net only: every step waits for the one before

// What the designer saw, written as "notice report exit" into argv[0]/result.
struct Seen {
  int notice = -1, report = -1, editor_exit = -1, syncs = 0;
  int objects = -1, window_attr = -1, changes = 0;  // the designer's window afterwards
};

void send_event(pid_t to, int code, int button = -1) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = code, ev.button = button;
  ev.flags = 0, ev.doubleclick = 0, ev.mouse_x = 0, ev.mouse_y = 0;
  ev.from = qe_getpid();
  qe_send_task_event_ext(to, &ev);
}

// A button in the shared clipboard's tree 0, for the editor to paste.
void fill_clipboard(int clipboard) {
  int before = qe__rs_change(clipboard);
  int tree = qe_obj_insert(-1, 0, 0, 0, 0, 0, 0);
  int b = qe_obj_insert(tree, 2, 0, -1, 0, -1, -1);
  qe::Object o{};
  qe_get_obj_desc(tree, b, &o);
  o.x = 20, o.y = -40, o.width = 60, o.height = 20, o.refer_to_obj = -1, o.refer_to_nr = -1;
  qe_set_obj_desc(tree, b, &o);
  qe__rs_change(before);
}

// argv: result folder, "-typ=" value, the ending ("close", "quit", "answer"
// for an editor that only shows a message, or "keep" and "discard": a paste,
// then the close answered Yes or No), further editor options.
QE_CHILD(designer) {
  static char name[] = "QeResEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const int rsc = qe_rs_creat_sharedA("designer_panel");
  const int tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  qe_obj_insert(tree, kText, 0, -1, 0, -1, -1);
  qe_rs_creat_sharedA("gui_clipboard");
  const int clipboard = qe_rs_creat_sharedA("CutandPaste");
  fill_clipboard(clipboard);
  qe__rs_change(rsc);
  const std::string ending = argv[2];
  std::vector<std::string> args{"-pfad=" + std::to_string(rsc), "-b=" + std::to_string(tree), "-d=-99",
                                "-typ=" + std::string(argv[1]), "-p=" + std::to_string(qe_getpid()), "-l=0"};
  for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
  const pid_t editor = start_editor(args);
  if (editor <= 0) return 41;

  Seen seen;
  int status = 0, idle = 0;
  bool ended = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyMs);
  while (!ended && std::chrono::steady_clock::now() < until) {
    Qe_event ev{};
    int code = qe_read_event(&ev);
    if (code == -1) {
      ended = waitpid(editor, &status, WNOHANG) == editor;
      // The editor's message box waits for an answer; asked again until it
      // is up (what arrives before is drained by the editor's start).
      if (!ended && ending == "answer" && ++idle % 20 == 0 && qe_is_task(editor) != -1)
        send_event(editor, QE_OK_BOX);
      if (!ended) usleep(5000);
      continue;
    }
    if (code == QE_TASK_MESSAGE && ev.object == 50000) {
      ++seen.syncs;
      qe_send_event(editor, 50000);
    } else if (code == QE_TASK_MESSAGE && ev.object >= 30000 && ev.object < 30010) {
      seen.notice = ev.object;
      if (ending == "keep" || ending == "discard") send_event(editor, QE_KEY, 22);  // Ctrl+V
      send_event(editor, ending == "quit" ? 30001 : -8);
      // The close question takes the next event as its answer.
      if (ending == "keep") send_event(editor, QE_YES_BOX);
      if (ending == "discard") send_event(editor, QE_NO_BOX);
    } else if (code == 9999) {
      ++seen.changes;
    } else if (code >= 10000 && code < 30000) {
      seen.report = code - tree;
    }
  }
  if (!ended) {
    kill(editor, SIGKILL);
    waitpid(editor, &status, 0);
  }
  // The editor is gone: anything it reported is queued by now.
  for (int code; (code = qe_check_event()) != -1;)
    if (code >= 10000 && code < 30000) seen.report = code - tree;
  seen.editor_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
  qe__rs_change(rsc);
  // With a project: what the writer makes of the original with this
  // resource's names, for the test to compare with the editor's file.
  const std::string original = std::string(argv[0]) + "/original.xml";
  if (hmi_project* p = XML_ReadFileA(original.c_str())) {
    XML_UpdateNames(p);
    XML_WriteFileA(p, (std::string(argv[0]) + "/expected.xml").c_str());
    XML_FreeStruct(p);
  }
  seen.objects = 0;
  qe::Object o{};
  for (int at = -1; qe_get_next_obj(tree, at, &o) == 1; at = o.name) ++seen.objects;
  seen.window_attr = qe_get_attr(tree, -1);
  write_file(std::string(argv[0]) + "/result",
             std::to_string(seen.notice) + " " + std::to_string(seen.report) + " " +
                 std::to_string(seen.editor_exit) + " " + std::to_string(seen.syncs) + " " +
                 std::to_string(seen.objects) + " " + std::to_string(seen.window_attr) + " " +
                 std::to_string(seen.changes));
  qe_deinit_appl();
  return 0;
}

class TreeEdDesigner : public testing::Test {
 protected:
  void SetUp() override {
    display_ = "treeed" + std::to_string(getpid());
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", "", 1);
    setenv("SARVINT9", QE_BINARY_DIR, 1);
  }
  void TearDown() override {
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
  }

  Seen run(const std::string& kind, const std::string& ending, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{dir_.path(), kind, ending};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_t child = spawn_child("designer", args);
    EXPECT_GT(child, 0);
    EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
    auto bytes = read_file(dir_.file("result"));
    Seen s;
    std::sscanf(std::string(bytes.begin(), bytes.end()).c_str(), "%d %d %d %d %d %d %d", &s.notice, &s.report,
                &s.editor_exit, &s.syncs, &s.objects, &s.window_attr, &s.changes);
    return s;
  }

  std::string display_;
  TempDir dir_;
};

TEST_F(TreeEdDesigner, AnUnchangedWindowClosedReportsDiscardWithoutAQuestion) {
  for (const char* kind : {"0", "4"}) {
    SCOPED_TRACE(kind);
    Seen s = run(kind, "close");
    EXPECT_EQ(s.notice, 30000 + std::atoi(kind));
    EXPECT_EQ(s.report, 10000);
    EXPECT_EQ(s.editor_exit, 1);
    EXPECT_GE(s.syncs, 2);  // at the start and before the close
  }
}

TEST_F(TreeEdDesigner, TheDesignersCloseEndsSilently) {
  Seen s = run("0", "quit");
  EXPECT_EQ(s.notice, 30000);
  EXPECT_EQ(s.report, -1);
  EXPECT_EQ(s.editor_exit, 1);
}

TEST_F(TreeEdDesigner, WithoutExchangeNoSynchronisationArrives) {
  Seen s = run("0", "close", {"-ne"});
  EXPECT_EQ(s.notice, 30000);
  EXPECT_EQ(s.syncs, 0);
  EXPECT_EQ(s.report, 10000);
}

}  // namespace

namespace {

TEST_F(TreeEdDesigner, SingleObjectModeRunsOneDialogAndKeepsWithoutReport) {
  Seen s = run("0", "close", {"-o=1"});
  EXPECT_EQ(s.notice, -1);  // the form is never shown
  EXPECT_EQ(s.report, -1);
  EXPECT_EQ(s.editor_exit, 1);
  EXPECT_GE(s.syncs, 2);  // at the start and before the dialog
}

}  // namespace

namespace {

TEST_F(TreeEdDesigner, AProjectFileThatCannotBeReadLeavesTheEditorWorking) {
  const std::vector<std::string> files{"-xml=\"/nonexistent/treeed/a b.xml\"", "-xml=" + std::string(2000, 'p')};
  for (const std::string& xml : files) {
    Seen s = run("4", "close", {xml, "-hmi=Plant"});
    EXPECT_EQ(s.notice, 30004);
    EXPECT_EQ(s.report, 10000);
    EXPECT_EQ(s.editor_exit, 1);
  }
}

}  // namespace

namespace {

// A paste changes the window: the close asks, Yes keeps the change in the
// designer's resource, No puts the backup back.
TEST_F(TreeEdDesigner, AChangedWindowIsKeptOrDiscardedAsTheCloseQuestionIsAnswered) {
  Seen kept = run("0", "keep");
  EXPECT_EQ(kept.report, 20000);
  EXPECT_EQ(kept.editor_exit, 1);
  EXPECT_EQ(kept.objects, 2);  // the text and the pasted button
  EXPECT_EQ(kept.window_attr & 0x2000, 0);
  EXPECT_GE(kept.changes, 1);

  Seen discarded = run("0", "discard");
  EXPECT_EQ(discarded.report, 10000);
  EXPECT_EQ(discarded.objects, 1);
  EXPECT_EQ(discarded.window_attr & 0x2000, 0);
}

TEST_F(TreeEdDesigner, WithoutExchangeAChangeIsNotReported) {
  Seen s = run("0", "keep", {"-ne"});
  EXPECT_EQ(s.changes, 0);
  EXPECT_EQ(s.syncs, 0);
  EXPECT_EQ(s.report, 20000);
}

}  // namespace

namespace {

// A window the editor cannot open ends it with a message, reported as
// discarded (tree + 10000 for the tree it was given).
TEST_F(TreeEdDesigner, AResourceOrTreeThatIsNotThereEndsWithAMessage) {
  struct {
    const char* option;
    int report;
  } cases[] = {{"-b=77", 10077}, {"-pfad=999", 10000}};
  for (auto c : cases) {
    SCOPED_TRACE(c.option);
    Seen s = run("0", "answer", {c.option});
    EXPECT_EQ(s.notice, -1);
    EXPECT_EQ(s.report, c.report);
    EXPECT_EQ(s.editor_exit, 1);
    EXPECT_EQ(s.objects, 1);  // the designer's window untouched
  }
}

TEST_F(TreeEdDesigner, AnUnreadablePanelSizeStartsNormally) {
  Seen s = run("4", "close", {"-x=abc", "-y="});
  EXPECT_EQ(s.notice, 30004);
  EXPECT_EQ(s.report, 10000);
}

}  // namespace

namespace {

// A kept change writes the project back: read again, the window's record
// merged, the names taken from the resource; an unchanged close leaves it.
TEST_F(TreeEdDesigner, AKeptChangeWritesTheProjectFileBackAnUnchangedCloseLeavesIt) {
  const std::string xml = dir_.file("plant.xml"), original = dir_.file("original.xml");
  const auto fixture_bytes = read_file(fixture("library/hmi/fixtures/plant.xml"));
  write_file(original, fixture_bytes);
  for (const char* ending : {"close", "keep"}) {
    SCOPED_TRACE(ending);
    write_file(xml, fixture_bytes);
    Seen s = run("0", ending, {"-xml=\"" + xml + "\"", "-hmi=Plant"});
    EXPECT_EQ(s.report, std::string(ending) == "keep" ? 20000 : 10000);
    auto got = read_file(xml);
    auto want = std::string(ending) == "keep" ? read_file(dir_.file("expected.xml")) : fixture_bytes;
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(std::string(got.begin(), got.end()), std::string(want.begin(), want.end()));
  }
}

}  // namespace
