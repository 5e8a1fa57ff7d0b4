// A whole list of 32,768 lines of 40 characters sent by a client of a real
// server (a private display) through qe_set_listW, in ms (median), beside the
// same bytes sent as one block in the same run: a resource loaded from the
// client's memory, whose data the server takes with receive_bulk_data (the
// block is no resource, so the load fails once it has arrived).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/core/modules.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "bench/private_bench.h"
#include "tools/demo/private_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 32768;
constexpr int kWidth = 40;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::u16string list_text() {
  std::u16string text;
  text.reserve(size_t(kLines) * (kWidth + 1));
  for (int i = 0; i < kLines; ++i) {
    for (int k = 0; k < kWidth; ++k) text += char16_t(u'a' + (i + k) % 26);
    text += u'\n';
  }
  text.pop_back();  // the last line needs no end
  return text;
}

int run(qe::demo::PrivateSession& session, int rounds) {
  if (!qe::bench::connect_private(session, "list_transfer", "bench")) return 1;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (tree < 0 || qe_obj_insert(tree, 6, 0, 0, 0, -1, -1) < 0) return 1;
  const std::u16string text = list_text();
  const double bytes = double(text.size() * 2);
  std::vector<double> list_ms, block_ms;
  qe_error_action(QE_ERROR_NOTE, nullptr);  // the failed load shows no box waiting for an answer
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    if (qe_set_listW(tree, 0, text.c_str(), -1, 0, nullptr, 0) != 0) {
      std::fprintf(stderr, "list_transfer: qe_set_listW failed\n");
      return 1;
    }
    list_ms.push_back(ms_since(t0));
    if (qe_get_length(tree, 0) != kLines) {
      std::fprintf(stderr, "list_transfer: %d lines, not %d\n", qe_get_length(tree, 0), kLines);
      return 1;
    }
    t0 = Clock::now();
    (void)qe_rs_load_ext("block", 0, QE_RS_LOAD_MEMORY, int32_t(bytes), 0, 0, 0, 0, 0, text.data(), nullptr, nullptr);
    block_ms.push_back(ms_since(t0));
  }
  qe_deinit_appl();
  const double ms = median(list_ms);
  std::printf("list_transfer: %d lines of %d characters (%.0f bytes), median of %d\n", kLines, kWidth, bytes, rounds);
  std::printf("  qe_set_listW, whole list   %8.1f ms  %6.1f MB/s\n", ms, bytes / ms / 1000.0);
  const double block = median(block_ms);
  std::printf("  one block (reference)      %8.1f ms  %6.1f MB/s\n", block, bytes / block / 1000.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = qe::bench::count_argument(argc, argv, 1, 7);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) { return run(session, rounds); });
}
