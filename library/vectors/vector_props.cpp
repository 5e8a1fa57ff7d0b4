// Property changes of graphic-box elements: sent at once as one data block per
// object, or queued as animated changes and sent at the next qe_flush.
//
// Wire record per property: the 40-byte head (36-byte name, int32 kind), an
// int32 data length and the data, padded to a multiple of 4: texts as 16-bit
// text with terminator, every other kind its 4-byte value. The block goes to
// the object as data of kind 8.
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/text/text.h"
#include "library/vectors/vector_internal.h"

namespace {

static_assert(offsetof(vector_property, kind) == 36 && offsetof(vector_property_data, data) == 40);

constexpr int kPropertyDataKind = 8;
constexpr size_t kHeadSize = 40;
constexpr size_t kFlushAbove = 98;

struct Pending {
  int resource;
  int tree;
  int object;
  vector_property property;
};

struct Queue {
  std::vector<Pending> entries;
  bool sending = false;
};

Queue& queue() {
  static Queue q;
  return q;
}

qe::VectorPropertyCalls& calls() {
  static qe::VectorPropertyCalls c;
  return c;
}

size_t round4(size_t n) { return (n + 3) & ~size_t{3}; }

void append_record(std::vector<uint8_t>& block, const void* head, const void* data, size_t length) {
  const size_t padded = round4(length);
  const size_t at = block.size();
  block.resize(at + kHeadSize + 4 + padded, 0);
  std::memcpy(block.data() + at, head, kHeadSize);
  qe::store_le32(block.data() + at + kHeadSize, static_cast<int32_t>(padded));
  if (length) std::memcpy(block.data() + at + kHeadSize + 4, data, length);
}

void append_property(std::vector<uint8_t>& block, const vector_property& p) {
  uint8_t head[kHeadSize] = {};
  std::memcpy(head, p.name, sizeof p.name);
  head[sizeof p.name - 1] = 0;
  qe::store_le32(head + 36, p.kind);
  if (p.kind == 4 || p.kind == 36) {
    const char* text = p.value.text8 ? p.value.text8 : "";
    std::vector<qe_wchar> wide(std::strlen(text) + 1);
    const int n = ansi_to_wcs(text, wide.data());
    append_record(block, head, wide.data(), 2 * (static_cast<size_t>(n) + 1));
  } else if (p.kind == 5 || p.kind == 37) {
    const qe_wchar* text = p.value.text16 ? p.value.text16 : u"";
    append_record(block, head, text, 2 * (static_cast<size_t>(unicode_len(text)) + 1));
  } else {
    uint8_t value[4];
    qe::store_le32(value, p.value.i);
    append_record(block, head, value, 4);
  }
}

int send_block(int tree, int object, const std::vector<uint8_t>& block) {
  if (block.empty()) return 0;
  void* copy = qe_alloc(-static_cast<long>(block.size()));
  if (!copy) return -1;
  std::memcpy(copy, block.data(), block.size());
  const int answer = calls().set_data(tree, object, kPropertyDataKind, copy, static_cast<long>(block.size()));
  qe_free(copy);
  return answer;
}

int queue_change(int tree, int object, const char* name, int kind, int32_t bits) {
  if (!name || std::strlen(name) > QE_VP_NAME_MAX) return -1;
  Pending entry{calls().rs_name(), tree, object, {}};
  std::strcpy(entry.property.name, name);
  entry.property.kind = kind;
  entry.property.value.i = bits;
  Queue& q = queue();
  q.entries.push_back(entry);
  if (q.entries.size() > kFlushAbove) calls().flush();
  return 0;
}

}  // namespace

namespace qe {

void set_vector_property_calls(const VectorPropertyCalls& c) { calls() = c; }

int vector_properties_pending() { return static_cast<int>(queue().entries.size()); }

void vector_properties_flush() {
  Queue& q = queue();
  if (q.sending || q.entries.empty()) return;
  q.sending = true;
  const std::vector<Pending> list = std::move(q.entries);
  q.entries.clear();
  const int saved = calls().rs_name();
  int current = saved;
  std::vector<bool> sent(list.size(), false);
  std::vector<vector_property> group;
  for (size_t i = 0; i < list.size(); ++i) {
    if (sent[i]) continue;
    const Pending& first = list[i];
    group.clear();
    for (size_t j = i; j < list.size(); ++j) {
      const Pending& e = list[j];
      if (sent[j] || e.resource != first.resource || e.tree != first.tree || e.object != first.object) continue;
      group.push_back(e.property);
      sent[j] = true;
    }
    if (first.resource >= 0 && first.resource != current) {
      calls().rs_change(first.resource);
      calls().flush();
      current = first.resource;
    }
    qe_vector_property_set(first.tree, first.object, group.data(), static_cast<int>(group.size()));
  }
  if (current != saved && saved >= 0) calls().rs_change(saved);
  q.sending = false;
}

}  // namespace qe

extern "C" {

QE_API int qe_vector_property_set(int tree, int object, const vector_property* properties, int count) {
  if (count <= 0) return 0;
  if (!properties) return -1;
  std::vector<uint8_t> block;
  for (int i = 0; i < count; ++i) append_property(block, properties[i]);
  return send_block(tree, object, block);
}

QE_API int qe_vector_property_set_data(int tree, int object, const vector_property_data* records, int count) {
  if (count <= 0) return 0;
  if (!records) return -1;
  std::vector<uint8_t> block;
  for (int i = 0; i < count; ++i) {
    const vector_property_data& r = records[i];
    const size_t length = r.data && r.length > 0 ? static_cast<size_t>(r.length) : 0;
    append_record(block, r.head, r.data, length);
  }
  return send_block(tree, object, block);
}

QE_API int qe_vector_property_animate(int tree, int object, const char* name, int value) {
  return queue_change(tree, object, name, QE_VP_INT | QE_VP_ANIMATED, value);
}

QE_API int qe_vector_property_animate_float(int tree, int object, const char* name, float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return queue_change(tree, object, name, QE_VP_FLOAT | QE_VP_ANIMATED, bits);
}

}  // extern "C"
