// Fuzz harness of the HMI project reader (libFuzzer, -DQE_FUZZ=ON): the input
// is a project file, read with XML_ReadFileW, its names rebuilt, written to
// memory and freed. Run with
//   build-fuzz/tests/fuzz/hmi_xml_fuzz -max_total_time=60 build-fuzz/hmi_xml_corpus
// The corpus directory is filled with the test fixtures on the first run.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "library/core/heap.h"
#include "library/hmi/hmi.h"
#include "library/text/text.h"

namespace {

std::string g_file;
qe_wchar* g_path = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string dir = "/tmp/qe_hmi_xml_fuzz_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  g_file = dir + "/project.xml";
  g_path = alloc_wcs_from_ansi(g_file.c_str());
  std::string corpus = QE_BINARY_DIR "/hmi_xml_corpus";
  mkdir(corpus.c_str(), 0700);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(QE_TEST_SOURCE_DIR "/library/hmi/fixtures", ec))
    std::filesystem::copy_file(e.path(), corpus + "/" + e.path().filename().string(),
                               std::filesystem::copy_options::skip_existing, ec);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  hmi_project* p = XML_ReadFileW(g_path);
  if (p) {
    XML_UpdateNames(p);
    int32_t n = 0;
    char* text = XML_WriteFileToMemory(p, nullptr, &n);
    if (text) qe_free(text);
  }
  XML_FreeStruct(p);
  return 0;
}
