#include "editors/treeed/dialogs/bitmap_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_tables.h"
#include "editors/treeed/dialogs/formatted_texts.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/treeed_pools.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/connection/connect.h"
#include "library/desktop/file_selector.h"
#include "library/files/files.h"
#include "library/images/bitmap.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/vectors/graphic.h"

namespace qe::treeed {

int zoom_factor(int position) { return position >= 0 ? position + 1 : position - 1; }

int zoom_position(int factor) { return factor >= 1 ? factor - 1 : factor + 1; }

std::string zoom_label(int factor) {
  char b[32];
  if (factor >= 1) std::snprintf(b, sizeof b, "%ld", long(factor));
  else std::snprintf(b, sizeof b, "1/%ld", long(-factor));
  return b;
}

int read_zoom_factor(int8_t stored, uint32_t attr) {
  if (attr & 0x2010) return 1;
  return stored == 0 ? 1 : stored;
}

bool same_path(const std::u16string& a, const std::u16string& b, long limit) {
  auto fold = [](char16_t c) -> char16_t {
    if (c == u'\\') return u'/';
    if (c < 256 && c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
    return c;
  };
  const size_t n = limit < 0 ? std::max(a.size(), b.size()) : static_cast<size_t>(limit);
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = i < a.size() ? fold(a[i]) : 0, y = i < b.size() ? fold(b[i]) : 0;
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

std::u16string base_name(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"/\\");
  if (cut == std::u16string::npos || cut < 1) return {};
  return path.substr(cut + 1);
}

std::u16string free_copy_name(const std::u16string& base, bool (*taken)(const std::u16string&, void*), void* user) {
  const size_t dot = base.find_last_of(u'.');
  const std::u16string stem = dot == std::u16string::npos ? base : base.substr(0, dot);
  const std::u16string ext = dot == std::u16string::npos ? u"" : base.substr(dot);
  for (int n = 1; n < 100000; ++n) {
    const std::string digits = std::to_string(n);
    const std::u16string name = stem + u"_" + std::u16string(digits.begin(), digits.end()) + ext;
    if (!taken(name, user)) return name;
  }
  return {};
}

namespace {

constexpr long kMaxPictureBytes = 256L << 20;

bool read_file(const std::u16string& path, std::vector<uint8_t>* out, std::string* error) {
  const int id = qe_openW(path.c_str(), 0x400);
  if (id < 0) {
    if (error) *error = "the picture cannot be read";
    return false;
  }
  const long size = qe_get_size(id);
  bool ok = size >= 0;
  if (ok && size > kMaxPictureBytes) {
    ok = false;
    if (error) *error = "not enough memory";
  } else if (ok) {
    out->assign(static_cast<size_t>(size), 0);
  } else if (error) {
    *error = "the picture cannot be read";
  }
  if (ok && size > 0 && qe_read(id, out->data(), static_cast<int>(size)) != static_cast<int>(size)) {
    ok = false;
    if (error) *error = "the picture cannot be read";
  }
  qe_close(id);
  return ok;
}

bool exists(const std::u16string& path) { return qe_accessW(path.c_str(), 0) == 0; }

bool taken_in(const std::u16string& name, void* dir) {
  return exists(*static_cast<const std::u16string*>(dir) + name);
}

}  // namespace

CopyResult copy_into_bitmaps(const std::u16string& file, const std::u16string& bitmaps,
                             bool (*ask)(const std::u16string& name)) {
  CopyResult r;
  const std::u16string base = base_name(file);
  r.name = file;
  if (base.empty()) return r;
  r.target = bitmaps + base;
  r.name = base;
  if (same_path(file, r.target)) return r;
  std::vector<uint8_t> data;
  if (!read_file(file, &data, &r.error)) {
    r.name = file;
    return r;
  }
  if (exists(r.target)) {
    std::vector<uint8_t> there;
    if (read_file(r.target, &there, nullptr) && there == data) return r;
    // Replacing changes every form that shows the old picture: asked first.
    if (!ask || !ask(base)) {
      std::u16string dir = bitmaps;
      r.name = free_copy_name(base, taken_in, &dir);
      r.target = bitmaps + r.name;
    }
  }
  const int id = qe_creatW(r.target.c_str(), 0x600);
  if (id < 0) {
    const int e = errno;
    r.error = e ? std::strerror(e) : "the file cannot be created";
    r.name = file;
    return r;
  }
  const bool written = data.empty() || qe_write(id, data.data(), static_cast<int>(data.size())) ==
                                           static_cast<int>(data.size());
  qe_close(id);
  if (!written) {
    r.error = "the picture cannot be written";
    qe_unlinkW(r.target.c_str());
    r.name = file;
  }
  return r;
}

namespace {

constexpr int kT = kBitmapDialogTree;
enum : int {
  kPages = 212, kNameAnchor = 81, kGeometryAnchor = 85, kHelpAnchor = 330, kPlacementAnchor = 82, kSource = 486,
  kChoose = 90, kSourceKind = 560, kSourceName = 561, kUnscaled = 717, kResized = 718, kProportional = 719,
  kZoomed = 720, kZoomX = 721, kZoomY = 722, kZoomXLabel = 88, kZoomYLabel = 108, kZoomPage = 723, kGrid = 479,
  kGridStyle = 481, kGridColour1 = 483, kGridColour2 = 485, kGridLabel = 220, kAutoSliders = 271,
  kFittedSliders = 183, kHSlider = 410, kVSlider = 488, kDrawn = 215, kBottom = 583, kSelectable = 207,
  kReturn = 208, kDrag = 519, kClip = 667,
};
constexpr int kGridLabels[] = {480, 482, 484};
constexpr int kAlign[] = {137, 138, 162, 426, 473};
constexpr uint32_t kAlignBits[] = {0x2, 0x1000000, 0x1, 0, 0x200};
constexpr int kSliderOffset = 7;  // slider position 7 is factor 1
constexpr int kNoPicture = 26, kReplaceQuestion = 61, kNotCopied = 62;
constexpr int kFileLabel = 17, kPoolLabel = 18;
constexpr size_t kMaxName = 255;
constexpr int kYes = -5;

struct BitmapState {
  int tree = -1, object = -1;
  std::u16string file;
  int32_t pool = -1;
  int zx = 1, zy = 1;
  uint32_t scaling = 0;  // the scaling bits of the last preview
};

// Whether the grid controls are selectable now; -1 before the first evaluation.
int& grid_selectable() {
  static int on = -1;
  return on;
}

int8_t& zoom_byte(Object& o, int which) { return reinterpret_cast<int8_t*>(&o.v_pos)[2 + which]; }

Object work_desc(int tree, int object) {
  CurrentResource work(editor().work);
  Object o{};
  qe_get_obj_desc(tree, object, &o);
  return o;
}

void set_plain_text(int control, const std::u16string& text) {
  UnformattedTexts plain;
  qe_set_textW(kT, control, text.c_str(), -1);
}

void set_label(int control, const std::string& text) { set_plain_text(control, std::u16string(text.begin(), text.end())); }

int number_in(int control) {
  const std::u16string t = field_text(kT, control, 16);
  int v = 0;
  for (char16_t c : t)
    if (c >= u'0' && c <= u'9') v = v * 10 + (c - u'0');
  return v > 255 ? 255 : v;
}

void set_number(int control, int v) { set_label(control, std::to_string(v)); }

void grid_switch_controls() {
  const bool on = switch_on(kT, kGrid);
  for (int c : {kGridStyle, kGridColour1, kGridColour2}) enable_control(kT, c, on);
  for (int c : kGridLabels) qe_set_attr(kT, c, 0x10, on ? 0 : 1);
}

void grid_availability(const BitmapState& st) {
  const int available = st.zx >= 2 && st.zy >= 2 ? 1 : 0;
  if (grid_selectable() != available) {
    grid_selectable() = available;
    enable_control(kT, kGrid, available);
    grey_control(kT, kGridLabel, !available);
    if (!available) set_switch_on(kT, kGrid, false);
  }
  grid_switch_controls();
}

void show_factors(const BitmapState& st) {
  qe_set_pos(kT, kZoomX, zoom_position(st.zx) + kSliderOffset);
  qe_set_pos(kT, kZoomY, zoom_position(st.zy) + kSliderOffset);
  set_label(kZoomXLabel, zoom_label(st.zx));
  set_label(kZoomYLabel, zoom_label(st.zy));
}

std::u16string install_bitmaps() {
  std::vector<char16_t> b(4096, 0);
  qe_get_sarvint9_pathW(b.data());
  b.back() = 0;
  std::u16string dir = b.data();
  while (!dir.empty() && (dir.back() == u'/' || dir.back() == u'\\')) dir.pop_back();
  return dir + u"/RSC/BITMAP/";
}

void set_picture_file(const BitmapState& st, const std::u16string& file) {
  CurrentResource work(editor().work);
  QuietErrors quiet;  // a file the server cannot show is no fault of the dialog
  qe_set_bitmap_nameW(st.tree, st.object, file.c_str());
}

void show_source(const BitmapState& st, int source) {
  Editor& ed = editor();
  if (source == 0) {
    set_plain_text(kSourceKind, u"");
    set_plain_text(kSourceName, u"");
  } else {
    qe_set_text_from(kT, kSourceKind, ed.editor_forms, QE_TEXT_POOL, source == 2 ? kFileLabel : kPoolLabel);
    if (source == 2) {
      set_plain_text(kSourceName, st.file);
    } else {
      char name[64] = {};
      {
        CurrentResource work(ed.work);
        QuietErrors quiet;
        use_editor_pools();
        pools::bitmap_pool_name(st.pool, name, sizeof name);
      }
      set_label(kSourceName, name);
    }
  }
  enable_control(kT, kChoose, source != 0);
}

void clear_picture(BitmapState& st) {
  st.pool = -1;
  set_picture_file(st, u"");
  show_source(st, 0);
  enable_control(kT, kChoose, true);
}

void choose_file(BitmapState& st) {
  std::vector<char16_t> path(4096, 0);
  pools::read_last_bitmap_dir(path.data(), static_cast<int>(path.size()));
  static const char16_t* const kFilters[] = {u"*.bmp"};
  const int r = qe_fselW(nullptr, path.data(), kFilters, 1, path.data(), 0x821);
  if (r == 0 || r == -1) return;
  path.back() = 0;
  const std::u16string chosen = path.data();
  if (chosen.empty() || chosen.size() > kMaxName || qe_accessW(chosen.c_str(), 0) != 0) {
    qe_dialogW(editor().editor_forms, kNoPicture);
    return;
  }
  pools::write_last_bitmap_dir(chosen.c_str());
  st.file = chosen;
  st.pool = -1;
  set_picture_file(st, st.file);
  show_source(st, 2);
}

void choose_pool(BitmapState& st) {
  int pool = -1;
  const int entry = pool_dialog(0x8, 2, st.pool, 3, &pool);
  if (entry >= 0) {
    st.pool = entry;
    st.file.clear();
    {
      CurrentResource work(editor().work);
      qe_set_bitmap_from_pool(st.tree, st.object, -1, entry);
    }
    show_source(st, 1);
    return;
  }
  if (st.pool >= 0) return;
  // Cancelled without an entry before: back to the file, or to none.
  if (!st.file.empty()) {
    qe_set_pos(kT, kSource, 2);
    set_picture_file(st, st.file);
    show_source(st, 2);
  } else {
    qe_set_pos(kT, kSource, 0);
    show_source(st, 0);
  }
}

void choose(BitmapState& st) {
  switch (qe_get_pos(kT, kSource)) {
    case 1: choose_pool(st); break;
    case 2: choose_file(st); break;
    default: clear_picture(st); break;
  }
}

void exclusive_sliders(int code) {
  if (!switch_on(kT, code)) return;
  if (code == kFittedSliders) {
    for (int c : {kHSlider, kVSlider, kAutoSliders}) set_switch_on(kT, c, false);
  } else if (code == kHSlider || code == kVSlider) {
    for (int c : {kAutoSliders, kFittedSliders}) set_switch_on(kT, c, false);
  } else if (code == kAutoSliders) {
    for (int c : {kFittedSliders, kHSlider, kVSlider}) set_switch_on(kT, c, false);
  }
}

void slider_rule(Object& o) {
  o.elements = static_cast<int16_t>(o.elements & 0xF03F);
  if (switch_on(kT, kFittedSliders)) {
    o.attr |= 0x800;
  } else {
    if (switch_on(kT, kHSlider)) o.elements = static_cast<int16_t>(o.elements | 0xE00);
    if (switch_on(kT, kVSlider)) o.elements = static_cast<int16_t>(o.elements | 0x1C0);
  }
  if (!switch_on(kT, kAutoSliders)) o.attr |= 0x80;
}

uint32_t grid_bits(bool grid, int style) {
  if (!grid) return 0;
  return 0x400u | (style == 1 ? 0x800000u : style == 2 ? 0x400000u : 0u);
}

void preview(BitmapState& st) {
  int colour1 = 0, colour2 = 0, style = 0;
  st.scaling = switch_on(kT, kResized) ? 0x2000 : switch_on(kT, kProportional) ? 0x10 : 0;
  if (switch_on(kT, kZoomed)) {
    qe_set_pos(kT, kZoomPage, 0);
    grid_availability(st);
    style = show_grid_help(kT, kGridStyle);
    if (switch_on(kT, kGrid)) colour1 = number_in(kGridColour1), colour2 = number_in(kGridColour2);
  } else {
    qe_set_pos(kT, kZoomPage, 1);
    st.zx = st.zy = 1;
    show_factors(st);
    grid_availability(st);
    style = 0;
  }
  uint32_t align = 0;
  for (size_t i = 0; i < std::size(kAlign); ++i)
    if (switch_on(kT, kAlign[i])) align = kAlignBits[i];
  const bool grid = switch_on(kT, kGrid);
  Object o = work_desc(st.tree, st.object);
  o.attr = (o.attr & 0x7E30116Cu) | dialog_controls().placement_word | st.scaling | align | grid_bits(grid, style);
  zoom_byte(o, 0) = static_cast<int8_t>(st.zx);
  zoom_byte(o, 1) = static_cast<int8_t>(st.zy);
  o.hotkey = static_cast<uint8_t>(grid ? colour1 : 0);
  o.font_fcolor = static_cast<uint8_t>(grid ? colour2 : 0);
  slider_rule(o);
  CurrentResource work(editor().work);
  Object written = o;
  written.attr |= 0x2000000;
  qe_set_obj_desc(st.tree, st.object, &written);
  qe_set_attr(st.tree, st.object, 0x2000000, 0);
  qe_obj_draw(st.tree, st.object);
}

void bitmap_event(BitmapState& st, DialogRun& run, int code) {
  if (code == -1) return;
  // The snapshot is taken in the work resource: the dialog's own is made current after it.
  if (code != kPages) take_dialog_snapshot(run);
  CurrentResource copy(dialog_controls().resource);
  bool preview_after = code != kPages && code != kChoose && code != kDrawn;
  switch (code) {
    case kSource: {
      const int p = qe_get_pos(kT, kSource);
      if (p == 0) {
        st.file.clear();
        clear_picture(st);
        enable_control(kT, kChoose, false);
      } else {
        if (p == 1) set_picture_file(st, u"");
        enable_control(kT, kChoose, true);
        choose(st);
        preview_after = false;
      }
      break;
    }
    case kChoose: choose(st); break;
    case kDrawn: {
      {
        CurrentResource work(editor().work);
        qe_set_attr(st.tree, st.object, 0x4, switch_on(kT, kDrawn) ? 0 : 1);
      }
      if (!st.file.empty()) {
        set_picture_file(st, st.file);
      } else if (st.pool >= 0) {
        CurrentResource work(editor().work);
        qe_set_bitmap_from_pool(st.tree, st.object, -1, st.pool);
      }
      break;
    }
    case kBottom: {
      const bool on = switch_on(kT, kBottom);
      {
        CurrentResource work(editor().work);
        qe_set_attr(st.tree, st.object, 0x100, 1);
        qe_set_attr(st.tree, st.object, 0x4000000, on ? 1 : 0);
        qe_set_attr(st.tree, st.object, 0x100, 0);
      }
      set_help_line(kT, kBottom, on ? "qe_set_attr(QE_PLACEMENT_BOTTOM = TRUE)" : "qe_set_attr(QE_PLACEMENT_BOTTOM = FALSE)");
      break;
    }
    case kGrid: grid_switch_controls(); break;
    case kFittedSliders: case kHSlider: case kVSlider: case kAutoSliders: exclusive_sliders(code); break;
    case kZoomX: case kZoomY: {
      int& f = code == kZoomX ? st.zx : st.zy;
      f = zoom_factor(qe_get_pos(kT, code) - kSliderOffset);
      set_label(code == kZoomX ? kZoomXLabel : kZoomYLabel, zoom_label(f));
      grid_availability(st);
      break;
    }
    default: break;
  }
  if (preview_after) preview(st);
}

void fill_bitmap(BitmapState& st, DialogRun& run) {
  const Object& o = run.record;
  std::vector<char16_t> name(4096, 0);
  {
    CurrentResource work(editor().work);
    QuietErrors quiet;  // an object without a picture
    qe_get_bitmap_nameW(st.tree, st.object, name.data());
  }
  name.back() = 0;
  st.file = name.data();
  const std::u16string bitmaps = install_bitmaps();
  if (same_path(st.file, bitmaps, static_cast<long>(bitmaps.size()))) st.file = st.file.substr(bitmaps.size());
  add_name_block(kT, kNameAnchor, kPages, 0, st.tree, st.object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, st.tree, st.object);
  add_help_block(kT, kHelpAnchor, kPages, 0, st.tree, st.object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  Object record = o;
  st.zx = read_zoom_factor(zoom_byte(record, 0), o.attr);
  st.zy = read_zoom_factor(zoom_byte(record, 1), o.attr);
  st.scaling = (o.attr & 0x10) ? 0x10 : o.attr & 0x2000;
  const int scaling = (o.attr & 0x10) ? kProportional : (o.attr & 0x2000) ? kResized
                      : st.zx == 1 && st.zy == 1 ? kUnscaled : kZoomed;
  set_switch_on(kT, scaling, true);
  set_switch_on(kT, kGrid, o.attr & 0x400);
  qe_set_pos(kT, kGridStyle, (o.attr & 0x800000) ? 1 : (o.attr & 0x400000) ? 2 : 0);
  set_switch_on(kT, kFittedSliders, o.attr & 0x800);
  set_switch_on(kT, kAutoSliders, !(o.attr & 0x880));
  const bool own_sliders = !(o.attr & 0x800) && (o.attr & 0x80);
  set_switch_on(kT, kHSlider, own_sliders && (o.elements & 0x800));
  set_switch_on(kT, kVSlider, own_sliders && (o.elements & 0x100));
  set_switch_on(kT, kDrawn, !(o.attr & 0x4));
  set_switch_on(kT, kBottom, o.attr & 0x4000000);
  set_help_line(kT, kBottom, (o.attr & 0x4000000) ? "qe_set_attr(QE_PLACEMENT_BOTTOM = TRUE)"
                                                  : "qe_set_attr(QE_PLACEMENT_BOTTOM = FALSE)");
  const int align = (o.attr & 0x2) ? 137 : (o.attr & 0x1000000) ? 138 : (o.attr & 0x1) ? 162
                    : (o.attr & 0x200) ? 473 : 426;
  set_switch_on(kT, align, true);
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, kReturn, o.handle & 0x8);
  set_switch_on(kT, kDrag, o.handle & 0x20);
  set_switch_on(kT, kClip, o.handle & 0x40000000);
  int source = 0;
  if (o.attr & 0x100000) {
    source = 1;
    st.pool = o.text;
    st.file.clear();
  } else if (!st.file.empty()) {
    source = 2;
  }
  qe_set_pos(kT, kSource, source);
  show_source(st, source);
  show_factors(st);
  qe_set_pos(kT, kZoomPage, scaling == kZoomed ? 0 : 1);
  set_number(kGridColour1, o.hotkey);
  set_number(kGridColour2, o.font_fcolor);
  show_grid_help(kT, kGridStyle);
  Object anchor{};
  qe_get_obj_desc(kT, kPlacementAnchor, &anchor);
  add_placement_block(kT, kPages, 0, anchor.x + anchor.width + 8, anchor.y, o.attr);
  grid_selectable() = -1;
  grid_availability(st);
}

bool ask_replace(const std::u16string& name) {
  FormattedTexts named;
  return qe_dialogW(editor().editor_forms, kReplaceQuestion, name.c_str()) == kYes;
}

bool bitmap_ok(BitmapState& st) {
  uint32_t handle = 0;
  if (switch_on(kT, kSelectable)) handle |= 0x1;
  if (switch_on(kT, kReturn)) handle |= 0x8;
  if (switch_on(kT, kDrag)) handle |= 0x20;
  if (switch_on(kT, kClip)) handle |= 0x40000000;
  const std::u16string help = field_text(kT, dialog_controls().help_field);
  if (qe_get_pos(kT, kSource) != 2) st.file.clear();
  const int style = qe_get_pos(kT, kGridStyle);
  const bool grid = switch_on(kT, kGrid);
  const int colour1 = number_in(kGridColour1), colour2 = number_in(kGridColour2);
  Object o = work_desc(st.tree, st.object);
  o.handle = (o.handle & ~(0x1u | 0x4u | 0x8u | 0x20u | 0x40000000u)) | handle;
  o.attr = (o.attr & 0x7B301BEBu) | dialog_controls().placement_word | st.scaling;
  if (switch_on(kT, kBottom)) o.attr |= 0x4000000;
  if (!switch_on(kT, kDrawn)) o.attr |= 0x4;
  o.attr |= grid_bits(grid, style);
  zoom_byte(o, 0) = static_cast<int8_t>(st.zx);
  zoom_byte(o, 1) = static_cast<int8_t>(st.zy);
  o.hotkey = static_cast<uint8_t>(grid ? colour1 : 0);
  o.font_fcolor = static_cast<uint8_t>(grid ? colour2 : 0);
  o.design = 6;
  read_geometry_block(kT, o);
  slider_rule(o);
  Editor& ed = editor();
  {
    CurrentResource work(ed.work);
    qe_set_obj_desc(st.tree, st.object, &o);
    qe_set_obj_helpW(st.tree, st.object, u"%s", help.c_str());
  }
  if (!base_name(st.file).empty()) {
    const CopyResult r = copy_into_bitmaps(st.file, install_bitmaps(), ask_replace);
    if (!r.error.empty()) {
      const std::u16string reason(r.error.begin(), r.error.end());
      FormattedTexts named;
      qe_dialogW(ed.editor_forms, kNotCopied, r.target.c_str(), reason.c_str());
    }
    set_picture_file(st, r.name);
  }
  return true;
}

}  // namespace

int treeed_bitmap_dialog(int tree, int object) {
  BitmapState st;
  st.tree = tree, st.object = object;
  DialogSteps steps;
  steps.form_tree = kT;
  steps.snapshot_at_open = false;
  steps.fill = [&](DialogRun& run) { fill_bitmap(st, run); };
  steps.on_event = [&](DialogRun& run, int code) { bitmap_event(st, run, code); };
  steps.before_end = [&](DialogRun& run, int code) {
    // Cancel restores anyway; a close request keeps what the controls say.
    if (code == -2) return;
    CurrentResource copy(run.copy);
    preview(st);
  };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    return bitmap_ok(st);
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
