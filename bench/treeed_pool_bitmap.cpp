// A 1920 x 1080 24-bit picture stored into the bitmap pool of a resource on a
// real server (a private display), in MB/s, beside gzip_compress at level 9
// of the same bytes in the same run.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/private_bench.h"
#include "bench/rate.h"
#include "editors/shared/pools/pool_files.h"
#include "library/compression/gzip.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tools/demo/private_session.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Gradients with some texture: neither flat nor noise.
std::vector<uint8_t> picture() {
  const size_t line = static_cast<size_t>(kWidth) * 3;
  std::vector<uint8_t> b(54 + line * kHeight, 0);
  b[0] = 'B', b[1] = 'M';
  put32(b, 2, static_cast<uint32_t>(b.size()));
  put32(b, 10, 54), put32(b, 14, 40), put32(b, 18, kWidth), put32(b, 22, kHeight);
  b[26] = 1, b[28] = 24;
  put32(b, 34, static_cast<uint32_t>(line * kHeight));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = b.data() + 54 + static_cast<size_t>(y) * line + static_cast<size_t>(x) * 3;
      p[0] = static_cast<uint8_t>(x / 8), p[1] = static_cast<uint8_t>(y / 5), p[2] = static_cast<uint8_t>((x ^ y) & 0x1F);
    }
  return b;
}

long gzip_level9(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  gzip_ctrl(GZIP_ALLOC, 9);
  long status = 0;
  const long size = static_cast<long>(in.size());
  long n = gzip_compress(&status, size, in.data(), size, out.data(), static_cast<long>(out.size()));
  long total = n > 0 ? n : 0;
  while (n > 0 && !(status & GZIP_DONE) && total < static_cast<long>(out.size())) {
    n = gzip_compress(&status, size, nullptr, 0, out.data() + total, static_cast<long>(out.size()) - total);
    if (n > 0) total += n;
  }
  gzip_ctrl(GZIP_FREE, -1);
  return total;
}

int run(qe::demo::PrivateSession& session, int steps) {
  if (!qe::bench::connect_private(session, "treeed_pool_bitmap", "bench")) return 1;
  const int resource = qe_rs_creatA("bench_pool");
  if (resource < 0 || qe_obj_insert(-4, 33, 0, 1, reinterpret_cast<intptr_t>("BITMAP_ID_1"), -1, -1) < 0) return 1;
  qe::pools::pool_context().resource = resource;
  std::vector<uint8_t> bmp = picture();
  const double mb = static_cast<double>(bmp.size()) / 1e6;
  const double store = qe::bench::per_second(steps, [&](int) {
    long size = static_cast<long>(bmp.size());
    qe::pools::store_pool_bitmap(1, bmp.data(), &size, nullptr);
  });
  std::vector<uint8_t> out(bmp.size());
  long packed = 0;
  const double gzip = qe::bench::per_second(steps, [&](int) { packed = gzip_level9(bmp, out); });
  qe_deinit_appl();
  std::printf("treeed_pool_bitmap: %d steps, %dx%d 24-bit, %.1f MB, level 9 gives %ld bytes\n", steps, kWidth,
              kHeight, mb, packed);
  std::printf("  store_pool_bitmap          %10.1f MB/s\n", store * mb);
  std::printf("  gzip_compress alone        %10.1f MB/s (reference)\n", gzip * mb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = qe::bench::count_argument(argc, argv, 1, 5);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, steps); });
}
