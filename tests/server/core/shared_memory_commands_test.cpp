// Modules made and deleted through the server (commands 55 and 56): real
// clients against a real server, and a raw client that sends what no library
// would.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "platform/runtime_dir.h"
#include "tests/server/server_support.h"

using namespace qe::test;

namespace {

constexpr int32_t kScreenSize = 62, kCreate = 55, kDelete = 56;
constexpr int32_t kFailed = -7777;
constexpr char kText[] = "written by the maker";

using qe::test::connect_as;

// Makes the module, writes into it and ends without deleting it.
QE_CHILD(smc_maker) {
  if (connect_as("maker") < 1) return 2;
  auto* view = static_cast<char*>(qe_shared_memory_create(argv[0], 4096, 0));
  if (!view) return 3;
  std::memcpy(view + 1000, kText, sizeof kText);
  qe_deinit_appl();
  return 0;
}

// Reads what the maker wrote, deletes the module and finds it gone.
QE_CHILD(smc_reader) {
  if (connect_as("reader") < 1) return 2;
  const auto* view = static_cast<const char*>(qe_shared_memory_open(argv[0]));
  if (!view) return 3;
  if (std::memcmp(view + 1000, kText, sizeof kText) != 0) return 4;
  qe_shared_memory_open(argv[0]);  // a second reference: delete drops both
  if (qe_shared_memory_delete(argv[0]) != 0) return 5;
  if (qe_shared_memory_open(argv[0])) return 6;
  if (qe_shared_memory_delete(argv[0]) != -1) return 7;
  qe_deinit_appl();
  return 0;
}

// Empty and missing names never reach the server.
QE_CHILD(smc_empty) {
  if (connect_as("empty") < 1) return 2;
  int r = 0;
  if (qe_shared_memory_create("", 64, 0) || qe_shared_memory_create(nullptr, 64, 0)) r = 3;
  if (qe_shared_memory_delete("") != -1 || qe_shared_memory_delete(nullptr) != -1) r = 4;
  if (qe_shared_memory_create("smc_neg", -1, 0) || qe_shared_memory_create("smc_big", 1L << 33, 0)) r = 5;
  qe_deinit_appl();
  return r;
}

// A server with a raw client, which also keeps the server up between the
// library clients (it ends when its last client leaves). The raw client lays
// its requests out by hand, names from slot 3.
class ModuleCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static int session = 0;
    display_ = unique_display("smc" + std::to_string(++session) + "_");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{"-tasks=8"});
    ASSERT_TRUE(area_.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    client_ = std::make_unique<RawClient>(area_);
    ASSERT_GE(client_->register_as("raw"), 1);
  }
  void TearDown() override { unsetenv("QEDISPLAY"); }

  static int run(const char* child, const std::string& arg = "") {
    pid_t p = spawn_child(child, {arg});
    return p < 0 ? -1 : exit_code(wait_child(p, 20000));
  }

  char* slot(int k) { return area_.args(client_->index()) + 4 * k; }
  int32_t name_address() { return area_.pseudo(slot(3)); }
  char* module_end() { return area_.module(client_->index()) + (area_.module(1) - area_.module(0)); }

  int32_t send(int32_t command, const std::vector<int32_t>& args, const std::string* name = nullptr) {
    client_->lay_out({RawRequest{command, args}});
    if (name) std::memcpy(slot(3), name->c_str(), name->size() + 1);
    if (!client_->send()) return kFailed;
    return client_->header()->count;
  }
  int32_t create(const std::string& name, int32_t size, int32_t flags = QE_MODULE_PLAIN_NAME) {
    return send(kCreate, {name_address(), size, flags}, &name);
  }
  int32_t remove(const std::string& name) { return send(kDelete, {name_address()}, &name); }
  // A well-behaved question the server must still answer.
  bool serves() { return send(kScreenSize, {area_.pseudo(slot(0)), area_.pseudo(slot(1))}) == 32; }
  std::string on_display(const std::string& name) { return name + "." + display_; }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  std::unique_ptr<RawClient> client_;
};

TEST_F(ModuleCommands, AModuleOutlivesTheClientThatMadeIt) {
  const std::string name = "smc_shared";
  ASSERT_EQ(run("smc_maker", name), 0);
  // The maker has gone; the server holds the module for it.
  char full[QE_MODULE_NAME_MAX + 1];
  ASSERT_EQ(qe_make_modul_name(name.c_str(), full, nullptr), 0);
  const auto facts = qe::module_facts(full, server_->pid());
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->creator, server_->pid());
  EXPECT_EQ(facts->size, 4096);

  EXPECT_EQ(run("smc_reader", name), 0);
  EXPECT_FALSE(qe::module_facts(full, server_->pid()).has_value());
  EXPECT_EQ(run("smc_empty"), 0);
  EXPECT_TRUE(serves());
}

TEST_F(ModuleCommands, RefusedWithTheDocumentedResults) {
  const std::string too_long(QE_MODULE_NAME_MAX + 1, 'n');
  const struct {
    const char* what;
    int32_t command;
    std::vector<int32_t> args;  // slot 0 -1: the name's address
    std::string name;
    int32_t result;
  } cases[] = {
      {"null name", kCreate, {0, 64, QE_MODULE_PLAIN_NAME}, "", 0},
      {"name outside the client's module", kCreate, {QE_PSEUDO_BASE, 64, QE_MODULE_PLAIN_NAME}, "", 0},
      {"address far off", kCreate, {0x7ffffff0, 64, QE_MODULE_PLAIN_NAME}, "", 0},
      {"empty name", kCreate, {-1, 64, QE_MODULE_PLAIN_NAME}, "", 0},
      {"name too long", kCreate, {-1, 64, QE_MODULE_PLAIN_NAME}, too_long, 0},
      {"size 0", kCreate, {-1, 0, QE_MODULE_PLAIN_NAME}, "smc_zero", 0},
      {"size -1", kCreate, {-1, -1, QE_MODULE_PLAIN_NAME}, "smc_neg", 0},
      {"size INT32_MIN", kCreate, {-1, INT32_MIN, QE_MODULE_PLAIN_NAME}, "smc_min", 0},
      {"this display's API area", kCreate, {-1, 64, QE_MODULE_PLAIN_NAME}, on_display("qeapi"), 0},
      {"the home display's API area", kCreate, {-1, 64, QE_MODULE_PLAIN_NAME}, "QEAPI", 0},
      {"the API area by its plain name", kCreate, {-1, 64, 0}, "qeapi", 0},
      {"the display list", kCreate, {-1, 64, QE_MODULE_PLAIN_NAME}, "QeDisplays", 0},
      {"the trace area", kCreate, {-1, 64, QE_MODULE_PLAIN_NAME}, "QeTaskMgr", 0},
      {"delete: null name", kDelete, {0}, "", -1},
      {"delete: name outside", kDelete, {QE_PSEUDO_BASE}, "", -1},
      {"delete: empty name", kDelete, {-1}, "", -1},
      {"delete: name too long", kDelete, {-1}, too_long, -1},
      {"delete: the API area", kDelete, {-1}, "qeapi", -1},
      {"delete: the debug channel", kDelete, {-1}, "QePrintf", -1},
      {"delete: no such module", kDelete, {-1}, "smc_none", -1},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> args = c.args;
    if (args[0] == -1) args[0] = name_address();
    EXPECT_EQ(send(c.command, args, &c.name), c.result) << c.what;
    EXPECT_TRUE(serves()) << c.what;
  }
  // The API area is still this server's: a new client connects.
  EXPECT_EQ(run("smc_empty"), 0);
}

TEST_F(ModuleCommands, AnUnterminatedNameIsRefused) {
  client_->lay_out({RawRequest{kCreate, {name_address(), 64, QE_MODULE_PLAIN_NAME}}});
  std::memset(slot(3), 'x', static_cast<size_t>(module_end() - slot(3)));
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->count, 0);
  EXPECT_TRUE(serves());
}

TEST_F(ModuleCommands, ModulesTogetherStayWithinTheRoomLeft) {
  struct statvfs fs{};
  ASSERT_EQ(statvfs(qe::platform::runtime_directory_path().c_str(), &fs), 0);
  const uint64_t room = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  // Sparse at first, each could take 2 GiB once written.
  std::vector<std::string> made;
  for (int k = 0; k < QE_MAX_MODULES; ++k) {
    const std::string name = "smc_big" + std::to_string(k);
    if (create(on_display(name), INT32_MAX) != 1) break;
    made.push_back(name);
  }
  EXPECT_LE(made.size() * uint64_t{INT32_MAX}, room);
  if (room >= 2 * uint64_t{INT32_MAX}) {
    EXPECT_FALSE(made.empty());
  }
  EXPECT_TRUE(serves());
  for (const auto& name : made) EXPECT_EQ(remove(name), 0) << name;
  // Deleted modules give their room back.
  if (!made.empty()) {
    EXPECT_EQ(create(on_display(made[0]), INT32_MAX), 1);
    EXPECT_EQ(remove(made[0]), 0);
  }
}

TEST_F(ModuleCommands, AModuleMadeForAClientIsReplacedAndDeleted) {
  EXPECT_EQ(create("smc_again", 64), 1);
  EXPECT_EQ(create("SMC_AGAIN", 128), 1) << "replaced, whatever the case";
  char full[QE_MODULE_NAME_MAX + 1] = "smc_again";
  const auto facts = qe::module_facts(full, server_->pid());
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->size, 128);
  // Deleted by its display-qualified name.
  EXPECT_EQ(create(on_display("smc_q"), 64), 1);
  EXPECT_EQ(remove("smc_q"), 0);
  EXPECT_EQ(remove("smc_again"), -1) << "a plain name is not this display's";
  EXPECT_TRUE(serves());
  EXPECT_EQ(munload(full), 0);
}

}  // namespace
