#include "editors/shared/pools/pool_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/pools/pool_editors.h"
#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_scope.h"
#include "editors/shared/pools/pool_tables.h"
#include "editors/shared/pools/pool_tools.h"
#include "editors/shared/register_pages.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/desktop/editors.h"
#include "library/desktop/file_selector.h"
#include "library/files/files.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/caption_text.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/vectors/graphic.h"
#include "library/vectors/vector.h"

namespace qe::pools {

namespace {

constexpr int kOk = -3, kCancel = -2, kClose = -8, kCaptionClick = -59, kCaptionRebuild = -79;
constexpr int kHidden = 0x100, kFit = 0x10;
constexpr int kFileMode = 0x600, kOpenFlags = 2081, kSaveFlags = 4384;
constexpr int kClassSwitch[9] = {182, 185, 222, 229, 262, 265, 268, 271, 274};
constexpr int kClassEdit[9] = {184, 207, 228, 261, 264, 267, 270, 273, 276};
constexpr int kIconPaint = 280, kIconImport = 105, kIconExport = 106, kBitmapPaint = 93, kBitmapImport = 122,
              kBitmapExport = 218, kVectorPaint = 343, kVectorImport = 345, kVectorExport = 346;
constexpr int32_t kSymbolImage = static_cast<int32_t>(0xFFFF8000u);
constexpr int kUsageLimit = 2500;

const PageInfo kPages[kPageCount] = {
    {0x1, kTextPool, 5, 88, 90, 89, {90}},
    {0x2, kIconPool, 204, 205, 115, 206, {kIconPaint, 115, kIconImport, kIconExport}},
    {0x4, 0, 53, -1, -1, -1, {}},
    {0x8, kBitmapPool, 111, 78, 119, 79, {kBitmapPaint, 119, kBitmapImport, kBitmapExport}},
    {0x80, kVectorPool, 347, 341, 344, 342, {kVectorPaint, 344, kVectorImport, kVectorExport}},
    {0x10, 0, -1, -1, -1, -1, {}},
    {0x40, kFontPool, 250, 91, 249, 95, {249}},
};

struct DialogState {
  int32_t kinds = 0;
  int mode = 0;
  int form = 0;
  char16_t classes[9][256] = {};
  bool present[9] = {};
};
DialogState& state() {
  static DialogState s;
  return s;
}

std::u16string widen(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

void set_active(int tree, int object, bool on) { qe_set_handling(tree, object, 1, on ? 1 : 0); }

void changed() {
  if (pool_context().changed) pool_context().changed();
}

int selected(int list) {
  Forms forms;
  return qe_get_pos(kPoolTree, list);
}

bool valid(int pool, int position) {
  return position >= 0 && position < static_cast<int>(pool_table(pool).size());
}

void set_lines(int list, const std::vector<std::u16string>& lines, int position) {
  std::vector<const char16_t*> ptrs;
  for (const std::u16string& l : lines) ptrs.push_back(l.c_str());
  qe_set_listW(kPoolTree, list, ptrs.data(), static_cast<int>(ptrs.size()), position, nullptr, 1);
}

void set_picture_list(int list, int pool, int position) {
  const std::vector<PoolEntry>& table = pool_table(pool);
  std::vector<int32_t> values;
  std::vector<const char*> names;
  std::vector<const void*> images;
  for (size_t i = 0; i < table.size(); ++i) {
    values.push_back(static_cast<int32_t>(i));
    names.push_back(table[i].name);
    images.push_back(table[i].data.empty() ? nullptr : table[i].data.data());
  }
  const int n = static_cast<int>(table.size());
  qe_set_image_listA(kPoolTree, list, values.data(), names.data(), n, images.data(), n, nullptr, 1, position, 0);
}

std::u16string text_caption() {
  std::vector<char16_t> buffer(4096, 0);
  qe_get_captionW(kPoolTree, 5, buffer.data());
  buffer.back() = 0;
  std::u16string caption = buffer.data();
  if (caption.empty()) caption = u"Number\tName\tText";
  return caption;
}

void rebuild_caption() {
  Forms forms;
  const std::u16string caption = sorted_caption(text_caption(), pool_sort_mode());
  set_caption_text(kPoolTree, 5, caption);
}

// Whole file selection: the chosen path, or empty.
std::u16string select_file(const char16_t* start, const std::vector<const char16_t*>& filters, int flags) {
  const int units = std::max<int>(qe_sizeof_data() / 2, 2048);
  std::vector<char16_t> result(static_cast<size_t>(units) + 1, 0);
  std::u16string first(start ? start : u"");
  std::copy(first.begin(), first.begin() + std::min<size_t>(first.size(), static_cast<size_t>(units - 1)),
            result.begin());
  const int r = qe_fselW(nullptr, start, filters.data(), static_cast<int>(filters.size()), result.data(), flags);
  if (r != 1 && !(r & 0x80000000)) return {};
  result.back() = 0;
  return result.data();
}

// Previews unless the task runs redirected to a small display.
bool previews_wanted() {
  const int r = qe_is_task_redirected();
  return r == 0 || r > 100000;
}
int bitmap_preview(const char16_t* path, int32_t, int32_t resource, int32_t tree, int32_t object) {
  return qe_bitmap_previewW(path, 0, resource, tree, object);
}
int vector_preview(const char16_t* path, int32_t, int32_t resource, int32_t tree, int32_t object) {
  return qe_vector_object_previewW(path, 0, resource, tree, object);
}

bool ends_with(const std::u16string& s, const char16_t* tail) {
  const std::u16string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool file_exists(const std::u16string& path) {
  int32_t size = 0;
  int mode = 0, o = 0, g = 0, y = 0, m = 0, d = 0, h = 0, mi = 0, dir = 0;
  return qe_getstatW(path.c_str(), &size, &mode, &o, &g, &y, &m, &d, &h, &mi, &dir) >= 0;
}

// An existing file is replaced only after the user says yes.
bool may_write(const std::u16string& path) {
  if (!file_exists(path)) return true;
  Forms forms;
  return qe_dialogW(-1, kOverwriteMessage) == -5;
}

bool write_file(const std::u16string& path, const void* data, long size) {
  const int id = qe_creatW(path.c_str(), kFileMode);
  if (id < 0) return false;
  const bool ok = qe_write(id, data, static_cast<int>(size)) == size;
  qe_close(id);
  return ok;
}

const std::vector<const char16_t*> kVectorFilter = {u"(*.qvo) Varnok Vector Object"};
const std::vector<const char16_t*> kIconFilters = {u"(*.qvo) Varnok Vector Object", u"(*.ico) Windows Icon"};

std::vector<const char16_t*> picture_filter_list() {
  int n = 0;
  const char16_t* const* f = picture_filters(&n);
  return std::vector<const char16_t*>(f, f + n);
}

// ---- Events of the pages ----

void import_icon(int position) {
  std::vector<PoolEntry>& table = pool_table(kIconPool);
  if (!valid(kIconPool, position)) return;
  read_last_icon_dir();
  const std::u16string file = select_file(last_dir(DirKind::icon), kIconFilters, kOpenFlags);
  if (file.empty()) return;
  write_last_icon_dir(file.c_str());
  std::vector<uint8_t> image;
  if (!take_icon_file(file.c_str(), &image)) return;
  PoolEntry& e = table[static_cast<size_t>(position)];
  e.data = std::move(image);
  const int32_t number = e.number;
  {
    Edited edited;
    qe_set_iconW(kIconPool, number, e.data.data(), nullptr);
  }
  refill_pool_list(kIconPool, number);
  changed();
}

void export_icon(int position) {
  if (!valid(kIconPool, position)) return;
  const PoolEntry& e = pool_table(kIconPool)[static_cast<size_t>(position)];
  long vector_size = 0;
  void* vector = e.data.empty() ? nullptr : icon_vector_object(e.data.data(), &vector_size);
  read_last_icon_dir();
  std::u16string file;
  if (vector) {
    file = select_file(last_dir(DirKind::icon), kIconFilters, kSaveFlags);
    if (!file.empty() && !ends_with(file, u".ico") && !ends_with(file, u".qvo")) file += u".ico";
  } else {
    file = select_file(last_dir(DirKind::icon), {u"*.ico"}, kSaveFlags);
    if (!file.empty() && !ends_with(file, u".ico")) file += u".ico";
  }
  if (!file.empty()) {
    write_last_icon_dir(file.c_str());
    if (may_write(file)) {
      if (vector) write_file(file, vector, vector_size);
      else if (!e.data.empty()) write_file(file, e.data.data(), static_cast<long>(e.data.size()));
    }
  }
  qe_free(vector);
}

// Edits the contents of an icon or vector entry with the image editor.
void paint_entry(int pool, int position) {
  if (!valid(pool, position)) return;
  PoolEntry& e = pool_table(pool)[static_cast<size_t>(position)];
  std::vector<uint8_t> image = e.data;
  if (image.empty()) image.assign(766, 0xFF);
  long size = static_cast<long>(image.size());
  void* copy = qe_malloc(size);
  if (!copy) return;
  std::memcpy(copy, image.data(), static_cast<size_t>(size));
  void* edited_image = qe_edit_image(copy, 0, &size);
  if (edited_image && size > 0 &&
      (size != static_cast<long>(e.data.size()) || std::memcmp(edited_image, e.data.data(), e.data.size()) != 0)) {
    e.data.assign(static_cast<uint8_t*>(edited_image), static_cast<uint8_t*>(edited_image) + size);
    const int32_t number = e.number;
    {
      Edited edited;
      qe_set_iconW(pool, number, e.data.data(), nullptr);
    }
    refill_pool_list(pool, number);
    changed();
  }
  if (edited_image != copy) qe_free(edited_image);
  qe_free(copy);
}

void paint_bitmap(int position) {
  if (!valid(kBitmapPool, position)) return;
  const PoolEntry& e = pool_table(kBitmapPool)[static_cast<size_t>(position)];
  long size = 0;
  void* bmp = nullptr;
  {
    Forms forms;
    bmp = qe_get_bitmap(kPoolTree, kPicture, nullptr, &size);
  }
  bool create = false;
  if (!bmp || size <= 0) {
    qe_free(bmp);
    Forms forms;
    bmp = qe_get_bitmap(kBitmapPool, 1, nullptr, &size);
    if (bmp && size >= 54 + 64) set_standard_palette(static_cast<uint8_t*>(bmp) + 54);
    create = true;
  }
  if (!bmp) return;
  const long before = size;
  std::vector<uint8_t> original(static_cast<uint8_t*>(bmp), static_cast<uint8_t*>(bmp) + size);
  void* result = edit_with_bitmap_tool(e.name, bmp, &size, create);
  if (result && (size != before || std::memcmp(result, original.data(), original.size()) != 0)) {
    void* stored = store_pool_bitmap(e.number, result, &size, nullptr);
    if (stored && stored != result) qe_free(stored);
    show_pool_bitmap(e.number);
    changed();
  }
  qe_free(result);
}

void import_bitmap(int position) {
  if (!valid(kBitmapPool, position)) return;
  const int32_t number = pool_table(kBitmapPool)[static_cast<size_t>(position)].number;
  read_last_bitmap_dir();
  if (previews_wanted()) qe_fsel_previewW(33, bitmap_preview);
  const std::u16string file = select_file(last_dir(DirKind::bitmap), picture_filter_list(), kOpenFlags);
  qe_fsel_previewW(33, nullptr);
  if (file.empty()) return;
  write_last_bitmap_dir(file.c_str());
  long size = 0;
  void* bmp = load_picture_as_bmp(file.c_str(), &size);
  if (!bmp) return;
  void* stored = store_pool_bitmap(number, bmp, &size, file.c_str());
  if (stored && stored != bmp) qe_free(stored);
  qe_free(bmp);
  show_pool_bitmap(number);
  changed();
}

void export_bitmap() {
  read_last_bitmap_dir();
  std::u16string file = select_file(last_dir(DirKind::bitmap), picture_filter_list(), kSaveFlags);
  if (file.empty()) return;
  if (!ends_with(file, u".bmp")) file += u".bmp";
  write_last_bitmap_dir(file.c_str());
  if (!may_write(file)) return;
  Forms forms;
  qe_save_bitmapW(kPoolTree, kPicture, file.c_str());
}

void import_vector(int position) {
  if (!valid(kVectorPool, position)) return;
  read_last_vector_dir();
  if (previews_wanted()) qe_fsel_previewW(6, vector_preview);
  const std::u16string file = select_file(last_dir(DirKind::vector), kVectorFilter, kOpenFlags);
  qe_fsel_previewW(6, nullptr);
  if (file.empty()) return;
  write_last_vector_dir(file.c_str());
  // Only what parses as a vector object goes into the pool.
  std::vector<uint8_t> data;
  if (!take_vector_file(file.c_str(), &data)) return;
  PoolEntry& e = pool_table(kVectorPool)[static_cast<size_t>(position)];
  const int32_t number = e.number;
  {
    Edited edited;
    qe_set_data(kVectorPool, number, 6, data.data(), static_cast<long>(data.size()));
    long image_size = 0;
    void* image = qe_get_image(kVectorPool, number, &image_size);
    e.data.clear();
    if (image && image_size > 0) e.data.assign(static_cast<uint8_t*>(image), static_cast<uint8_t*>(image) + image_size);
    qe_free(image);
  }
  refill_pool_list(kVectorPool, number);
  changed();
}

void export_vector(int position) {
  if (!valid(kVectorPool, position)) return;
  const int32_t number = pool_table(kVectorPool)[static_cast<size_t>(position)].number;
  read_last_vector_dir();
  std::u16string file = select_file(last_dir(DirKind::vector), kVectorFilter, kSaveFlags);
  if (file.empty()) return;
  if (!ends_with(file, u".qvo")) file += u".qvo";
  write_last_vector_dir(file.c_str());
  long size = 0;
  void* data = nullptr;
  {
    Edited edited;
    data = qe_get_data(kVectorPool, number, 6, nullptr, &size);
  }
  if (data && size > 0 && may_write(file)) write_file(file, data, size);
  qe_free(data);
}

void edit_entry(int page, int position) {
  switch (page) {
    case kTextPage: edit_text_entry(position); break;
    case kIconPage: edit_icon_entry(position); break;
    case kBitmapPage: edit_bitmap_entry(position); break;
    case kVectorPage: edit_vector_entry(position); break;
    case kFontPage: edit_font_entry(position); break;
    default: break;
  }
}

int delete_entry(int page, int position) {
  const int pool = kPages[page].pool;
  const int count = static_cast<int>(pool_table(pool).size());
  // Only the designer deletes: the window editor sees one window of the resource.
  if (!pool_context().designer || !valid(pool, position)) return count;
  if (pool == kBitmapPool) {
    Forms forms;
    qe_set_bitmap(kPoolTree, kPicture, 0, nullptr, 0);
  }
  if (pool == kVectorPool) {
    Forms forms;
    qe_set_data(kPoolTree, kPicture, 6, nullptr, 0);
  }
  const int32_t number = pool_table(pool)[static_cast<size_t>(position)].number;
  const int n = delete_pool_entry(pool, position);
  if (n < 0) {
    show_pool_usage(pool, number);
    return -1;
  }
  const int at = position < n ? position : n - 1;
  switch (page) {
    case kTextPage: fill_text_list(at); break;
    case kIconPage: fill_icon_lists(at, -1); break;
    case kBitmapPage: fill_bitmap_list(at); break;
    case kVectorPage: fill_vector_list(at); break;
    case kFontPage: fill_font_list(at); break;
    default: break;
  }
  return n;
}

void resort(int list) {
  const int pool = list == 5 ? kTextPool : kFontPool;
  const int at = selected(list);
  const int32_t number = valid(pool, at) ? pool_table(pool)[static_cast<size_t>(at)].number : INT32_MIN;
  sort_pool(kTextPool, pool_table(kTextPool));
  sort_pool(kFontPool, pool_table(kFontPool));
  const int text_at = find_pool_number(pool_table(kTextPool), pool == kTextPool ? number : INT32_MIN);
  const int font_at = find_pool_number(pool_table(kFontPool), pool == kFontPool ? number : INT32_MIN);
  if (state().kinds & 0x1) fill_text_list(pool == kTextPool ? std::max(text_at, 0) : selected(5));
  if (state().kinds & 0x40) fill_font_list(pool == kFontPool ? std::max(font_at, 0) : selected(250));
}

int page_of_list(int list) {
  for (int p = 0; p < kPageCount; ++p)
    if (kPages[p].list == list) return p;
  return -1;
}

int load_shown(int page) {
  switch (page) {
    case kTextPage: return load_text_pool(true);
    case kIconPage: return load_icon_pool(true);
    case kBitmapPage: return load_bitmap_pool(true);
    case kVectorPage: return load_vector_pool(true);
    case kFontPage: return load_font_pool(true);
    default: return 0;
  }
}

}  // namespace

const PageInfo& page_info(int page) { return kPages[std::clamp(page, 0, kPageCount - 1)]; }

int page_of_pool(int pool) {
  for (int p = 0; p < kPageCount; ++p)
    if (kPages[p].pool == pool && pool != 0) return p;
  return -1;
}

int32_t pool_kinds(int32_t kinds) { return kinds == 32 ? 0x82 : kinds; }

int pool_start_page(int32_t kinds, int start_page, int32_t current) {
  kinds = pool_kinds(kinds);
  int page = start_page;
  if (page == -1) {
    // The first page shown (the register has seven positions).
    page = 0;
    for (int p = 0; p < kPageCount; ++p)
      if (kinds & kPages[p].kinds_bit) {
        page = p;
        break;
      }
  }
  if (page == 5) page = kBitmapPage;
  if (page == kIconPage && (current & 0xFF00) == 0x8000) page = kSymbolPage;
  return page;
}

char16_t* class_table(int cls) { return state().classes[std::clamp(cls, 0, 8)]; }
bool class_present(int cls) { return state().present[std::clamp(cls, 0, 8)]; }

std::u16string pool_list_line(int pool, int position) {
  if (!valid(pool, position)) return {};
  const PoolEntry& e = pool_table(pool)[static_cast<size_t>(position)];
  std::u16string line = widen(std::to_string(e.number)) + u"\t" + widen(e.name);
  if (pool == kTextPool || pool == kFontPool) line += u"\t" + e.text;
  return line;
}

void fill_text_list(int position) {
  Forms forms;
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < pool_table(kTextPool).size(); ++i) lines.push_back(pool_list_line(kTextPool, static_cast<int>(i)));
  set_lines(5, lines, position);
  const std::u16string caption = sorted_caption(text_caption(), pool_sort_mode());
  set_caption_text(kPoolTree, 5, caption);
}

void fill_font_list(int position) {
  Forms forms;
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < pool_table(kFontPool).size(); ++i) lines.push_back(pool_list_line(kFontPool, static_cast<int>(i)));
  set_lines(250, lines, position);
}

void fill_icon_lists(int position, int symbol) {
  Forms forms;
  set_picture_list(204, kIconPool, position);
  int32_t values[37];
  for (int i = 0; i < 37; ++i) values[i] = kSymbolImage + i;
  qe_set_image_listA(kPoolTree, 53, values, kSymbolNames, 37, nullptr, 0, nullptr, 1, symbol, 0);
}

void fill_vector_list(int position) {
  Forms forms;
  set_picture_list(347, kVectorPool, position);
}

void fill_bitmap_list(int position) {
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < pool_table(kBitmapPool).size(); ++i)
    lines.push_back(pool_list_line(kBitmapPool, static_cast<int>(i)));
  {
    Forms forms;
    set_lines(111, lines, position);
  }
  if (valid(kBitmapPool, position)) {
    show_pool_bitmap(pool_table(kBitmapPool)[static_cast<size_t>(position)].number);
  } else {
    Forms forms;
    qe_set_bitmap(kPoolTree, kPicture, 0, nullptr, 0);
  }
}

void refill_pool_list(int pool, int32_t number) {
  const int at = find_pool_number(pool_table(pool), number);
  switch (pool) {
    case kTextPool: fill_text_list(at); break;
    case kIconPool: fill_icon_lists(at, -1); break;
    case kBitmapPool: fill_bitmap_list(at); break;
    case kFontPool: fill_font_list(at); break;
    case kVectorPool: fill_vector_list(at); break;
    default: break;
  }
}

int sort_mode_for_column(int mode, int column) {
  const int wanted = column == 0 ? 3 : column == 1 ? 2 : 1;
  return (mode == wanted || mode == -wanted) ? -mode : wanted;
}

std::u16string sorted_caption(const std::u16string& caption, int mode) {
  // Inline icons are 8 units from a 4.
  std::u16string plain;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == 4) {
      i += 7;
      continue;
    }
    plain += caption[i];
  }
  const int column = std::abs(mode) == 3 ? 0 : std::abs(mode) == 2 ? 1 : 2;
  char16_t marker[16] = {};
  qe_make_text_iconW(marker, -1, kIconPool, mode < 0 ? 2 : 74);
  size_t end = 0;
  for (int c = 0; c <= column; ++c) {
    end = plain.find(u'\t', c == 0 ? 0 : end + 1);
    if (end == std::u16string::npos) {
      end = plain.size();
      break;
    }
  }
  plain.insert(end, marker);
  return plain;
}

int show_pool_usage(int pool, int32_t number) {
  const std::vector<std::string> lines = pool_usage_lines(pool, number);
  Forms forms;
  if (lines.empty()) {
    qe_dialogboxA("Poolobject not used", 0x8000, 14, -1, -1);
    return 0;
  }
  std::vector<const char*> ptrs;
  for (size_t i = 0; i < lines.size() && i < kUsageLimit; ++i) ptrs.push_back(lines[i].c_str());
  qe_set_listA(kUsageTree, kUsageList, ptrs.data(), static_cast<int>(ptrs.size()), 0, nullptr, 1);
  const int form = qe_form_draw(kUsageTree);
  for (;;) {
    const int code = pool_context().wait ? pool_context().wait() : qe_event();
    if (code == kOk || code == kCancel || code == kClose) break;
  }
  qe__rs_change(pool_context().forms);
  if (form > 0) qe_form_redraw(form);
  return static_cast<int>(ptrs.size());
}

void show_pool_bitmap(int32_t number) {
  long size = 0;
  void* bmp = nullptr;
  {
    Edited edited;
    bmp = qe_get_bitmap(kBitmapPool, number, nullptr, &size);
  }
  Forms forms;
  if (!bmp || size < 54) {
    qe_free(bmp);
    qe_set_bitmap(kPoolTree, kPicture, 0, nullptr, 0);
    return;
  }
  qe_bitmap_infoheader info{};
  std::memcpy(&info, static_cast<uint8_t*>(bmp) + 14, sizeof info);
  Object o{};
  qe_get_obj_desc(kPoolTree, kPicture, &o);
  const int32_t height = info.height < 0 ? -info.height : info.height;
  qe_set_attr(kPoolTree, kPicture, kFit, info.width > o.width || height > o.height ? 1 : 0);
  qe_set_bitmap(kPoolTree, kPicture, 0, bmp, size);
  qe_free(bmp);
}

int delete_text_entry(int position) { return delete_entry(kTextPage, position); }
int delete_icon_entry(int position) { return delete_entry(kIconPage, position); }
int delete_bitmap_entry(int position) { return delete_entry(kBitmapPage, position); }
int delete_font_entry(int position) { return delete_entry(kFontPage, position); }
int delete_vector_entry(int position) { return delete_entry(kVectorPage, position); }

void pool_dialog_open(int32_t kinds, int mode, int32_t current, int start_page) {
  DialogState& s = state();
  s.kinds = pool_kinds(kinds);
  s.mode = mode;
  const bool select = mode == kSelectMode;
  Forms forms;
  {
    std::vector<char16_t> title(1024, 0);
    qe_get_textW(-2, kinds == 32 ? 37 : 38, title.data(), -1);
    title.back() = 0;
    set_caption_text(kPoolTree, -1, std::u16string(title.data()));
  }
  qe_set_attr(kPoolTree, kCancel, kHidden, select ? 0 : 1);
  for (int p = 0; p < kPageCount; ++p) {
    const PageInfo& page = kPages[p];
    if (!page.pool || !(s.kinds & page.kinds_bit)) continue;
    load_shown(p);
    const int found = select ? find_pool_number(pool_table(page.pool), current) : -1;
    switch (p) {
      case kTextPage: fill_text_list(found >= 0 ? found : 0); break;
      case kFontPage: fill_font_list(found >= 0 ? found : 0); break;
      case kIconPage: {
        const bool symbol = select && (current & 0xFF00) == 0x8000;
        fill_icon_lists(found, symbol ? (current & 0xFF) : -1);
        break;
      }
      case kVectorPage: fill_vector_list(found); break;
      case kBitmapPage: fill_bitmap_list(found >= 0 ? found : 0); break;
      default: break;
    }
    qe__rs_change(pool_context().forms);
    if (!pool_context().designer) set_active(kPoolTree, page.delete_button, false);
  }
  if (!(s.kinds & 0x2) || !(s.kinds & 0x4)) {
    // The symbols alone are never shown: they are chosen like icons.
    set_active(kPoolTree, 53, false);
  }
  if (s.kinds & 0x10) {
    for (int c = 0; c < 9; ++c) {
      std::fill(std::begin(s.classes[c]), std::end(s.classes[c]), 0);
      int r = -1;
      {
        Edited edited;
        r = qe_get_etext_validW('0' + c, s.classes[c]);
      }
      s.present[c] = r >= 0 && std::any_of(std::begin(s.classes[c]) + 1, std::end(s.classes[c]), [](char16_t v) { return v; });
      qe_set_switch(kPoolTree, kClassSwitch[c], s.present[c] ? 1 : 0);
    }
  }
  const int page = pool_start_page(kinds, start_page, current);
  qe_set_pos(kPoolTree, kRegister, page);
  // Pages of kinds not asked for cannot be chosen; the symbols only beside the icons.
  for (int p = 0; p < kPageCount; ++p) {
    bool shown = (s.kinds & kPages[p].kinds_bit) != 0;
    if (p == kSymbolPage) shown = shown && (s.kinds & 0x2);
    editors::enable_register_page(kPoolTree, kRegister, p, shown);
  }
  s.form = qe_form_draw(kPoolTree);
}

void pool_dialog_enable_buttons() {
  const DialogState& s = state();
  Forms forms;
  for (int p = 0; p < kPageCount; ++p) {
    const PageInfo& page = kPages[p];
    if (!page.pool || !(s.kinds & page.kinds_bit)) continue;
    const bool any = !pool_table(page.pool).empty();
    for (int b : page.need_entry) set_active(kPoolTree, b, any);
    set_active(kPoolTree, page.delete_button, any && pool_context().designer);
  }
}

int pool_dialog_event(int code, const Qe_event& event) {
  DialogState& s = state();
  const bool select = s.mode == kSelectMode;
  if (code == kOk || code == kCancel) return code;
  if (code == kClose) return kCancel;
  if (code == kCaptionClick && (event.dest_name == 5 || event.dest_name == 250)) {
    pool_sort_mode() = sort_mode_for_column(pool_sort_mode(), event.dest_pos);
    resort(event.dest_name);
    return 0;
  }
  if (code == kCaptionRebuild) {
    rebuild_caption();
    return 0;
  }
  for (int c = 0; c < 9; ++c)
    if (code == kClassEdit[c]) {
      if (edit_char_class(s.classes[c])) {
        s.present[c] = true;
        Forms forms;
        qe_set_switch(kPoolTree, kClassSwitch[c], 1);
      }
      return 0;
    }
  const int list_page = page_of_list(code);
  if (list_page >= 0 && list_page != kSymbolPage && list_page != kClassPage) {
    if (event.doubleclick > 0) {
      if (select) return kOk;
      edit_entry(list_page, selected(code));
    } else if (list_page == kBitmapPage) {
      const int at = selected(code);
      if (valid(kBitmapPool, at)) show_pool_bitmap(pool_table(kBitmapPool)[static_cast<size_t>(at)].number);
    }
    return 0;
  }
  if (code == 53 && event.doubleclick > 0 && select) return kOk;
  for (int p = 0; p < kPageCount; ++p) {
    const PageInfo& page = kPages[p];
    if (!page.pool) continue;
    const int at = page.list >= 0 ? selected(page.list) : -1;
    if (code == page.new_button) edit_entry(p, -1);
    else if (code == page.edit_button && valid(page.pool, at)) edit_entry(p, at);
    else if (code == page.delete_button && valid(page.pool, at)) delete_entry(p, at);
    else continue;
    return 0;
  }
  switch (code) {
    case kIconPaint: paint_entry(kIconPool, selected(204)); break;
    case kIconImport: import_icon(selected(204)); break;
    case kIconExport: export_icon(selected(204)); break;
    case kBitmapPaint: paint_bitmap(selected(111)); break;
    case kBitmapImport: import_bitmap(selected(111)); break;
    case kBitmapExport: export_bitmap(); break;
    case kVectorPaint: paint_entry(kVectorPool, selected(347)); break;
    case kVectorImport: import_vector(selected(347)); break;
    case kVectorExport: export_vector(selected(347)); break;
    default: break;
  }
  return 0;
}

int pool_dialog_close(int end, int* pool_out) {
  DialogState& s = state();
  Forms forms;
  const int page = qe_get_pos(kPoolTree, kRegister);
  if (s.form > 0) qe_form_redraw(s.form);
  s.form = 0;
  qe_set_bitmap(kPoolTree, kPicture, 0, nullptr, 0);
  if (pool_out) *pool_out = -1;
  if (s.mode != kSelectMode) {
    if (end != kOk || page != kClassPage || !(s.kinds & 0x10)) return 0;
    Edited edited;
    for (int c = 0; c < 9; ++c) {
      int on = 0;
      {
        Forms f;
        on = qe_get_switch(kPoolTree, kClassSwitch[c]);
      }
      qe_set_etext_validW('0' + c, on == 1 ? s.classes[c] : nullptr);
    }
    changed();
    return 1;
  }
  if (end != kOk) return -1;
  if (page == kSymbolPage) {
    const int at = qe_get_pos(kPoolTree, 53);
    if (at < 0 || at >= 37) return -1;
    return at | 0x8000;
  }
  if (page < 0 || page >= kPageCount || !kPages[page].pool) return -1;
  const int at = qe_get_pos(kPoolTree, kPages[page].list);
  if (!valid(kPages[page].pool, at)) return -1;
  if (pool_out) *pool_out = kPages[page].pool;
  return pool_table(kPages[page].pool)[static_cast<size_t>(at)].number;
}

int pool_dialog(int32_t kinds, int mode, int32_t current, int start_page, int* pool_out) {
  pool_dialog_open(kinds, mode, current, start_page);
  int end = 0;
  while (!end) {
    pool_dialog_enable_buttons();
    const int code = pool_context().wait ? pool_context().wait() : qe_event();
    Qe_event event{};
    qe_get_event_info(&event);
    end = pool_dialog_event(code, event);
  }
  return pool_dialog_close(end, pool_out);
}

int fill_window_choice(int tree, int object, int resource, int window, int selected_window, int kind) {
  struct Entry {
    std::string name;
    int32_t number;
  };
  std::vector<Entry> entries;
  std::string selected_name;
  {
    Scoped in(resource);
    int32_t count = 0, spare = 0;
    char** names = nullptr;
    const int n = qe_get_tree_defs(&count, &spare, &names);
    for (int t = 0; names && t < n; ++t) {
      if (t == selected_window && names[t]) selected_name = names[t];
      if (!names[t] || !*names[t]) continue;
      if (kind == 7 ? t != window : t == window) continue;
      Object w{};
      if (kind != 7 && (qe_get_obj_desc(t, -1, &w) != 1 || w.structur != 0)) continue;
      entries.push_back({names[t], t});
    }
    if (names) qe_free_list(names, n);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  std::vector<const char*> texts;
  std::vector<int32_t> values;
  int current = 0;
  for (const Entry& e : entries) {
    if (!selected_name.empty() && e.name == selected_name) current = static_cast<int>(texts.size());
    texts.push_back(e.name.c_str());
    values.push_back(e.number);
  }
  if (!texts.empty()) qe_set_para_objA(tree, object, texts.data(), values.data(), static_cast<int>(texts.size()), current);
  return static_cast<int>(texts.size());
}

void set_register_work_area(int key) {
  constexpr int kPalette = 38, kPaletteRegister = 395;
  int32_t lowest = 0;
  Object o{};
  for (int at = -1, guard = 0; qe_get_next_obj(kPalette, at, &o) == 1 && o.name != at && guard < 10000;
       at = o.name, ++guard)
    if (o.refer_to_obj == kPaletteRegister && o.refer_to_nr == key) lowest = std::min(lowest, o.y);
  qe_set_register_work_area(kPalette, kPaletteRegister, -1, -lowest, -1, -1);
}

}  // namespace qe::pools
