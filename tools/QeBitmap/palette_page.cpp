// The image dialog's palette page.
#include "tools/QeBitmap/palette_page.h"

#include <algorithm>

#include "form_headers/QeBitmap.h"
#include "library/Sarvint9.h"
#include "library/vectors/graphic.h"
#include "tools/QeBitmap/image_dialog.h"

namespace qe::bitmap {
namespace {

constexpr int kDialogTree = 7;
constexpr int kGridZoom = 8;
constexpr int kLevels = 256;
constexpr int kDisabled = 0x8;
constexpr int kSliders[] = {RED_SLIDER, GREEN_SLIDER, BLUE_SLIDER};
constexpr int kValues[] = {RED_VALUE, GREEN_VALUE, BLUE_VALUE};

void show_entry(const PalettePage& page, const Image& work) {
  const Rgb c = work.entry(page.entry);
  const int parts[] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; i++) {
    qe_set_slider(kDialogTree, kSliders[i], kLevels, parts[i]);
    qe_set_textA(kDialogTree, kValues[i], "%d", 0, parts[i]);
  }
}

}  // namespace

void show_palette(PalettePage& page, const Image& work) {
  const bool table = work.table_entries() > 0;
  for (int o : {PALETTE, RED_SLIDER, GREEN_SLIDER, BLUE_SLIDER}) qe_obj_state(kDialogTree, o, table ? 0 : kDisabled);
  if (!table) return;
  page.entry = std::clamp(page.entry, 0, work.table_entries() - 1);
  const Bytes bmp = to_bmp(palette_image(work));
  qe_set_bitmap(kDialogTree, PALETTE, QE_BMP_BITMAP, bmp.data(), long(bmp.size()));
  qe_set_obj_zoom(kDialogTree, PALETTE, kGridZoom, kGridZoom);
  show_entry(page, work);
}

bool palette_event(PalettePage& page, int code, Image& work) {
  if (work.table_entries() == 0) return false;
  if (code == PALETTE) {
    Qe_event e{};
    qe_get_event_info(&e);
    const int entry = palette_entry(work, e.cursor_x1, e.cursor_y1);
    if (entry < 0) return false;
    page.entry = entry;
    show_entry(page, work);
    return false;
  }
  const int* slider = std::find(std::begin(kSliders), std::end(kSliders), code);
  if (slider == std::end(kSliders)) return false;
  int length = 0, position = 0;
  if (qe_get_slider(kDialogTree, code, &length, &position) < 0) return false;
  Rgb c = work.entry(page.entry);
  uint8_t* parts[] = {&c.r, &c.g, &c.b};
  *parts[slider - kSliders] = uint8_t(std::clamp(position, 0, kLevels - 1));
  work.set_entry(page.entry, c);
  show_palette(page, work);
  return true;
}

}  // namespace qe::bitmap
