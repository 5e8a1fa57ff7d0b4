// Fuzz harness of the API book's text file reader (libFuzzer, -DQE_FUZZ=ON):
// the input is a help file, read whole and from a character position that
// its first byte gives; the topic index is built over what was read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/QeManual/topic_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/manual_text_reader_fuzz_" + std::to_string(getpid()) + ".hlp";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  qe::manual::TextLines lines;
  if (qe::manual::read_text_lines(path, &lines))
    qe::manual::build_topic_index(lines, {u"qe_a", u"QE_B", u"", u"q"});
  if (size > 0) qe::manual::read_text_lines(path, data[0], size > 1 ? data[1] : -1, &lines);
  return 0;
}
