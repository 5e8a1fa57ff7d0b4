// Rates of the benches: how many times a second a step runs.
#pragma once
#include <chrono>

namespace qe::bench {

// Runs f(0) .. f(n - 1) and answers the runs per second.
template <class F>
double per_second(int n, F&& f) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) f(i);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return n / s;
}

}  // namespace qe::bench
