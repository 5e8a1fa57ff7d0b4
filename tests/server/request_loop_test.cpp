#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/server/server_support.h"

using namespace qe::test;

namespace {

constexpr int32_t kScreenSize = 62;  // a query that answers through two reply addresses
constexpr int32_t kDeinit = 174;

// A server of its own display with this process registered as a raw client.
class RawSession : public ::testing::Test {
 protected:
  void SetUp() override {
    static int session = 0;
    display_ = unique_display("rs" + std::to_string(++session) + "_");
    server_ = std::make_unique<ServerGuard>(display_);
    ASSERT_TRUE(area_.open(display_));
    client_ = std::make_unique<RawClient>(area_);
  }

  // The pseudo addresses of argument slots k of request `args`.
  int32_t slot_address(char* args, int k) { return area_.pseudo(args + 4 * k); }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  std::unique_ptr<RawClient> client_;
};

TEST_F(RawSession, RegistrationFillsTheWholeEntry) {
  registration_record rec{};
  std::strcpy(rec.name, "tools/RawClient");
  rec.pid = getpid();
  rec.parent = server_->pid();  // the server's entry is the parent
  rec.answer_pid = getpid();
  int32_t i = client_->register_record(rec);
  ASSERT_GE(i, 1);
  task_entry* e = area_.entry(i);
  EXPECT_EQ(std::u16string(e->name), u"RawClient");
  EXPECT_STREQ(e->display, display_.c_str());
  for (uint8_t r : e->resources) EXPECT_EQ(r, 0xff);
  EXPECT_EQ(e->current_resource, -1);
  EXPECT_EQ(e->module, area_.pseudo(area_.module(i)));
  EXPECT_EQ(e->pid, getpid());
  EXPECT_EQ(e->parent, server_->pid());
  EXPECT_EQ(e->link_owner, -1);
  EXPECT_EQ(e->display_state, 0);
  EXPECT_EQ(e->version, 0);
  EXPECT_NE(e->registration_tick, 0);
  auto* h = reinterpret_cast<request_header*>(area_.module(i));
  EXPECT_EQ(h->task, i);
  EXPECT_EQ(h->pid, getpid());
  EXPECT_EQ(h->args, area_.pseudo(area_.args(i)));
  EXPECT_EQ(area_.header()->task_count, 2);  // the server and this client
  // The answer to a registration is signal 1.
  qe::platform::Message m;
  bool signalled = false;
  while (!signalled && qe::platform::wait_message(&m, 1000) == qe::platform::Wait::Message)
    signalled = m.message == 1025 && m.lparam == 1;
  EXPECT_TRUE(signalled);
}

TEST_F(RawSession, UnterminatedNameIsCutAtTheFieldEnd) {
  registration_record rec{};
  std::memset(rec.name, 'x', sizeof rec.name);
  rec.pid = getpid();
  rec.parent = -1;
  rec.answer_pid = getpid();
  int32_t i = client_->register_record(rec);
  ASSERT_GE(i, 1);
  EXPECT_EQ(std::u16string(area_.entry(i)->name), std::u16string(64, u'x'));
  EXPECT_EQ(area_.entry(i)->parent, -1);
}

TEST_F(RawSession, UnknownCommandsGetNoAnswer) {
  ASSERT_GE(client_->register_as("raw"), 1);
  for (int32_t command : {250, 0, 255}) {
    client_->lay_out({{command, {1, 2, 3}}});
    EXPECT_FALSE(client_->send(300)) << command;
    EXPECT_EQ(area_.busy()[client_->index()], 0) << command;
    const int32_t* rec = client_->error_record();
    int32_t expected = command & 0xff;
    EXPECT_EQ(rec[0], expected);
    EXPECT_EQ(rec[1], -1);
    EXPECT_EQ(rec[2], 0);
    EXPECT_EQ(rec[3], 0);
  }
  // The server still serves this client.
  char* args = client_->lay_out({{kScreenSize, {0, 0}}})[0];
  reinterpret_cast<int32_t*>(args)[0] = slot_address(args, 0);
  reinterpret_cast<int32_t*>(args)[1] = slot_address(args, 1);
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->count, 32);
  EXPECT_GT(reinterpret_cast<int32_t*>(args)[0], 0);
}

TEST_F(RawSession, AddressOutsideTheOwnModuleFails) {
  ASSERT_GE(client_->register_as("raw"), 1);
  int32_t own = client_->index();
  struct {
    const char* what;
    int32_t address;
  } bad[] = {
      {"another task's module", area_.pseudo(area_.args(own + 1))},
      {"the server's entry", area_.pseudo(area_.entry(0))},
      {"beyond the area", QE_PSEUDO_BASE + 0x7000000},
      {"below the area", static_cast<int32_t>(0x0fffff00)},
      {"a raw pointer", static_cast<int32_t>(reinterpret_cast<intptr_t>(&own))},
      {"the last bytes of the own module", area_.pseudo(area_.module(own + 1)) - 2},
  };
  for (auto& b : bad) {
    char* args = client_->lay_out({{kScreenSize, {b.address, 0}}})[0];
    int32_t before = *area_.entry(own + 1)->name;
    ASSERT_TRUE(client_->send()) << b.what;
    EXPECT_EQ(client_->header()->count, QE_FAILURE) << b.what;
    EXPECT_EQ(client_->header()->batch, 2) << b.what;
    const int32_t* rec = client_->error_record();
    EXPECT_EQ(rec[0], kScreenSize);
    EXPECT_EQ(rec[1] & 0xff, 1) << b.what;  // "wrong address"
    EXPECT_EQ(rec[2], 2);
    EXPECT_EQ(rec[3], b.address);
    EXPECT_EQ(*area_.entry(own + 1)->name, before);
    (void)args;
  }
}

TEST_F(RawSession, FailingRequestStopsTheBatch) {
  ASSERT_GE(client_->register_as("raw"), 1);
  auto where = client_->lay_out({{kScreenSize, {0, 0}}, {kScreenSize, {QE_PSEUDO_BASE, 0}},
                                 {kScreenSize, {0, 0}}});
  auto w = [](char* a) { return reinterpret_cast<int32_t*>(a); };
  w(where[0])[0] = slot_address(where[0], 0);
  w(where[2])[0] = slot_address(where[2], 0);
  w(where[2])[1] = slot_address(where[2], 1);
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(w(where[0])[0], 1024);                 // the first ran
  EXPECT_EQ(w(where[2])[0], slot_address(where[2], 0));  // the third did not
  auto* h0 = client_->header();
  auto* h2 = reinterpret_cast<request_header*>(where[2] - sizeof(request_header));
  EXPECT_EQ(h0->count, 2);  // back to its argument count
  EXPECT_EQ(h2->count, QE_FAILURE);
  EXPECT_EQ(h0->batch, 2);
  EXPECT_EQ(client_->error_record()[0], kScreenSize);

  // A good exchange clears the mark.
  where = client_->lay_out({{kScreenSize, {0, 0}}});
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->count, 32);
  EXPECT_EQ(client_->header()->batch, 0);
}

TEST_F(RawSession, ArgumentCountBeyondTheAreaIsRefused) {
  ASSERT_GE(client_->register_as("raw"), 1);
  // Four requests of 968 bytes leave 96 bytes for the fifth's arguments.
  std::vector<RawRequest> reqs(4, RawRequest{kScreenSize, {0, 0}});
  reqs.push_back(RawRequest{kScreenSize, {0, 0}, 25});
  client_->lay_out(reqs);
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->batch, 2);
  EXPECT_EQ(client_->error_record()[1] & 0xff, 1);
}

// A second client that must be served while another sends garbage.
QE_CHILD(good_client) {
  AreaView area;
  if (!area.open(argv[0])) return 2;
  RawClient client(area);
  if (client.register_as("good") < 1) return 3;
  for (int round = 0; round < 20; ++round) {
    char* args = client.lay_out({{kScreenSize, {0, 0}}})[0];
    reinterpret_cast<int32_t*>(args)[0] = area.pseudo(args);
    if (!client.send(2000)) return 4;
    if (client.header()->count != 32 || reinterpret_cast<int32_t*>(args)[0] != 1024) return 5;
  }
  return 0;
}

TEST_F(RawSession, GarbageNeverStopsTheServer) {
  ASSERT_GE(client_->register_as("raw"), 1);
  pid_t good = spawn_child("good_client", {display_});
  ASSERT_GT(good, 0);
  std::mt19937 rng(5);
  char* module = area_.module(client_->index());
  for (int round = 0; round < 200; ++round) {
    // Random header words and slots; only the task index stays right.
    auto* h = reinterpret_cast<int32_t*>(module);
    for (int k = 0; k < 8; ++k) h[k] = static_cast<int32_t>(rng());
    h[0] = client_->index();
    if (round % 2) h[3] = kScreenSize;
    for (int k = 0; k < 40; ++k) reinterpret_cast<int32_t*>(area_.args(client_->index()))[k] = static_cast<int32_t>(rng());
    client_->send(round % 10 ? 20 : 300);
  }
  EXPECT_EQ(exit_code(wait_child(good, 20000)), 0);
  EXPECT_TRUE(server_->running());
}

TEST_F(RawSession, DeinitFreesTheEntryWithoutAnswer) {
  ASSERT_GE(client_->register_as("raw"), 1);
  int32_t i = client_->index();
  client_->lay_out({{kDeinit, {i}}});
  EXPECT_FALSE(client_->send(300));
  EXPECT_EQ(area_.entry(i)->pid, -1);
  EXPECT_EQ(area_.entry(i)->name[0], 0);
  EXPECT_EQ(area_.entry(i)->registration_tick, 0);
  EXPECT_EQ(area_.busy()[i], 0);
  EXPECT_EQ(area_.header()->task_count, 0);
}

}  // namespace
