// Dimensions of array variables in a project file: counts up to the limit
// (its setting or 65,536) are expanded; anything else is refused with the
// line of the variable, and the reader allocates nothing for it. Connected
// tasks (real child processes of a real server) report with the line.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/hmi/hmi.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace {

using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

long peak_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A reader that allocated for a huge dimension would take the machine's
// memory: the child's address space gets 512 MB beyond what it maps now.
void bound_address_space() {
  if (kSanitized) return;  // the sanitizers reserve terabytes of address space
  std::ifstream status("/proc/self/status");
  long vm_kb = 0;
  for (std::string key; status >> key;)
    if (key == "VmSize:" && status >> vm_kb) break;
  rlim_t bytes = static_cast<rlim_t>(vm_kb + 512 * 1024) * 1024;
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}

int32_t node_count(const hmi_project* p) {
  int32_t n = p->node_count;
  for (int32_t m = 0; p->models && m < p->model_count; ++m) n += p->models[m].node_count;
  return n;
}

// argv: output file, project file, limit setting ("-": none). Connects and
// reads; prints the nodes read and the growth of the peak resident size.
QE_CHILD(read_dimension) {
  if (argc < 3 || !std::freopen(argv[0], "w", stderr)) return 100;
  if (std::string(argv[2]) != "-") setenv("QE_HMI_MAX_DIMENSION", argv[2], 1);
  char name[] = "hmidim";
  char* args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 101;
  if (!qe::test::queue_error_window_ok()) return 103;
  bound_address_space();
  long before = peak_kb();
  hmi_project* p = XML_ReadFileA(argv[1]);
  long grown = peak_kb() - before;
  if (!p) return 102;
  std::fputs(qe::test::error_window_report().c_str(), stderr);
  std::fprintf(stderr, "RESULT nodes=%d grown_kb=%ld\n", node_count(p), grown);
  XML_FreeStruct(p);
  std::fflush(stderr);
  qe_deinit_appl();
  return 0;
}

// The variable under test is on line 5 (on line 6 inside a model).
std::string project(const std::string& dimension, bool model) {
  std::string data = "<data>\n<variable name=\"ok\" type=\"uint8\" value=\"1\"/>\n<variable name=\"v\" type=\"sint32\" "
                     "dimension=\"" + dimension + "\" value=\"1\"/>\n</data>\n";
  if (model) data = "<model name=\"M\" class=\"Local\">\n" + data + "</model>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sarvint9:HMI name=\"P\">\n" + data + "</Sarvint9:HMI>\n";
}

// The line of the report, or "" when nothing was reported.
std::string report(const std::string& printed) {
  size_t at = printed.find("HMI_Error:");
  if (at == std::string::npos) return "";
  size_t end = printed.find('\n', at);
  return printed.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

TEST(HmiNodesDimension, CountsUpToTheLimitAreExpandedOthersRefusedWithTheirLine) {
  std::string display = qe::test::unique_display("hmid");
  qe::test::ServerGuard server(display);
  qe::test::AreaView ready;
  ASSERT_TRUE(ready.open(display));
  setenv("QEDISPLAY", display.c_str(), 1);
  qe::test::TempDir dir;
  const struct {
    const char* dimension;
    const char* limit;  // the setting, "-" for none
    bool model;
    int32_t nodes;  // read when accepted (the variable "ok", the head, its elements); -1: refused
  } cases[] = {
      {"65536", "-", false, 65538},
      {"65537", "-", false, -1},
      {"10000000", "-", false, -1},
      {"10000000", "-", true, -1},
      {"3", "-", false, 5},
      {" 3 ", "-", false, 5},
      {"1", "-", false, 2},
      {"0", "-", false, 2},
      {"-5", "-", false, -1},
      {"-0", "-", false, -1},
      {"+3", "-", false, -1},
      {"abc", "-", false, -1},
      {"12abc", "-", false, -1},
      {"", "-", false, -1},
      {"4294967298", "-", false, -1},  // 2 once cut to 32 bits
      {"2147483648", "-", false, -1},
      {"99999999999999999999999", "-", false, -1},
      {"8", "8", false, 10},
      {"9", "8", false, -1},
      {"70000", "70000", true, 70002},
      {"65537", "none", false, -1},  // a setting that is no count leaves the default
      {"65537", "0", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("dimension \"") + c.dimension + "\", limit " + c.limit + (c.model ? ", in a model" : ""));
    std::string file = dir.file("p.xml"), out = dir.file("out");
    ASSERT_TRUE(qe::test::write_file(file, project(c.dimension, c.model)));
    pid_t pid = spawn_child("read_dimension", {out, file, c.limit});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exit_code(wait_child(pid, 60000)), 0);
    std::vector<unsigned char> bytes = qe::test::read_file(out);
    std::string printed(bytes.begin(), bytes.end());
    int nodes = -1;
    long grown_kb = -1;
    size_t at = printed.find("RESULT ");
    ASSERT_NE(at, std::string::npos) << printed;
    ASSERT_EQ(std::sscanf(printed.c_str() + at, "RESULT nodes=%d grown_kb=%ld", &nodes, &grown_kb), 2);
    if (c.nodes >= 0) {
      EXPECT_EQ(nodes, c.nodes);
      EXPECT_EQ(report(printed), "");
      continue;
    }
    EXPECT_EQ(nodes, 1);  // "ok" only
    EXPECT_LT(grown_kb, 10 * 1024);
    std::string shown = c.dimension;
    EXPECT_EQ(report(printed), "HMI_Error: v dimension=\"" + shown + "\", File: \"" + file + "\"\\nLine " +
                                   (c.model ? "6" : "5") + ":  Can't load xml file!\n");
  }
  unsetenv("QEDISPLAY");
}

}  // namespace
