// Fuzz harness of the designer's text-file encodings (libFuzzer): the input
// is a .txt file as found on disk, detected and then rewritten in one of a
// few target encodings picked by its first byte. Built with -DQE_FUZZ=ON.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "editors/resed/text_encodings.h"

namespace {

std::string base_path() {
  static const std::string path = [] {
    char dir[] = "/tmp/qe-encfuzz-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return std::string(dir) + "/res";
  }();
  return path;
}

std::string read_back(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kTargets[] = {"", "utf-8", "unicode", "ascii", "koi8r", "../x"};
  const char* target = kTargets[data[0] % 6];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string name = base_path() + ".txt";
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  const std::string found = qe::resed::text_file_encoding(base_path(), "txt");
  if (found.empty() || found.size() > 28) std::abort();
  const int result = qe::resed::text_file_reencode(base_path(), "txt", target);
  const std::string after = read_back(name);
  // A file left alone or refused keeps every byte.
  if (result != 1 && after != bytes) std::abort();
  if (result == 1 && qe::resed::text_file_encoding(base_path(), "txt") == "unicode") std::abort();
  return 0;
}
