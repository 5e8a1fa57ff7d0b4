// What the library tells of tasks and displays from the task table and the
// display list, with real processes in the task table of a raw-protocol peer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/objects/windows.h"
#include "library/text/text.h"
#include "tests/support/raw_peer.h"

using namespace qe::test;

namespace {

QE_RAW_PEER_CHILD(task_peer, RawPeer)

// A second client of the peer: it registers, says so, and ends without
// leaving (its deinit would end the peer) once the test lets it.
QE_CHILD(task_client) {
  static char program[] = "QeWrite";
  char* args[] = {program, nullptr};
  if (qe_init_appl(1, args) < 1) return 3;
  write_file(std::string(argv[0]) + "/client", std::to_string(qe_get_task_table_id()));
  for (int k = 0; k < 500 && access((std::string(argv[0]) + "/go").c_str(), F_OK) != 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  _exit(0);
}

void set_name(task_entry& e, const std::u16string& name) {
  std::memset(e.name, 0, sizeof e.name);
  std::copy(name.begin(), name.end(), e.name);
}

class TaskCalls : public RawPeerTest {
 protected:
  void SetUp() override { start("task_peer", "QeWrite"); }
  void TearDown() override {
    qe_set_remote_mode(0);
    qe_set_utf8(0);
    RawPeerTest::TearDown();
  }
  task_entry& entry(int i) { return qe_get_task_table()[i]; }
  // A pid no process has.
  static int32_t dead_pid() {
    const pid_t p = fork();
    if (p == 0) _exit(0);
    waitpid(p, nullptr, 0);
    return p;
  }
};

TEST_F(TaskCalls, RemoteIdsNameTheLinkStation) {
  EXPECT_EQ(qe_is_task(int32_t(0x83000000u)), -1);
  set_name(entry(3), u"QeLinkS");
  EXPECT_EQ(qe_is_task(int32_t(0x83000000u)), 3);
  set_name(entry(3), u"QeLinkSX");
  EXPECT_EQ(qe_is_task(int32_t(0x83000000u)), -1);
  EXPECT_EQ(qe_is_task(int32_t(0xff000000u)), -1);  // index 127: beyond the table
  EXPECT_TRUE(take().empty());
  // In remote mode the link answers.
  qe_set_remote_mode(1);
  answers(QE_CMD_is_task, {6});
  EXPECT_EQ(qe_is_task(int32_t(0x83123456u)), 6);
  const Seen r = take_one();
  EXPECT_EQ(r.cmd, QE_CMD_is_task);
  EXPECT_EQ(r.slots, std::vector<int32_t>{0x123456});
}

TEST_F(TaskCalls, ALiveRegisteredProcessIsATaskUntilItEnds) {
  const pid_t client = spawn_child("task_client", {dir_.path()});
  ASSERT_GT(client, 0);
  for (int k = 0; k < 500 && read_file(dir_.file("client")).empty(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::vector<uint8_t> said = read_file(dir_.file("client"));
  ASSERT_FALSE(said.empty());
  const int index = std::stoi(std::string(said.begin(), said.end()));
  EXPECT_EQ(qe_is_task(client), index);
  EXPECT_EQ(qe_is_task(qe_getpid()), qe_get_task_table_id());
  // Its entry stays, but an ended process (a zombie too) is no task.
  write_file(dir_.file("go"), std::string("go"));
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, id_t(client), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(entry(index).pid, client);
  EXPECT_EQ(qe_is_task(client), -1);
  EXPECT_EQ(exit_code(wait_child(client, 5000)), 0);
  EXPECT_EQ(qe_is_task(client), -1);
  // An unregistered process: itself when it lives and its pid is small.
  EXPECT_EQ(qe_is_task(dead_pid()), -1);
  EXPECT_TRUE(take().empty());
}

TEST_F(TaskCalls, TaskCountsAndNames) {
  const int32_t own = qe_get_task_table_id();
  const int32_t owner = entry(own).link_owner;
  struct Row {
    int index;
    std::u16string name;
    int32_t pid;
    int32_t link_owner;
  };
  const Row rows[] = {
      {3, u"QeWrite", getpid(), owner},     // counts
      {4, u"QeWrite", getppid(), owner + 5},  // another link owner
      {5, u"QeWrite", 0, owner},            // no process
      {6, u"QeWriter", getpid(), owner},    // another program
      {7, u"QeWrite", dead_pid(), owner},   // ended
  };
  for (const Row& r : rows) {
    set_name(entry(r.index), r.name);
    entry(r.index).pid = r.pid;
    entry(r.index).link_owner = r.link_owner;
  }
  char path[] = "\\opt\\bin\\QeWrite";
  EXPECT_EQ(qe_get_task_countA(path), 1);
  EXPECT_STREQ(path, "/opt/bin/QeWrite");
  char plain[] = "QeWrite";
  EXPECT_EQ(qe_get_task_countA(plain), 1);
  entry(4).link_owner = owner;
  std::u16string wide = u"\\bin\\QeWrite";
  EXPECT_EQ(qe_get_task_countW(wide.data()), 2);
  EXPECT_EQ(wide, u"/bin/QeWrite");

  // In UTF-8 a CJK path needs more bytes than its 16-bit buffer: the count
  // goes through a copy of its own.
  qe_set_utf8(1);
  std::vector<qe_wchar> cjk = {u'\\', 0x4E2D, 0x6587, 0x76EE, 0x5F55, u'\\', u'Q', u'e', u'W', u'r', u'i',
                               u't', u'e', 0};
  EXPECT_EQ(qe_get_task_countW(cjk.data()), 2);
  EXPECT_EQ(cjk[0], u'/');
  EXPECT_EQ(cjk[5], u'/');
  EXPECT_EQ(cjk[1], 0x4E2D);
  qe_set_utf8(0);

  // Names: at most max characters and a terminator.
  qe_wchar name[8];
  std::fill(std::begin(name), std::end(name), u'#');
  EXPECT_EQ(qe_get_task_nameW(getppid(), name, 4), 4);
  EXPECT_EQ(std::u16string(name), u"QeWr");
  EXPECT_EQ(name[5], u'#');
  EXPECT_EQ(qe_get_task_nameW(getppid() | 0x7f000000, name, 20), 7);  // the low 24 bits match
  EXPECT_EQ(qe_get_task_nameW(dead_pid(), name, 4), 0);
  EXPECT_EQ(name[0], 0);
  char narrow[8];
  std::fill(std::begin(narrow), std::end(narrow), '#');
  EXPECT_EQ(qe_get_task_nameA(getppid(), narrow, 6), 6);
  EXPECT_STREQ(narrow, "QeWrit");
  EXPECT_EQ(narrow[7], '#');
  // An 8-bit name longer than its characters stays inside the caller's bytes.
  set_name(entry(4), u"\x4E2D\x6587");
  qe_set_utf8(1);
  std::fill(std::begin(narrow), std::end(narrow), '#');
  EXPECT_EQ(qe_get_task_nameA(getppid(), narrow, 4), 2);
  EXPECT_EQ(std::string(narrow), "\xE4\xB8\xAD");  // cut after a whole character
  EXPECT_EQ(narrow[4], '#');
  qe_set_utf8(0);
  EXPECT_TRUE(take().empty());
}

TEST_F(TaskCalls, FramegrabberByteOfTheServersEntry) {
  EXPECT_EQ(qe_set_framegrabber(0x1234), 0x1234);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&entry(0))[351], 0x34);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&entry(0))[350], 0);
  EXPECT_TRUE(take().empty());
}

TEST_F(TaskCalls, DisplayList) {
  char display[64] = "";
  qe_get_displayname(display, 63);
  // Without the list: the own display and its server.
  int count = -1;
  display_entry* list = qe_get_display_list(&count, QE_GET_ALL_DISPLAYS);
  ASSERT_EQ(count, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list[0].display, display);
  EXPECT_STREQ(list[0].server, "Sarvint9");
  EXPECT_EQ(list[0].pid, peer_);
  qe_free(list);

  qe_set_displayname(nullptr);
  auto* shared = static_cast<display_list*>(qe_create_shared_memory("QeDisplays", sizeof(display_list), 1));
  qe_set_displayname(display);
  ASSERT_NE(shared, nullptr);
  shared->marker = 1;
  shared->count = 3;
  const char* names[3] = {"home", "panel", "remote"};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(shared->entry[i].display, sizeof shared->entry[i].display, "%s", names[i]);
    std::snprintf(shared->entry[i].server, sizeof shared->entry[i].server, "Sarvint9");
    shared->entry[i].pid = i == 1 ? 0 : 1000 + i;
  }
  list = qe_get_display_list(&count, QE_GET_ALL_DISPLAYS);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(list[1].display, "panel");
  qe_free(list);
  list = qe_get_display_list(&count, QE_GET_ACTIVE_DISPLAYS);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(list[0].display, "home");
  EXPECT_STREQ(list[1].display, "remote");
  EXPECT_EQ(list[1].pid, 1002);
  qe_free(list);
  // The display name is back as it was.
  char after[64] = "";
  qe_get_displayname(after, 63);
  EXPECT_STREQ(after, display);
  // A count the list cannot hold reads the records there are.
  shared->count = 1000;
  list = qe_get_display_list(&count, QE_GET_ALL_DISPLAYS);
  EXPECT_EQ(count, QE_DISPLAY_LIST_ENTRIES);
  qe_free(list);
  qe_set_displayname(nullptr);
  qe_free_shared_memory("QeDisplays");
  qe_set_displayname(display);
}

}  // namespace
