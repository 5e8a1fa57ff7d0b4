// Fuzz harness of the white list (libFuzzer, -DQE_FUZZ=ON): the input's first
// line names a requested program (empty: none), the rest is the white list.
// It is evaluated as a start page does, every listed program on its own, and
// the start page of the test installation is filled in from it. Run with
//   build-fuzz/tests/fuzz/white_list_fuzz -max_total_time=60 build-fuzz/white_list_corpus
// The corpus directory is seeded with the fixture white list on the first run.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/web/start_page.h"
#include "server/web/web_state.h"
#include "server/web/white_list.h"

namespace {

std::string g_list_file;
std::string g_page;

std::string read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write(const std::string& path, std::string_view text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string install = "/tmp/qe_white_list_fuzz_" + std::to_string(getpid());
  std::filesystem::copy(QE_TEST_SOURCE_DIR "/server/web/fixtures", install, std::filesystem::copy_options::recursive);
  setenv("SARVINT9", install.c_str(), 1);
  g_list_file = install + "/list.txt";
  g_page = read(install + "/WebVisu/index.htm");

  std::string corpus = QE_BINARY_DIR "/white_list_corpus";
  mkdir(corpus.c_str(), 0700);
  std::string fixture = read(install + "/WebVisu/WhiteList.txt");
  write(corpus + "/fixture", "\n" + fixture);
  write(corpus + "/fixture_program", "DeZuvu -m\n" + fixture);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t nl = input.find('\n');
  std::string_view first = input.substr(0, nl);
  std::string_view text = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
  std::optional<std::string_view> program = first.empty() ? std::nullopt : std::optional(first);

  qe::web_state() = qe::WebState{};
  qe::WhiteList list(text);
  std::vector<std::string> programs;
  uint32_t flags = 0;
  list.evaluate(program, &programs, flags);
  for (const std::string& p : programs) list.evaluate(p, nullptr, flags);

  write(g_list_file, text);
  qe::web_state().white_list_file = g_list_file;
  if (program) qe::web_state().requested_program = std::string(*program);
  std::string page = g_page;
  qe::httpd_send_page(page, "en");
  return 0;
}
