#include "editors/treeed/dialogs/icon_dialog.h"

#include <string>
#include <vector>

#include "editors/shared/pools/pool_files.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/font_block.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/shared_ops.h"
#include "editors/treeed/dialogs/treeed_pools.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/core/heap.h"
#include "library/desktop/editors.h"
#include "library/desktop/file_selector.h"
#include "library/files/files.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/colors.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/vectors/graphic.h"

namespace qe::treeed {

int read_icon_factor(int8_t stored) { return stored < 1 ? 1 : stored; }

int picture_pool_kind(int32_t pool, int32_t entry) {
  if (entry >= 0 && (entry & 0x8000)) return 2;
  return pool == -7 ? 4 : 1;
}

namespace {

constexpr int kT = kIconDialogTree;
enum : int {
  kPages = 116, kNameAnchor = 117, kGeometryAnchor = 121, kHelpAnchor = 163, kText = 467, kTextPool = 325,
  kTextChoose = 213, kPicturePool = 326, kPictureChoose = 217, kPictureEdit = 251, kFactorX = 314,
  kFactorY = 323, kAttr8 = 324, kAttr10 = 434, kAttr1000 = 435, kBottom = 400, kSelectable = 331, kReturn = 332,
  kColourAnchor = 216, kFontAnchor = 250, kPlacementAnchor = 290,
};
constexpr int kNoPicture = 26;
constexpr int kPagePicture = 1;
constexpr size_t kMaxText = 256;

struct IconState {
  int tree = -1, object = -1;
  int32_t pool = -1, entry = -1;  // the picture's pool (-3 icons, -7 vector objects) and entry
  int32_t text_entry = -1;
  void* image = nullptr;
  long image_size = 0;
  ~IconState() { qe_free(image); }
};

int8_t& factor_byte(Object& o, int which) { return reinterpret_cast<int8_t*>(&o.v_pos)[2 + which]; }

int32_t text_colour() {
  const int32_t c = dialog_controls().colour[static_cast<int>(Swatch::kText)];
  return c > 149 ? -1 : c;
}

void font_of_block(int32_t& font, int32_t& height) {
  DialogControls& dc = dialog_controls();
  font = -1, height = -1;
  read_font_block(font, height, kT, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
}

void reread_image(IconState& st) {
  qe_free(st.image);
  st.image_size = 0;
  CurrentResource work(editor().work);
  QuietErrors quiet;  // an icon without a picture yet
  st.image = qe_get_image(st.tree, st.object, &st.image_size);
}

std::u16string dialog_text() { return field_text(kT, kText, kMaxText); }

const char16_t* or_none(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }

void show_bottom_help(bool on) {
  set_help_line(kT, kBottom, on ? "qe_set_attr(QE_PLACEMENT_BOTTOM = TRUE)" : "qe_set_attr(QE_PLACEMENT_BOTTOM = FALSE)");
}

// The controls applied to the object at once, hidden meanwhile.
void preview(IconState& st) {
  const int32_t colour = text_colour();
  const bool a10 = switch_on(kT, kAttr10), a8 = switch_on(kT, kAttr8), selectable = switch_on(kT, kSelectable);
  const int fx = qe_get_pos(kT, kFactorX) + 1, fy = qe_get_pos(kT, kFactorY) + 1;
  int32_t font = -1, height = -1;
  font_of_block(font, height);
  const std::u16string text = dialog_text();
  Object o{};
  {
    CurrentResource work(editor().work);
    qe_set_attr(st.tree, st.object, 0x100, 1);
    qe_set_obj_font(st.tree, st.object, height, font);
    qe_get_obj_desc(st.tree, st.object, &o);
  }
  o.color = 255;
  o.font_fcolor = static_cast<uint8_t>(colour < 0 ? 255 : colour);
  o.attr &= ~0x18u;
  o.handle &= ~0x1u;
  if (a8) o.attr |= 0x8;
  if (a10) o.attr |= 0x10;
  if (selectable) o.handle |= 0x1;
  factor_byte(o, 0) = static_cast<int8_t>(fx < 1 ? 1 : fx);
  factor_byte(o, 1) = static_cast<int8_t>(fy < 1 ? 1 : fy);
  read_geometry_block(kT, o);
  CurrentResource work(editor().work);
  qe_set_obj_desc(st.tree, st.object, &o);
  qe_set_text_unformatedW(st.tree, st.object, or_none(text), -1);
  qe_set_attr(st.tree, st.object, 0x100, 0);
}

void choose_file(IconState& st) {
  std::vector<char16_t> path(4096, 0);
  pools::read_last_icon_dir(path.data(), static_cast<int>(path.size()));
  static const char16_t* const kFilters[] = {u"(*.qvo) Varnok Vector Object", u"(*.ico) Windows Icon"};
  const int r = qe_fselW(nullptr, path.data(), kFilters, 2, path.data(), 0x821);
  if (r == 0 || r == -1) return;
  path.back() = 0;
  const std::u16string chosen = path.data();
  if (!chosen.empty()) pools::write_last_icon_dir(chosen.c_str());
  long size = 0;
  void* image = chosen.empty() || chosen.size() > 4000 || qe_accessW(chosen.c_str(), 0) != 0
                    ? nullptr
                    : qe_load_imageW(chosen.c_str(), 0, &size);
  if (!image) {
    qe_dialogW(editor().editor_forms, kNoPicture);
    return;
  }
  qe_free(st.image);
  st.image = image, st.image_size = size;
  int32_t font = -1, height = -1;
  font_of_block(font, height);
  set_object_font(st.tree, st.object, height, font);
  const std::u16string text = dialog_text();
  set_object_icon(st.tree, st.object, st.image, or_none(text));
}

void choose_pool_picture(IconState& st) {
  enable_control(kT, kPictureEdit, false);
  int pool = -1;
  const int entry = pool_dialog(0x86, 2, st.entry, picture_pool_kind(st.pool, st.entry), &pool);
  if (entry < 0) {
    if (st.entry < 0) {
      set_switch_on(kT, kPicturePool, false);
      enable_control(kT, kPictureEdit, true);
    }
    return;
  }
  // A built-in symbol comes without a pool: it is an icon-pool number.
  st.pool = pool == -7 ? -7 : -3;
  st.entry = entry;
  const std::u16string text = dialog_text();
  {
    CurrentResource work(editor().work);
    qe_set_icon_fromW(st.tree, st.object, editor().work, st.pool, st.entry, or_none(text));
  }
  reread_image(st);
}

void choose_text(IconState& st, bool keep_previous) {
  int pool = -1;
  const int entry = pool_dialog(1, 2, st.text_entry, 0, &pool);
  if (entry < 0) {
    if (!keep_previous || st.text_entry < 0) {
      st.text_entry = keep_previous ? st.text_entry : -1;
      if (st.text_entry < 0) {
        set_switch_on(kT, kTextPool, false);
        enable_control(kT, kText, true);
      }
    }
    enable_control(kT, kTextChoose, switch_on(kT, kTextPool));
    return;
  }
  st.text_entry = entry;
  show_pool_text(kT, kText, st.tree, st.object, entry);
  enable_control(kT, kTextChoose, true);
}

void icon_event(IconState& st, int code) {
  if (code == -1) return;
  CurrentResource copy(dialog_controls().resource);
  preview(st);
  switch (code) {
    case kPictureChoose:
      if (switch_on(kT, kPicturePool)) choose_pool_picture(st);
      else choose_file(st);
      break;
    case kPicturePool:
      if (switch_on(kT, kPicturePool)) {
        choose_pool_picture(st);
      } else {
        st.pool = -1, st.entry = -1;
        enable_control(kT, kPictureEdit, true);
      }
      break;
    case kTextPool:
      if (switch_on(kT, kTextPool)) {
        enable_control(kT, kText, false);
        choose_text(st, false);
      } else {
        st.text_entry = -1;
        enable_control(kT, kText, true);
        enable_control(kT, kTextChoose, false);
      }
      break;
    case kTextChoose: choose_text(st, true); break;
    case kPictureEdit: {
      reread_image(st);
      if (!st.image) break;
      long size = st.image_size;
      void* edited = qe_edit_image(st.image, 0, &size);
      if (!edited) break;
      if (edited != st.image) qe_free(st.image);
      st.image = edited, st.image_size = size;
      set_object_icon(st.tree, st.object, st.image, nullptr);
      break;
    }
    case kBottom: {
      const bool on = switch_on(kT, kBottom);
      show_bottom_help(on);
      CurrentResource work(editor().work);
      qe_set_attr(st.tree, st.object, 0x100, 1);
      qe_set_attr(st.tree, st.object, 0x4000000, on ? 1 : 0);
      qe_set_attr(st.tree, st.object, 0x100, 0);
      break;
    }
    default: break;
  }
}

void fill_icon(IconState& st, DialogRun& run) {
  Object o = run.record;
  std::u16string text;
  {
    CurrentResource work(editor().work);
    text = field_text(st.tree, st.object, kMaxText);
  }
  reread_image(st);
  add_name_block(kT, kNameAnchor, kPages, 0, st.tree, st.object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, st.tree, st.object);
  add_help_block(kT, kHelpAnchor, kPages, 0, st.tree, st.object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  if (o.attr & 0x100000) st.pool = -3, st.entry = static_cast<uint16_t>(o.structur);
  else if (o.attr & 0x40000000) st.pool = -7, st.entry = static_cast<uint16_t>(o.structur);
  if (o.attr & 0x200000) st.text_entry = o.text;
  set_switch_on(kT, kAttr1000, o.attr & 0x1000);
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, kReturn, o.handle & 0x8);
  set_switch_on(kT, kAttr10, o.attr & 0x10);
  set_switch_on(kT, kAttr8, o.attr & 0x8);
  set_switch_on(kT, kPicturePool, st.pool != -1);
  set_switch_on(kT, kTextPool, st.text_entry >= 0);
  qe_set_text_unformatedW(kT, kText, text.c_str(), -1);
  qe_set_pos(kT, kFactorX, read_icon_factor(factor_byte(o, 0)) - 1);
  qe_set_pos(kT, kFactorY, read_icon_factor(factor_byte(o, 1)) - 1);
  auto right_of = [](int anchor) {
    Object a{};
    qe_get_obj_desc(kT, anchor, &a);
    return std::pair<int, int>(a.x + a.width + 8, a.y);
  };
  auto [cx, cy] = right_of(kColourAnchor);
  add_colour_swatch(Swatch::kText, kT, kPages, kPagePicture, cx, cy, o.font_fcolor == 255 ? -1 : o.font_fcolor);
  auto [fx, fy] = right_of(kFontAnchor);
  add_font_block(kT, kPages, kPagePicture, fx, fy, font_code(o), o.font_height == 255 ? -1 : o.font_height);
  auto [px, py] = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, kPagePicture, px, py, o.attr);
  enable_control(kT, kPictureEdit, st.pool == -1);
  enable_control(kT, kTextChoose, st.text_entry >= 0);
  enable_control(kT, kText, st.text_entry < 0);
  set_switch_on(kT, kBottom, o.attr & 0x4000000);
  show_bottom_help(o.attr & 0x4000000);
}

// The handling bits, the picture (into its pool entry too) and the text (into its entry).
void store_picture_and_text(const IconState& st, uint32_t handle, bool pooled_picture, bool pooled_text,
                            const std::u16string& text) {
  Editor& ed = editor();
  CurrentResource work(ed.work);
  qe_set_handling(st.tree, st.object, 0x1 | 0x4 | 0x8, 0);
  if (handle) qe_set_handling(st.tree, st.object, static_cast<int>(handle), 1);
  if (!pooled_picture) {
    if (st.image) qe_set_iconW(st.tree, st.object, st.image, nullptr);
  } else {
    // A built-in symbol is only referenced: it has no entry to write.
    if (!(st.entry & 0x8000) && ensure_pool_entry(ed.work, st.pool, st.entry) && st.image)
      qe_set_iconW(st.pool, st.entry, st.image, nullptr);
    qe_set_icon_fromW(st.tree, st.object, ed.work, st.pool, st.entry, nullptr);
  }
  if (!pooled_text) {
    qe_set_text_unformatedW(st.tree, st.object, text.c_str(), -1);
  } else {
    ensure_pool_entry(ed.work, QE_TEXT_POOL, st.text_entry);
    qe_set_text_unformatedW(QE_TEXT_POOL, st.text_entry, text.c_str(), -1);
    qe_set_text_from(st.tree, st.object, ed.work, QE_TEXT_POOL, st.text_entry);
  }
}

bool icon_ok(IconState& st) {
  uint32_t handle = 0;
  if (switch_on(kT, kSelectable)) handle |= 0x1;
  if (switch_on(kT, kReturn)) handle |= 0x8;
  const std::u16string text = dialog_text();
  const std::u16string help = field_text(kT, dialog_controls().help_field);
  const bool bottom = switch_on(kT, kBottom), a1000 = switch_on(kT, kAttr1000);
  const bool a10 = switch_on(kT, kAttr10), a8 = switch_on(kT, kAttr8);
  const int fx = qe_get_pos(kT, kFactorX) + 1, fy = qe_get_pos(kT, kFactorY) + 1;
  const int32_t colour = text_colour();
  int32_t font = -1, height = -1;
  font_of_block(font, height);
  const bool pooled_text = switch_on(kT, kTextPool) && st.text_entry >= 0;
  const bool pooled_picture = st.pool != -1 && st.entry >= 0;
  reread_image(st);
  Editor& ed = editor();
  store_picture_and_text(st, handle, pooled_picture, pooled_text, text);
  Object o{};
  {
    CurrentResource work(ed.work);
    qe_get_obj_desc(st.tree, st.object, &o);
  }
  o.attr = (o.attr & 0x7BF02FE7u) | dialog_controls().placement_word;
  if (bottom) o.attr |= 0x4000000;
  if (a10) o.attr |= 0x10;
  if (a8) o.attr |= 0x8;
  if (a1000) o.attr |= 0x1000;
  // A vector-pool picture keeps its own bit: 0x100000 would read as an icon-pool one.
  o.attr &= ~(0x100000u | 0x40000000u);
  if (pooled_picture) o.attr |= st.pool == -7 ? 0x40000000u : 0x100000u;
  o.font_height = static_cast<uint8_t>(height < 0 ? 255 : height);
  set_font_code(o, font);
  o.font_fcolor = static_cast<uint8_t>(colour < 0 ? 255 : colour);
  factor_byte(o, 0) = static_cast<int8_t>(fx < 1 ? 1 : fx);
  factor_byte(o, 1) = static_cast<int8_t>(fy < 1 ? 1 : fy);
  read_geometry_block(kT, o);
  CurrentResource work(ed.work);
  qe_set_obj_desc(st.tree, st.object, &o);
  qe_set_obj_helpW(st.tree, st.object, u"%s", help.c_str());
  return true;
}

}  // namespace

int treeed_icon_dialog(int tree, int object) {
  IconState st;
  st.tree = tree, st.object = object;
  DialogSteps steps;
  steps.form_tree = kT;
  steps.fill = [&](DialogRun& run) { fill_icon(st, run); };
  steps.on_event = [&](DialogRun&, int code) { icon_event(st, code); };
  steps.before_end = [&](DialogRun& run, int code) {
    if (code == -2) return;
    CurrentResource copy(run.copy);
    preview(st);
  };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    return icon_ok(st);
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
