// Small helpers shared by tests.
#pragma once
#include <string>
#include <vector>

namespace qe::test {

// A fresh directory under the test root, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<unsigned char> read_file(const std::string& path);
bool write_file(const std::string& path, const std::vector<unsigned char>& bytes);
bool write_file(const std::string& path, const std::string& text);

// The lines of a text file (none when it cannot be read).
std::vector<std::string> read_lines(const std::string& path);

// Path of a fixture file below tests/ in the source tree.
std::string fixture(const std::string& relative);

}  // namespace qe::test
