// QeVecEdit's panel drawings: the row of panel tabs whose mark follows
// ANIMATE_TAB, the dials and the property selectors' button. A dial's
// pointer follows its angle in degrees, counted counter-clockwise from three
// o'clock; dragging across the dial from left to right sets 0 to 359.
#include <vector>

#include "tools/figures/figure_writer.h"

namespace qe::figures {
namespace {

constexpr int32_t kDialSide = 80;
constexpr Point kDialCentre{40, 40};
constexpr int32_t kFullTurn = 359;
constexpr uint8_t kKeyFramed = 0x80, kSized = 0x2;
constexpr int kAttrFill = 0;

Point at_angle(double radius, int32_t degrees) { return on_circle(kDialCentre, radius, 90.0 - degrees); }

std::vector<int32_t> angle_keys() {
  std::vector<int32_t> keys;
  for (int32_t a = 0; a < kFullTurn; a += 15) keys.push_back(a);
  keys.push_back(kFullTurn);
  return keys;
}

void dial_face(Drawing& d) {
  d.disc(kDialCentre, 36, kWhite, kDarkGrey, 2);
  for (int32_t a = 0; a < 360; a += 45) d.line(at_angle(30, a), at_angle(35, a), kDarkGrey, a % 90 ? 1 : 2);
}

void pointer(Drawing& d, int value, double length, uint8_t colour) {
  d.moving_line(value, angle_keys(), [length](int32_t a) { return Drawing::Ends{kDialCentre, at_angle(length, a)}; },
                colour, 3);
}

bool angle_dial(const std::string& path) {
  Drawing d(kDialSide, kDialSide);
  const int angle = d.dragged_value("Angle", 0, kFullTurn, 0, kDialSide);
  dial_face(d);
  pointer(d, angle, 30, kNavy);
  d.disc(kDialCentre, 4, kNavy, kNoColour, 1);
  return d.save(path);
}

// The open angle is the dragged one; the start angle is only shown.
bool sector_dial(const std::string& path) {
  Drawing d(kDialSide, kDialSide);
  const int open = d.dragged_value("SectorOpenAngle", 0, kFullTurn, 0, kDialSide);
  const int start = d.value("SectorStartAngle", 0, kFullTurn);
  dial_face(d);
  pointer(d, start, 24, kDarkRed);
  pointer(d, open, 30, kNavy);
  d.disc(kDialCentre, 4, kNavy, kNoColour, 1);
  return d.save(path);
}

// Twelve tabs; the bar beneath the current one.
bool panel_tabs(const std::string& path) {
  constexpr int32_t kTabs = 12, kTab = 25;
  Drawing d(kTabs * kTab, 30);
  const int tab = d.value("ANIMATE_TAB", 0, kTabs - 1);
  for (int32_t i = 0; i < kTabs; ++i) d.rect({i * kTab + 1, 2}, kTab - 3, 20, kLightGrey, kDarkGrey, 1);
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < kTabs; ++i) keys.push_back(i);
  d.moving_line(tab, keys, [](int32_t i) { return Drawing::Ends{{i * kTab + 2, 26}, {i * kTab + kTab - 3, 26}}; },
                kNavy, 3);
  return d.save(path);
}

// The property selectors' button: an arrow towards the panels that turns
// round, on a lighter face, while "DIRECTION" is 1 (pressed, until the
// editor takes the property and sets it back to 0).
bool property_selector(const std::string& path) {
  constexpr int32_t kSide = 20, kMid = kSide / 2, kTail = 5, kTip = 15, kBarb = 4;
  Drawing d(kSide, kSide);
  const int direction = d.pressed_value("DIRECTION");
  d.rect({0, 0}, kSide - 1, kSide - 1, kDarkGrey, kNoColour, 1);
  d.element(QE_GPOS, 0, kKeyFramed, 0, 1, 1);
  d.element(QE_GLINEATTR, 0, 0, 0, -1, 1);
  d.element(QE_GFRECT, kLightGrey, kSized, 0, kSide - 3, kSide - 3);
  d.key_frame(kAttrFill, direction, kLightGrey, 0);
  d.key_frame(kAttrFill, direction, kWhite, 1);
  d.line({kTail, kMid}, {kTip, kMid}, kNavy, 2);
  // Each barb runs from the tip back: at 1 the tip lies where the tail was.
  for (const int side : {-1, 1})
    d.moving_line(direction, {0, 1},
                  [side](int32_t k) {
                    const int32_t tip = k ? kTail : kTip, back = k ? kBarb : -kBarb;
                    return Drawing::Ends{{tip, kMid}, {tip + back, kMid + side * kBarb}};
                  },
                  kNavy, 2);
  return d.save(path);
}

}  // namespace

bool write_vecedit_panels(const std::string& folder) {
  return panel_tabs(folder + "/panel_tabs.qvo") && angle_dial(folder + "/angle_dial.qvo") &&
         sector_dial(folder + "/sector_dial.qvo") && property_selector(folder + "/property_selector.qvo");
}

}  // namespace qe::figures
