// Recolouring a 100,000-line C text after "/*" is typed at its top and after
// "*/" closes it again, beside colouring the same lines into buffers alone.
// The editor here has no text object, so the runs are built but not sent.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/QeWrite/colouring.h"
#include "tools/QeWrite/editor.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main() {
  using namespace qe::write;
  constexpr int kLines = 100000;
  std::vector<Text> lines(kLines, u"    int value = 0x1F + 10L; call(\"text\", 'x'); // plain");
  Editor e;
  editor_init(e);
  set_all_lines(e.table, lines);
  e.colours.on = true;
  hand_over_lines(e);

  auto t0 = Clock::now();
  insert_text(e, 0, 0, u"/*");
  recolour(e, 0, 1);
  const double open = seconds_since(t0);
  t0 = Clock::now();
  insert_text(e, 0, 2, u"*/");
  recolour(e, 0, 1);
  const double close = seconds_since(t0);

  std::u16string out;
  uint16_t state = kOpenComment;
  t0 = Clock::now();
  for (int i = 0; i < kLines; ++i) state = colour_text(lines[size_t(i)], state, e.colours, out);
  const double buffers = seconds_since(t0);
  t0 = Clock::now();
  for (int i = 0; i < kLines; ++i) state = colour_text(lines[size_t(i)], 0, e.colours, out);
  const double plain_buffers = seconds_since(t0);

  std::printf("%d lines\n", kLines);
  std::printf("recolour after /*   %10.0f lines/s\n", kLines / open);
  std::printf("recolour after */   %10.0f lines/s\n", kLines / close);
  std::printf("buffers, in comment %10.0f lines/s\n", kLines / buffers);
  std::printf("buffers, coloured   %10.0f lines/s\n", kLines / plain_buffers);
  editor_finish(e);
  return 0;
}
