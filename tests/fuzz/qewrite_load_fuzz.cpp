// Fuzz harness of the text editor's loader (libFuzzer): file bytes to lines,
// and the lines back to bytes. The first byte picks the encoding and whether
// the dialogs cancel. Built with -DQE_FUZZ=ON (tests/fuzz); seed it with the
// byte strings of tests/tools/QeWrite/text_file_test.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/QeWrite/data_module.h"
#include "tools/QeWrite/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using namespace qe::write;
  const uint8_t mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TextFormat format;
  format.encoding = mode & 1 ? "utf-8" : "";
  format.preview = mode & 2;
  int answer = mode & 4 ? kAnswerCancel : kAnswerYes;
  const Asker ask{[](void* a, int, std::string_view) { return *static_cast<int*>(a); }, &answer};
  std::vector<Text> lines;
  if (decode_text(bytes, format, ask, lines)) {
    std::string out;
    (void)encode_text(lines, format, mode & 8 ? "x.xml" : "x.txt", ask, out);
  }
  (void)module_text_bytes(bytes.data(), bytes.size());
  return 0;
}
