#include "editors/shared/pools/pool_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editors/shared/pools/pool_files.h"
#include "library/core/heap.h"
#include "library/images/bitmap.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/vectors/graphic.h"

namespace qe::pools {

namespace {

constexpr int kUsageLines = 2500;

int pool_slot(int pool) {
  switch (pool) {
    case kTextPool: return 0;
    case kIconPool: return 1;
    case kBitmapPool: return 2;
    case kFontPool: return 3;
    case kVectorPool: return 4;
    default: return -1;
  }
}

// The word of the resource information that counts the pool's entries.
int count_word(int pool) {
  switch (pool) {
    case kTextPool: return 17;
    case kIconPool: return 18;
    case kBitmapPool: return 19;
    case kFontPool: return 23;
    case kVectorPool: return 24;
    default: return -1;
  }
}

// Makes the edited resource current for a scope.
class EditedResource {
 public:
  EditedResource() : before_(qe_rs_name()) {
    if (pool_context().resource != -1) qe__rs_change(pool_context().resource);
  }
  ~EditedResource() {
    if (before_ != -1) qe__rs_change(before_);
  }
  EditedResource(const EditedResource&) = delete;
  EditedResource& operator=(const EditedResource&) = delete;

 private:
  int before_;
};

char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

std::u16string read_text(int pool, int32_t number) {
  std::vector<char16_t> buffer(1 << 16, 0);
  qe_get_textW(pool, number, buffer.data(), -1);
  buffer.back() = 0;
  return buffer.data();
}

// The size is read after the call that fills it: a reference, not a copy.
std::vector<uint8_t> take_block(void* block, const long& size) {
  std::vector<uint8_t> out;
  if (block && size > 0) out.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
  if (block) qe_free(block);
  return out;
}

std::vector<uint8_t> read_contents(int pool, int32_t number) {
  long size = 0;
  if (pool == kVectorPool) return take_block(qe_get_image(kVectorPool, number, &size), size);
  if (pool != kIconPool) return {};
  std::vector<uint8_t> picture = take_block(qe_get_bitmap(kIconPool, number, nullptr, &size), size);
  if (!picture.empty()) return picture;
  std::vector<uint8_t> icon(768, 0);
  if (qe_get_icon(kIconPool, number, icon.data()) < 0) return {};
  icon.resize(766);
  return icon;
}

}  // namespace

const char* const kSymbolNames[37] = {
    "QE_SYMBOL_ATTENTION", "QE_SYMBOL_QUESTION", "QE_SYMBOL_STOP", "QE_SYMBOL_CLOSE", "QE_SYMBOL_MAXIMIZE",
    "QE_SYMBOL_MINIMIZE", "QE_SYMBOL_LEFT", "QE_SYMBOL_RIGHT", "QE_SYMBOL_UP", "QE_SYMBOL_DOWN",
    "QE_SYMBOL_SIZE", "QE_SYMBOL_BOMB", "QE_SYMBOL_LIGHT", "QE_SYMBOL_OK", "QE_SYMBOL_CANCEL", "QE_SYMBOL_NO",
    "QE_SYMBOL_CONTINUE", "QE_SYMBOL_HELP", "QE_SYMBOL_YES", "QE_SYMBOL_OPEN", "QE_SYMBOL_SAVE",
    "QE_SYMBOL_CUT", "QE_SYMBOL_COPY", "QE_SYMBOL_PASTE", "QE_SYMBOL_NEW", "QE_SYMBOL_UNDO", "QE_SYMBOL_REDO",
    "QE_SYMBOL_EDIT", "QE_SYMBOL_DELETE", "QE_SYMBOL_MANUAL", "QE_SYMBOL_SEARCH", "QE_SYMBOL_SEARCH_DOCUMENT",
    "QE_SYMBOL_SEARCH_FILE", "QE_SYMBOL_SETTINGS", "QE_SYMBOL_PRINT", "QE_SYMBOL_CHECK_MARK",
    "QE_SYMBOL_CHECK_MARK_SET",
};

std::vector<PoolEntry>& pool_table(int pool) {
  static std::vector<PoolEntry> tables[5];
  static std::vector<PoolEntry> none;
  const int slot = pool_slot(pool);
  if (slot < 0) {
    none.clear();
    return none;
  }
  return tables[slot];
}

int& pool_sort_mode() {
  static int mode = 1;
  return mode;
}

int compare_pool_texts(const std::u16string& a, const std::u16string& b) {
  for (size_t i = 0; i < 99; ++i) {
    const char16_t x = i < a.size() ? fold(a[i]) : 0, y = i < b.size() ? fold(b[i]) : 0;
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

void sort_pool(int pool, std::vector<PoolEntry>& table) {
  auto by_name = [](const PoolEntry& a, const PoolEntry& b) { return std::strcmp(a.name, b.name); };
  int mode = pool == kTextPool || pool == kFontPool ? pool_sort_mode() : 2;
  const bool descending = mode < 0;
  mode = descending ? -mode : mode;
  std::stable_sort(table.begin(), table.end(), [&](const PoolEntry& a, const PoolEntry& b) {
    int c = 0;
    if (mode == 1) c = compare_pool_texts(a.text, b.text);
    else if (mode == 2) c = by_name(a, b);
    else c = a.number < b.number ? -1 : a.number > b.number;
    return descending ? c > 0 : c < 0;
  });
}

int load_pool(int pool, bool sorted) {
  std::vector<PoolEntry>& table = pool_table(pool);
  table.clear();
  const int word = count_word(pool);
  if (word < 0) return 0;
  {
    EditedResource edited;
    int32_t info[25] = {};
    qe_get_rsc_info(-1, info);
    const int count = info[word];
    if (count > 0) {
      std::vector<int16_t> numbers(static_cast<size_t>(count), 0);
      const int n = std::min(qe_get_obj_typs(pool, nullptr, numbers.data(), count), count);
      for (int i = 0; i < n; ++i) {
        PoolEntry e;
        e.number = numbers[static_cast<size_t>(i)];
        char name[256] = {};
        qe_get_name(pool, e.number, name);
        std::snprintf(e.name, sizeof e.name, "%s", name);
        if (pool == kTextPool || pool == kFontPool) e.text = read_text(pool, e.number);
        else e.data = read_contents(pool, e.number);
        table.push_back(std::move(e));
      }
    }
  }
  if (sorted) sort_pool(pool, table);
  return static_cast<int>(table.size());
}

int load_text_pool(bool sorted) { return load_pool(kTextPool, sorted); }
int load_icon_pool(bool sorted) { return load_pool(kIconPool, sorted); }
int load_bitmap_pool(bool sorted) { return load_pool(kBitmapPool, sorted); }
int load_font_pool(bool sorted) { return load_pool(kFontPool, sorted); }
int load_vector_pool(bool sorted) { return load_pool(kVectorPool, sorted); }

int find_pool_number(const std::vector<PoolEntry>& table, int32_t number) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].number == number) return static_cast<int>(i);
  return -1;
}

int32_t next_free_pool_number(const std::vector<PoolEntry>& table, int pool) {
  const int32_t step = pool == kFontPool ? 256 : 1;
  int32_t n = pool == kFontPool ? 256 : 0;
  while (find_pool_number(table, n) >= 0) n += step;
  return n;
}

int bitmap_pool_name(int32_t number, char* name, int size) {
  if (pool_table(kBitmapPool).empty()) load_bitmap_pool(true);
  const std::vector<PoolEntry>& table = pool_table(kBitmapPool);
  const int at = find_pool_number(table, number);
  if (at < 0) return 0;
  if (name && size > 0) std::snprintf(name, static_cast<size_t>(size), "%s", table[static_cast<size_t>(at)].name);
  return 1;
}

std::vector<std::string> pool_usage_lines(int pool, int32_t number) {
  std::vector<std::string> lines;
  EditedResource edited;
  const int n = qe_pool_used(pool, number, nullptr);
  if (n <= 0) return lines;
  std::vector<int32_t> refs(static_cast<size_t>(n), 0);
  const int got = std::min(qe_pool_used(pool, number, refs.data()), n);
  for (int i = 0; i < got && i < kUsageLines; ++i) {
    const int tree = static_cast<int>(static_cast<uint32_t>(refs[static_cast<size_t>(i)]) >> 16);
    const int object = static_cast<int16_t>(refs[static_cast<size_t>(i)] & 0xFFFF);
    char window[256] = {}, name[256] = {};
    qe_get_name(tree, -1, window);
    qe_get_name(tree, object, name);
    window[255] = name[255] = 0;
    lines.push_back(std::string(window) + "\t" + name + "\t" + std::to_string(object));
  }
  return lines;
}

int delete_pool_entry(int pool, int position) {
  std::vector<PoolEntry>& table = pool_table(pool);
  if (position < 0 || position >= static_cast<int>(table.size())) return static_cast<int>(table.size());
  const int32_t number = table[static_cast<size_t>(position)].number;
  {
    EditedResource edited;
    if (qe_pool_used(pool, number, nullptr) > 0) return -1;
    if (qe_pool_del(pool, number) < 0) return static_cast<int>(table.size());
  }
  table.erase(table.begin() + position);
  if (pool_context().changed) pool_context().changed();
  return static_cast<int>(table.size());
}

}  // namespace qe::pools
