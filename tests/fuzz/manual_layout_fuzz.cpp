// Fuzz harness of the manual's page layout (libFuzzer, -DQE_FUZZ=ON): the
// input is a help file's bytes; it is read as a help text, its cover keys,
// contents tree and index are built, and it is laid out whole, by its first
// chapter and by its first anchor, and a link is looked for at a few points.
#include <cstdint>
#include <vector>

#include "tools/QeManual/book_model.h"
#include "tools/QeManual/page_layout.h"

namespace {

class Fixed : public qe::manual::Metrics {
 public:
  int char_width(const qe::manual::FontSpec& f, char16_t c) override { return c > 255 ? f.height : 7; }
  int tab_width(const qe::manual::FontSpec&) override { return 28; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qe::manual;
  const Text text = decode_help_bytes(std::vector<uint8_t>(data, data + size));
  Fixed metrics;
  LayoutEnv env;
  env.metrics = &metrics;
  env.book_dir = "/nonexistent";
  env.keywords = parse_cover_keys(text).keywords;
  ContentsTree tree;
  tree.build(text, env.keywords, true, u"cover");
  for (size_t p = 0; p < tree.shown().size() && p < 8; ++p) tree.toggle(p);
  const auto index = build_index(text);
  filter_index(index, u"a");
  PageLayout page;
  std::vector<Text> sections{Text(), u"refresh"};
  if (tree.shown().size() > 1) sections.push_back(tree.number_of(1));
  if (!index.empty()) sections.push_back(index.front().anchor);
  for (const Text& section : sections) {
    LayoutRequest r;
    r.text = &text;
    r.section = section;
    r.force = true;
    r.view_width = 400;
    r.view_height = 300;
    page.lay_out(r, env);
    Text href, target;
    for (int y = 0; y > -200; y -= 37) page.find_link(50, y, env, &href, &target, nullptr);
  }
  return 0;
}
