// The middleware configuration file with real processes: which projects stay
// listed while another process holds their local table, the line format, odd
// lines, encodings, the file's mode and oversized input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/files/dirs.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/child.h"

namespace {

using qe::test::spawn_child;
using qe::test::wait_child;

// argv: module name, release file. Holds the module until the file exists.
QE_CHILD(table_holder) {
  if (argc < 2 || InitAppl() != 1) return 1;
  qe_set_displayname("");
  if (!qe_create_shared_memory(argv[0], 64, 0)) return 2;
  for (int i = 0; i < 1000 && !std::filesystem::exists(argv[1]); ++i) usleep(10000);
  return 0;  // ends without removing the module: its end is what counts
}

// argv: the project's name. A start from Middleware.cfg that lists no
// model: its message box, then the end with 1.
QE_CHILD(start_without_models) {
  char name[] = "runtime";
  char* args[] = {name, nullptr};
  HMI_Attach(1, args, argc > 0 ? argv[0] : "Plant", 0x8);
  return 0;
}

class MiddlewareCfg : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    setenv("USER_PATH", user_.path().c_str(), 1);
    char buffer[QE_USER_PATH_BUFFER];
    ASSERT_GE(qe_get_sarvint9_user_pathA(buffer), 0);
    cfg_ = std::string(buffer) + "/CONFIG/Middleware.cfg";
    tag_ = std::to_string(getpid());
  }
  void TearDown() override { unsetenv("USER_PATH"); }
  // A project named <name><pid>.xml with a local model; its table name.
  qe::test::Project project(const std::string& name, std::string* table) {
    std::string file = dir_.file(name + tag_ + ".xml");
    qe::test::write_file(file, qe::test::project_xml("<model name=\"Variables\" class=\"Local\">\n<data>\n"
                                                     "<variable name=\"v\" type=\"uint8\" value=\"1\"/>\n</data>\n</model>\n"));
    qe::test::Project p(XML_ReadFileA(file.c_str()));
    char t[256];
    hmi_local_table_name(p.get(), t, sizeof t);
    *table = t;
    return p;
  }
  std::vector<std::string> files() {
    int32_t n = 0;
    middleware_entry* e = HMI_GetModelsFromCfg(&n);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(e[i].filename);
    qe_free(e);
    return out;
  }
  qe::test::TempDir user_, dir_;
  std::string cfg_, tag_;
};

TEST_F(MiddlewareCfg, ListedWhileTheirTableIsHeld) {
  std::string table_a, table_b;
  qe::test::Project a = project("A", &table_a), b = project("B", &table_b);
  std::string release = dir_.file("release");
  pid_t holder = spawn_child("table_holder", {table_a, release});
  ASSERT_GT(holder, 0);
  for (int i = 0; i < 500; ++i) {
    qe::hmi::DisplayNameCleared cleared;
    if (qe_shared_memory_open(table_a.c_str())) {
      qe_shared_memory_close(table_a.c_str());
      break;
    }
    usleep(10000);
  }
  HMI_SaveCfg(a.get(), "A.xml", "host", "me", "secret", 4840);
  HMI_SaveCfg(b.get(), "B.xml", nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(files(), (std::vector<std::string>{"B.xml", "A.xml"}));
  std::vector<std::string> lines = qe::test::read_lines(cfg_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Filename=\"A.xml\" Address=\"host\" User=\"me\" Password=\"secret\" Port=\"4840\" Memory=\"" +
                          table_a + "\"");
  EXPECT_EQ(lines[0], "Filename=\"B.xml\" Address=\"\" User=\"\" Password=\"\" Port=\"1\" Memory=\"" + table_b + "\"");

  // With B's table held here, A comes to the front again; names compare without case.
  {
    qe::hmi::DisplayNameCleared cleared;
    ASSERT_NE(qe_create_shared_memory(table_b.c_str(), 64, 0), nullptr);
  }
  HMI_SaveCfg(a.get(), "a.XML", nullptr, nullptr, nullptr, 4840);
  EXPECT_EQ(files(), (std::vector<std::string>{"a.XML", "B.xml"}));
  int32_t n = 0;
  middleware_entry* e = HMI_GetModelsFromCfg(&n);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(e[0].address, "host");  // kept from the old entry
  EXPECT_STREQ(e[0].password, "secret");
  qe_free(e);

  HMI_SaveCfg(b.get(), "B.xml", nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(files(), (std::vector<std::string>{"B.xml", "a.XML"}));
  qe::test::write_file(release, std::string("go"));
  wait_child(holder);
  HMI_SaveCfg(b.get(), "B.xml", nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(files(), (std::vector<std::string>{"B.xml"}));  // A's table is gone
  qe::hmi::DisplayNameCleared cleared;
  qe_free_shared_memory(table_b.c_str());
}

TEST_F(MiddlewareCfg, OddLinesEncodingsAndMode) {
  std::filesystem::create_directories(std::filesystem::path(cfg_).parent_path());
  qe::test::write_file(cfg_, std::string("Address=\"nothing\"\n"
                                         "Filename=\"/p/Pl\xc3\xa4nt.xml\" Address=\"h \" Memory=\"\"\n"));
  chmod(cfg_.c_str(), 0644);
  int32_t n = 0;
  middleware_entry* e = HMI_GetModelsFromCfg(&n);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(e[0].filename, "/p/Pl\xc3\xa4nt.xml");  // bytes as they are
  EXPECT_STREQ(e[0].address, "h");                     // the blank before the quote is dropped
  EXPECT_STREQ(e[0].port, "");
  qe_free(e);

  HMI_SaveCfg(nullptr, "/p/\xc3\xbc.xml", nullptr, nullptr, "pw", 7);
  EXPECT_EQ(files(), (std::vector<std::string>{"/p/\xc3\xbc.xml"}));
  struct stat st;
  ASSERT_EQ(stat(cfg_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  char out[8];
  EXPECT_EQ(hmi_cfg_value("x Port=\"12345678901\"", "Port=", out, sizeof out), 3);
  EXPECT_STREQ(out, "1234567");
  EXPECT_EQ(hmi_cfg_value("x", "Port=", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(hmi_compare_names("plant.XML", "Plant.xml"), 0);
  EXPECT_LT(hmi_compare_names("a", "B"), 0);
}

TEST_F(MiddlewareCfg, OversizedFileAndValues) {
  std::filesystem::create_directories(std::filesystem::path(cfg_).parent_path());
  std::string text;
  std::string long_value(10000, 'x');
  while (text.size() < 200000)
    text += "Filename=\"f\" Address=\"" + long_value + "\" User=\"" + long_value + "\" Port=\"1\" Memory=\"m\"\n";
  text += "Filename=\"" + std::string(2000, 'F') + "\" Memory=\"m\"\n";  // does not fit: left out
  text += "Filename=\"last\" Memory=\"m\"\n";
  qe::test::write_file(cfg_, text);
  int32_t n = 0;
  middleware_entry* e = HMI_GetModelsFromCfg(&n);
  ASSERT_GT(n, 9);
  EXPECT_EQ(std::strlen(e[0].address), 63u);
  EXPECT_STREQ(e[n - 1].filename, "last");
  qe_free(e);
  EXPECT_EQ(qe_alloc_check(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(MiddlewareCfg, NoFile) {
  int32_t n = 5;
  EXPECT_EQ(HMI_GetModelsFromCfg(&n), nullptr);
  EXPECT_EQ(n, 0);
}

// Starts from Middleware.cfg that cannot run, without a server: each is
// printed and gives no project; without any model listed the start ends.
TEST_F(MiddlewareCfg, StartsThatCannotRun) {
  std::string table;
  qe::test::Project p = project("Listed", &table);
  {
    qe::hmi::DisplayNameCleared cleared;
    ASSERT_NE(qe_create_shared_memory(table.c_str(), 64, 0), nullptr);
  }
  HMI_SaveCfg(p.get(), "/nonexistent/Gone.xml", nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(files(), std::vector<std::string>{"/nonexistent/Gone.xml"});
  struct Case {
    const char* project;
    const char* printed;
  };
  const Case cases[] = {
      {nullptr, "No model specified!\n"},
      {"Gone", "Error while loading \"/nonexistent/Gone.xml\"!\n"},
      {"Elsewhere", "Attaching of \"Elsewhere\" failed!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project ? c.project : "none");
    char name[] = "runtime";
    char* args[] = {name, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(HMI_Attach(1, args, c.project, 0x8), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.printed), std::string::npos) << err;
  }
  {
    qe::hmi::DisplayNameCleared cleared;
    qe_free_shared_memory(table.c_str());
  }
  std::filesystem::remove(cfg_);
  const pid_t child = spawn_child("start_without_models", {"Plant"});
  ASSERT_GT(child, 0);
  EXPECT_EQ(qe::test::exit_code(wait_child(child, 30000)), 1);
}

}  // namespace
