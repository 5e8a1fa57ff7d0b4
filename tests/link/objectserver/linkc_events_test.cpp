// QeLinkC's area in this process, a client slot in it, and event lists from
// the station: what lands in the client's queue, word by word.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_events.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/core/server.h"
#include "server/objects/resources.h"
#include "server/objects/task_registration.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
// After the object model: its type names are macros here.
#include "library/events/events.h"

namespace {

using namespace qe;
using namespace qe::link;
using Bytes = std::vector<uint8_t>;

void put(Bytes& b, uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) b.push_back(uint8_t(v >> (8 * k)));
}

// One record as the station writes it (little-endian, its field widths).
Bytes record(const StationEvent& e) {
  Bytes b;
  put(b, e.code, 4), put(b, e.rsc, 1), put(b, e.tree, 2);
  put(b, e.cursor_x1, 4), put(b, e.cursor_y1, 4), put(b, e.cursor_x2, 4), put(b, e.cursor_y2, 4);
  put(b, e.button, 4), put(b, e.dest_id, 4), put(b, e.dest_rsc, 1), put(b, e.dest_tree, 1);
  put(b, e.dest_name, 2), put(b, e.dest_pos, 2), put(b, e.source_pos, 2), put(b, e.doubleclick, 1);
  put(b, e.window_id, 4), put(b, e.mouse_x, 2), put(b, e.mouse_y, 2);
  return b;
}

Bytes event_list(uint32_t count, const std::vector<Bytes>& parts) {
  Bytes b;
  put(b, count, 4);
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes text16(const std::u16string& t) {
  Bytes b;
  for (char16_t c : t) put(b, c, 2);
  put(b, 0, 2);
  return b;
}

// Above any pid Linux hands out (pid_max is at most 2^22), so never this
// process itself, whose pid sits in slot 0; no process is woken either: the
// client is marked busy.
constexpr int32_t kClientPid = 0x7f4321;
constexpr int32_t kNoSlotPid = 0x7f7777;

class LinkcEvents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QEDISPLAY", ("linkev" + std::to_string(getpid())).c_str(), 1);
    std::string events = "-events=5";
    std::vector<char*> argv{const_cast<char*>("QeLinkC"), events.data()};
    linkc_create_api_area(int(argv.size()), argv.data());
    server_language_change() = linkc_event_state().change_language;
  }
  static std::function<void(int32_t)>& server_language_change() {
    static std::function<void(int32_t)> f;
    return f;
  }
  static void TearDownTestSuite() {
    qe_shared_memory_close("qeapi");
    qe_free_shared_memory("qeapi");
  }

  void SetUp() override {
    ServerArea& a = server_area();
    register_task("client", kClientPid, -1);
    slot = 1;
    ASSERT_EQ(a.entry(slot)->pid, kClientPid);
    a.busy()[slot] = 1;
    rs_map_clear();
    rs_map_record* r = rs_map_find(-1);
    std::strcpy(r->name, "panel");
    r->local = 3;
    r->station = 7;
    r->owner = slot;
    language = -1;
    linkc_event_state().change_language = [this](int32_t id) { language = id; };
    link_log_capture(true);
  }
  void TearDown() override {
    link_log_capture(false);
    linkc_tasks().freeing = false;
    linkc_free_task(slot);
    rs_map_clear();
  }

  // Runs the list through linkc_receive_events for `pid`.
  void receive(Bytes list, int32_t pid = kClientPid) {
    frame = std::move(list);
    linkc().in = FrameCursor{frame.data(), long(frame.size()), 0, false};
    EXPECT_EQ(linkc_receive_events(pid), 1);
  }
  std::vector<raw_event> queued() const {
    const event_block& b = server_area().module(slot)->events;
    std::vector<raw_event> out;
    auto* data = reinterpret_cast<const unsigned char*>(&b.fifo) + QE_FIFO_HEADER_SIZE;
    for (int32_t i = 0; i < b.fifo.used / 48; ++i) out.push_back(raw_event_load(data + 48 * i));
    return out;
  }

  int32_t slot = -1;
  int32_t language = -1;
  Bytes frame;
};

TEST_F(LinkcEvents, AreaHasTheServersLayoutAndQeLinkCAsTaskZero) {
  ServerArea& a = server_area();
  EXPECT_EQ(a.header()->base, QE_PSEUDO_BASE);
  EXPECT_EQ(a.data_size(), 4000);
  EXPECT_EQ(a.event_size(), 5 * 48);
  EXPECT_EQ(a.tasks(), 32);
  EXPECT_TRUE(entry_name_is(*a.entry(0), "QeLinkC"));
  EXPECT_EQ(a.entry(0)->pid, getpid());
  EXPECT_EQ(a.semaphore_record()[1], getpid());
  EXPECT_NE(*a.ready_word(), 0);
  EXPECT_EQ(*a.event_status(), 0);
  // The server's own fifo, where clients look for it: behind the common module's events.
  const char* args = reinterpret_cast<const char*>(a.server_module()) + sizeof(task_module) + a.event_size();
  EXPECT_EQ(std::string(args + 1996, 4), "FIFO");
  EXPECT_EQ(reinterpret_cast<const qe_fifo_header*>(args + 2000)->capacity, 1920);
}

struct PackCase {
  const char* what;
  StationEvent in;
  std::vector<std::pair<int, int32_t>> words;  // word index, value
};

StationEvent with(std::initializer_list<std::pair<int32_t StationEvent::*, int32_t>> fields) {
  StationEvent e;
  e.rsc = 255, e.dest_rsc = 255, e.dest_tree = 255, e.doubleclick = 0;
  for (auto [f, v] : fields) e.*f = v;
  return e;
}

TEST_F(LinkcEvents, QueuedWordsFollowTheServersRecord) {
  const std::vector<PackCase> cases = {
      {"negative mouse x sets bit 29",
       with({{&StationEvent::code, -20}, {&StationEvent::mouse_x, -5}, {&StationEvent::mouse_y, 7}}),
       {{10, (5 << 16) | 7 | (1 << 29)}}},
      {"negative mouse y sets bit 28",
       with({{&StationEvent::code, -20}, {&StationEvent::mouse_x, 9}, {&StationEvent::mouse_y, -1}}),
       {{10, (9 << 16) | 1 | (1 << 28)}}},
      {"large positions go whole with the marker",
       with({{&StationEvent::code, -20}, {&StationEvent::cursor_x1, 70000}, {&StationEvent::cursor_y1, 3},
             {&StationEvent::cursor_x2, 1000}, {&StationEvent::cursor_y2, 2000}, {&StationEvent::source_pos, 4}}),
       {{2, QE_RAW_LONG_FORM}, {3, 4}, {4, 70000}, {5, 3}, {8, 1000}, {9, 2000}}},
      {"a destination keeps the short form",
       with({{&StationEvent::code, -20}, {&StationEvent::cursor_x2, 1000}, {&StationEvent::cursor_y2, 2000},
             {&StationEvent::dest_name, 6}, {&StationEvent::dest_tree, 2}, {&StationEvent::dest_rsc, 7}}),
       {{2, 6}, {4, (3 << 16) | 2}, {9, (1000 << 16) | 2000}}},
      {"a resource puts the tree into word 0 and itself into word 1",
       with({{&StationEvent::code, 12}, {&StationEvent::rsc, 7}, {&StationEvent::tree, 2},
             {&StationEvent::doubleclick, 1}, {&StationEvent::button, 0x41}, {&StationEvent::window_id, 99}}),
       {{0, 12 | (2 << 16)}, {1, (3 << 24) | 1}, {6, 0x41}, {7, 99}}},
      {"an unknown station resource becomes -1",
       with({{&StationEvent::code, 12}, {&StationEvent::rsc, 8}, {&StationEvent::tree, 2}}),
       {{0, 12}, {1, int32_t(0xff000000)}}},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    receive(event_list(1, {record(c.in)}));
    const auto q = queued();
    ASSERT_EQ(q.size(), 1u);
    for (auto [i, v] : c.words) EXPECT_EQ(q[0].w[i], v) << "word " << i;
    EXPECT_EQ(*server_area().event_status(), 0);
  }
}

TEST_F(LinkcEvents, ListsAreReadRecordByRecord) {
  const StationEvent key = with({{&StationEvent::code, -26}, {&StationEvent::button, 0x8000ff}});
  const StationEvent next = with({{&StationEvent::code, -30}, {&StationEvent::button, 65}});
  Bytes with_text = record(key);
  const Bytes text = text16(u"ab");
  with_text.insert(with_text.end(), text.begin(), text.end());

  receive(event_list(0, {}));
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(*server_area().event_status(), 0);

  // The text after the key event is consumed; the next record follows it.
  receive(event_list(2, {with_text, record(next)}));
  auto q = queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].w[0], -26);
  EXPECT_EQ(q[1].w[0], -30);
  EXPECT_EQ(q[1].w[6], 65);
  EXPECT_EQ(linkc_event_state().key_text, u"ab");
}

TEST_F(LinkcEvents, LanguageChangesAreAppliedNotQueued) {
  const StationEvent change = with({{&StationEvent::code, -79}, {&StationEvent::source_pos, 3}});
  receive(event_list(1, {record(change)}));
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(language, 3);
  // A change reaches every task even when no slot has the pid.
  language = -1;
  receive(event_list(1, {record(change)}), kNoSlotPid);
  EXPECT_EQ(language, 3);
}

TEST_F(LinkcEvents, LanguageChangeGoesToTheServersHandler) {
  linkc_event_state().change_language = server_language_change();
  receive(event_list(1, {record(with({{&StationEvent::code, -79}, {&StationEvent::source_pos, 2}}))}));
  EXPECT_EQ(server_state().language, 2);
}

TEST_F(LinkcEvents, BadListsQueueOnlyWhatIsThere) {
  const StationEvent e = with({{&StationEvent::code, -30}});
  // A count far beyond the frame: the two records present are queued.
  receive(event_list(1000000, {record(e), record(e)}));
  EXPECT_EQ(queued().size(), 2u);
  // An event for a process without a slot goes nowhere and changes no language.
  receive(event_list(1, {record(with({{&StationEvent::code, -30}, {&StationEvent::source_pos, 9}}))}), kNoSlotPid);
  EXPECT_EQ(queued().size(), 2u);
  EXPECT_EQ(language, -1);
}

TEST_F(LinkcEvents, FullQueueDropsEachEventAndGoesOn) {
  const StationEvent e = with({{&StationEvent::code, -30}});
  receive(event_list(7, {record(e), record(e), record(e), record(e), record(e), record(e), record(e)}));
  EXPECT_EQ(queued().size(), 5u);
  const std::string full = "QeLinkC: event queue of \"client\" (" + std::to_string(kClientPid) + ") full\n";
  EXPECT_EQ(link_log_taken(), full + full);
}

TEST_F(LinkcEvents, SendEventNeedsACurrentTask) {
  linkc_tasks().current = -1;
  EXPECT_EQ(linkc_send_event(StationEvent{}), -1);
  linkc_tasks().current = slot;
  EXPECT_EQ(linkc_send_event(StationEvent{}), 0);
  EXPECT_EQ(linkc_send_event(StationEvent{}), 1);
  linkc_tasks().current = -1;
}

TEST_F(LinkcEvents, MappingOfASharedResourceStaysWhileAnotherTaskUsesIt) {
  register_task("other", kClientPid + 1, -1);
  const int32_t n = rs_creat("shared_panel", slot, 1);
  ASSERT_GE(n, 0);
  ASSERT_EQ(rs_creat("shared_panel", 2, 1), n);
  rs_map_record* r = rs_map_find(-1);
  std::strcpy(r->name, "shared_panel");
  r->local = n, r->station = 9, r->owner = slot;
  EXPECT_EQ(rs_map_remove(n, slot), -2);
  EXPECT_NE(rs_map_find(n), nullptr);
  EXPECT_EQ(rs_map_remove(n, 2), 9);
  EXPECT_EQ(rs_map_find(n), nullptr);
  EXPECT_EQ(rs_map_remove(n, 2), -1);
  linkc_free_task(2);
}

TEST_F(LinkcEvents, TheProcessToSignalFollowsTheSlotsOwner) {
  struct Case {
    const char* what;
    const char* name;
    int32_t pid, owner, tick;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"a local client", "client", kClientPid, -1, 1, kClientPid},
      {"a task of another machine goes to its owner", "client", kClientPid, 555, 1, 555},
      {"the station's own program is signalled itself", "QeLinkS", kClientPid, 555, 1, kClientPid},
      {"a task number beyond the pids goes to its owner", "client", 0x1000005, 777, 1, 777},
      {"an unfinished registration is no process", "client", kClientPid, -1, 0, 0},
  };
  task_entry& e = *server_area().entry(slot);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e.name[0] = 0;
    for (int i = 0; c.name[i]; ++i) e.name[i] = qe_wchar(c.name[i]), e.name[i + 1] = 0;
    e.pid = c.pid, e.link_owner = c.owner, e.registration_tick = c.tick;
    EXPECT_EQ(linkc_task_pid(slot), c.expected);
  }
  // The last one freed the slot.
  EXPECT_EQ(e.pid, -1);
  EXPECT_EQ(linkc_wake_task(slot, 1), -1);
}

TEST_F(LinkcEvents, FreeingASlotDropsItsResourcesAndIsNotReentered) {
  task_entry& e = *server_area().entry(slot);
  const int32_t n = rs_creat("own_panel", slot, 0);
  ASSERT_GE(n, 0);
  e.resources[0] = uint8_t(n);
  rs_map_record* r = rs_map_find(-1);
  std::strcpy(r->name, "own_panel");
  r->local = n, r->station = 11, r->owner = slot;
  const int32_t before = server_area().header()->task_count;

  linkc_tasks().freeing = true;
  EXPECT_EQ(linkc_free_task(slot), -1);
  EXPECT_EQ(e.pid, kClientPid);
  linkc_tasks().freeing = false;
  EXPECT_EQ(linkc_free_task(slot), 1);
  EXPECT_EQ(e.pid, -1);
  EXPECT_EQ(e.link_owner, -1);
  EXPECT_EQ(e.registration_tick, 0);
  EXPECT_EQ(e.resources[0], 255);
  EXPECT_EQ(rs_map_find(n), nullptr);
  EXPECT_EQ(server_area().header()->task_count, before - 1);
  EXPECT_EQ(linkc_count_tasks(), 1);
}

// The program a client has started: its directory, a variable of its
// environment and its arguments, one a line, into "started" there.
QE_CHILD(linkc_started) {
  char cwd[PATH_MAX] = {};
  std::ofstream out("started.tmp");
  out << getcwd(cwd, sizeof cwd) << "\n" << (std::getenv("LINKC_MARK") ? std::getenv("LINKC_MARK") : "-") << "\n";
  for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
  out.close();
  std::rename("started.tmp", "started");
  return 0;
}

// The start block as a client leaves it: command, directory, environment.
void leave_start_block(int32_t pid, const std::string& command, const std::string& directory) {
  std::u16string units;
  auto add = [&](const std::string& s) {
    units.append(s.begin(), s.end());
    units.push_back(0);
  };
  add(command);
  add(directory);
  add("LINKC_MARK=seen");
  units.push_back(0);
  const std::string name = "create_process_" + std::to_string(pid);
  auto* p = static_cast<char16_t*>(qe_create_shared_memory(name.c_str(), long(units.size() * 2), 0));
  ASSERT_NE(p, nullptr);
  std::copy(units.begin(), units.end(), p);
  qe_shared_memory_close(name.c_str());
}

TEST_F(LinkcEvents, ProgramsStartFromTheClientsBlockWithoutAShell) {
  qe::test::TempDir dir;
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  const std::string command = qe::test::self_exe() + " --qe-child=linkc_started a \"b c\" ; rm x &";
  leave_start_block(kClientPid, command, dir.path());
  linkc_tasks().current = slot;
  const int32_t dir_at = int32_t(command.size() + 1), env_at = dir_at + int32_t(dir.path().size() + 1);
  int32_t thread = 0;
  const int32_t pid = linkc_remote_exec(&thread, dir_at, env_at);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(thread, pid);
  for (int i = 0; i < 2000 && access(dir.file("started").c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<std::string> expected = {dir.path(), "seen", "a", "b c", ";", "rm", "x"};
  EXPECT_EQ(qe::test::read_lines(dir.file("started")), expected);

  const std::string missing = "no_such_program_here a";
  leave_start_block(kClientPid, missing, dir.path());
  EXPECT_EQ(linkc_remote_exec(&thread, int32_t(missing.size() + 1), int32_t(missing.size() + dir.path().size() + 2)), -1);
  EXPECT_EQ(link_log_taken(), "CreateProcess(no_such_program_here a) failed, errno=2\n");
  char after[PATH_MAX];
  EXPECT_STREQ(getcwd(after, sizeof after), before);
  qe_free_shared_memory(("create_process_" + std::to_string(kClientPid)).c_str());
  // Without a block nothing starts.
  EXPECT_EQ(linkc_remote_exec(&thread, 0, 0), -1);
  linkc_tasks().current = -1;
}

}  // namespace
