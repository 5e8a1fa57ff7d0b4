// The programs the library hands work to, among real tasks on a real server:
// the file selector with a stand-in file manager, the desktop's notice of a
// written link and the message box of a failed start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "server/core/dialog_commands.h"
#include "server/core/handlers.h"
#include "server/core/window_stack.h"
#include "server/objects/task_registration.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/desktop/file_selector.h"
#include "library/desktop/shell_objects.h"
#include "library/events/events.h"
#include "library/objects/dialogs.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/transport/api_area.h"
#include "library/transport/messages.h"
#include "library/transport/transport.h"
#include "library/text/text_internal.h"

using namespace qe::test;

namespace {

using Lines = std::vector<std::string>;

constexpr int32_t kProbe = 111, kDrawDialogbox = 160;
constexpr uint32_t kDialogueBoxFlag = 0x800;
enum ProbeQuestion : int32_t { kBoxOf = 0, kTextUnit };

std::u16string& box_text() {
  static std::u16string text;
  return text;
}

// Keeps the box's text, then draws it as the server would.
int32_t record_draw(qe::Call& c) {
  std::u16string text;
  const bool whole = qe::receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
    if (items < 0 || size_t(items) * 2 > room) return false;
    const size_t at = text.size();
    text.resize(at + size_t(items));
    std::memcpy(text.data() + at, chunk, size_t(items) * 2);
    return true;
  });
  if (!whole) return -1;
  box_text() = text;
  return qe::draw_dialogbox(text.c_str(), c.arg[1], c.arg[2], c.arg[3], c.arg[4], u"", c.task, 0, c.arg[9]);
}

int32_t box_of(int32_t pid) {
  const task_entry* table = qe_get_task_table();
  for (const qe::window_rec& w : qe::window_stack()) {
    if (!w.tree || w.task <= 0 || w.task >= qe_get_max_tasks() || table[w.task].pid != pid) continue;
    if (w.flags & kDialogueBoxFlag) return w.window;
  }
  return -1;
}

int32_t probe(qe::Call& call) {
  if (call.arg[0] == kBoxOf) return box_of(call.arg[1]);
  const std::u16string& t = box_text();
  return call.arg[1] >= 0 && size_t(call.arg[1]) < t.size() ? t[size_t(call.arg[1])] : -1;
}

void build_fixture() {
  qe::set_command_handler(kProbe, probe);
  qe::set_command_handler(kDrawDialogbox, record_draw);
}

QE_CHILD(desktop_program_server) {
  run_fixture_server(build_fixture);
  return 0;
}

int32_t ask(int32_t question, int32_t a = 0) { return _qe_set_fkt(kProbe, 2, intptr_t(question), intptr_t(a)); }

bool connect_as(const char* program) {
  static char name[64];
  std::snprintf(name, sizeof name, "%s", program);
  static char* argv[] = {name, nullptr};
  return qe_init_appl(1, argv) >= 1;
}

std::string test_file(const std::string& name) { return std::string(std::getenv("QE_TEST_DIR")) + "/" + name; }
std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}
std::string narrow(const char16_t* t) {
  std::string s;
  for (; t && *t; ++t) s += char(*t);
  return s;
}
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The file manager: records its arguments and the slot's line, may ask for a
// preview (and waits until it was made), then answers QE_TEST_ANSWER with
// filter index QE_TEST_INDEX.
QE_CHILD(varnokman) {
  {
    std::ofstream args(test_file("VarnokMan.args"));
    for (int i = 0; i < argc; ++i) args << argv[i] << "\n";
  }
  int32_t slot = 0, caller = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "-mb=", 4) == 0) slot = int32_t(std::strtol(argv[i] + 4, nullptr, 10));
    if (std::strncmp(argv[i], "-p=", 3) == 0) caller = int32_t(std::strtol(argv[i] + 3, nullptr, 10));
  }
  if (!connect_as("VarnokMan")) return 40;
  std::vector<char16_t> line(size_t(qe_sizeof_data()) / 2 + 1, 0);
  qe_read_message(slot, line.data(), 0, qe_sizeof_data(), nullptr);
  std::ofstream(test_file("VarnokMan.slot")) << narrow(line.data());
  if (env_or("QE_TEST_PREVIEW", "") == "1") {
    uint8_t request[1040] = {};
    const int32_t w[4] = {5, 6, 7, 8};
    std::memcpy(request, w, sizeof w);
    std::memcpy(request + 16, u"/p/q.qvo", 18);
    qe_write_message(slot, request, 0, sizeof request);
    qe_send_event(caller, -slot);
    if (!poll_for([] { return access(test_file("previewed").c_str(), F_OK) == 0; })) return 41;
  }
  const std::u16string answer = wide(env_or("QE_TEST_ANSWER", ""));
  const int32_t index = std::atoi(env_or("QE_TEST_INDEX", "-1").c_str());
  qe_write_message(slot, answer.c_str(), 0, int32_t(2 * answer.size() + 2));
  qe_write_message(slot, &index, int32_t(2 * answer.size() + 2), 4);
  qe_deinit_appl();
  return 0;
}

// The desktop: takes the first event whose code is a message id and writes
// the message's first word and the path behind it.
QE_CHILD(desktop) {
  if (!connect_as("ZuDiveriz")) return 40;
  for (;;) {
    const int32_t id = qe_event();
    if (!(uint32_t(id) & 0x80000000u) || id > -0x10000) continue;
    int32_t first = -1;
    char16_t path[512] = {};
    qe_read_message(id, &first, 0, 4, nullptr);
    qe_read_message(id, path, 4, sizeof path - 2, nullptr);
    qe_free_message(id);
    std::ofstream(test_file("desktop.got")) << first << "\n" << narrow(path) << "\n";
    break;
  }
  qe_deinit_appl();
  return 0;
}

// A link whose directory is missing: a box, then -1 (exit 0).
QE_CHILD(link_runner) {
  if (!connect_as("runner")) return 40;
  qe_set_text_formating(std::atoi(argv[1]));
  std::string task = "prog", dir = argv[0];
  shell_object_desc d{};
  d.task_name = task.data();
  d.working_dir = dir.data();
  const int r = qe_shell_execA(&d, nullptr, 0);
  qe_deinit_appl();
  return r == -1 ? 0 : 1;
}

std::string last_preview;
int record_preview(const char* path, int32_t w3, int32_t w0, int32_t w1, int32_t w2) {
  char buf[300];
  std::snprintf(buf, sizeof buf, "%s %d %d %d %d", path, w3, w0, w1, w2);
  last_preview = buf;
  std::ofstream(test_file("previewed")) << "done";
  return 0;
}

class DesktopPrograms : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    bin_ = dir_.file("bin");
    mkdir(bin_.c_str(), 0700);
    const std::string file = bin_ + "/VarnokMan";
    ASSERT_TRUE(write_file(file, "#!/bin/sh\nexec '" + self_exe() + "' --qe-child=varnokman \"$@\"\n"));
    chmod(file.c_str(), 0700);
    saved_path_ = env_or("PATH", "");
    setenv("PATH", (bin_ + ":" + saved_path_).c_str(), 1);
    setenv("QE_TEST_DIR", dir_.path().c_str(), 1);
    answer("", -1);
    ASSERT_TRUE(start_session("dprg", "desktop_program_server", "selector"));
  }
  void TearDown() override {
    stop_session();
    setenv("PATH", saved_path_.c_str(), 1);
    qe_fsel_captionW(nullptr);
    qe_fsel_ext_selectionW(nullptr, nullptr, 0, -1);
    qe_fsel_previewW(0, nullptr);
    qe_fsel_previewA(0, nullptr);
  }

  void answer(const std::string& text, int index, bool preview = false) {
    setenv("QE_TEST_ANSWER", text.c_str(), 1);
    setenv("QE_TEST_INDEX", std::to_string(index).c_str(), 1);
    setenv("QE_TEST_PREVIEW", preview ? "1" : "0", 1);
  }
  Lines args() { return read_lines(dir_.file("VarnokMan.args")); }
  std::string slot_line() {
    const Lines l = read_lines(dir_.file("VarnokMan.slot"));
    return l.empty() ? "" : l[0];
  }
  void failed_directory_box(const char* formatting);
  int mark() { return qe_get_task_table()[qe_get_task_table_id()].name[126]; }

  TempDir dir_;
  std::string bin_, saved_path_;
};

TEST_F(DesktopPrograms, SelectorCommandLines) {
  struct Case {
    const char* what;
    const char16_t* filters;
    int flags;
    void (*setup)();
    Lines in_argv, not_in_argv, in_slot;
  } cases[] = {
      {"filters split at runs of ';'", u"*.txt;;*.c", 0, [] {},
       {"-f=\"*.txt\"", "-f=\"*.c\"", "-sa=17", "-i", "-d=\"/start\""}, {"-f=", "-mkdir"}, {}},
      {"symbols win over text", nullptr, QE_FSEL_SHOW_SYMBOLS | QE_FSEL_SHOW_TEXT | QE_FSEL_NO_ICON_CONTENT, [] {},
       {"-sa=65", "-f=", "-flags=" + std::to_string(0x40 | 0x80 | 0x200)}, {"-i"}, {}},
      {"a caption replaces -cs", nullptr, QE_FSEL_CAPTION_SAVE | QE_FSEL_MKDIR,
       [] { qe_fsel_captionA("Pick %d", 3); }, {"-cap=\"Pick 3\"", "-mkdir"}, {"-cs"}, {}},
      {"the extra selection and preview only in the slot", nullptr, QE_FSEL_CAPTION_SAVE,
       [] {
         qe_fsel_captionW(nullptr);  // kept until changed
         const qe_wchar* entries[] = {u"a", u"b"};
         qe_fsel_ext_selectionW(u"More", entries, 2, 1);
         qe_fsel_previewW(6, nullptr);
       },
       {"-cs"}, {"-preview=6", "-est=\"More\"", "-es=\"a\""},
       {" -cs -est=\"More\" -esp=1 -es=\"a\" -es=\"b\" -preview=6"}},
  };
  answer("", -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setup();
    std::u16string result = u"/start/prev";
    result.resize(qe_sizeof_data());
    EXPECT_EQ(qe_fselW(u"", u"/start", c.filters, c.filters ? 1 : 0, result.data(), c.flags), 0);
    const Lines got = args();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "-m");
    for (const std::string& a : c.in_argv) EXPECT_NE(std::find(got.begin(), got.end(), a), got.end()) << a;
    for (const std::string& a : c.not_in_argv) EXPECT_EQ(std::find(got.begin(), got.end(), a), got.end()) << a;
    const std::string slot = slot_line();
    EXPECT_TRUE(slot.starts_with("VarnokMan -m -s -flags=")) << slot;
    for (const std::string& s : c.in_slot) EXPECT_NE(slot.find(s), std::string::npos) << slot;
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& a) { return a.starts_with("-f="); }),
              c.filters ? 2 : 1);
  }
}

TEST_F(DesktopPrograms, SelectorAnswers) {
  const struct {
    std::string answer;
    int index;
    int result;
    std::u16string text;
  } cases[] = {
      {"/data/x.txt", 2, int(0x80000002u), u"/data/x.txt"},
      {"/data/y", -1, 1, u"/data/y"},
      {"", 3, 0, u"/start/prev"},
  };
  for (const auto& c : cases) {
    answer(c.answer, c.index);
    std::u16string result = u"/start/prev";
    result.resize(qe_sizeof_data());
    EXPECT_EQ(qe_fselW(nullptr, nullptr, nullptr, 0, result.data(), 0), c.result) << c.answer;
    EXPECT_EQ(std::u16string(result.c_str()), c.text);
    EXPECT_EQ(mark(), 0);
  }
  char narrow8[2000] = "/old";
  answer("/data/z", -1);
  EXPECT_EQ(qe_fselA(nullptr, "/s", "*.a;*.b", 1, narrow8, 0), 1);
  EXPECT_STREQ(narrow8, "/data/z");
  EXPECT_NE(std::find(args().begin(), args().end(), "-f=\"*.b\""), args().end());

  // A preview request reaches the 8-bit callback while the file manager runs.
  answer("/data/p", -1, true);
  EXPECT_EQ(qe_fsel_previewA(6, record_preview), 1);
  EXPECT_EQ(qe_fselW(nullptr, nullptr, nullptr, 0, std::u16string(qe_sizeof_data(), 0).data(), 0), 1);
  EXPECT_EQ(last_preview, "/p/q.qvo 8 5 6 7");
  EXPECT_EQ(mark(), 0);
}

TEST_F(DesktopPrograms, SelectorFailures) {
  EXPECT_EQ(qe_fselW(nullptr, nullptr, nullptr, 0, nullptr, 0), -1);
  // No file manager to start: the server starts programs with its own search path.
  ASSERT_EQ(unlink((bin_ + "/VarnokMan").c_str()), 0);
  std::u16string result = u"/start/prev";
  result.resize(qe_sizeof_data());
  EXPECT_EQ(qe_fselW(nullptr, nullptr, nullptr, 0, result.data(), 0), 0);
  EXPECT_EQ(std::u16string(result.c_str()), u"/start/prev");
}

TEST_F(DesktopPrograms, MultiSelection) {
  const std::string list = dir_.file("chosen.lst");
  std::vector<uint8_t> bytes;
  for (char ch : std::string("/data/dir\nx.txt\n\ny.txt\n")) bytes.insert(bytes.end(), {uint8_t(ch), 0});
  auto fresh_list = [&] { ASSERT_TRUE(write_file(list, bytes)); };

  fresh_list();
  answer("FSEL:" + list, -1);
  int n = -1;
  qe_wchar** entries = qe_fsel_multiW(nullptr, nullptr, nullptr, 0, 0, nullptr, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::u16string(entries[0]), u"/data/dir/x.txt");
  EXPECT_EQ(std::u16string(entries[1]), u"/data/dir/y.txt");
  qe_free_list(entries, n);
  EXPECT_NE(access(list.c_str(), F_OK), 0);

  fresh_list();
  char directory[5000] = {};
  char** names = qe_fsel_multiA(nullptr, nullptr, nullptr, 0, 0, directory, &n);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(directory, "/data/dir");
  EXPECT_STREQ(names[0], "x.txt");
  EXPECT_STREQ(names[1], "y.txt");
  qe_free_list(names, n);

  const struct {
    std::string answer, directory, entry;
  } plain[] = {{"/a/b/c.txt", "/a/b", "c.txt"}, {"/c.txt", "", "/c.txt"}, {"c.txt", "", "c.txt"}};
  for (const auto& p : plain) {
    answer(p.answer, -1);
    names = qe_fsel_multiA(nullptr, nullptr, nullptr, 0, 0, directory, &n);
    ASSERT_EQ(n, 1) << p.answer;
    EXPECT_EQ(std::string(directory), p.directory);
    EXPECT_EQ(std::string(names[0]), p.entry);
    qe_free_list(names, n);
  }

  answer("FSEL:" + dir_.file("missing.lst"), -1);
  n = -1;
  EXPECT_EQ(qe_fsel_multiW(nullptr, nullptr, nullptr, 0, 0, nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  answer("", -1);
  EXPECT_EQ(qe_fsel_multiA(nullptr, nullptr, nullptr, 0, 0, nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST_F(DesktopPrograms, AWrittenLinkIsAnnouncedToTheDesktop) {
  std::string task = "prog";
  shell_object_desc d{};
  d.task_name = task.data();
  // Without a desktop the file is still written.
  EXPECT_GE(qe_shell_obj_setA(dir_.file("a.qelnk").c_str(), &d), 0);
  EXPECT_EQ(access(dir_.file("a.qelnk").c_str(), F_OK), 0);

  const pid_t desktop = spawn_child("desktop");
  ASSERT_GT(desktop, 0);
  char name[] = "ZuDiveriz";
  ASSERT_TRUE(poll_for([&] { return qe_get_task_countA(name) > 0; }));
  const std::string path = dir_.file("b.qelnk");
  EXPECT_GE(qe_shell_obj_setA(path.c_str(), &d), 0);
  EXPECT_EQ(exit_code(wait_child(desktop, 20000)), 0);
  EXPECT_EQ(read_lines(dir_.file("desktop.got")), (Lines{"0", path}));
}

// The text reads the same whether the box formats texts or not; a '%' in
// the name stays as it is.
TEST_F(DesktopPrograms, AFailedDirectoryChangeShowsABox) {
  for (const char* formatting : {"0", "1"}) {
    SCOPED_TRACE(formatting);
    failed_directory_box(formatting);
  }
}

void DesktopPrograms::failed_directory_box(const char* formatting) {
  const std::string missing = dir_.file("none%s");
  const pid_t runner = spawn_child("link_runner", {missing, formatting});
  ASSERT_GT(runner, 0);
  int32_t box = -1;
  ASSERT_TRUE(poll_for([&] { return (box = ask(kBoxOf, runner)) > 0; }));
  std::u16string text;
  for (int32_t k = 0, u; (u = ask(kTextUnit, k)) != -1; ++k) text += char16_t(u);
  EXPECT_EQ(narrow(text.c_str()), "Can't change directory \"" + missing + "\"");
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.object = QE_KEY;
  e.button = 27;
  e.flags = 0;
  e.from = qe_getpid();
  EXPECT_GE(qe_send_task_event_ext(runner, &e), 0);
  EXPECT_EQ(exit_code(wait_child(runner, 20000)), 0);
}

}  // namespace
