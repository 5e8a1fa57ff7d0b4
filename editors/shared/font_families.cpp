#include "editors/shared/font_families.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/files/dirs.h"
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::editors {
namespace {

constexpr size_t kRecord = sizeof(installed_family);

// " Regular", else " Italic", else " Bold" ends the name; three cuts at most
// ("Arial Bold Italic" is Arial).
void cut_style_words(char* name) {
  static const char* const kWords[] = {" Regular", " Italic", " Bold"};
  for (int cut = 0; cut < 3; ++cut) {
    int at = 0;
    for (const char* w : kWords)
      if ((at = qe_findstrA(1, name, w)) > 0) break;
    if (at <= 0) return;
    name[at - 1] = 0;
  }
}

void merge_equal_neighbours(std::vector<installed_family>& list) {
  for (size_t i = 0; i < list.size(); ++i)
    while (i + 1 < list.size() && std::strcmp(list[i].name, list[i + 1].name) == 0)
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i) + 1);
}

// A module whose count does not fit its size is not ours to read.
bool sound_module(const void* view, size_t size, int32_t& count) {
  if (!view || size < 4) return false;
  std::memcpy(&count, view, 4);
  return count >= 0 && static_cast<uint64_t>(count) * kRecord + 4 <= size;
}

font_families_handle* private_handle() {
  auto* h = new font_families_handle;
  h->own = read_installed_families();
  h->count = static_cast<int32_t>(h->own.size());
  h->first = h->own.data();
  return h;
}

font_families_handle* publish(font_families_handle* h) {
  const long size = static_cast<long>(h->own.size() * kRecord + 4);
  auto* view = static_cast<unsigned char*>(qe_shared_memory_create(kFontFamiliesModule, size, 0));
  if (!view) return h;
  std::memcpy(view, &h->count, 4);
  if (!h->own.empty()) std::memcpy(view + 4, h->own.data(), h->own.size() * kRecord);
  h->own.clear();
  h->shared = true;
  h->first = reinterpret_cast<const installed_family*>(view + 4);
  return h;
}

}  // namespace

std::vector<installed_family> families_from_names(const std::vector<std::string>& names) {
  std::vector<installed_family> out;
  for (const std::string& n : names) {
    installed_family f{};
    std::strncpy(f.name, n.c_str(), sizeof f.name - 1);
    cut_style_words(f.name);
    out.push_back(f);
  }
  merge_equal_neighbours(out);
  return out;
}

std::vector<installed_family> read_installed_families() {
  int count = 0;
  qe_font_list_rec* list = qe_fs_get_fontlist(&count);
  std::vector<std::string> names;
  for (int i = 0; list && i < count; ++i) {
    names.push_back(list[i].name ? list[i].name : "");
    qe_free(list[i].name);
  }
  if (list) qe_free(list);
  return families_from_names(names);
}

font_families_handle* open_font_families(int create) {
  if (create == 0) {
    void* view = qe_shared_memory_open(kFontFamiliesModule);
    int32_t count = 0;
    if (sound_module(view, display_module_size(kFontFamiliesModule), count)) {
      auto* h = new font_families_handle;
      h->shared = true;
      h->count = count;
      h->first = reinterpret_cast<const installed_family*>(static_cast<const unsigned char*>(view) + 4);
      return h;
    }
    if (view) qe_shared_memory_close(kFontFamiliesModule);
    return private_handle();
  }
  return publish(private_handle());
}

void close_font_families(font_families_handle* handle) {
  if (!handle) return;
  if (handle->shared) qe_shared_memory_close(kFontFamiliesModule);
  delete handle;
}

void set_family_entry(font_family& entry, const char16_t* name, int32_t id, uint32_t flags) {
  size_t n = 0;
  for (; name && name[n] && n < 65; ++n) entry.name[n] = name[n];
  entry.name[n] = 0;
  entry.id = id;
  static constexpr int kSingle[8] = {8, 10, 12, 14, 16, 18, 20, 24};
  static constexpr int kMore[12] = {11, 13, 22, 28, 32, 36, 40, 48, 56, 64, 72, 80};
  for (int b = 0; b < 8; ++b)
    if (flags & (1u << b)) qe_set_bit(entry.sizes, kSingle[b], 1);
  if (flags & 0x100)
    for (int s : kMore) qe_set_bit(entry.sizes, s, 1);
}

bool has_size(const font_family& f, int size) {
  return size >= 0 && size < 256 && qe_get_bit(f.sizes, size);
}

std::vector<font_family> build_family_table(int resource, const char16_t* default_word) {
  struct Standard {
    const char16_t* name;
    int32_t id;
    uint32_t flags;
  };
  static constexpr Standard kStandard[] = {{nullptr, kDefaultFamily, 0x1FF}, {u"Courier", 32, 0x1FF},
                                           {u"Fixed", 0, 0x57},             {u"Helvetica", 16, 0x1FF},
                                           {u"Sans Serif", 56, 0x1FF},      {u"Serif", 48, 0x1FF},
                                           {u"Times New Roman", 8, 0x1FF}};
  std::vector<font_family> table;
  for (const Standard& s : kStandard) {
    font_family f{};
    set_family_entry(f, s.name ? s.name : default_word, s.id, s.flags);
    table.push_back(f);
  }
  // qe__rs_change answers the new current resource: the old one is asked first.
  const int before = qe_rs_name();
  qe__rs_change(resource);
  int32_t info[25] = {};
  qe_get_rsc_info(-1, info);
  const int pool_fonts = info[23];
  if (pool_fonts > 0) {
    std::vector<int16_t> numbers(static_cast<size_t>(pool_fonts), 0);
    const int n = qe_get_obj_typs(QE_FONT_POOL, nullptr, numbers.data(), pool_fonts);
    for (int i = 0; i < n; ++i) {
      char16_t name[1024] = {};
      qe_get_textW(QE_FONT_POOL, numbers[static_cast<size_t>(i)], name, -1);
      font_family f{};
      set_family_entry(f, name, numbers[static_cast<size_t>(i)], 0);
      table.push_back(f);
    }
    std::sort(table.begin() + 1, table.end(), [](const font_family& a, const font_family& b) {
      const int c = std::u16string_view(a.name).compare(std::u16string_view(b.name));
      return c != 0 ? c < 0 : a.id < b.id;
    });
  }
  if (before != -1) qe__rs_change(before);
  return table;
}

}  // namespace qe::editors
