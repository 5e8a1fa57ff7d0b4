// Reading a resource: the .rsc image into the tables of a fresh resource
// slot, then its text files; rs_load.
#include <cstdio>
#include <cstring>
#include <string>

#include "library/trace/debug_channel.h"
#include "library/files/files.h"
#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "lookup.h"
#include "pools.h"
#include "resources.h"
#include "rsc_format.h"
#include "rsc_internal.h"
#include "rsc_text.h"
#include "server/core/api_area_server.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/core/standin_server.h"
#include "server/objects/language_tables.h"
#include "server/core/tasks.h"
#include "object_drawing.h"
#include "task_registration.h"
#include "trees.h"

namespace qe {
namespace {

#define DAMAGED() rsc_error(__LINE__, kRscErrDamaged)

// Bytes of a "string" of the string block up to its LF (a CR also ends it; an
// LF right behind that CR belongs to it). False when the block ends first.
bool read_string(ByteReader& r, bool wide, std::u16string& out) {
  out.clear();
  for (;;) {
    if (r.left() < (wide ? 2u : 1u)) return false;
    char16_t c;
    if (wide) {
      c = static_cast<char16_t>(r.i16());
    } else {
      uint8_t b = 0;
      r.bytes(&b, 1);
      // 8-bit strings are written through the code page, where U+20AC is 0x80.
      c = b == 0x80 ? char16_t{0x20AC} : char16_t{b};
    }
    if (c == u'\n') return true;
    if (c == u'\r') {
      ByteReader peek = r;
      char16_t next = wide ? static_cast<char16_t>(peek.i16()) : char16_t{0};
      if (!wide) {
        uint8_t b = 0;
        peek.bytes(&b, 1);
        next = b;
      }
      if (peek.ok() && next == u'\n') r = peek;
      return true;
    }
    out += c;
  }
}

char16_t* dup16(const std::u16string& s) { return mem_wcsdup(s.c_str()); }

// 8-bit copy of a string-block string: each unit's low byte, U+20AC as 0x80.
char* dup8(const std::u16string& s) {
  std::string b;
  for (char16_t c : s) b += static_cast<char>(c == 0x20AC ? 0x80 : c & 0xFF);
  return mem_strdup(b.c_str());
}

// A pool record: id and a 24-byte name kept terminated; optionally a size.
bool read_pool_record(ByteReader& r, pool_entry& e, bool with_size) {
  std::memset(&e, 0, sizeof e);
  e.id = r.i32();
  r.bytes(e.name, sizeof e.name);
  e.name[sizeof e.name - 1] = 0;
  if (with_size) e.size = r.i32();
  return r.ok();
}

bool take_data(ByteReader& r, pool_entry& e, int32_t bytes) {
  if (bytes < 0 || !r.has(static_cast<size_t>(bytes))) return false;
  e.data = qe_alloc(bytes + 2);
  return e.data && r.bytes(e.data, static_cast<size_t>(bytes));
}

template <typename T>
bool make_table(T*& table, int32_t n) {
  return grow_table(table, 0, n);
}

bool in_range(int32_t v, int32_t count) { return v >= -1 && v < count; }

// Calls f(record) for every record of every tree, in table order.
template <typename F>
void each_record(F f) {
  const RscGlobals& g = rsc();
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
    for (obj_rec* r = g.trees[t]; r && r->typ != QE_END_OF_TREE; ++r) f(r);
}

int32_t read_header(ByteReader& r, size_t size, int32_t h[kRscHeaderWords], int32_t* string_length) {
  if (size < kRscSmallestFile) return DAMAGED();
  uint32_t format_word;
  std::memcpy(&format_word, r.here() + 4 * kWFormat, 4);
  r.set_swap(ByteReader::le32(format_word) >= 0x10000);
  for (int i = 0; i < 20; ++i) h[i] = r.i32();
  int32_t format = h[kWFormat];
  if (format > kRscNewestFormat) return rsc_error(__LINE__, kRscErrTooNew);
  if (format < kRscOldestFormat) return rsc_error(__LINE__, kRscErrGeneric);
  int extra = format >= 41 ? 5 : 4;
  for (int i = 20; i < 20 + extra; ++i) h[i] = r.i32();
  for (int i = 20 + extra; i < kRscHeaderWords; ++i) h[i] = 0;
  *string_length = format >= 41 ? r.i32() : -1;
  if (!r.ok()) return DAMAGED();
  if (h[kWLanguage] == -1) h[kWLanguage] = 0;
  for (int w : {kWFreeObjectNames, kWFreeTrees, kWCharClasses, kWTextPool, kWIconPool, kWBitmapPool})
    if (h[w] < 0) h[w] = 0;
  // The resource record keeps 16-bit counts.
  for (int w : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 23, 24})
    if (h[w] < 0 || h[w] > kCountMax) return DAMAGED();
  if (h[kWTrees] + h[kWFreeTrees] > kCountMax || h[kWObjectNames] + h[kWFreeObjectNames] > kCountMax)
    return DAMAGED();
  return 0;
}

int32_t read_trees(ByteReader& r, const int32_t* h, int32_t* bitmaps) {
  RscGlobals& g = rsc();
  int32_t slots = h[kWTrees] + h[kWFreeTrees];
  if (!make_table(g.trees, slots)) return -1;
  g.tree_count = h[kWTrees];
  g.free_tree_slots = h[kWFreeTrees];
  g.object_count = h[kWObjects];
  int32_t total = h[kWObjects];
  if (!r.has(static_cast<size_t>(total) * sizeof(Object))) return DAMAGED();
  const uint8_t* base = r.here();
  r.skip(static_cast<size_t>(total) * sizeof(Object));
  *bitmaps = 0;
  for (int32_t at = 0; at < total;) {
    // One tree: its records up to the end record.
    Object first;
    std::memcpy(&first, base + at * sizeof(Object), sizeof first);
    if (r.swapped()) swap_object(first);
    int32_t end = at;
    for (;; ++end) {
      if (end >= total) return DAMAGED();
      int16_t typ;
      std::memcpy(&typ, base + end * sizeof(Object), 2);
      typ = static_cast<int16_t>(ByteReader::le16(static_cast<uint16_t>(typ)));
      if (r.swapped()) typ = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(typ)));
      if (typ == QE_END_OF_TREE) break;
      if (typ == QE_FIRSTOBJECT && end != at) return DAMAGED();
    }
    int32_t n = end - at + 1;
    int32_t t = first.name;
    if (first.typ != QE_FIRSTOBJECT || t < 0 || t >= slots || g.trees[t]) return DAMAGED();
    auto* tree = static_cast<obj_rec*>(qe_alloc(static_cast<long>(n) * static_cast<long>(sizeof(obj_rec))));
    if (!tree) {
      qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", static_cast<long>(n) * static_cast<long>(sizeof(obj_rec)));
      error_word = kAllocErrorWord;
      return -1;
    }
    g.trees[t] = tree;
    for (int32_t k = 0; k < n; ++k) {
      obj_rec& o = tree[k];
      std::memcpy(static_cast<Object*>(&o), base + (at + k) * sizeof(Object), sizeof(Object));
      if (r.swapped()) swap_object(o);
      o.design_rect[0] = o.x;
      o.design_rect[1] = o.y;
      o.design_rect[2] = o.width;
      o.design_rect[3] = o.height;
      o.ext = 0;
      if (o.typ == QE_FIRSTOBJECT) {
        o.attr &= ~kAttrClearedOnLoad;
        o.event_mode = 0;
      }
      if (o.typ == QE_MAIN_MENU || o.typ == QE_SUB_MENU) o.hotkey = 0;
      if (o.typ == QE_ETEXT || o.typ == QE_COMBO_BOX) o.stat &= 0x7F;
      if (o.typ == QE_BITMAP) o.structur = static_cast<int16_t>((*bitmaps)++);
      if (o.typ == QE_I_BOX) {
        // The file's index means nothing here; the record is ours from now on.
        o.structur = -1;
        int32_t i = alloc_ltext_rec();
        if (i < 0) return DAMAGED();
        o.structur = static_cast<int16_t>(i);
        o.elements = static_cast<int16_t>(o.elements | 0x1C0);
      }
    }
    at = end + 1;
  }
  return 0;
}

// Side-record indices of the objects must name records that exist.
int32_t check_object_indices(const int32_t* h, int32_t bitmaps) {
  if (bitmaps > h[kWImages]) return DAMAGED();
  bool bad = false;
  each_record([&](obj_rec* o) {
    switch (o->typ) {
      case QE_ETEXT: bad = bad || !in_range(o->structur, h[kWEtexts]); break;
      case QE_L_BOX: bad = bad || !in_range(o->structur, h[kWLists]); break;
      case QE_G_BOX: bad = bad || !in_range(o->structur, h[kWGboxes]); break;
      case QE_P_BOX: case QE_SELECTION_BOX: case QE_COMBO_BOX: case QE_REGISTER:
        bad = bad || !in_range(o->structur, h[kWStateDescs]);
        break;
      default: break;
    }
  });
  return bad ? DAMAGED() : 0;
}

int32_t read_pools_and_tables(ByteReader& r, const int32_t* h) {
  RscGlobals& g = rsc();
  int32_t format = h[kWFormat];
  // Text pool.
  if (!make_table(g.text_pool, h[kWTextPool])) return -1;
  for (int32_t i = 0; i < h[kWTextPool]; ++i) {
    if (!read_pool_record(r, g.text_pool[i], false)) return DAMAGED();
    g.text_pool_count = i + 1;
  }
  // Icon pool: each record followed by its data.
  if (!make_table(g.icon_pool, h[kWIconPool])) return -1;
  for (int32_t i = 0; i < h[kWIconPool]; ++i) {
    pool_entry& e = g.icon_pool[i];
    if (!read_pool_record(r, e, format >= 41)) return DAMAGED();
    g.icon_pool_count = i + 1;
    int32_t bytes = format >= 41 ? icon_pool_bytes(e) : 768;
    if (format < 41) e.size = 768;
    if (!take_data(r, e, bytes)) return DAMAGED();
  }
  // Bitmap pool: the records, then the data of each; empty records are dropped.
  if (!make_table(g.bitmap_pool, h[kWBitmapPool])) return -1;
  std::vector<pool_entry> bitmaps(static_cast<size_t>(h[kWBitmapPool]));
  for (pool_entry& e : bitmaps)
    if (!read_pool_record(r, e, true) || e.size == INT32_MIN) return DAMAGED();
  for (pool_entry& e : bitmaps) {
    if (e.size == 0) continue;
    pool_entry& to = g.bitmap_pool[g.bitmap_pool_count];
    to = e;
    to.data = nullptr;
    ++g.bitmap_pool_count;
    if (!take_data(r, to, e.size < 0 ? -e.size : e.size)) return DAMAGED();
  }
  // State descriptors and entries.
  if (!make_table(g.state_descs, h[kWStateDescs])) return -1;
  g.state_desc_count = h[kWStateDescs];
  for (int32_t i = 0; i < g.state_desc_count; ++i) {
    state_desc& d = g.state_descs[i];
    d.first = r.i16();
    d.count = r.i16();
    d.current = r.i16();
    d.etext = r.i16();
    if (d.current > d.count - 1) d.current = static_cast<int16_t>(d.count - 1);
    if (d.count > 0 && (d.first < 0 || d.first + d.count > h[kWStateEntries])) return DAMAGED();
    if (!in_range(d.etext, h[kWEtexts])) return DAMAGED();
  }
  if (!make_table(g.state_entries, h[kWStateEntries]) || !make_table(g.entry_texts, h[kWStateEntries])) return -1;
  g.state_entry_count = h[kWStateEntries];
  for (int32_t i = 0; i < g.state_entry_count; ++i) {
    int32_t v = r.i32();
    if (format < 38) v = ((v >> 12) & 0xF000) | (v & 0x0FFF) | (v & 0xFF0000);
    g.state_entries[i] = v;
  }
  if (!r.ok()) return DAMAGED();
  // Side records made empty, scroll values from their objects.
  if (!make_table(g.lists, h[kWLists])) return -1;
  g.list_count = h[kWLists];
  for (int32_t i = 0; i < g.list_count; ++i) {
    list_rec& l = g.lists[i];
    l.current = l.second = l.ltext = l.shaded_line = l.drop_row = -1;
    l.v_scroll = 4;
    l.sync[0] = l.sync[1] = -1;
  }
  each_record([&](obj_rec* o) {
    if (o->typ == QE_L_BOX && o->structur >= 0) {
      g.lists[o->structur].v_scroll = o->v_step;
      g.lists[o->structur].h_scroll = o->h_step;
    }
  });
  if (!make_table(g.gboxes, h[kWGboxes])) return -1;
  g.gbox_count = h[kWGboxes];
  for (int32_t i = 0; i < g.gbox_count; ++i) {
    g.gboxes[i].ident[0] = g.gboxes[i].ident[1] = -1;
    g.gboxes[i].sync[0] = g.gboxes[i].sync[1] = -1;
  }
  if (!make_table(g.images, h[kWImages])) return -1;
  g.image_count = h[kWImages];
  for (int32_t i = 0; i < g.image_count; ++i) g.images[i].sync[0] = g.images[i].sync[1] = -1;
  // Icons.
  if (!make_table(g.icons, h[kWIcons])) return -1;
  for (int32_t i = 0; i < h[kWIcons]; ++i) {
    icon_entry& e = g.icons[i];
    e.width = r.i32();
    e.height = r.i32();
    e.size = format >= 41 ? r.i32() : 768;
    if (!r.ok() || e.size < 0 || !r.has(static_cast<size_t>(e.size))) return DAMAGED();
    e.data = static_cast<uint8_t*>(qe_alloc(e.size > 0 ? e.size : 1));
    g.icon_count = i + 1;
    if (!e.data || !r.bytes(e.data, static_cast<size_t>(e.size))) return DAMAGED();
    if (format < 41 && !r.skip(4)) return DAMAGED();
  }
  // Text tables (filled from the .txt file).
  if (!make_table(g.texts, h[kWTexts]) || !make_table(g.help_texts, h[kWHelp]) ||
      !make_table(g.etext_values, h[kWEtexts]) || !make_table(g.etext_templates, h[kWEtexts]) ||
      !make_table(g.etext_classes, h[kWEtexts]))
    return -1;
  g.text_count = h[kWTexts];
  g.help_count = h[kWHelp];
  g.etext_count = h[kWEtexts];
  return 0;
}

int32_t read_list_data(ByteReader& s, bool wide, int32_t format) {
  RscGlobals& g = rsc();
  int32_t result = 0;
  each_record([&](obj_rec* o) {
    if (result < 0 || !has_list_data(*o)) return;
    if (o->structur < 0) {
      result = DAMAGED();
      return;
    }
    list_rec& l = g.lists[o->structur];
    l.current = -1;
    int arrays = format <= 36 ? 1 : 5;
    static constexpr int kColumn[5] = {-1, 2, 3, 1, 0};  // tab stops, C, D, B, A
    for (int a = 0; a < arrays; ++a) {
      int32_t n = s.i32();
      if (!s.ok() || n < 0 || static_cast<size_t>(n) > s.left() / 4) {
        result = DAMAGED();
        return;
      }
      if (a == 0) {
        l.tab_count = n;
        l.tabs = static_cast<int32_t*>(qe_alloc(static_cast<long>(n > 0 ? n : 1) * 4));
        if (!l.tabs) {
          result = -1;
          return;
        }
        for (int32_t k = 0; k < n; ++k) l.tabs[k] = s.i32();
      } else {
        // Column arrays hold the column count; a shorter one is padded with zeros.
        int32_t*& col = cell_table(l, kColumn[a]);
        if (n > 0 || l.tab_count > 0) col = static_cast<int32_t*>(qe_alloc(static_cast<long>(std::max(n, l.tab_count) + 1) * 4));
        for (int32_t k = 0; k < n; ++k) {
          int32_t v = s.i32();
          if (col && k < l.tab_count) col[k] = v;
        }
      }
    }
    for (int hdr = 0; hdr < 2; ++hdr) {
      std::u16string t;
      if (!read_string(s, wide, t)) {
        result = DAMAGED();
        return;
      }
      if (t.empty()) continue;
      row_texts(l, hdr) = static_cast<char16_t**>(qe_alloc(sizeof(char16_t*)));
      if (!row_texts(l, hdr)) continue;
      row_texts(l, hdr)[0] = dup16(t);
      row_text_count(l, hdr) = 1;
    }
  });
  return result;
}

int32_t read_string_block(ByteReader& s, const int32_t* h, bool wide) {
  RscGlobals& g = rsc();
  std::u16string a, b;
  for (int32_t i = 0; i < g.etext_count; ++i) {
    if (!read_string(s, wide, a) || !read_string(s, wide, b)) return DAMAGED();
    g.etext_classes[i] = dup16(a);
    g.etext_templates[i] = dup16(b);
  }
  int32_t classes = h[kWCharClasses];
  if (classes > 0) {
    g.char_classes = static_cast<char16_t*>(qe_alloc(static_cast<long>(classes) * 512));
    if (!g.char_classes) return -1;
    g.char_class_count = classes;
    for (int32_t i = 0; i < classes * 256; ++i) {
      if (wide) {
        g.char_classes[i] = static_cast<char16_t>(s.i16());
      } else {
        uint8_t c = 0;
        s.bytes(&c, 1);
        g.char_classes[i] = c;
      }
    }
    if (!s.ok()) return DAMAGED();
  }
  for (int32_t i = 0; i < g.image_count; ++i) {
    if (!read_string(s, wide, a)) return DAMAGED();
    if (!a.empty()) g.images[i].file_name = dup8(a);
  }
  if (read_list_data(s, wide, h[kWFormat]) < 0) return -1;
  // Spin controls: two values and the format text.
  int32_t result = 0;
  each_record([&](obj_rec* o) {
    if (result < 0 || o->typ != QE_SPIN_CONTROL) return;
    int32_t v0 = s.i32(), v1 = s.i32();
    std::u16string format_text;
    if (!s.ok() || !read_string(s, wide, format_text)) {
      result = DAMAGED();
      return;
    }
    auto* spin = static_cast<spin_rec*>(qe_alloc(sizeof(spin_rec)));
    if (!spin) return;
    spin->value[0] = v0;
    spin->value[1] = v1;
    spin->format = dup16(format_text);
    spin->text = static_cast<char16_t*>(qe_alloc(16));
    o->ext_rec = spin;
  });
  if (result < 0) return result;
  if (!make_table(g.font_pool, h[kWFontPool])) return -1;
  for (int32_t i = 0; i < h[kWFontPool]; ++i) {
    pool_entry& e = g.font_pool[i];
    if (!read_pool_record(s, e, false) || !read_string(s, wide, a)) return DAMAGED();
    g.font_pool_count = i + 1;
    e.data = dup16(a);
    e.size = static_cast<int32_t>((a.size() + 1) * 2);
  }
  return 0;
}

}  // namespace

int32_t read_gbox_names(ByteReader& r, gbox_rec& box) {
  int32_t count = r.i32();
  if (!r.ok() || count < 0 || static_cast<size_t>(count) > r.left() / 84) return DAMAGED();
  // A first walk sizes the block and checks every length against the data.
  ByteReader walk = r;
  size_t strings = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t words[21];
    for (int32_t& w : words) w = walk.i32();
    if (!walk.ok() || words[0] < 0 || words[19] < 0 || !walk.skip(static_cast<size_t>(words[0])) ||
        !walk.skip(static_cast<size_t>(words[19])))
      return DAMAGED();
    strings += static_cast<size_t>(words[0]) + 1 + 1 + static_cast<size_t>(words[19]) + 2;
  }
  size_t head = static_cast<size_t>(count) * sizeof(gbox_name);
  auto* block = static_cast<uint8_t*>(qe_alloc(static_cast<long>(head + strings + 1)));
  if (!block) return -1;
  box.names = block;
  box.name_count = count;
  auto* entries = reinterpret_cast<gbox_name*>(block);
  uint8_t* text_at = block + head;
  for (int32_t i = 0; i < count; ++i) {
    gbox_name& e = entries[i];
    for (int32_t& w : e.value) w = r.i32();
    e.name_bytes = e.value[0];
    e.text_bytes = e.value[19];
    e.name = reinterpret_cast<char*>(text_at);
    r.bytes(text_at, static_cast<size_t>(e.name_bytes));
    text_at += e.name_bytes + 1;
    if (e.text_bytes > 0) {
      // UTF-16 units start on an even offset of the block.
      if (reinterpret_cast<uintptr_t>(text_at) & 1) ++text_at;
      e.text = reinterpret_cast<char16_t*>(text_at);
      for (int32_t k = 0; k + 1 < e.text_bytes; k += 2) e.text[k / 2] = static_cast<char16_t>(r.i16());
      if (e.text_bytes & 1) r.skip(1);
      text_at += e.text_bytes + 2;  // room for the terminating unit
    }
    int32_t flags = e.value[2];
    if (flags & 0x880) {
      e.split[0] = static_cast<int16_t>(e.value[15] >> 16);
      e.split[1] = static_cast<int16_t>(e.value[15] & 0xFFFF);
      e.value[15] = 0;
    }
    e.value[8] = e.value[6] - e.value[5] + 1;
    e.value[12] = e.value[10] - e.value[9] + 1;
    if (e.value[7] > e.value[6]) e.value[7] = e.value[6];
    if (e.value[11] > e.value[10]) e.value[11] = e.value[10];
    if (flags & 0x7FFFF000) std::memcpy(e.base, e.value, sizeof e.base);
  }
  return r.ok() ? 0 : DAMAGED();
}

namespace {

int32_t read_vector_records(ByteReader& r, const int32_t* h) {
  RscGlobals& g = rsc();
  for (int32_t i = 0; i < g.gbox_count; ++i) {
    gbox_rec& box = g.gboxes[i];
    for (int32_t& w : box.stored) w = r.i32();
    int32_t bytes = box.stored[24];
    if (!r.ok() || bytes < 0 || !r.has(static_cast<size_t>(bytes))) return DAMAGED();
    if (bytes > 0) {
      box.vector_object = qe_vector_object_structur_get(r.here(), bytes);
      r.skip(static_cast<size_t>(bytes));
      if (!box.vector_object) return DAMAGED();
    }
    if (h[kWFormat] >= 42 && read_gbox_names(r, box) < 0) return -1;
    box.stored[23] |= 1;  // draw new
  }
  each_record([&](obj_rec* o) {
    if (o->typ != QE_G_BOX || o->structur < 0) return;
    gbox_rec& box = g.gboxes[o->structur];
    if (!box.vector_object && !box.elements && !(o->attr & kAttrVectorFromPool)) {
      int32_t keep = box.stored[23] & 0x240FF00;
      std::memset(box.stored, 0, sizeof box.stored);
      box.stored[23] = keep;
    }
  });
  return 0;
}

int32_t read_vector_pool(ByteReader& r, const int32_t* h) {
  RscGlobals& g = rsc();
  if (!make_table(g.vector_pool, h[kWVectorPool])) return -1;
  for (int32_t i = 0; i < h[kWVectorPool]; ++i) {
    pool_entry& e = g.vector_pool[i];
    if (!read_pool_record(r, e, true)) return rsc_error(__LINE__, kRscErrOpen);
    g.vector_pool_count = i + 1;
    if (!take_data(r, e, e.size)) return rsc_error(__LINE__, kRscErrOpen);
  }
  return 0;
}

}  // namespace

int32_t parse_rsc_image(const uint8_t* data, size_t size, int32_t kind, int32_t h[kRscHeaderWords]) {
  (void)kind;
  ByteReader r(data, size);
  int32_t string_length = -1;
  if (read_header(r, size, h, &string_length) < 0) return -1;
  int32_t format = h[kWFormat];
  uint32_t flags = static_cast<uint32_t>(h[kWFlags]);
  bool wide = (flags & kRscWide) && format >= 38;
  int32_t bitmaps = 0;
  if (read_trees(r, h, &bitmaps) < 0 || check_object_indices(h, bitmaps) < 0) return -1;
  if (read_pools_and_tables(r, h) < 0) return -1;
  ByteReader block = format >= 41 ? (string_length < 0 ? r.take(r.left() + 1) : r.take(static_cast<size_t>(string_length)))
                                  : r.take(r.left());
  if (!block.ok()) return DAMAGED();
  if (read_string_block(block, h, wide) < 0) return -1;
  // Sub-menu items of older files mark "no text" with bit 5.
  each_record([&](obj_rec* o) {
    if (o->typ == QE_SUB_MENU && (o->attr & 0x20)) o->attr = (o->attr & ~0x20u) | kAttrSubMenuNoText;
    o->ext = 0;
    if (o->typ == QE_FIRSTOBJECT) o->event_mode = 0;
  });
  if ((flags & kRscVectorRecords) && format >= 40) {
    ByteReader& from = format == 40 ? block : r;
    if (read_vector_records(from, h) < 0) return -1;
  }
  if (h[kWVectorPool] > 0 && read_vector_pool(r, h) < 0) return -1;
  RscGlobals& g = rsc();
  for (int32_t i = 0; i < g.list_count; ++i) g.lists[i].current = -1;
  return 0;
}

namespace {

// Reads the input opened by open_rsc_file whole.
bool read_input(int32_t handle, std::vector<uint8_t>& out) {
  int64_t size = rsc_input_size();
  if (size < 0 || size > (int64_t{1} << 30)) size = 0;
  out.resize(static_cast<size_t>(size));
  int32_t got = size > 0 ? rsc_read(handle, out.data(), static_cast<int32_t>(size)) : 0;
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  if (handle >= 0) qe_close(handle);
  rsc_input_close();
  return got == size;
}

int32_t open_part(const std::string& path, int32_t kind, const char* ext, const RscSentData* sent, int part) {
  int32_t mode = kind == kLoadMemory ? kLoadMemory : kind;
  int32_t size = sent ? sent->size[part] : 0, packed = sent ? sent->sent[part] : 0;
  return open_rsc_file(path.c_str(), mode, ext, size, packed, 0);
}

// Fills text slots no line gave a text with empty texts.
void fill_empty(char16_t** table, int32_t n) {
  for (int32_t i = 0; table && i < n; ++i)
    if (!table[i]) table[i] = mem_wcsdup(u"");
}

int32_t read_text_files(const std::string& path, int32_t kind, const int32_t* h, const RscSentData* sent) {
  RscGlobals& g = rsc();
  bool texts = h[kWTexts] || h[kWEtexts] || h[kWStateEntries] || h[kWTextPool] || h[kWHelp];
  if (texts || kind == kLoadMemory) {
    int32_t in = open_part(path, kind, ".txt", sent, 1);
    if (in == -1) return rsc_error(__LINE__, kRscErrOpenTxt);
    int32_t units = 0;
    auto* text = static_cast<char16_t*>(read_text_file(in, 2, &units));
    if (!text) return -1;
    int32_t r = assign_keyed_texts(text, units, h);
    qe_free(text);
    if (r < 0 && (texts || kind != kLoadMemory)) return r;
  }
  fill_empty(g.texts, g.text_count);
  fill_empty(g.help_texts, g.help_count);
  fill_empty(g.etext_values, g.etext_count);
  fill_empty(g.entry_texts, g.state_entry_count);
  for (int32_t i = 0; g.text_pool && i < g.text_pool_count; ++i)
    if (!g.text_pool[i].data) g.text_pool[i].data = mem_wcsdup(u"");
  if (!make_table(g.object_names, h[kWObjectNames] + h[kWFreeObjectNames]) ||
      !make_table(g.tree_names, h[kWTrees] + h[kWFreeTrees]))
    return -1;
  g.object_name_count = h[kWObjectNames];
  g.free_object_name_slots = h[kWFreeObjectNames];
  if (kind == kLoadEditor) {
    int32_t in = open_part(path, kind, ".def", sent, 0);
    if (in == -1) {
      make_default_names(g.tree_names, g.tree_slots(), "TREE");
      make_default_names(g.object_names, g.object_name_slots(), "NAME");
    } else {
      int32_t length = 0;
      auto* text = static_cast<char*>(read_text_file(in, 0, &length));
      if (!text) return -1;
      int32_t r = read_def_names(text, length);
      qe_free(text);
      if (r < 0) return r;
    }
  }
  if (kind == kLoadEditor || kind == kLoadDialogue || kind == kLoadMemory) {
    int32_t in = open_part(path, kind, ".hin", sent, 2);
    if (in == -1) {
      if (h[kWDialogSections] > 0) return rsc_error(__LINE__, kRscErrOpenHin);
    } else {
      int32_t units = 0;
      auto* text = static_cast<char16_t*>(read_text_file(in, 2, &units));
      if (!text) return -1;
      // The text without its byte-order mark.
      if (units > 0 && text[0] == 0xFEFF) std::memmove(text, text + 1, static_cast<size_t>(units) * 2);
      g.dialog_text = text;
    }
  }
  g.dialog_section_count = h[kWDialogSections];
  return 0;
}

// The resource `name` (or the name after its last '/') already loaded; -1 none.
int32_t loaded_named(const std::string& name) {
  size_t slash = name.rfind('/');
  std::string tail = slash == std::string::npos ? name : name.substr(slash + 1);
  for (int32_t n = 0; n < rsc_slot_count(); ++n) {
    const rsc_rec* r = rsc_slot(n);
    if (r->name && (name == r->name || tail == r->name)) return n;
  }
  return -1;
}

void enter_task_list(int32_t task, int32_t n) {
  task_entry* e = server_area().entry(task);
  if (!e) return;
  for (auto& slot : e->resources)
    if (slot == 0xff) {
      if (n < 0xff) slot = static_cast<uint8_t>(n);
      return;
    }
}

}  // namespace

int32_t rs_load(const char* name_arg, int32_t task, int32_t kind, int32_t reload, int32_t shared,
                const RscSentData* sent) {
  if (!name_arg) return rsc_error(__LINE__, kRscErrBadName);
  std::string path = path_to_slashes(name_arg);
  std::string name = strip_rsc_ext(last_list_item(path));
  if (!reload && shared) {
    int32_t n = loaded_named(name);
    if (n >= 0) {
      enter_task_list(task, n);
      ++rsc_slot(n)->share_count;
      return rs_change(n);
    }
    if (shared == 2) return -1;
  }
  // A quiet load reports only damaged and too new files.
  auto failed = [kind] {
    int32_t number = error_word & 0xff;
    if (kind == kLoadQuiet && number != kRscErrTooNew && number != kRscErrDamaged) error_word = -1;
    return -1;
  };
  int32_t in = open_part(path, kind, ".rsc", sent, 0);
  if (in == -1) {
    rsc_error(__LINE__, kRscErrOpen);
    return failed();
  }
  std::vector<uint8_t> image;
  bool whole = read_input(in, image);
  if (image.size() < kRscSmallestFile || !whole) {
    rsc_error(__LINE__, kRscErrDamaged);
    return failed();
  }

  int32_t previous = current_rsc();
  save_rsc_globals();
  int32_t n = new_rsc_slot();
  if (n < 0) return -1;
  rsc() = RscGlobals();
  rsc_rec* rec = rsc_slot(n);
  rec->name = mem_strdup(name.empty() ? "?" : name.c_str());
  rec->owner_task = task;
  int32_t h[kRscHeaderWords] = {};
  int32_t result = parse_rsc_image(image.data(), image.size(), kind, h);
  if (result == 0) result = read_text_files(path, kind, h, sent);
  if (result < 0) {
    int32_t failure = error_word;
    save_rsc_globals();
    rsc_slot(n)->share_count = 0;
    rs_free(n, task);
    rs_change(previous);
    error_word = failure;
    return failed();
  }
  RscGlobals& g = rsc();
  for (int32_t t = 0; t < g.tree_slots(); ++t)
    if (g.trees[t]) convert_old_objects(g.trees[t], h[kWFormat], static_cast<uint32_t>(h[kWFlags]));
  int32_t language = h[kWLanguage];
  if (kind == kLoadQuiet) language = server_state().language;
  else if ((kind == kLoadPlain || kind == kLoadDialogue) && task_language(task) >= 0) language = task_language(task);
  rec = rsc_slot(n);
  rec->language = static_cast<int16_t>(language);
  rec->edition = h[kWEdition];
  rec->share_count = shared ? 1 : 0;
  rec->origin = kind == kLoadQuiet ? kOriginQuiet : kOriginLoaded;
  save_rsc_globals();
  enter_task_list(task, n);
  repair_icon_images();
  save_rsc_globals();
  if (current_task() != server_task_index()) change_language(language);
  return n;
}

}  // namespace qe
