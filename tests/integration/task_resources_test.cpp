// Each client works on its own resource: the server's current resource follows
// the task it serves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/resources/resources.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace std::chrono_literals;
using qe::test::AreaView;
using qe::test::ServerGuard;

using qe::test::file_exists;

using qe::test::connect_as;

// Whether the calls of this client see `name` (number `id`) as current.
bool sees_own(int id, const char* name) {
  char current[256] = {};
  return qe_rs_name() == id && qe_get_rsc_string(-1, current) >= 0 && std::strcmp(current, name) == 0;
}

// Creates resource argv[0], tells so through file argv[1] and checks its own
// resource until file argv[2] appears. 3: another task's resource was current.
QE_CHILD(own_resource) {
  if (connect_as("beta_client") < 1) return 2;
  int id = qe_rs_creatA(argv[0]);
  if (id < 0) return 4;
  std::ofstream(argv[1]) << id;
  int result = 0;
  for (int i = 0; i < 3000 && !file_exists(argv[2]); ++i) {
    if (!sees_own(id, argv[0])) result = 3;
    std::this_thread::sleep_for(1ms);
  }
  qe_deinit_appl();
  return result;
}

TEST(TaskResources, TwoClientsAlternatingCallsEachActOnTheirOwn) {
  std::string display = qe::test::unique_display("tr");
  ServerGuard server(display);
  {
    AreaView ready;
    ASSERT_TRUE(ready.open(display));
  }
  setenv("QEDISPLAY", display.c_str(), 1);
  ASSERT_GE(connect_as("alpha_client"), 1);
  int alpha = qe_rs_creatA("alpha");
  ASSERT_GE(alpha, 0);

  qe::test::TempDir dir;
  std::string created = dir.file("created"), leave = dir.file("leave");
  pid_t child = qe::test::spawn_child("own_resource", {"beta", created, leave});
  for (int i = 0; i < 500 && !file_exists(created); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(file_exists(created));

  // The other client loaded last and keeps calling meanwhile.
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(sees_own(alpha, "alpha")) << "call " << i;
    std::this_thread::sleep_for(1ms);
  }
  std::ofstream(leave) << "go";
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(child, 10000)), 0);
  EXPECT_TRUE(sees_own(alpha, "alpha"));
  qe_deinit_appl();
  unsetenv("QEDISPLAY");
}

// What the server's current resource was while the callback ran.
std::string g_during;

int note_resource(Qe_event*, intptr_t, void*, int32_t) {
  char name[256] = {};
  if (qe_get_rsc_string(-1, name) >= 0) g_during = name;
  return 0;
}

TEST(TaskResources, ACallbackRunsWithItsEventsResourceCurrent) {
  std::string display = qe::test::unique_display("cb");
  ServerGuard server(display);
  {
    AreaView ready;
    ASSERT_TRUE(ready.open(display));
  }
  setenv("QEDISPLAY", display.c_str(), 1);
  ASSERT_GE(connect_as("callback_client"), 1);
  const int first = qe_rs_creatA("first");
  const int second = qe_rs_creatA("second");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_EQ(qe__rs_change(first), first);
  constexpr int kTree = 3, kObject = 7;
  ASSERT_GE(qe_define_callback(1, second, kTree, kObject, note_resource, 0, nullptr, 0), 0);

  // An event of the second resource's object, sent to this task itself.
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.rsc = second;
  e.tree = kTree;
  e.object = kObject;
  e.button = 0;
  e.doubleclick = 0;
  ASSERT_GE(qe_send_task_event_ext(getpid(), &e), 0);
  g_during.clear();
  EXPECT_EQ(qe_check_event(), -1);  // consumed by the callback
  EXPECT_EQ(g_during, "second");
  EXPECT_TRUE(sees_own(first, "first"));
  qe_deinit_appl();
  unsetenv("QEDISPLAY");
}

}  // namespace
