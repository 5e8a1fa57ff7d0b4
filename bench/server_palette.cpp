// Colour lookups of the server palette: rgb_to_index of random colours
// through its cache, beside find_palette_rgb (the full nearest-colour search)
// of the same colours in the same run.
//
//   bench_server_palette [lookups]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "server/render/server_palette.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double per_second(int n, F&& f) {
  const auto t0 = Clock::now();
  long sum = 0;
  for (int i = 0; i < n; ++i) sum += f(i);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  if (sum == -1) std::puts("");  // keeps the work
  return n / s;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 2'000'000;
  qe::reset_server_palette(32);
  std::mt19937 rng(7);
  std::vector<uint32_t> colours(static_cast<size_t>(n));
  for (auto& c : colours) c = rng() & 0xffffff;
  auto r = [&](int i) { return int(colours[size_t(i)] >> 16); };
  auto g = [&](int i) { return int(colours[size_t(i)] >> 8 & 0xff); };
  auto b = [&](int i) { return int(colours[size_t(i)] & 0xff); };

  const double cold = per_second(n, [&](int i) { return qe::rgb_to_index(r(i), g(i), b(i)); });
  const double warm = per_second(n, [&](int i) { return qe::rgb_to_index(r(i), g(i), b(i)); });
  const int searches = n / 20;
  const double search = per_second(searches, [&](int i) { return qe::find_palette_rgb(r(i), g(i), b(i), 0); });
  std::printf("%d random colours\n", n);
  std::printf("  rgb_to_index, first pass (fills the cache)  %12.0f /s\n", cold);
  std::printf("  rgb_to_index, cached                        %12.0f /s  (%.0f x the search)\n", warm, warm / search);
  std::printf("  find_palette_rgb, full search (reference)   %12.0f /s\n", search);
  return 0;
}
