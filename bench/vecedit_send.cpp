// Building the sent copy of a list of 10,000 elements in front of a canvas
// with a background picture, per second, beside a memcpy of the same bytes
// in the same run. Without a server connection the final transfer returns
// at once: the figure is the editor's own share of a send.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/rate.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_send.h"
#include "tests/editors/vecedit/bmp24.h"

namespace {

using namespace qe::vecedit;

constexpr int kElements = 10000;

vector_element el(int code, int32_t v1, int32_t v2, int p1 = 0) {
  vector_element e{};
  e.code = static_cast<uint8_t>(code), e.p1 = static_cast<uint8_t>(p1);
  e.value1 = v1, e.value2 = v2;
  return e;
}

std::vector<uint8_t> picture(int w, int h) { return qe::test::bmp24(w, h, 0x40); }

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc >= 2 ? std::max(10, std::atoi(argv[1])) : 200;
  std::vector<vector_element> list;
  for (int i = 0; static_cast<int>(list.size()) < kElements; ++i)
    list.insert(list.end(), {el(kPos, i % 800, -(i % 600)), el(kRect, i % 800 + 30, -(i % 600) - 20, 9)});
  list.resize(kElements);
  vecedit_state s{};
  vecedit_state_init(s);
  s.elements = list.data();
  s.count = kElements;
  s.zoom = 1;
  s.object = new_object_header(800, 600);
  const std::vector<uint8_t> bmp = picture(640, 480);
  s.object->background->image = std::malloc(bmp.size());
  std::memcpy(s.object->background->image, bmp.data(), bmp.size());
  s.object->background->size = static_cast<int32_t>(bmp.size());
  s.object->flags |= kHasPicture;
  vecedit_layout_canvas(s, 100);

  const double sends = qe::bench::per_second(steps, [&](int) { vecedit_send_elements(s, 0x500); });
  const size_t bytes = send_state().last.size() * sizeof(vector_element);
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  const double copies = qe::bench::per_second(steps, [&](int i) {
    from[static_cast<size_t>(i) % bytes] = static_cast<uint8_t>(i);
    std::memcpy(to.data(), from.data(), bytes);
  });
  std::printf("vecedit_send: %d steps, %d elements + %zu frame elements, 640 x 480 picture\n", steps, kElements,
              send_state().frame.size());
  std::printf("  vecedit_send_elements          %12.1f per second\n", sends);
  std::printf("  memcpy of the sent bytes       %12.1f per second (reference)\n", copies);
  s.elements = nullptr;
  s.count = 0;
  return 0;
}
