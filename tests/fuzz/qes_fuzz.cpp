// Fuzz harness of the archive-script reader (libFuzzer, -DQE_FUZZ=ON): the
// input is a .qes script, read from a file in a small directory tree (reading
// walks what its copy lines name), then saved. Inputs that name paths outside
// that tree ('/', '\', "..") are passed over, so that no walk leaves it. Run with
//   build-fuzz/bin/qes_fuzz -max_total_time=60 build-fuzz/qes_corpus
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/QeArchive/script.h"

namespace {

std::string g_dir;
std::string g_cwd;  // reading a script moves into its directory; the fuzzer's paths are relative

void write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

class Quiet : public qe::ArchiveUi {
 public:
  int report(qe::ArchiveText, const std::string&) override { return qe::kAnswerOk; }
  void print(const std::string&) override {}
};
Quiet g_ui;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_cwd = std::filesystem::current_path().string();
  g_dir = "/tmp/qe_qes_fuzz_" + std::to_string(getpid());
  std::filesystem::create_directories(g_dir + "/src/x");
  write(g_dir + "/a.txt", "a\n");
  write(g_dir + "/src/z.c", "z\n");
  write(g_dir + "/src/x/y.c", "y\n");
  const std::string corpus = QE_BINARY_DIR "/qes_corpus";
  std::filesystem::create_directories(corpus);
  write(corpus + "/two", "cmd \"echo x\"\r\nArchive: a\r\ncopy a.txt a.txt\r\nArchive: \"b c\"\r\nrcopy src -w=app\r\n");
  write(corpus + "/options",
        "Archive: o\nPassword: \"pw\"\nLevel: 12\nCompress: no\nROMFS: n SH4\ncopy *.txt -w=t\ncopy gone x\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find_first_of("/\\") != std::string::npos || text.find("..") != std::string::npos) return 0;
  write(g_dir + "/in.qes", text);
  qe::ArchiveSettings s;
  s.ui = &g_ui;
  qe::ScriptModel m;
  if (qe::script_open(s, g_dir + "/in.qes", &m)) qe::script_save(s, g_dir + "/out.qes", m, false);
  std::filesystem::current_path(g_cwd);
  return 0;
}
