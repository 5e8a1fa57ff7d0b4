// The vector editor's characteristic chart: a plot area with its grid, the
// labels the editor names ("X_MIN" ... "Y_TITLE"), the zero line and the
// marker of the step a colour animation is previewed at. The editor writes
// its curve and frame behind these elements, from element kChartElements on.
#include <algorithm>

#include "tools/figures/figure_writer.h"

namespace qe::figures {
namespace {

// The plot area as the editor scales it: values grow with y.
constexpr int32_t kX = 30, kY = -120, kW = 200, kH = 100;
constexpr size_t kChartElements = 196;
constexpr int32_t kSliderPositions = 1000;
constexpr uint8_t kPos = 0, kLine = 1, kFrect = 3, kFont = 7, kLineAttr = 8, kSized = 0x2, kKeyFramed = 0x80;
constexpr uint8_t kGrid = 8, kLabel = 0, kZero = 0, kKnob = 9;
// Key-frame attributes: fill colour, horizontal position.
constexpr int kAttrFill = 0, kAttrX = 20;
constexpr uint8_t kLeft = 0, kRight = 2;

void start(Drawing& d, Point at, uint8_t flags = 0) { d.element(kPos, 0, flags, 0, at.x, at.y); }

void label(Drawing& d, const char* name, Point at, const char16_t* text, uint8_t align) {
  start(d, at);
  d.name(name);
  d.element(kFont, 0, 0, 0, 9, 0);
  d.text(text, kLabel, align);
}

void grid_line(Drawing& d, Point from, Point to) {
  start(d, from);
  d.element(kLineAttr, 0, 0, 0, -1, 1);
  d.element(kLine, kGrid, 0, 0, to.x, to.y);
}

// Key frames that move a figure with the previewed step and show it only
// while a colour is animated.
void follow_slider(Drawing& d, int slider, int visible, int colour_attr, uint8_t colour) {
  d.key_frame(kAttrX, slider, 0, 0);
  d.key_frame(kAttrX, slider, kW - 1, kSliderPositions);
  d.key_frame(colour_attr, visible, kNoColour, 0);
  d.key_frame(colour_attr, visible, colour, 1);
}

}  // namespace

bool write_vecedit_chart(const std::string& folder) {
  Drawing d(236, 130, {0, -140});
  const int visible = d.value("SLIDER_VISIBILITY", 0, 1);
  const int slider = d.marker("SLIDER", kSliderPositions);
  start(d, {kX, kY});
  d.element(kLineAttr, 0, 0, 0, -1, 1);
  d.element(kFrect, kWhite, kSized, 0, kW - 1, kH - 1);
  for (int32_t x = kX + kW / 10; x < kX + kW; x += kW / 10) grid_line(d, {x, kY}, {x, kY + kH - 1});
  for (int32_t y = kY + kH / 4; y < kY + kH; y += kH / 4) grid_line(d, {kX, y}, {kX + kW - 1, y});
  // The zero line lies halfway up for the axes that reach below zero; the
  // editor colours it away for the others.
  start(d, {kX, kY + kH / 2});
  d.name("ZERO_LINE");
  d.element(kLineAttr, 0, 0, 0, -1, 1);
  d.element(kLine, kZero, 0, 0, kX + kW - 1, kY + kH / 2);
  label(d, "Y_MAX", {kX - 3, kY + kH - 4}, u"100", kRight);
  label(d, "Y_ZERO", {kX - 3, kY + kH / 2 + 4}, u" ", kRight);
  label(d, "Y_MIN", {kX - 3, kY + 8}, u"0", kRight);
  label(d, "X_MIN", {kX, kY - 4}, u"0", kLeft);
  label(d, "X_MAX", {kX + kW - 1, kY - 4}, u"100", kRight);
  label(d, "Y_TITLE", {kX, kY + kH + 12}, u" ", kLeft);
  // The previewed step: a tab above the plot. Nothing of it lies on the
  // plot, where every press belongs to the editor's points.
  start(d, {kX - 4, kY + kH + 5}, kKeyFramed);
  d.element(kLineAttr, 0, 0, 0, -1, 1);
  d.element(kFrect, kNoColour, kSized, 0, 8, 5);
  follow_slider(d, slider, visible, kAttrFill, kKnob);
  // Ticks under the plot, one per twentieth of the range, up to the curve's place.
  for (int32_t x = kX; x < kX + kW && d.size() + 3 <= kChartElements; x += kW / 20)
    grid_line(d, {x, kY - 1}, {x, (x - kX) % (kW / 10) == 0 ? kY - 4 : kY - 2});
  // Empty figures keep the room up to where the editor's elements start.
  while (d.size() < kChartElements) start(d, {kX, kY});
  return d.size() == kChartElements && d.save(folder + "/vecedit_chart.qvo");
}

bool write_vector_editor(const std::string& folder) {
  return write_vecedit_chart(folder) && write_vecedit_panels(folder);
}

}  // namespace qe::figures
