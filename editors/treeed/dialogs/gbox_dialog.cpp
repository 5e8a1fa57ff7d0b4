#include "editors/treeed/dialogs/gbox_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_tables.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/gbox_view.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/hmi_page.h"
#include "editors/treeed/dialogs/object_action_list.h"
#include "editors/treeed/dialogs/treeed_pools.h"
#include "editors/treeed/dialogs/vector_properties.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/core/heap.h"
#include "library/core/programs.h"
#include "library/desktop/file_selector.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/hmi/hmi.h"
#include "library/images/bitmap.h"
#include "library/connection/connect.h"
#include "library/objects/caption_text.h"
#include "library/objects/colors.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/text/text.h"
#include "library/vectors/graphic.h"
#include "library/vectors/vector.h"

namespace qe::treeed {
namespace {

constexpr int kT = kGboxDialogTree;
enum : int {
  kPages = 169, kNameAnchor = 7, kGeometryAnchor = 20, kColourAnchor = 300, kPlacementAnchor = 190, kBottom = 585,
  kContent = 826, kChoose = 405, kEdit = 430, kViewShown = 99, kViewNote = 195, kList = 824, kPropertyPages = 84,
  kAlignLabel = 735, kSameScale = 401, kCentred = 787, kWorkArea = 736, kAutoBars = 548, kHBar = 432, kVBar = 825,
  kFitted = 551, kOriginal = 1013, kFramed = 594, kBackground = 552, kBgChoose = 729, kBgPlain = 554,
  kBgProportional = 726, kBgStretched = 555, kSelectable = 308, kReturn = 310, kDrag = 790, kWheel = 955,
  kClip = 666, kCaptionNone = 154, kCaption2 = 185, kCaption1 = 549, kCaption = 192, kGroup = 949,
  kColourEvent = 9001,
};
constexpr int kHmiPage = 4;
constexpr int kBehaviour[] = {915, 918, 946, 947, 950, 948, 949};
constexpr int kBehaviourRadios[] = {918, 946, 947, 950};
constexpr int kVectorData = 6, kBlockData = 20;
constexpr long kBlockSize = 500;
constexpr int kVectorNotRead = 63, kNoPicture = 26;

struct GboxState {
  int tree = -1, object = -1;
  int kind = 0;
  std::vector<uint8_t> block;  // the data block of content kind 3
  int32_t bitmap_entry = -1;
  int32_t vector_entry = -1;
  PropertyList props;
  ElementLinks links;
};

int32_t colour(Swatch s) { return dialog_controls().colour[static_cast<int>(s)]; }

Object work_desc(int tree, int object) {
  CurrentResource work(editor().work);
  Object o{};
  qe_get_obj_desc(tree, object, &o);
  return o;
}

void write_desc(int tree, int object, const Object& o) {
  CurrentResource work(editor().work);
  qe_set_obj_desc(tree, object, &o);
}

void redraw(int tree, int object) {
  CurrentResource work(editor().work);
  qe_obj_draw(tree, object);
}

struct View {
  int type = 0, x = 0, y = 0, w = 0, h = 0, vx = 0, vy = 0, vw = 0, vh = 0;
};

View read_view(int tree, int object) {
  View v;
  CurrentResource work(editor().work);
  qe_get_g_view(tree, object, &v.type, &v.x, &v.y, &v.w, &v.h, &v.vx, &v.vy, &v.vw, &v.vh);
  return v;
}

// The view on a vector object's box; zoom values 1 and 1 under flag 0x2.
void set_view_to_box(int tree, int object, uint32_t flags, const VectorBox& b) {
  CurrentResource work(editor().work);
  const bool unit = flags & 0x2;
  qe_set_g_view(tree, object, static_cast<int>(flags), b.x, b.y, b.width, b.height, b.x, b.y,
                unit ? 1 : b.width, unit ? 1 : b.height);
}

void set_attr_bit(int tree, int object, uint32_t bit, bool on) {
  Object o = work_desc(tree, object);
  o.attr = on ? o.attr | bit : o.attr & ~bit;
  write_desc(tree, object, o);
}

std::vector<uint8_t> read_data(int tree, int object, int kind) {
  CurrentResource work(editor().work);
  QuietErrors quiet;  // a box without that data
  long size = 0;
  void* p = qe_get_data(tree, object, kind, nullptr, &size);
  std::vector<uint8_t> out;
  if (p && size > 0) out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
  qe_free(p);
  return out;
}

void store_data(int tree, int object, int kind, const void* data, long size) {
  CurrentResource work(editor().work);
  QuietErrors quiet;  // removing data the box does not have
  qe_set_data(tree, object, kind, data, size);
}

void rebuild_properties(GboxState& st) {
  property_list_build(st.tree, st.object, st.props);
  content_controls_update(st.kind, has_two_state(st.props));
}

std::u16string user_temp_file() {
  char dir[1000] = {};
  if (qe_get_sarvint9_user_pathA(dir) < 0) return {};
  char path[1100];
  std::snprintf(path, sizeof path, "%s/temp%ld.qvo", dir, static_cast<long>(getpid()));
  return std::u16string(path, path + std::char_traits<char>::length(path));
}

bool write_file(const std::u16string& path, const std::vector<uint8_t>& data) {
  const int id = qe_creatW(path.c_str(), 0x600);
  if (id < 0) return false;
  const bool ok = qe_write(id, data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
  qe_close(id);
  return ok;
}

// The vector editor on a file of the box's vector object.
void edit_in_vector_editor(GboxState& st) {
  const int tree = st.tree, object = st.object;
  const Object o = work_desc(tree, object);
  std::vector<uint8_t> data = read_data(tree, object, kVectorData);
  if (data.empty()) data = empty_vector_object(o.width, o.height);
  if (!has_colour_record(data)) add_colour_record(data, o.color == 255 ? 0 : o.color);
  const std::u16string path = user_temp_file();
  if (path.empty()) return;
  if (!write_file(path, data)) {
    qe_unlinkW(path.c_str());
    return;
  }
  const std::string narrow(path.begin(), path.end());
  const std::string command = "QeVecEdit -temp=\"" + narrow + "\"";
  const int started = qe_systemA(command.c_str(), 2);
  long size = 0;
  void* back = started == -1 ? nullptr : pools::read_whole_file(path.c_str(), &size);
  qe_unlinkW(path.c_str());
  if (started == -1) return;
  VectorBox box;
  if (!back || !vector_box(back, size, &box)) {
    qe_free(back);
    qe_dialogW(editor().editor_forms, kVectorNotRead);
    return;
  }
  const View old = read_view(tree, object);
  if (box.width != old.w || box.height != old.h) {
    if (old.w <= 0 || old.h <= 0) set_switch_on(kT, kSameScale, true);
    set_view_to_box(tree, object, view_flags(), box);
  }
  store_data(tree, object, kVectorData, back, size);
  qe_free(back);
  apply_view_flags(tree, object);
  rebuild_properties(st);
}

void choose_vector_file(GboxState& st) {
  std::vector<char16_t> path(4096, 0);
  pools::read_last_vector_dir(path.data(), static_cast<int>(path.size()));
  static const char16_t* const kFilters[] = {u"(*.qvo) Varnok Vector Object"};
  const int r0 = qe_is_task_redirected();
  if (r0 == 0 || r0 > 100000) qe_fsel_previewW(6, [](const qe_wchar* p, int32_t, int32_t rsc, int32_t t, int32_t o) {
      return qe_vector_object_previewW(p, 0, rsc, t, o);
    });
  const int r = qe_fselW(nullptr, path.data(), kFilters, 1, path.data(), 0x821);
  qe_fsel_previewW(6, nullptr);
  if (r == 0 || r == -1) return;
  path.back() = 0;
  const std::u16string chosen = path.data();
  long size = 0;
  void* data = chosen.empty() || chosen.size() > 4000 ? nullptr : pools::read_whole_file(chosen.c_str(), &size);
  VectorBox box;
  if (!data || !vector_box(data, size, &box)) {
    qe_free(data);
    qe_dialogW(editor().editor_forms, kNoPicture);
    return;
  }
  pools::write_last_vector_dir(chosen.c_str());
  set_switch_on(kT, kSameScale, true);
  set_switch_on(kT, kFitted, true);
  set_switch_on(kT, kOriginal, false);
  caption_controls_enable(true);
  set_view_to_box(st.tree, st.object, view_flags(), box);
  set_attr_bit(st.tree, st.object, 0x800, true);
  store_data(st.tree, st.object, kVectorData, data, size);
  qe_free(data);
  apply_view_flags(st.tree, st.object);
  rebuild_properties(st);
}

void choose_vector_entry(GboxState& st) {
  int pool = -1;
  const int entry = pool_dialog(0x80, 2, st.vector_entry, 4, &pool);
  if (entry < 0) return;
  st.vector_entry = entry;
  {
    CurrentResource work(editor().work);
    qe_set_data_reference(st.tree, st.object, editor().work, pools::kVectorPool, entry);
  }
  const std::vector<pools::PoolEntry>& table = pools::pool_table(pools::kVectorPool);
  const int at = pools::find_pool_number(table, entry);
  VectorBox box;
  if (at >= 0 && vector_box(table[static_cast<size_t>(at)].data.data(),
                            static_cast<long>(table[static_cast<size_t>(at)].data.size()), &box))
    set_view_to_box(st.tree, st.object, view_flags(), box);
  set_attr_bit(st.tree, st.object, 0x800, true);
  apply_view_flags(st.tree, st.object);
  rebuild_properties(st);
}

void content_changed(GboxState& st) {
  const int kind = qe_get_pos(kT, kContent);
  st.kind = kind < 0 ? 0 : kind;
  if (st.kind == 3 && st.block.empty()) st.block.assign(kBlockSize, 0);
  property_list_free(st.props);
  if (st.kind == 3) store_data(st.tree, st.object, kBlockData, st.block.data(), static_cast<long>(st.block.size()));
  else store_data(st.tree, st.object, kBlockData, nullptr, 0);
  if (st.kind == 0) {
    store_data(st.tree, st.object, kVectorData, nullptr, 0);
    CurrentResource work(editor().work);
    QuietErrors quiet;
    qe_set_g_obj(st.tree, st.object, nullptr, 0);
  }
  if (st.kind == 1) pools::read_last_vector_dir();
  if (st.kind != 0) {
    set_switch_on(kT, kSameScale, true);
    set_switch_on(kT, kWorkArea, true);
  }
  rebuild_properties(st);
}

// 552 and the three modes: the bitmap's mode bits change without a redraw in between.
void background_changed(GboxState& st, int code) {
  const int tree = st.tree, object = st.object;
  if (code == kBackground && switch_on(kT, kBackground)) {
    if (st.bitmap_entry < 0) {
      int pool = -1;
      const int entry = pool_dialog(0x8, 2, -1, 3, &pool);
      if (entry < 0) {
        set_switch_on(kT, kBackground, false);
        background_controls_enable(false);
        return;
      }
      st.bitmap_entry = entry;
      CurrentResource work(editor().work);
      qe_set_bitmap_from_pool(tree, object, -1, entry);
    }
    if (!switch_on(kT, kBgPlain) && !switch_on(kT, kBgProportional) && !switch_on(kT, kBgStretched))
      set_switch_on(kT, kBgStretched, true);
  }
  const bool on = switch_on(kT, kBackground);
  background_controls_enable(on);
  CurrentResource work(editor().work);
  qe_set_attr(tree, object, 0x2000000, 1);
  qe_set_attr(tree, object, 0x2010, 0);
  if (!on) {
    qe_set_bitmap(tree, object, 0, nullptr, 0);
    st.bitmap_entry = -1;
  } else if (switch_on(kT, kBgStretched)) {
    qe_set_attr(tree, object, 0x2000, 1);
  } else if (switch_on(kT, kBgProportional)) {
    qe_set_attr(tree, object, 0x10, 1);
  }
  qe_set_attr(tree, object, 0x2000000, 0);
  qe_obj_draw(tree, object);
}

void choose_background(GboxState& st) {
  int pool = -1;
  const int entry = pool_dialog(0x8, 2, st.bitmap_entry, 3, &pool);
  if (entry < 0) return;
  st.bitmap_entry = entry;
  CurrentResource work(editor().work);
  qe_set_bitmap_from_pool(st.tree, st.object, -1, entry);
  qe_obj_draw(st.tree, st.object);
}

void work_area_changed(int tree, int object) {
  const uint32_t flags = view_flags();
  View v = read_view(tree, object);
  if (v.w <= 0 || v.h <= 0) {
    int w = 0, h = 0;
    {
      CurrentResource work(editor().work);
      qe_get_work_area(tree, object, &w, &h);
    }
    const bool unit = flags & 0x2;
    CurrentResource work(editor().work);
    qe_set_g_view(tree, object, static_cast<int>(flags), 0, 0, w, h, 0, 0, unit ? 1 : w, unit ? 1 : h);
  } else {
    apply_view_flags(tree, object);
  }
  redraw(tree, object);
}

// 548, 432, 825 and every event without a handler of its own.
void scroll_bar_rule(int tree, int object, int code) {
  if (code == kHBar || code == kVBar) {
    set_switch_on(kT, kAutoBars, false);
    set_switch_on(kT, kFitted, false);
    set_switch_on(kT, kOriginal, true);
    caption_controls_enable(false);
  } else if (code == kAutoBars && switch_on(kT, kAutoBars)) {
    for (int c : {kFitted, kHBar, kVBar}) set_switch_on(kT, c, false);
    set_switch_on(kT, kOriginal, true);
    caption_controls_enable(false);
  }
  if (code == kBottom) show_placement_help(kT, kBottom);
  Object o = work_desc(tree, object);
  int16_t e = static_cast<int16_t>(o.elements & 0x10);
  if (switch_on(kT, kHBar)) e = static_cast<int16_t>(e | 0xE00);
  if (switch_on(kT, kVBar)) e = static_cast<int16_t>(e | 0x1C0);
  o.elements = e;
  o.attr = switch_on(kT, kAutoBars) ? o.attr & ~0x80u : o.attr | 0x80u;
  o.attr = qe_get_pos(kT, kBottom) == 1 ? o.attr | 0x4000000u : o.attr & ~0x4000000u;
  o.attr = switch_on(kT, kFitted) ? o.attr | 0x800u : o.attr & ~0x800u;
  write_desc(tree, object, o);
}

bool list_event(GboxState& st, int code) {
  hmi_project* p = hmied::hmi_editor_project();
  hmi_object* record = p ? XML_FindObject(p, hmied::hmi_editor().resource, st.tree, st.object) : nullptr;
  return action_list_event(kT, code, st.tree, st.object, record);
}

void gbox_event(GboxState& st, int code) {
  if (code == -1) return;
  CurrentResource copy(dialog_controls().resource);
  const int tree = st.tree, object = st.object;
  if (list_event(st, code)) return;
  if (element_links_event(tree, object, st.links, code)) return;
  if (property_event(tree, object, st.props, code)) return;
  switch (code) {
    case kPages:
      if (qe_get_pos(kT, kPages) == kHmiPage) element_links_show(tree, object, st.links);
      return;
    case kContent: content_changed(st); return;
    case kChoose:
      if (st.kind == 1) choose_vector_file(st);
      else if (st.kind == 2) choose_vector_entry(st);
      return;
    case kEdit:
      if (st.kind == 1) edit_in_vector_editor(st);
      return;
    case kCaption: {
      const std::u16string text = field_text(kT, kCaption);
      CurrentResource work(editor().work);
      set_caption_text(tree, object, text);
      return;
    }
    case kBackground: case kBgPlain: case kBgStretched: case kBgProportional: background_changed(st, code); return;
    case kBgChoose: choose_background(st); return;
    case kFitted: case kOriginal: {
      if (code == kFitted) set_switch_on(kT, kOriginal, !switch_on(kT, kFitted));
      else set_switch_on(kT, kFitted, !switch_on(kT, kOriginal));
      const bool fitted = switch_on(kT, kFitted);
      if (code == kFitted)
        for (int c : {kAutoBars, kHBar, kVBar}) set_switch_on(kT, c, false);
      caption_controls_enable(fitted);
      set_attr_bit(tree, object, 0x800, fitted);
      redraw(tree, object);
      return;
    }
    case kSelectable: {
      CurrentResource work(editor().work);
      qe_set_handling(tree, object, 0x1, switch_on(kT, kSelectable) ? 1 : 0);
      return;
    }
    case kCaptionNone: case kCaption2: case kCaption1: {
      Object o = work_desc(tree, object);
      o.attr = (o.attr & ~0x3u) | (code == kCaption2 ? 0x2u : code == kCaption1 ? 0x1u : 0u);
      write_desc(tree, object, o);
      return;
    }
    case kWorkArea: work_area_changed(tree, object); return;
    case kSameScale: case kCentred: apply_view_flags(tree, object); return;
    case kColourEvent: {
      const int32_t c = colour(Swatch::kBackground);
      CurrentResource work(editor().work);
      qe_set_color(tree, object, c > 149 && c != 254 ? -1 : c);
      return;
    }
    default: break;
  }
  if (std::find(std::begin(kAlignPositions), std::end(kAlignPositions), code) != std::end(kAlignPositions)) {
    apply_view_flags(tree, object);
    return;
  }
  scroll_bar_rule(tree, object, code);
}

void fill_gbox(GboxState& st, DialogRun& run) {
  const int tree = st.tree, object = st.object;
  const Object& o = run.record;
  std::vector<char16_t> caption(4096, 0);
  int length = 0;
  bool block = false;
  {
    CurrentResource work(editor().work);
    QuietErrors quiet;
    qe_get_captionW(tree, object, caption.data());
    length = qe_get_length(tree, object);
  }
  caption.back() = 0;
  const std::vector<uint8_t> stored_block = read_data(tree, object, kBlockData);
  block = !stored_block.empty();
  if (block) st.block = stored_block;
  st.kind = content_kind(o.attr, length, block);
  if (o.attr & 0x40000000) st.vector_entry = static_cast<uint8_t>(o.font_fcolor);
  const View view = read_view(tree, object);
  add_name_block(kT, kNameAnchor, kPages, 0, tree, object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, tree, object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  hmi_page_enable(kT, kPages);
  DialogControls& dc = dialog_controls();
  dc.extended_palette = true;
  const bool fitted = o.attr & 0x800;
  set_switch_on(kT, kAutoBars, !(o.attr & 0x80));
  set_switch_on(kT, kHBar, (o.attr & 0x80) && (o.elements & 0x800));
  set_switch_on(kT, kVBar, (o.attr & 0x80) && (o.elements & 0x100));
  if (fitted)
    for (int c : {kAutoBars, kHBar, kVBar}) set_switch_on(kT, c, false);
  set_switch_on(kT, kFitted, fitted);
  set_switch_on(kT, kOriginal, !fitted);
  set_switch_on(kT, kFramed, o.attr & 0x8);
  const bool background = o.attr & 0x100000;
  if (background) st.bitmap_entry = o.text;
  set_switch_on(kT, kBackground, background);
  const int mode = !background ? kBgPlain : (o.attr & 0x10) ? kBgProportional : (o.attr & 0x2000) ? kBgStretched
                                                                                                 : kBgPlain;
  set_switch_on(kT, mode, true);
  background_controls_enable(background);
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, kDrag, o.handle & 0x2000);
  set_switch_on(kT, kReturn, o.handle & 0x8);
  set_switch_on(kT, kWheel, o.handle & 0x40000);
  set_switch_on(kT, kClip, o.handle & 0x40000000);
  set_switch_on(kT, (o.attr & 0x1) ? kCaption1 : (o.attr & 0x2) ? kCaption2 : kCaptionNone, true);
  set_field_text(kT, kCaption, caption.data());
  caption_controls_enable(fitted);
  auto right_of = [](int anchor) {
    Object a{};
    qe_get_obj_desc(kT, anchor, &a);
    return std::pair<int, int>(a.x + a.width + 8, a.y);
  };
  auto [cx, cy] = right_of(kColourAnchor);
  add_colour_swatch(Swatch::kBackground, kT, kPages, 0, cx, cy, o.color == 255 ? -1 : o.color);
  auto [px, py] = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, 0, px, py, o.attr);
  qe_set_pos(kT, kBottom, (o.attr & 0x4000000) ? 1 : 0);
  show_placement_help(kT, kBottom);
  qe_set_pos(kT, kContent, st.kind);
  property_list_build(tree, object, st.props);
  content_controls_update(st.kind, has_two_state(st.props));
  const ViewControls vc = view_controls_of(static_cast<uint32_t>(view.type));
  set_switch_on(kT, vc.align, true);
  set_switch_on(kT, kWorkArea, vc.work_area);
  set_switch_on(kT, kSameScale, vc.same_scale);
  set_switch_on(kT, kCentred, vc.centred);
  show_button_behaviour(o.handle, o.group);
}

bool gbox_ok(GboxState& st) {
  const int tree = st.tree, object = st.object;
  DialogControls& dc = dialog_controls();
  int group = 0;
  const uint32_t behaviour = button_behaviour(&group);
  Object o = work_desc(tree, object);
  o.attr = (o.attr & ~0x800FC000u) | dc.placement_word;
  o.attr = switch_on(kT, kFramed) ? o.attr | 0x8u : o.attr & ~0x8u;
  o.attr = qe_get_pos(kT, kBottom) == 1 ? o.attr | 0x4000000u : o.attr & ~0x4000000u;
  // The caption bits stay as the radio wrote them.
  o.attr &= ~(0x4u | 0x200u | 0x1000u | 0x800000u | 0x1000000u);
  const int32_t c = colour(Swatch::kBackground);
  o.color = static_cast<uint8_t>(c < 0 || (c > 149 && c != 254) ? 255 : c);
  uint32_t h = o.handle & ~(0x1u | 0x8u | 0x2000u | 0x40000u | 0x40000000u | 0x1900u);
  if (switch_on(kT, kSelectable)) h |= 0x1;
  if (switch_on(kT, kReturn)) h |= 0x8;
  if (switch_on(kT, kDrag)) h |= 0x2000;
  if (switch_on(kT, kWheel)) h |= 0x40000;
  if (switch_on(kT, kClip)) h |= 0x40000000;
  o.handle = h | behaviour;
  o.group = static_cast<int8_t>(group);
  read_geometry_block(kT, o);
  write_desc(tree, object, o);
  return true;
}

}  // namespace

uint32_t view_flags() {
  const DialogControls& dc = dialog_controls();
  CurrentResource copy(dc.resource);
  ViewControls c;
  for (int p : kAlignPositions)
    if (switch_on(kT, p)) c.align = p;
  c.work_area = switch_on(kT, kWorkArea);
  c.same_scale = switch_on(kT, kSameScale);
  c.centred = switch_on(kT, kCentred);
  return treeed::view_flags(c);
}

void apply_view_flags(int tree, int object) {
  const uint32_t flags = view_flags();
  CurrentResource work(editor().work);
  qe_set_g_view(tree, object, static_cast<int>(flags), -1, -1, -1, -1, -1, -1, -1, -1);
}

void content_controls_update(int kind, bool two_state) {
  enable_control(kT, kChoose, kind == 1 || kind == 2);
  enable_control(kT, kEdit, kind == 1);
  const bool view = kind == 1 || kind == 2;
  enable_control(kT, kSameScale, view);
  enable_control(kT, kCentred, view);
  for (int p : kAlignPositions) enable_control(kT, p, view);
  enable_control(kT, kWorkArea, view);
  qe_set_pos(kT, kViewShown, view ? 1 : 0);
  grey_control(kT, kAlignLabel, !view);
  for (int c : {kViewNote, kList, kPropertyPages}) qe_set_attr(kT, c, 0x100, view ? 0 : 1);
  for (int c : kBehaviour) qe_set_attr(kT, c, 0x100, two_state ? 0 : 1);
}

void background_controls_enable(bool on) {
  for (int c : {kBgChoose, kBgPlain, kBgProportional, kBgStretched}) enable_control(kT, c, on);
  if (!on)
    for (int c : {kBgPlain, kBgProportional, kBgStretched}) set_switch_on(kT, c, false);
}

void caption_controls_enable(bool fitted) {
  for (int c : {kCaption, kCaptionNone, kCaption2, kCaption1}) enable_control(kT, c, !fitted);
}

uint32_t button_behaviour(int* group) {
  uint32_t h = 0;
  for (int r : kBehaviourRadios)
    if (switch_on(kT, r)) h = behaviour_handle(r);
  if (group) *group = std::max(0, qe_get_pos(kT, kGroup));
  return h;
}

void show_button_behaviour(uint32_t handle, int group) {
  set_switch_on(kT, behaviour_radio(handle), true);
  qe_set_pos(kT, kGroup, group);
}

int gbox_properties_dialog(int tree, int object) {
  GboxState st;
  st.tree = tree, st.object = object;
  DialogSteps steps;
  steps.form_tree = kT;
  steps.fill = [&](DialogRun& run) { fill_gbox(st, run); };
  steps.on_event = [&](DialogRun&, int code) { gbox_event(st, code); };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    return gbox_ok(st);
  };
  steps.on_end = [&](DialogRun& run) {
    if (run.end == -2) element_links_restore(tree, object, st.links);
    element_links_free(st.links);
    property_list_free(st.props);
    dialog_controls().extended_palette = false;
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
