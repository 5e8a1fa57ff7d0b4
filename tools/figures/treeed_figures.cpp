// The window editor's value colour preview: the low colour behind, a bar in
// the high colour as long as the share, and the share as text. The dialog
// sets them by name ("VALUE", "VALUE_TEXT", "LOW_COLOR", "HIGH_COLOR").
#include "tools/figures/figure_writer.h"

namespace qe::figures {
namespace {

constexpr int32_t kW = 140, kH = 80, kBarH = 50;
constexpr uint8_t kPos = 0, kLine = 1, kFrect = 3, kFont = 7, kLineAttr = 8, kSized = 0x2, kKeyFramed = 0x80;
constexpr int kAttrSecondX = 49;
constexpr uint8_t kCentred = 1;

}  // namespace

bool write_tree_editor(const std::string& folder) {
  Drawing d(kW, kH);
  const int value = d.value("VALUE", 0, 100, 50);
  d.element(kPos, 0, 0, 0, 0, 0);
  d.name("LOW_COLOR");
  d.element(kLineAttr, 0, 0, 0, -1, 1);
  d.element(kFrect, kRed, kSized, 0, kW - 1, kBarH - 1);
  // The bar is a line as thick as the box, its end following the share.
  d.element(kPos, 0, kKeyFramed, 0, 0, kBarH / 2);
  d.name("HIGH_COLOR");
  d.element(kLineAttr, 0, 0, 0, -1, kBarH);
  d.element(kLine, kGreen, 0, 0, 0, kBarH / 2);
  d.key_frame(kAttrSecondX, value, 0, 0);
  d.key_frame(kAttrSecondX, value, kW - 1, 100);
  d.element(kPos, 0, 0, 0, kW / 2, kH - 8);
  d.name("VALUE_TEXT");
  d.element(kFont, 0, 0, 0, 11, 0);
  d.text(u"50%", kBlack, kCentred);
  return d.save(folder + "/value_preview.qvo");
}

}  // namespace qe::figures
