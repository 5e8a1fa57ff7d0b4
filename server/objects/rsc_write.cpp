// Writing a resource: the .rsc image in two passes (the first decides whether
// the string block needs UTF-16) and rs_save with its text files.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "lookup.h"
#include "pools.h"
#include "resources.h"
#include "rsc_format.h"
#include "rsc_internal.h"
#include "rsc_text.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/form_draw.h"
#include "server/objects/area_rec.h"
#include "server/vector/gbox/name_table.h"
#include "tree_ops.h"
#include "trees.h"

namespace qe {
namespace {

// The string block: 8-bit (Latin-1, U+20AC as 0x80: the same bytes whatever
// the locale) or UTF-16; in the scan pass it only learns which one it needs.
struct StringOut {
  ByteWriter& w;
  bool wide;
  bool scan;
  bool needs_wide = false;

  void text(const char16_t* s, size_t n) {
    for (size_t i = 0; s && i < n; ++i) unit(s[i]);
    unit(u'\n');
  }
  void text(const char16_t* s) { text(s, s ? wlen(s) : 0); }
  void text8(const char* s) {
    for (; s && *s; ++s) unit(static_cast<uint8_t>(*s) == 0x80 ? char16_t{0x20AC} : char16_t{static_cast<uint8_t>(*s)});
    unit(u'\n');
  }
  void unit(char16_t c) {
    if (scan) {
      if (c > 0xFF && c != 0x20AC) needs_wide = true;
      return;
    }
    if (wide) w.i16(static_cast<int16_t>(c));
    else w.u8(c == 0x20AC ? 0x80 : static_cast<uint8_t>(c));
  }
};

template <typename F>
void each_record(F f) {
  const RscGlobals& g = rsc();
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
    for (obj_rec* r = g.trees[t]; r && r->typ != QE_END_OF_TREE; ++r) f(r);
}

void pool_record(ByteWriter& w, const pool_entry& e, bool with_size) {
  w.i32(e.id);
  w.bytes(e.name, sizeof e.name);
  if (with_size) w.i32(e.size);
}

// Everything from the end of the icons to the end of the font pool.
void string_block(StringOut& s, int32_t format) {
  const RscGlobals& g = rsc();
  for (int32_t i = 0; i < g.etext_count; ++i) {
    s.text(g.etext_classes ? g.etext_classes[i] : nullptr);
    s.text(g.etext_templates ? g.etext_templates[i] : nullptr);
  }
  for (int32_t i = 0; g.char_classes && i < g.char_class_count * 256; ++i) {
    // Character-class tables are units without terminators: 8-bit keeps the low byte.
    if (s.scan) continue;
    if (s.wide) s.w.i16(static_cast<int16_t>(g.char_classes[i]));
    else s.w.u8(static_cast<uint8_t>(g.char_classes[i]));
  }
  for (int32_t i = 0; i < g.image_count; ++i) s.text8(g.images[i].file_name);
  each_record([&](obj_rec* o) {
    if (!has_list_data(*o)) return;
    const list_rec* l = o->structur >= 0 && o->structur < g.list_count ? &g.lists[o->structur] : nullptr;
    int32_t columns = l && l->tabs ? l->tab_count : 0;
    if (!s.scan) {
      s.w.i32(columns);
      for (int32_t k = 0; k < columns; ++k) s.w.i32(l->tabs[k]);
      for (int c : {2, 3, 1, 0}) {
        const int32_t* col = l ? cell_table(*l, c) : nullptr;
        s.w.i32(col ? columns : 0);
        for (int32_t k = 0; col && k < columns; ++k) s.w.i32(col[k]);
      }
    }
    for (int h = 0; h < 2; ++h)
      s.text(l && row_texts(*l, h) && row_text_count(*l, h) > 0 ? row_texts(*l, h)[0] : nullptr);
  });
  each_record([&](obj_rec* o) {
    if (o->typ != QE_SPIN_CONTROL) return;
    auto* spin = static_cast<const spin_rec*>(o->ext_rec);
    if (!s.scan) {
      s.w.i32(spin ? spin->value[0] : 0);
      s.w.i32(spin ? spin->value[1] : 0);
    }
    s.text(spin ? spin->format : nullptr);
  });
  for (int32_t i = 0; g.font_pool && i < g.font_pool_count; ++i) {
    if (!s.scan) pool_record(s.w, g.font_pool[i], false);
    s.text(static_cast<const char16_t*>(g.font_pool[i].data));
  }
  (void)format;
}

}  // namespace

void write_gbox_names(ByteWriter& w, const gbox_rec& box) {
  // A table built since loading holds the current positions and values.
  std::vector<gbox_name> built(box.entries ? static_cast<size_t>(std::max(box.entry_count, 0)) : 0);
  for (size_t i = 0; i < built.size(); ++i) gbox_file_entry(&box, box.entries[i], &built[i]);
  const int32_t count = box.entries ? static_cast<int32_t>(built.size()) : box.names ? box.name_count : 0;
  const gbox_name* entries = box.entries ? built.data() : static_cast<const gbox_name*>(box.names);
  w.i32(count);
  for (int32_t i = 0; entries && i < count; ++i) {
    const gbox_name& e = entries[i];
    int32_t words[21];
    std::memcpy(words, e.value, sizeof words);
    int32_t flags = e.value[2];
    if (flags & 0x7FFFF000) std::memcpy(words + 3, e.base + 3, 18 * sizeof(int32_t));
    if (flags & 0x880) words[15] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(e.split[0])) << 16 |
                                                        static_cast<uint16_t>(e.split[1]));
    size_t name_len = e.name ? std::strlen(e.name) : 0;
    int32_t name_bytes = static_cast<int32_t>((name_len + 1 + 3) / 4 * 4);
    size_t text_len = e.text ? wlen(e.text) : 0;
    int32_t text_bytes = e.text ? static_cast<int32_t>(((text_len + 1) * 2 + 3) / 4 * 4) : 0;
    words[0] = name_bytes;
    words[19] = text_bytes;
    words[20] = 0;
    for (int32_t v : words) w.i32(v);
    w.bytes(e.name, name_len);
    w.bytes(nullptr, static_cast<size_t>(name_bytes) - name_len);
    for (size_t k = 0; k < text_len; ++k) w.i16(static_cast<int16_t>(e.text[k]));
    if (e.text) w.bytes(nullptr, static_cast<size_t>(text_bytes) - text_len * 2);
  }
}

namespace {

void vector_records(ByteWriter& w, int32_t format) {
  const RscGlobals& g = rsc();
  for (int32_t i = 0; i < g.gbox_count; ++i) {
    const gbox_rec& box = g.gboxes[i];
    auto* v = static_cast<vector_object*>(box.vector_object);
    int flags = v && v->version <= 2 ? QE_VO_SAVE_NO_TOTAL : 0;
    long bytes = v ? qe_vector_object_saveW(nullptr, v, flags) : 0;
    if (bytes < 0) bytes = 0;
    for (int k = 0; k < 24; ++k) w.i32(box.stored[k]);
    w.i32(static_cast<int32_t>(bytes));
    if (bytes > 0) {
      std::vector<uint8_t> data(static_cast<size_t>(bytes));
      qe_vector_object_saveW(data.data(), v, flags | QE_VO_SAVE_MEMORY);
      w.bytes(data.data(), data.size());
    }
    if (format >= 42) write_gbox_names(w, box);
  }
}

}  // namespace

std::vector<uint8_t> build_rsc_image(int32_t format, int32_t edition) {
  const RscGlobals& g = rsc();
  const rsc_rec* rec = current_rsc_rec();
  ByteWriter scan_sink(true);
  StringOut scan{scan_sink, false, true};
  string_block(scan, format);
  bool wide = scan.needs_wide;

  int32_t objects = 0;
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
    if (g.trees[t]) objects += tree_records(g.trees[t]);
  uint32_t flags = kRscWrittenFlags | (rec ? static_cast<uint32_t>(rec->origin) & kRscOriginBits : 0) | (wide ? kRscWide : 0);
  const int32_t header[kRscHeaderWords] = {
      objects, g.object_name_count, g.tree_count, g.text_count, g.etext_count, g.state_entry_count,
      g.state_desc_count, g.list_count, g.dialog_section_count, g.icon_count, g.gbox_count,
      g.free_object_name_slots, g.free_tree_slots, format, rec ? rec->language : 0, g.char_class_count,
      g.image_count, g.text_pool_count, g.icon_pool_count, g.bitmap_pool_count, g.help_count, edition,
      static_cast<int32_t>(flags), g.font_pool_count, g.vector_pool_count};
  ByteWriter w;
  for (int i = 0; i < (format >= 41 ? 25 : 24); ++i) w.i32(header[i]);
  if (format >= 41) w.i32(0);  // string-block length, filled in below

  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t) {
    for (obj_rec* r = g.trees[t]; r; ++r) {
      Object o = *r;
      o.ext = 0;
      if (o.typ == QE_L_BOX && o.structur >= 0 && o.structur < g.list_count) {
        o.v_step = static_cast<int16_t>(g.lists[o.structur].v_scroll);
        o.h_step = static_cast<int16_t>(g.lists[o.structur].h_scroll);
      }
      if (o.typ == QE_MAIN_MENU || o.typ == QE_SUB_MENU) o.hotkey = 0;
      w.bytes(&o, sizeof o);
      if (r->typ == QE_END_OF_TREE) break;
    }
  }
  for (int32_t i = 0; i < g.text_pool_count; ++i) pool_record(w, g.text_pool[i], false);
  for (int32_t i = 0; i < g.icon_pool_count; ++i) {
    const pool_entry& e = g.icon_pool[i];
    pool_record(w, e, format >= 41);
    int32_t bytes = format >= 41 ? icon_pool_bytes(e) : 768;
    w.bytes(e.data, static_cast<size_t>(bytes));
  }
  for (int32_t i = 0; i < g.bitmap_pool_count; ++i) pool_record(w, g.bitmap_pool[i], true);
  for (int32_t i = 0; i < g.bitmap_pool_count; ++i) {
    int32_t n = g.bitmap_pool[i].size;
    w.bytes(g.bitmap_pool[i].data, static_cast<size_t>(n < 0 ? -n : n));
  }
  for (int32_t i = 0; i < g.state_desc_count; ++i) {
    const state_desc& d = g.state_descs[i];
    w.i16(d.first);
    w.i16(d.count);
    w.i16(d.current);
    w.i16(d.etext);
  }
  for (int32_t i = 0; i < g.state_entry_count; ++i) w.i32(g.state_entries[i]);
  for (int32_t i = 0; i < g.icon_count; ++i) {
    const icon_entry& e = g.icons[i];
    if (format >= 41) {
      w.i32(e.width);
      w.i32(e.height);
      w.i32(e.size);
      w.bytes(e.data, static_cast<size_t>(e.size));
    } else {
      w.i32(32);
      w.i32(32);
      w.bytes(e.data, 768);
      w.i32(0);
    }
  }
  size_t block_start = w.size();
  StringOut out{w, wide, false};
  string_block(out, format);
  if (format >= 41) w.put32_at(kRscLengthWordOffset, static_cast<int32_t>(w.size() - block_start));
  vector_records(w, format);
  for (int32_t i = 0; i < g.vector_pool_count; ++i) {
    pool_entry e = g.vector_pool[i];
    std::vector<uint8_t> data(static_cast<const uint8_t*>(e.data),
                              static_cast<const uint8_t*>(e.data) + (e.data && e.size > 0 ? e.size : 0));
    // Data of vector objects up to version 2 carry no total size.
    if (data.size() >= 36) {
      int32_t version;
      std::memcpy(&version, data.data(), 4);
      if (static_cast<int32_t>(ByteReader::le32(static_cast<uint32_t>(version))) <= 2) std::memset(data.data() + 32, 0, 4);
    }
    pool_record(w, e, true);
    w.bytes(data.data(), data.size());
  }
  return std::move(w.data());
}

namespace {

// A window is saved with its client area and attr 0x20. An open window's is
// the one it has on the screen now: its tree does not follow every move (a
// window drawn through its own buffer keeps it), so the rectangle the window
// record was given is set against the window's present one and the client
// area moved and sized by the difference. A closed window's is computed
// from its rectangle unless that is the client area already.
void take_window_geometry(obj_rec* head) {
  const window_rec* w = find_window_of_obj(head);
  if (w && w->focus_state == 2) w = nullptr;  // minimised: its place on the screen is no geometry
  if (!w && (head->attr & kAttrGeometryTaken)) return;
  area_rec a;
  clear_area_rec(&a);
  if (calc_window_areas(head, &a) == 0 && area_present(a.rect[kAreaClient])) {
    QeRect client = a.rect[kAreaClient];
    const QeRect given = w ? window_record_rect(head, a) : QeRect{};
    if (w && area_present(given) && client.w + w->w - given.w > 0 && client.h + w->h - given.h > 0) {
      client.x += w->x - given.x, client.y += w->y - given.y;
      client.w += w->w - given.w, client.h += w->h - given.h;
    }
    head->x = client.x, head->y = client.y, head->width = client.w, head->height = client.h;
  }
  head->attr |= kAttrGeometryTaken;
}

// Before writing: texts renumbered in tree order (an empty text is dropped),
// image records likewise, objects on a register page that does not exist
// deleted, windows given their client areas and stat bit 4 cleared.
void prepare_for_save() {
  RscGlobals& g = rsc();
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t) {
    obj_rec* head = g.trees[t];
    if (!head) continue;
    for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE;) {
      bool register_found = r->refer_to_obj == -1;
      for (obj_rec* k = head; !register_found && k->typ != QE_END_OF_TREE; ++k)
        register_found = k->typ == QE_REGISTER && k->name == r->refer_to_obj;
      if (register_found) {
        ++r;
        continue;
      }
      int32_t at = static_cast<int32_t>(r - head);
      obj_delete_rec(r, 0);
      head = g.trees[t];
      r = head + at;
    }
  }
  std::vector<char16_t*> texts;
  std::vector<image_rec> images;
  std::vector<bool> taken(static_cast<size_t>(g.image_count), false);
  each_record([&](obj_rec* r) {
    if (uses_text(r) && !(r->attr & kAttrTextFromPool) && r->text >= 0 && r->text < g.text_count) {
      char16_t* s = g.texts[r->text];
      g.texts[r->text] = nullptr;
      if (s && *s) {
        r->text = static_cast<int16_t>(texts.size());
        texts.push_back(s);
      } else {
        checked_free(s);
        r->text = -1;
      }
    }
    if (r->typ == QE_BITMAP && r->structur >= 0 && r->structur < g.image_count) {
      if (taken[static_cast<size_t>(r->structur)]) {
        r->structur = -1;
        return;
      }
      taken[static_cast<size_t>(r->structur)] = true;
      images.push_back(g.images[r->structur]);
      std::memset(&g.images[r->structur], 0, sizeof(image_rec));
      r->structur = static_cast<int16_t>(images.size() - 1);
    }
    if (r->typ == QE_FIRSTOBJECT) take_window_geometry(r);
    r->stat &= static_cast<uint8_t>(~0x10);
  });
  for (int32_t i = 0; i < g.text_count; ++i) checked_free(g.texts[i]);
  g.text_count = static_cast<int32_t>(texts.size());
  if (grow_table(g.texts, 0, g.text_count))
    std::copy(texts.begin(), texts.end(), g.texts);
  // Image records no bitmap object uses go; the others follow the trees.
  for (int32_t i = 0; i < g.image_count; ++i) free_image_rec(&g.images[i]);
  g.image_count = static_cast<int32_t>(images.size());
  std::copy(images.begin(), images.end(), g.images);
  save_rsc_globals();
}

}  // namespace

int32_t rs_save(const char* path_arg) {
  rsc_rec* rec = current_rsc_rec();
  if (!path_arg || !rec) return rsc_error(__LINE__, kRscErrBadName);
  std::string path = strip_rsc_ext(path_to_slashes(path_arg));
  int32_t format = rsc_save_format();
  int32_t edition = rec->edition + 1;
  compact_rsc_tables();
  prepare_for_save();
  const RscGlobals& g = rsc();
  if (g.object_names && g.tree_names && !write_def_file(path)) return rsc_error(__LINE__, kRscErrOpen);
  if (!write_txt_file(path, format, edition)) return rsc_error(__LINE__, kRscErrOpenTxt);
  std::vector<uint8_t> image = build_rsc_image(format, edition);
  int fd = qe_creatA((path + ".rsc").c_str(), QE_FILE_READ | QE_FILE_WRITE);
  if (fd < 0) return rsc_error(__LINE__, kRscErrOpen);
  bool written = true;
  for (size_t done = 0; written && done < image.size();) {
    int chunk = static_cast<int>(std::min<size_t>(image.size() - done, 64000));
    written = qe_write(fd, image.data() + done, chunk) == chunk;
    done += static_cast<size_t>(chunk);
  }
  qe_close(fd);
  if (!written) return rsc_error(__LINE__, kRscErrOpen);
  rec = current_rsc_rec();
  rec->edition = edition;
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
    if (g.trees[t]) g.trees[t]->flag_d &= static_cast<uint8_t>(~0x03);
  if (!write_hin_file(path, format, edition, rec->name)) return rsc_error(__LINE__, kRscErrOpenHin);
  return 0;
}

}  // namespace qe
