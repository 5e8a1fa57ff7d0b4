// The object model's commands through a real server and a raw client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "server/objects/resources.h"
#include "tests/server/server_support.h"

using namespace qe::test;

namespace {

constexpr int32_t kRsRename = 31, kRsChange = 40, kRsFree = 41, kRsName = 58, kGetRscInfo = 90;
constexpr int32_t kGetRscString = 133, kObjInsert = 166, kObjDelete = 167, kRsCreat = 169;

class ObjectCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static int session = 0;
    display_ = unique_display("oc" + std::to_string(++session) + "_");
    server_ = std::make_unique<ServerGuard>(display_);
    ASSERT_TRUE(area_.open(display_));
    client_ = std::make_unique<RawClient>(area_);
    ASSERT_GE(client_->register_as("ObjClient"), 1);
  }

  int32_t slot_address(int k) { return area_.pseudo(area_.args(client_->index()) + 4 * k); }

  // One request; `text` goes into the argument area from slot `text_slot`.
  int32_t call(int32_t command, std::vector<int32_t> args, const char* text = nullptr, int text_slot = 0) {
    if (text) {
      size_t words = std::strlen(text) / 4 + 1;
      if (args.size() < text_slot + words) args.resize(text_slot + words, 0);
      std::memcpy(args.data() + text_slot, text, std::strlen(text) + 1);
    }
    RawRequest r{command, args, static_cast<int32_t>(std::min<size_t>(args.size(), 24))};
    client_->lay_out({r});
    if (!client_->send()) return -7777;
    return client_->header()->count;
  }
  const int32_t* slots() { return reinterpret_cast<int32_t*>(area_.args(client_->index())); }
  int32_t error_word() { return client_->error_record()[1]; }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  std::unique_ptr<RawClient> client_;
};

TEST_F(ObjectCommands, CreateDescribeRenameAndFree) {
  int32_t task = client_->index();
  int32_t n = call(kRsCreat, {slot_address(3), task, 0}, "forms/main", 3);
  ASSERT_EQ(n, 0);
  EXPECT_EQ(area_.entry(task)->resources[0], 0);
  EXPECT_EQ(call(kRsName, {0}), 0);  // an empty request has no argument words to lay out

  int32_t t = call(kObjInsert, {-1, 13, 0, -1, slot_address(7), -1, -1}, "Main", 7);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(call(kObjInsert, {t, 1, 0, 5, 0, -1, -1}), 5);

  ASSERT_EQ(call(kGetRscInfo, {0, slot_address(2)}), 0);
  EXPECT_EQ(slots()[2 + 0], 3);   // window, text, end record
  EXPECT_EQ(slots()[2 + 2], 1);
  EXPECT_EQ(slots()[2 + 22], 2);  // created empty
  EXPECT_EQ(call(kGetRscInfo, {0, 0}), 2);

  ASSERT_EQ(call(kGetRscString, {0, slot_address(4)}), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(slots() + 4), "forms/main");

  EXPECT_EQ(call(kRsRename, {0, slot_address(6), task}, "forms/other.RSC", 6), 1);
  ASSERT_EQ(call(kGetRscString, {-1, slot_address(4)}), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(slots() + 4), "forms/other");
  EXPECT_EQ(call(kRsChange, {slot_address(2), task}, "forms/other.rsc", 2), 0);

  EXPECT_EQ(call(kObjDelete, {t, 5, 1}), 0);
  EXPECT_EQ(call(kObjDelete, {t, 5, 1}), static_cast<int32_t>(QE_FAILURE));
  EXPECT_EQ(error_word(), 0x0F0B2E06);
  EXPECT_EQ(call(kRsFree, {0, task}), 1);
  EXPECT_EQ(area_.entry(task)->resources[0], 0xff);
  EXPECT_TRUE(server_->running());
}

TEST_F(ObjectCommands, AddressesOutsideTheOwnModuleAreRefused) {
  int32_t task = client_->index();
  ASSERT_EQ(call(kRsCreat, {slot_address(3), task, 0}, "r", 3), 0);
  // A reply address in another task's module, and one beyond the area.
  int32_t foreign = area_.pseudo(area_.args(0));
  int32_t r = call(kGetRscInfo, {0, foreign});
  EXPECT_EQ(r, static_cast<int32_t>(QE_FAILURE));
  EXPECT_NE(error_word(), -1);
  EXPECT_EQ(call(kGetRscString, {0, 0x7ff00000}), static_cast<int32_t>(QE_FAILURE));
  // A name that is not terminated inside the module.
  char* tail = area_.args(task) + 4000;
  std::memset(tail, 'A', static_cast<size_t>(area_.module(task + 1) - tail));
  std::vector<int32_t> filled(1000, 0x41414141);
  filled[0] = area_.pseudo(tail - 8);
  filled[1] = task;
  EXPECT_EQ(call(kRsCreat, filled), static_cast<int32_t>(QE_FAILURE));
  EXPECT_EQ(error_word(), 0x0F099401);
  EXPECT_TRUE(server_->running());
}

using DisplayEntry = qe::display_entry;
using DisplayList = qe::display_list;

TEST(DisplayList, HoldsTheRunningServerAndIsFreedWhenItEnds) {
  std::string display = unique_display("dl");
  ServerGuard server(display);
  AreaView area;
  ASSERT_TRUE(area.open(display));
  qe_set_displayname(nullptr);
  DisplayList* list = nullptr;
  for (int i = 0; i < 200 && !list; ++i) {
    list = static_cast<DisplayList*>(qe_shared_memory_open("QeDisplays"));
    if (!list) qe::platform::sleep_ms(10);
  }
  ASSERT_NE(list, nullptr);
  const DisplayEntry* e = nullptr;
  for (int i = 0; i < 200 && !e; ++i) {
    for (int32_t k = 0; k < list->count && k < 20; ++k)
      if (display == list->entry[k].display) e = &list->entry[k];
    if (!e) qe::platform::sleep_ms(10);
  }
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->server, "Sarvint9");
  EXPECT_EQ(e->pid, server.pid());
  // Signal 257 ends the server the ordinary way.
  qe::platform::Message m;
  m.message = 1025;
  m.wparam = getpid();
  m.lparam = 257;
  qe::platform::post_message(server.pid(), m);
  for (int i = 0; i < 300 && server.running(); ++i) qe::platform::sleep_ms(10);
  EXPECT_FALSE(server.running());
  EXPECT_EQ(e->pid, 0);
  qe_shared_memory_close("QeDisplays");
  qe_set_displayname(display.c_str());
}

}  // namespace
