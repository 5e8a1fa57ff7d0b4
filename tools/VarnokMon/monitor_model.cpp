#include "tools/VarnokMon/monitor_model.h"

#include <cstdio>

#include "tools/QeClock/position_file.h"

namespace qe::monitor {

std::string size_text(long kb) {
  if (kb < 0) kb = 0;
  const bool giga = kb > 1000000;
  const long number = giga ? kb / 1000 : kb;
  char text[48];
  if (number % 1000 != 0)
    std::snprintf(text, sizeof text, "%ld.%03ld%s", number / 1000, number % 1000, giga ? "GB" : "MB");
  else
    std::snprintf(text, sizeof text, "%ld.0%s", number / 1000, giga ? "GB" : "MB");
  return text;
}

namespace {

vector_element element(uint8_t kind, uint8_t colour, int32_t a, int32_t b) {
  vector_element e{};
  e.code = kind;
  e.p1 = colour;
  e.value1 = a;
  e.value2 = b;
  return e;
}

constexpr uint8_t kLineStyle = 31, kLineMode = 8, kStart = 26, kLine = 1;
constexpr int kFirstPoint = 2;

}  // namespace

void curve_add_sample(Curve& c, int value, uint8_t colour) {
  c.colour = colour;
  const int32_t y = value < 1 ? 1 : value;
  if (c.count < kFirstPoint + 1) {
    c.elements[0] = element(kLineStyle, 0, 0, 0);
    c.elements[1] = element(kLineMode, 0, 0, int32_t(0x80000001u));
    c.elements[2] = element(kStart, colour, 1, 1);
    c.count = kFirstPoint + 1;
  }
  if (c.count >= kCurveLimit) {
    // Full: the oldest point goes, the rest move left and the newest stays at the right edge.
    for (int i = kFirstPoint; i < kCurveLimit - 1; ++i) c.elements[size_t(i)] = c.elements[size_t(i) + 1];
    c.elements[kFirstPoint].code = kStart;
    for (int i = kFirstPoint; i < kCurveLimit; ++i) c.elements[size_t(i)].value1 = i - kFirstPoint;
    c.elements[kCurveLimit - 1] = element(kLine, colour, kCurveLimit, y);
    return;
  }
  c.elements[size_t(c.count)] = element(kLine, colour, c.count + 1, y);
  ++c.count;
}

std::vector<GaugeValue> coremeter_pass(GaugeState& s, const Readings& r) {
  std::vector<GaugeValue> out;
  const int smoothed = (s.smoothed_cpu + r.cpu) / 2;
  if (smoothed != s.smoothed_cpu) out.push_back({kCpuGauge, smoothed});
  s.smoothed_cpu = smoothed;
  if (r.page_percent != s.last_page) out.push_back({kPageGauge, r.page_percent});
  s.last_page = r.page_percent;
  if (r.total_page != r.total_phys) {
    const long long used = (static_cast<long long>(r.free_page) - r.free_phys) * 100 /
                           (static_cast<long long>(r.total_page) - r.total_phys);
    out.push_back({kSwapGauge, static_cast<int>(100 - used)});
  }
  return out;
}

Placement geometry_placement(const std::string& text, int width, int height) {
  // The keys are looked for up to the first NUL, never beyond the bytes read.
  const char* t = text.c_str();
  const long maximised = cfg_get_number(t, "ShowMaximized");
  const long right = cfg_get_number(t, "Right"), top = cfg_get_number(t, "Top");
  Placement p;
  if (right > 0 && top > 0) {
    p.left = right - width;
    p.bottom = top - height;
    return p;
  }
  p.left = cfg_get_number(t, "Left");
  p.bottom = cfg_get_number(t, "Bottom");
  if (maximised == 1) p.flags = 0x40;
  return p;
}

std::string geometry_text(long left, long bottom, long width, long height, bool maximised) {
  char text[160];
  std::snprintf(text, sizeof text, "Left=%ld\nBottom=%ld\nWidth=%ld\nHeight=%ld\n", left, bottom, width, height);
  return std::string(text) + (maximised ? "ShowMaximized=1" : "");
}

}  // namespace qe::monitor
