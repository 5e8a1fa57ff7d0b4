// Font calls: loading and freeing fonts, their sizes and metric records with a
// per-process cache, and the installed font families.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/objects/colors.h"
#include "library/objects/font_cache.h"
#include "library/objects/object_request.h"
#include "library/text/text.h"
#include "platform/font.h"

namespace qe::objects {
namespace {

constexpr uint32_t kValueSlot = 2;
constexpr uint32_t kFontSlot = 3;
constexpr uint32_t kMetricSlot = 5;
constexpr size_t kMetricRequestBytes = 344;
constexpr size_t kTableFrom = 48;

std::vector<FontCacheEntry>& font_cache() {
  static std::vector<FontCacheEntry> entries;
  return entries;
}

int32_t metric_word(const uint8_t* metric, int k) {
  int32_t v;
  std::memcpy(&v, metric + 4 * k, 4);
  return v;
}

// Command 45: the object's font height and id, or false.
bool object_font(int tree, int object, int32_t* height, int32_t* font) {
  auto area = current_area();
  if (!area) return false;
  const int32_t answer =
      send(QE_CMD_get_obj_font, 4, tree, object, slot_address(*area, kValueSlot), slot_address(*area, kFontSlot));
  if (failed(answer)) return false;
  *height = get_slot(*area, kValueSlot).value_or(0);
  *font = get_slot(*area, kFontSlot).value_or(0);
  return true;
}

// Byte by byte: strcmp compares the bytes as unsigned char.
int by_name(const void* a, const void* b) {
  return std::strcmp(static_cast<const qe_font_list_rec*>(a)->name, static_cast<const qe_font_list_rec*>(b)->name);
}

// A family name (UTF-8) as the library's 8-bit text.
char* narrow_copy(const std::string& utf8) {
  std::vector<qe_wchar> wide(utf8.size() + 1);
  utf8_to_wcs(utf8.c_str(), wide.data());
  return alloc_ansi_from_unicode(wide.data());
}

}  // namespace

FontCacheEntry* font_cache_find(int32_t height, int32_t font) {
  for (FontCacheEntry& e : font_cache())
    if (e.height == height && e.font == font) return &e;
  return nullptr;
}

void font_cache_store(int32_t height, int32_t font, int32_t value1, int32_t value2, int32_t result,
                      const uint8_t* metric) {
  FontCacheEntry* e = font_cache_find(height, font);
  if (!e) {
    font_cache().emplace_back();
    e = &font_cache().back();
  }
  e->height = height;
  e->font = font;
  if (value1) e->value1 = value1;
  if (value2) e->value2 = value2;
  if (metric) {
    if (!e->metric) e->metric = std::make_unique<std::array<uint8_t, QE_FONT_METRIC_SIZE>>();
    std::memcpy(e->metric->data(), metric, QE_FONT_METRIC_SIZE);
  }
  e->result = result;
}

void forget_font_cache() { std::vector<FontCacheEntry>().swap(font_cache()); }

}  // namespace qe::objects

using namespace qe;
using namespace qe::objects;

extern "C" {

QE_API int qe_load_fontW(const qe_wchar* name, int a, int b) {
  if (!name) return -1;
  return _qe_set_fkt(QE_CMD_load_font, 3, text_to_slot(3, name), intptr_t{a}, intptr_t{b});
}

QE_API int qe_load_fontA(const char* name, int a, int b) {
  if (!name) return -1;
  return _qe_set_fkt(QE_CMD_load_font, 3, text_to_slot(3, name), intptr_t{a}, intptr_t{b});
}

QE_API int qe_free_font(int font) { return send(QE_CMD__qe_free_font, 1, font); }

QE_API int qe_set_obj_font(int tree, int object, int height, int type) {
  return send(QE_CMD_set_obj_font, 4, tree, object, height, type);
}

QE_API int qe_get_obj_font(int tree, int object, int* height, int* font, int* a, int* b, void* table) {
  int32_t h = 0, f = 0;
  if (!object_font(tree, object, &h, &f)) return -1;
  if (height) *height = h;
  if (font) *font = f;
  return qe_get_font_size(h, f, a, b, table);
}

QE_API int qe_get_obj_font_metric(int tree, int object, void* metric) {
  int32_t h = 0, f = 0;
  if (!object_font(tree, object, &h, &f)) return -1;
  std::array<uint8_t, QE_FONT_METRIC_SIZE> record{};
  const int result = qe_get_font_metric(h, f, record.data());
  if (result != -1 && metric) std::memcpy(metric, record.data(), record.size());
  return result;
}

QE_API int qe_get_font_size(int height, int font, int* a, int* b, void* table) {
  if (table) {
    std::array<uint8_t, QE_FONT_METRIC_SIZE> metric{};
    const int result = qe_get_font_metric(height, font, metric.data());
    if (result == -1) return result;
    if (a) *a = metric_word(metric.data(), 3);
    if (b) *b = metric_word(metric.data(), 0);
    std::memcpy(table, metric.data() + kTableFrom, QE_FONT_TABLE_SIZE);
    return result;
  }
  if (const FontCacheEntry* e = font_cache_find(height, font); e && e->value1 && e->value2) {
    if (a) *a = e->value1;
    if (b) *b = e->value2;
    return e->result;
  }
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_font_size, 5, height, font, slot_address(*area, kValueSlot),
                              slot_address(*area, kFontSlot), 0);
  const int32_t v1 = get_slot(*area, kValueSlot).value_or(0), v2 = get_slot(*area, kFontSlot).value_or(0);
  if (a) *a = v1;
  if (b) *b = v2;
  if (!failed(answer)) font_cache_store(height, font, v1, v2, answer, nullptr);
  return answer;
}

QE_API int qe_get_font_metric(int height, int font, void* metric) {
  if (!metric || height < QE_MIN_FONT_HEIGHT || font == -1) return -1;
  if (const FontCacheEntry* e = font_cache_find(height, font); e && e->metric) {
    std::memcpy(metric, e->metric->data(), QE_FONT_METRIC_SIZE);
    return e->result;
  }
  qe_queue_alloc(int32_t(kMetricRequestBytes));
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_font_size, 5, height, font, slot_address(*area, kValueSlot),
                              slot_address(*area, kFontSlot), slot_address(*area, kMetricSlot));
  if (failed(answer)) return -1;
  std::array<uint8_t, QE_FONT_METRIC_SIZE> record{};
  copy_reply(*area, kMetricSlot, record.data(), record.size());
  std::memcpy(metric, record.data(), record.size());
  font_cache_store(height, font, 0, 0, answer, record.data());
  return answer;
}

QE_API qe_font_list_rec* qe_fs_get_fontlist(int* count) {
  if (count) *count = 0;
  std::vector<std::string> names;
  for (const platform::FontFamily& f : platform::font_families())
    if (!f.name.empty() && f.name[0] != '@') names.push_back(f.name);
  if (names.empty()) return nullptr;
  auto* list = static_cast<qe_font_list_rec*>(qe_calloc(long(names.size()), sizeof(qe_font_list_rec)));
  if (!list) return nullptr;
  int n = 0;
  for (const std::string& name : names)
    if (char* copy = narrow_copy(name)) list[n++].name = copy;
  qe_sort(list, n, int(sizeof(qe_font_list_rec)), by_name);
  if (count) *count = n;
  return list;
}

}  // extern "C"
