// QeWrite running on a real server (memory display): this process plays the
// user, sending keys and closing events to the editor's task in order, and
// answering its message boxes once they stand. Files and the caller's module
// are checked byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/desktop/editors.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/transport/messages.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tools/QeWrite/write_program.h"

using namespace qe::test;

namespace {

std::string bin_dir() { return QE_BINARY_DIR "/bin"; }
std::string write_binary() { return bin_dir() + "/QeWrite"; }

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr int32_t kEnd = 0x800002, kReturn = 13, kEscape = 27;
constexpr int32_t kCtrl(char c) { return c - 'A' + 1; }

int windows_shown() {
  std::vector<uint8_t> records(100 * 44);
  return qe_get_window_stack(records.data(), 100, 0);
}

// Sends an event (code in `object`, key in `button`) to the task of `pid`.
void send(pid_t pid, int32_t code, int32_t key = -1) {
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.object = code;
  e.button = key;
  e.flags = 0;
  e.from = qe_getpid();
  ASSERT_GE(qe_send_task_event_ext(pid, &e), 0);
}

void type(pid_t pid, const std::vector<int32_t>& keys) {
  for (int32_t k : keys) send(pid, QE_KEY, k);
}

std::vector<int32_t> chars(const std::string& s) { return {s.begin(), s.end()}; }

// Waits, as a safety net of seconds only, for `done`.
template <typename Done>
bool wait_until(Done done) {
  return poll_for(done, std::chrono::seconds(30));
}

class WriteRun : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    display_ = unique_display("qewrun");
    // Programs the editor starts are looked up here first (the server starts them).
    bin_ = dir_.file("bin");
    mkdir(bin_.c_str(), 0700);
    path_ = bin_ + ":" + std::string(getenv("PATH"));
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{{"PATH", path_}});
    ASSERT_TRUE(view_.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    ASSERT_GE(connect_as("write_user"), 1);
  }
  void TearDown() override {
    if (editor_ > 0) {
      kill(editor_, SIGTERM);
      wait_child(editor_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
  }
  // Starts the editor and waits for its window (none when it works in a caller's).
  void start(const std::vector<std::string>& args, bool own_window = true) {
    const int before = windows_shown();
    std::vector<std::string> argv{write_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    editor_ = start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"PATH", path_}},
                            dir_.file("write.log"));
    ASSERT_GT(editor_, 0);
    if (own_window)
      ASSERT_TRUE(wait_until([&] { return windows_shown() > before; })) << slurp(dir_.file("write.log"));
  }
  // Sends `code`, waits for the message box it brings to stand, then answers it with a key.
  void answer_box(int32_t code, int32_t key) {
    const int before = windows_shown();
    send(editor_, code);
    ASSERT_TRUE(wait_until([&] { return windows_shown() > before; }));
    send(editor_, QE_KEY, key);
    ASSERT_TRUE(wait_until([&] { return windows_shown() <= before; }));
  }
  int ended() {
    const int code = exit_code(wait_child(editor_, 30000));
    editor_ = -1;
    return code;
  }

  TempDir dir_;
  std::string display_, bin_, path_;
  std::unique_ptr<ServerGuard> server_;
  AreaView view_;
  pid_t editor_ = -1;
};

TEST_F(WriteRun, TypedTextIsSavedWithABackupAndCloseThenAsksNothing) {
  const std::string file = dir_.file("a.txt");
  ASSERT_TRUE(write_file(file, "one\r\ntwo\r\n"));
  start({file});
  // ^Q ^C to the end of the text, "three", ^S.
  type(editor_, {kCtrl('Q'), kCtrl('C')});
  type(editor_, chars("three"));
  type(editor_, {kCtrl('S')});
  ASSERT_TRUE(wait_until([&] { return bytes_of(file) == "one\r\ntwo\r\nthree"; })) << bytes_of(file) << slurp(dir_.file("write.log"));
  EXPECT_EQ(bytes_of(dir_.file("a.bak")), "one\r\ntwo\r\n");
  send(editor_, -8);
  EXPECT_EQ(ended(), 0);
}

TEST_F(WriteRun, ClosingAChangedTextAsksDialogThree) {
  const std::string file = dir_.file("a.txt");
  ASSERT_TRUE(write_file(file, "one\n"));
  start({file});
  type(editor_, chars("x"));
  answer_box(-8, kEscape);  // Cancel: the editor stays
  answer_box(-8, 'n');       // No: it ends without saving
  EXPECT_EQ(ended(), 0);
  EXPECT_EQ(bytes_of(file), "one\n");
  EXPECT_NE(access(dir_.file("a.bak").c_str(), F_OK), 0);
}

}  // namespace

namespace {

// The editor's process among the tasks of the display; -1 while it has none.
pid_t editor_task(const AreaView& view) {
  for (int32_t i = 1; i < view.tasks(); ++i) {
    const task_entry* t = view.entry(i);
    if (t->pid > 0 && std::u16string(reinterpret_cast<const char16_t*>(t->name)) == u"QeWrite") return t->pid;
  }
  return -1;
}

// A client of the editor: qe_edit_textW on "abc\ndef"; the text it got back goes to argv[0].
QE_CHILD(edit_text_client) {
  unsetenv("DISPLAY");
  if (connect_as("edit_caller") < 1) return 40;
  std::vector<qe_wchar> text(4096, 0);
  const std::u16string start = u"abc\ndef";
  std::copy(start.begin(), start.end(), text.begin());
  const int r = qe_edit_textW(text.data(), int(text.size()));
  std::ofstream out(argv[0], std::ios::binary);
  for (const qe_wchar* c = text.data(); *c; ++c) out << char(*c);
  qe_deinit_appl();
  return r < 0 ? 1 : 0;
}

TEST_F(WriteRun, ACallersTextComesBackEditedOrUnchanged) {
  setenv("PATH", (bin_dir() + ":" + std::string(getenv("PATH"))).c_str(), 1);
  struct Case {
    const char* what;
    bool edit;
    const char* back;
  } cases[] = {
      {"edited and saved: dialog 11 asks even so, No leaves", true, "abcx\nyz\ndef"},
      {"closed without saving: No returns the text unchanged", false, "abc\ndef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int base = windows_shown();
    const pid_t caller = spawn_child("edit_text_client", {dir_.file("back.txt")});
    pid_t editor = -1;
    // The editor's window stands: what it is sent now comes after its start.
    ASSERT_TRUE(wait_until([&] { return (editor = editor_task(view_)) > 0 && windows_shown() > base; }));
    editor_ = editor;
    if (c.edit) {
      type(editor, {kEnd, 'x', kReturn, 'y', 'z', kCtrl('K'), kCtrl('S')});
    } else {
      type(editor, {'q', kCtrl('Y')});  // a change, then the line taken out again
      type(editor, {kCtrl('Z'), kCtrl('Z')});
    }
    answer_box(-8, 'n');
    editor_ = -1;
    EXPECT_EQ(exit_code(wait_child(caller, 30000)), 0);
    EXPECT_EQ(bytes_of(dir_.file("back.txt")), c.back);
  }
}

TEST_F(WriteRun, AnEmbeddingTaskHearsTheLinesAndShowsALineByMessage) {
  const std::string file = dir_.file("m.txt");
  ASSERT_TRUE(write_file(file, "a\nb\nc\nd\ne\nf\ng\n  foo 8\ni\nj\nk\nfoo 12"));
  start({file, "-pid=" + std::to_string(getpid())});
  const auto value_event = [&](int32_t want) {
    return wait_until([&] {
      for (int code; (code = qe_check_event()) != -1;) {
        Qe_event e;
        qe_get_event_info(&e);
        if (code == -57 && e.object == want) return true;
      }
      return false;
    });
  };
  EXPECT_TRUE(value_event(12));  // the line count after loading
  // Line 10 and "foo": the nearest line that begins with it, blanks ignored, is line 8.
  const int32_t slot = qe_alloc_message();
  ASSERT_NE(slot, -1);
  const int32_t line = 10;
  qe_write_message(slot, &line, 0, 4);
  qe_write_message(slot, "foo", 4, 4);
  ASSERT_GE(qe_send_task_event(editor_, slot), 0);
  ASSERT_TRUE(wait_until([&] {
    for (int code; (code = qe_check_event()) != -1;)
      if (code == slot) return true;  // the acknowledgement
    return false;
  }));
  qe_free_message(slot);
  // A character as a value (top byte 3) is typed there; ^S saves.
  qe_send_event(editor_, 0x3000000 | 'X');
  type(editor_, {kCtrl('S')});
  ASSERT_TRUE(wait_until([&] { return bytes_of(file).find("X  foo 8") != std::string::npos; })) << bytes_of(file);
  send(editor_, -8);
  EXPECT_TRUE(value_event(-7));  // END as a value
  EXPECT_EQ(ended(), 0);
}

TEST_F(WriteRun, HelpStartsTheManualWithTheWordUnderTheCursor) {
  ASSERT_TRUE(write_file(bin_ + "/QeManual", "#!/bin/sh\necho \"$@\" >> '" + dir_.file("manual.args") + "'\n"));
  chmod((bin_ + "/QeManual").c_str(), 0700);
  const std::string file = dir_.file("h.c");
  ASSERT_TRUE(write_file(file, "x = qe_set_textW(a);\n"));
  start({file});
  // Six Right keys, then F1: the word around column 6.
  type(editor_, {0x80000C, 0x80000C, 0x80000C, 0x80000C, 0x80000C, 0x80000C, 0x400001});
  ASSERT_TRUE(wait_until([&] { return !read_lines(dir_.file("manual.args")).empty(); })) << slurp(dir_.file("write.log"));
  EXPECT_EQ(read_lines(dir_.file("manual.args")), std::vector<std::string>{"Sarvint9 -s=qe_set_textW"});
  send(editor_, 5);  // the editor's own help object
  ASSERT_TRUE(wait_until([&] { return read_lines(dir_.file("manual.args")).size() == 2; }));
  EXPECT_EQ(read_lines(dir_.file("manual.args"))[1], "QeWrite");
  send(editor_, -8);
  EXPECT_EQ(ended(), 0);
}

TEST_F(WriteRun, AMissingFileOrModuleIsToldAndTheEditorGoesOnEmpty) {
  struct Case {
    std::vector<std::string> args;
    const char* created;  // the file a later ^S makes, or nullptr
  } cases[] = {
      {{"-dm=nosuch_module", "-rs=" + std::to_string(getpid())}, nullptr},
      {{dir_.file("new.txt")}, "new.txt"},
  };
  for (const Case& c : cases) {
    const int before = windows_shown();
    std::vector<std::string> argv{write_binary()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    editor_ = start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}}, dir_.file("write.log"));
    // The main window, then the box above it; Escape answers the box.
    ASSERT_TRUE(wait_until([&] { return windows_shown() >= before + 2; }));
    send(editor_, QE_KEY, kEscape);
    ASSERT_TRUE(wait_until([&] { return windows_shown() == before + 1; }));
    if (c.created) {
      type(editor_, {kCtrl('S')});
      ASSERT_TRUE(wait_until([&] { return access(dir_.file(c.created).c_str(), F_OK) == 0; }));
      EXPECT_EQ(bytes_of(dir_.file(c.created)), "");
    }
    send(editor_, -8);
    EXPECT_EQ(ended(), 0);
  }
}

}  // namespace

namespace {

// The character table: records its arguments and chooses U+263A for the task of -select=.
QE_CHILD(show_font) {
  std::string dir = getenv("QE_TEST_DIR") ? getenv("QE_TEST_DIR") : ".";
  int32_t select = -1;
  {
    std::ofstream args(dir + "/QeShowFont.args", std::ios::app);
    for (int i = 0; i < argc; ++i) {
      args << argv[i] << (i + 1 < argc ? " " : "\n");
      if (std::strncmp(argv[i], "-select=", 8) == 0) select = std::atoi(argv[i] + 8);
    }
  }
  if (connect_as("QeShowFont") < 1) return 40;
  qe_send_event(select, 0x263A);
  qe_deinit_appl();
  return 0;
}

TEST_F(WriteRun, TheCharacterTableTypesItsChoiceAndStartsNextTimeAtItsRow) {
  ASSERT_TRUE(write_file(bin_ + "/QeShowFont", "#!/bin/sh\nexec '" + self_exe() + "' --qe-child=show_font \"$@\"\n"));
  chmod((bin_ + "/QeShowFont").c_str(), 0700);
  setenv("QE_TEST_DIR", dir_.path().c_str(), 1);
  const std::string saved_path = getenv("PATH");
  setenv("PATH", path_.c_str(), 1);
  qe::write::Program p;
  editor_init(p.e);
  for (const char* offset : {"0", "9728"}) {
    // The table has ended and its choice is queued when the call looks for it.
    EXPECT_EQ(qe::write::character_table(p), QE_KEY);
    EXPECT_EQ(p.event.button, 0x263A);
    EXPECT_EQ(read_lines(dir_.file("QeShowFont.args")).back(),
              "-select=" + std::to_string(getpid()) + " -offset=" + offset);
  }
  editor_finish(p.e);
  setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace

namespace {

TEST_F(WriteRun, OddInputChangesNothing) {
  const std::string file = dir_.file("o.txt");
  ASSERT_TRUE(write_file(file, "one\n"));
  start({file});
  // A key 0, ^K with no partner, and a message of 200 bytes without terminator for line 1.
  type(editor_, {0, kCtrl('K'), '1'});
  const int32_t slot = qe_alloc_message();
  ASSERT_NE(slot, -1);
  const int32_t line = 1;
  const std::string unterminated(200, 'z');
  qe_write_message(slot, &line, 0, 4);
  qe_write_message(slot, unterminated.data(), 4, 200);
  ASSERT_GE(qe_send_task_event(editor_, slot), 0);
  ASSERT_TRUE(wait_until([&] {
    for (int code; (code = qe_check_event()) != -1;)
      if (code == slot) return true;
    return false;
  }));
  qe_free_message(slot);
  type(editor_, {'X', kCtrl('S')});
  ASSERT_TRUE(wait_until([&] { return bytes_of(file) == "Xone\n"; })) << bytes_of(file);
  send(editor_, -8);
  EXPECT_EQ(ended(), 0);
}

TEST_F(WriteRun, ANameInAnotherLetterCaseIsTakenOnlyWithoutTheExactName) {
  struct Case {
    std::vector<const char*> files;  // present before the start
    const char* given;
    const char* saved;  // the file ^S writes
  } cases[] = {
      {{"a.txt"}, "A.TXT", "a.txt"},
      {{"b.txt", "B.TXT"}, "B.TXT", "B.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    for (const char* f : c.files) ASSERT_TRUE(write_file(dir_.file(f), "old\n"));
    start({dir_.file(c.given)});
    type(editor_, {'N', kCtrl('S')});
    ASSERT_TRUE(wait_until([&] { return bytes_of(dir_.file(c.saved)) == "Nold\n"; })) << bytes_of(dir_.file(c.saved));
    for (const char* f : c.files)
      if (std::string(f) != c.saved) EXPECT_EQ(bytes_of(dir_.file(f)), "old\n") << f;
    send(editor_, -8);
    EXPECT_EQ(ended(), 0);
  }
}

}  // namespace

namespace {

// A task embeds the editor in its own window: its text list is edited and its
// margin list (-ctrl=) gets one line per text line.
TEST_F(WriteRun, AnEmbeddingTasksMarginHasALinePerTextLine) {
  constexpr int kTextObject = 1, kMarginObject = 2, kLines = 60;
  const int rsc = qe_rs_creatA("host");
  ASSERT_GE(rsc, 0);
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_GE(tree, 0);
  for (int object : {kTextObject, kMarginObject}) {
    ASSERT_EQ(qe_obj_insert(tree, 6, 0, object, 0, -1, -1), object);
    qe::Object o{};
    ASSERT_GE(qe_get_obj_desc(tree, object, &o), 0);
    o.event_mode = object == kTextObject ? 3 : 0;
    o.x = object == kTextObject ? 40 : 4, o.y = 10, o.width = object == kTextObject ? 300 : 32, o.height = 120;
    ASSERT_GE(qe_set_obj_desc(tree, object, &o), 0);
  }
  ASSERT_GT(qe_form_draw(tree), 0);
  const std::string file = dir_.file("long.txt");
  std::string text;
  for (int i = 0; i < kLines; ++i) text += "line " + std::to_string(i) + "\n";
  ASSERT_TRUE(write_file(file, text));
  start({file, "-rsc=" + std::to_string(rsc), "-w=" + std::to_string(tree), "-n=1", "-ctrl=2",
         "-pid=" + std::to_string(getpid())},
        false);
  const auto value_event = [&](int32_t want) {
    return poll_for(
        [&] {
          for (int code; (code = qe_check_event()) != -1;) {
            Qe_event e;
            qe_get_event_info(&e);
            if (code == -57 && e.object == want) return true;
          }
          return false;
        },
        std::chrono::seconds(30));
  };
  ASSERT_TRUE(value_event(kLines + 1));  // the last line end opens an empty line
  int count = 0;
  qe_get_textlistW(tree, kMarginObject, &count);
  EXPECT_EQ(count, kLines + 1);
  // The task hands its keys on as values: ^Q ^C goes to the last line and the
  // margin scrolls with the text; "X" and ^S go in there and save.
  for (int32_t key : {kCtrl('Q'), kCtrl('C'), int32_t('X'), kCtrl('S')}) qe_send_event(editor_, 0x3000000 | key);
  ASSERT_TRUE(poll_for([&] { return bytes_of(file) == text + "X"; }, std::chrono::seconds(30)))
      << bytes_of(file) << slurp(dir_.file("write.log"));
  qe::Object shown{}, margin{};
  ASSERT_GE(qe_get_obj_desc(tree, kTextObject, &shown), 0);
  ASSERT_GE(qe_get_obj_desc(tree, kMarginObject, &margin), 0);
  EXPECT_GT(shown.v_pos, 0);
  EXPECT_EQ(margin.v_pos, shown.v_pos);
  qe_send_event(editor_, -8);
  EXPECT_TRUE(value_event(-7));
  EXPECT_EQ(ended(), 0);
}

}  // namespace
