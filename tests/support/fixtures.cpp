#include "tests/support/fixtures.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qe::test {

TempDir::TempDir() {
  const char* root = std::getenv("QE_TEST_ROOT");
  std::filesystem::path base = root ? root : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(base);
  std::string pattern = (base / "qe-XXXXXX").string();
  // Without its folder every file() would name a path below "/": better stop.
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "TempDir: cannot make %s: %s\n", pattern.c_str(), std::strerror(errno));
    std::abort();
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool write_file(const std::string& path, const std::string& text) {
  return write_file(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string fixture(const std::string& relative) { return std::string(QE_TEST_SOURCE_DIR) + "/" + relative; }

}  // namespace qe::test
