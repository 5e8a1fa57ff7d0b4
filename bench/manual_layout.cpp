// Laying out a 5,000-line chapter of a help book (headings, bold text, links,
// bullets, wrapped lines), pages per second, beside measuring the widths of
// the same lines alone. Widths come from a fixed table: the server is not
// asked here.
#include <chrono>
#include <cstdio>
#include <string>

#include "tools/QeManual/page_layout.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

class Table : public qe::manual::Metrics {
 public:
  int char_width(const qe::manual::FontSpec& f, char16_t c) override { return c > 255 ? f.height : 5 + (c & 3); }
  int tab_width(const qe::manual::FontSpec&) override { return 32; }
};

}  // namespace

int main() {
  using namespace qe::manual;
  constexpr int kLines = 5000, kRounds = 20;
  Text text = u"1. Chapter\n";
  for (int i = 0; i < kLines; ++i) {
    if (i % 100 == 0) text += u"1." + to_text(std::to_string(i / 100 + 1)) + u". Section\n";
    if (i % 10 == 1) text += u"\n* a bullet item with a few words to show\n";
    text += u"A line with <b>bold words</b>, a <a href=\"#m\">link</a> and text that runs long enough to wrap "
            u"once in a narrow view of the page.\n";
  }
  Table metrics;
  LayoutEnv env;
  env.metrics = &metrics;
  PageLayout page;
  LayoutRequest r;
  r.text = &text;
  r.section = u"1.";
  r.force = true;
  r.view_width = 600;
  r.view_height = 400;
  auto t0 = Clock::now();
  size_t elements = 0;
  for (int i = 0; i < kRounds; ++i) {
    page.lay_out(r, env);
    elements = page.elements().size();
  }
  const double layout = seconds_since(t0) / kRounds;

  long sum = 0;
  t0 = Clock::now();
  for (int i = 0; i < kRounds; ++i)
    for (char16_t c : text) sum += metrics.char_width(env.fonts.body(), c);
  const double widths = seconds_since(t0) / kRounds;

  std::printf("%d lines, %zu elements, %zu characters\n", kLines, elements, text.size());
  std::printf("layout          %10.1f pages/s  (%.2f ms)\n", 1 / layout, layout * 1000);
  std::printf("widths alone    %10.1f passes/s (%.2f ms) [%ld]\n", 1 / widths, widths * 1000, sum);
  return 0;
}
