#include "editors/shared/pools/pool_editors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "editors/shared/font_families.h"
#include "editors/shared/pools/char_class.h"
#include "editors/shared/pools/pool_dialog.h"
#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_scope.h"
#include "editors/shared/pools/pool_tables.h"
#include "editors/shared/pools/pool_tools.h"
#include "library/core/heap.h"
#include "library/desktop/editors.h"
#include "library/desktop/file_selector.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/vectors/graphic.h"
#include "library/vectors/vector.h"

namespace qe::pools {

namespace {

constexpr int kOk = -3, kCancel = -2, kClose = -8;
constexpr int kFit = 0x10;
constexpr long kIconBytes = 766;
constexpr size_t kVectorStart = 40;  // a vector image inside an icon file's last image

int wait_event() { return pool_context().wait ? pool_context().wait() : qe_event(); }

void set_active(int tree, int object, bool on) { qe_set_handling(tree, object, 1, on ? 1 : 0); }

std::u16string field_text(int tree, int object) {
  std::vector<char16_t> buffer(1 << 14, 0);
  qe_get_textW(tree, object, buffer.data(), -1);
  buffer.back() = 0;
  return buffer.data();
}

std::string narrow_field(int tree, int object) {
  std::vector<char> buffer(1 << 12, 0);
  qe_get_textA(tree, object, buffer.data(), -1);
  buffer.back() = 0;
  return buffer.data();
}

void refused() {
  Forms forms;
  qe_dialogW(-1, kPictureRefused);
}

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The size is read after the call that fills it: a reference, not a copy.
std::vector<uint8_t> take(void* block, const long& size) {
  std::vector<uint8_t> out;
  if (block && size > 0) out.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
  qe_free(block);
  return out;
}

// Shows a BMP in a bitmap object, fitted when larger than the object.
void show_bmp(int tree, int object, const std::vector<uint8_t>& bmp) {
  if (bmp.size() < 54) {
    qe_set_bitmap(tree, object, 0, nullptr, 0);
    return;
  }
  Object o{};
  qe_get_obj_desc(tree, object, &o);
  const int32_t width = static_cast<int32_t>(get32(bmp.data() + 18));
  const int32_t height = std::abs(static_cast<int32_t>(get32(bmp.data() + 22)));
  qe_set_attr(tree, object, kFit, width > o.width || height > o.height ? 1 : 0);
  qe_set_bitmap(tree, object, 0, bmp.data(), static_cast<long>(bmp.size()));
}

std::u16string choose_file(const char16_t* start, const std::vector<const char16_t*>& filters) {
  const int units = std::max<int>(qe_sizeof_data() / 2, 2048);
  std::vector<char16_t> result(static_cast<size_t>(units) + 1, 0);
  const std::u16string first(start ? start : u"");
  std::copy(first.begin(), first.begin() + std::min<size_t>(first.size(), static_cast<size_t>(units - 1)),
            result.begin());
  const int r = qe_fselW(nullptr, start, filters.data(), static_cast<int>(filters.size()), result.data(), 2081);
  if (r != 1 && !(r & 0x80000000)) return {};
  result.back() = 0;
  return result.data();
}

struct EntryEditor {
  int pool, tree, number_field, name_field, type;
};
constexpr EntryEditor kTextEditor{kTextPool, kTextEntryTree, 198, 200, 1};
constexpr EntryEditor kIconEditor{kIconPool, kIconEntryTree, 212, 214, 20};
constexpr EntryEditor kBitmapEditor{kBitmapPool, kBitmapEntryTree, 116, 130, 33};
constexpr EntryEditor kFontEditor{kFontPool, kFontEntryTree, 278, 281, 1};
constexpr EntryEditor kVectorEditor{kVectorPool, kVectorEntryTree, 354, 352, -1};

struct EntryRun {
  int32_t number = 0;
  std::string name;
  bool is_new = false;
};

// The common dialog: number and name shown, the events of the editor's own
// buttons handed on, a taken name refused with dialog 29. True after OK.
bool run_entry_dialog(const EntryEditor& editor, int position, EntryRun* run, const std::function<void()>& fill,
                      const std::function<void(int)>& on_event) {
  std::vector<PoolEntry>& table = pool_table(editor.pool);
  run->is_new = position < 0 || position >= static_cast<int>(table.size());
  std::string current;
  if (run->is_new) {
    run->number = next_free_pool_number(table, editor.pool);
    run->name = default_entry_name(editor.pool, run->number);
  } else {
    run->number = table[static_cast<size_t>(position)].number;
    run->name = current = table[static_cast<size_t>(position)].name;
  }
  Forms forms;
  char number[32];
  std::snprintf(number, sizeof number, "%ld", static_cast<long>(run->number));
  qe_set_text_unformatedA(editor.tree, editor.number_field, number, -1);
  qe_set_text_unformatedA(editor.tree, editor.name_field, run->name.c_str(), -1);
  if (fill) fill();
  qe__rs_change(pool_context().forms);
  const int form = qe_form_draw(editor.tree);
  bool ok = false;
  for (;;) {
    const int code = wait_event();
    qe__rs_change(pool_context().forms);
    if (code == kCancel || code == kClose) break;
    if (code != kOk) {
      if (on_event) on_event(code);
      continue;
    }
    const std::string name = narrow_field(editor.tree, editor.name_field);
    if (name.empty() || !entry_name_free(name.c_str(), run->is_new ? nullptr : current.c_str())) {
      qe_dialogW(-1, kNameTaken);
      continue;
    }
    // A new entry takes the number the user gave; an existing one keeps its own.
    if (run->is_new) {
      const long n = std::strtol(narrow_field(editor.tree, editor.number_field).c_str(), nullptr, 10);
      if (n >= 0 && n <= INT32_MAX) run->number = static_cast<int32_t>(n);
    }
    run->name = name.substr(0, 63);
    ok = true;
    break;
  }
  qe__rs_change(pool_context().forms);
  if (form > 0) qe_form_redraw(form);
  return ok;
}

// Inserts a new entry into the pool and the table; the entry, or null when
// the pool refused it.
PoolEntry* commit_entry(const EntryEditor& editor, int position, const EntryRun& run) {
  std::vector<PoolEntry>& table = pool_table(editor.pool);
  if (run.is_new) {
    if (find_pool_number(table, run.number) >= 0) return nullptr;
    Edited edited;
    if (qe_obj_insert(editor.pool, editor.type, 0, run.number, reinterpret_cast<intptr_t>(run.name.c_str()), -1, -1) < 0)
      return nullptr;
    table.emplace_back();
    position = static_cast<int>(table.size()) - 1;
  }
  PoolEntry& e = table[static_cast<size_t>(position)];
  e.number = run.number;
  std::snprintf(e.name, sizeof e.name, "%s", run.name.c_str());
  return &e;
}

// Sorts the table, refills its list and writes the name.
void finish_entry(const EntryEditor& editor, const EntryRun& run) {
  sort_pool(editor.pool, pool_table(editor.pool));
  {
    Edited edited;
    qe_set_name(editor.pool, run.number, run.name.c_str());
  }
  refill_pool_list(editor.pool, run.number);
  if (pool_context().changed) pool_context().changed();
}

}  // namespace

std::string default_entry_name(int pool, int32_t number) {
  char name[64];
  switch (pool) {
    case kTextPool: std::snprintf(name, sizeof name, "TXT_ID_%ld", static_cast<long>(number)); break;
    case kIconPool: std::snprintf(name, sizeof name, "ICON_ID_%ld", static_cast<long>(number)); break;
    case kBitmapPool: std::snprintf(name, sizeof name, "BITMAP_ID_%ld", static_cast<long>(number)); break;
    case kFontPool: std::snprintf(name, sizeof name, "FONT_ID_%ld", static_cast<long>(number / 256)); break;
    default: std::snprintf(name, sizeof name, "VECTOR_ID_%ld", static_cast<long>(number)); break;
  }
  return name;
}

int entry_name_free(const char* name, const char* current) {
  if (!name) return 0;
  if (current && std::strcmp(name, current) == 0) return 1;
  Edited edited;
  return qe_check_unique_name(-1, -1, name, pool_context().resource) == 1 ? 0 : 1;
}

bool pool_bmp_acceptable(const void* bmp, long size) {
  const auto* d = static_cast<const uint8_t*>(bmp);
  if (!d || size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  const int bits = d[28] | d[29] << 8;
  return (bits == 4 || bits == 8 || bits == 24 || bits == 32) && get32(d + 30) == 0;
}

void* icon_vector_object(const void* image, long* size) {
  if (size) *size = 0;
  if (!image) return nullptr;
  const auto* d = static_cast<const uint8_t*>(image);
  const int type = qe_get_image_type(image);
  const uint8_t* from = nullptr;
  long n = 0;
  if (type == QE_IMAGE_VECTOR_OBJECT) {
    from = d;
    n = qe_get_image_size(image);
  } else if (type == QE_IMAGE_ICON_FILE) {
    const long total = qe_get_image_size(image);
    const int count = d[4] | d[5] << 8;
    constexpr size_t kDirectory = 6, kEntry = 16;
    if (count < 2 || total <= 0 || kDirectory + kEntry * static_cast<size_t>(count) > static_cast<size_t>(total))
      return nullptr;
    const uint8_t* last = d + kDirectory + kEntry * static_cast<size_t>(count - 1);
    if (last[0] <= last[1]) return nullptr;
    const uint32_t start = get32(last + 12);
    if (start >= static_cast<uint32_t>(total) || static_cast<uint32_t>(total) - start <= kVectorStart) return nullptr;
    from = d + start + kVectorStart;
    if (qe_get_image_type(from) != QE_IMAGE_VECTOR_OBJECT) return nullptr;
    n = std::min<long>(qe_get_image_size(from), total - static_cast<long>(start + kVectorStart));
  }
  if (!from || n <= 0) return nullptr;
  void* copy = qe_malloc(n);
  if (!copy) return nullptr;
  std::memcpy(copy, from, static_cast<size_t>(n));
  if (size) *size = n;
  return copy;
}

bool take_icon_file(const char16_t* path, std::vector<uint8_t>* contents) {
  long size = 0;
  std::vector<uint8_t> image = take(qe_load_imageW(path, 0, &size), size);
  if (image.empty()) return false;
  long vector_size = 0;
  if (void* vector = icon_vector_object(image.data(), &vector_size)) image = take(vector, vector_size);
  *contents = std::move(image);
  return true;
}

bool take_bitmap_file(const char16_t* path, std::vector<uint8_t>* contents) {
  long size = 0;
  std::vector<uint8_t> bmp = take(load_picture_as_bmp(path, &size), size);
  if (!pool_bmp_acceptable(bmp.data(), static_cast<long>(bmp.size()))) {
    refused();
    return false;
  }
  *contents = std::move(bmp);
  return true;
}

bool take_vector_file(const char16_t* path, std::vector<uint8_t>* contents) {
  long size = 0;
  std::vector<uint8_t> data = take(read_whole_file(path, &size), size);
  vector_object* parsed = data.empty() ? nullptr : qe_vector_object_structur_get(data.data(), static_cast<long>(data.size()));
  if (!parsed) {
    refused();
    return false;
  }
  qe_vector_object_free(parsed);
  *contents = std::move(data);
  return true;
}

void edit_text_entry(int position) {
  EntryRun run;
  const std::vector<PoolEntry>& table = pool_table(kTextPool);
  const bool existing = position >= 0 && position < static_cast<int>(table.size());
  const std::u16string before = existing ? table[static_cast<size_t>(position)].text : u"";
  std::u16string text;
  auto fill = [&] { qe_set_text_unformatedW(kTextEntryTree, 202, before.c_str(), -1); };
  auto on_event = [&](int) {};
  if (!run_entry_dialog(kTextEditor, position, &run, fill, on_event)) return;
  {
    Forms forms;
    text = field_text(kTextEntryTree, 202);
  }
  PoolEntry* e = commit_entry(kTextEditor, position, run);
  if (!e) return;
  e->text = text;
  {
    Edited edited;
    qe_set_text_unformatedW(kTextPool, run.number, text.c_str(), -1);
  }
  finish_entry(kTextEditor, run);
}

void edit_font_entry(int position) {
  EntryRun run;
  const std::vector<PoolEntry>& table = pool_table(kFontPool);
  const bool existing = position >= 0 && position < static_cast<int>(table.size());
  const std::u16string before = existing ? table[static_cast<size_t>(position)].text : u"";
  auto fill = [&] {
    std::vector<std::string> families;
    for (const editors::installed_family& f : editors::read_installed_families()) families.push_back(f.name);
    fill_font_choice(kFontEntryTree, 283, families, font_exclusions(), nullptr, nullptr, before.c_str());
  };
  if (!run_entry_dialog(kFontEditor, position, &run, fill, nullptr)) return;
  std::u16string text;
  {
    Forms forms;
    text = field_text(kFontEntryTree, 283);
  }
  PoolEntry* e = commit_entry(kFontEditor, position, run);
  if (!e) return;
  e->text = text;
  {
    Edited edited;
    qe_set_text_unformatedW(kFontPool, run.number, text.c_str(), -1);
  }
  finish_entry(kFontEditor, run);
}

void edit_icon_entry(int position) {
  EntryRun run;
  const std::vector<PoolEntry>& table = pool_table(kIconPool);
  const bool existing = position >= 0 && position < static_cast<int>(table.size());
  std::vector<uint8_t> contents =
      existing && !table[static_cast<size_t>(position)].data.empty() ? table[static_cast<size_t>(position)].data
                                                                     : std::vector<uint8_t>(kIconBytes, 0xFF);
  auto show = [&] { qe_set_iconW(kIconEntryTree, 215, contents.data(), nullptr); };
  auto on_event = [&](int code) {
    if (code == 195) {
      read_last_icon_dir();
      const std::u16string file =
          choose_file(last_dir(DirKind::icon), {u"(*.qvo) Varnok Vector Object", u"(*.ico) Windows Icon"});
      if (file.empty()) return;
      write_last_icon_dir(file.c_str());
      if (take_icon_file(file.c_str(), &contents)) {
        Forms forms;
        show();
      }
    } else if (code == 203) {
      long size = static_cast<long>(contents.size());
      if (contents.size() == static_cast<size_t>(kIconBytes)) {
        std::vector<uint8_t> icon(768, 0);
        std::memcpy(icon.data(), contents.data(), contents.size());
        if (qe_edit_icon(icon.data()) > 0) contents.assign(icon.begin(), icon.begin() + kIconBytes);
      } else {
        void* copy = qe_malloc(size);
        if (!copy) return;
        std::memcpy(copy, contents.data(), contents.size());
        void* result = qe_edit_image(copy, 0, &size);
        if (result && size > 0) contents.assign(static_cast<uint8_t*>(result), static_cast<uint8_t*>(result) + size);
        if (result != copy) qe_free(result);
        qe_free(copy);
      }
      Forms forms;
      show();
    }
  };
  if (!run_entry_dialog(kIconEditor, position, &run, show, on_event)) return;
  PoolEntry* e = commit_entry(kIconEditor, position, run);
  if (!e) return;
  e->data = contents;
  {
    Edited edited;
    qe_set_iconW(kIconPool, run.number, contents.data(), nullptr);
  }
  finish_entry(kIconEditor, run);
}

void edit_bitmap_entry(int position) {
  EntryRun run;
  const std::vector<PoolEntry>& table = pool_table(kBitmapPool);
  const bool existing = position >= 0 && position < static_cast<int>(table.size());
  std::vector<uint8_t> picture;  // the last imported or edited picture
  std::u16string path;
  auto ready = [&](bool on) {
    set_active(kBitmapEntryTree, -3, on);
    qe_set_default_obj(kBitmapEntryTree, on ? -3 : -2);
  };
  auto fill = [&] {
    if (existing) {
      long size = 0;
      std::vector<uint8_t> shown;
      {
        Edited edited;
        shown = take(qe_get_bitmap(kBitmapPool, table[static_cast<size_t>(position)].number, nullptr, &size), size);
      }
      show_bmp(kBitmapEntryTree, 132, shown);
    } else {
      qe_set_bitmap(kBitmapEntryTree, 132, 0, nullptr, 0);
    }
    ready(existing);
  };
  auto on_event = [&](int code) {
    if (code == 131) {
      read_last_bitmap_dir();
      int n = 0;
      const char16_t* const* f = picture_filters(&n);
      const std::u16string file = choose_file(last_dir(DirKind::bitmap), std::vector<const char16_t*>(f, f + n));
      if (file.empty()) return;
      write_last_bitmap_dir(file.c_str());
      if (!take_bitmap_file(file.c_str(), &picture)) return;
      path = file;
    } else if (code == 51) {
      std::vector<uint8_t> start = picture;
      bool create = false;
      if (start.empty()) {
        long size = 0;
        Forms forms;
        start = take(qe_get_bitmap(kBitmapEntryTree, 132, nullptr, &size), size);
      }
      if (start.empty()) {
        long size = 0;
        Forms forms;
        start = take(qe_get_bitmap(kBitmapPool, 1, nullptr, &size), size);
        if (start.size() >= 54 + 64) set_standard_palette(start.data() + 54);
        create = true;
      }
      if (start.empty()) return;
      long size = static_cast<long>(start.size());
      void* block = qe_malloc(size);
      if (!block) return;
      std::memcpy(block, start.data(), start.size());
      const std::string name = narrow_field(kBitmapEntryTree, 130);
      void* result = edit_with_bitmap_tool(name.c_str(), block, &size, create);
      std::vector<uint8_t> edited = take(result, size);
      if (edited == start || !pool_bmp_acceptable(edited.data(), static_cast<long>(edited.size()))) return;
      picture = std::move(edited);
      path.clear();
    } else {
      return;
    }
    Forms forms;
    show_bmp(kBitmapEntryTree, 132, picture);
    ready(true);
  };
  const bool ok = run_entry_dialog(kBitmapEditor, position, &run, fill, on_event);
  {
    Forms forms;
    qe_set_bitmap(kBitmapEntryTree, 132, 0, nullptr, 0);
  }
  if (!ok) return;
  if (!commit_entry(kBitmapEditor, position, run)) return;
  if (!picture.empty()) {
    long size = static_cast<long>(picture.size());
    void* stored = store_pool_bitmap(run.number, picture.data(), &size, path.empty() ? nullptr : path.c_str());
    if (stored && stored != picture.data()) qe_free(stored);
  }
  finish_entry(kBitmapEditor, run);
}

void edit_vector_entry(int position) {
  EntryRun run;
  const std::vector<PoolEntry>& table = pool_table(kVectorPool);
  const bool existing = position >= 0 && position < static_cast<int>(table.size());
  std::vector<uint8_t> contents;
  if (existing) {
    long size = 0;
    Edited edited;
    contents = take(qe_get_data(kVectorPool, table[static_cast<size_t>(position)].number, 6, nullptr, &size), size);
  }
  auto preview = [&] {
    const int forms = pool_context().forms;
    if (contents.empty()) qe_set_data(kVectorEntryTree, 357, 6, nullptr, 0);
    else
      qe_vector_object_previewW(contents.data(), -static_cast<long>(contents.size()), forms, kVectorEntryTree, 357);
    set_active(kVectorEntryTree, -3, !contents.empty());
    qe_set_default_obj(kVectorEntryTree, contents.empty() ? -2 : -3);
  };
  auto on_event = [&](int code) {
    if (code == 355) {
      read_last_vector_dir();
      const std::u16string file = choose_file(last_dir(DirKind::vector), {u"(*.qvo) Varnok Vector Object"});
      if (file.empty()) return;
      write_last_vector_dir(file.c_str());
      if (!take_vector_file(file.c_str(), &contents)) return;
    } else if (code == 356) {
      long size = static_cast<long>(contents.size());
      void* result = edit_with_vector_editor(kVectorEntryTree, 357, contents.empty() ? nullptr : contents.data(), &size);
      if (!result) return;
      contents = take(result, size);
      if (pool_context().changed) pool_context().changed();
    } else {
      return;
    }
    Forms forms;
    preview();
  };
  if (!run_entry_dialog(kVectorEditor, position, &run, preview, on_event)) return;
  PoolEntry* e = commit_entry(kVectorEditor, position, run);
  if (!e) return;
  {
    Edited edited;
    if (!contents.empty()) qe_set_data(kVectorPool, run.number, 6, contents.data(), static_cast<long>(contents.size()));
    long size = 0;
    e->data = take(qe_get_image(kVectorPool, run.number, &size), size);
  }
  finish_entry(kVectorEditor, run);
}

int edit_char_class(char16_t* table) {
  if (!table) return 0;
  constexpr int kReference = 126, kCharacters = 128;
  Forms forms;
  std::u16string reference;
  for (char16_t c = 0x20; c < 0x80; ++c) reference += c;
  qe_set_text_unformatedW(kClassTree, kReference, reference.c_str(), -1);
  std::u16string shown = char_class_field(table);
  qe_set_text_unformatedW(kClassTree, kCharacters, shown.c_str(), -1);
  // The caret starts at the first position, both fields scrolled alike.
  auto place = [](int object, int32_t caret, int16_t first) {
    Object o{};
    if (qe_get_obj_desc(kClassTree, object, &o) < 0) return;
    if (caret >= 0) o.v_pos = caret;
    o.h_pos = first;
    qe_set_obj_desc(kClassTree, object, &o);
  };
  place(kCharacters, 0, 0);
  place(kReference, -1, 0);
  qe_set_keyboard_focus(kClassTree, kCharacters);
  const int form = qe_form_draw(kClassTree);
  int end = kCancel;
  for (;;) {
    const int code = wait_event();
    if (code == kOk || code == kCancel || code == kClose) {
      end = code;
      break;
    }
    if (code != kCharacters) continue;
    Qe_event e{};
    qe_get_event_info(&e);
    qe__rs_change(pool_context().forms);
    // The field reports the caret after its own edit: a delete or backspace
    // there shifted every later mapping, so the text before it comes back.
    // The cursor comes as 0x8000 + position (0x4000 in insert mode), read as 16 bits.
    const int32_t cursor = e.source_pos & 0xFFFF;
    const int reported = e.source_pos != -1 && (cursor & 0x8000) ? cursor & 0x3FFF : -1;
    if ((e.button == 127 || e.button == 8) && reported >= 0) {
      const ClassFieldStep step = char_class_key(shown, e.button == 8 ? reported + 1 : reported, e.button);
      shown = step.field;
      qe_set_text_unformatedW(kClassTree, kCharacters, shown.c_str(), -1);
      Object o{};
      qe_get_obj_desc(kClassTree, kCharacters, &o);
      place(kCharacters, step.caret, o.h_pos);
    } else {
      shown = field_text(kClassTree, kCharacters);
    }
    // Each reference character stays above the character it maps to.
    Object o{};
    if (qe_get_obj_desc(kClassTree, kCharacters, &o) >= 0) place(kReference, -1, o.h_pos);
    qe_obj_draw(kClassTree, kCharacters);
    qe_obj_draw(kClassTree, kReference);
  }
  qe__rs_change(pool_context().forms);
  if (end == kOk) apply_char_class_field(table, field_text(kClassTree, kCharacters));
  if (form > 0) qe_form_redraw(form);
  return end == kOk ? 1 : 0;
}

void fill_font_choice(int tree, int object, const std::vector<std::string>& families,
                      const std::vector<std::string>& exclusions, const char16_t* first, const char16_t* second,
                      const char16_t* value) {
  std::vector<std::u16string> entries;
  if (first) entries.push_back(first);
  if (second) entries.push_back(second);
  for (const std::string& f : families) {
    if (std::find(exclusions.begin(), exclusions.end(), f) != exclusions.end()) continue;
    std::u16string wide;
    for (unsigned char c : f) wide += static_cast<char16_t>(c);
    entries.push_back(wide);
  }
  std::vector<const char16_t*> list;
  for (const std::u16string& e : entries) list.push_back(e.c_str());
  const std::u16string templ(250, u'_'), valid(250, u'x');
  qe_set_combo_boxW(tree, object, list.data(), static_cast<int>(list.size()), value ? value : u"", templ.c_str(),
                    valid.c_str());
}

}  // namespace qe::pools
