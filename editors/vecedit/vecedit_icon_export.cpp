// The icon export dialog: the object rendered at the icon sizes, the sizes
// chosen with switches, and the icon file assembled from the chosen images.
#include <cstring>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_icons.h"
#include "editors/vecedit/vecedit_render.h"
#include "editors/vecedit/vecedit_view.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"

namespace qe::vecedit {

namespace {

constexpr int kIconTree = 8, kIconOk = 809, kEmbedSwitch = 850, kPreview32 = 812, kPreview16 = 768;
constexpr int kKeyEvent = -26, kEscape = 27, kReturn = 13;

// In file order; the 32- and 16-pixel images are reduced from the 64-pixel one.
struct IconSize {
  int side, target, toggle, bit;
};
constexpr IconSize kSizes[] = {{256, 760, 770, kIcon256}, {128, 761, 771, kIcon128}, {64, 766, 772, kIcon64},
                               {48, 767, 849, kIcon48},   {32, 0, 782, kIcon32},     {16, 0, 785, kIcon16}};
constexpr int kSizeCount = 6, k64 = 2, k32 = 4, k16 = 5;

struct Image {
  void* bmp = nullptr;
  long size = 0;
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() { release(); }
  void release() {
    if (bmp) qe_free(bmp);
    bmp = nullptr, size = 0;
  }
  void take(void* b, long s) {
    release();
    bmp = b, size = b ? s : 0;
  }
};

// The target's work area becomes side x side: the server reads that back.
void fit_target(int object, int side) {
  Object d{};
  if (qe_get_obj_desc(kIconTree, object, &d) < 0) return;
  int w = side, h = side;
  if (qe_get_work_area(kIconTree, object, &w, &h) >= 0 && (w != side || h != side)) {
    d.width += side - w, d.height += side - h;
    qe_set_obj_desc(kIconTree, object, &d);
  }
}

// Renderings of an object with a background colour come back with 24 bits;
// the icon takes 32-bit pixels with alpha 255 instead.
void render(vector_object* o, const IconSize& size, Image& out) {
  fit_target(size.target, size.side);
  long got = 0;
  void* bmp = vecedit_render_bitmap(kIconTree, size.target, o, size.side, size.side, &got, 32);
  if (!bmp) return;
  long wide = 0;
  void* image = vecedit_bitmap_32(bmp, got, &wide);
  out.take(image, wide);
  qe_free(bmp);
}

void reduce(const Image& from, int factor, Image& out) {
  long got = 0;
  if (!from.bmp) return;
  void* image = vecedit_reduce_bitmap(from.bmp, from.size, factor, &got);
  out.take(image, got);
}

void show(int object, const Image& image) {
  if (image.bmp) qe_set_bitmap(kIconTree, object, QE_BMP_BITMAP, image.bmp, image.size);
  qe_set_color(kIconTree, object, 254);
}

// OK, CANCEL or CLOSE; Return stands for OK and Escape for CANCEL.
int answer() {
  for (;;) {
    const int e = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    if (e == kKeyEvent && ev.button == kEscape) return -2;
    if (e == kKeyEvent && ev.button == kReturn) return kIconOk;
    if (e == kIconOk || e == -2 || e == -8) return e;
  }
}

bool has_elements(const vector_object* o) {
  return o->lists && o->list_count > 0 && o->lists[0].elements && o->lists[0].count > 0;
}

// The reference image of the change check: the object as now written.
void take_object_reference(vector_object* o) {
  std::string& ref = file_state().reference;
  ref.clear();
  if (!has_elements(o)) return;
  const int keep = o->attributes;
  const long size = vecedit_save(nullptr, o, 0);
  if (size > 0) {
    ref.resize(static_cast<size_t>(size));
    if (vecedit_save(ref.data(), o, QE_VO_SAVE_MEMORY) != size) ref.clear();
  }
  o->attributes = keep;
}

}  // namespace

long vecedit_icon_export(vector_object* o, const char16_t* name) {
  if (!o || !name) return -1;
  const int window = qe_form_draw(kIconTree);
  Image images[kSizeCount];
  for (int i = 0; i < 4; ++i) render(o, kSizes[i], images[i]);
  reduce(images[k64], 2, images[k32]);
  reduce(images[k64], 4, images[k16]);
  show(kPreview32, images[k32]);
  show(kPreview16, images[k16]);
  FileState& fs = file_state();
  const int preset = (fs.icon_info ? fs.icon_info : kIcon32) | kIconVector;
  for (const IconSize& s : kSizes) qe_set_state(kIconTree, s.toggle, kSelectedState, (preset & s.bit) ? 1 : 0);
  qe_set_state(kIconTree, kEmbedSwitch, kSelectedState, 1);
  const int a = answer();
  auto close_dialog = [window] {
    if (window > 0) qe_form_redraw(window);
  };
  if (a != kIconOk) {
    close_dialog();
    return 0;
  }
  std::vector<int> chosen;
  for (int i = 0; i < kSizeCount; ++i)
    if (qe_get_state(kIconTree, kSizes[i].toggle) & kSelectedState) chosen.push_back(i);
  if (chosen.empty()) chosen.push_back(k32);
  const bool embed = (qe_get_state(kIconTree, kEmbedSwitch) & kSelectedState) && has_elements(o);
  const int id = qe_creatW(name, 0x600);
  if (id < 0) {
    close_dialog();
    return -1;
  }
  // The file is assembled at the size of its entries, however large the
  // object's image is.
  std::vector<qe_icon_entry> entries(chosen.size() + 1);
  std::vector<uint8_t> data;
  uint32_t offset = kIconDirectory + kIconEntrySize * static_cast<uint32_t>(entries.size());
  int info = 0;
  for (size_t k = 0; k < chosen.size(); ++k) {
    const Image& image = images[chosen[k]];
    const long got = vecedit_icon_entry(data, &entries[k], image.bmp, image.size, offset);
    if (got <= 0) continue;
    offset += static_cast<uint32_t>(got);
    info |= kSizes[chosen[k]].bit;
  }
  if (embed && vecedit_vector_icon_entry(data, &entries.back(), o, offset) > 0) info |= kIconVector;
  const std::vector<uint8_t> bytes = icon_file_bytes(entries, data);
  const long size = static_cast<long>(bytes.size());
  const bool written = qe_write(id, bytes.data(), static_cast<int>(size)) == size;
  qe_close(id);
  fs.icon_info = info;
  take_object_reference(o);
  close_dialog();
  return written ? size : -1;
}

}  // namespace qe::vecedit
