// Compression and decompression speed of the gzip streams beside the gzip program,
// on a synthetic 1920x1080 32-bit screen and on text.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "library/compression/gzip.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// A panel screen: desktop gradient, windows with title-bar gradients, flat fills,
// buttons, text-like strokes and one noisy picture.
Bytes screen_image() {
  const int w = 1920, h = 1080;
  std::vector<uint32_t> px(size_t(w) * h);
  std::mt19937 rng(42);
  auto fill = [&](int x0, int y0, int x1, int y1, auto color) {
    for (int y = y0; y < y1 && y < h; y++)
      for (int x = x0; x < x1 && x < w; x++) px[size_t(y) * w + x] = color(x - x0, y - y0);
  };
  fill(0, 0, w, h, [](int, int y) { return 0xFF203040u + uint32_t(y / 8) * 0x010101u; });
  const struct {
    int x, y, w, h;
    uint32_t body;
  } windows[] = {{60, 80, 900, 600, 0xFFF0F0F0}, {1000, 120, 820, 420, 0xFFE8ECEF}, {300, 620, 1400, 400, 0xFFFFFFFF}};
  for (const auto& win : windows) {
    fill(win.x, win.y, win.x + win.w, win.y + 30,
         [](int x, int) { return 0xFF0050A0u + uint32_t(x / 16 % 64) * 0x000101u; });
    fill(win.x, win.y + 30, win.x + win.w, win.y + win.h, [&](int, int) { return win.body; });
    for (int b = 0; b < 6; b++)  // buttons
      fill(win.x + 20 + b * 130, win.y + win.h - 50, win.x + 140 + b * 130, win.y + win.h - 20,
           [](int, int y) { return y < 2 ? 0xFFFFFFFFu : 0xFFD0D4D8u; });
    for (int line = 0; line < (win.h - 100) / 20; line++)  // text: short dark strokes
      for (int x = 0; x < win.w - 60; x++)
        if (rng() % 3 == 0)
          for (int k = 0; k < 10; k++)
            if (rng() % 4 == 0) px[size_t(win.y + 45 + line * 20 + k) * w + win.x + 20 + x] = 0xFF101010;
  }
  fill(1100, 600, 1700, 1000, [&](int, int) { return 0xFF000000u | (rng() & 0x3F3F3F) | 0x406080; });
  Bytes out(px.size() * 4);
  for (size_t i = 0; i < px.size(); i++)
    for (int b = 0; b < 4; b++) out[i * 4 + b] = uint8_t(px[i] >> (8 * b));
  return out;
}

Bytes text_file() {
  Bytes base;
  for (const char* path : {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0"}) {
    std::ifstream in(path, std::ios::binary);
    base.insert(base.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (base.empty()) {
    std::mt19937 rng(1);
    static const char* words[] = {"the ", "panel ", "of ", "server ", "value ", "and ", "window\n", "alarm "};
    while (base.size() < 100000) {
      const char* w = words[rng() % 8];
      base.insert(base.end(), w, w + std::char_traits<char>::length(w));
    }
  }
  Bytes out;
  while (out.size() < 8 * 1024 * 1024) out.insert(out.end(), base.begin(), base.end());
  return out;
}

template <typename F>
double seconds_per_run(F&& f) {
  int runs = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    f();
    runs++;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < 0.5);
  return elapsed / runs;
}

double mb_per_s(size_t bytes, double s) { return double(bytes) / 1e6 / s; }

void bench(const char* name, const Bytes& data, bool have_gzip, const std::string& dir) {
  const std::string plain = dir + "/plain", packed = dir + "/packed.gz";
  if (have_gzip) std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
  for (int level : {1, 6, 9}) {
    Bytes member(data.size() + data.size() / 100 + 64);
    long n = 0;
    gzip_ctrl(GZIP_ALLOC | GZIP_EXTERNAL_BUF, level);
    const double c = seconds_per_run([&] {
      long status = 0;
      n = gzip_compress(&status, long(data.size()), data.data(), long(data.size()), member.data(), long(member.size()));
    });
    member.resize(size_t(n));
    Bytes out(data.size());
    const double d = seconds_per_run([&] {
      long status = 0;
      gzip_decompress(&status, long(member.size()), member.data(), long(member.size()), out.data(), long(out.size()));
    });
    gzip_ctrl(GZIP_FREE, -1);
    if (out != data) std::printf("MISMATCH at level %d\n", level);
    std::printf("%-6s level %d  library: %7.1f MB/s compress, %7.1f MB/s decompress, ratio %5.2f%%", name, level,
                mb_per_s(data.size(), c), mb_per_s(data.size(), d), 100.0 * double(member.size()) / double(data.size()));
    if (have_gzip) {
      const std::string zip = "gzip -c -" + std::to_string(level) + " " + plain + " > " + packed;
      const std::string unzip = "gzip -dc " + packed + " > /dev/null";
      const double gc = seconds_per_run([&] { (void)!std::system(zip.c_str()); });
      const double gd = seconds_per_run([&] { (void)!std::system(unzip.c_str()); });
      std::ifstream f(packed, std::ios::binary | std::ios::ate);
      std::printf("  | gzip program: %7.1f MB/s, %7.1f MB/s, ratio %5.2f%%", mb_per_s(data.size(), gc),
                  mb_per_s(data.size(), gd), 100.0 * double(f.tellg()) / double(data.size()));
    }
    std::printf("\n");
  }
  std::remove(plain.c_str());
  std::remove(packed.c_str());
}

}  // namespace

int main() {
  const bool have_gzip = std::system("command -v gzip >/dev/null 2>&1") == 0;
  char tmpl[] = "/tmp/qe-bench-gzip-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return 1;
  std::printf("MB/s of uncompressed data; the gzip program runs through a temp file (process start included)\n");
  bench("screen", screen_image(), have_gzip, dir);
  bench("text", text_file(), have_gzip, dir);
  rmdir(dir);
  return 0;
}
