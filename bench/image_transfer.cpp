// A 1920 x 1080 32-bit picture sent to a bitmap object of a real server (a
// private display): through the task's "Shared_<task>" block and inline in
// chunks of the request, in ms, beside a memcpy of the same bytes; and pixel
// records per second written with qe_set_pixels, in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/private_bench.h"
#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/transport/commands.h"
#include "library/transport/transport.h"
#include "tools/demo/private_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kBitmapType = 33;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::vector<uint8_t> screen_bmp(uint8_t seed) {
  const uint32_t size = 54 + uint32_t(kWidth) * kHeight * 4;
  std::vector<uint8_t> b(size, 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, size, 4), put(10, 54, 4), put(14, 40, 4);
  put(18, kWidth, 4), put(22, kHeight, 4), put(26, 1, 2), put(28, 32, 2), put(34, size - 54, 4);
  for (size_t i = 54; i < b.size(); ++i) b[i] = uint8_t(i * 7 + seed);
  return b;
}

int fail(const char* what) {
  std::fprintf(stderr, "image_transfer: %s failed\n", what);
  return 1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int run(qe::demo::PrivateSession& session, int rounds) {
  if (!qe::bench::connect_private(session, "image_transfer", "bench")) return 1;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (tree < 0 || qe_obj_insert(tree, kBitmapType, 0, 0, 0, -1, -1) < 0) return fail("the bitmap object");
  // Two pictures in turn, so that no call meets its own picture again.
  const std::vector<uint8_t> pictures[2] = {screen_bmp(1), screen_bmp(2)};
  const long size = long(pictures[0].size());
  std::vector<uint8_t> target(pictures[0].size());
  std::vector<double> shared_ms, inline_ms, copy_ms;
  for (int r = 0; r < rounds; ++r) {
    const std::vector<uint8_t>& p = pictures[r & 1];
    auto t0 = Clock::now();
    if (qe_set_bitmap(tree, 0, QE_IMAGE_BMP, p.data(), size) != 0) return fail("shared set_bitmap");
    shared_ms.push_back(ms_since(t0));
    const std::vector<uint8_t>& q = pictures[(r + 1) & 1];
    t0 = Clock::now();
    // The request's own chunks: what a task without the shared block pays.
    if (_qe_set_fkt(QE_CMD_set_bitmap, 5, intptr_t(tree), intptr_t(0), intptr_t(0), intptr_t(q.data()),
                    intptr_t(size)) != 0)
      return fail("inline set_bitmap");
    inline_ms.push_back(ms_since(t0));
    t0 = Clock::now();
    std::memcpy(target.data(), p.data(), target.size());
    copy_ms.push_back(ms_since(t0) + target[size_t(r) % target.size()] * 0.0);
  }
  std::vector<qe_pixel> pixels(20000);
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = {};
    pixels[i].x = int16_t(i % kWidth), pixels[i].y = int16_t(i / kWidth);
    pixels[i].color = int32_t(uint32_t(i) << 8);
    pixels[i].flags[1] = 255;
  }
  long written = 0;
  auto t0 = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    // The answer is the count of the last round of records.
    if (qe_set_pixels(tree, 0, pixels.data(), int(pixels.size())) <= 0) return fail("qe_set_pixels");
    written += long(pixels.size());
  }
  const double pixel_s = ms_since(t0) / 1000;
  qe_deinit_appl();
  std::printf("image_transfer: %d rounds, %d x %d 32-bit picture (%ld bytes), median\n", rounds, kWidth, kHeight, size);
  std::printf("  set_bitmap through Shared_<task>  %8.2f ms\n", median(shared_ms));
  std::printf("  set_bitmap inline in chunks       %8.2f ms\n", median(inline_ms));
  std::printf("  memcpy of the same bytes          %8.2f ms\n", median(copy_ms));
  std::printf("  qe_set_pixels                     %8.0f records per second\n", double(written) / pixel_s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = qe::bench::count_argument(argc, argv, 3, 10);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, rounds); });
}
