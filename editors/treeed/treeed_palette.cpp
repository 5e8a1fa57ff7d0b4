#include "editors/treeed/treeed_palette.h"

#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_tables.h"
#include "editors/shared/pools/pool_dialog.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/treeed_picture.h"
#include "editors/treeed/treeed_place.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "editors/treeed/treeed_wait.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/desktop/file_selector.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/vectors/graphic.h"
#include "library/vectors/vector.h"

namespace qe::treeed {
namespace {

constexpr int kPalette = 38, kDialogPalette = 45;
constexpr int kPages = 395, kDialogPages = 486;
constexpr int kBitmapPage = 3, kVectorPage = 4;
constexpr int kBitmapLabel = 497, kBitmapFile = 496, kVectorLabel = 498, kVectorFile = 499;
constexpr int kTemplates = 6, kFrameTemplate = 494, kPictureTemplate = 132;
constexpr int kVectorTemplates = 37, kVectorTemplate = 357;
constexpr int kWindowGone = -80, kRaiseTask = -70;
constexpr int kMainMenu = 15, kHLine = 23, kVLine = 25, kBitmap = 33, kGBox = 21, kGroupBox = 24;
constexpr int kPictureWidth = 160, kPictureHeight = 100;

struct PaletteButton {
  int event;
  PaletteChoice choice;
};
constexpr PaletteButton kButtons[] = {
    {396, {15, false}},     {400, {35, false}},    {433, {8, false}},     {438, {7, false}},
    {439, {24, false}},     {440, {0x123, false}}, {441, {0, false}},     {442, {1, false}},
    {443, {23, false}},     {444, {25, false}},    {445, {0x21A, false}}, {446, {0x41A, false}},
    {447, {6, false}},      {448, {0x106, false}}, {449, {32, false}},    {450, {36, false}},
    {451, {26, false}},     {452, {0x11A, false}}, {453, {2, false}},     {454, {0x117, false}},
    {455, {0x119, false}},  {456, {10, false}},    {458, {5, false}},     {459, {22, false}},
    {460, {0x105, false}},  {461, {0x116, false}}, {462, {14, true}},     {476, {14, true}},
    {463, {9, true}},       {477, {9, true}},      {464, {27, false}},    {465, {28, false}},
    {466, {29, false}},     {467, {30, false}},    {468, {3, false}},     {469, {34, false}},
    {470, {0x206, false}},  {471, {33, false}},    {472, {0x406, false}}, {473, {20, false}},
    {474, {21, false}},     {478, {18, true}},     {479, {19, true}},     {480, {17, true}},
    {481, {0x8000, true}},  {482, {0x8001, true}}, {484, {0x8002, true}}, {483, {0x800B, true}},
    {485, {0x800C, true}},
};

// What a palette run ended with.
struct Outcome {
  int result = 0;
  bool created = false;  // a type was placed through the canvas
};

int pool_of_page(int page) { return page == kBitmapPage ? pools::kBitmapPool : pools::kVectorPool; }

void set_y(int tree, int object, int32_t y) {
  Object o{};
  if (qe_get_obj_desc(tree, object, &o) < 0) return;
  o.y = y;
  qe_set_obj_desc(tree, object, &o);
}

// A copy of a template of the designer's resource, or a fresh object of the
// type when the template is missing.
int palette_object(int templ_tree, int templ, int type) {
  Editor& ed = editor();
  int object = -1;
  {
    QuietErrors quiet;
    object = qe_obj_copy(ed.designer_forms, templ_tree, templ, ed.designer_forms, kPalette, 1);
  }
  if (object < 0) object = qe_obj_insert(kPalette, type, 0, -1, 0, -1, -1);
  return object;
}

void place_on_page(int object, int32_t x, int32_t y, int32_t w, int32_t h, int page, bool selectable) {
  Object o{};
  if (qe_get_obj_desc(kPalette, object, &o) < 0) return;
  o.x = x, o.y = y;
  if (w > 0) o.width = w, o.height = h;
  o.refer_to_obj = kPages, o.refer_to_nr = static_cast<int16_t>(page);
  o.attr &= ~0x100u;
  if (selectable) o.handle |= 0x9;
  qe_set_obj_desc(kPalette, object, &o);
}

void show_pool_picture(int page, int object, int32_t number) {
  Editor& ed = editor();
  void* data = nullptr;
  long size = 0;
  {
    CurrentResource work(ed.work);
    QuietErrors quiet;
    data = page == kBitmapPage ? qe_get_bitmap(pools::kBitmapPool, number, nullptr, &size)
                               : qe_get_data(pools::kVectorPool, number, 6, nullptr, &size);
  }
  if (!data) return;
  if (page == kBitmapPage) {
    qe_set_bitmap(kPalette, object, QE_IMAGE_BMP, data, size);
    qe_set_attr(kPalette, object, 0x90, 1);
  } else if (size > 0) {
    qe_vector_object_previewW(data, -size, ed.designer_forms, kPalette, object);
  }
  qe_free(data);
}

void remove_pool_buttons() {
  for (int pool : {pools::kBitmapPool, pools::kVectorPool}) {
    for (pools::PoolEntry& e : pools::pool_table(pool)) {
      QuietErrors quiet;
      if (e.picture_button >= 0) qe_obj_delete(kPalette, e.picture_button);
      if (e.frame >= 0) qe_obj_delete(kPalette, e.frame);
      e.picture_button = e.frame = -1;
    }
    pools::pool_table(pool).clear();
  }
}

// The pool entry whose palette button is `event`; number and type, or false.
bool pool_button(int event, int32_t* number, int* type) {
  if (event < 0) return false;
  for (int pool : {pools::kBitmapPool, pools::kVectorPool})
    for (const pools::PoolEntry& e : pools::pool_table(pool))
      if (e.picture_button == event || e.frame == event) {
        *number = e.number;
        *type = pool == pools::kBitmapPool ? kBitmap : kGBox;
        return true;
      }
  return false;
}

int bitmap_preview(const qe_wchar* path, int32_t w3, int32_t w0, int32_t w1, int32_t w2) {
  return qe_bitmap_previewW(path, w3, w0, w1, w2);
}
int vector_preview(const qe_wchar* path, int32_t w3, int32_t w0, int32_t w1, int32_t w2) {
  return qe_vector_object_previewW(path, w3, w0, w1, w2);
}

// A picture or vector file chosen with previews; empty when none.
std::u16string choose_file(int type) {
  std::vector<char16_t> path(static_cast<size_t>(std::max(qe_sizeof_data(), 4096)), 0);
  int r = 0;
  if (type == kBitmap) {
    pools::read_last_bitmap_dir(path.data(), static_cast<int>(path.size()));
    qe_fsel_previewW(33, bitmap_preview);
    int count = 0;
    const char16_t* const* filters = pools::picture_filters(&count);
    r = qe_fselW(nullptr, path.data(), filters, count, path.data(), 2081);
  } else {
    pools::read_last_vector_dir(path.data(), static_cast<int>(path.size()));
    qe_fsel_previewW(21, vector_preview);
    static const char16_t* const kFilter[] = {u"(*.qvo) Varnok Vector Object"};
    r = qe_fselW(nullptr, path.data(), kFilter, 1, path.data(), 2081);
  }
  qe_fsel_previewW(0, nullptr);
  if (r == 0 || r == -1) return {};
  path.back() = 0;
  std::u16string chosen = path.data();
  if (type == kBitmap) pools::write_last_bitmap_dir(chosen.c_str());
  else pools::write_last_vector_dir(chosen.c_str());
  return chosen;
}

// Hands a click for the chosen type to the canvas at (x, y).
bool create_at(int type, int x, int y, int parent) {
  Editor& ed = editor();
  Object window{};
  {
    CurrentResource work(ed.work);
    if (qe_get_obj_desc(ed.tree, -1, &window) < 0) return false;
  }
  qe_move_cursor(x, y);
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = -20;
  ev.cursor_x1 = x - window.x;
  ev.cursor_y1 = y - (window.y + window.height);
  ev.cursor_x2 = ev.cursor_y2 = 0;
  int dest = parent;
  if (parent == kTouchedObject) {
    int pid = -1, tree = -1, object = -1;
    dest = qe_get_touched_obj(&pid, nullptr, nullptr, &tree, nullptr, &object, nullptr) > 0 && pid == qe_getpid() &&
                   tree == ed.tree
               ? object
               : -1;
  }
  ev.dest_name = dest;
  ed.placing = type;
  const bool placed = place_new_object(ev);
  // The pointer leaves the new object's corner so that it shows.
  const int low = type & 0xFF;
  if (low == kHLine) qe_move_cursor(x + 5, y);
  else if (low == kVLine) qe_move_cursor(x, y + 5);
  else if (type != kMainMenu) qe_move_cursor(x + 5, y + 5);
  ed.placing = -1;
  return placed;
}

Outcome run_palette(int variant, int x, int y, int parent) {
  Editor& ed = editor();
  Outcome out;
  const int tree = variant ? kDialogPalette : kPalette;
  int code = -1;
  PaletteChoice chosen;
  {
    CurrentResource forms(ed.designer_forms);
    const int form = qe_form_draw_ext(tree, -1, 128);
    if (form <= 0) return out;
    qe_set_keyboard_focus(tree, variant ? kDialogPages : kPages);
    for (;;) {
      code = treeed_wait_event();
      if (code == -1 || code == kDialogPages || code == kRaiseTask) continue;
      // The release of the click that opened the palette may come after it.
      if (code <= QE_BUTTON1_PRESS && code >= QE_BUTTON3_RELEASE) continue;
      if (code == kPages && !variant) {
        const int page = qe_get_pvalue(kPalette, kPages, -1) & 0xFFFF;
        if (page == kBitmapPage || page == kVectorPage) build_pool_buttons(page);
        continue;
      }
      chosen = palette_choice(code);
      if (chosen.type != -1) {
        CurrentResource work(ed.work);
        qe_set_event_mode(ed.tree, placing_event_mode(chosen.type));
      }
      break;
    }
    if (code != kWindowGone) qe_form_redraw(form);
  }
  int32_t number = -1;
  int pool_type = 0;
  if (code == kBitmapFile || code == kVectorFile) {
    const int type = code == kBitmapFile ? kBitmap : kGBox;
    const std::u16string file = choose_file(type);
    if (!file.empty()) out.result = place_picture_object(type, -1, file.c_str(), 0, 0, parent);
  } else if (pool_button(code, &number, &pool_type)) {
    out.result = place_picture_object(pool_type, number, nullptr, x, y, parent);
  }
  {
    CurrentResource forms(ed.designer_forms);
    remove_pool_buttons();
  }
  if (chosen.type != -1) {
    if (chosen.result) out.result = chosen.type;
    // Dialog texts take the choice as it is: nothing is placed for them.
    if (!variant) out.created = create_at(chosen.type, x, y, parent);
  }
  return out;
}

}  // namespace

PaletteChoice palette_choice(int event) {
  for (const PaletteButton& b : kButtons)
    if (b.event == event) return b.choice;
  return {};
}

int placing_event_mode(int type) {
  const int low = type & 0xFF;
  return low == kHLine || low == kVLine ? 5 : 4;
}

PoolButtonPlace pool_button_place(int index) {
  const bool right = index % 2;
  const int32_t row = -172 - 120 * (index / 2);
  return {right ? 200 : 20, row - 8, right ? 204 : 24, row};
}

int32_t pool_label_y(int count) { return -(((count + 1) / 2) * 120) - 64; }

void build_pool_buttons(int page) {
  if (page != kBitmapPage && page != kVectorPage) return;
  Editor& ed = editor();
  const int pool = pool_of_page(page);
  std::vector<pools::PoolEntry>& table = pools::pool_table(pool);
  if (table.empty()) {
    pools::pool_context().resource = ed.work;
    pools::load_pool(pool, true);
  }
  CurrentResource forms(ed.designer_forms);
  const int count = static_cast<int>(table.size());
  const int32_t label_y = pool_label_y(count);
  set_y(kPalette, page == kBitmapPage ? kBitmapLabel : kVectorLabel, label_y);
  set_y(kPalette, page == kBitmapPage ? kBitmapFile : kVectorFile, label_y - 36);
  for (int i = 0; i < count; ++i) {
    pools::PoolEntry& e = table[static_cast<size_t>(i)];
    if (e.picture_button >= 0) continue;
    const PoolButtonPlace at = pool_button_place(i);
    const int frame = palette_object(kTemplates, kFrameTemplate, kGroupBox);
    if (frame >= 0) place_on_page(frame, at.frame_x, at.frame_y, kPictureWidth + 8, kPictureHeight + 16, page, false);
    const int picture = page == kBitmapPage ? palette_object(kTemplates, kPictureTemplate, kBitmap)
                                            : palette_object(kVectorTemplates, kVectorTemplate, kGBox);
    if (picture < 0) {
      if (frame >= 0) qe_obj_delete(kPalette, frame);
      continue;
    }
    place_on_page(picture, at.picture_x, at.picture_y, kPictureWidth, kPictureHeight, page, true);
    show_pool_picture(page, picture, e.number);
    e.picture_button = picture, e.frame = frame;
  }
  pools::set_register_work_area(page);
  qe_diff_draw(kPalette);
}

int choose_new_object(int variant, int x, int y, int parent) { return run_palette(variant, x, y, parent).result; }

int insert_vector_object(int, int x, int y) {
  const Outcome out = run_palette(0, x, y, kTouchedObject);
  if (out.created) {
    // The canvas kept a step of its own; the caller's step before it holds the same window.
    drop_last_snapshot();
    return 1;
  }
  return out.result == 1 ? 1 : 0;
}

}  // namespace qe::treeed
