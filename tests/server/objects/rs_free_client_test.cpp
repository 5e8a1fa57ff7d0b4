// Releasing resources from real clients: a client frees what its own task
// holds, and nothing of another task, whatever numbers it sends.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "library/connection/connect.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kRsFree = 41;
constexpr int32_t kWindowTree = 13;

using qe::test::connect_as;

// Releases with the task word `task` (-1: the own index, as the library sends it).
int release(int32_t resource, int32_t task) {
  return _qe_set_fkt(kRsFree, 2, intptr_t{resource}, intptr_t{task == -1 ? qe_get_task_table_id() : task});
}

// Another client: argv[0] another task's resource, argv[1] that task's index;
// writes the result of each release, in the order of the cases, to argv[2].
QE_CHILD(resource_freer) {
  if (connect_as("freer") < 1) return 2;
  const int32_t theirs = std::atoi(argv[0]), their_task = std::atoi(argv[1]);
  const int32_t mine = qe_rs_creatA("mine");
  if (mine < 0) return 3;
  std::ofstream out(argv[2]);
  out << qe_rs_free(theirs) << "\n"
      << release(theirs, their_task) << "\n"
      << release(mine, their_task) << "\n"
      << qe_rs_free(mine) << "\n";
  out.close();
  qe_deinit_appl();
  return 0;
}

struct Case {
  const char* what;
  int result;
};
// In the order the freer runs them.
const Case kCases[] = {
    {"another task's resource", -1},
    {"another task's resource, named with that task's index", -1},
    {"its own resource named with another task's index", -1},
    {"its own resource", 1},
};

TEST(ResourceRelease, AClientFreesOnlyWhatItsTaskHolds) {
  unsetenv("DISPLAY");
  ServerGuard server(unique_display("rsf"));
  AreaView view;
  ASSERT_TRUE(view.open(server.display()));
  setenv("QEDISPLAY", server.display().c_str(), 1);
  ASSERT_GE(connect_as("owner"), 1);
  const int32_t theirs = qe_rs_creatA("theirs");
  ASSERT_GE(theirs, 0);
  const int32_t tree = qe_obj_insert(-1, kWindowTree, 0, -1, 0, -1, -1);
  ASSERT_GE(tree, 0);

  TempDir dir;
  const std::string results = dir.file("results");
  const pid_t freer = spawn_child("resource_freer",
                                  {std::to_string(theirs), std::to_string(qe_get_task_table_id()), results});
  ASSERT_EQ(exit_code(wait_child(freer, 10000)), 0) << server.output();
  const std::vector<std::string> got = read_lines(results);
  ASSERT_EQ(got.size(), std::size(kCases));
  for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(std::stoi(got[k]), kCases[k].result) << kCases[k].what;

  // The owner's resource is whole: its window opens, and the owner frees it.
  const int window = qe_form_draw(tree);
  EXPECT_GT(window, 0);
  EXPECT_EQ(qe_form_redraw(window), 0);
  EXPECT_EQ(qe_rs_free(theirs), 1);
  qe_deinit_appl();
  unsetenv("QEDISPLAY");
}

}  // namespace
