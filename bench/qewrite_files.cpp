// The text editor's load and save of a 20 MB file of 80-character lines, beside
// reading and writing the same bytes with qe_read and qe_write alone.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "tools/QeWrite/file_io.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main() {
  using namespace qe::write;
  constexpr size_t kSize = 20u << 20;
  std::string line(80, 'x');
  for (size_t i = 0; i < line.size(); i += 7) line[i] = ' ';
  std::string bytes;
  bytes.reserve(kSize + 100);
  while (bytes.size() < kSize) bytes += line + "\r\n";
  char dir[] = "/tmp/qewrite_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/big.txt";
  const double mb = static_cast<double>(bytes.size()) / (1 << 20);

  auto t0 = Clock::now();
  if (!write_file(path, bytes, kNewFileMode, {})) return 1;
  const double raw_write = seconds_since(t0);
  t0 = Clock::now();
  std::string back;
  if (!read_file(path, back) || back != bytes) return 1;
  const double raw_read = seconds_since(t0);

  TextFormat format;
  std::vector<Text> lines;
  t0 = Clock::now();
  if (!load_file(path, format, {}, lines)) return 1;
  const double load = seconds_since(t0);
  t0 = Clock::now();
  if (save_file(path, lines, format, {}) != SaveOutcome::saved) return 1;
  const double save = seconds_since(t0);

  std::printf("%.1f MB, %zu lines\n", mb, lines.size());
  std::printf("qe_read alone   %8.1f MB/s\n", mb / raw_read);
  std::printf("load            %8.1f MB/s\n", mb / load);
  std::printf("qe_write alone  %8.1f MB/s\n", mb / raw_write);
  std::printf("save            %8.1f MB/s\n", mb / save);
  unlink(path.c_str());
  unlink(backup_name(path).c_str());
  rmdir(dir);
  return 0;
}
