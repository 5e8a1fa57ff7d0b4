// The object model in this process: a task table in ordinary memory with the
// server as task 0 and clients 1..7, and helpers that build resources.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "library/transport/api_area.h"
#include "server/core/api_area_server.h"
#include "server/core/request_loop.h"
#include "server/core/standin_recording.h"
#include "server/core/task_identity.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/objects/object_drawing.h"
#include "server/objects/task_registration.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"

namespace qe::test {

class ObjectModel : public ::testing::Test {
 protected:
  static constexpr int32_t kTasks = 8;

  void SetUp() override {
    api_comm_offsets ofs;
    long total = qe_calculate_api_communication_offsets(&ofs, kTasks, 0, 480, 4000);
    ASSERT_GT(total, 0);
    area_.assign(static_cast<size_t>(total) / 8 + 1, 0);
    char* base = reinterpret_cast<char*>(area_.data());
    auto* h = reinterpret_cast<api_area*>(base);
    h->base = QE_PSEUDO_BASE;
    h->max_tasks = kTasks;
    h->data_size = 4000;
    h->event_size = 480;
    server_area().attach(base, static_cast<size_t>(total), ofs, AreaBounds{kTasks, 4000, 480});
    for (int32_t i = 0; i < kTasks; ++i) server_area().entry(i)->pid = -1;
    ASSERT_NE(register_task("Sarvint9", getpid(), -1), -1);
    for (int32_t i = 1; i < kTasks; ++i) register_task(("Client" + std::to_string(i)).c_str(), 100000 + i, -1);
    set_current_task(1);
    error_word = -1;
    standin_recording() = true;  // the tests read what stand-ins were called with
  }

  void TearDown() override {
    standin_recording() = false;
    window_stack().clear();
    free_all_resources();
    set_current_task(0);
    server_area().detach();
    for (int n = 0; n < kStateFlags; ++n) clear_state_flag(n);
  }

  // Task `task` runs as process `pid`, as if it had registered so: waking
  // it or asking whether it lives finds that process.
  static void run_task_as(int32_t task, pid_t pid = getpid()) {
    server_area().entry(task)->pid = pid;
    record_task_identity(task, pid);
  }

  // A private resource of `task` made current and recorded as the task's own,
  // as the request loop does after creating it; its number.
  int32_t make_rsc(const char* name, int32_t task = 1) {
    set_current_task(task);
    int32_t n = rs_creat(name, task, 0);
    if (n >= 0) server_area().entry(task)->current_resource = n;
    return n;
  }

  // A window with objects of `types` numbered from `first`; its tree number.
  int32_t make_tree(std::initializer_list<int16_t> types, int32_t first = 0) {
    int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    int32_t n = first;
    for (int16_t type : types) {
      int32_t want = n++;
      EXPECT_EQ(obj_insert(t, type, 0, want, nullptr, -1, -1), want);
    }
    return t;
  }

  std::vector<uint64_t> area_;
};

}  // namespace qe::test
