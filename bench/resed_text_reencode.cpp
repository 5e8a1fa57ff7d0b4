// The designer's rewrite of a 5 MB UTF-16 .txt file into UTF-8 with its
// encoding line, beside copying the same file, in the same run. No server:
// the conversion and the file replacement are the designer's own work.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editors/resed/text_encodings.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kTarget = 5 << 20;

std::u16string number(long n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// A server-style file: its header box, then keyed lines of mixed texts.
std::string utf16_text_file() {
  std::u16string text;
  const std::u16string edge = u"/" + std::u16string(78, u'*') + u"/\r\n";
  text += edge;
  for (int i = 0; i < 6; ++i) text += u"/*    Line" + std::u16string(68, u' ') + u"*/\r\n";
  text += edge;
  for (long n = 0; text.size() * 2 < kTarget; ++n)
    text += u"T" + number(n) + u" \"Pumpe \u4E2D\u6587 Gr\u00FC\u00DFe " + u"\"\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  char dir[] = "/tmp/qe-reencode-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string base = std::string(dir) + "/bench";
  const std::string source = utf16_text_file();
  double reencode_s = 0, copy_s = 0;
  for (int r = 0; r < rounds; ++r) {
    std::ofstream(base + ".txt", std::ios::binary) << source;
    auto t0 = Clock::now();
    if (qe::resed::text_file_reencode(base, "txt", "utf-8") != 1) return 1;
    reencode_s += std::chrono::duration<double>(Clock::now() - t0).count();
    std::ofstream(base + ".txt", std::ios::binary) << source;
    t0 = Clock::now();
    std::filesystem::copy_file(base + ".txt", base + ".copy", std::filesystem::copy_options::overwrite_existing);
    copy_s += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  std::filesystem::remove_all(dir);
  const double mb = double(source.size()) * rounds / (1 << 20);
  std::printf("resed_text_reencode: %d rounds of %.1f MB UTF-16\n", rounds, double(source.size()) / (1 << 20));
  std::printf("  rewrite into utf-8  %8.1f MB/s\n", mb / reencode_s);
  std::printf("  copy of the file    %8.1f MB/s\n", mb / copy_s);
  return 0;
}
