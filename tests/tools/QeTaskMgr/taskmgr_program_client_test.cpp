// QeTaskMgr as a real program against a real server on the memory display:
// the usage, a recording of this test's calls with the protocol switch and
// mask of entry 0, the settings file it writes, and its profiles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/objects/lists.h"
#include "library/objects/windows.h"
#include "library/transport/transport.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/tools/program_client_test.h"
#include "tools/QeTaskMgr/profile.h"
#include "tests/tools/QeTaskMgr/list_lines.h"

namespace {

using namespace std::chrono_literals;

std::string monitor_binary() { return QE_BINARY_DIR "/bin/QeTaskMgr"; }

TEST(TaskMgrUsage, PrintsItsLinesAndEndsWithOne) {
  const auto r = qe::test::run_capture({monitor_binary(), "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("\n\nQeTaskMgr [opts]\nversion      Version 7.4.06 Rev 45\ndate         03. 11. 2021\n"
                          "\nfunction     Task Monitor\n-m=[memory]  memory in kBytes (default == 100)"),
            std::string::npos)
      << r.output;
}

class TaskMgrProgram : public qe::test::ProgramClientTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_server("qetaskmgr"));
    ASSERT_GE(qe::test::connect_as("taskmgr_tester"), 1);
    mkdir(dir_.file("user").c_str(), 0700);
    ASSERT_EQ(symlink(QE_BINARY_DIR "/RSC", dir_.file("RSC").c_str()), 0);
  }

  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{monitor_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    editor_ = qe::test::start_process(
        argv, {{"QEDISPLAY", display_}, {"SARVINT9", dir_.path()}, {"USER_PATH", dir_.file("user")}, {"LANG", "C"}},
        dir_.file("log.txt"));
    ASSERT_GT(editor_, 0);
  }

  int program_task() {
    const task_entry* t = qe_get_task_table();
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == editor_) return i;
    return -1;
  }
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
  int wait_for_window() {
    qe_window_stack_rec w{};
    EXPECT_TRUE(qe::test::poll_for([&] { return program_window(0, &w); }, 30s))
        << qe::test::slurp(dir_.file("log.txt"));
    return w.word[9];
  }
  void send(int object, int32_t key = 0) {
    Qe_event e{};
    e.object = object;
    e.button = key;
    e.tree = 0;
    e.rsc = e.dest_id = e.dest_rsc = e.dest_tree = e.dest_name = e.source_pos = -1;
    e.from = getpid();
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &e) >= 0; }, 30s));
  }
  int end_code() {
    const int code = qe::test::exit_code(qe::test::wait_child(editor_, 30000));
    editor_ = -1;
    return code;
  }
  std::string user_dir() {
    std::string name;
    for (char c : display_)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
    const std::string dir = dir_.file("user/USER/" + name);
    mkdir(dir_.file("user/USER").c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    return dir;
  }
  // Lines of one of the program's lists.
  std::vector<std::u16string> list_lines(int resource, int list) { return qe::test::monitor_list_lines(resource, list); }

  qe::test::TempDir dir_;
};

TEST_F(TaskMgrProgram, RecordingSwitchesTheProtocolAndShowsTheClientsCalls) {
  start({});
  const int resource = wait_for_window();
  task_entry* e0 = qe_get_task_table();
  ASSERT_NE(e0, nullptr);
  send(10);
  ASSERT_TRUE(qe::test::poll_for([&] { return e0->proto_on == 1 && e0->proto_mask == 0xFFBF; }, 30s))
      << int(e0->proto_on) << " " << std::hex << e0->proto_mask << qe::test::slurp(dir_.file("log.txt"));

  // This test's own call, with a form of its own.
  const int own = qe_rs_name();
  ASSERT_NE(qe_rs_loadA(dir_.file("RSC/QeTaskMgr").c_str()), -1);
  qe_set_textA(0, 8, "watched text", -1);
  qe_flush();
  qe__rs_change(own);

  send(11);
  ASSERT_TRUE(qe::test::poll_for([&] { return e0->proto_on == 0 && e0->proto_mask == 0; }, 30s));
  const int me = qe_get_task_table_id();
  bool found = false;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        for (const std::u16string& line : list_lines(resource, 4)) {
          // The tester's column: one tab per task before it.
          size_t column = 0, at = 0;
          while (column + 1 < static_cast<size_t>(me) && (at = line.find(u'\t', at)) != std::u16string::npos) {
            ++at;
            ++column;
          }
          if (column + 1 == static_cast<size_t>(me) && line.find(u"qe_set_text(", at) != std::u16string::npos) found = true;
        }
        return found;
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  send(16);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

TEST_F(TaskMgrProgram, ExitWritesTheSettingsInTheirOrder) {
  const std::string cfg = user_dir() + "/QeTaskMgr.cfg";
  ASSERT_TRUE(qe::test::write_file(cfg, std::string("FSEL:/x/y.api\nPLACEMENT:10,20,500,600\nPATH:/a/one.api\nPATH:/a/two.api\n")));
  start({});
  wait_for_window();
  send(16);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  const std::string s = qe::test::slurp(cfg);
  EXPECT_EQ(s.rfind("FSEL:/x/y.api\nPLACEMENT:", 0), 0u) << s;
  EXPECT_NE(s.find("\nPATH:/a/one.api\nPATH:/a/two.api\n"), std::string::npos) << s;
  // A width of 500 does not resize the window.
  size_t at = s.find("PLACEMENT:");
  ASSERT_NE(at, std::string::npos);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(s.c_str() + at, "PLACEMENT:%d,%d,%d,%d", &x, &y, &w, &h), 4) << s;
  EXPECT_NE(w, 500) << s;
}

// A small profile of one client line, written to `path`.
void write_small_profile(const std::string& path) {
  qe::taskmgr::Profile p;
  qe::taskmgr::NameSnapshot s;
  s.names = {std::string("Sarvint9"), std::string("Pump")};
  p.snapshots = {s};
  p.tick_unit = 1;
  std::vector<uint8_t> rec(16);
  qe::taskmgr::store32(rec.data(), qe::taskmgr::kRecordMarker);
  rec[4] = 17, rec[5] = 1, rec[7] = 4;
  qe::taskmgr::store32(rec.data() + 8, 5);
  rec[12] = 'a', rec[13] = 'b', rec[14] = 'c', rec[15] = 'd';
  p.trace = rec;
  p.start_tick = 5;
  ASSERT_EQ(qe::taskmgr::write_profile(path, p), 0);
}

TEST_F(TaskMgrProgram, ProfileArgumentIsLoadedAndRemembered) {
  const std::string path = dir_.file("rec.api");
  ASSERT_NO_FATAL_FAILURE(write_small_profile(path));
  // Nine recent profiles already: the tenth pushes the oldest out.
  std::string recent;
  for (int i = 1; i <= 9; ++i) recent += "PATH:/old/" + std::to_string(i) + ".api\n";
  ASSERT_TRUE(qe::test::write_file(user_dir() + "/QeTaskMgr.cfg", recent));
  start({path});
  const int resource = wait_for_window();
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        for (const std::u16string& line : list_lines(resource, 4))
          if (line.find(u"abcd") != std::u16string::npos) return true;
        return false;
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  send(16);
  EXPECT_EQ(end_code(), 0);
  const std::string cfg = qe::test::slurp(user_dir() + "/QeTaskMgr.cfg");
  const size_t first = cfg.find("PATH:");
  EXPECT_EQ(cfg.compare(first, 5 + path.size() + 1, "PATH:" + path + "\n"), 0) << cfg;
  EXPECT_NE(cfg.find("PATH:/old/8.api\n"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.find("PATH:/old/9.api"), std::string::npos) << cfg;
}

// The recent profiles' menu entries and the statistics header are texts set
// as they are: a "%" in a remembered path stays.
TEST_F(TaskMgrProgram, MenuEntriesAndHeaderShowTheirTexts) {
  ASSERT_TRUE(qe::test::write_file(user_dir() + "/QeTaskMgr.cfg", std::string("PATH:/a/100%s.api\nPATH:/b/%d.api\n")));
  start({});
  const int resource = wait_for_window();
  qe_error_action(QE_ERROR_NOTE, nullptr);  // numbers past the tree's end are looked at too
  const auto texts = [&] {
    std::vector<std::u16string> found;
    const int own = qe_rs_name();
    qe__rs_change(resource);
    // Entries are inserted after the form's objects; a run of missing numbers ends them.
    for (int object = 1, missing = 0; missing < 100; ++object) {
      char16_t text[300] = {};
      const int r = qe_get_textW(0, object, text, -1);
      missing = r < 0 ? missing + 1 : 0;
      if (text[0]) found.emplace_back(text);
    }
    qe__rs_change(own);
    return found;
  };
  const std::u16string entries[] = {u"1  /a/100%s.api", u"2  /b/%d.api"};
  std::vector<std::u16string> shown;
  EXPECT_TRUE(qe::test::poll_for(
      [&] {
        shown = texts();
        for (const std::u16string& e : entries)
          if (std::find(shown.begin(), shown.end(), e) == shown.end()) return false;
        return true;
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  char16_t header[400] = {};
  const int own = qe_rs_name();
  qe__rs_change(resource);
  qe_get_captionW(0, 1, header);
  qe__rs_change(own);
  const std::u16string h = header;
  EXPECT_NE(h.find(u'\t'), std::u16string::npos) << std::string(h.begin(), h.end());
  EXPECT_EQ(h.find(u"%s"), std::u16string::npos) << std::string(h.begin(), h.end());
  send(16);
  EXPECT_EQ(end_code(), 0);
}

// Every control of the trace and statistics pages on a loaded profile: a
// failing call would leave the program in the API error dialog instead of
// ending.
TEST_F(TaskMgrProgram, ControlsOfThePagesAnswerWithoutErrors) {
  const std::string path = dir_.file("rec.api");
  ASSERT_NO_FATAL_FAILURE(write_small_profile(path));
  // Nine recent profiles already: the tenth pushes the oldest out.
  std::string recent;
  for (int i = 1; i <= 9; ++i) recent += "PATH:/old/" + std::to_string(i) + ".api\n";
  ASSERT_TRUE(qe::test::write_file(user_dir() + "/QeTaskMgr.cfg", recent));
  start({path});
  const int resource = wait_for_window();
  ASSERT_TRUE(qe::test::poll_for([&] { return !list_lines(resource, 4).empty(); }, 30s));
  for (int object : {23, 24, 25, 52, 59, 52, 112, 121, 123, 4, 66}) send(object);
  // Seeking keys: Ctrl-R, Ctrl-C, POS1, POS2; searching again without a pattern.
  for (int32_t key : {18, 3, 0x800001, 0x800002, 0x400003, 14, 16, 12}) send(-26, key);
  for (int object : {18, 19, 78, 79, 20, 10, 11}) send(object);
  send(16);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

}  // namespace

namespace {

// The monitor's registration on another display: its name with pid -1, so
// that the server there neither waits for it nor ends it.
int monitor_entry_there(const qe::test::AreaView& there) {
  for (int i = 1; i < there.tasks(); ++i) {
    const task_entry* e = there.entry(i);
    if (__atomic_load_n(&e->pid, __ATOMIC_ACQUIRE) == -1 && std::u16string(e->name) == u"QeTaskMgr") return i;
  }
  return -1;
}

int own_entries(pid_t pid) {
  int n = 0;
  for (int i = 1; i < qe_get_max_tasks(); ++i) n += qe_get_task_table()[i].pid == pid;
  return n;
}

// "-d=": the monitor on one display records a second one; the calls of a
// client there show, and the own display's protocol stays off.
TEST_F(TaskMgrProgram, OtherDisplayIsRecorded) {
  const std::string other = qe::test::unique_display("qetmother");
  qe::test::ServerGuard second(other);
  qe::test::AreaView there;
  ASSERT_TRUE(there.open(other));
  start({"-d=" + other});
  const int resource = wait_for_window();
  ASSERT_TRUE(qe::test::poll_for([&] { return monitor_entry_there(there) > 0; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  send(10);
  ASSERT_TRUE(qe::test::poll_for([&] { return there.entry(0)->proto_on == 1; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(there.entry(0)->proto_mask, 0xFFBF);
  EXPECT_EQ(qe_get_task_table()[0].proto_on, 0) << "the own display is not recorded";
  EXPECT_EQ(own_entries(editor_), 1);
  // A client of the other display registers while the recording runs.
  const pid_t pid_client = qe::test::start_process(
      {QE_BINARY_DIR "/bin/QeTaskMgr", "-f"},
      {{"QEDISPLAY", other}, {"SARVINT9", dir_.path()}, {"USER_PATH", dir_.file("user")}}, dir_.file("other.txt"));
  ASSERT_GT(pid_client, 0);
  ASSERT_TRUE(there.wait_for_task(pid_client, 30000));
  send(11);
  ASSERT_TRUE(qe::test::poll_for([&] { return there.entry(0)->proto_on == 0 && there.entry(0)->proto_mask == 0; }, 30s));
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        for (const std::u16string& line : list_lines(resource, 4))
          if (line.find(u"qe_init_appl(\"QeTaskMgr -f\"") != std::u16string::npos) return true;
        return false;
      },
      30s));
  // The client took the entry the monitor left free there: the monitor's exit leaves it alone.
  send(16);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_TRUE(there.wait_for_task(pid_client, 30000));
  kill(pid_client, SIGTERM);
  qe::test::wait_child(pid_client, 30000);
}

// The registration on the other display lasts while the monitor runs, a
// recording included, and is cleared when it ends; the own display holds the
// monitor once.
TEST_F(TaskMgrProgram, OtherDisplayRegistrationIsClearedAtExit) {
  const std::string other = qe::test::unique_display("qetmclear");
  qe::test::ServerGuard second(other);
  qe::test::AreaView there;
  ASSERT_TRUE(there.open(other));
  start({"-d=" + other});
  wait_for_window();
  int entry = -1;
  ASSERT_TRUE(qe::test::poll_for([&] { return (entry = monitor_entry_there(there)) > 0; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  for (int i = 1; i < there.tasks(); ++i) EXPECT_NE(there.entry(i)->pid, editor_) << i;
  send(10);
  ASSERT_TRUE(qe::test::poll_for([&] { return there.entry(0)->proto_on == 1; }, 30s));
  EXPECT_EQ(monitor_entry_there(there), entry);
  EXPECT_EQ(own_entries(editor_), 1);
  send(11);
  ASSERT_TRUE(qe::test::poll_for([&] { return there.entry(0)->proto_on == 0; }, 30s));
  send(16);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(there.entry(entry)->name[0], 0);
  EXPECT_EQ(there.entry(entry)->pid, -1);
  EXPECT_EQ(monitor_entry_there(there), -1);
}

}  // namespace

namespace {

// The file manager's selector: answers the path in QE_TEST_ANSWER.
QE_CHILD(taskmgr_varnokman) {
  const int32_t slot = qe::test::selector_slot(argc, argv);
  if (qe::test::connect_as("VarnokMan") < 1) return 40;
  std::vector<char> request(8192, 0);
  int32_t writer = 0;
  qe_read_message(slot, request.data(), 0, int32_t(request.size()), &writer);
  qe::test::answer_selector(slot, std::getenv("QE_TEST_ANSWER"), -1);
  qe_deinit_appl();
  return 0;
}

// The selector is a program the server starts from its PATH: the stand-in first.
class TaskMgrSelector : public TaskMgrProgram {
 protected:
  void SetUp() override {
    path_ = std::make_unique<qe::test::PathFront>(dir_.file("bin"));
    TaskMgrProgram::SetUp();
  }
  void TearDown() override {
    TaskMgrProgram::TearDown();
    path_.reset();
  }
  void answer(const std::string& path) {
    ASSERT_TRUE(qe::test::install_selector(dir_.file("bin"), display_, dir_.path(), path, "taskmgr_varnokman"));
  }
  std::unique_ptr<qe::test::PathFront> path_;
};

// A recording saved under a name without the ending gets ".api", a file of
// its owner alone; loaded again it becomes the first recent profile.
TEST_F(TaskMgrSelector, SavedRecordingLoadsAgain) {
  start({});
  wait_for_window();
  task_entry* e0 = qe_get_task_table();
  send(10);
  ASSERT_TRUE(qe::test::poll_for([&] { return e0->proto_on == 1; }, 30s)) << qe::test::slurp(dir_.file("log.txt"));
  send(11);
  ASSERT_TRUE(qe::test::poll_for([&] { return e0->proto_on == 0; }, 30s));
  answer(dir_.file("saved"));
  send(86);
  const std::string saved = dir_.file("saved.api");
  struct stat st {};
  ASSERT_TRUE(qe::test::poll_for([&] { return ::stat(saved.c_str(), &st) == 0 && st.st_size > 32; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  qe::taskmgr::Profile p;
  ASSERT_TRUE(qe::test::poll_for([&] { return qe::taskmgr::read_profile(saved, &p) == 0; }, 30s));
  EXPECT_EQ(p.tick_unit, 1000);
  EXPECT_FALSE(p.trace.empty());
  answer(saved);
  send(47);
  const std::string cfg = user_dir() + "/QeTaskMgr.cfg";
  ASSERT_TRUE(qe::test::poll_for([&] { return qe::test::slurp(cfg).find("PATH:" + saved + "\n") != std::string::npos; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  send(16);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
}

}  // namespace

namespace {

// `bytes` of 16-byte text records of task 1, the last one cut where the bytes end.
std::vector<uint8_t> filler_records(size_t bytes) {
  std::vector<uint8_t> out(bytes, 0);
  for (size_t at = 0; at + 16 <= bytes; at += 16) {
    qe::taskmgr::store32(out.data() + at, qe::taskmgr::kRecordMarker);
    out[at + 4] = 69;
    out[at + 5] = 1;
    out[at + 7] = 2;
    out[at + 12] = 'x';
  }
  return out;
}

// An area left with a capacity of 500,000 keeps it: the monitor reads the fifo
// once it holds more than 490,000 bytes and stops the recording at 499,900.
// The full area's rows (about 62,000) are more than a list holds: the lists
// show what they can and the monitor still takes its end.
TEST_F(TaskMgrProgram, ExistingSmallerAreaSetsTheReadingAndStopLimits) {
  constexpr int32_t kCapacity = 500000;
  auto* area = static_cast<uint8_t*>(qe_create_shared_memory("QeTaskMgr", kCapacity + 2060, QE_MODULE_PLAIN_NAME));
  ASSERT_NE(area, nullptr);
  qe::taskmgr::store32(area + 4 + 8, kCapacity);
  start({});
  wait_for_window();
  task_entry* e0 = qe_get_task_table();
  send(10);
  ASSERT_TRUE(qe::test::poll_for([&] { return e0->proto_on == 1; }, 30s)) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(qe::taskmgr::load32(area + 4 + 8), static_cast<uint32_t>(kCapacity));
  auto used = [&] { return static_cast<long>(qe_fifo_info(area + 4)); };

  std::vector<uint8_t> first = filler_records(491000);
  ASSERT_EQ(qe_fifo_write(area + 4, first.data(), static_cast<long>(first.size())), 491000);
  ASSERT_TRUE(qe::test::poll_for([&] { return used() < 100000; }, 30s)) << used();
  EXPECT_EQ(e0->proto_on, 1) << "read, not stopped";

  const long room = kCapacity - used();
  std::vector<uint8_t> rest = filler_records(static_cast<size_t>(room));
  qe_fifo_write(area + 4, rest.data(), room);
  ASSERT_TRUE(qe::test::poll_for([&] { return e0->proto_on == 0 && e0->proto_mask == 0; }, 30s)) << used();
  send(16);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  qe_shared_memory_close("QeTaskMgr");
  munload("QeTaskMgr");
}

}  // namespace

namespace {

// An area whose header claims more than the area holds would have the monitor
// and the writers run past its end: the recording makes it afresh.
TEST_F(TaskMgrProgram, AreaClaimingMoreThanItHoldsIsMadeAfresh) {
  auto* area = static_cast<uint8_t*>(qe_create_shared_memory("QeTaskMgr", 500000 + 2060, QE_MODULE_PLAIN_NAME));
  ASSERT_NE(area, nullptr);
  qe::taskmgr::store32(area + 4 + 8, 900000);
  start({});
  wait_for_window();
  task_entry* e0 = qe_get_task_table();
  send(10);
  ASSERT_TRUE(qe::test::poll_for([&] { return e0->proto_on == 1; }, 30s)) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(qe::registered_module_size("QeTaskMgr"), 1002060u);
  intptr_t handle = 0;
  void* fresh = modlink("QeTaskMgr", 0, &handle);
  ASSERT_NE(fresh, QE_MODULE_FAILED);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(qe::taskmgr::load32(static_cast<uint8_t*>(fresh) + 4 + 8), 1000000u);
  munlink(fresh, handle);
  send(11);
  ASSERT_TRUE(qe::test::poll_for([&] { return e0->proto_on == 0; }, 30s));
  send(16);
  EXPECT_EQ(end_code(), 0) << qe::test::slurp(dir_.file("log.txt"));
  qe_shared_memory_close("QeTaskMgr");
  munload("QeTaskMgr");
}

}  // namespace
