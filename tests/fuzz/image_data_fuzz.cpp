// Fuzz harness of the image data set_bitmap takes (libFuzzer), built by
// -DQE_FUZZ=ON with clang: the first byte picks the path (a BMP for a bitmap
// object, colour keys for a text object, animation entries for a graphic
// box, icon data, vector objects for a graphic box and a bitmap, the
// blocks over a picture), the rest is the data.
// The data is copied so that the sanitizer sees every read past its end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "server/objects/image_setters.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"

namespace {

enum : int32_t { kBitmap = 0, kText, kIcon, kBox };

int32_t fixture_tree() {
  static int32_t tree = -1;
  if (tree >= 0) return tree;
  if (qe::rs_creat("fuzz", 0, 0) < 0) std::abort();
  tree = qe::obj_insert(-1, qe::QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  for (int16_t type : {qe::QE_BITMAP, qe::QE_TEXT, qe::QE_ICON, qe::QE_G_BOX}) qe::obj_insert(tree, type, 0, -1, nullptr, -1, -1);
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t tree = fixture_tree();
  std::vector<uint8_t> copy(data + 1, data + size);
  const auto n = static_cast<int32_t>(copy.size());
  switch (data[0] % 7) {
    case 0:
      (void)qe::set_bitmap(tree, kBitmap, 0, copy.data(), n);
      break;
    case 1:
      (void)qe::set_bitmap(tree, kText, 0, copy.data(), n);
      break;
    case 2:
      (void)qe::set_bitmap(tree, kBox, 8, copy.data(), n);
      break;
    case 4:
      (void)qe::set_bitmap(tree, kBox, 6, copy.data(), n);
      break;
    case 5:
      (void)qe::set_bitmap(tree, kBitmap, 6, copy.data(), n);
      break;
    case 6:
      (void)qe::set_bitmap(tree, kBitmap, 1 + data[0] / 7 % 3, copy.data(), n);
      break;
    default:
      (void)qe::set_bitmap(tree, kIcon, 6, copy.data(), n);
      (void)qe::set_icon(tree, kIcon, copy.data(), nullptr, copy.size());
      break;
  }
  return 0;
}
