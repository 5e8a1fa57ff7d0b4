// Profiles that the library saves from a real server's trace load in the
// monitor's reader and decode into the calls made.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "library/Sarvint9.h"
#include "library/transport/transport.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tools/QeTaskMgr/profile.h"
#include "tools/QeTaskMgr/trace_names.h"

namespace {

using namespace qe::taskmgr;

class SavedProfile : public ::testing::Test {
 protected:
  void TearDown() override {
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  std::unique_ptr<qe::test::ServerGuard> server_;
};

TEST_F(SavedProfile, ServerTraceSavedByTheLibraryLoads) {
  const std::string display = qe::test::unique_display("qetmproto");
  server_ = std::make_unique<qe::test::ServerGuard>(display, std::vector<std::string>{"-proto"});
  qe::test::AreaView ready;
  ASSERT_TRUE(ready.open(display));
  setenv("QEDISPLAY", display.c_str(), 1);
  ASSERT_GE(qe::test::connect_as("proto_client"), 1);
  const int me = qe_get_task_table_id();
  qe::test::TempDir dir;
  const std::string path = dir.file("saved.api");
  ASSERT_EQ(qe_save_proto(path.c_str(), nullptr, 0), 1);

  Profile p;
  ASSERT_EQ(read_profile(path, &p), 0);
  ASSERT_GE(p.snapshots.size(), 1u);
  ASSERT_GT(p.snapshots[0].count(), static_cast<size_t>(me));
  EXPECT_EQ(p.tick_unit, 1000);
  TraceDecoder decoder([](int) { return std::u16string(); });
  decoder.start(p.snapshots[0].count(), p.snapshots.size() < 2);
  LineStore lines;
  walk_trace(p.trace.data(), p.trace.size(), static_cast<int>(p.snapshots[0].count()),
                           [&](const TraceRecord& r) {
                             decoder.decode_trace_record(lines, static_cast<int32_t>(r.tick - p.start_tick), r,
                                                         p.snapshots, p.tick_unit);
                             return true;
                           });
  bool found = false;
  for (size_t i = 0; i < lines.count(); ++i)
    found = found || std::u16string(lines.clients(i)).find(u"qe_init_appl(\"proto_client\"") != std::u16string::npos;
  EXPECT_TRUE(found) << lines.count() << " lines";
}

int g_callback_runs = 0;
int count_run(Qe_event*, intptr_t, void*, int32_t) { return ++g_callback_runs, 1; }

// Callbacks, events and sleeps write the kinds whose payload the monitor
// steps over by its table: every record of the saved trace follows the one
// before it directly, and the walk reaches the end.
TEST_F(SavedProfile, CallbackAndEventRecordsDecodeInFull) {
  const std::string display = qe::test::unique_display("qetmkinds");
  server_ = std::make_unique<qe::test::ServerGuard>(display, std::vector<std::string>{"-proto"});
  qe::test::AreaView ready;
  ASSERT_TRUE(ready.open(display));
  setenv("QEDISPLAY", display.c_str(), 1);
  ASSERT_GE(qe::test::connect_as("kinds_client"), 1);
  const int callback = qe_define_callback(1, -1, -1, QE_TASK_MESSAGE, count_run, 0, nullptr, 0);
  ASSERT_GE(callback, 0);
  ASSERT_GE(qe_send_event(getpid(), 7), 0);
  ASSERT_TRUE(qe::test::poll_for(
      [] {
        qe_check_event();
        return g_callback_runs > 0;
      },
      std::chrono::seconds(30)));
  qe_tsleep(1);
  qe_rs_name();  // a request with its answer
  qe::test::TempDir dir;
  const std::string path = dir.file("kinds.api");
  ASSERT_EQ(qe_save_proto(path.c_str(), nullptr, 0), 1);

  Profile p;
  ASSERT_EQ(read_profile(path, &p), 0);
  ASSERT_GE(p.snapshots.size(), 1u);
  const int tasks = static_cast<int>(p.snapshots[0].count());
  TraceDecoder decoder([](int) { return std::u16string(); });
  decoder.start(p.snapshots[0].count(), p.snapshots.size() < 2);
  LineStore lines;
  std::set<int> kinds;
  size_t expected = 0;
  size_t stop = 0;
  int last_kind = -1;
  const WalkEnd end = walk_trace(
      p.trace.data(), p.trace.size(), tasks,
      [&](const TraceRecord& r) {
        EXPECT_EQ(r.offset, expected) << "a record was stepped over after kind " << last_kind;
        expected = r.offset + (kRecordHead + r.payload_size + 3) / 4 * 4;
        kinds.insert(r.kind);
        last_kind = r.kind;
        decoder.decode_trace_record(lines, static_cast<int32_t>(r.tick - p.start_tick), r, p.snapshots,
                                    p.tick_unit);
        return true;
      },
      &stop);
  EXPECT_EQ(end, WalkEnd::kDone);
  EXPECT_EQ(expected, p.trace.size());
  for (int kind : {1, 2, 3, 5, 23, 49, 50, 51}) EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
  std::u16string all;
  for (size_t i = 0; i < lines.count(); ++i) all += std::u16string(lines.clients(i)) + u"\n";
  char define[80];
  std::snprintf(define, sizeof define, "qe_define_callback(mode=1,rsc=-1,tree=-1,name=QE_USER_MSG) = %d", callback);
  EXPECT_NE(all.find(std::u16string(define, define + std::strlen(define))), std::u16string::npos) << lines.count();
  char enter[64];
  std::snprintf(enter, sizeof enter, "Enter Callback function (ID=%d)", callback);
  EXPECT_NE(all.find(std::u16string(enter, enter + std::strlen(enter))), std::u16string::npos);
  EXPECT_NE(all.find(u"Callback-function finished, Message 1 posted to message queue"), std::u16string::npos);
}

}  // namespace
