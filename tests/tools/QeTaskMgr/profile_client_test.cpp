// Profiles that the library saves from a real server's trace load in the
// monitor's reader and decode into the calls made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "library/Sarvint9.h"
#include "library/transport/transport.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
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

}  // namespace
